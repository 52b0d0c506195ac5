/*
 * Joins an indexed triangle list into one strip in two stages. Init sorts the edges so that equal
 * vertex pairs meet, and stores each face's vertices and neighbour links in m_Faces. Compute then
 * starts from the faces with the fewest links, lets Track walk both ways from three starting
 * edges, and keeps the longest walk. LinkStrips finally concatenates the kept strips, repeating
 * vertices between them. The result points into the object's own buffers, so a further Compute
 * ends its use just as Init or Destroy does.
 */
#include "Runtime/Geometry/TriangleStripifier.h"

#include <algorithm>
#include <numeric>

namespace
{
    // Face indices share a word with the neighbour's edge number.
    constexpr uint32_t kFaceMask = 0x3FFFFFFFu;

    // The two vertices are stored sorted, so edges (7, 3) and (3, 7) carry the same pair.
    struct EdgeRecord
    {
        uint32_t lower;
        uint32_t higher;
        uint32_t face;
    };

    /// Stable LSD radix sort of `order` by one 32-bit key per entry (as unsigned), keeping earlier orders among
    /// equal keys. A pass whose byte is the same for every key is skipped.
    template <class Key> void RadixSort(std::vector<uint32_t>& order, std::vector<uint32_t>& scratch, Key key)
    {
        scratch.resize(order.size());
        for (int shift = 0; shift < 32; shift += 8)
        {
            uint32_t counts[257] = {};
            for (uint32_t entry : order)
                ++counts[((key(entry) >> shift) & 0xFF) + 1];
            // An empty order stops here too, as its counts are all zero.
            if (std::any_of(std::begin(counts) + 1, std::end(counts), [&](uint32_t c) { return c == order.size(); }))
                continue;
            // The running sum turns counts[b] into the first slot for byte b: two keys with byte 0
            // and three with byte 1 give starts 0, 2 and 5. Filling the slots in the current order
            // keeps the sort stable.
            for (int i = 0; i < 256; ++i)
                counts[i + 1] += counts[i];
            for (uint32_t entry : order)
                scratch[counts[(key(entry) >> shift) & 0xFF]++] = entry;
            order.swap(scratch);
        }
    }
} // namespace

void TriangleStripifier::Destroy()
{
    m_HasDatabase = false;
    m_FaceCount = 0;
    m_Faces.clear();
    m_StripLengths.clear();
    m_StripVertices.clear();
    m_Connected.clear();
    m_ConnectedLength = 0;
}

// The numbering must match the pairs built in Init, because links store these edge numbers. If a
// face repeats a vertex, several edges can match and the lowest number wins.
int TriangleStripifier::FindEdge(uint32_t face, uint32_t a, uint32_t b) const
{
    static constexpr int kEdgeVertices[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int edge = 0; edge < 3; ++edge)
    {
        const uint32_t x = Vertex(face, kEdgeVertices[edge][0]);
        const uint32_t y = Vertex(face, kEdgeVertices[edge][1]);
        if ((x == a && y == b) || (x == b && y == a))
            return edge;
    }
    return -1;
}

bool TriangleStripifier::Init(const InitParameters& parameters)
{
    // Clearing first means a rejected input also drops the faces of an earlier Init, so Compute
    // fails instead of using them.
    Destroy();
    const uint32_t faceCount = parameters.faceCount;
    // Face indices have to fit 30 bits. Edge numbers stop at 2, so a link never has both top bits
    // set and cannot equal kNoLink.
    if (faceCount == 0 || faceCount > kFaceMask || (parameters.indices32 == nullptr && parameters.indices16 == nullptr))
        return false;

    m_Faces.assign(static_cast<size_t>(faceCount) * 6, kNoLink);
    std::vector<EdgeRecord> edges(static_cast<size_t>(faceCount) * 3);
    for (uint32_t f = 0; f < faceCount; ++f)
    {
        uint32_t v[3];
        for (int k = 0; k < 3; ++k)
        {
            const size_t at = static_cast<size_t>(f) * 3 + static_cast<size_t>(k);
            // The 16-bit indices win when both pointers are set.
            v[k] = parameters.indices16 != nullptr ? parameters.indices16[at] : parameters.indices32[at];
            m_Faces[f * 6 + static_cast<uint32_t>(k)] = v[k];
        }
        const uint32_t pairs[3][2] = {{v[0], v[1]}, {v[0], v[2]}, {v[1], v[2]}};
        for (int e = 0; e < 3; ++e)
            edges[f * 3 + static_cast<uint32_t>(e)] = {std::min(pairs[e][0], pairs[e][1]),
                                                       std::max(pairs[e][0], pairs[e][1]), f};
    }

    // Equal vertex pairs become neighbours in the order, by face within a pair.
    std::vector<uint32_t> order(edges.size());
    std::iota(order.begin(), order.end(), 0u);
    std::vector<uint32_t> scratch;
    // The least significant key goes first, since each later pass keeps the earlier order among
    // ties. Sorting by face last would scatter the equal pairs.
    RadixSort(order, scratch, [&](uint32_t i) { return edges[i].face; });
    RadixSort(order, scratch, [&](uint32_t i) { return edges[i].lower; });
    RadixSort(order, scratch, [&](uint32_t i) { return edges[i].higher; });

    for (size_t i = 0; i < order.size();)
    {
        const EdgeRecord& first = edges[order[i]];
        size_t end = i + 1;
        while (end < order.size() && edges[order[end]].lower == first.lower && edges[order[end]].higher == first.higher)
            ++end;
        // A face with three equal indices yields one pair three times, so it is rejected here as
        // well.
        if (end - i > 2)
        {
            Destroy();
            return false;
        }
        // A face with two equal indices can pair with itself; Track stops at such a link because
        // the face already has its stamp.
        if (end - i == 2)
        {
            const EdgeRecord& second = edges[order[i + 1]];
            const int edgeA = FindEdge(first.face, first.lower, first.higher);
            const int edgeB = FindEdge(second.face, first.lower, first.higher);
            if (edgeA < 0 || edgeB < 0)
            {
                Destroy();
                return false;
            }
            // Both sides store each other's face and edge: face 5 met at its edge 2 becomes
            // 0x80000005.
            m_Faces[first.face * 6 + 3 + static_cast<uint32_t>(edgeA)] =
                second.face | (static_cast<uint32_t>(edgeB) << 30);
            m_Faces[second.face * 6 + 3 + static_cast<uint32_t>(edgeB)] =
                first.face | (static_cast<uint32_t>(edgeA) << 30);
        }
        i = end;
    }
    m_FaceCount = faceCount;
    m_HasDatabase = true;
    return true;
}

// Each step writes the vertex opposite the last two, then leaves over the edge between the newer
// of them and that vertex: entering face (a, b, c) by (a, b) writes c and leaves over (b, c). The
// starting face is not tested against the flags, which lets Compute walk from it twice under one
// stamp.
uint32_t TriangleStripifier::Track(uint32_t face, uint32_t start, std::vector<uint32_t>& vertices,
                                   std::vector<uint32_t>& faces, const std::vector<uint8_t>& visited,
                                   std::vector<uint32_t>& stamps, uint32_t stamp) const
{
    uint32_t written = 2;
    uint32_t at = start + 2;
    for (;;)
    {
        const uint32_t a = vertices[at - 2];
        const uint32_t b = vertices[at - 1];
        // The vertex of the face opposite the edge the last two vertices form.
        uint32_t opposite = Vertex(face, 2);
        // A face without a third distinct vertex keeps the default: (5, 5, 9) entered by (9, 5)
        // writes 9 again.
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t v = Vertex(face, k);
            if (v != a && v != b)
            {
                opposite = v;
                break;
            }
        }
        if (at >= vertices.size())
            vertices.resize(at + 1, kNoLink);
        // faces[i] belongs to the window starting at vertices[i], hence the offset of two.
        if (at - 2 >= faces.size())
            faces.resize(at - 1, kNoLink);
        vertices[at] = opposite;
        faces[at - 2] = face;
        stamps[face] = stamp;
        ++written;
        ++at;

        const int edge = FindEdge(face, b, opposite);
        if (edge < 0)
            break;
        const uint32_t link = Link(face, edge);
        if (link == kNoLink)
            break;
        const uint32_t next = link & kFaceMask;
        if (visited[next] != 0 || stamps[next] == stamp)
            break;
        face = next;
    }
    return written;
}

bool TriangleStripifier::Compute(Result& result)
{
    if (!m_HasDatabase)
        return false;
    m_StripLengths.clear();
    m_StripVertices.clear();
    const uint32_t faceCount = m_FaceCount;

    std::vector<uint32_t> order(faceCount);
    std::iota(order.begin(), order.end(), 0u);
    {
        std::vector<uint32_t> neighbours(faceCount);
        for (uint32_t f = 0; f < faceCount; ++f)
            for (int e = 0; e < 3; ++e)
                neighbours[f] += Link(f, e) != kNoLink ? 1u : 0u;
        std::vector<uint32_t> scratch;
        RadixSort(order, scratch, [&](uint32_t f) { return neighbours[f]; });
    }

    std::vector<uint8_t> visited(faceCount, 0);
    std::vector<uint32_t> candidateVertices[3];
    std::vector<uint32_t> candidateFaces[3];
    // Each candidate marks the faces it walks with its own stamp instead of copying the flags, and its buffers
    // are only written where it walks, so a strip costs what it covers rather than the whole mesh.
    std::vector<uint32_t> stamps(faceCount, 0);
    // Zero means not walked yet, so the stamp is raised before each use.
    uint32_t stamp = 0;
    uint32_t total = 0;
    uint32_t stripCount = 0;
    for (size_t position = 0; position < order.size() && total < faceCount; ++position)
    {
        const uint32_t face = order[position];
        if (visited[face] != 0)
            continue;
        const uint32_t a = Vertex(face, 0);
        const uint32_t b = Vertex(face, 1);
        const uint32_t c = Vertex(face, 2);
        // Each start edge follows the face's own order, so the forward walk begins with a rotation
        // of the input triangle.
        const uint32_t startEdges[3][2] = {{a, b}, {c, a}, {b, c}};
        int best = -1;
        uint32_t bestLength = 0;
        uint32_t lengths[3] = {};
        uint32_t forwardLengths[3] = {};
        for (int candidate = 0; candidate < 3; ++candidate)
        {
            std::vector<uint32_t>& vertices = candidateVertices[candidate];
            std::vector<uint32_t>& faces = candidateFaces[candidate];
            if (vertices.size() < 8)
            {
                vertices.resize(8, kNoLink);
                faces.resize(8, kNoLink);
            }
            ++stamp;
            vertices[0] = startEdges[candidate][0];
            vertices[1] = startEdges[candidate][1];
            const uint32_t forward = Track(face, 0, vertices, faces, visited, stamps, stamp);
            // Reversing puts the first face at the end, ready to be extended over its other side.
            // The second walk rewrites that face's three vertices, which is why 3 is subtracted: 5
            // forward and 4 backward make 6 vertices, or 4 faces.
            std::reverse(vertices.begin(), vertices.begin() + forward);
            std::reverse(faces.begin(), faces.begin() + (forward - 2));
            const uint32_t backward = Track(face, forward - 3, vertices, faces, visited, stamps, stamp);
            lengths[candidate] = forward + backward - 3;
            forwardLengths[candidate] = forward;
            // On a tie the earlier candidate stays.
            if (best < 0 || lengths[candidate] > bestLength)
            {
                best = candidate;
                bestLength = lengths[candidate];
            }
        }

        std::vector<uint32_t>& strip = candidateVertices[best];
        const uint32_t length = bestLength;
        // Only the winner's faces become used. Entries past the length may be left over from
        // earlier walks.
        for (uint32_t i = 0; i + 2 < length; ++i)
            visited[candidateFaces[best][i]] = 1;
        std::vector<uint32_t> out(strip.begin(), strip.begin() + length);
        // After the reversal the first face reads (c, b, a) at position forward - 3. An odd
        // forward length makes that position even, where the order is drawn as it stands.
        if ((forwardLengths[best] & 1) != 0)
        {
            // Built from an odd forward walk, the strip would draw every triangle reversed.
            if (length <= 4)
                std::swap(out[1], out[2]);
            else
            {
                // Reading an odd-length strip from its end flips each triangle. An even length
                // also changes the parity of every window, cancelling the flip, so the doubled
                // first vertex shifts them by one: 6 vertices become 7.
                std::reverse(out.begin(), out.end());
                if ((length & 1) == 0)
                    out.insert(out.begin(), out.front());
            }
        }
        m_StripVertices.insert(m_StripVertices.end(), out.begin(), out.end());
        m_StripLengths.push_back(static_cast<uint32_t>(out.size()));
        ++stripCount;
        // The doubled vertex is left out, so total counts faces and can end the loop early.
        total += length - 2;
    }

    result.stripCount = stripCount;
    result.stripLengths = m_StripLengths.data();
    result.indices = m_StripVertices.data();
    LinkStrips(result);
    return true;
}

void TriangleStripifier::LinkStrips(Result& result)
{
    m_Connected.clear();
    m_ConnectedLength = 0;
    size_t offset = 0;
    for (uint32_t s = 0; s < result.stripCount; ++s)
    {
        const uint32_t* strip = m_StripVertices.data() + offset;
        uint32_t count = m_StripLengths[s];
        // Advancing by the stored length before any trimming keeps the next strip's start correct.
        offset += count;
        if (s > 0)
        {
            // Two degenerate triangles bridge the strips; each strip starts at an even position.
            m_Connected.push_back(m_Connected.back());
            m_Connected.push_back(strip[0]);
            if ((m_Connected.size() & 1) != 0)
            {
                // A strip that opens with a doubled vertex can drop one copy and keep its winding
                // at an odd position. Otherwise one more copy pads it: 5 vertices plus the bridge
                // make 7, and the strip starts at 8.
                if (count > 1 && strip[1] == strip[0])
                {
                    ++strip;
                    --count;
                    m_StripLengths[s] = count;
                }
                else
                    m_Connected.push_back(strip[0]);
            }
        }
        m_Connected.insert(m_Connected.end(), strip, strip + count);
    }
    m_ConnectedLength = static_cast<uint32_t>(m_Connected.size());
    result.stripCount = 1;
    result.stripLengths = &m_ConnectedLength;
    result.indices = m_Connected.data();
}

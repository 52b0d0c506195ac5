/*
 * Builds the triangle indices of a patch of 17 x 17 vertices for a mask of four edge bits and
 * caches the result per mask. A set bit keeps that edge at full density; a clear bit stitches it,
 * leaving out the odd border vertices so that it meets a neighbour of half the density without
 * cracks. Stitched borders and corners come first, then regular quads fill the rest. The cached
 * form is a strip where the list can be turned into one.
 */
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include "Runtime/Filters/Mesh/MeshUtility.h"

#include <array>

namespace
{
    constexpr int kLeft = 1;
    constexpr int kRight = 2;
    constexpr int kTop = 4;
    constexpr int kBottom = 8;
    constexpr int kLast = kTerrainPatchSide - 1;

    struct Vertex
    {
        int i;
        int j;
    };

    class TriangleList
    {
    public:
        explicit TriangleList(std::vector<uint32_t>& out) : m_Out(out) {}

        void Add(Vertex a, Vertex b, Vertex c)
        {
            m_Out.push_back(Index(a));
            m_Out.push_back(Index(b));
            m_Out.push_back(Index(c));
        }

        /// Takes the three vertices in the winding of the inner quads (clockwise seen from above with i to the
        /// right and j upward: the signed area in (i, j) is negative).
        void AddWound(Vertex a, Vertex b, Vertex c)
        {
            // Mirrored corners can arrive reversed: (15, 1), (16, 0), (16, 1) give 1 * 0 - (-1) *
            // 1 = 1, so the last two are swapped.
            const int cross = (b.i - a.i) * (c.j - a.j) - (b.j - a.j) * (c.i - a.i);
            if (cross > 0)
                Add(a, c, b);
            else
                Add(a, b, c);
        }

    private:
        // The last vertex, {16, 16}, gets 16 * 17 + 16 = 288, so the cache can hold 16-bit
        // indices.
        static uint32_t Index(Vertex v) { return static_cast<uint32_t>(v.i * kTerrainPatchSide + v.j); }
        std::vector<uint32_t>& m_Out;
    };

    // Steps of 2 from 2 to 12 cover positions 2 ... 14 of an edge; AddCorner covers the two at
    // either end.
    void AddStitchedEdges(int mask, TriangleList& list)
    {
        for (int k = 2; k <= 12; k += 2)
        {
            if ((mask & kLeft) == 0)
            {
                // For k = 2 the middle triangle spans (0, 2) to (0, 4) and meets (1, 3), so (0, 3)
                // stays unused.
                list.AddWound({1, k}, {0, k}, {1, k + 1});
                list.AddWound({0, k}, {0, k + 2}, {1, k + 1});
                list.AddWound({0, k + 2}, {1, k + 2}, {1, k + 1});
            }
        }
        for (int k = 2; k <= 12; k += 2)
        {
            if ((mask & kRight) == 0)
            {
                list.AddWound({15, k}, {15, k + 1}, {16, k});
                list.AddWound({16, k}, {15, k + 1}, {16, k + 2});
                list.AddWound({16, k + 2}, {15, k + 1}, {15, k + 2});
            }
        }
        for (int k = 2; k <= 12; k += 2)
        {
            if ((mask & kTop) == 0)
            {
                list.AddWound({k, 16}, {k + 1, 15}, {k, 15});
                list.AddWound({k + 1, 15}, {k, 16}, {k + 2, 16});
                list.AddWound({k + 2, 16}, {k + 2, 15}, {k + 1, 15});
            }
        }
        for (int k = 2; k <= 12; k += 2)
        {
            if ((mask & kBottom) == 0)
            {
                list.AddWound({k, 0}, {k, 1}, {k + 1, 1});
                list.AddWound({k + 1, 1}, {k + 2, 0}, {k, 0});
                list.AddWound({k + 2, 0}, {k + 1, 1}, {k + 2, 1});
            }
        }
    }

    /// One corner: `side` is the left or right edge bit, `cap` the top or bottom one.
    void AddCorner(int mask, int side, int cap, Vertex o, TriangleList& list)
    {
        const bool sideStitched = (mask & side) == 0;
        const bool capStitched = (mask & cap) == 0;
        if (!sideStitched && !capStitched)
            return;
        // The signs point from the corner into the patch, so one set of triangles serves four
        // corners by mirroring.
        const int a = o.i == 0 ? 1 : -1;
        const int b = o.j == 0 ? 1 : -1;
        const Vertex c{o.i + a, o.j + b};
        const Vertex sideNext{o.i, o.j + b};
        const Vertex sideSecond{o.i, o.j + 2 * b};
        const Vertex capNext{o.i + a, o.j};
        const Vertex capSecond{o.i + 2 * a, o.j};
        const Vertex p{c.i + a, c.j};
        const Vertex q{c.i, c.j + b};
        if (!sideStitched)
        {
            // The cap alone is stitched: sideNext stays in use and capNext is skipped.
            list.AddWound(c, o, sideNext);
            list.AddWound(capSecond, c, p);
            list.AddWound(c, capSecond, o);
        }
        else if (!capStitched)
        {
            list.AddWound(q, c, sideSecond);
            list.AddWound(c, o, sideSecond);
            list.AddWound(o, c, capNext);
        }
        else
        {
            // Four triangles around c cover the 2 x 2 corner except its inner quad, which the
            // regular loop adds.
            list.AddWound(c, sideSecond, q);
            list.AddWound(capSecond, c, p);
            list.AddWound(c, o, sideSecond);
            list.AddWound(c, capSecond, o);
        }
    }

    // The strip flag says how to draw the indices and has meaning once built is true.
    struct CacheEntry
    {
        std::vector<uint16_t> indices;
        bool built = false;
        bool strip = true;
    };
    std::array<CacheEntry, 16>& Cache()
    {
        static std::array<CacheEntry, 16> cache;
        return cache;
    }
} // namespace

std::vector<uint32_t> BuildTerrainPatchIndices(int edgeMask)
{
    const int mask = edgeMask & 15;
    std::vector<uint32_t> out;
    // Room for the largest case, mask 15: 16 * 16 quads * 2 triangles * 3 indices.
    out.reserve(1536);
    TriangleList list(out);
    AddStitchedEdges(mask, list);
    AddCorner(mask, kLeft, kTop, {0, kLast}, list);
    AddCorner(mask, kRight, kTop, {kLast, kLast}, list);
    AddCorner(mask, kLeft, kBottom, {0, 0}, list);
    AddCorner(mask, kRight, kBottom, {kLast, 0}, list);
    // A stitched edge gives up its outermost line of quads, which the calls above have filled
    // already.
    const int i0 = (mask & kLeft) == 0 ? 1 : 0;
    const int i1 = (mask & kRight) == 0 ? 15 : 16;
    const int j0 = (mask & kBottom) == 0 ? 1 : 0;
    const int j1 = (mask & kTop) == 0 ? 15 : 16;
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i)
        {
            list.Add({i, j}, {i, j + 1}, {i + 1, j + 1});
            list.Add({i, j}, {i + 1, j + 1}, {i + 1, j});
        }
    return out;
}

TerrainPatchIndices GetTerrainPatchIndices(int edgeMask)
{
    CacheEntry& entry = Cache()[edgeMask & 15];
    if (!entry.built)
    {
        const std::vector<uint32_t> list = BuildTerrainPatchIndices(edgeMask);
        std::vector<uint32_t> strip;
        // A list that does not become one strip is drawn as the list: a patch without indices would be a hole.
        entry.strip = Stripify(list.data(), static_cast<int>(list.size()), strip);
        const std::vector<uint32_t>& source = entry.strip ? strip : list;
        entry.indices.assign(source.begin(), source.end());
        entry.built = true;
    }
    // Points into the static cache, so the caller owns nothing; a built entry is not written
    // again, which keeps the pointer valid.
    return {entry.indices.data(), static_cast<int>(entry.indices.size()), entry.strip};
}

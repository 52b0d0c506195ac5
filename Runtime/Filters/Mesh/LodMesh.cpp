/*
 * Holds a mesh's vertex channels, index buffer and sub-mesh ranges, and keeps bounds, skin views,
 * collision data and a shared vertex buffer in step with them. Setters check their input, write
 * the arrays, then raise dirty flags and message the mesh's users; GetSharedVBO later uploads what
 * is dirty and clears the flags. Sub-mesh ranges lie end to end in one index buffer, and indices
 * name vertices of the whole mesh. On loading, AfterLoadThreaded may cook collision streams;
 * AfterLoad then validates the data, turns the streams into objects and uploads.
 */
#include "Runtime/Filters/Mesh/LodMesh.h"

#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

FENRA_IMPLEMENT_CLASS(Mesh)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Mesh)

namespace
{
    // Null until SetMeshCollisionCooking is called; while it is null, AfterLoadThreaded cooks
    // nothing.
    const MeshCollisionCooking* s_CollisionCooking = nullptr;

    constexpr const char* kSameSizeSuffix = " is out of bounds. The supplied array needs to be the same size as the "
                                            "Mesh.vertices array.";

    std::string OutOfBoundsMessage(const char* channel)
    {
        return std::string("Mesh.") + channel + kSameSizeSuffix;
    }

    // The position counts elements, not bytes: position 3 of uint16_t reads bytes 6 and 7. Copying
    // with memcpy keeps the read valid for a source that is not aligned for T. The caller must
    // keep the position in range.
    template <class T> uint32_t ReadIndex(const void* source, size_t position)
    {
        T value;
        std::memcpy(&value, static_cast<const uint8_t*>(source) + position * sizeof(T), sizeof(T));
        return value;
    }

    /// A box from the corners found, zero without any.
    AABB BoxFromBounds(const MinMaxBounds& bounds, bool any)
    {
        if (!any)
            return AABB();
        return bounds.ToAABB();
    }
} // namespace

Mesh::Mesh(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode)
{
    // With one sub-mesh from the start, SetIndices can fill sub-mesh 0 without a call to
    // SetSubMeshCount.
    m_SubMeshes.resize(1);
}

Mesh::~Mesh()
{
    // Users are told first, while the arrays and the vertex buffer still exist.
    SendToUsers(kDidDelete);
    // The iterator moves on before ForgetMesh is called, so the loop holds even if that call
    // unlinks the renderer's node.
    for (auto it = m_IntermediateUsers.begin(); it != m_IntermediateUsers.end();)
    {
        MeshIntermediateRenderer* renderer = it->GetData();
        ++it;
        renderer->ForgetMesh();
    }
    // The triangle mesh goes before the convex one.
    for (int kind = 1; kind >= 0; --kind)
    {
        SharedCollision& shared = m_SharedCollision[kind];
        // A slot can hold a finished object or a cooked stream that was not converted yet. The
        // release function is stored with whichever it is, so one call frees either.
        if (shared.object != nullptr && shared.release != nullptr)
            shared.release(shared.object);
        shared = SharedCollision();
    }
    if (m_VBO != nullptr)
    {
        if (GfxDevice* device = GetGfxDevicePointer())
            device->DeleteVBO(m_VBO);
        m_VBO = nullptr;
    }
    m_Users.clear();
}

void Mesh::Reset()
{
    Super::Reset();
    m_MeshCompression = 0;
    m_MeshUsageFlags = 0;
    m_BindPose.clear();
    m_LocalAABB = AABB();
    // Clear goes last because it messages the users, who then find the flags, bind poses and box
    // already reset. Clear itself leaves those fields alone.
    Clear();
}

void Mesh::SendToUsers(const MessageIdentifier& message)
{
    // The next node is taken before each delivery, so a user may unlink itself while handling the message.
    UserNode* node = m_Users.begin().operator->();
    UserNode* end = m_Users.end().operator->();
    while (node != end)
    {
        UserNode* next = node->GetNext();
        if (Fenra::Component* user = node->GetData())
            user->SendMessageToSelf(message);
        node = next;
    }
}

// Flags only accumulate here: passing false leaves an earlier true standing until GetSharedVBO has
// uploaded. With both false, only the message goes out.
void Mesh::SetChannelsDirty(bool vertices, bool indices)
{
    m_VerticesDirty |= vertices;
    m_IndicesDirty |= indices;
    SendToUsers(kDidModifyMesh);
}

// The views are derived from m_Skin and rebuilt only when empty, so a change to m_Skin must come
// with this call, or GetSkinInfluences would hand out the old bones. Pointers it returned to a
// view earlier are invalid afterwards.
void Mesh::ClearSkinViews()
{
    m_TwoBoneView.clear();
    m_TwoBoneView.shrink_to_fit();
    m_OneBoneView.clear();
    m_OneBoneView.shrink_to_fit();
}

// The position counts from the start of the whole buffer, not of a sub-mesh. A sub-mesh starting
// at byte 12 has its first index at position 6 with 16-bit indices and at 3 with 32-bit ones. The
// position is not range-checked.
uint32_t Mesh::GetIndex(size_t position) const
{
    return m_Use16BitIndices != 0 ? ReadIndex<uint16_t>(m_IndexBuffer.data(), position)
                                  : ReadIndex<uint32_t>(m_IndexBuffer.data(), position);
}

// [SECTION] Channels

bool Mesh::SetVertices(const Vector3f* positions, int count)
{
    // A negative count or a null array is treated as an empty one. On a mesh with vertices that is
    // still refused below while indices remain, since even index 0 is out of range for zero
    // vertices.
    if (count < 0 || (count > 0 && positions == nullptr))
        count = 0;
    // With an unchanged count the other channels and the indices still fit, so the positions are
    // overwritten in place and only the vertices become dirty. The bounds are left as they are.
    if (count == GetVertexCount())
    {
        if (count > 0)
            std::copy(positions, positions + count, m_Vertices.begin());
        SetChannelsDirty(true, false);
        MarkCollisionStaleIfShared();
        return true;
    }
    if (count > kMaxVertices)
    {
        FENRA_ERROR_OBJECT("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.",
                           GetInstanceID());
        return false;
    }
    // Shrinking must not strand an index: with 7 as the highest index, 8 vertices pass and 7 are
    // refused. The test runs before a channel is touched, so a refusal leaves the mesh as it was.
    const uint32_t indexCount = GetIndexCount();
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        if (GetIndex(i) >= static_cast<uint32_t>(count))
        {
            FENRA_ERROR_OBJECT("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                               "referenced by the triangles array.",
                               GetInstanceID());
            return false;
        }
    }

    const size_t size = static_cast<size_t>(count);
    // New entries repeat the last one: going from 4 to 6 normals copies the fourth into the fifth
    // and sixth. A smaller size cuts the tail off, and a channel not in use stays empty.
    auto growWithLast = [size](auto& channel)
    {
        if (channel.empty())
            return;
        const auto last = channel.back();
        channel.resize(size, last);
    };
    // A channel in use needs one entry per vertex, because the upload describes them all with a
    // single vertex count. Added texture coordinates are zero and added colors are opaque white.
    if (!m_UV.empty())
        m_UV.resize(size, Vector2f(0.0f, 0.0f));
    if (!m_UV1.empty())
        m_UV1.resize(size, Vector2f(0.0f, 0.0f));
    if (!m_Colors.empty())
        m_Colors.resize(size, ColorRGBA32(255, 255, 255, 255));
    if (!m_Skin.empty())
    {
        growWithLast(m_Skin);
        ClearSkinViews();
    }
    growWithLast(m_Tangents);
    growWithLast(m_Normals);

    // The box is computed only when the mesh had no positions before. Later calls keep the current
    // box until RecalculateBounds or SetBounds replaces it.
    const bool hadPositions = !m_Vertices.empty();
    m_Vertices.assign(positions, positions + size);
    if (!hadPositions)
        RecalculateBounds();
    SetChannelsDirty(true, true);
    MarkCollisionStaleIfShared();
    return true;
}

// Common path of the per-vertex setters: empty input removes the channel, and other input must
// match the vertex count exactly, so positions have to be set before the other channels. A refused
// array leaves the old channel in place.
template <class T> bool Mesh::SetChannel(std::vector<T>& channel, const T* source, int count, const char* name)
{
    if (count <= 0 || source == nullptr)
    {
        if (channel.empty())
            return true;
        // The buffer still holds the emptied channel: marking the vertices dirty makes the next draw upload
        // without it and report it unavailable.
        channel.clear();
        SetChannelsDirty(true, false);
        return true;
    }
    if (count != GetVertexCount())
    {
        FENRA_ERROR_OBJECT(OutOfBoundsMessage(name), GetInstanceID());
        return false;
    }
    channel.assign(source, source + count);
    SetChannelsDirty(true, false);
    return true;
}

bool Mesh::SetNormals(const Vector3f* normals, int count)
{
    return SetChannel(m_Normals, normals, count, "normals");
}

bool Mesh::SetTangents(const Vector4f* tangents, int count)
{
    return SetChannel(m_Tangents, tangents, count, "tangents");
}

bool Mesh::SetUV(const Vector2f* uv, int count)
{
    return SetChannel(m_UV, uv, count, "uv");
}

bool Mesh::SetUV1(const Vector2f* uv, int count)
{
    return SetChannel(m_UV1, uv, count, "uv1");
}

bool Mesh::SetColors32(const ColorRGBA32* colors, int count)
{
    return SetChannel(m_Colors, colors, count, "colors");
}

bool Mesh::SetColors(const ColorRGBAf* colors, int count)
{
    if (count <= 0 || colors == nullptr)
        return SetColors32(nullptr, 0);
    // The length is tested before converting, so a wrong count costs no allocation; SetColors32
    // then tests the converted array again.
    if (count != GetVertexCount())
    {
        FENRA_ERROR_OBJECT(OutOfBoundsMessage("colors"), GetInstanceID());
        return false;
    }
    std::vector<ColorRGBA32> converted(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        converted[static_cast<size_t>(i)] = ColorRGBA32::FromColorRGBAf(colors[i]);
    return SetColors32(converted.data(), count);
}

bool Mesh::SetBoneWeights(const BoneInfluence* influences, int count)
{
    // The refusal comes before ClearSkinViews, so after a wrong count the old weights and views
    // remain usable.
    if (count > 0 && influences != nullptr && count != GetVertexCount())
    {
        FENRA_ERROR_OBJECT(OutOfBoundsMessage("boneWeights"), GetInstanceID());
        return false;
    }
    ClearSkinViews();
    if (count <= 0 || influences == nullptr)
    {
        // Skin is not part of the vertex buffer: nothing to mark.
        m_Skin.clear();
        return true;
    }
    m_Skin.resize(static_cast<size_t>(count));
    // The raw copy relies on the elements of m_Skin having the size and layout of BoneInfluence.
    std::memcpy(m_Skin.data(), influences, static_cast<size_t>(count) * sizeof(BoneInfluence));
    // Both flags are false because weights are not uploaded with the vertices; the call is made
    // for the message to the users.
    SetChannelsDirty(false, false);
    return true;
}

// Bind poses are not per-vertex data, so their count is not compared with the vertex count.
// ValidateLoadedData holds the bone indices against it when the mesh is loaded.
void Mesh::SetBindPoses(const Matrix4x4f* poses, int count)
{
    if (count <= 0 || poses == nullptr)
        m_BindPose.clear();
    else
        m_BindPose.assign(poses, poses + count);
}

uint32_t Mesh::GetAvailableChannels() const
{
    // The position bit is set even for an empty mesh; the other bits depend on whether the channel
    // has entries.
    uint32_t mask = MeshChannel::kVertex;
    if (!m_Normals.empty())
        mask |= MeshChannel::kNormal;
    if (!m_Colors.empty())
        mask |= MeshChannel::kColor;
    if (!m_UV.empty())
        mask |= MeshChannel::kUV;
    if (!m_UV1.empty())
        mask |= MeshChannel::kUV1;
    if (!m_Tangents.empty())
        mask |= MeshChannel::kTangent;
    return mask;
}

// Returns the weights in the layout for 1, 2 or 4 bones per vertex, or null for another number or
// a mesh without weights. The 1 and 2 bone layouts are built on first request and kept; the 4 bone
// one is m_Skin itself. The caller gets a pointer into the mesh, good until the weights change.
const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
        case 1:
            if (m_OneBoneView.empty())
            {
                m_OneBoneView.resize(m_Skin.size());
                // One bone per vertex needs no weight, so the view holds just the index in slot 0.
                for (size_t i = 0; i < m_Skin.size(); ++i)
                    m_OneBoneView[i] = m_Skin[i].boneIndex[0];
            }
            return m_OneBoneView.data();
        case 2:
            if (m_TwoBoneView.empty())
            {
                m_TwoBoneView.resize(m_Skin.size());
                for (size_t i = 0; i < m_Skin.size(); ++i)
                {
                    const BoneInfluence& in = m_Skin[i];
                    BoneInfluence2& out = m_TwoBoneView[i];
                    // Dropping two of the four weights leaves a sum below 1 for many vertices, so
                    // the remaining pair is scaled back to 1: weights 0.6 and 0.2 sum to 0.8 and
                    // become 0.75 and 0.25.
                    const float sum = in.weight[0] + in.weight[1];
                    // A zero (or unusable) sum would divide into NaN: the vertex then follows bone 0 alone.
                    if (sum > 0.0f && std::isfinite(sum))
                    {
                        out.weight[0] = in.weight[0] / sum;
                        out.weight[1] = in.weight[1] / sum;
                    }
                    else
                    {
                        out.weight[0] = 1.0f;
                        out.weight[1] = 0.0f;
                    }
                    out.boneIndex[0] = in.boneIndex[0];
                    out.boneIndex[1] = in.boneIndex[1];
                }
            }
            return m_TwoBoneView.data();
        case 4:
            return m_Skin.data();
        default:
            return nullptr;
    }
}

// [SECTION] Indices

bool Mesh::SetIndicesWithFlags(const void* indices, uint32_t count, uint32_t subMesh, uint32_t flags)
{
    // Replaces the range of one sub-mesh inside the shared index buffer. The checks all come
    // before the first write, so a false return means nothing changed. After that the order
    // matters: the buffer is resized, later ranges are moved, the values are written, and only
    // then are triangle count, vertex range and bounds derived from them.
    const bool resizeOnly = (flags & MeshIndexFlag::kResizeOnly) != 0;
    const bool strip = (flags & MeshIndexFlag::kStrip) != 0;
    const bool source16 = (flags & MeshIndexFlag::kSource16Bit) != 0;
    if (count > 0 && indices == nullptr && !resizeOnly)
    {
        FENRA_ERROR_OBJECT("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (subMesh >= GetSubMeshCount())
    {
        FENRA_ERROR_OBJECT("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    // A list needs three indices per triangle, so 6 pass and 7 are refused. In a strip each index
    // after the second continues the run, so other lengths are accepted.
    if (!strip && count % 3 != 0)
    {
        FENRA_ERROR_OBJECT("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.",
                           GetInstanceID());
        return false;
    }
    auto sourceIndex = [&](uint32_t i)
    { return source16 ? ReadIndex<uint16_t>(indices, i) : ReadIndex<uint32_t>(indices, i); };
    // With kResizeOnly the range is only sized and the source is never read, so it may be null.
    if (!resizeOnly)
    {
        const uint32_t vertexCount = static_cast<uint32_t>(GetVertexCount());
        for (uint32_t i = 0; i < count; ++i)
        {
            if (sourceIndex(i) >= vertexCount)
            {
                FENRA_ERROR_OBJECT("Failed setting triangles. Some indices are referencing out of bounds vertices.",
                                   GetInstanceID());
                return false;
            }
        }
    }

    // The stored width belongs to the mesh and can differ from the width of the source, so byte
    // sizes are computed from the mesh's.
    const uint32_t indexSize = GetIndexSize();
    SubMesh& target = m_SubMeshes[subMesh];
    const size_t oldBytes = static_cast<size_t>(target.indexCount) * indexSize;
    const size_t newBytes = static_cast<size_t>(count) * indexSize;
    const size_t start = target.firstByte;
    // Bytes are added or removed within this range, so the data of the other sub-meshes survives.
    // With 16-bit indices, growing the first sub-mesh from 6 to 9 inserts 6 bytes at offset 12;
    // shrinking it from 6 to 3 erases its first 6 bytes. Which old bytes remain matters only with
    // kResizeOnly, as they are otherwise overwritten.
    if (newBytes > oldBytes)
        m_IndexBuffer.insert(m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + oldBytes), newBytes - oldBytes,
                             uint8_t(0));
    else if (newBytes < oldBytes)
        m_IndexBuffer.erase(m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start),
                            m_IndexBuffer.begin() + static_cast<ptrdiff_t>(start + oldBytes - newBytes));
    target.indexCount = count;
    target.isTriStrip = strip ? 1 : 0;
    // Each later range must start where the one before it ends. In the growing example the second
    // sub-mesh moves from byte 12 to byte 18. ValidateLoadedData rejects a loaded mesh that breaks
    // this chain.
    for (size_t i = subMesh + 1; i < m_SubMeshes.size(); ++i)
        m_SubMeshes[i].firstByte = m_SubMeshes[i - 1].firstByte + m_SubMeshes[i - 1].indexCount * indexSize;

    if (!resizeOnly)
    {
        uint8_t* destination = m_IndexBuffer.data() + start;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t value = sourceIndex(i);
            // Narrowing loses nothing while the mesh has at most 65536 vertices, since each value
            // was checked against the vertex count above.
            if (indexSize == 2)
            {
                const uint16_t narrow = static_cast<uint16_t>(value);
                std::memcpy(destination + i * 2, &narrow, 2);
            }
            else
                std::memcpy(destination + i * 4, &value, 4);
        }
    }

    // The triangles of a strip are counted from the indices just stored, read at the buffer's
    // width rather than the source's.
    if (strip)
    {
        const uint8_t* begin = m_IndexBuffer.data() + start;
        const int n = static_cast<int>(count);
        target.triangleCount =
            static_cast<uint32_t>(indexSize == 2 ? CountTrianglesInStrip(reinterpret_cast<const uint16_t*>(begin), n)
                                                 : CountTrianglesInStrip(reinterpret_cast<const uint32_t*>(begin), n));
    }
    else
        target.triangleCount = count / 3;

    // This path skips the scan of the indices and records the widest answer instead: the whole
    // vertex array and the box of the whole mesh.
    if ((flags & MeshIndexFlag::kDontComputeBounds) != 0)
    {
        target.firstVertex = 0;
        target.vertexCount = static_cast<uint32_t>(GetVertexCount());
        target.localAABB = m_LocalAABB;
    }
    else
    {
        // The vertex range spans the lowest to the highest index used: indices 4, 7 and 5 give
        // firstVertex 4 and vertexCount 7 - 4 + 1 = 4. An empty range is stored as 0 and 0, so the
        // starting value of lowest never escapes.
        uint32_t lowest = UINT32_MAX;
        uint32_t highest = 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t value = GetIndex(start / indexSize + i);
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        target.firstVertex = count > 0 ? lowest : 0;
        target.vertexCount = count > 0 ? highest - lowest + 1 : 0;
        RecalculateSubMeshBounds(subMesh);
    }
    // Rebuilding reads the triangles of the whole mesh back from the index buffer, so it has to
    // follow the write and the new ranges.
    if ((flags & MeshIndexFlag::kRebuildCollisionTriangles) != 0)
        RebuildCollisionTriangles();
    SetChannelsDirty(false, true);
    return true;
}

bool Mesh::SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, bool strip)
{
    return SetIndicesWithFlags(indices, count, subMesh, 4u | (strip ? 2u : 0u));
}

bool Mesh::SetIndices16(const uint16_t* indices, uint32_t count, uint32_t subMesh, bool strip)
{
    return SetIndicesWithFlags(indices, count, subMesh, 5u | (strip ? 2u : 0u));
}

void Mesh::SetSubMeshCount(uint32_t count)
{
    // No sub-mesh is left after this, so SetIndices refuses every index until the count is raised
    // again.
    if (count == 0)
    {
        m_IndexBuffer.clear();
        m_SubMeshes.clear();
        return;
    }
    if (count < m_SubMeshes.size())
    {
        // Because ranges follow each other, cutting at the start of the first dropped sub-mesh
        // removes exactly the dropped indices. With starts at 0, 12 and 18, going down to two
        // sub-meshes keeps the first 18 bytes.
        m_IndexBuffer.resize(std::min<size_t>(m_IndexBuffer.size(), m_SubMeshes[count].firstByte));
        m_SubMeshes.resize(count);
        return;
    }
    // Added sub-meshes start at the end of the buffer, which keeps the ranges contiguous for a
    // later SetIndices on them.
    SubMesh appended;
    appended.firstByte = static_cast<uint32_t>(m_IndexBuffer.size());
    m_SubMeshes.resize(count, appended);
}

void Mesh::Clear()
{
    // An emptied mesh still has one sub-mesh and goes back to 16-bit indices, so it can be filled
    // again like a new one. Bind poses and the mesh's box are not touched.
    m_SubMeshes.assign(1, SubMesh());
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_Vertices.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_Tangents.clear();
    m_Normals.clear();
    m_Skin.clear();
    ClearSkinViews();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    SetChannelsDirty(true, true);
    MarkCollisionStaleIfShared();
}

// Adds to the output without clearing it, so GetTriangles can gather all sub-meshes in one list.
// List indices are copied as they are, strips are expanded into separate triangles, and in both
// cases the values stay numbers into the whole vertex array.
void Mesh::AppendSubMeshTriangles(std::vector<uint32_t>& out, const SubMesh& subMesh) const
{
    const size_t first = subMesh.firstByte / GetIndexSize();
    if (subMesh.isTriStrip == 0)
    {
        out.reserve(out.size() + subMesh.indexCount);
        for (uint32_t i = 0; i < subMesh.indexCount; ++i)
            out.push_back(GetIndex(first + i));
        return;
    }
    // The index buffer's ranges start at multiples of the index size, so they can be read in place.
    const uint8_t* begin = m_IndexBuffer.data() + subMesh.firstByte;
    const int count = static_cast<int>(subMesh.indexCount);
    if (GetIndexSize() == 2)
        Destripify(reinterpret_cast<const uint16_t*>(begin), count, out);
    else
        Destripify(reinterpret_cast<const uint32_t*>(begin), count, out);
}

uint32_t Mesh::GetTriangles(std::vector<uint32_t>& out) const
{
    out.clear();
    for (const SubMesh& subMesh : m_SubMeshes)
        AppendSubMeshTriangles(out, subMesh);
    // The result is the number of sub-meshes; the number of triangles is the output's size divided
    // by 3.
    return GetSubMeshCount();
}

void Mesh::GetSubMeshTriangles(std::vector<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        FENRA_ERROR_OBJECT("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    AppendSubMeshTriangles(out, m_SubMeshes[subMesh]);
}

void Mesh::GetTriangleStrip(std::vector<uint32_t>& out, uint32_t subMesh) const
{
    out.clear();
    if (subMesh >= GetSubMeshCount())
    {
        FENRA_ERROR_OBJECT("Failed getting triangles. Submesh index is out of bounds.", GetInstanceID());
        return;
    }
    const SubMesh& range = m_SubMeshes[subMesh];
    // A sub-mesh stored as a list gives an empty result without an error.
    if (range.isTriStrip == 0)
        return;
    const size_t first = range.firstByte / GetIndexSize();
    for (uint32_t i = 0; i < range.indexCount; ++i)
        out.push_back(GetIndex(first + i));
}

// Triangles are numbered across the sub-meshes in order, after strips are expanded: if the first
// sub-mesh has 2 triangles, number 2 is the first of the second sub-mesh, at entries 6 to 8. The
// full list is built on each call, so callers that need many triangles do better with
// GetTriangles. On false the output is untouched.
bool Mesh::GetTriangle(uint32_t triangle, uint32_t out[3]) const
{
    std::vector<uint32_t> triangles;
    GetTriangles(triangles);
    if (triangle >= triangles.size() / 3)
        return false;
    for (int i = 0; i < 3; ++i)
        out[i] = triangles[static_cast<size_t>(triangle) * 3 + static_cast<size_t>(i)];
    return true;
}

// [SECTION] Bounds

void Mesh::SetBounds(const AABB& bounds)
{
    m_LocalAABB = bounds;
    SendToUsers(kDidModifyBounds);
}

// Sends no message, so RecalculateBounds can run it over the sub-meshes and notify the users once.
void Mesh::ComputeSubMeshBounds(SubMesh& subMesh) const
{
    MinMaxBounds bounds;
    const size_t first = subMesh.firstByte / GetIndexSize();
    bool any = false;
    for (uint32_t j = 0; j < subMesh.indexCount; ++j)
    {
        // Indices sized but not yet written may name no vertex.
        const uint32_t index = GetIndex(first + j);
        if (index < m_Vertices.size())
        {
            bounds.Encapsulate(m_Vertices[index]);
            any = true;
        }
    }
    subMesh.localAABB = BoxFromBounds(bounds, any);
}

void Mesh::RecalculateBounds()
{
    MinMaxBounds bounds;
    // The mesh's box takes in each vertex, used or not, while a sub-mesh's box covers only the
    // vertices its indices name. The mesh's box can therefore be larger than all of the sub-mesh
    // boxes together.
    for (const Vector3f& position : m_Vertices)
        bounds.Encapsulate(position);
    m_LocalAABB = BoxFromBounds(bounds, !m_Vertices.empty());
    for (SubMesh& subMesh : m_SubMeshes)
        ComputeSubMeshBounds(subMesh);
    SendToUsers(kDidModifyBounds);
}

void Mesh::RecalculateSubMeshBounds(uint32_t index)
{
    if (index >= GetSubMeshCount())
        return;
    ComputeSubMeshBounds(m_SubMeshes[index]);
    SendToUsers(kDidModifyBounds);
}

// [SECTION] Copies and derived channels

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    // Channels take the source's sizes, so old content of this mesh is replaced, not merged.
    m_Vertices.resize(source.m_Vertices.size());
    for (size_t i = 0; i < m_Vertices.size(); ++i)
        m_Vertices[i] = matrix.MultiplyPoint3(source.m_Vertices[i]);
    // Normals need the inverse transpose to stay perpendicular under uneven scale. Scaling x by 2
    // turns the surface direction (1, -1, 0) into (2, -1, 0); the normal (1, 1, 0) becomes (0.5,
    // 1, 0), whose dot product with it is 1 - 1 = 0. Using the matrix directly would give (2, 1,
    // 0) and a dot product of 3.
    Matrix3x3f normalMatrix(matrix);
    normalMatrix.InvertTranspose();
    m_Normals.resize(source.m_Normals.size());
    for (size_t i = 0; i < m_Normals.size(); ++i)
        m_Normals[i] = NormalizeSafe(normalMatrix.MultiplyVector3(source.m_Normals[i]));
    m_Tangents.resize(source.m_Tangents.size());
    for (size_t i = 0; i < m_Tangents.size(); ++i)
    {
        const Vector4f& in = source.m_Tangents[i];
        const Vector3f xyz = NormalizeSafe(normalMatrix.MultiplyVector3(Vector3f(in.x, in.y, in.z)));
        // The w component is not part of the direction, so it is carried over unchanged.
        m_Tangents[i] = Vector4f(xyz.x, xyz.y, xyz.z, in.w);
    }
    m_Use16BitIndices = source.m_Use16BitIndices;
    m_IndexBuffer = source.m_IndexBuffer;
    m_SubMeshes = source.m_SubMeshes;
    m_Skin = source.m_Skin;
    ClearSkinViews();
    m_UV = source.m_UV;
    m_UV1 = source.m_UV1;
    m_Colors = source.m_Colors;
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionVertexCount = source.m_CollisionVertexCount;
    m_CollisionTriangles = source.m_CollisionTriangles;
    SetChannelsDirty(true, true);
    MarkCollisionStaleIfShared();
}

// Sums the face normals at each vertex and normalizes the sum, so triangles that share a vertex
// are smoothed together. Vertices with equal positions but different indices are not merged and
// keep separate normals.
void Mesh::RecalculateNormals()
{
    m_Normals.assign(m_Vertices.size(), Vector3f(0.0f, 0.0f, 0.0f));
    if (!m_Vertices.empty())
    {
        std::vector<uint32_t> triangles;
        GetTriangles(triangles);
        const uint32_t vertexCount = static_cast<uint32_t>(m_Vertices.size());
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount || triangles[t + 2] >= vertexCount)
                continue;
            const Vector3f& p0 = m_Vertices[triangles[t]];
            const Vector3f& p1 = m_Vertices[triangles[t + 1]];
            const Vector3f& p2 = m_Vertices[triangles[t + 2]];
            // The cross product is left unnormalized, so its length, twice the triangle's area,
            // acts as a weight. Legs of length 2 give (0, 0, 4) where legs of length 1 give (0, 0,
            // 1). A triangle without area adds nothing.
            const Vector3f n = Cross(p1 - p0, p2 - p0);
            for (size_t k = 0; k < 3; ++k)
                m_Normals[triangles[t + k]] += n;
        }
        for (Vector3f& normal : m_Normals)
            normal = NormalizeFast(normal);
    }
    SetChannelsDirty(true, false);
}

// Turns triangle lists into strips where Stripify succeeds; a sub-mesh it declines stays a list.
// Sub-meshes that are empty or already strips are skipped.
void Mesh::Optimize()
{
    RecalculateBounds();
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> strip;
    for (uint32_t i = 0; i < GetSubMeshCount(); ++i)
    {
        const SubMesh& subMesh = m_SubMeshes[i];
        if (subMesh.isTriStrip != 0 || subMesh.indexCount == 0)
            continue;
        GetSubMeshTriangles(triangles, i);
        if (Stripify(triangles.data(), static_cast<int>(triangles.size()), strip))
            SetIndicesWithFlags(strip.data(), static_cast<uint32_t>(strip.size()), i,
                                MeshIndexFlag::kStrip | MeshIndexFlag::kRebuildCollisionTriangles);
    }
    SetChannelsDirty(false, true);
}

// [SECTION] Collision data

void Mesh::RebuildCollisionTriangles()
{
    GetTriangles(m_CollisionTriangles);
    uint32_t highest = 0;
    for (uint32_t index : m_CollisionTriangles)
        highest = std::max(highest, index);
    m_CollisionVertexCount = m_CollisionTriangles.empty() ? 0 : static_cast<int32_t>(highest + 1);
    MarkCollisionStaleIfShared();
}

void Mesh::SetSharedCollisionObject(bool convex, void* object, void (*release)(void*))
{
    // Slot 0 is the convex object and slot 1 the triangle mesh, the same numbering the loops over
    // kind use. A filled slot keeps what it has; the object passed in is then neither stored nor
    // released here.
    SharedCollision& shared = m_SharedCollision[convex ? 0 : 1];
    if (shared.object != nullptr)
        return;
    shared.object = object;
    shared.release = release;
    shared.isStream = false;
}

// Only the pointer is kept, so the table must outlive the loading of meshes that use it. Null
// turns cooking off.
void SetMeshCollisionCooking(const MeshCollisionCooking* cooking)
{
    s_CollisionCooking = cooking;
}

void Mesh::AfterLoadThreaded()
{
    Super::AfterLoadThreaded();
    const MeshCollisionCooking* cooking = s_CollisionCooking;
    if (cooking == nullptr)
        return;
    const bool wanted[2] = {(m_MeshUsageFlags & MeshUsageFlag::kCookConvexWhileLoading) != 0,
                            (m_MeshUsageFlags & MeshUsageFlag::kCookTriangleMeshWhileLoading) != 0};
    // The triangle mesh first, then the convex one.
    for (int kind = 1; kind >= 0; --kind)
    {
        SharedCollision& shared = m_SharedCollision[kind];
        // A slot that already holds something is left alone, so its content is not overwritten
        // without being released.
        if (!wanted[kind] || shared.object != nullptr)
            continue;
        shared.object = cooking->cookStream(*this, kind == 0);
        shared.release = cooking->releaseStream;
        // A stream is not yet a usable collision object. This mark tells
        // CreateCookedCollisionObjects to convert it, and it stays false if cooking returned
        // nothing.
        shared.isStream = shared.object != nullptr;
    }
}

void Mesh::CreateCookedCollisionObjects()
{
    const MeshCollisionCooking* cooking = s_CollisionCooking;
    for (int kind = 1; kind >= 0; --kind)
    {
        SharedCollision& shared = m_SharedCollision[kind];
        if (!shared.isStream)
            continue;
        // The stream and its release function are taken out before the slot is reset, as they
        // would otherwise be lost. While the object is being created the slot reads as empty.
        void* stream = shared.object;
        void (*releaseStream)(void*) = shared.release;
        shared = SharedCollision();
        if (cooking != nullptr)
        {
            shared.object = cooking->createFromStream(*this, stream, kind == 0);
            // The finished object needs a different release function from the stream's, and a
            // different one for each kind. If creation fails the slot stays empty.
            shared.release = shared.object == nullptr
                                 ? nullptr
                                 : (kind == 0 ? cooking->releaseConvexMesh : cooking->releaseTriangleMesh);
        }
        // The stream is freed after the object was built from it, and also when there is no
        // cooking table or creation failed.
        if (releaseStream != nullptr)
            releaseStream(stream);
    }
}

// [SECTION] Drawing

void Mesh::FillVertexData(uint32_t channels, VertexData& data)
{
    // Fills in pointers to the mesh's own arrays, not copies, so the result holds only until a
    // channel or the index buffer changes. A requested channel the mesh cannot supply is reported
    // in the unavailable mask.
    data = VertexData();
    auto set = [&](ShaderChannel channel, const void* pointer) { data.channels[static_cast<int>(channel)] = pointer; };
    if ((channels & MeshChannel::kVertex) != 0)
        set(ShaderChannel::Vertex, m_Vertices.data());
    auto optional = [&](uint32_t bit, ShaderChannel channel, bool present, const void* pointer)
    {
        if ((channels & bit) == 0)
            return;
        if (present)
            set(channel, pointer);
        else
            data.unavailable |= bit;
    };
    optional(MeshChannel::kNormal, ShaderChannel::Normal, !m_Normals.empty(), m_Normals.data());
    optional(MeshChannel::kTangent, ShaderChannel::Tangent, !m_Tangents.empty(), m_Tangents.data());
    optional(MeshChannel::kUV, ShaderChannel::TexCoord0, !m_UV.empty(), m_UV.data());
    if ((channels & MeshChannel::kUV1) != 0)
    {
        // A mesh without a second uv set feeds its first to both.
        if (!m_UV1.empty())
            set(ShaderChannel::TexCoord1, m_UV1.data());
        else if (!m_UV.empty())
            set(ShaderChannel::TexCoord1, m_UV.data());
        else
            data.unavailable |= MeshChannel::kUV1;
    }
    if ((channels & MeshChannel::kColor) != 0)
    {
        // A request for colors on a mesh without them creates white ones, one per vertex, and they
        // stay in m_Colors, so GetAvailableChannels reports colors from then on. Only a mesh
        // without vertices leaves the channel unavailable.
        if (m_Colors.empty())
            m_Colors.assign(m_Vertices.size(), ColorRGBA32(255, 255, 255, 255));
        if (m_Colors.empty())
            data.unavailable |= MeshChannel::kColor;
        else
            set(ShaderChannel::Color, m_Colors.data());
    }
    data.channelTags[static_cast<int>(ShaderChannel::Color)] = 7;
    data.indices = m_IndexBuffer.data();
    data.bytesPerIndex = static_cast<int>(GetIndexSize());
    data.vertexCount = GetVertexCount();
    data.indexCount = static_cast<int>(GetIndexCount());
}

// Returns the buffer shared by the users of this mesh, creating it on first use and uploading only
// when something changed. It returns null without indices, a device or a buffer, and then leaves
// the unavailable mask unset.
VBO* Mesh::GetSharedVBO(uint32_t wantedChannels, uint32_t& unavailable)
{
    if (m_IndexBuffer.empty())
        return nullptr;
    if (m_VBO == nullptr)
    {
        GfxDevice* device = GetGfxDevicePointer();
        if (device == nullptr)
            return nullptr;
        m_VBO = device->CreateVBO();
        if (m_VBO == nullptr)
            return nullptr;
    }
    // Channels uploaded earlier are kept in the request, so users with different needs do not
    // force uploads in turn. If one wants normals and the next wants uv, the second call uploads
    // both, and later calls from either find what they need.
    const uint32_t all = wantedChannels | m_UploadedChannels;
    const bool lost = m_VBO->IsVertexBufferLost();
    if (!m_VerticesDirty && !m_IndicesDirty && all == m_UploadedChannels && !lost)
    {
        // The stored mask covers the channels of all users, so it is cut down to those this caller
        // asked for.
        unavailable = m_UnavailableChannels & wantedChannels;
        return m_VBO;
    }
    VertexData data;
    FillVertexData(all, data);
    if (m_VerticesDirty || all != m_UploadedChannels || lost)
        m_VBO->UpdateVertexData(data);
    if (m_IndicesDirty)
    {
        IndexBufferData indices;
        indices.indices = data.indices;
        indices.bytesPerIndex = data.bytesPerIndex;
        indices.count = data.indexCount;
        m_VBO->UpdateIndexData(indices);
    }
    // The state is recorded after the upload and describes exactly what the buffer now holds; the
    // early return above depends on it.
    m_UploadedChannels = all;
    m_VerticesDirty = false;
    m_IndicesDirty = false;
    m_UnavailableChannels = data.unavailable;
    unavailable = data.unavailable & wantedChannels;
    return m_VBO;
}

// Hands out the vertex data without a vertex buffer, and leaves the dirty flags and the shared
// buffer alone.
void Mesh::GetVertexBufferData(uint32_t channels, VertexBufferData& data, uint32_t& unavailable)
{
    VertexData filled;
    FillVertexData(channels, filled);
    data = filled;
    unavailable = filled.unavailable;
}

// Uploads vertices and indices to a buffer the caller supplies, on each call. The dirty flags and
// the record of uploaded channels are not changed, since they describe the shared buffer only.
bool Mesh::UploadToVBO(uint32_t channels, uint32_t& unavailable, VBO& target)
{
    if (m_IndexBuffer.empty())
        return false;
    VertexData data;
    FillVertexData(channels, data);
    target.UpdateVertexData(data);
    IndexBufferData indices;
    indices.indices = data.indices;
    indices.bytesPerIndex = data.bytesPerIndex;
    indices.count = data.indexCount;
    target.UpdateIndexData(indices);
    unavailable = data.unavailable;
    return true;
}

// [SECTION] Loading

void Mesh::ReportBadData(const char* check)
{
    FENRA_ERROR_OBJECT(std::string("Mesh '") + GetName() + "' is corrupt: " + check + "; that part is dropped.",
                       GetInstanceID());
}

void Mesh::DecompressChannels(const CompressedMesh& compressed)
{
    std::string error;
    if (!compressed.Decompress(*this, error))
        FENRA_ERROR_OBJECT(std::string("Mesh '") + GetName() + "' has a corrupt compressed stream: " + error +
                               "; it keeps no geometry.",
                           GetInstanceID());
}

void Mesh::ValidateLoadedData()
{
    // The index width is settled first, because each later read through GetIndex depends on it. A
    // value other than 0 or 1 is taken as 16-bit.
    if (m_Use16BitIndices != 0 && m_Use16BitIndices != 1)
        m_Use16BitIndices = 1;
    // Too many vertices empties the whole mesh, whereas the faults found below cost only the part
    // they concern.
    if (m_Vertices.size() > static_cast<size_t>(kMaxVertices))
    {
        ReportBadData("more than 65535 vertices");
        Clear();
        return;
    }
    const size_t vertexCount = m_Vertices.size();
    auto checkChannel = [&](auto& channel, const char* name)
    {
        if (!channel.empty() && channel.size() != vertexCount)
        {
            ReportBadData((std::string("the ") + name + " channel's length differs from the vertex count").c_str());
            channel.clear();
        }
    };
    checkChannel(m_Normals, "normals");
    checkChannel(m_Tangents, "tangents");
    checkChannel(m_UV, "uv");
    checkChannel(m_UV1, "uv1");
    checkChannel(m_Colors, "colors");
    checkChannel(m_Skin, "boneWeights");

    // Indices: the buffer, every range inside it in order, and every index below the vertex count.
    const uint64_t indexSize = GetIndexSize();
    const char* indexFault = nullptr;
    // The first fault found ends the checks on the indices, as each loop below runs only while
    // indexFault is null. The later checks can therefore rely on the earlier ones.
    if (m_IndexBuffer.size() % indexSize != 0)
        indexFault = "the index buffer's size is not a multiple of the index size";
    for (size_t i = 0; indexFault == nullptr && i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& subMesh = m_SubMeshes[i];
        const uint64_t begin = subMesh.firstByte;
        // The sum is done in 64 bits because a corrupt count could wrap in 32: 2147483648 indices
        // of 2 bytes are 4294967296 bytes, which would become 0 and pass as an empty range.
        const uint64_t end = begin + static_cast<uint64_t>(subMesh.indexCount) * indexSize;
        if (begin % indexSize != 0 || end > m_IndexBuffer.size())
            indexFault = "a sub-mesh's range lies outside the index buffer";
        else if (i + 1 < m_SubMeshes.size() && m_SubMeshes[i + 1].firstByte != end)
            indexFault = "the sub-meshes do not follow each other in the index buffer";
        else if (static_cast<uint64_t>(subMesh.firstVertex) + subMesh.vertexCount > vertexCount)
            indexFault = "a sub-mesh's vertex range lies outside the vertices";
        else if (subMesh.isTriStrip == 0 ? subMesh.triangleCount != subMesh.indexCount / 3
                                         : subMesh.triangleCount > subMesh.indexCount)
            indexFault = "a sub-mesh's triangle count does not match its indices";
    }
    const size_t indexCount = m_IndexBuffer.size() / indexSize;
    for (size_t i = 0; indexFault == nullptr && i < indexCount; ++i)
        if (GetIndex(i) >= vertexCount)
            indexFault = "an index refers to a vertex that does not exist";
    if (indexFault != nullptr)
    {
        ReportBadData(indexFault);
        m_IndexBuffer.clear();
        // The number of sub-meshes is kept although their ranges are reset, so sub-mesh numbers
        // held elsewhere still exist.
        const size_t count = m_SubMeshes.size();
        m_SubMeshes.assign(count, SubMesh());
    }

    for (const SerializedBoneInfluence& influence : m_Skin)
    {
        bool bad = false;
        // A negative bone index is bad in any case. The upper limit is tested only when there are
        // bind poses to compare with: with 20 of them, 19 passes and 20 does not.
        for (int k = 0; k < 4; ++k)
            bad |= influence.boneIndex[k] < 0 ||
                   (!m_BindPose.empty() && static_cast<size_t>(influence.boneIndex[k]) >= m_BindPose.size());
        if (bad)
        {
            ReportBadData("a bone index lies outside the bind poses");
            m_Skin.clear();
            // The loop must end here, because clearing m_Skin invalidates the range it walks over.
            break;
        }
    }

    // The sign is tested before the count is used as unsigned: -1 would read as 4294967295 and let
    // almost any index through the loop below.
    bool collisionBad = m_CollisionTriangles.size() % 3 != 0 || m_CollisionVertexCount < 0 ||
                        static_cast<size_t>(m_CollisionVertexCount) > vertexCount;
    for (size_t i = 0; !collisionBad && i < m_CollisionTriangles.size(); ++i)
        collisionBad = m_CollisionTriangles[i] >= static_cast<uint32_t>(m_CollisionVertexCount);
    if (collisionBad)
    {
        ReportBadData("the collision triangles refer to vertices that do not exist");
        m_CollisionTriangles.clear();
        m_CollisionVertexCount = 0;
    }
}

void Mesh::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    const int32_t bits = static_cast<int32_t>(mode);
    // Validation precedes the rest, so the collision objects and the upload work from what is left
    // after bad parts were dropped.
    if ((bits & 1) != 0 || (bits & 4) != 0)
        ValidateLoadedData();
    ClearSkinViews();
    if ((bits & 1) == 0)
        MarkCollisionStaleIfShared();
    // The streams were cooked before the checks above ran: data they refused makes no kit mesh, and the checks
    // have already named the fault.
    if ((bits & 2) != 0)
        CreateCookedCollisionObjects();
    // Whatever was read replaces what the buffer holds.
    m_VerticesDirty = true;
    m_IndicesDirty = true;
    uint32_t unavailable = 0;
    // Uploading the channels present now spares the first draw from doing it. The result is
    // ignored, since a null buffer just means that a later call tries again.
    GetSharedVBO(GetAvailableChannels(), unavailable);
}

// Gives an owner a mesh of its own to change. A mesh that already belongs to the owner is returned
// as it is, so repeated calls do not pile up copies. The caller must go on with the returned
// pointer, which may be a new object.
Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner)
{
    const int32_t ownerID = owner.GetInstanceID();
    if (mesh != nullptr && mesh->GetOwner() == ownerID)
        return mesh;
    Mesh* copy = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
    // If no object could be created, the caller gets back what it passed in, which can be null or
    // a mesh that others share.
    if (copy == nullptr)
        return mesh;
    if (mesh != nullptr)
    {
        CopySerialized(*mesh, *copy);
        copy->SetName((std::string(mesh->GetName()) + " Instance").c_str());
        copy->SetOwner(ownerID);
        return copy;
    }
    // Without a source mesh the owner gets an empty one under its own name. Reset gives it its
    // starting state before AfterLoad runs on it.
    copy->Reset();
    copy->SetName(owner.GetName());
    copy->SetOwner(ownerID);
    copy->AfterLoad(AfterLoadMode::CreatedOrCopied);
    return copy;
}

#pragma once
// Mesh: the geometry asset. Per-vertex channels (positions, normals, tangents, colours, two uv sets, bone
// influences), one index buffer shared by an ordered list of sub-meshes, bind poses and local bounds, drawn
// through one vertex buffer that the mesh refreshes lazily: changes only set dirty flags, and the upload happens
// when a drawer asks for the buffer with the channels it needs.
//
// Rules:
// - A channel is present when its array is non-empty; every present channel but positions holds one element per
//   position. Indices are all 2 bytes (m_Use16BitIndices) or all 4; sub-meshes tile the index buffer in order.
// - At most 65535 vertices.
// - What is read from a file is checked by AfterLoad before anything uses it: a part that fails a check is
//   emptied with one error naming the mesh and the check.
// - Users (renderers, colliders) link a node of their own into the user list while they use the mesh and get
//   "OnDidModifyMesh", "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete"; a user may unlink itself while
//   handling one.
// - The vertex buffer is made on the first draw, so a mesh made without a device (the content builder) or on the
//   loading thread has none until it is drawn on the main thread.
// - Main thread only, but for AfterLoadThreaded, which runs on the loading thread before anyone sees the mesh.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/CompressedMesh.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

/// One range of the index buffer.
struct SubMesh
{
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t isTriStrip = 0;
    uint32_t triangleCount = 0;
    /// Lowest index used, and highest - lowest + 1; both 0 without indices.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    AABB localAABB;

    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
        transfer.Transfer(triangleCount, "triangleCount");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
    }
};

/// A four-bone influence as it is stored.
struct SerializedBoneInfluence : BoneInfluence
{
    static const char* GetTypeString() { return "BoneInfluence"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(weight[0], "weight[0]");
        transfer.Transfer(weight[1], "weight[1]");
        transfer.Transfer(weight[2], "weight[2]");
        transfer.Transfer(weight[3], "weight[3]");
        transfer.Transfer(boneIndex[0], "boneIndex[0]");
        transfer.Transfer(boneIndex[1], "boneIndex[1]");
        transfer.Transfer(boneIndex[2], "boneIndex[2]");
        transfer.Transfer(boneIndex[3], "boneIndex[3]");
    }
};
static_assert(sizeof(SerializedBoneInfluence) == sizeof(BoneInfluence), "influences are stored as they are held");
template <> struct IsPlainTransferData<SerializedBoneInfluence> : std::true_type
{
};

/// Bits of GetAvailableChannels and of the channel masks a drawer asks for.
namespace MeshChannel
{
    constexpr uint32_t kVertex = 1;
    constexpr uint32_t kNormal = 2;
    constexpr uint32_t kColor = 4;
    constexpr uint32_t kUV = 8;
    constexpr uint32_t kUV1 = 0x10;
    constexpr uint32_t kTangent = 0x20;
} // namespace MeshChannel

/// Flags of Mesh::SetIndicesWithFlags.
namespace MeshIndexFlag
{
    /// The source indices are UInt16 (else UInt32).
    constexpr uint32_t kSource16Bit = 1;
    /// A strip: no multiple-of-3 check.
    constexpr uint32_t kStrip = 2;
    constexpr uint32_t kRebuildCollisionTriangles = 4;
    /// Resize only: the source is neither read nor tested.
    constexpr uint32_t kResizeOnly = 8;
    /// The sub-mesh covers every vertex with the mesh's bounds; no bounds message.
    constexpr uint32_t kDontComputeBounds = 0x10;
} // namespace MeshIndexFlag

class Mesh;
class MeshIntermediateRenderer;

/// What the physics side lends meshes: cooking their collision data on the loading thread (meshes whose usage
/// flags ask for it) and turning what it cooked into the shared kit meshes on the main thread.
struct MeshCollisionCooking
{
    /// Loading thread: the mesh's collision data cooked (identity, unscaled) into a new stream, whatever the
    /// outcome; the data has not been checked yet.
    void* (*cookStream)(const Mesh& mesh, bool convex);
    void (*releaseStream)(void* stream);
    /// Main thread: the shared kit mesh made from a cooked stream, or null; the stream stays the caller's.
    void* (*createFromStream)(const Mesh& mesh, void* stream, bool convex);
    /// Releases a shared kit mesh of that kind.
    void (*releaseTriangleMesh)(void* object);
    void (*releaseConvexMesh)(void* object);
};

/// Registered once when physics starts; null switches the loading-thread cooking off.
void SetMeshCollisionCooking(const MeshCollisionCooking* cooking);

namespace MeshUsageFlag
{
    constexpr int32_t kCookConvexWhileLoading = 2;
    constexpr int32_t kCookTriangleMeshWhileLoading = 4;
} // namespace MeshUsageFlag

class Mesh : public NamedObject
{
    FENRA_OBJECT(Mesh, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    using UserNode = ListNode<Fenra::Component>;
    using UserList = List<Fenra::Component>;

    static constexpr int kMaxVertices = 65535;

    Mesh(BaseAllocator* allocator, ObjectCreationMode mode);
    /// "OnDidModifyMeshDelete" to every user, then the buffer and the shared collision objects go.
    ~Mesh() override;

    /// Checks what was read, empties the skin views and uploads every channel (when a device exists); after a
    /// read on the loading thread the streams cooked there become the shared kit meshes.
    void AfterLoad(AfterLoadMode mode) override;
    /// Cooks the collision data the usage flags ask for into the shared slots.
    void AfterLoadThreaded() override;
    void Reset() override;
    /// Reached as an asset: nothing to follow.
    bool SkipsReferenceTracing() const override { return true; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // [SECTION] Channels and sub-meshes. Setters log and return false on a bad count, changing nothing.

    bool SetVertices(const Vector3f* positions, int count);
    bool SetNormals(const Vector3f* normals, int count);
    bool SetTangents(const Vector4f* tangents, int count);
    bool SetUV(const Vector2f* uv, int count);
    bool SetUV1(const Vector2f* uv, int count);
    bool SetColors(const ColorRGBAf* colors, int count);
    bool SetColors32(const ColorRGBA32* colors, int count);
    bool SetBoneWeights(const BoneInfluence* influences, int count);
    void SetBindPoses(const Matrix4x4f* poses, int count);

    bool SetIndicesWithFlags(const void* indices, uint32_t count, uint32_t subMesh, uint32_t flags);
    bool SetIndices(const uint32_t* indices, uint32_t count, uint32_t subMesh, bool strip);
    bool SetIndices16(const uint16_t* indices, uint32_t count, uint32_t subMesh, bool strip);
    void SetSubMeshCount(uint32_t count);
    uint32_t GetSubMeshCount() const { return static_cast<uint32_t>(m_SubMeshes.size()); }
    void Clear();

    /// Every sub-mesh's triangles in order, strips converted; the sub-mesh count.
    uint32_t GetTriangles(std::vector<uint32_t>& out) const;
    void GetSubMeshTriangles(std::vector<uint32_t>& out, uint32_t subMesh) const;
    /// A strip sub-mesh's indices; empty for a list.
    void GetTriangleStrip(std::vector<uint32_t>& out, uint32_t subMesh) const;
    bool GetTriangle(uint32_t triangle, uint32_t out[3]) const;

    uint32_t GetAvailableChannels() const;
    /// 1: bone 0 of each vertex; 2: the two leading weights normalised; 4: the influences as stored. Else null.
    const void* GetSkinInfluences(int bonesPerVertex);

    int GetVertexCount() const { return static_cast<int>(m_Vertices.size()); }
    uint32_t GetIndexSize() const { return m_Use16BitIndices != 0 ? 2u : 4u; }
    uint32_t GetIndexCount() const { return static_cast<uint32_t>(m_IndexBuffer.size()) / GetIndexSize(); }
    /// The index at a position of the index buffer, at the mesh's width.
    uint32_t GetIndex(size_t position) const;
    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    const std::vector<Vector3f>& GetNormals() const { return m_Normals; }
    const std::vector<Vector4f>& GetTangents() const { return m_Tangents; }
    const std::vector<Vector2f>& GetUV() const { return m_UV; }
    const std::vector<Vector2f>& GetUV1() const { return m_UV1; }
    const std::vector<ColorRGBA32>& GetColors() const { return m_Colors; }
    const std::vector<SerializedBoneInfluence>& GetBoneWeights() const { return m_Skin; }
    const std::vector<Matrix4x4f>& GetBindPoses() const { return m_BindPose; }
    const std::vector<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    const std::vector<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    const SubMesh& GetSubMesh(uint32_t index) const { return m_SubMeshes[index]; }
    bool GetUse16BitIndices() const { return m_Use16BitIndices != 0; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }

    // [SECTION] Bounds

    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    void RecalculateSubMeshBounds(uint32_t subMesh);

    // [SECTION] Copies and derived channels

    /// Positions, normals and tangents of the source through the matrix; everything else copied as it is.
    void CopyTransformed(const Mesh& source, const Matrix4x4f& matrix);
    /// Area-weighted normals from the triangles.
    void RecalculateNormals();
    /// Bounds, then every triangle-list sub-mesh that makes one strip becomes that strip.
    void Optimize();
    /// The instance ID of the object this mesh was instantiated for, or 0.
    int32_t GetOwner() const { return m_Owner; }
    void SetOwner(int32_t owner) { m_Owner = owner; }

    // [SECTION] Change tracking and drawing

    void SetChannelsDirty(bool vertices, bool indices);
    bool AreVerticesDirty() const { return m_VerticesDirty; }
    bool AreIndicesDirty() const { return m_IndicesDirty; }
    /// The mesh's buffer, brought up to date for the wanted channels (and every channel uploaded before); null
    /// without indices or without a device (`unavailable` is then not written).
    VBO* GetSharedVBO(uint32_t wantedChannels, uint32_t& unavailable);
    /// Fills another buffer from this mesh; false without indices. The mesh's own state is untouched.
    bool UploadToVBO(uint32_t channels, uint32_t& unavailable, VBO& target);
    uint32_t GetUploadedChannels() const { return m_UploadedChannels; }
    /// The per-channel arrays of the wanted channels as an upload reads them (for copies that keep the buffer's
    /// layout); `unavailable` gets the wanted channels the mesh lacks.
    void GetVertexBufferData(uint32_t channels, VertexBufferData& data, uint32_t& unavailable);

    UserList& GetUsers() { return m_Users; }
    void AddUser(UserNode& node) { m_Users.push_back(node); }
    /// One-frame renderers drawing the mesh; a destroyed mesh leaves them drawing nothing.
    void AddIntermediateUser(ListNode<MeshIntermediateRenderer>& node) { m_IntermediateUsers.push_back(node); }

    // [SECTION] Collision data

    /// The collision triangles become the triangles of every sub-mesh.
    void RebuildCollisionTriangles();
    const std::vector<uint32_t>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int32_t GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    bool IsCollisionStale() const { return m_CollisionStale; }
    /// The physics side's shared cooked object of one kind (convex or triangle mesh), released with `release`
    /// when the mesh goes; replaces nothing that is there.
    void SetSharedCollisionObject(bool convex, void* object, void (*release)(void*));
    /// The shared kit mesh of one kind; null while the slot is empty or still holds a cooked stream.
    void* GetSharedCollisionObject(bool convex) const
    {
        const SharedCollision& shared = m_SharedCollision[convex ? 0 : 1];
        return shared.isStream ? nullptr : shared.object;
    }
    /// The slot holds a stream cooked on the loading thread, not yet made into a kit mesh.
    bool HasCookedCollisionStream(bool convex) const { return m_SharedCollision[convex ? 0 : 1].isStream; }

private:
    /// The combiner writes the output's arrays and sub-meshes directly (MeshCombiner.cpp).
    friend struct MeshCombinerWriter;
    friend struct CompressedMesh;

    struct VertexData : VertexBufferData
    {
        uint32_t unavailable = 0;
    };

    bool HasSharedCollisionObject() const
    {
        return m_SharedCollision[0].object != nullptr || m_SharedCollision[1].object != nullptr;
    }
    void MarkCollisionStaleIfShared()
    {
        if (HasSharedCollisionObject())
            m_CollisionStale = true;
    }
    template <class T> bool SetChannel(std::vector<T>& channel, const T* source, int count, const char* message);
    void ClearSkinViews();
    void FillVertexData(uint32_t channels, VertexData& data);
    void SendToUsers(const MessageIdentifier& message);
    /// The box of the positions the sub-mesh's indices name.
    void ComputeSubMeshBounds(SubMesh& subMesh) const;
    /// Appends one sub-mesh's triangles (strips converted).
    void AppendSubMeshTriangles(std::vector<uint32_t>& out, const SubMesh& subMesh) const;
    /// The checks of what a file gave; each failure empties its part.
    void ValidateLoadedData();
    void ReportBadData(const char* check);
    /// The channels from the stored compressed form; a stream that does not describe one mesh is reported and
    /// leaves the mesh without geometry.
    void DecompressChannels(const CompressedMesh& compressed);

    uint8_t m_MeshCompression = 0;
    int32_t m_Use16BitIndices = 1;
    int32_t m_MeshUsageFlags = 0;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<Vector3f> m_Vertices;
    std::vector<SerializedBoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_TwoBoneView;
    std::vector<int32_t> m_OneBoneView;
    std::vector<Vector2f> m_UV;
    std::vector<Vector2f> m_UV1;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<Vector3f> m_Normals;
    std::vector<Vector4f> m_Tangents;
    AABB m_LocalAABB;
    int32_t m_CollisionVertexCount = 0;
    std::vector<uint32_t> m_CollisionTriangles;

    UserList m_Users;
    List<MeshIntermediateRenderer> m_IntermediateUsers;
    int32_t m_Owner = 0;
    VBO* m_VBO = nullptr;
    struct SharedCollision
    {
        void* object = nullptr;
        void (*release)(void*) = nullptr;
        bool isStream = false;
    };
    void CreateCookedCollisionObjects();
    SharedCollision m_SharedCollision[2];
    uint32_t m_UploadedChannels = 0;
    uint32_t m_UnavailableChannels = 0;
    bool m_VerticesDirty = true;
    bool m_IndicesDirty = true;
    bool m_CollisionStale = false;
};

/// The owner's own copy of the mesh: the mesh itself when it already is one, else a new "<name> Instance" copy (a
/// new empty mesh named after the owner without a mesh).
Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner);

template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_Use16BitIndices, "m_Use16BitIndices", 1);
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", 1);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", 1);
    transfer.Align();

    // A compressed mesh keeps only its bind poses in the plain arrays; the others go through scratch arrays.
    const bool plain = m_MeshCompression == 0;
    std::vector<uint8_t> scratchIndices;
    std::vector<Vector3f> scratchVertices;
    std::vector<SerializedBoneInfluence> scratchSkin;
    std::vector<Vector2f> scratchUV;
    std::vector<Vector2f> scratchUV1;
    std::vector<Vector4f> scratchTangents;
    std::vector<Vector3f> scratchNormals;
    transfer.Transfer(plain ? m_IndexBuffer : scratchIndices, "m_IndexBuffer", 1);
    transfer.Transfer(plain ? m_Vertices : scratchVertices, "m_Vertices", 1);
    transfer.Transfer(plain ? m_Skin : scratchSkin, "m_Skin", 1);
    transfer.Transfer(m_BindPose, "m_BindPose", 1);
    transfer.Transfer(plain ? m_UV : scratchUV, "m_UV", 1);
    transfer.Transfer(plain ? m_UV1 : scratchUV1, "m_UV1", 1);
    transfer.Transfer(plain ? m_Tangents : scratchTangents, "m_Tangents", 1);
    transfer.Transfer(plain ? m_Normals : scratchNormals, "m_Normals", 1);
    transfer.Align();

    CompressedMesh compressed;
    if constexpr (TransferFunction::IsWriting())
    {
        if (!plain)
            compressed.Compress(*this, m_MeshCompression);
    }
    transfer.Transfer(compressed, "m_CompressedMesh", 1);
    if constexpr (TransferFunction::IsReading())
    {
        if (!plain)
            DecompressChannels(compressed);
        ClearSkinViews();
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", 1);
    transfer.Transfer(m_Colors, "m_Colors", 1);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", 1);
    transfer.Transfer(m_CollisionVertexCount, "m_CollisionVertexCount", 1);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", 1);
}

/*
 * Keeps the vertices of skinned renderers in step with their bones. A renderer links itself into a
 * shared list while it needs deforming; the frame update walks that list, prepares one job per
 * renderer, runs the jobs on the scheduler or the calling thread, then finishes and frees them.
 * Drawing and bounds queries take the same path for a single renderer at once when its result is
 * missing or out of date. Preparation maps the vertex buffer and finishing unmaps it, so a
 * prepared job must be run, finished and freed in that order.
 */
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/Log.h"

#include <string>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(SkinnedMeshRenderer, &SkinnedMeshRenderer::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

namespace
{
    /// Positions and first texture coordinates: what bounds need.
    constexpr uint32_t kSkinBoundsChannels = ChannelMask::Vertex | ChannelMask::TexCoord0;

    // Holds the renderers' own embedded nodes, so linking and unlinking allocate nothing. Being a
    // function static, it is built on first use.
    List<SkinnedMeshRenderer>& GetSkinList()
    {
        static List<SkinnedMeshRenderer> s_List;
        return s_List;
    }

    /// The jobs of a frame; reused from frame to frame, it only grows.
    std::vector<SkinMeshInfo>& GetSkinJobs()
    {
        static std::vector<SkinMeshInfo> s_Jobs;
        return s_Jobs;
    }

    // The cast is unchecked; it relies on the handlers being registered under this class's ID.
    SkinnedMeshRenderer* AsSkinnedMeshRenderer(Fenra::Component* component)
    {
        return static_cast<SkinnedMeshRenderer*>(component);
    }

    /// What the job owns: the bone matrices, and the positions array of a bounds-only job.
    void FreeSkinJob(SkinMeshInfo& job)
    {
        // `mapped` tells who owns the destination: a mapped one belongs to the vertex buffer and
        // must not be deleted. The source is never freed here, as it belongs to the renderer or
        // the mesh.
        delete[] job.boneMatrices;
        job.boneMatrices = nullptr;
        if (!job.mapped)
            delete[] job.destination;
        job.destination = nullptr;
    }
} // namespace

SkinnedMeshRenderer::SkinnedMeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, RendererType::SkinnedMesh), m_MeshNode(this), m_SkinListNode(this)
{
    // The device may give no buffer; the renderer then still deforms positions for its bounds but
    // draws nothing.
    m_VBO = GetGfxDevice().CreateVBO();
    if (m_VBO != nullptr)
        m_VBO->SetStreamKind(VBOStreamKind::Dynamic);
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    if (m_VBO != nullptr)
        GetGfxDevice().DeleteVBO(m_VBO);
    // Both nodes are part of this object, so a list that kept one would point into freed memory.
    m_MeshNode.RemoveFromList();
    m_SkinListNode.RemoveFromList();
}

// Takes ownership: the buffer passed in is deleted by the next SetVBO or by the destructor.
void SkinnedMeshRenderer::SetVBO(VBO* vbo)
{
    if (m_VBO != nullptr)
        GetGfxDevice().DeleteVBO(m_VBO);
    m_VBO = vbo;
    if (m_VBO != nullptr)
        m_VBO->SetStreamKind(VBOStreamKind::Dynamic);
    // Nothing has been uploaded to the new buffer. Zero makes the next request for channels differ
    // from what is recorded, which triggers a full upload.
    m_ChannelsInVBO = 0;
}

void SkinnedMeshRenderer::RegisterMessages()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kBecameVisible, &SkinnedMeshRenderer::OnBecameVisible, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kBecameInvisible, &SkinnedMeshRenderer::OnBecameInvisible, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kDidDelete, &SkinnedMeshRenderer::OnDidModifyMeshDelete, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kDidModifyMesh, &SkinnedMeshRenderer::OnDidModifyMesh, 0);
}

void SkinnedMeshRenderer::OnBecameVisible(Fenra::Component* receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(receiver);
    // Set before the membership update, which reads it.
    renderer->m_Visible = true;
    if (!renderer->m_UpdateWhenOffscreen)
    {
        renderer->UpdateSkinnedListMembership(renderer->IsActive());
        // The vertices may date from before the renderer went out of view. If it is drawn before
        // the next frame update reaches it, Render sees this flag and deforms at once.
        renderer->m_SkinStale = true;
    }
}

void SkinnedMeshRenderer::OnBecameInvisible(Fenra::Component* receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(receiver);
    renderer->m_Visible = false;
    if (!renderer->m_UpdateWhenOffscreen)
        renderer->UpdateSkinnedListMembership(renderer->IsActive());
}

void SkinnedMeshRenderer::OnDidModifyMeshDelete(Fenra::Component* receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(receiver);
    // The cached pointer is raw, so it must be dropped before the mesh goes away; the other
    // methods treat null as having no mesh.
    renderer->m_CachedMesh = nullptr;
    renderer->m_MeshNode.RemoveFromList();
}

void SkinnedMeshRenderer::OnDidModifyMesh(Fenra::Component* receiver, int32_t, MessageData&)
{
    SkinnedMeshRenderer* renderer = AsSkinnedMeshRenderer(receiver);
    // The two flags are used up separately: this one by the next upload, the other by the next
    // check of the bone indices.
    renderer->m_MeshChanged = true;
    renderer->m_BoneIndicesUnchecked = true;
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_AABB = AABB();
}

void SkinnedMeshRenderer::AfterLoad(AfterLoadMode mode)
{
    Renderer::AfterLoad(mode);
    // Loading can bring other bones with the same mesh, a case in which UpdateCachedMesh returns
    // early and marks nothing.
    m_BoneIndicesUnchecked = true;
    UpdateCachedMesh();
    UpdateSkinnedListMembership(IsActive());
}

void SkinnedMeshRenderer::Deactivate(DeactivateMode mode)
{
    Renderer::Deactivate(mode);
    UpdateSkinnedListMembership(false);
}

void SkinnedMeshRenderer::UpdateRenderer()
{
    UpdateSkinnedListMembership(GetEnabled());
    Renderer::UpdateRenderer();
}

void SkinnedMeshRenderer::SetMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_MeshChanged = true;
    m_BoneIndicesUnchecked = true;
    // The node can be in one list at a time, so it leaves the old mesh's users before joining the
    // new one's.
    m_MeshNode.RemoveFromList();
    if (mesh == nullptr)
        return;
    mesh->AddUser(m_MeshNode);
    if (!IsPersistent())
    {
        AABB bounds;
        // Called for its side effect: while the bounds are dirty this deforms the mesh once and
        // fills m_AABB. The copy is thrown away.
        GetLocalAABB(bounds);
    }
}

void SkinnedMeshRenderer::SetBones(const std::vector<PPtr<Transform>>& bones)
{
    m_Bones = bones;
    // Fewer bones can turn indices that were checked before into invalid ones.
    m_BoneIndicesUnchecked = true;
}

int SkinnedMeshRenderer::GetEffectiveQuality() const
{
    // Zero means no choice of its own: the current quality settings decide, or four bones when
    // there are none.
    if (m_Quality != 0)
        return m_Quality;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent().blendWeights : 4;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool update)
{
    m_UpdateWhenOffscreen = update;
    UpdateSkinnedListMembership(IsActive());
}

void SkinnedMeshRenderer::SetLocalAABB(const AABB& bounds)
{
    m_AABB = bounds;
    // Stops a later bounds query from replacing the given box. With m_UpdateWhenOffscreen set, the
    // next deformation still computes a new one.
    m_DirtyAABB = false;
}

void SkinnedMeshRenderer::UpdateSkinnedListMembership(bool active)
{
    // Dirty bounds alone are reason enough to be listed, so a renderer that is out of view gets
    // deformed once to learn its box. PrepareSkin then clears the flag and the renderer leaves the
    // list.
    const bool wanted = GetEnabled() && active && (m_UpdateWhenOffscreen || m_Visible || m_DirtyAABB);
    // Without this test a listed node would be linked a second time.
    if (wanted == m_SkinListNode.IsInList())
        return;
    if (wanted)
        GetSkinList().push_back(m_SkinListNode);
    else
        m_SkinListNode.RemoveFromList();
}

uint32_t SkinnedMeshRenderer::GetBoundsChannels() const
{
    if (m_CachedMesh == nullptr)
        return kSkinBoundsChannels;
    return m_CachedMesh->GetAvailableChannels() & kSkinBoundsChannels;
}

// Computes on demand. If the deformation cannot be prepared, the answer is a zero box and the flag
// stays set, so the next query tries again.
void SkinnedMeshRenderer::GetLocalAABB(AABB& bounds)
{
    if (m_DirtyAABB)
        SkinImmediately(GetBoundsChannels());
    bounds = m_AABB;
}

void SkinnedMeshRenderer::GetWorldAABB(AABB& bounds)
{
    if (m_DirtyAABB)
        SkinImmediately(GetBoundsChannels());
    // m_AABB is kept in the scaled local space, hence the full matrix with scale here.
    TransformAABBByMatrix(m_AABB, GetTransformForRendering().GetLocalToWorldMatrix(), bounds);
}

void SkinnedMeshRenderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    // The deformation already holds the scale (bones move in world space, the base matrix has none), so the
    // slot's matrix is the transform without scale and the bounds are m_AABB as they are.
    const int otherFlags = flags & ~(SceneSlotFlags::kDirtyMatrix | SceneSlotFlags::kDirtyBounds);
    Renderer::UpdateTransformInfo(slot, otherFlags);
    if ((flags & SceneSlotFlags::kDirtyMatrix) != 0)
    {
        const int32_t type = GetTransformForRendering().GetNoScaleMatrixAndTransformType(slot.worldMatrix);
        // Of the type bits only the mirroring one survives, as the scale is already in the
        // vertices.
        int32_t kept = type & TransformType::kOddNegativeScale;
        // Blended normals are not unit length: every quality but one bone asks the render loop to renormalise.
        if (GetEffectiveQuality() != 1)
            kept |= TransformType::kNonUniformScale;
        slot.transformType = static_cast<int16_t>(kept);
    }
    if ((flags & SceneSlotFlags::kDirtyBounds) != 0)
        slot.bounds = m_AABB;
}

bool SkinnedMeshRenderer::BoneIndicesFitBones()
{
    // The answer is cached until the mesh or the bones change, so a bad mesh is reported once and
    // not every frame. Needs a cached mesh.
    if (!m_BoneIndicesUnchecked)
        return m_BoneIndicesValid;
    m_BoneIndicesUnchecked = false;
    m_BoneIndicesValid = true;
    const int boneCount = static_cast<int>(m_Bones.size());
    const std::vector<SerializedBoneInfluence>& skin = m_CachedMesh->GetBoneWeights();
    // All four indices are checked whatever their weights, since the four-bone loop may use each
    // of them. With 2 bones, index 2 already fails. The flag in the outer condition ends the
    // search after the first bad index, which the inner break alone would not do.
    for (size_t v = 0; v < skin.size() && m_BoneIndicesValid; ++v)
        for (int i = 0; i < 4; ++i)
            if (skin[v].boneIndex[i] < 0 || skin[v].boneIndex[i] >= boneCount)
            {
                FENRA_ERROR_OBJECT(("Bone index " + std::to_string(skin[v].boneIndex[i]) + " of vertex " +
                                    std::to_string(v) + " is out of range for the " + std::to_string(boneCount) +
                                    " bones of skinned mesh renderer '" + GetName() + "'.")
                                       .c_str(),
                                   GetInstanceID());
                m_BoneIndicesValid = false;
                break;
            }
    return m_BoneIndicesValid;
}

// Turns the renderer's state into a job. True means the job owns its bone matrices, perhaps a
// positions array, and perhaps a mapping of the vertex buffer, so the caller must go on to
// FinishSkin and FreeSkinJob. False means nothing is left to release, m_AABB is a zero box and the
// record must not be used.
bool SkinnedMeshRenderer::PrepareSkin(uint32_t requestedChannels, SkinMeshInfo& job)
{
    m_SkinStale = false;
    job = SkinMeshInfo();
    if (m_CachedMesh == nullptr || m_CachedMesh->GetBoneWeights().empty())
    {
        m_AABB = AABB();
        return false;
    }
    Mesh& mesh = *m_CachedMesh;

    // Channels accumulate: with position and normal in the buffer, a request for position and uv
    // yields all three. A bounds query thus cannot strip what drawing needs. The result is zero
    // without a buffer, which also guards the use of m_VBO in the next condition.
    const uint32_t channels = m_VBO != nullptr ? requestedChannels | m_ChannelsInVBO : 0;
    if (channels != 0 && (m_MeshChanged || channels != m_ChannelsInVBO || m_VBO->IsVertexBufferLost()))
    {
        m_MeshChanged = false;
        m_ChannelsInVBO = channels;
        mesh.UploadToVBO(channels, m_MissingChannels, *m_VBO);
        VertexBufferData data;
        uint32_t unavailable = 0;
        mesh.GetVertexBufferData(channels, data, unavailable);
        // The job overwrites the vertex buffer, so the undeformed vertices are kept in an
        // interleaved copy here. Later frames deform from it without reading the mesh's channels
        // again.
        m_SourceVertices.resize(CalculateVertexDataSize(data));
        m_SourceStride = InterleaveVertexChannels(data, m_SourceVertices.data());
    }

    const int boneCount = static_cast<int>(m_Bones.size());
    Matrix4x4f* bones = new Matrix4x4f[static_cast<size_t>(boneCount)];
    int resolved = 0;
    // A bone that no longer resolves keeps its default matrix and the rest still deform; the job
    // is given up only when none resolves.
    for (int i = 0; i < boneCount; ++i)
        if (Transform* bone = m_Bones[static_cast<size_t>(i)].Get())
        {
            bones[i] = bone->GetLocalToWorldMatrix();
            ++resolved;
        }
    // For exits before the job is handed over, when the caller will not free the matrices.
    auto fail = [&]
    {
        delete[] bones;
        m_AABB = AABB();
        return false;
    };
    if (resolved == 0)
        return fail();

    job.bonesPerVertex = GetEffectiveQuality();
    // Only 1, 2 and 4 bones have weights of their own; anything else deforms with all four.
    if (job.bonesPerVertex != 1 && job.bonesPerVertex != 2)
        job.bonesPerVertex = 4;
    GetTransformForRendering().GetWorldToLocalMatrixNoScale(job.baseMatrix);
    job.boneMatrices = bones;
    job.boneCount = boneCount;
    const std::vector<Matrix4x4f>& bindPoses = mesh.GetBindPoses();
    job.bindPoses = bindPoses.empty() ? nullptr : bindPoses.data();
    // At least one bone exists by now, so a mesh without bind poses ends here as well.
    if (boneCount != static_cast<int>(bindPoses.size()))
    {
        FENRA_ERROR_OBJECT("Number of bind poses doesn't match number of bones in skinned mesh.", GetInstanceID());
        return fail();
    }
    // The loops index the matrices straight from the influences, so an index outside them must be
    // stopped before a job exists.
    if (!BoneIndicesFitBones())
        return fail();

    // Channels the mesh does not have are left out, so the layout describes what the source copy
    // really holds.
    const uint32_t skinned = m_ChannelsInVBO & ~m_MissingChannels;
    job.vertexCount = mesh.GetVertexCount();
    if (skinned != 0)
    {
        VertexStreamData stream;
        if (!m_VBO->MapVertexStream(stream))
            return fail();
        // The job writes whole vertices of the source's layout: the buffer must hold exactly that layout.
        if (stream.channels[static_cast<int>(ShaderChannel::Vertex)] == nullptr ||
            static_cast<int>(m_VBO->GetStride()) != m_SourceStride || stream.vertexCount < job.vertexCount)
        {
            // FinishSkin will not run for a failed preparation, so the mapping is ended here.
            m_VBO->UnmapVertexStream();
            return fail();
        }
        job.mapped = true;
        job.source = m_SourceVertices.data();
        job.destination = static_cast<uint8_t*>(stream.channels[static_cast<int>(ShaderChannel::Vertex)]);
        SetSkinLayout(job, skinned);
        // Replaces the strides computed from the mask with that of the source copy, which the
        // check above found equal to the buffer's.
        job.sourceStride = m_SourceStride;
        job.destinationStride = m_SourceStride;
    }
    else
    {
        job.mapped = false;
        // Without a buffer to fill, the mesh's packed 12-byte positions are deformed into a
        // temporary array: 100 vertices take 1200 bytes.
        job.source = reinterpret_cast<const uint8_t*>(mesh.GetVertices().data());
        job.destination = new uint8_t[static_cast<size_t>(job.vertexCount) * 12];
        SetSkinLayout(job, ChannelMask::Vertex);
    }
    // Asked for after the bone count was brought to 1, 2 or 4, because the record layout follows
    // from it: a quality of 3 gets the four-bone records.
    job.skin = mesh.GetSkinInfluences(job.bonesPerVertex);
    if (m_DirtyAABB || m_UpdateWhenOffscreen)
    {
        // The job writes straight into the member, possibly on another thread, so m_AABB must not
        // be read again until FinishSkin.
        job.bounds = &m_AABB;
        m_DirtyAABB = false;
        // With the dirty flag cleared the renderer may have no reason left to be listed, so this
        // can unlink it while the frame update is walking the list.
        UpdateSkinnedListMembership(IsActive());
    }
    job.renderer = this;
    return true;
}

void SkinnedMeshRenderer::FinishSkin(SkinMeshInfo& job)
{
    if (job.mapped && m_VBO != nullptr && m_VBO->IsMapped())
        m_VBO->UnmapVertexStream();
    if (job.bounds != nullptr)
    {
        // The job's bounds are in the unscaled local space of the base matrix; bring them into the scaled one.
        const Transform& transform = GetTransformForRendering();
        // Rotation and translation cancel and the inverse scale remains: under a uniform scale of
        // 2, an extent of 4 becomes 2.
        const Matrix4x4f toLocal = transform.GetWorldToLocalMatrix() * transform.GetLocalToWorldMatrixNoScale();
        TransformAABBByMatrix(m_AABB, toLocal, m_AABB);
        TransformChanged();
    }
}

// The frame update's steps for one renderer on the calling thread. The buffer is unmapped on
// return, so Render can draw from it directly.
void SkinnedMeshRenderer::SkinImmediately(uint32_t channels)
{
    SkinMeshInfo job;
    if (!PrepareSkin(channels, job))
        return;
    DeformSkinnedMesh(job);
    FinishSkin(job);
    FreeSkinJob(job);
}

void SkinnedMeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (m_CachedMesh == nullptr)
        return;
    if (m_CachedMesh->GetBoneWeights().empty())
    {
        FENRA_ERROR_OBJECT("SkinnedMeshRenderer requires a mesh with skinning information.", GetInstanceID());
        return;
    }
    const uint32_t needed = channels.GetSourceMap();
    // A renderer deformed by the frame update normally skips this. It is needed when the material
    // asks for a channel not yet in the buffer, when the renderer has just come into view, or when
    // the mesh has changed.
    if ((needed & ~m_ChannelsInVBO) != 0 || m_SkinStale || m_MeshChanged)
        SkinImmediately(needed);
    if (m_VBO != nullptr && m_ChannelsInVBO != 0)
        DrawSubMeshFromVBO(*m_VBO, *m_CachedMesh, channels, static_cast<uint32_t>(subsetIndex), m_MissingChannels);
}

int GetSkinnedMeshListSize()
{
    return static_cast<int>(GetSkinList().size());
}

void UpdateAllSkinnedMeshes()
{
    UpdateAllSkinnedMeshes(GetJobScheduler());
}

// Three passes: prepare here, deform on the scheduler if there is one, finish here. Keeping the
// middle pass apart lets jobs run side by side, while list, buffer and renderer changes stay on
// the calling thread.
void UpdateAllSkinnedMeshes(JobScheduler* scheduler)
{
    std::vector<SkinMeshInfo>& jobs = GetSkinJobs();
    jobs.clear();
    if (jobs.capacity() < 8)
        jobs.reserve(8);
    List<SkinnedMeshRenderer>& list = GetSkinList();
    for (auto it = list.begin(); it != list.end();)
    {
        // A preparation can take the renderer out of the list: step past it first.
        SkinnedMeshRenderer* renderer = it->GetData();
        ++it;
        SkinMeshInfo job;
        // Repeats the channels that earlier requests put into the buffer. For a renderer with none
        // yet this is zero, and just its positions are deformed.
        if (renderer->PrepareSkin(renderer->GetChannelsInVBO(), job))
            jobs.push_back(job);
    }
    if (jobs.empty())
        return;

    // A negative group, from a missing scheduler or a refused one, means the jobs run here one
    // after another.
    const int32_t group = scheduler != nullptr ? scheduler->BeginGroup() : -1;
    if (group < 0)
        for (SkinMeshInfo& job : jobs)
            DeformSkinnedMesh(job);
    else
    {
        // Workers get pointers into the vector, so it must not grow until the wait is over; that
        // is why preparation was completed first. A false answer leaves the job to this thread.
        for (SkinMeshInfo& job : jobs)
            if (!scheduler->SubmitJobOrRun(group, &DeformSkinnedMeshJob, &job, nullptr))
                DeformSkinnedMesh(job);
        // Finishing unmaps buffers and frees matrices that running jobs still use, so it must wait
        // for the whole group.
        scheduler->WaitForGroup(group);
    }
    for (SkinMeshInfo& job : jobs)
    {
        job.renderer->FinishSkin(job);
        FreeSkinJob(job);
    }
}

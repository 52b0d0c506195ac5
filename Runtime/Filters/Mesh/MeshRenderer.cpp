/*
 * Draws a game object's mesh, replacing it with a pre-scaled copy when the transform's scale is
 * non-uniform. Messages and setters only mark state: m_ScaledCopyDirty asks for the scale to be
 * looked at again, and m_MeshChanged says the copy's contents are stale even if the scale is the
 * same. GetMeshForRendering settles both flags at the next draw. m_CachedMesh is the raw pointer
 * used for drawing and bounds, and UpdateCachedMesh keeps it in step with m_Mesh and with this
 * renderer's entry in the mesh's user list.
 */
#include "Runtime/Filters/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(MeshRenderer, &MeshRenderer::RegisterMessages, nullptr)

namespace
{
    constexpr HideFlags kHiddenObject = 13;
    /// How far a scale element may move before the scaled copy is rebuilt.
    constexpr float kScaleEpsilon = 0.00001f;

    bool SameScale(const Matrix4x4f& a, const Matrix4x4f& b)
    {
        // Compares against the scale the copy was built with, not the last one seen, so slow drift
        // adds up until it forces a rebuild. An element going from 1.5 to 1.500001 keeps the copy;
        // 1.5001 does not.
        for (int i = 0; i < 16; ++i)
            if (std::fabs(a.m_Data[i] - b.m_Data[i]) > kScaleEpsilon)
                return false;
        return true;
    }

    MeshRenderer* AsMeshRenderer(Fenra::Component* component)
    {
        return static_cast<MeshRenderer*>(component);
    }
} // namespace

// An index past the end gives the last sub-mesh: 5 in a mesh of three gives sub-mesh 2. A negative
// index cast to unsigned is huge and ends there too. Null is returned only for a mesh without
// sub-meshes.
const SubMesh* GetSubMeshClamped(const Mesh& mesh, uint32_t index)
{
    const uint32_t count = mesh.GetSubMeshCount();
    if (count == 0)
        return nullptr;
    return &mesh.GetSubMesh(index < count ? index : count - 1);
}

MeshRenderer::MeshRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, RendererType::Mesh), m_MeshNode(this)
{
}

MeshRenderer::~MeshRenderer()
{
    DestroyScaledCopy();
    // The node is a member of this object, so it must leave the mesh's list before its memory
    // goes.
    m_MeshNode.RemoveFromList();
}

void MeshRenderer::RegisterMessages()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &MeshRenderer::OnTransformChangedMessage,
                                           MessageData::kInt);
    MessageHandler::RegisterMessageHandler(kClassID, kDidModifyBounds, &MeshRenderer::OnDidModifyMeshBounds, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kDidDelete, &MeshRenderer::OnDidModifyMeshDelete, 0);
    MessageHandler::RegisterMessageHandler(kClassID, kDidModifyMesh, &MeshRenderer::OnDidModifyMesh, 0);

    // Makes this class reachable from MeshFilter. The getter returns the cached mesh, which the
    // filter compares with its own to decide whether a hand-over is needed.
    MeshFilterPeer peer{kClassID};
    peer.getMesh = [](Fenra::Component& renderer) { return AsMeshRenderer(&renderer)->GetCachedMesh(); };
    peer.setMesh = [](Fenra::Component& renderer, Mesh* mesh)
    { AsMeshRenderer(&renderer)->SetSharedMesh(PPtr<Mesh>(mesh)); };
    SetMeshFilterPeer(peer);
}

void MeshRenderer::OnTransformChangedMessage(Fenra::Component* receiver, int32_t, MessageData& data)
{
    MeshRenderer* renderer = AsMeshRenderer(receiver);
    renderer->TransformChanged();
    // Moving or rotating leaves the scaled copy valid; only a change with the scale bit asks for
    // another look at it.
    if ((data.GetInt() & TransformChangeMask::kScale) != 0)
        renderer->m_ScaledCopyDirty = true;
}

void MeshRenderer::OnDidModifyMeshBounds(Fenra::Component* receiver, int32_t, MessageData&)
{
    AsMeshRenderer(receiver)->TransformChanged();
}

void MeshRenderer::OnDidModifyMeshDelete(Fenra::Component* receiver, int32_t, MessageData&)
{
    MeshRenderer* renderer = AsMeshRenderer(receiver);
    // The cached pointer would dangle once the mesh is gone. With it null, GetMeshForRendering
    // returns null before it considers a scaled copy, so nothing is drawn.
    renderer->m_CachedMesh = nullptr;
    renderer->m_MeshNode.RemoveFromList();
}

void MeshRenderer::OnDidModifyMesh(Fenra::Component* receiver, int32_t, MessageData&)
{
    MeshRenderer* renderer = AsMeshRenderer(receiver);
    // Both flags are needed: the dirty flag alone would let GetMeshForRendering keep the old copy
    // when the scale has not changed.
    renderer->m_MeshChanged = true;
    renderer->m_ScaledCopyDirty = true;
}

void MeshRenderer::AfterLoad(AfterLoadMode mode)
{
    Renderer::AfterLoad(mode);
    UpdateCachedMesh();
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh.Get();
    // Setting the same mesh again stops here, so it costs neither a rebuild nor a bounds update.
    if (mesh == m_CachedMesh)
        return;
    m_CachedMesh = mesh;
    m_ScaledCopyDirty = true;
    m_MeshChanged = true;
    // The node leaves the old mesh's list before it joins the new one; with a null mesh it stays
    // in none.
    m_MeshNode.RemoveFromList();
    if (mesh != nullptr)
        mesh->AddUser(m_MeshNode);
    // The bounds follow the mesh: a registered renderer must not keep the old mesh's box.
    TransformChanged();
}

void MeshRenderer::DestroyScaledCopy()
{
    if (m_ScaledCopy == nullptr)
        return;
    // The copy is an engine object, so freeing the struct alone would leave it alive; it is
    // destroyed explicitly first.
    if (m_ScaledCopy->mesh != nullptr)
        DestroyObjectImmediate(m_ScaledCopy->mesh);
    m_ScaledCopy.reset();
}

Mesh* MeshRenderer::GetMeshForRendering()
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    // A clean state reuses the last decision: the copy if there is one, else the shared mesh.
    // Renderers with stored subset indices stop here as well and never build a copy.
    if (!m_ScaledCopyDirty || !GetSubsetIndices().empty())
        return m_ScaledCopy != nullptr ? m_ScaledCopy->mesh : m_CachedMesh;

    m_ScaledCopyDirty = false;
    Matrix4x4f scale;
    const bool nonUniform =
        (GetTransformForRendering().GetWorldScaleMatrixNonUniform(scale) & TransformType::kNonUniformScale) != 0;
    if (!nonUniform)
    {
        // Uniform scale is drawn from the shared mesh, so a copy left from an earlier non-uniform
        // scale is freed.
        DestroyScaledCopy();
        m_MeshChanged = false;
        return m_CachedMesh;
    }
    // The dirty flag may have been raised by a scale message that changed nothing relevant. If the
    // mesh is unchanged too, the existing copy still fits.
    if (m_ScaledCopy != nullptr && !m_MeshChanged && SameScale(m_ScaledCopy->scale, scale))
        return m_ScaledCopy->mesh;

    // The copy object is created once and refilled on later rebuilds, until a uniform scale or the
    // destructor frees it.
    if (m_ScaledCopy == nullptr)
    {
        m_ScaledCopy = std::make_unique<ScaledCopy>();
        Mesh* copy = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
        copy->Reset();
        copy->AfterLoad(AfterLoadMode::CreatedOrCopied);
        copy->SetHideFlags(kHiddenObject);
        m_ScaledCopy->mesh = copy;
    }
    m_MeshChanged = false;
    m_ScaledCopy->scale = scale;
    m_ScaledCopy->mesh->CopyTransformed(*m_CachedMesh, scale);
    return m_ScaledCopy->mesh;
}

// The block is made on first request. From then on ApplyCustomProperties no longer returns early
// for lack of one, even if no value was set.
MaterialPropertyBlock& MeshRenderer::GetPropertyBlock()
{
    if (m_PropertyBlock == nullptr)
        m_PropertyBlock = std::make_unique<MaterialPropertyBlock>();
    return *m_PropertyBlock;
}

// Returns true only if the values were written. They go into the material object itself, so
// whatever uses that material next sees them as well.
bool MeshRenderer::ApplyCustomProperties(int materialIndex)
{
    if (m_PropertyBlock == nullptr || materialIndex < 0 || materialIndex >= GetMaterialCount())
        return false;
    Material* material = GetMaterial(materialIndex);
    if (material == nullptr)
        return false;
    MaterialPropertyBlock::ApplyToMaterial(*m_PropertyBlock, *material);
    // The pass about to be set must read the block's values, not what the device remembers of the last one.
    GetGfxDevice().ResetCachedPassState();
    return true;
}

void MeshRenderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    if (Mesh* mesh = GetMeshForRendering())
        DrawMeshSubset(channels, *mesh, static_cast<uint32_t>(subsetIndex));
}

void MeshRenderer::GetLocalAABB(AABB& bounds)
{
    if (m_CachedMesh == nullptr)
    {
        bounds = AABB();
        return;
    }
    if (GetSubsetIndices().empty())
    {
        bounds = m_CachedMesh->GetBounds();
        return;
    }
    // Stored subset indices come from files: they are clamped to the mesh's sub-meshes like every draw is.
    MinMaxBounds box;
    const int materialCount = GetMaterialCount();
    // The box is the union over the materials' sub-meshes. Two materials with indices 1 and 5 on a
    // three-part mesh cover sub-meshes 1 and 2.
    for (int i = 0; i < materialCount; ++i)
        if (const SubMesh* subMesh = GetSubMeshClamped(*m_CachedMesh, static_cast<uint32_t>(GetSubsetIndex(i))))
            box.EncapsulateAABB(subMesh->localAABB);
    // With no materials or no sub-meshes nothing was added, and the default box is used instead of
    // converting an empty one.
    bounds = box.IsEmpty() ? AABB() : box.ToAABB();
}

// 0 means not batched. Otherwise the mesh's instance ID is the key, so renderers that draw parts
// of the same mesh return equal values.
int MeshRenderer::GetStaticBatchIndex() const
{
    if (GetSubsetIndices().empty() || m_CachedMesh == nullptr)
        return 0;
    return m_CachedMesh->GetInstanceID();
}

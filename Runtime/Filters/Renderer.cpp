/*
 * Keeps each renderer's place in the culling scene in step with its switches, and supplies the
 * matrices, bounds and sub-mesh indices used to draw it. Changes that call for joining put the
 * renderer on one shared update list; a later pass runs UpdateRenderer, which decides again from
 * the state at that moment. UpdateTransformInfo writes matrix and bounds into a scene slot, and
 * the GetVisible methods read the matrix back, so those need a registered renderer. Every matrix
 * goes through GetTransformForRendering, whose choice depends on whether the subset list is empty.
 */
#include "Runtime/Filters/Renderer.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Graphics/Transform.h"

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(Renderer, &Renderer::RegisterMessages, &Renderer::ClearUpdateList)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Renderer)

namespace Fenra
{
    // The scene's stored visibility set holds renderers, which sit above the scene: its transfer is made here.
    FENRA_IMPLEMENT_OBJECT_SERIALIZE(Scene)
} // namespace Fenra

namespace
{
    Renderer::CullingAnimationListener s_CullingAnimationListener = nullptr;

    List<Renderer>& UpdateList()
    {
        // Built on first call, so the list is ready however early a renderer queues itself.
        static List<Renderer> s_List;
        return s_List;
    }

    /// Hide flags of engine-made objects that are neither shown nor saved.
    constexpr HideFlags kHiddenObject = 13;
    Transform* s_StaticBatchIdentity = nullptr;

    Transform& StaticBatchIdentityTransform()
    {
        // Covers a caller that needs the transform before it was created explicitly, or after it
        // was destroyed.
        if (s_StaticBatchIdentity == nullptr)
            Renderer::CreateStaticBatchIdentityTransform();
        return *s_StaticBatchIdentity;
    }

    void OnLayersChangedMessage(Fenra::Component* receiver, int32_t, MessageData&)
    {
        static_cast<Renderer*>(receiver)->LayersChanged();
    }

    /// Bit 16 of a game object's message mask: it has a receiver of "OnWillRenderObject".
    constexpr uint32_t kWillRenderObjectMessageBit = 16;
} // namespace

Renderer::Renderer(BaseAllocator* allocator, ObjectCreationMode mode, RendererType type)
    : Fenra::Component(allocator, mode), BaseRenderer(type), m_UpdateListNode(this)
{
}

Renderer::~Renderer()
{
    // The list links through a node inside this object, so it must be unlinked before the memory
    // goes.
    m_UpdateListNode.RemoveFromList();
    RemoveFromScene();
}

void Renderer::RegisterMessages()
{
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &Renderer::OnTransformChangedMessage,
                                           MessageData::kInt);
    MessageHandler::RegisterMessageHandler(kClassID, kLayersChanged, &OnLayersChangedMessage, 0);
}

void Renderer::OnTransformChangedMessage(Fenra::Component* receiver, int32_t, MessageData&)
{
    static_cast<Renderer*>(receiver)->TransformChanged();
}

void Renderer::CreateStaticBatchIdentityTransform()
{
    if (s_StaticBatchIdentity != nullptr)
        return;
    s_StaticBatchIdentity = static_cast<Transform*>(Object::CreateByClassID(Transform::kClassID));
    s_StaticBatchIdentity->Reset();
    s_StaticBatchIdentity->SetHideFlags(kHiddenObject);
    s_StaticBatchIdentity->AfterLoad(AfterLoadMode::CreatedOrCopied);
}

void Renderer::DestroyStaticBatchIdentityTransform()
{
    if (s_StaticBatchIdentity == nullptr)
        return;
    DestroyObjectImmediate(s_StaticBatchIdentity);
    s_StaticBatchIdentity = nullptr;
}

// [SECTION] Object and component operations

void Renderer::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Modes with the lowest bit set skip this. For the others it takes a renderer that should no
    // longer be drawn out of the scene at once.
    if ((static_cast<int32_t>(mode) & 1) == 0)
        SetVisible(m_Visible);
    // Has the last word over what SetVisible queued. Only activity counts here, so a disabled
    // renderer on an active object is queued too, and UpdateRenderer then declines to register it.
    SetInUpdateList(IsActive());
}

void Renderer::ResetFromContext()
{
    Super::ResetFromContext();
    m_Materials.resize(1);
}

void Renderer::Deactivate(DeactivateMode mode)
{
    Super::Deactivate(mode);
    RemoveFromScene();
    SetInUpdateList(false);
}

void Renderer::OnSupportedMessagesChanged(uint32_t mask)
{
    // The slot exists only while the renderer is registered. Without one nothing is lost, because
    // UpdateTransformInfo works the flag out again from the game object's mask.
    if (m_SceneNode.m_Slot != nullptr)
        m_SceneNode.m_Slot->wantsWillRender = (mask & kWillRenderObjectMessageBit) != 0 ? 1 : 0;
}

// [SECTION] BaseRenderer

void Renderer::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    GetTransformForRendering().GetPositionAndRotation(position, rotation);
}

void Renderer::GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const
{
    // Requires a registered renderer: the slot is read without a null check. Under a non-uniform
    // scale this matrix carries no scale, which is why the inverse is also taken without it.
    world = m_SceneNode.m_Slot->worldMatrix;
    GetTransformForRendering().GetWorldToLocalMatrixNoScale(inverse);
}

void Renderer::GetVisibleWorldMatrix(Matrix4x4f& world) const
{
    world = m_SceneNode.m_Slot->worldMatrix;
}

void Renderer::GetWorldAABB(AABB& bounds)
{
    AABB local;
    GetLocalAABB(local);
    Matrix4x4f world;
    GetTransformForRendering().GetLocalToWorldMatrixCached(world);
    TransformAABBByMatrix(local, world, bounds);
}

void Renderer::UpdateTransformInfo(SceneSlot& slot, int flags)
{
    if (Fenra::GameObject* gameObject = GetGameObject())
    {
        uint32_t mask = gameObject->GetSupportedMessages();
        // All bits set marks a mask that has not been worked out yet; testing bit 16 on it would
        // always succeed.
        if (mask == 0xFFFFFFFFu)
            mask = gameObject->RecalculateSupportedMessages();
        slot.wantsWillRender = (mask & kWillRenderObjectMessageBit) != 0 ? 1 : 0;
    }
    const Transform& transform = GetTransformForRendering();
    if ((flags & SceneSlotFlags::kDirtyMatrix) != 0)
    {
        // Starts at 1 so the division below stays neutral if no scale is reported. A uniform scale
        // of 2 stores 0.5.
        float uniformScale = 1.0f;
        slot.transformType = static_cast<int16_t>(transform.GetTransformTypeAndMatrix(slot.worldMatrix, uniformScale));
        slot.inverseScale = 1.0f / uniformScale;
    }
    if ((flags & SceneSlotFlags::kDirtyBounds) != 0)
    {
        // The slot takes local bounds, unlike GetWorldAABB, which applies the whole world matrix.
        GetLocalAABB(slot.bounds);
        // Under a non-uniform scale the slot's matrix carries no scale, so the bounds take it instead.
        Matrix4x4f scale;
        if ((transform.GetWorldScaleMatrixNonUniform(scale) & TransformType::kNonUniformScale) != 0)
            TransformAABBByMatrix(slot.bounds, scale, slot.bounds);
    }
}

void Renderer::SetCullingAnimationListener(CullingAnimationListener listener)
{
    s_CullingAnimationListener = listener;
}

void Renderer::RendererBecameVisible()
{
    SendMessage(kBecameVisible);
    if (m_CullingAnimation != nullptr && s_CullingAnimationListener != nullptr)
        s_CullingAnimationListener(*m_CullingAnimation);
}

void Renderer::RendererBecameInvisible()
{
    SendMessage(kBecameInvisible);
    if (m_CullingAnimation != nullptr && s_CullingAnimationListener != nullptr)
        s_CullingAnimationListener(*m_CullingAnimation);
}

int Renderer::GetLayer() const
{
    const Fenra::GameObject* gameObject = GetGameObject();
    return gameObject != nullptr ? static_cast<int>(gameObject->GetLayer()) : 0;
}

int Renderer::GetSubsetIndex(int materialIndex) const
{
    // A negative index turns into a huge unsigned value and comes back unchanged, as does one past
    // the end. With the list {3, 5}, index 1 gives 5 and index 2 gives 2.
    if (m_SubsetIndices.empty() || static_cast<size_t>(materialIndex) >= m_SubsetIndices.size())
        return materialIndex;
    return static_cast<int>(m_SubsetIndices[static_cast<size_t>(materialIndex)]);
}

// [SECTION] Scene membership

void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled;
    // Passing the current value back in is deliberate: it makes SetVisible compare the scene state
    // with the new m_Enabled.
    SetVisible(m_Visible);
}

void Renderer::SetVisible(bool visible)
{
    m_Visible = visible;
    const bool shouldBeInScene = ShouldBeInScene();
    // A renderer hidden while still waiting to join also returns here and stays queued. That is
    // harmless, since UpdateRenderer checks ShouldBeInScene again before adding it.
    if (shouldBeInScene == IsInScene())
        return;
    if (shouldBeInScene)
        SetInUpdateList(true);
    else
    {
        RemoveFromScene();
        SetInUpdateList(false);
    }
}

void Renderer::SetInUpdateList(bool inList)
{
    // A node can be linked only once, so queuing a renderer twice has no further effect.
    if (inList == m_UpdateListNode.IsInList())
        return;
    if (inList)
        UpdateList().push_front(m_UpdateListNode);
    else
        m_UpdateListNode.RemoveFromList();
}

void Renderer::UpdateRenderer()
{
    Fenra::Scene* scene = GetScenePtr();
    if (!ShouldBeInScene())
        RemoveFromScene();
    else if (IsInScene())
    {
        if (m_TransformDirty)
            scene->UpdateRendererBounds(m_SceneNode);
        if (m_LayerDirty)
            scene->UpdateRendererLayer(m_SceneNode);
    }
    else if (scene != nullptr)
        scene->AddRenderer(m_SceneNode);
    m_TransformDirty = false;
    m_LayerDirty = false;
}

void Renderer::TransformChanged()
{
    // Setting the dirty flag does not queue the renderer; the flag waits for the next
    // UpdateRenderer, whoever causes it.
    Fenra::Scene* scene = GetScenePtr();
    if (ShouldBeInScene() && IsInScene() && scene != nullptr)
    {
        scene->UpdateRendererBounds(m_SceneNode);
        m_TransformDirty = false;
    }
    else
        m_TransformDirty = true;
}

void Renderer::LayersChanged()
{
    Fenra::Scene* scene = GetScenePtr();
    if (ShouldBeInScene() && IsInScene() && scene != nullptr)
    {
        scene->UpdateRendererLayer(m_SceneNode);
        m_LayerDirty = false;
    }
    else
        m_LayerDirty = true;
}

void Renderer::UpdateAllDirtyRenderers()
{
    // The pass works on what was queued when it began: a renderer that queues itself again while it updates (a
    // trail does, every frame) waits for the next pass instead of being taken again at once.
    List<Renderer> pass;
    pass.swap(UpdateList());
    while (!pass.empty())
    {
        ListNode<Renderer>& node = pass.front();
        // Unlinking must come before the update: while the node is still linked,
        // SetInUpdateList(true) would return early and a renderer could not queue itself for the
        // next pass. It also lets the loop end.
        node.RemoveFromList();
        node.GetData()->UpdateRenderer();
    }
}

void Renderer::ClearUpdateList()
{
    UpdateList().clear();
}

// [SECTION] Materials and static batching

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || static_cast<size_t>(count) == m_Materials.size())
        return;
    m_Materials.resize(static_cast<size_t>(count));
    // Keeps the subset list as long as the material list, so every material slot has its own
    // entry.
    FixSubsetIndices();
}

Material* Renderer::GetInstantiatedMaterial(int index)
{
    if (index < 0)
        return nullptr;
    const size_t slot = static_cast<size_t>(index);
    Material* shared = slot < m_Materials.size() ? static_cast<Material*>(m_Materials[slot]) : nullptr;
    Material* instance = Material::InstantiateForOwner(shared, this);
    // A result equal to the shared material is already in place. Otherwise the list may have to
    // grow first: with one material and index 2 it becomes three long, slot 1 stays empty and slot
    // 2 takes the instance.
    if (instance != nullptr && instance != shared)
    {
        if (m_Materials.size() <= slot)
            SetMaterialCount(index + 1);
        m_Materials[slot] = instance;
    }
    return instance;
}

void Renderer::SetSubsetIndex(int materialIndex, int subMesh)
{
    // The first call fills in the identity mapping, so the other materials keep their sub-meshes:
    // with three materials, setting index 1 to 4 gives {0, 4, 2}. A non-empty list also makes
    // GetTransformForRendering switch from the object's own transform to the batch root.
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = static_cast<uint32_t>(i);
    }
    if (static_cast<size_t>(materialIndex) < m_SubsetIndices.size())
        m_SubsetIndices[static_cast<size_t>(materialIndex)] = static_cast<uint32_t>(subMesh);
}

void Renderer::FixSubsetIndices()
{
    // An empty list must stay empty, because filling it would turn an ordinary renderer into a
    // static-batch member.
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t previous = m_SubsetIndices.size();
    m_SubsetIndices.resize(m_Materials.size());
    // Runs only after growth; shrinking just cuts the tail. {4, 7} stretched to four materials
    // becomes {4, 7, 2, 3}.
    for (size_t i = previous; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = static_cast<uint32_t>(i);
}

void Renderer::SetStaticBatchRoot(Transform* root)
{
    // The root matters only while m_SubsetIndices is non-empty; otherwise it is stored but not
    // consulted.
    m_StaticBatchRoot = root;
}

Transform& Renderer::GetTransformForRendering() const
{
    if (m_SubsetIndices.empty())
    {
        Fenra::GameObject* gameObject = GetGameObject();
        Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
        // The fallback is one object shared by all renderers, so callers must not move the
        // transform they get back.
        return transform != nullptr ? *transform : StaticBatchIdentityTransform();
    }
    Transform* root = m_StaticBatchRoot.Get();
    return root != nullptr ? *root : StaticBatchIdentityTransform();
}

Matrix4x4f Renderer::GetLocalToWorldMatrix() const
{
    return GetTransformForRendering().GetLocalToWorldMatrix();
}

Matrix4x4f Renderer::GetWorldToLocalMatrix() const
{
    return GetTransformForRendering().GetWorldToLocalMatrix();
}

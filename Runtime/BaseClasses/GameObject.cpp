// Game objects, components, their activation, the component list, the message mask and message delivery.

#include "Runtime/BaseClasses/GameObject.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

FENRA_IMPLEMENT_CLASS(Fenra::GameObject)
FENRA_IMPLEMENT_CLASS(Fenra::Component)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Fenra::GameObject)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Fenra::Component)

namespace
{
    constexpr int32_t kTransformClassID = 4;
    // The hide flags a component gets when it turns out to belong to another game object.
    constexpr HideFlags kOrphanedComponentHideFlags = 13;

    // One callback for the whole process; while it is null, components are destroyed without
    // notice.
    Fenra::Component::DestroyedCallback s_DestroyedCallback = nullptr;
} // namespace

// [SECTION] Active lists

void GameObjectList::PushBack(GameObjectListNode& node)
{
    // Makes pushing a linked node a move to the end, even from the other list. Without it the old
    // neighbours would keep pointing at the node.
    Remove(node);
    // The root stands after the last node and before the first, so m_Root.previous is the current
    // tail. In an empty list the root is its own neighbour, and the same four writes set both of
    // its links to the new node.
    node.previous = m_Root.previous;
    node.next = &m_Root;
    m_Root.previous->next = &node;
    m_Root.previous = &node;
}

// Needs no list argument: in a circular list with a root, a linked node has a neighbour on both
// sides, so there is no first or last case to treat.
void GameObjectList::Remove(GameObjectListNode& node)
{
    if (!node.IsInList())
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    // Null links are what IsInList tests, so a second removal does nothing.
    node.previous = nullptr;
    node.next = nullptr;
}

// Never destroyed: game objects deleted at exit still unlink themselves.
GameObjectList& GetActiveTaggedGameObjects()
{
    static GameObjectList* s_List = new GameObjectList();
    return *s_List;
}

GameObjectList& GetActiveUntaggedGameObjects()
{
    static GameObjectList* s_List = new GameObjectList();
    return *s_List;
}

namespace Fenra
{
    // [SECTION] Component

    Component::Component(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode) {}

    Component::~Component()
    {
        // Derived destructors have already run here. The callback may use the component's identity
        // and its Component part, but virtual calls no longer reach the derived class.
        if (s_DestroyedCallback != nullptr)
            s_DestroyedCallback(this);
    }

    void Component::SetDestroyedCallback(DestroyedCallback callback)
    {
        s_DestroyedCallback = callback;
    }

    const char* Component::GetName() const
    {
        const GameObject* gameObject = GetGameObject();
        return gameObject != nullptr ? gameObject->GetName() : GetClassName().c_str();
    }

    // A component has no name of its own: this renames the owner, and with it what every attached
    // sibling reports. A detached component ignores the call.
    void Component::SetName(const char* name)
    {
        GameObject* gameObject = GetGameObject();
        if (gameObject != nullptr)
            gameObject->SetName(name);
    }

    void Component::ClearAfterCopy()
    {
        EditorExtension::ClearAfterCopy();
        // The copied link would still name the source's game object, whose component list does not
        // contain this copy.
        m_GameObject = nullptr;
    }

    bool Component::IsActive() const
    {
        const GameObject* gameObject = GetGameObject();
        return gameObject != nullptr && gameObject->IsActive();
    }

    void Component::SendMessage(const MessageIdentifier& message, MessageData data)
    {
        GameObject* gameObject = GetGameObject();
        if (gameObject != nullptr)
            gameObject->SendMessage(message, data);
    }

    // Works on a detached component too, since it takes the class from the object itself and not
    // from an entry in a game object's list.
    void Component::SendMessageToSelf(const MessageIdentifier& message, MessageData data)
    {
        const MessageHandler& handler = GetMessageHandler();
        const int32_t classID = GetDynamicClassID();
        if (handler.HasMessageCallback(classID, message.messageID))
            handler.HandleMessage(this, classID, message.messageID, data);
    }

    // [SECTION] GameObject: lifetime and loading

    GameObject::GameObject(BaseAllocator* allocator, ObjectCreationMode mode) : EditorExtension(allocator, mode)
    {
        // List iterators yield the node's owner, so it must be set before the node is first
        // linked.
        m_ActiveListNode.owner = this;
    }

    GameObject::~GameObject()
    {
        // The lists point straight at a node inside this object; leaving it linked would give its
        // neighbours dangling pointers.
        UnlinkFromActiveList();
    }

    // Loading and SetIsActiveFlagInternal set the active flag without touching the lists. This
    // brings list membership into line with the flag, whichever way it was set.
    void GameObject::AfterLoad(AfterLoadMode mode)
    {
        UpdateSupportedMessages();
        if (IsActive())
            RelinkIntoActiveList();
        else
            UnlinkFromActiveList();
    }

    void GameObject::Reset()
    {
        EditorExtension::Reset();
        m_Layer = kDefaultLayer;
        m_Tag = kUntaggedTag;
    }

    void GameObject::SetName(const char* name)
    {
        // A std::string must not be assigned a null pointer, so null becomes the empty name.
        m_Name = name != nullptr ? name : "";
    }

    void GameObject::ClearAfterCopy()
    {
        EditorExtension::ClearAfterCopy();
        // The copied entries still refer to the source's components. Clearing drops only the
        // references; it neither deletes those components nor changes their owner.
        m_Component.clear();
    }

    void GameObject::SetHideFlags(HideFlags flags)
    {
        EditorExtension::SetHideFlags(flags);
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component != nullptr)
                component->SetHideFlags(flags);
        }
    }

    // Repairs the component list in passes: drop entries that cannot be found, resolve the rest,
    // drop those that do not point back here, then make sure a Transform exists. The mask comes
    // last because it is built from the repaired list.
    void GameObject::CheckConsistency()
    {
        EditorExtension::CheckConsistency();

        // Entries whose component no file holds.
        for (size_t i = 0; i < m_Component.size();)
        {
            if (Object::IsInstanceIDAvailable(m_Component[i].second.GetInstanceID()))
            {
                // The index advances only past kept entries. With A, B, C and B missing, erasing
                // index 1 moves C there, and the next round examines it.
                ++i;
                continue;
            }
            FENRA_ERROR_OBJECT(FormatString("Component %s could not be loaded when loading game object. Cleaning up!",
                                            Object::ClassIDToString(m_Component[i].first).c_str()),
                               GetInstanceID());
            m_Component.erase(m_Component.begin() + static_cast<std::ptrdiff_t>(i));
        }

        // Load them all before judging any: a component's own link may need its siblings.
        for (ComponentPair& entry : m_Component)
            entry.second.Get();

        for (size_t i = 0; i < m_Component.size();)
        {
            ComponentPair& entry = m_Component[i];
            Component* component = entry.second.Get();
            if (component != nullptr && component->GetGameObject() == this)
            {
                // The stored class ID came from the file; message delivery and component searches index tables
                // with it, so it must be the class the component really is.
                entry.first = component->GetDynamicClassID();
                ++i;
                continue;
            }
            FENRA_ERROR_OBJECT("Failed to load component (" + Object::ClassIDToString(entry.first) + ")! Removing it!",
                               GetInstanceID());
            // Only the entry is removed. The component is not deleted, and its own owner link
            // stays as it is.
            if (component != nullptr)
                component->SetHideFlags(kOrphanedComponentHideFlags);
            m_Component.erase(m_Component.begin() + static_cast<std::ptrdiff_t>(i));
        }

        // Relies on the pass above having replaced the stored class IDs by the real ones. The
        // comparison is exact, so a class derived from 4 would not count.
        bool hasTransform = false;
        for (const ComponentPair& entry : m_Component)
            hasTransform = hasTransform || entry.first == kTransformClassID;
        if (!hasTransform)
        {
            FENRA_ERROR_OBJECT("Transform component could not be found on game object. Adding one!", GetInstanceID());
            AddComponent(*this, kTransformClassID);
        }

        UpdateSupportedMessages();
    }

    // [SECTION] GameObject: activation

    void GameObject::Activate()
    {
        // Keeps a repeated call from running every component's AfterLoad again.
        if (IsActive())
            return;
        if (IsPrefabAsset())
        {
            FENRA_ERROR_OBJECT(FormatString("Prefab GameObject's can not be made active! (%s)", m_Name.c_str()),
                               GetInstanceID());
            return;
        }
        // Set before the loop so that a component asking IsActive during its AfterLoad already
        // gets true.
        m_IsActive = 1;
        // AfterLoad may add components: the length is read again at every step.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component == nullptr)
                continue;
            // The link must be in place before AfterLoad, which may reach siblings through the
            // owner.
            component->SetGameObjectInternal(this);
            component->AfterLoad(AfterLoadMode::Activated);
        }
        // Relinking unlinks first, so if an AfterLoad has already linked the object by calling
        // SetTag, it still ends up with a single entry.
        RelinkIntoActiveList();
    }

    void GameObject::Deactivate(DeactivateMode mode)
    {
        if (!IsActive())
            return;
        // Cleared before the components are told: they see an inactive owner, and a nested
        // Deactivate returns at once. The object leaves its list only after all of them have been
        // called.
        m_IsActive = 0;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component != nullptr)
                component->Deactivate(mode);
        }
        UnlinkFromActiveList();
    }

    void GameObject::PrepareForDestruction()
    {
        // Set first so that components can tell destruction from plain deactivation through
        // IsDestroying.
        m_IsDestroying = true;
        Deactivate(DeactivateMode::DestroyingGameObject);
        // A second loop, so every component has been deactivated before the first OnBeforeDestroy.
        // If the object was already inactive, Deactivate returned early and this is the only call
        // they get.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component != nullptr)
                component->OnBeforeDestroy();
        }
    }

    // Picks the list by the current tag and appends at its end, so even an unchanged tag moves the
    // object behind the others. It does not check the active flag; callers do.
    void GameObject::RelinkIntoActiveList()
    {
        UnlinkFromActiveList();
        if (m_Tag != kUntaggedTag)
            GetActiveTaggedGameObjects().PushBack(m_ActiveListNode);
        else
            GetActiveUntaggedGameObjects().PushBack(m_ActiveListNode);
    }

    void GameObject::UnlinkFromActiveList()
    {
        GameObjectList::Remove(m_ActiveListNode);
    }

    // [SECTION] GameObject: the component list

    void GameObject::AddComponentInternal(Component* component)
    {
        if (component == nullptr)
            return;
        // The class ID is stored beside the reference so that messages and searches can skip an
        // entry without resolving it. Nothing here looks for duplicates: adding a component twice
        // gives two entries.
        m_Component.push_back(ComponentPair(component->GetDynamicClassID(), component));
        component->SetHideFlags(GetHideFlags());
        component->SetGameObjectInternal(this);
        // Runs after flags and owner are set. Under an inactive owner the component gets Default,
        // and Activated follows when the game object is activated.
        component->AfterLoad(IsActive() ? AfterLoadMode::Activated : AfterLoadMode::Default);
        // The new component is already in the list, so it receives this message as well if its
        // class handles it.
        SendMessage(kDidAddComponent, MessageData::FromPointer(component, Component::kClassID));
        UpdateSupportedMessages();
    }

    void GameObject::RemoveComponentAtIndex(int index)
    {
        if (index < 0 || index >= GetComponentCount())
            return;
        // Fetched before the erase, which destroys the entry holding the reference.
        Component* component = m_Component[static_cast<size_t>(index)].second.Get();
        m_Component.erase(m_Component.begin() + index);
        if (component != nullptr)
            component->SetGameObjectInternal(nullptr);
        UpdateSupportedMessages();
    }

    int GameObject::GetComponentIndex(const Component* component) const
    {
        if (component == nullptr)
            return -1;
        // Comparing instance IDs finds the entry without resolving, and possibly loading, the
        // components before it.
        const int32_t instanceID = component->GetInstanceID();
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            if (m_Component[i].second.GetInstanceID() == instanceID)
                return static_cast<int>(i);
        }
        return -1;
    }

    // The stored class may be more derived than the one asked for. The first match decides: if its
    // component does not resolve or is really of another class, the result is null and later
    // entries are not tried.
    Component* GameObject::FindComponentByClassID(int32_t classID)
    {
        for (ComponentPair& entry : m_Component)
        {
            if (!Object::IsDerivedFromClassID(entry.first, classID))
                continue;
            // A damaged file may store a class ID its component does not have: callers cast to the class.
            Component* component = entry.second.Get();
            return component != nullptr && component->IsDerivedFromClassID(classID) ? component : nullptr;
        }
        return nullptr;
    }

    // [SECTION] GameObject: layer, tag and messages

    void GameObject::SetLayer(uint32_t layer)
    {
        // GetLayerMask shifts a 32-bit 1 by the layer, which is defined only for 0..31; layer 5
        // gives 32. A refused value leaves the old layer and sends no message.
        if (layer >= kLayerCount)
        {
            FENRA_ERROR_OBJECT("A game object can only be in one layer. The layer needs to be in the range [0...31]",
                               GetInstanceID());
            return;
        }
        m_Layer = layer;
        SendMessage(kLayersChanged);
    }

    void GameObject::SetTag(uint32_t tag)
    {
        m_Tag = static_cast<uint16_t>(tag);
        // The tag decides which list holds the object: going from 0 to 5 moves it from the
        // untagged list to the end of the tagged one. An inactive object is in neither, and
        // AfterLoad or Activate will use the new tag.
        if (IsActive())
            RelinkIntoActiveList();
        // Tag changes are announced with the same message as layer changes.
        SendMessage(kLayersChanged);
    }

    void GameObject::UpdateSupportedMessages()
    {
        const uint32_t oldMask = m_SupportedMessages;
        // Stays in force for an inactive or dying object, which returns below without telling its
        // components. For an active one, RecalculateSupportedMessages overwrites it.
        m_SupportedMessages = kAllMessages;
        if (m_IsDestroying || !IsActive())
            return;
        const uint32_t mask = RecalculateSupportedMessages();
        // Compares with the mask from before the call. Going from all ones to 0x5 notifies the
        // components; 0x5 to 0x5 does not.
        if (mask == oldMask)
            return;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Component* component = m_Component[i].second.Get();
            if (component != nullptr)
                component->OnSupportedMessagesChanged(mask);
        }
    }

    uint32_t GameObject::RecalculateSupportedMessages()
    {
        // Starts from zero so that groups wanted only by a removed component disappear. Wishes of
        // 0x1 and 0x4 give 0x5.
        uint32_t mask = 0;
        for (ComponentPair& entry : m_Component)
        {
            Component* component = entry.second.Get();
            if (component != nullptr)
                mask |= component->GetSupportedMessages();
        }
        m_SupportedMessages = mask;
        return mask;
    }

    // Delivery is filtered by the class table alone; neither the active flag nor
    // m_SupportedMessages is consulted here. A component appended by a handler is reached in the
    // same pass.
    void GameObject::SendMessage(const MessageIdentifier& message, MessageData data)
    {
        const MessageHandler& handler = GetMessageHandler();
        // Handlers may add or remove components: index, and read the length at every step.
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            // Testing the stored class first avoids resolving components that do not handle the
            // message.
            const int32_t classID = m_Component[i].first;
            if (!handler.HasMessageCallback(classID, message.messageID))
                continue;
            Component* component = m_Component[i].second.Get();
            if (component != nullptr)
                handler.HandleMessage(component, classID, message.messageID, data);
        }
    }

    // Delivers nothing. A callback registered for the class is not enough: the handler is also
    // asked about the particular component, and the first yes ends the search.
    bool GameObject::WillHandleMessage(const MessageIdentifier& message)
    {
        const MessageHandler& handler = GetMessageHandler();
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            const int32_t classID = m_Component[i].first;
            if (!handler.HasMessageCallback(classID, message.messageID))
                continue;
            Component* component = m_Component[i].second.Get();
            if (component != nullptr && handler.WillHandleMessage(component, classID, message.messageID))
                return true;
        }
        return false;
    }
} // namespace Fenra

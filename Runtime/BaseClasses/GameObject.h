#pragma once
// Game objects and components.
//
// A GameObject is a named container with a layer, a tag and an active flag that owns an ordered list of
// components; every Component belongs to at most one game object and reaches its siblings through it. Active game
// objects sit in one of two process-wide lists (tagged and untagged). The game object does not own its components'
// lifetime: destruction (elsewhere) deletes the components and then the game object.

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Why a component is being deactivated.
enum class DeactivateMode : int32_t
{
    Normal = 0,
    /// Script behaviours keep their coroutines.
    KeepCoroutines = 1,
    RemovingComponent = 2,
    /// The game object is about to be destroyed.
    DestroyingGameObject = 3,
};

namespace Fenra
{
    class GameObject;
    class Component;
} // namespace Fenra

/// A node of an active game-object list.
struct GameObjectListNode
{
    GameObjectListNode* previous = nullptr;
    GameObjectListNode* next = nullptr;
    Fenra::GameObject* owner = nullptr;

    bool IsInList() const { return previous != nullptr; }
};

/// An intrusive, circular list of active game objects; new entries go to the end.
class GameObjectList
{
public:
    GameObjectList() { m_Root.previous = m_Root.next = &m_Root; }
    GameObjectList(const GameObjectList&) = delete;
    GameObjectList& operator=(const GameObjectList&) = delete;

    void PushBack(GameObjectListNode& node);
    static void Remove(GameObjectListNode& node);
    bool IsEmpty() const { return m_Root.next == &m_Root; }

    class Iterator
    {
    public:
        explicit Iterator(const GameObjectListNode* node) : m_Node(node) {}
        Fenra::GameObject* operator*() const { return m_Node->owner; }
        Iterator& operator++()
        {
            m_Node = m_Node->next;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_Node != other.m_Node; }

    private:
        const GameObjectListNode* m_Node;
    };
    Iterator begin() const { return Iterator(m_Root.next); }
    Iterator end() const { return Iterator(&m_Root); }

private:
    GameObjectListNode m_Root;
};

/// Active game objects whose tag is not 0, in activation order (tag searches walk it).
GameObjectList& GetActiveTaggedGameObjects();
/// Active game objects with tag 0.
GameObjectList& GetActiveUntaggedGameObjects();

namespace Fenra
{
    class Component : public EditorExtension
    {
        FENRA_OBJECT(Component, EditorExtension)
        FENRA_DECLARE_OBJECT_SERIALIZE()
    public:
        Component(BaseAllocator* allocator, ObjectCreationMode mode);
        ~Component() override;

        void AfterLoad(AfterLoadMode mode) override {}
        /// The game object's name when attached, else the class name.
        const char* GetName() const override;
        void SetName(const char* name) override;
        void ClearAfterCopy() override;

        /// The message groups this component wants from its game object.
        virtual uint32_t GetSupportedMessages() { return 0; }
        /// The game object's mask changed to `mask`.
        virtual void OnSupportedMessagesChanged(uint32_t mask) {}
        /// The last call before the component's game object is destroyed.
        virtual void OnBeforeDestroy() {}
        /// The game object is being deactivated.
        virtual void Deactivate(DeactivateMode mode) {}

        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            Super::Transfer(transfer);
            transfer.Transfer(m_GameObject, "m_GameObject", kGameObjectMetaFlags);
        }

        GameObject* GetGameObject() const { return m_GameObject.Get(); }
        /// The owner's instance ID, without resolving the reference.
        int32_t GetGameObjectInstanceID() const { return m_GameObject.GetInstanceID(); }
        /// Only for the game object: links or unlinks the component.
        void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
        /// Whether the owner exists and is active.
        bool IsActive() const;

        /// Sends to the owner's components; nothing when detached.
        void SendMessage(const MessageIdentifier& message, MessageData data = MessageData());
        /// Delivers to this component only, when its class handles the message.
        void SendMessageToSelf(const MessageIdentifier& message, MessageData data = MessageData());

        /// Told when a component goes away (the notification manager installs it: "OnDestroyedComponent").
        using DestroyedCallback = void (*)(Component* component);
        static void SetDestroyedCallback(DestroyedCallback callback);

        static constexpr uint32_t kGameObjectMetaFlags = 0x10061;

    private:
        // Mutable: dereferencing replaces a stored instance ID by the pointer it resolves to.
        mutable CachedPPtr<GameObject> m_GameObject;
    };

    class GameObject : public EditorExtension
    {
        FENRA_OBJECT(GameObject, EditorExtension)
        FENRA_DECLARE_OBJECT_SERIALIZE()
    public:
        /// (the component's class ID when it was added, the component)
        using ComponentPair = std::pair<int32_t, CachedPPtr<Component>>;
        using Container = std::vector<ComponentPair>;

        static constexpr int32_t kVersion = 3;
        static constexpr uint32_t kLayerCount = 32;
        static constexpr uint32_t kAllMessages = 0xFFFFFFFFu;

        GameObject(BaseAllocator* allocator, ObjectCreationMode mode);
        /// Leaves the active lists; does not delete the components.
        ~GameObject() override;

        /// Recomputes the message mask, then relinks into the active lists.
        void AfterLoad(AfterLoadMode mode) override;
        void CheckConsistency() override;
        void Reset() override;
        const char* GetName() const override { return m_Name.c_str(); }
        void SetName(const char* name) override;
        void ClearAfterCopy() override;
        /// Stores the flags and hands them to every component.
        void SetHideFlags(HideFlags flags) override;

        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            Super::Transfer(transfer);
            transfer.SetVersion(kVersion);
            transfer.Transfer(m_Component, "m_Component", Component::kGameObjectMetaFlags);
            transfer.Transfer(m_Layer, "m_Layer", 0);
            transfer.Transfer(m_Name, "m_Name", 0);
            transfer.Transfer(m_Tag, "m_Tag", 0);
            transfer.Transfer(m_IsActive, "m_IsActive", TransferMetaFlag::Hidden | TransferMetaFlag::BoolValue);
        }

        void Activate();
        void Deactivate(DeactivateMode mode);
        /// Marks the game object as being destroyed, deactivates it and tells every component.
        void PrepareForDestruction();
        bool IsActive() const { return m_IsActive != 0; }
        /// Only for code that fills a dormant object (a fresh copy): sets the flag without joining or leaving the
        /// active lists; AfterLoad links the object accordingly.
        void SetIsActiveFlagInternal(bool active) { m_IsActive = active ? 1 : 0; }
        bool IsDestroying() const { return m_IsDestroying; }

        /// Appends the component, links it and tells every component ("OnDidAddComponent").
        void AddComponentInternal(Component* component);
        /// Unlinks the entry's component and removes the entry; the component is neither deleted nor told.
        void RemoveComponentAtIndex(int index);
        /// The position of the component in the list, or -1.
        int GetComponentIndex(const Component* component) const;
        int GetComponentCount() const { return static_cast<int>(m_Component.size()); }
        Component* GetComponentAtIndex(int index) { return m_Component[static_cast<size_t>(index)].second.Get(); }
        int32_t GetComponentClassIDAtIndex(int index) const { return m_Component[static_cast<size_t>(index)].first; }
        /// The first component whose stored class derives from the class ID (dereferenced; null when that fails).
        Component* FindComponentByClassID(int32_t classID);
        template <class T> T* GetComponent() { return static_cast<T*>(FindComponentByClassID(T::kClassID)); }
        /// The list itself, for the transfer passes and tests.
        Container& GetComponentContainerInternal() { return m_Component; }

        uint32_t GetLayer() const { return m_Layer; }
        /// 0..31; anything else is refused with an error.
        void SetLayer(uint32_t layer);
        uint32_t GetLayerMask() const { return 1u << m_Layer; }
        uint16_t GetTag() const { return m_Tag; }
        void SetTag(uint32_t tag);
        bool GetIsStatic() const { return false; }
        void SetIsStatic(bool) {}

        uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
        /// Recomputes the mask (all ones while inactive or being destroyed) and tells the components when it
        /// changed.
        void UpdateSupportedMessages();
        /// The OR of the components' wishes, stored whatever the state.
        uint32_t RecalculateSupportedMessages();

        /// Delivers to each component whose class handles the message, in list order.
        void SendMessage(const MessageIdentifier& message, MessageData data = MessageData());
        bool WillHandleMessage(const MessageIdentifier& message);

        const GameObjectListNode& GetActiveListNode() const { return m_ActiveListNode; }

    private:
        void RelinkIntoActiveList();
        void UnlinkFromActiveList();

        Container m_Component;
        uint32_t m_Layer = 0;
        uint16_t m_Tag = 0;
        uint8_t m_IsActive = 0;
        bool m_IsDestroying = false;
        uint32_t m_SupportedMessages = 0;
        std::string m_Name;
        GameObjectListNode m_ActiveListNode;
    };
} // namespace Fenra

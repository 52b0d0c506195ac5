/*
 * Finds the objects still in use by following references from the roots and deletes the rest, with
 * the marks kept in each object's temporary flags. The order matters: the roots are traced, other
 * wrappers' handles are made weak, the managed collection runs, and the objects of surviving
 * wrappers are marked and traced before anything is deleted. The sweep works from instance IDs
 * rather than pointers, because one deletion can take other objects with it. The queued operation
 * runs the same pass at its hand-over.
 */
#include "Runtime/Misc/GarbageCollectSharedAssets.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/LevelLoading.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Utilities/Log.h"

#include <vector>

namespace
{
    constexpr int32_t kTransformClassID = 4;
    constexpr int32_t kMonoBehaviourClassID = 114;
    constexpr int32_t kAssetBundleClassID = 142;
    // The options the reference pass runs with; classes whose references depend on the pass read them.
    constexpr uint32_t kTraceOptions = 0x2002000;

    // Marks in the object's scratch flags.
    constexpr uint32_t kVisited = 1u << 0;
    // Visited means already queued or finished; traced means the references were followed or
    // deliberately skipped. The sweep goes by this mark.
    constexpr uint32_t kTraced = 1u << 1;
    // Set on an untraced script component whose wrapper the managed collection freed; the sweep
    // then renews or deletes it.
    constexpr uint32_t kScriptInstanceLost = 1u << 2;

    bool HasMark(const Object& object, uint32_t mark)
    {
        return (object.GetTemporaryFlags() & mark) != 0;
    }
    void AddMark(Object& object, uint32_t mark)
    {
        object.SetTemporaryFlags(object.GetTemporaryFlags() | mark);
    }
    bool IsScriptComponent(const Object& object)
    {
        return Object::IsDerivedFromClassID(object.GetDynamicClassID(), kMonoBehaviourClassID);
    }
    // Persistent game objects, such as loaded prefabs, fail this test and so need a reference or
    // another root rule to survive.
    bool IsSceneGameObject(const Object& object)
    {
        return !object.IsPersistent() &&
               Object::IsDerivedFromClassID(object.GetDynamicClassID(), Fenra::GameObject::kClassID);
    }

    /// Follows references from the roots; the stack replaces recursion.
    class GarbageCollector : public GenerateIDFunctor
    {
    public:
        // Receives the references the transfer meets and hands each ID back unchanged, so tracing
        // rewrites nothing.
        int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
        {
            if (instanceID == 0)
                return instanceID;
            // Only what is loaded: the collection never reads anything.
            Object* object = InstanceIDToObject(instanceID);
            // The visited test ends cycles: if A and B refer to each other, B's reference finds A
            // already visited and pushes nothing.
            if (object != nullptr && !HasMark(*object, kVisited))
                Mark(*object);
            return instanceID;
        }

        void Mark(Object& object)
        {
            // An object that opts out of tracing counts as traced at once: it survives itself, but
            // what it refers to gains nothing from it.
            if (object.SkipsReferenceTracing())
            {
                AddMark(object, kVisited | kTraced);
                return;
            }
            // Marked before it is popped, so an object is on the stack at most once however many
            // references lead to it.
            AddMark(object, kVisited);
            m_Stack.push_back(&object);
        }

        void MarkRoots(const std::vector<Object*>& roots)
        {
            for (Object* object : roots)
            {
                if (IsSceneGameObject(*object))
                {
                    // A scene game object's references are its components; its transform links only to other
                    // transforms, whose game objects are roots of their own.
                    Fenra::GameObject& gameObject = *static_cast<Fenra::GameObject*>(object);
                    AddMark(gameObject, kVisited | kTraced);
                    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
                    {
                        Fenra::Component* component = gameObject.GetComponentAtIndex(i);
                        if (component == nullptr || HasMark(*component, kVisited))
                            continue;
                        if (component->GetDynamicClassID() == kTransformClassID)
                            AddMark(*component, kVisited | kTraced);
                        else
                            Mark(*component);
                    }
                }
                else if (!HasMark(*object, kVisited))
                    Mark(*object);
            }
            // Tracing waits until all roots are marked, so a reference back to a scene game object
            // finds it visited and does not push it.
            Trace();
        }

        void Trace()
        {
            ReferenceRemapTransfer transfer(kTraceOptions, false);
            transfer.SetGenerateIDFunctor(this);
            while (!m_Stack.empty())
            {
                // Taken off the stack before the transfer, because the transfer calls back into
                // GenerateInstanceID, which pushes onto the same vector.
                Object* object = m_Stack.back();
                m_Stack.pop_back();
                object->TransferRemap(transfer);
                AddMark(*object, kTraced);
            }
        }

    private:
        std::vector<Object*> m_Stack;
    };

    size_t RegisteredObjectCount()
    {
        return static_cast<size_t>(Object::FindAllDerivedObjects(Object::kClassID, nullptr));
    }
} // namespace

void GarbageCollectSharedAssets(bool collectManaged)
{
    const size_t before = RegisteredObjectCount();

    std::vector<Object*> all;
    Object::FindAllDerivedObjectPointers(Object::kClassID, all);
    std::vector<Object*> withWrapper;
    std::vector<int32_t> gameObjects;
    std::vector<Object*> roots;
    // Clears the marks of any earlier pass and sorts the objects into lists; a scene game object
    // with a wrapper lands in all three.
    for (Object* object : all)
    {
        object->SetTemporaryFlags(0);
        if (object->GetCachedScriptingObject() != nullptr)
            withWrapper.push_back(object);
        const int32_t classID = object->GetDynamicClassID();
        if (Object::IsDerivedFromClassID(classID, Fenra::GameObject::kClassID))
            gameObjects.push_back(object->GetInstanceID());
        if (IsSceneGameObject(*object) || (object->GetHideFlags() & kHideFlagDontSave) != 0 ||
            Object::IsDerivedFromClassID(classID, kAssetBundleClassID))
            roots.push_back(object);
    }
    for (int32_t slot = 0; slot < ManagerSlot::kManagerCount; ++slot)
    {
        if (Object* manager = GetGameManager(slot))
            roots.push_back(manager);
    }

    GarbageCollector collector;
    collector.MarkRoots(roots);

    // Script components the scene reaches keep their strong handles; every other wrapper may go.
    auto takesPart = [](Object& object) { return !(IsScriptComponent(object) && HasMark(object, kTraced)); };
    // Handles that stay strong let the managed collection keep whatever the variables of those
    // scripts hold, and so the wrappers of assets used only from script.
    for (Object* object : withWrapper)
    {
        if (takesPart(*object))
            Object::MakeScriptingHandleWeak(object);
    }
    LoadingServices& services = GetLoadingServices();
    services.collectGarbage();
    for (Object* object : withWrapper)
    {
        if (!takesPart(*object))
            continue;
        // Every handle weakened above must pass through here. The trace has to wait until after
        // the loop: a script component traced meanwhile would fail takesPart and never get its
        // strong handle back.
        const bool survived = Object::RestoreStrongScriptingHandle(object);
        // Example: a texture held only by a script variable is unvisited here, but its wrapper
        // survived, so it is marked and the trace below finishes it. Without collectManaged it
        // gets its strong handle back and is still unloaded.
        if (survived && collectManaged && !HasMark(*object, kVisited))
            collector.Mark(*object);
        if (!survived && IsScriptComponent(*object))
            AddMark(*object, kScriptInstanceLost);
    }
    collector.Trace();

    // Stays locked through all the deletions and the closing of streams; an early return added
    // below would have to unlock it.
    Object::LockInstanceIDMap();

    // Scene game objects were marked traced as roots, so this takes persistent ones that nothing
    // reached, along with their components.
    for (int32_t instanceID : gameObjects)
    {
        Object* object = InstanceIDToObject(instanceID);
        if (Object::IsKindOf(object, Fenra::GameObject::kClassID) && !HasMark(*object, kTraced))
            DeleteGameObjectAndComponents(*static_cast<Fenra::GameObject*>(object));
    }

    std::vector<int32_t> scriptsToDelete;
    std::vector<int32_t> scriptsToRenew;
    std::vector<int32_t> unreferenced;
    // Listed afresh, since the deletions above have left dangling pointers in the old list.
    all.clear();
    Object::FindAllDerivedObjectPointers(Object::kClassID, all);
    // Deletions are only noted here; deleting during the walk could leave later pointers in the
    // list dangling.
    for (Object* object : all)
    {
        const bool traced = HasMark(*object, kTraced);
        if (IsScriptComponent(*object))
        {
            Fenra::Component& script = *static_cast<Fenra::Component*>(object);
            const bool attached = script.GetGameObjectInstanceID() != 0 && script.GetGameObject() != nullptr;
            // A loose, untraced script goes. Any other script that lost its instance is renewed,
            // and an attached one with its instance intact is left alone even if untraced.
            if (!attached && !traced)
                scriptsToDelete.push_back(object->GetInstanceID());
            else if (HasMark(*object, kScriptInstanceLost))
            {
                scriptsToRenew.push_back(object->GetInstanceID());
                if (attached)
                    services.rebuildScriptInstance(object);
            }
        }
        else if (!traced)
        {
            // The loop over game objects should have removed every untraced one, so one found here
            // is reported and kept.
            if (Object::IsDerivedFromClassID(object->GetDynamicClassID(), Fenra::GameObject::kClassID))
                FENRA_ERROR_OBJECT("Marking game object for unloading BUG", object->GetInstanceID());
            else
                unreferenced.push_back(object->GetInstanceID());
        }
    }

    for (int32_t instanceID : scriptsToDelete)
    {
        if (Object* script = InstanceIDToObject(instanceID))
            services.callDisableMessages(script);
        // The disable messages may have destroyed it already.
        if (Object* script = InstanceIDToObject(instanceID))
            Object::DeleteWithAllocator(script);
    }
    for (int32_t instanceID : scriptsToRenew)
    {
        Object* object = PPtr<Object>::FromInstanceID(instanceID).Get();
        if (object == nullptr)
            continue;
        // Attachment is tested again, because the game object may have gone since the ID was
        // noted.
        if (static_cast<Fenra::Component*>(object)->GetGameObject() != nullptr)
            GetPersistentManager().ReloadFromDisk(object);
        else
            Object::DeleteWithAllocator(object);
    }
    // The conditions are checked once more, because disable messages and reloads have run since
    // these IDs were collected.
    for (int32_t instanceID : unreferenced)
    {
        Object* object = InstanceIDToObject(instanceID);
        if (object != nullptr && !HasMark(*object, kTraced) && (object->GetHideFlags() & kHideFlagDontSave) == 0)
            Object::DeleteWithAllocator(object);
    }

    // The difference is taken in signed numbers: 10 objects before and 12 after print -2 instead
    // of a huge wrapped value.
    const size_t after = RegisteredObjectCount();
    PrintConsole("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                 static_cast<int>(static_cast<int64_t>(before) - static_cast<int64_t>(after)), static_cast<int>(after));
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->UnloadUnusedStreams();

    Object::UnlockInstanceIDMap();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(true);
    // Reported after the pass, so whoever sees the operation done finds the assets already
    // unloaded.
    SetProgress(1.0f);
    SetDone();
}

PreloadManagerOperation* QueueUnloadUnusedAssets()
{
    UnloadUnusedAssetsOperation* operation = new UnloadUnusedAssetsOperation();
    GetPreloadManager().AddToQueue(operation);
    return operation;
}

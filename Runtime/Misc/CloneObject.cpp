#include "Runtime/Misc/CloneObject.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/BlockMemoryCacher.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <algorithm>
#include <string>

using Fenra::Component;
using Fenra::GameObject;

namespace
{
    constexpr size_t kReservedHierarchyObjects = 64;

    using ObjectList = std::vector<Object*, STLAllocator<Object*>>;

    ObjectList MakeObjectList()
    {
        return ObjectList(STLAllocator<Object*>(GetFrameScratchAllocator()));
    }

    void AppendGameObjectAndComponents(GameObject& gameObject, ObjectList& objects)
    {
        objects.push_back(&gameObject);
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (Component* component = gameObject.GetComponentAtIndex(i))
                objects.push_back(component);
        }
    }

    /// Each transform's game object and its components, then its children in order, depth first. A transform
    /// without a game object contributes nothing, nor do its children. The walk keeps its own stack, so a deep
    /// hierarchy costs memory, not call depth.
    void CollectObjectsToClone(Transform& root, ObjectList& objects)
    {
        std::vector<Transform*, STLAllocator<Transform*>> pending{STLAllocator<Transform*>(GetFrameScratchAllocator())};
        pending.reserve(kReservedHierarchyObjects);
        pending.push_back(&root);
        while (!pending.empty())
        {
            Transform* transform = pending.back();
            pending.pop_back();
            GameObject* gameObject = transform->GetGameObject();
            if (gameObject == nullptr)
                continue;
            AppendGameObjectAndComponents(*gameObject, objects);
            for (int i = transform->GetChildrenCount() - 1; i >= 0; --i)
            {
                if (Transform* child = transform->GetChild(i))
                    pending.push_back(child);
            }
        }
    }

    Object* ResolveOrLoad(int32_t instanceID)
    {
        Object* object = InstanceIDToObject(instanceID);
        return object != nullptr ? object : LoadObjectByInstanceID(instanceID);
    }

    /// Moves the serialized fields of source into copy through the block store; references travel as plain
    /// instance IDs, so the copy refers to the same objects as its source.
    void CopyThroughStore(Object& source, Object& copy, BlockMemoryCacher& store)
    {
        BinaryWriteTransfer writer(0);
        writer.GetCache().InitWrite(store);
        source.TransferWrite(writer);
        writer.GetCache().CompleteWriting();

        BinaryReadTransfer reader(0);
        reader.GetCache().InitRead(store, 0, store.GetFileLength());
        copy.TransferRead(reader);
        reader.GetCache().End();
    }

    /// The copy of the source, or 0; copies never have instance ID 0.
    int32_t FindCopy(const CloneRemapTable& table, int32_t sourceID)
    {
        const auto found = std::lower_bound(table.begin(), table.end(), sourceID,
                                            [](const CloneRemapPair& entry, int32_t id) { return entry.first < id; });
        return found != table.end() && found->first == sourceID ? found->second : 0;
    }

    /// Points references at the copies. A reference flagged clearable is cleared, one flagged to be kept stays,
    /// one to an object outside the table is cleared when its field asks for that (a copied child's parent) and
    /// kept otherwise (assets, other scene objects).
    class CloneRemapFunctor : public GenerateIDFunctor
    {
    public:
        explicit CloneRemapFunctor(const CloneRemapTable& table) : m_Table(table) {}

        int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
        {
            if ((metaFlags & TransferMetaFlag::ClearableReference) != 0)
                return 0;
            if ((metaFlags & TransferMetaFlag::KeepReference) != 0)
                return instanceID;
            if (const int32_t copy = FindCopy(m_Table, instanceID))
                return copy;
            return (metaFlags & TransferMetaFlag::ClearMissingReference) != 0 ? 0 : instanceID;
        }

    private:
        const CloneRemapTable& m_Table;
    };

    void AppendCloneSuffix(Object& copy)
    {
        const std::string name = std::string(copy.GetName()) + "(Clone)";
        copy.SetName(name.c_str());
    }

    void DestroyDelayedObject(Object* object, void*)
    {
        DestroyObjectOrComponent(object);
    }
} // namespace

CloneRemapTable MakeCloneRemapTable()
{
    return CloneRemapTable(STLAllocator<CloneRemapPair>(GetFrameScratchAllocator()));
}

Object* CloneObjectHierarchy(Object& source, CloneRemapTable& remap)
{
    GameObject* gameObject = DynamicCastToGameObject(&source);
    if (gameObject == nullptr)
    {
        if (Component* component = DynamicCastToComponent(&source))
            gameObject = component->GetGameObject();
    }

    ObjectList objects = MakeObjectList();
    if (gameObject == nullptr)
    {
        objects.push_back(&source);
    }
    else
    {
        objects.reserve(kReservedHierarchyObjects);
        if (Transform* transform = gameObject->GetComponent<Transform>())
            CollectObjectsToClone(*transform, objects);
        else
            AppendGameObjectAndComponents(*gameObject, objects);
    }

    // copies[i] is the copy of objects[i]; null where the class cannot be made.
    ObjectList copies = MakeObjectList();
    copies.reserve(objects.size());
    remap.reserve(remap.size() + objects.size());
    Object::LockInstanceIDMap();
    for (Object* object : objects)
    {
        Object* copy = Object::CreateByClassID(object->GetDynamicClassID(), 0, &GetDefaultAllocator(),
                                               ObjectCreationMode::InstanceIDLockHeld);
        copies.push_back(copy);
        if (copy != nullptr)
            remap.emplace_back(object->GetInstanceID(), copy->GetInstanceID());
    }
    Object::UnlockInstanceIDMap();
    // Sorted once, so the remap pass finds each reference by bisection.
    std::sort(remap.begin(), remap.end());

    // Only the pairs made here are copied and remapped: a table that already held pairs from an earlier call
    // keeps those copies as they are. The order does not matter, each copy reads only its own source.
    {
        TemporaryAllocator scratch(&gFrameScratch);
        BlockMemoryCacher store(scratch);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            if (copies[i] == nullptr)
                continue;
            CopyThroughStore(*objects[i], *copies[i], store);
            if (GameObject* copiedGameObject = DynamicCastToGameObject(copies[i]))
                copiedGameObject->SetIsActiveFlagInternal(true);
        }
    }

    CloneRemapFunctor functor(remap);
    for (Object* copy : copies)
    {
        if (copy == nullptr)
            continue;
        ReferenceRemapTransfer transfer(0, true);
        transfer.SetGenerateIDFunctor(&functor);
        copy->TransferRemap(transfer);
    }

    return InstanceIDToObject(FindCopy(remap, source.GetInstanceID()));
}

void AwakeClonedObjects(const CloneRemapTable& remap)
{
    AwakeQueue queue;
    queue.Reserve(remap.size());
    for (const CloneRemapPair& pair : remap)
    {
        Object* copy = ResolveOrLoad(pair.second);
        if (copy == nullptr)
            continue;
        copy->SetHideFlags(0);
        queue.Add(*copy, 0, 0);
    }
    queue.AwakeAllUnsorted(AfterLoadMode::CreatedOrCopied);
}

Object* CloneObject(Object& source)
{
    CloneRemapTable remap = MakeCloneRemapTable();
    Object* copy = CloneObjectHierarchy(source, remap);
    if (copy != nullptr)
        AppendCloneSuffix(*copy);
    AwakeClonedObjects(remap);
    return copy;
}

Object* CloneObjectAtPose(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneRemapTable& remap)
{
    Object* copy = CloneObjectHierarchy(source, remap);
    if (copy == nullptr)
        return nullptr;
    GameObject* gameObject = DynamicCastToGameObject(copy);
    if (gameObject == nullptr)
    {
        if (Component* component = DynamicCastToComponent(copy))
            gameObject = component->GetGameObject();
    }
    AppendCloneSuffix(*copy);
    if (gameObject != nullptr)
    {
        if (Transform* transform = gameObject->GetComponent<Transform>())
        {
            transform->SetPosition(position);
            transform->SetRotation(rotation);
        }
    }
    return copy;
}

Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation)
{
    CloneRemapTable remap = MakeCloneRemapTable();
    Object* copy = CloneObjectAtPose(source, position, rotation, remap);
    AwakeClonedObjects(remap);
    return copy;
}

GameObject* DynamicCastToGameObject(Object* object)
{
    return ObjectCast<GameObject>(object);
}

Component* DynamicCastToComponent(Object* object)
{
    return ObjectCast<Component>(object);
}

void DestroyObjectDelayed(Object* object, float seconds)
{
    ScheduleDelayedCall(&DestroyDelayedObject, PPtr<Object>(object), seconds, nullptr, 0.0f, nullptr,
                        DelayedCallMode::kFixedStep | DelayedCallMode::kFrame);
}

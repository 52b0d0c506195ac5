/*
 * Sorts a batch of objects into buckets by class and later calls AfterLoad on them bucket by
 * bucket. Add keeps instance IDs instead of pointers, and Awake resolves each ID just before its
 * call, so objects may be destroyed between the two. Both public run methods share Awake and
 * differ only in sorting by ID. A run does not empty the buckets.
 */
#include "Runtime/Serialize/AwakeQueue.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"

#include <algorithm>

namespace
{
    constexpr int32_t kGameObjectClassID = 1;
    constexpr int32_t kComponentClassID = 2;
    constexpr int32_t kRigidbodyClassID = 54;
    constexpr int32_t kMonoBehaviourClassID = 114;
    constexpr int32_t kTerrainDataClassID = 156;

    // Assets first, then rigid bodies before the game objects and components that use them, scripts last.
    using Bucket = AwakeQueue::Bucket;
    // This order differs from the enum's values, which only index m_Buckets: the buckets run as 0,
    // 4, 1, 2, 3.
    constexpr Bucket kProcessingOrder[] = {Bucket::Assets, Bucket::Rigidbodies, Bucket::Components, Bucket::TerrainData,
                                           Bucket::Scripts};
} // namespace

AwakeQueue::Bucket AwakeQueue::BucketOfClass(int32_t classID)
{
    // Exact IDs are matched before derivation is asked, so a component class with a bucket of its
    // own does not end up among the general components.
    switch (classID)
    {
        case kRigidbodyClassID:
            return Bucket::Rigidbodies;
        case kMonoBehaviourClassID:
            return Bucket::Scripts;
        case kTerrainDataClassID:
            return Bucket::TerrainData;
        case kGameObjectClassID:
            return Bucket::Components;
        default:
            return Object::IsDerivedFromClassID(classID, kComponentClassID) ? Bucket::Components : Bucket::Assets;
    }
}

void AwakeQueue::Reserve(size_t count)
{
    // How the batch splits by class is not known yet, so each bucket gets room for all of it.
    for (std::vector<Item>& bucket : m_Buckets)
        bucket.reserve(count);
}

void AwakeQueue::Add(Object& object, uint32_t extra, uint8_t flag)
{
    const int32_t classID = object.GetDynamicClassID();
    m_Buckets[static_cast<int>(BucketOfClass(classID))].push_back({object.GetInstanceID(), classID, extra, flag});
}

void AwakeQueue::AwakeAll(AfterLoadMode mode)
{
    Awake(mode, true);
}

void AwakeQueue::AwakeAllUnsorted(AfterLoadMode mode)
{
    Awake(mode, false);
}

void AwakeQueue::Awake(AfterLoadMode mode, bool sorted)
{
    for (Bucket index : kProcessingOrder)
    {
        std::vector<Item>& bucket = m_Buckets[static_cast<int>(index)];
        // IDs are compared as signed numbers, so negative ones run before positive ones. Entries
        // with the same ID keep the order they were added in, and each gets its call.
        if (sorted)
            std::stable_sort(bucket.begin(), bucket.end(),
                             [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        // A hook must not add to this queue: a growing bucket would invalidate the iteration.
        for (const Item& item : bucket)
        {
            // Resolved as a reference: a file object destroyed since it was added is read again.
            Object* object = PPtrDetail::ResolveInstanceID(item.instanceID);
            if (object != nullptr)
                object->AfterLoad(mode);
        }
    }
}

void CallAfterLoad(Object& object, AfterLoadMode mode)
{
    object.AfterLoad(mode);
}

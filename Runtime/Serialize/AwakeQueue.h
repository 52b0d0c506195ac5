#pragma once
// AwakeQueue: runs the AfterLoad hooks of a batch of objects (read by the loading thread, or copied by cloning) in
// an order in which what they depend on is ready: assets and other data first, then rigid bodies, then game
// objects and their other components, then terrain data, scripts last.

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
enum class AfterLoadMode : int32_t;

class AwakeQueue
{
public:
    /// An entry of the queue; the extra word and the flag belong to the caller.
    struct Item
    {
        int32_t instanceID;
        int32_t classID;
        uint32_t extra;
        uint8_t flag;
    };

    /// Buckets by class: data objects, game objects and components, terrain data, scripts, rigid bodies.
    enum class Bucket : int32_t
    {
        Assets = 0,
        Components = 1,
        TerrainData = 2,
        Scripts = 3,
        Rigidbodies = 4,
    };
    static constexpr int kBucketCount = 5;

    /// Reserves room for `count` items in every bucket.
    void Reserve(size_t count);
    void Add(Object& object, uint32_t extra = 0, uint8_t flag = 0);
    /// Each bucket in processing order, by ascending instance ID: every object that still exists, or can be loaded
    /// again from its file, gets AfterLoad(mode).
    void AwakeAll(AfterLoadMode mode);
    /// The same in the order the objects were added within each bucket.
    void AwakeAllUnsorted(AfterLoadMode mode);

    static Bucket BucketOfClass(int32_t classID);
    const std::vector<Item>& GetBucket(Bucket bucket) const { return m_Buckets[static_cast<int>(bucket)]; }

private:
    void Awake(AfterLoadMode mode, bool sorted);

    std::vector<Item> m_Buckets[kBucketCount];
};

/// Runs the object's AfterLoad with the mode.
void CallAfterLoad(Object& object, AfterLoadMode mode);

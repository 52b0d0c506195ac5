// Opens the input as an object file and reads every object of it through its class's transfer, then checks that
// what was read writes and reads back unchanged.

#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/RemapFunctors.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileFuzzSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
    constexpr size_t kMaximumObjectsRead = 256;
    constexpr int32_t kFirstInstanceID = 1000000;

    /// References inside the file resolve to the instance IDs its objects are read under.
    class FuzzResolver : public FileReferenceResolver
    {
    public:
        int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) override
        {
            if (fileID != 0 || pathID < 0 || pathID > 1 << 20)
                return 0;
            return kFirstInstanceID + 2 * pathID;
        }
        void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            fileID = 0;
            pathID = instanceID > kFirstInstanceID ? (instanceID - kFirstInstanceID) / 2 : 0;
        }
        bool IsFileBacked(int32_t instanceID) override { return instanceID > kFirstInstanceID; }
    };

    void CheckRewriteIsStable(Object& object)
    {
        std::vector<uint8_t> first;
        WriteObjectToMemory(object, first, 0);
        Object* copy = Object::CreateByClassID(object.GetDynamicClassID());
        if (copy == nullptr)
            std::abort();
        if (!ReadObjectFromMemory(*copy, first, 0))
            std::abort(); // the read of freshly written bytes must consume them exactly
        std::vector<uint8_t> second;
        WriteObjectToMemory(*copy, second, 0);
        if (second != first)
            std::abort();
        Object::DeleteWithAllocator(copy);
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The engine's classes, and a stand-in for every class of the table that has no code yet.
    ObjectTest::StartClassRegistry();
    static FuzzResolver s_Resolver;
    SetFileReferenceResolver(&s_Resolver);

    // The reader wants 102400-byte blocks; the input is one contiguous run of them.
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size(); at += MemoryCacherReadBlocks::kBlockSize)
        blocks.push_back(bytes.data() + at);

    SerializedFile file;
    if (!file.InitFromMemory(blocks, bytes.size(), 0, 0))
        return 0;

    std::vector<Object*> objects;
    const std::vector<ObjectTableEntry>& table = file.GetObjectTable();
    for (size_t i = 0; i < table.size() && objects.size() < kMaximumObjectsRead; i++)
    {
        Object* object = nullptr;
        const int32_t instanceID = kFirstInstanceID + 2 * static_cast<int32_t>(objects.size() + 1) + (1 << 22);
        file.ReadObject(table[i].pathID, instanceID, ObjectCreationMode::Normal, false, object);
        if (object != nullptr)
            objects.push_back(object);
    }

    for (Object* object : objects)
    {
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        CheckRewriteIsStable(*object);
        RemapObjectReferences(*object, {}, RemapFunctorVectorMap::kClearUnpersistent);
    }
    for (Object* object : objects)
        Object::DeleteWithAllocator(object);
    return 0;
}

/*
 * Builds small object files in memory from live engine objects and returns them as named byte
 * arrays. MakeSeeds starts the class registry and then works in one block per seed: a SeedResolver
 * installs itself as the global resolver, its map gives the objects their file and path IDs,
 * AddObject hands them to a SerializedFileWriter, and the finish lambda stores the written bytes.
 * Within a block the map must be filled before objects are added, and the objects are deleted once
 * the file is written. The empty seed needs neither resolver nor objects.
 */
#pragma once
// Shared by the object-file fuzzer and its seed test: the small files the writer makes as seeds
// (Runtime/Serialize/FuzzCorpus/SerializedFile/). The seed test fails when a change of the writer or of a class's
// fields makes the committed seeds stale; FENRA_WRITE_FUZZ_SEEDS=1 rewrites them.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/SerializedFileWriter.h"

#include <map>
#include <string>
#include <vector>

namespace SerializedFileFuzz
{
    /// Writes references between the objects of one file as (0, path ID), and to a few outside objects as
    /// (1, path ID).
    class SeedResolver : public FileReferenceResolver
    {
    public:
        // Registration is global, and the destructor sets it to null without restoring an earlier
        // resolver, so the lifetimes of two of these must not overlap. MakeSeeds gives each its
        // own block.
        SeedResolver() { SetFileReferenceResolver(this); }
        ~SeedResolver() override { SetFileReferenceResolver(nullptr); }
        int32_t FileReferenceToInstanceID(int32_t, int32_t) override { return 0; }
        // An object missing from the map is written as (0, 0). Path IDs start at 1, so this pair
        // cannot name a stored object.
        void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            const auto found = references.find(instanceID);
            fileID = found != references.end() ? found->second.first : 0;
            pathID = found != references.end() ? found->second.second : 0;
        }
        bool IsFileBacked(int32_t) override { return true; }

        // Maps an instance ID to (file ID, path ID). File ID 0 is the file being written; a file
        // ID n above 0 names its external reference n - 1.
        std::map<int32_t, std::pair<int32_t, int32_t>> references;
    };

    struct Seed
    {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    // The path ID comes from the resolver's map, so the object's table entry agrees with the
    // references other objects hold to it. For an object not in the map, operator[] adds (0, 0),
    // and the writer refuses path ID 0. The file ID is not looked at, so pass only objects that
    // belong in this file.
    inline void AddObject(SerializedFileWriter& writer, SeedResolver& resolver, Object& object)
    {
        writer.AddObject(resolver.references[object.GetInstanceID()].second,
                         static_cast<int16_t>(object.GetDynamicClassID()),
                         [&](BinaryWriteTransfer& transfer) { object.TransferWrite(transfer); });
    }

    /// The seeds: an empty file, a game object with its components, the tag manager, and objects referring into
    /// another file.
    inline std::vector<Seed> MakeSeeds()
    {
        // CreateByClassID below depends on the registry, so it has to be started first.
        ObjectTest::StartClassRegistry();
        std::vector<Seed> seeds;
        auto finish = [&](const char* name, SerializedFileWriter& writer)
        {
            Seed seed{name, {}};
            writer.WriteToMemory(seed.bytes);
            seeds.push_back(std::move(seed));
        };

        {
            SerializedFileWriter writer;
            finish("empty", writer);
        }
        {
            SeedResolver resolver;
            auto* gameObject = static_cast<Fenra::GameObject*>(Object::CreateByClassID(Fenra::GameObject::kClassID));
            gameObject->SetName("Walker");
            gameObject->SetLayer(8);
            auto* first = static_cast<Fenra::Component*>(Object::CreateByClassID(Fenra::Component::kClassID));
            auto* second = static_cast<Fenra::Component*>(Object::CreateByClassID(Fenra::Component::kClassID));
            gameObject->AddComponentInternal(first);
            gameObject->AddComponentInternal(second);
            // Assigned before the first write, since an object may refer to one written later: the
            // game object goes out first, while its components have path IDs 2 and 3.
            resolver.references = {{gameObject->GetInstanceID(), {0, 1}},
                                   {first->GetInstanceID(), {0, 2}},
                                   {second->GetInstanceID(), {0, 3}}};
            SerializedFileWriter writer;
            for (Object* object :
                 {static_cast<Object*>(gameObject), static_cast<Object*>(first), static_cast<Object*>(second)})
                AddObject(writer, resolver, *object);
            finish("game-object", writer);
            for (Object* object :
                 {static_cast<Object*>(first), static_cast<Object*>(second), static_cast<Object*>(gameObject)})
                Object::DeleteWithAllocator(object);
        }
        {
            SeedResolver resolver;
            Object* tags = Object::CreateByClassID(TagManager::kClassID);
            resolver.references = {{tags->GetInstanceID(), {0, 1}}};
            SerializedFileWriter writer;
            AddObject(writer, resolver, *tags);
            finish("tag-manager", writer);
            Object::DeleteWithAllocator(tags);
        }
        {
            SeedResolver resolver;
            auto* gameObject = static_cast<Fenra::GameObject*>(Object::CreateByClassID(Fenra::GameObject::kClassID));
            auto* component = static_cast<Fenra::Component*>(Object::CreateByClassID(Fenra::Component::kClassID));
            gameObject->AddComponentInternal(component);
            Object* plain = Object::CreateByClassID(18);
            // The game object lives in the other file; this file holds its component.
            resolver.references = {{gameObject->GetInstanceID(), {1, 7}},
                                   {component->GetInstanceID(), {0, 2}},
                                   {plain->GetInstanceID(), {0, 5}}};
            SerializedFileWriter writer;
            AddObject(writer, resolver, *component);
            AddObject(writer, resolver, *plain);
            // This is the first reference added, so file ID 1 names it, and (1, 7) above means
            // path ID 7 in sharedassets0.assets. The game object is created for the component to
            // belong to, but is not added to the writer.
            ExternalReference shared;
            shared.pathName = "sharedassets0.assets";
            shared.guid[0] = 0x01234567;
            shared.type = 2;
            writer.AddExternalReference(shared);
            finish("external-references", writer);
            for (Object* object : {static_cast<Object*>(component), plain, static_cast<Object*>(gameObject)})
                Object::DeleteWithAllocator(object);
        }
        {
            // A sound asset holding a few frames of 8-bit WAV.
            SeedResolver resolver;
            auto* clip = static_cast<AudioClip*>(Object::CreateByClassID(AudioClip::kClassID));
            clip->SetName("Click");
            clip->SetType(20);
            clip->SetStreamMode(1);
            clip->SetAudioData({'R', 'I', 'F', 'F', 40,  0,   0,   0,   'W',  'A',  'V', 'E', 'f',  'm',  't', ' ',
                                16,  0,   0,   0,   1,   0,   1,   0,   0x44, 0xAC, 0,   0,   0x44, 0xAC, 0,   0,
                                1,   0,   8,   0,   'd', 'a', 't', 'a', 4,    0,    0,   0,   128,  200,  128, 56});
            resolver.references = {{clip->GetInstanceID(), {0, 1}}};
            SerializedFileWriter writer;
            AddObject(writer, resolver, *clip);
            finish("audio-clip", writer);
            Object::DeleteWithAllocator(clip);
        }
        return seeds;
    }
} // namespace SerializedFileFuzz

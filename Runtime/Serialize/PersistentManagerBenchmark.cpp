// Loading a typical level through the persistent manager: 800 game objects, each with a transform, a mesh filter, a
// mesh renderer and a script behaviour (4,000 objects), in parents of eight, read the way a level switch reads its
// file (one range of instance IDs, then integration of every object). Every iteration also reads the same file's
// bytes and copies them once; "vs_raw" = raw time / load time in the same run, "objects_per_s" the objects loaded.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/FileReadBenchmarkSupport.h"
#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{
    // The end of the benchmark compares this with the number of game objects deleted after an
    // iteration, so it is also the expected result of a load.
    constexpr int kGameObjects = 800;
    // A parent and its seven children make a group of eight, so the 800 game objects form 100
    // groups whose parents are at i = 0, 8, 16 and so on up to 792.
    constexpr int kChildrenPerParent = 7;
    // Serves both as the file's name in the temporary folder and as the path handed to the
    // manager, which must agree for the level to be found.
    constexpr const char* kLevelName = "level.bench";

    /// Names every object of the level by its own path ID while the level is written.
    class LevelResolver : public FileReferenceResolver
    {
    public:
        // Keeps a reference, not a copy: the map must outlive the resolver.
        explicit LevelResolver(const std::unordered_map<int32_t, int32_t>& pathIDs) : m_PathIDs(pathIDs) {}
        // The resolver is only installed while the level is written, so the reading direction has
        // nothing to look up.
        int32_t FileReferenceToInstanceID(int32_t, int32_t) override { return 0; }
        void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
        {
            // File ID 0 is the file being written itself. An object outside the map is written as
            // the pair (0, 0), and path ID 0 is given to no object of the level.
            const auto found = m_PathIDs.find(instanceID);
            fileID = 0;
            pathID = found != m_PathIDs.end() ? found->second : 0;
        }
        bool IsFileBacked(int32_t instanceID) override { return m_PathIDs.count(instanceID) != 0; }

    private:
        const std::unordered_map<int32_t, int32_t>& m_PathIDs;
    };

    /// The level's file in a folder of its own (the manager's base directory), written once per process.
    class LevelFile
    {
    public:
        LevelFile()
        {
            // The process ID keeps two runs at the same time from sharing a folder, which each of
            // them removes at its end.
            m_Folder = std::filesystem::temp_directory_path() / ("fenra-level-benchmark-" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_Folder);
            m_Path = (m_Folder / kLevelName).string();

            std::vector<Object*> objects;
            std::vector<Fenra::GameObject*> gameObjects;
            // Carries the current group's parent from one pass of the loop to the next; i = 0 sets
            // it before any child needs it.
            Transform* parent = nullptr;
            for (int i = 0; i < kGameObjects; i++)
            {
                auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
                gameObject->SetName(("Piece " + std::to_string(i)).c_str());
                auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
                auto* filter = ObjectTest::Create<MeshFilter>(MeshFilter::kClassID);
                auto* renderer = ObjectTest::Create<MeshRenderer>(MeshRenderer::kClassID);
                auto* behaviour = ObjectTest::Create<MonoBehaviour>(MonoBehaviour::kClassID);
                renderer->SetMaterialCount(1);
                for (Fenra::Component* component :
                     std::initializer_list<Fenra::Component*>{transform, filter, renderer, behaviour})
                    gameObject->AddComponentInternal(component);
                transform->SetLocalPosition(Vector3f(float(i % 8), 0, float(i / 8)));
                // With groups of eight, i = 8 starts a new group and i = 9 to 15 are attached to
                // its transform.
                if (i % (kChildrenPerParent + 1) == 0)
                    parent = transform;
                else
                    transform->SetParent(parent, false);
                // The order here decides the path IDs: game object i gets 5 * i + 1 and its
                // components the next four, so i = 2 takes 11 to 15.
                objects.insert(objects.end(), {gameObject, transform, filter, renderer, behaviour});
                gameObjects.push_back(gameObject);
            }

            // Every path ID is assigned before the first object is written, because an object may
            // refer to one that comes later in the list.
            std::unordered_map<int32_t, int32_t> pathIDs;
            for (size_t i = 0; i < objects.size(); i++)
                pathIDs[objects[i]->GetInstanceID()] = static_cast<int32_t>(i + 1);
            {
                FileReferenceResolver* previous = GetFileReferenceResolver();
                LevelResolver resolver(pathIDs);
                SetFileReferenceResolver(&resolver);
                SerializedFileWriter writer;
                for (size_t i = 0; i < objects.size(); i++)
                {
                    Object* object = objects[i];
                    // The path ID must be the one the map holds for this object, or references to
                    // it would name another. The lambda copies the pointer, so it does not depend
                    // on the loop variable.
                    writer.AddObject(static_cast<int32_t>(i + 1), static_cast<int16_t>(object->GetDynamicClassID()),
                                     [object](BinaryWriteTransfer& transfer) { object->TransferWrite(transfer); });
                }
                const bool written = writer.WriteToFile(m_Path);
                // The previous resolver goes back before the local one is destroyed at the end of
                // this block, and before the failure check.
                SetFileReferenceResolver(previous);
                if (!written)
                {
                    std::fprintf(stderr, "could not write %s\n", m_Path.c_str());
                    std::abort();
                }
            }
            m_ObjectCount = static_cast<int>(objects.size());
            m_Size = std::filesystem::file_size(m_Path);
            // The source objects go once the file is written, so they are not mistaken for objects
            // that existed before the benchmark.
            for (Fenra::GameObject* gameObject : gameObjects)
                DeleteGameObjectAndComponents(*gameObject);
        }
        ~LevelFile() { std::filesystem::remove_all(m_Folder); }

        std::string Folder() const { return m_Folder.string(); }
        const std::string& Path() const { return m_Path; }
        uint64_t Size() const { return m_Size; }
        int ObjectCount() const { return m_ObjectCount; }

    private:
        std::filesystem::path m_Folder;
        std::string m_Path;
        uint64_t m_Size = 0;
        int m_ObjectCount = 0;
    };

    /// Instance IDs of the game objects that exist now: those another benchmark of the process keeps.
    std::unordered_set<int32_t> ExistingGameObjects()
    {
        std::vector<int32_t> instanceIDs;
        Object::FindAllDerivedObjects(Fenra::GameObject::kClassID, &instanceIDs);
        return {instanceIDs.begin(), instanceIDs.end()};
    }

    /// Deletes the level's objects between iterations, leaving those that were there before it; answers how many
    /// game objects the level had.
    size_t DeleteLoadedLevel(const std::unordered_set<int32_t>& kept)
    {
        std::vector<Object*> gameObjects;
        // The pointers are collected first and deleted afterwards, so deleting does not disturb
        // the search.
        Object::FindAllDerivedObjectPointers(Fenra::GameObject::kClassID, gameObjects);
        size_t deleted = 0;
        for (Object* object : gameObjects)
        {
            if (kept.count(object->GetInstanceID()) != 0)
                continue;
            DeleteGameObjectAndComponents(*static_cast<Fenra::GameObject*>(object));
            ++deleted;
        }
        return deleted;
    }

    using Clock = std::chrono::steady_clock;

    void BM_LoadTypicalLevel(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        // Static, so repeated calls of this function share one file. The class registry has to be
        // started first, since the constructor creates objects.
        static const LevelFile s_Level;
        SetBaseDirectory(s_Level.Folder());
        std::vector<char> buffer(s_Level.Size());
        std::vector<char> copy(s_Level.Size());
        double rawSeconds = 0;
        double loadSeconds = 0;
        size_t loaded = 0;
        const std::unordered_set<int32_t> kept = ExistingGameObjects();
        {
            // The block ends the manager's life with each call, as only one may exist at a time.
            PathNamePersistentManager manager(2);
            for (auto _ : state)
            {
                const Clock::time_point start = Clock::now();
                benchmark::DoNotOptimize(FileReadBenchmark::ReadRawAndCopy(s_Level.Path(), buffer, copy));
                const Clock::time_point middle = Clock::now();
                // Count -1 with null lists reads every object. The same thread plays the loading
                // thread here and the main thread in the next call, so nothing waits between them.
                manager.LoadFileCompletelyThreaded(kLevelName, nullptr, nullptr, -1, true);
                manager.IntegrateAllThreadedObjects();
                // Closing the file makes the next iteration open it again, so opening and closing
                // both count in the load time.
                manager.UnloadStream(kLevelName);
                const Clock::time_point end = Clock::now();
                rawSeconds += std::chrono::duration<double>(middle - start).count();
                loadSeconds += std::chrono::duration<double>(end - middle).count();
                state.SetIterationTime(std::chrono::duration<double>(end - middle).count());

                // Runs after the end time is taken, so deletion is not measured. The value is
                // overwritten each time: the check below sees the last iteration only.
                loaded = DeleteLoadedLevel(kept);
            }
        }
        SetBaseDirectory("");
        if (loaded != static_cast<size_t>(kGameObjects))
            state.SkipWithError("the level did not load all of its game objects");
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s_Level.Size()));
        state.counters["objects"] = s_Level.ObjectCount();
        // Guards both divisions when no load was timed.
        if (loadSeconds > 0)
        {
            state.counters["objects_per_s"] =
                static_cast<double>(state.iterations() * s_Level.ObjectCount()) / loadSeconds;
            // A raw time of 2 ms against a load of 10 ms gives 0.2; higher is better.
            state.counters["vs_raw"] = rawSeconds / loadSeconds;
        }
    }
    // Manual time makes the benchmark report the load alone, without the raw read and the deletion
    // that share its loop.
    BENCHMARK(BM_LoadTypicalLevel)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

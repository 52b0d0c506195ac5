// Building a data folder from a source tree of 1000 objects (500 game objects with their transforms), against writing
// the same objects straight from engine objects with the engine's writer, measured in the same run. "vs_native" =
// native time / build time (1 would be as fast as the engine writing objects it already holds). The second benchmark is
// the build the game's build runs when nothing changed: "vs_build" = full in-memory build time / unchanged rebuild
// time.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
    // Each game object comes with one transform, so the source tree and the "objects" counters
    // come to 2 * 500 = 1000.
    constexpr int kGameObjects = 500;

    /// An empty folder of this process under the temporary folder. (The tests' TemporaryFolder reports through the
    /// test framework, which benchmarks do not link.)
    std::string EmptyFolder(const std::string& name)
    {
        // The process ID keeps two runs at the same time out of each other's folders, and the name
        // keeps the source tree and the data folder of one run apart.
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("fenra-build-benchmark-" + std::to_string(::getpid()) + "-" + name);
        // Process IDs come round again, so a folder of the same name may be left from an earlier
        // run. Removing a path that does not exist is no error.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder.string();
    }

    void Write(const std::string& folder, const std::string& name, const std::string& text)
    {
        // Binary mode writes the line ends exactly as given. The stream is a temporary, so the
        // file is flushed and closed by the end of this statement and complete when the function
        // returns.
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }

    /// The source tree, written once per process.
    const std::string& Sources()
    {
        // The initialiser of a function's static runs once, at the first call. Both benchmarks
        // therefore read the same tree, whichever of them runs first or alone.
        static const std::string s_Sources = []
        {
            const std::string folder = EmptyFolder("sources");
            Write(folder, "ProjectSettings.yaml",
                  "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scene.yaml\"]\n");
            std::string scene = "objects:\n";
            for (int i = 0; i < kGameObjects; i++)
            {
                // Pair i takes the ids 2i + 1 and 2i + 2, so the ids run from 1 to 1000 without a
                // gap: i = 3 gives game object 7 and transform 8. WriteNatively numbers its path
                // IDs the same way.
                const int gameObject = 2 * i + 1;
                const int transform = 2 * i + 2;
                // The 4 in the component list is the class ID of Transform. The layer wraps at 32,
                // so object 31 is on layer 31 and object 32 on layer 0 again.
                scene += "  - class: GameObject\n    id: " + std::to_string(gameObject) + "\n    m_Name: \"Object " +
                         std::to_string(i) + "\"\n    m_Component: [{first: 4, second: " + std::to_string(transform) +
                         "}]\n    m_Layer: " + std::to_string(i % 32) + "\n    m_IsActive: 1\n";
                scene += "  - class: Transform\n    id: " + std::to_string(transform) +
                         "\n    m_GameObject: " + std::to_string(gameObject) + "\n";
            }
            Write(folder, "Scene.yaml", scene);
            return folder;
        }();
        return s_Sources;
    }

    /// The floor: the same objects, already in memory, written by the engine.
    size_t WriteNatively(std::vector<Fenra::GameObject*>& gameObjects, std::vector<Transform*>& transforms)
    {
        SerializedFileWriter writer;
        for (int i = 0; i < kGameObjects; i++)
        {
            writer.AddObject(2 * i + 1, Fenra::GameObject::kClassID,
                             [&](BinaryWriteTransfer& transfer) { gameObjects[i]->TransferWrite(transfer); });
            writer.AddObject(2 * i + 2, Transform::kClassID,
                             [&](BinaryWriteTransfer& transfer) { transforms[i]->TransferWrite(transfer); });
        }
        std::vector<uint8_t> bytes;
        writer.WriteToMemory(bytes);
        // The size is returned so that the caller has a result to pass to DoNotOptimize, which
        // keeps the compiler from dropping the work being timed.
        return bytes.size();
    }

    using Clock = std::chrono::steady_clock;

    double Seconds(Clock::time_point start, Clock::time_point end)
    {
        return std::chrono::duration<double>(end - start).count();
    }

    void BM_BuildDataFolderOf1000Objects(benchmark::State& state)
    {
        // The registry has to be up before the loop below creates engine objects by class ID.
        ObjectTest::StartClassRegistry();
        const std::string root = Sources();
        std::vector<Fenra::GameObject*> gameObjects;
        std::vector<Transform*> transforms;
        // The engine objects are made before any timing starts, so the native time covers only
        // writing them, not creating them.
        for (int i = 0; i < kGameObjects; i++)
        {
            gameObjects.push_back(ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID));
            gameObjects.back()->SetName(("Object " + std::to_string(i)).c_str());
            transforms.push_back(ObjectTest::Create<Transform>(Transform::kClassID));
        }
        double nativeSeconds = 0;
        double buildSeconds = 0;
        // Every iteration times both ways back to back, so a slow spell of the machine tends to
        // touch both sides of the ratio. Only the build's share is reported as the iteration's
        // time.
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(WriteNatively(gameObjects, transforms));
            const Clock::time_point middle = Clock::now();
            // A new catalog for each iteration, so that nothing one build leaves in it can shorten
            // the next.
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            std::vector<OutputFile> files;
            // The empty string means no built-in resources. A failed build stops the whole run,
            // since the time of a build that gave up early would say nothing.
            if (!BuildDataFolderFiles(root, std::string(), catalog, diagnostics, files))
            {
                std::fputs(diagnostics.FormatAll().c_str(), stderr);
                std::abort();
            }
            // Taken while the catalog and the files are still alive, so freeing them is not part
            // of the build time.
            const Clock::time_point end = Clock::now();
            nativeSeconds += Seconds(start, middle);
            buildSeconds += Seconds(middle, end);
            state.SetIterationTime(Seconds(middle, end));
        }
        for (Object* object : gameObjects)
            Object::DeleteWithAllocator(object);
        for (Object* object : transforms)
            Object::DeleteWithAllocator(object);
        state.counters["objects"] = 2 * kGameObjects;
        // The totals of all iterations are divided, not the ratios averaged: 2 ms native against 8
        // ms of building gives 0.25.
        if (buildSeconds > 0)
            state.counters["vs_native"] = nativeSeconds / buildSeconds;
    }
    // Without manual time the library would count the whole loop body, the native writing
    // included.
    BENCHMARK(BM_BuildDataFolderOf1000Objects)->UseManualTime()->Unit(benchmark::kMillisecond);

    void BM_RebuildUnchangedDataFolderOf1000Objects(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        const std::string data = EmptyFolder("data");
        DataFolderOptions options;
        options.sourceRoot = Sources();
        options.dataFolder = data;
        {
            // This first build is not timed. It fills the data folder so that the timed builds
            // find every file up to date, and the block drops its catalog before they start.
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            if (!BuildDataFolder(options, catalog, diagnostics, report))
            {
                std::fputs(diagnostics.FormatAll().c_str(), stderr);
                std::abort();
            }
        }
        double fullSeconds = 0;
        double unchangedSeconds = 0;
        for (auto _ : state)
        {
            const Clock::time_point start = Clock::now();
            {
                // The block ends before the middle time is taken, so freeing this build's catalog
                // and files counts towards the full build and not towards the rebuild.
                ClassCatalog catalog;
                BuildDiagnostics diagnostics;
                std::vector<OutputFile> files;
                benchmark::DoNotOptimize(
                    BuildDataFolderFiles(options.sourceRoot, std::string(), catalog, diagnostics, files));
            }
            const Clock::time_point middle = Clock::now();
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            // An empty list of written files proves that the unchanged case was really the one
            // measured. A single rewritten file stops the run.
            if (!BuildDataFolder(options, catalog, diagnostics, report) || !report.written.empty())
                std::abort();
            const Clock::time_point end = Clock::now();
            fullSeconds += Seconds(start, middle);
            unchangedSeconds += Seconds(middle, end);
            state.SetIterationTime(Seconds(middle, end));
        }
        state.counters["objects"] = 2 * kGameObjects;
        // Above 1 the rebuild is the faster one: 40 ms for the full build against 10 ms for the
        // rebuild gives 4.
        if (unchangedSeconds > 0)
            state.counters["vs_build"] = fullSeconds / unchangedSeconds;
        // With an error code the removal cannot throw, so a folder that will not go away does not
        // spoil the finished measurement. The source tree is left in place, because Sources hands
        // out its path for the whole process.
        std::error_code ignored;
        std::filesystem::remove_all(data, ignored);
    }
    BENCHMARK(BM_RebuildUnchangedDataFolderOf1000Objects)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

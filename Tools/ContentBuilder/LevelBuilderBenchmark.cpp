// Building 61 levels from their text descriptions against building the same scenes written out as placed prefab
// instances, measured in the same run: "vs_yaml" = instance-tree build time / level-tree build time (1: the level
// step costs nothing). The second benchmark is the rebuild of the level tree when nothing changed: "vs_build" = full
// in-memory build time / unchanged rebuild time.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/LevelBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
    /// A folder of this process under the temporary folder, removed with its contents (the tests' TemporaryFolder
    /// reports through the test framework, which benchmarks do not link).
    class BenchmarkFolder
    {
    public:
        // The process id and a counter make up the name, so two folders of one process, or of two
        // processes running at once, never share a path. What an earlier process with the same id
        // may have left there is removed first, so that the folder starts empty.
        BenchmarkFolder()
        {
            static int s_Counter = 0;
            m_Path = (std::filesystem::temp_directory_path() /
                      ("fenra-level-benchmark-" + std::to_string(::getpid()) + "-" + std::to_string(s_Counter++)))
                         .string();
            std::filesystem::remove_all(m_Path);
            std::filesystem::create_directories(m_Path);
        }
        ~BenchmarkFolder()
        {
            // The overload that takes an error code keeps a failed removal from throwing out of
            // the destructor, which would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(m_Path, ignored);
        }
        // The destructor removes the folder on disk, so a copy going out of scope would take the
        // files away from the object it was copied from.
        BenchmarkFolder(const BenchmarkFolder&) = delete;
        BenchmarkFolder& operator=(const BenchmarkFolder&) = delete;

        const std::string& Path() const { return m_Path; }
        // Makes the parent folders first, so a name such as "Levels/Board-1.level" needs no
        // preparation. Binary mode keeps the line ends as given, and the unnamed stream is flushed
        // and closed at the end of its statement, so the file can be read as soon as this returns.
        void Write(const std::string& name, const std::string& text) const
        {
            const std::filesystem::path path = std::filesystem::path(m_Path) / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << text;
        }

    private:
        std::string m_Path;
    };

    // Both trees and both "levels" counters follow this number, but the benchmark names spell out
    // 61 and have to be changed with it.
    constexpr int kLevels = 61;

    const char* const kPieceTable = R"(frame: Prefabs/Frame.yaml
pieces:
  FloorTile: {prefab: Prefabs/Piece.yaml, glyph: ".", floor: own}
  Fence: {prefab: Prefabs/Piece.yaml, wall: true}
  Block: {prefab: Prefabs/Piece.yaml, glyph: "#", floor: none, cell: close}
)";

    const char* const kPiece = R"(objects:
  - {class: GameObject, id: 1, m_Name: "Piece", m_Component: [2], m_IsActive: 1}
  - {class: Transform, id: 2, m_GameObject: 1}
)";

    const char* const kFrame = R"(objects:
  - {class: GameObject, id: 1, m_Name: "Main Camera", m_Component: [2, 3], m_IsActive: 1}
  - {class: Transform, id: 2, m_GameObject: 1}
  - {class: Camera, id: 3, m_GameObject: 1}
  - {class: GameObject, id: 10, m_Name: "Board Plane", m_Component: [11, 12], m_IsActive: 1}
  - {class: Transform, id: 11, m_GameObject: 10}
  - {class: BoxCollider, id: 12, m_GameObject: 10}
)";

    /// An 8 x 8 board walled around, with a few inner fences and blocks that move with the level number.
    std::string LevelText(int number)
    {
        // A board of n cells a side takes 2n + 1 text lines and columns, here 17 for 8: odd
        // positions hold cells, even ones the edges between them. The remainders below depend on
        // `number`, so the levels differ while each stays the same from run to run.
        std::string text = "grid: |\n";
        for (int line = 0; line < 17; line++)
        {
            text += "  ";
            for (int column = 0; column < 17; column++)
            {
                const bool cellLine = line % 2 == 1;
                const bool cellColumn = column % 2 == 1;
                const bool outer = line == 0 || line == 16 || column == 0 || column == 16;
                // In level 1 the first block of the top cell line is at column 15: 1 * 7 + 15 + 1
                // = 23, which leaves no remainder.
                if (cellLine && cellColumn)
                    text += (line * 7 + column + number) % 23 == 0 ? '#' : '.';
                else if (cellLine)
                    text += outer || (line + column + number) % 11 == 0 ? '|' : ' ';
                else if (cellColumn)
                    text += outer || (line * 3 + column + number) % 13 == 0 ? '-' : ' ';
                else
                    text += '+';
            }
            text += "\n";
        }
        return text;
    }

    // `levels` goes unchanged between the brackets of a YAML list, so it must be quoted names
    // parted by commas. Both trees take their settings and prefabs from here, which leaves the
    // form of the levels as the difference that is measured.
    void WriteCommon(const BenchmarkFolder& folder, const std::string& levels)
    {
        folder.Write("ProjectSettings.yaml",
                     "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [" + levels +
                         "]\n  - class: TagManager\n    id: 2\n    tags: [\"Tabletop\", \"\"]\n");
        folder.Write("Prefabs/Piece.yaml", kPiece);
        folder.Write("Prefabs/Frame.yaml", kFrame);
    }

    /// The levels as descriptions.
    const BenchmarkFolder& LevelTree()
    {
        // Written at the first call and shared by both benchmarks after that. The pointer is never
        // deleted, so the returned reference holds for the whole run.
        static const BenchmarkFolder* s_Tree = []
        {
            auto* folder = new BenchmarkFolder();
            WriteCommon(*folder, "\"Levels/*.level\"");
            folder->Write("Levels/Pieces.yaml", kPieceTable);
            for (int i = 1; i <= kLevels; i++)
                folder->Write("Levels/Board-" + std::to_string(i) + ".level", LevelText(i));
            return folder;
        }();
        return *s_Tree;
    }

    /// The same scenes as the level builder writes them: placed instances.
    const BenchmarkFolder& InstanceTree()
    {
        // The scenes come from the level builder itself, run on the same level texts that
        // LevelTree writes, so both trees describe the same content. Catalog and parsed prefabs
        // are set up once and serve all levels.
        static const BenchmarkFolder* s_Tree = []
        {
            auto* folder = new BenchmarkFolder();
            std::string levels;
            ClassCatalog catalog;
            std::map<std::string, std::unique_ptr<SourceFile>> prefabs;
            for (const auto& [name, text] :
                 {std::pair{"Prefabs/Piece.yaml", kPiece}, std::pair{"Prefabs/Frame.yaml", kFrame}})
            {
                auto file = std::make_unique<SourceFile>();
                file->name = name;
                file->displayPath = name;
                BuildDiagnostics diagnostics;
                ParseSourceText(text, SourceForm::Project, catalog, *file, diagnostics);
                prefabs.emplace(name, std::move(file));
            }
            // The result points into `prefabs`, which keeps the ownership and outlives the loop
            // below; a name that is not one of the two prefabs gives null.
            const SourceLookup find = [&](const std::string& name)
            {
                const auto found = prefabs.find(name);
                return found != prefabs.end() ? found->second.get() : nullptr;
            };
            for (int i = 1; i <= kLevels; i++)
            {
                const std::string name = "Board-" + std::to_string(i);
                std::string scene;
                BuildDiagnostics diagnostics;
                // A level that fails here would leave the two trees with different content and the
                // ratio without meaning, so the run stops with the messages.
                if (!BuildLevelSceneFromText(LevelText(i), "Levels/" + name + ".level", name, kPieceTable, "table",
                                             find, scene, diagnostics))
                {
                    std::fputs(diagnostics.FormatAll().c_str(), stderr);
                    std::abort();
                }
                folder->Write("Scenes/" + name + ".yaml", scene);
                levels += std::string(i > 1 ? ", " : "") + "\"Scenes/" + name + ".yaml\"";
            }
            // The settings have to wait for the loop, as `levels` is complete only now.
            WriteCommon(*folder, levels);
            return folder;
        }();
        return *s_Tree;
    }

    using Clock = std::chrono::steady_clock;

    double LevelSeconds(Clock::time_point start, Clock::time_point end)
    {
        return std::chrono::duration<double>(end - start).count();
    }

    // Catalog and diagnostics are new on each call, so no build profits from what an earlier one
    // has loaded, and the time to set them up counts in every measurement alike.
    void BuildInMemory(const std::string& root)
    {
        ClassCatalog catalog;
        BuildDiagnostics diagnostics;
        std::vector<OutputFile> files;
        if (!BuildDataFolderFiles(root, std::string(), catalog, diagnostics, files))
        {
            std::fputs(diagnostics.FormatAll().c_str(), stderr);
            std::abort();
        }
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(files.data());
    }

    void BM_BuildDataFolderOf61Levels(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        // Both trees are made before the loop, so writing them to disk is not part of the measured
        // time.
        const std::string levels = LevelTree().Path();
        const std::string instances = InstanceTree().Path();
        double levelSeconds = 0;
        double instanceSeconds = 0;
        for (auto _ : state)
        {
            // The two builds run back to back within one iteration, so a slower spell of the
            // machine tends to touch both sides of the ratio. Only the level build is reported as
            // the iteration's time; the instance build shows up in "vs_yaml" alone. With 300 ms
            // for instances and 400 ms for levels the counter reads 0.75.
            const Clock::time_point start = Clock::now();
            BuildInMemory(instances);
            const Clock::time_point middle = Clock::now();
            BuildInMemory(levels);
            const Clock::time_point end = Clock::now();
            instanceSeconds += LevelSeconds(start, middle);
            levelSeconds += LevelSeconds(middle, end);
            state.SetIterationTime(LevelSeconds(middle, end));
        }
        state.counters["levels"] = kLevels;
        if (levelSeconds > 0)
            state.counters["vs_yaml"] = instanceSeconds / levelSeconds;
    }
    BENCHMARK(BM_BuildDataFolderOf61Levels)->UseManualTime()->Unit(benchmark::kMillisecond);

    // The data folder is filled once, untimed, and each iteration then builds into it again from
    // sources nobody has touched.
    void BM_RebuildUnchangedDataFolderOf61Levels(benchmark::State& state)
    {
        ObjectTest::StartClassRegistry();
        const BenchmarkFolder data;
        DataFolderOptions options;
        options.sourceRoot = LevelTree().Path();
        options.dataFolder = data.Path();
        {
            // The block ends the first build's catalog, diagnostics and report, so the timed
            // rebuilds rely on the data folder and not on objects still in memory.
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
            BuildInMemory(options.sourceRoot);
            const Clock::time_point middle = Clock::now();
            ClassCatalog catalog;
            BuildDiagnostics diagnostics;
            CommitReport report;
            // A rebuild that writes even one file is not the unchanged case this benchmark times,
            // so it stops the run instead of giving a false number.
            if (!BuildDataFolder(options, catalog, diagnostics, report) || !report.written.empty())
                std::abort();
            const Clock::time_point end = Clock::now();
            fullSeconds += LevelSeconds(start, middle);
            unchangedSeconds += LevelSeconds(middle, end);
            state.SetIterationTime(LevelSeconds(middle, end));
        }
        state.counters["levels"] = kLevels;
        // The test avoids a division by zero; a value of 20 means that the unchanged rebuild takes
        // a twentieth of the full build.
        if (unchangedSeconds > 0)
            state.counters["vs_build"] = fullSeconds / unchangedSeconds;
    }
    BENCHMARK(BM_RebuildUnchangedDataFolderOf61Levels)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace

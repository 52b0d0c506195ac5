#pragma once
// Test-only helpers for the content tools: writing and building trees of source files, and opening a built object
// file with the engine's own reader. Included by tests, benchmarks and fuzzers only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/OutputCommit.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ContentTest
{
    /// Whether the build reported an error in a file whose path ends so, at that line, with that context and a
    /// message containing `message`.
    inline bool HasError(const BuildDiagnostics& diagnostics, const std::string& fileEnding, int line,
                         const std::string& context, const std::string& message)
    {
        for (const BuildDiagnostic& entry : diagnostics.Entries())
        {
            if (entry.isError && entry.file.ends_with(fileEnding) && entry.line == line && entry.context == context &&
                entry.message.find(message) != std::string::npos)
                return true;
        }
        return false;
    }

    // Helpers that take folders accept the tests' TemporaryFolder (tests/TemporaryFolder.h) as a template parameter,
    // so that this header, which fuzzers and benchmarks include too, needs no test framework.

    /// Writes a source tree: file name below the root -> text.
    template <class Folder> void WriteTree(const Folder& folder, const std::map<std::string, std::string>& files)
    {
        for (const auto& [name, text] : files)
            folder.Write(name, text);
    }

#ifdef FENRA_SOURCE_DIR
    // The game's own sources: only the unit tests know where the source tree is, so fuzzers and benchmarks that
    // include this header go without these.
    /// A file of the game's own sources (under Assets/), empty when it cannot be read.
    inline std::string ReadGameSource(const std::string& name)
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/Assets/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// Adds one of the game's source files with every file it imports to a source tree, under the game's names.
    inline void AddGameSource(std::map<std::string, std::string>& tree, const std::string& name)
    {
        const std::string text = ReadGameSource(name);
        tree[name] = text;
        std::istringstream lines(text);
        std::string line;
        const std::string key = "import: ";
        while (std::getline(lines, line))
        {
            const size_t at = line.find(key);
            if (at == std::string::npos || line.compare(at + key.size(), 1, "{") == 0)
                continue;
            const std::string path = line.substr(at + key.size());
            tree[path] = ReadGameSource(path);
        }
    }

    /// The project settings of a project of one scene, "Scene.yaml".
    inline const char* const kOneSceneSettings =
        "objects:\n  - class: BuildSettings\n    id: 1\n    levels: [\"Scene.yaml\"]\n";

    /// The engine's built-in resources folder of this tree, the one every project is built with.
    inline std::string BuiltinFolder()
    {
        return std::string(FENRA_SOURCE_DIR) + "/BuiltinResources";
    }

    /// A file of the built-in resources folder, empty when it cannot be read.
    inline std::string ReadBuiltinSource(const std::string& name)
    {
        std::ifstream in(BuiltinFolder() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    /// Copies the built-in resources folder into `folder`, so a test can change its list.
    template <class Folder> void CopyBuiltinFolder(const Folder& folder)
    {
        std::filesystem::copy(BuiltinFolder(), folder.Path(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
#endif

    /// Builds the data folder from a source tree with the engine's own classes, and with the built-in resources of
    /// `builtinFolder` (empty: none); the builder's messages, formatted, in `messages`.
    inline bool BuildData(const std::string& sourceRoot, const std::string& dataFolder, std::string& messages,
                          const std::string& builtinFolder = std::string())
    {
        DataFolderOptions options;
        options.sourceRoot = sourceRoot;
        options.dataFolder = dataFolder;
        options.builtinFolder = builtinFolder;
        BuildDiagnostics diagnostics;
        ClassCatalog catalog;
        CommitReport report;
        const bool built = BuildDataFolder(options, catalog, diagnostics, report);
        messages = diagnostics.FormatAll();
        return built;
    }
    template <class Folder>
    bool BuildData(const Folder& sources, const Folder& data, std::string& messages,
                   const std::string& builtinFolder = std::string())
    {
        return BuildData(sources.Path(), data.Path(), messages, builtinFolder);
    }

    /// BuildData in a child process, the builder's messages coming back through a pipe: for tests that go on to
    /// draw, whose leak checker would otherwise trip over the builder's worker threads outliving the build.
    inline bool BuildDataInChild(const std::string& sourceRoot, const std::string& dataFolder, std::string& messages,
                                 const std::string& builtinFolder = std::string())
    {
        int channel[2];
        if (pipe(channel) != 0)
            return false;
        const pid_t child = fork();
        if (child == 0)
        {
            close(channel[0]);
            std::string text;
            const bool built = BuildData(sourceRoot, dataFolder, text, builtinFolder);
            const ssize_t written = write(channel[1], text.data(), text.size());
            _exit(built && written == static_cast<ssize_t>(text.size()) ? 0 : 1);
        }
        close(channel[1]);
        char buffer[4096];
        ssize_t count = 0;
        while ((count = read(channel[0], buffer, sizeof(buffer))) > 0)
            messages.append(buffer, static_cast<size_t>(count));
        close(channel[0]);
        int status = 0;
        return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    template <class Folder>
    bool BuildDataInChild(const Folder& sources, const Folder& data, std::string& messages,
                          const std::string& builtinFolder = std::string())
    {
        return BuildDataInChild(sources.Path(), data.Path(), messages, builtinFolder);
    }

    inline std::vector<uint8_t> ReadBytes(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    /// The objects of one object file read by the engine: each created by its stored class under an instance ID of
    /// its own and filled by the class's read pass, references inside the file resolving to those objects. Objects
    /// of other files resolve to nothing. Destroys the objects at the end of its life.
    class LoadedObjectFile
    {
    public:
        explicit LoadedObjectFile(const std::string& path) : m_FirstInstanceID(NextFirstInstanceID())
        {
            ObjectTest::StartClassRegistry();
            m_Opened = m_File.InitFromFile(path, {}, 16384, 2, 0);
            if (!m_Opened)
                return;
            Resolver resolver(m_FirstInstanceID);
            FileReferenceResolver* previous = GetFileReferenceResolver();
            SetFileReferenceResolver(&resolver);
            for (const ObjectTableEntry& entry : m_File.GetObjectTable())
            {
                Object* object = nullptr;
                m_File.ReadObject(entry.pathID, InstanceIDOf(entry.pathID), ObjectCreationMode::Normal, true, object);
                m_Objects[entry.pathID] = object;
            }
            SetFileReferenceResolver(previous);
        }
        ~LoadedObjectFile()
        {
            for (auto& [pathID, object] : m_Objects)
            {
                if (object != nullptr)
                    Object::DeleteWithAllocator(object);
            }
        }
        LoadedObjectFile(const LoadedObjectFile&) = delete;
        LoadedObjectFile& operator=(const LoadedObjectFile&) = delete;

        bool IsOpen() const { return m_Opened; }
        const SerializedFile& File() const { return m_File; }
        template <class T = Object> T* Get(int32_t pathID) const
        {
            const auto found = m_Objects.find(pathID);
            if (found == m_Objects.end() || found->second == nullptr ||
                !found->second->IsDerivedFromClassID(T::kClassID))
                return nullptr;
            return static_cast<T*>(found->second);
        }
        /// The object of class T (or derived) with the lowest path ID, or null.
        template <class T> T* FindFirst() const
        {
            for (const auto& [pathID, object] : m_Objects)
            {
                if (T* found = Get<T>(pathID))
                    return found;
            }
            return nullptr;
        }
        int32_t InstanceIDOf(int32_t pathID) const { return m_FirstInstanceID + 2 * pathID; }

    private:
        static constexpr int32_t kFirstInstanceID = 2000000;
        /// Each file open at once has instance IDs of its own, for path IDs below 2^20.
        static constexpr int32_t kInstanceIDsPerFile = 2 << 20;
        static int32_t NextFirstInstanceID()
        {
            static std::atomic<int32_t> s_Files{0};
            return kFirstInstanceID + (s_Files++ % 256) * kInstanceIDsPerFile;
        }

        class Resolver : public FileReferenceResolver
        {
        public:
            explicit Resolver(int32_t first) : m_First(first) {}
            int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) override
            {
                return fileID == 0 && pathID > 0 && pathID < kInstanceIDsPerFile / 2 ? m_First + 2 * pathID : 0;
            }
            void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override
            {
                fileID = 0;
                pathID = IsFileBacked(instanceID) ? (instanceID - m_First) / 2 : 0;
            }
            bool IsFileBacked(int32_t instanceID) override
            {
                return instanceID > m_First && instanceID < m_First + kInstanceIDsPerFile;
            }

        private:
            int32_t m_First;
        };

        const int32_t m_FirstInstanceID;
        SerializedFile m_File;
        bool m_Opened = false;
        std::map<int32_t, Object*> m_Objects;
    };
} // namespace ContentTest

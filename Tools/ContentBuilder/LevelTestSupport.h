#pragma once
// Test-only helpers for the level builder: the fixture project of LevelFixtures/Tree (prefabs, scripts of the
// managed tests' assembly, a piece table), built with levels of a test's own, and the built scenes read back
// through the object dump.

#include "Runtime/Misc/LoadingServices.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace LevelTest
{
    inline std::vector<std::string> TestAssemblies()
    {
        const std::string managed = std::string(FENRA_MANAGED_TEST_DATA) + "/Managed/";
        return {managed + "FenraEngine.dll", managed + "FenraEngineTests.dll"};
    }

    /// The engine's assembly and the game's, which the game's prefabs name: the game's is built beside the
    /// engine's, in <build>/Data/Managed, two folders above the managed tests' data folder.
    inline std::vector<std::string> GameAssemblies()
    {
        const std::filesystem::path managed =
            (std::filesystem::path(FENRA_MANAGED_TEST_DATA) / "../../../Data/Managed").lexically_normal();
        return {(managed / "FenraEngine.dll").string(), (managed / "Game.dll").string()};
    }

    /// The fixture projects beside this file: "Tree" and "Player".
    inline std::filesystem::path FixtureTree(const char* name = "Tree")
    {
        return std::filesystem::path(FENRA_SOURCE_DIR) / "Tools" / "ContentBuilder" / "LevelFixtures" / name;
    }

    /// One built scene read back: its objects by path ID, in file order.
    class BuiltScene
    {
    public:
        explicit BuiltScene(const std::string& dumpText)
        {
            const YAML::Node root = YAML::Load(dumpText);
            for (const YAML::Node& object : root["objects"])
            {
                m_Order.push_back(object["id"].as<int64_t>());
                m_Objects[m_Order.back()] = object;
            }
        }

        const YAML::Node* Get(int64_t id) const
        {
            const auto found = m_Objects.find(id);
            return found != m_Objects.end() ? &found->second : nullptr;
        }

        std::vector<YAML::Node> OfClass(const std::string& className) const
        {
            std::vector<YAML::Node> found;
            for (const int64_t id : m_Order)
            {
                if (m_Objects.at(id)["class"].as<std::string>() == className)
                    found.push_back(m_Objects.at(id));
            }
            return found;
        }

        /// The path ID a reference field holds inside this file; 0 for none.
        static int64_t Reference(const YAML::Node& node)
        {
            if (node.IsScalar())
                return node.as<int64_t>();
            if (node.IsMap() && node["fileID"] && node["fileID"].as<int64_t>() == 0)
                return node["pathID"].as<int64_t>();
            return 0;
        }

        std::string NameOf(int64_t gameObject) const
        {
            const YAML::Node* object = Get(gameObject);
            return object != nullptr ? (*object)["m_Name"].as<std::string>() : std::string();
        }

        /// The transforms whose father is `father` (0: the scene's roots), in file order.
        std::vector<YAML::Node> Children(int64_t father) const
        {
            std::vector<YAML::Node> found;
            for (const YAML::Node& transform : OfClass("Transform"))
            {
                if (Reference(transform["m_Father"]) == father)
                    found.push_back(transform);
            }
            return found;
        }

        /// The transform of the first game object of that name; a null node when there is none.
        YAML::Node TransformNamed(const std::string& name) const
        {
            for (const YAML::Node& transform : OfClass("Transform"))
            {
                if (NameOf(Reference(transform["m_GameObject"])) == name)
                    return transform;
            }
            return YAML::Node();
        }

        /// The components of `gameObject` of a class.
        std::vector<YAML::Node> Components(int64_t gameObject, const std::string& className) const
        {
            std::vector<YAML::Node> found;
            for (const YAML::Node& component : OfClass(className))
            {
                if (Reference(component["m_GameObject"]) == gameObject)
                    found.push_back(component);
            }
            return found;
        }

        /// "Name(x,z)" with "@yaw" when turned: a transform's object and place on the board.
        std::string Describe(const YAML::Node& transform) const
        {
            const YAML::Node position = transform["m_LocalPosition"];
            const YAML::Node rotation = transform["m_LocalRotation"];
            const double yaw =
                std::round(2 * std::atan2(rotation["y"].as<double>(), rotation["w"].as<double>()) * 180 / M_PI);
            std::string text = NameOf(Reference(transform["m_GameObject"])) + "(" +
                               std::to_string(position["x"].as<int>()) + "," + std::to_string(position["z"].as<int>()) +
                               ")";
            if (position["y"].as<double>() != 0)
                text += "y" + position["y"].as<std::string>();
            const int whole = (static_cast<int>(yaw) + 360) % 360;
            if (whole != 0)
                text += "@" + std::to_string(whole);
            return text;
        }

    private:
        std::map<int64_t, YAML::Node> m_Objects;
        std::vector<int64_t> m_Order;
    };

    /// Builds the fixture project with `extra` files (name below the root -> text; an empty text removes the
    /// fixture's file) into `data`.
    class LevelProject
    {
    public:
        LevelProject()
        {
            ObjectTest::StartClassRegistry();
            ResetLoadingServices();
            m_Catalog.SetScriptAssemblies(TestAssemblies());
            std::filesystem::copy(FixtureTree(), m_Sources.Path(), std::filesystem::copy_options::recursive);
        }

        void Write(const std::string& name, const std::string& text) { m_Sources.Write(name, text); }
        void Remove(const std::string& name)
        {
            std::filesystem::remove(std::filesystem::path(m_Sources.Path()) / name);
        }

        bool Build(BuildDiagnostics& diagnostics, CommitReport* report = nullptr)
        {
            DataFolderOptions options;
            options.sourceRoot = m_Sources.Path();
            options.dataFolder = m_Data.Path();
            options.assemblies = TestAssemblies();
            CommitReport ignored;
            return BuildDataFolder(options, m_Catalog, diagnostics, report != nullptr ? *report : ignored);
        }

        /// The dump of a built file; empty when it cannot be read.
        std::string Dump(const std::string& file)
        {
            const std::string path = m_Data / file;
            std::string text;
            BuildDiagnostics diagnostics;
            if (!DumpObjectFile(ContentTest::ReadBytes(path), path, m_Catalog, diagnostics, text))
                return std::string();
            return text;
        }

        std::vector<uint8_t> Bytes(const std::string& file) const { return ContentTest::ReadBytes(m_Data / file); }
        std::vector<std::string> DataFiles() const { return m_Data.Files(); }
        ClassCatalog& Catalog() { return m_Catalog; }
        const TemporaryFolder& Sources() const { return m_Sources; }

    private:
        ClassCatalog m_Catalog;
        TemporaryFolder m_Sources;
        TemporaryFolder m_Data;
    };
} // namespace LevelTest

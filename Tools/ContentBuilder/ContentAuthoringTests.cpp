// The short source forms an author writes (class names, derived component lists and children, tags and layers by
// name, placed instances, imports) and the incremental build over them.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "Tools/ContentBuilder/SourceInstances.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
    using ContentTest::LoadedObjectFile;
    using SourceFiles = std::map<std::string, std::string>;

    // The tag and the layer share the name "Board" but resolve separately: the tag to 20000, the
    // layer to 8, as the long scene spells out. The text ends inside the objects list, so a test
    // can append further objects to it.
    const char* const kSettings = R"(objects:
  - class: BuildSettings
    id: 1
    levels: ["Scene.yaml"]
  - class: TagManager
    id: 2
    tags: ["Board", ""]
    User Layer 8: "Board"
)";

    // A board with two cells and a camera, every link spelled out.
    const char* const kLongScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Board"
    m_Component: [{first: 4, second: 2}]
    m_Layer: 8
    m_Tag: 20000
  - class: Transform
    id: 2
    m_GameObject: 1
    m_Children: [4, 6]
  - class: GameObject
    id: 3
    m_Component: [{first: 4, second: 4}]
  - class: Transform
    id: 4
    m_GameObject: 3
    m_Father: 2
  - class: GameObject
    id: 5
    m_Component: [{first: 4, second: 6}]
  - class: Transform
    id: 6
    m_GameObject: 5
    m_Father: 2
  - class: GameObject
    id: 9
    m_Component: [{first: 4, second: 10}, {first: 20, second: 11}]
    m_Tag: 5
    m_Layer: 2
  - class: Transform
    id: 10
    m_GameObject: 9
  - class: Camera
    id: 11
    m_GameObject: 9
)";

    // The same scene in the short forms.
    const char* const kShortScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Board"
    m_Component: [2]
    m_Layer: "Board"
    m_Tag: "Board"
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: GameObject
    id: 3
    m_Component: [4]
  - class: Transform
    id: 4
    m_GameObject: 3
    m_Father: 2
  - class: GameObject
    id: 5
    m_Component: [{first: Transform, second: 6}]
  - class: Transform
    id: 6
    m_GameObject: 5
    m_Father: 2
  - class: GameObject
    id: 9
    m_Component: [10, 11]
    m_Tag: "MainCamera"
    m_Layer: "Ignore Raycast"
  - class: Transform
    id: 10
    m_GameObject: 9
  - class: Camera
    id: 11
    m_GameObject: 9
)";

    class ContentAuthoringTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        // Tag and layer names are shared by the whole process, so the names a test's settings
        // bring in must not reach the next test.
        void TearDown() override { RegisterDefaultTagsAndLayers(); }

        /// Builds `sources` into `data`; the messages go to m_Diagnostics.
        bool Build(const TemporaryFolder& sources, const TemporaryFolder& data, CommitReport& report)
        {
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            // Diagnostics start empty for each build, so m_Diagnostics holds the messages of the
            // latest one only.
            m_Diagnostics = BuildDiagnostics();
            // A new catalog each time means that a second build into the same folder learns what
            // is unchanged from the folders, not from a catalog left over from the first.
            ClassCatalog catalog;
            return BuildDataFolder(options, catalog, m_Diagnostics, report);
        }

        /// Every built file's bytes.
        std::map<std::string, std::vector<uint8_t>> BuildTree(const SourceFiles& tree)
        {
            // Both folders live only as long as this call, so the bytes are read into memory
            // before it returns.
            TemporaryFolder sources;
            TemporaryFolder data;
            ContentTest::WriteTree(sources, tree);
            CommitReport report;
            // EXPECT and not ASSERT, because ASSERT needs a function returning void. After a
            // failed build the test goes on with whatever files are there, possibly none.
            EXPECT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
            std::map<std::string, std::vector<uint8_t>> files;
            for (const std::string& name : data.Files())
            {
                // The builder's own state file is left out, so comparisons cover the built content
                // alone.
                if (name != ".fenra-build-state")
                    files[name] = ContentTest::ReadBytes(data / name);
            }
            return files;
        }

        BuildDiagnostics m_Diagnostics;
    };

    // The short scene leaves out `m_Children: [4, 6]`, which is derived from the two m_Father
    // lines, and names objects alone in m_Component, where the class ID comes from the object
    // named. "MainCamera" has to become tag 5 and "Ignore Raycast" layer 2 for the bytes to match.
    TEST_F(ContentAuthoringTest, TheShortFormsBuildTheSameBytesAsTheLongForm)
    {
        const auto longForm = BuildTree({{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kLongScene}});
        const auto shortForm = BuildTree({{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kShortScene}});
        // Two failed builds would give two empty maps, which compare equal; this rules that out.
        ASSERT_FALSE(longForm.empty());
        EXPECT_EQ(longForm, shortForm);
    }

    TEST_F(ContentAuthoringTest, TheDumpWritesTheShortFormsAndBuildsBackToTheSameBytes)
    {
        const auto built = BuildTree({{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kLongScene}});
        ClassCatalog catalog;
        BuildDiagnostics diagnostics;
        std::string text;
        ASSERT_TRUE(DumpObjectFile(built.at("mainData"), "mainData", catalog, diagnostics, text))
            << diagnostics.FormatAll();
        // The dump shows the built file's IDs, not the source's: the camera object's components,
        // 10 and 11 in the source, appear as 25 and 26. A change to the numbering of built objects
        // changes these lines.
        for (const char* line : {"m_Component: [19]\n", "m_Component: [25, 26]\n", "m_Tag: \"Board\"\n",
                                 "m_Layer: \"Board\"\n", "m_Tag: \"MainCamera\"\n", "m_Layer: \"Ignore Raycast\"\n"})
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        EXPECT_EQ(text.find("m_Children"), std::string::npos) << "the children follow from the fathers";
        std::vector<uint8_t> rebuilt;
        // Rebuilds from the dumped text alone. Equal bytes show that whatever the dump leaves out,
        // such as the children, can be derived again.
        ASSERT_TRUE(BuildSingleObjectFileFromText(text, "dump.yaml", catalog, diagnostics, rebuilt))
            << diagnostics.FormatAll();
        EXPECT_EQ(rebuilt, built.at("mainData"));
    }

    // A root with one child, so that a copy has an inner link to keep. Overrides address objects
    // by these local ids: `1.m_Name` is the root's name and `2.m_LocalPosition` its transform's
    // position.
    const char* const kFloorPrefab = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Floor"
    m_Component: [2]
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: GameObject
    id: 3
    m_Name: "Tile"
    m_Component: [4]
  - class: Transform
    id: 4
    m_GameObject: 3
    m_Father: 2
)";

    // A row holds a floor of its own: a nested instance.
    const char* const kRowPrefab = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Row"
    m_Component: [2]
  - class: Transform
    id: 2
    m_GameObject: 1
  - instance: "Prefabs/Floor.yaml"
    id: 7
    parent: 2
    overrides:
      1.m_Name: "Row Floor"
)";

    // Each instance tries a different case: 100 replaces a name and a whole vector, 200 a single
    // component of a vector, and 300 has neither parent nor overrides and brings in a prefab with
    // an instance inside it.
    const char* const kPlacedScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Board"
    m_Component: [2]
  - class: Transform
    id: 2
    m_GameObject: 1
  - instance: "Prefabs/Floor.yaml"
    id: 100
    parent: 2
    overrides:
      1.m_Name: "Floor A"
      2.m_LocalPosition: {x: 3, y: 0, z: 1}
  - instance: "Prefabs/Floor.yaml"
    id: 200
    parent: 2
    overrides:
      2.m_LocalPosition.x: -3
  - instance: "Prefabs/Row.yaml"
    id: 300
)";

    SourceFiles PlacedTree()
    {
        return {{"ProjectSettings.yaml", kSettings},
                {"Scene.yaml", kPlacedScene},
                {"Prefabs/Floor.yaml", kFloorPrefab},
                {"Prefabs/Row.yaml", kRowPrefab}};
    }

    // Entries of other classes are passed over by the null check. With several objects of one
    // name, the first in table order is returned; with none, null.
    Fenra::GameObject* Named(const LoadedObjectFile& file, const std::string& name)
    {
        for (const ObjectTableEntry& entry : file.File().GetObjectTable())
        {
            auto* gameObject = file.Get<Fenra::GameObject>(entry.pathID);
            if (gameObject != nullptr && name == gameObject->GetName())
                return gameObject;
        }
        return nullptr;
    }

    // Relies on the Transform being listed first in m_Component, as in the scenes here; the cast
    // itself checks nothing. Null is passed through, so a name that was not found shows up at the
    // caller's ASSERT_NE.
    Transform* TransformOf(Fenra::GameObject* gameObject)
    {
        return gameObject != nullptr ? static_cast<Transform*>(gameObject->GetComponentAtIndex(0)) : nullptr;
    }

    TEST_F(ContentAuthoringTest, InstancesAreFreshCopiesWithOverridesParentsAndNestedInstances)
    {
        TemporaryFolder sources;
        TemporaryFolder data;
        ContentTest::WriteTree(sources, PlacedTree());
        CommitReport report;
        ASSERT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
        const LoadedObjectFile mainData(data / "mainData");
        ASSERT_TRUE(mainData.IsOpen());

        Transform* board = TransformOf(Named(mainData, "Board"));
        Transform* floorA = TransformOf(Named(mainData, "Floor A"));
        ASSERT_NE(board, nullptr);
        ASSERT_NE(floorA, nullptr);
        // Instance 200 keeps the prefab's name; the nested row's floor has its own.
        int floors = 0;
        Transform* floorB = nullptr;
        // Goes through the whole table instead of using Named, because the test needs to know how
        // many objects carry the name and not just find one.
        for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
        {
            auto* gameObject = mainData.Get<Fenra::GameObject>(entry.pathID);
            if (gameObject != nullptr && std::string(gameObject->GetName()) == "Floor")
            {
                floors++;
                floorB = TransformOf(gameObject);
            }
        }
        // The floor is copied three times: "Floor A" from instance 100, "Row Floor" inside the
        // row, and instance 200, which keeps "Floor". A count of two or more would mean a lost
        // override or the prefab's own objects ending up in this file.
        ASSERT_EQ(floors, 1);
        ASSERT_NE(floorB, nullptr);
        EXPECT_EQ(floorA->GetLocalPosition(), Vector3f(3, 0, 1));
        // Only x was overridden, to -3; y and z keep the prefab's zero.
        EXPECT_EQ(floorB->GetLocalPosition(), Vector3f(-3, 0, 0));

        // The copies' roots went under the parent, in source order; references inside point at the copies.
        ASSERT_EQ(board->GetChildrenCount(), 2);
        EXPECT_EQ(board->GetChild(0), floorA);
        EXPECT_EQ(board->GetChild(1), floorB);
        ASSERT_EQ(floorA->GetChildrenCount(), 1);
        ASSERT_EQ(floorB->GetChildrenCount(), 1);
        // Each copy has a tile of its own; a shared one would mean that inner references still
        // point at a common object.
        EXPECT_NE(floorA->GetChild(0), floorB->GetChild(0));
        EXPECT_EQ(floorA->GetChild(0)->GetParent(), floorA);
        EXPECT_EQ(std::string(floorA->GetChild(0)->GetGameObject()->GetName()), "Tile");

        Transform* row = TransformOf(Named(mainData, "Row"));
        Transform* rowFloor = TransformOf(Named(mainData, "Row Floor"));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(rowFloor, nullptr);
        // Instance 300 names no parent, so its root stays a root of the scene.
        EXPECT_EQ(row->GetParent(), nullptr);
        EXPECT_EQ(rowFloor->GetParent(), row);
        EXPECT_EQ(rowFloor->GetChildrenCount(), 1);

        // The same sources give the same bytes.
        EXPECT_EQ(BuildTree(PlacedTree()).at("mainData"), ContentTest::ReadBytes(data / "mainData"));
    }

    TEST_F(ContentAuthoringTest, ReferencesInsideThePrefabNameTheCopiesAndReferencesOutOfItStay)
    {
        ClassCatalog catalog;
        BuildDiagnostics diagnostics;
        SourceFile prefab;
        // This name ties the pieces together: the instance line asks for it, the lookup below
        // compares against it, and a reference carrying it counts as one inside the prefab.
        prefab.name = prefab.displayPath = "Prefabs/Floor.yaml";
        // The two references differ on purpose: m_GameObject points to another file, while
        // m_Father spells out the prefab's own path although its target, object 4, is in the same
        // file.
        ASSERT_TRUE(ParseSourceText("objects:\n  - class: Transform\n    id: 2\n    m_GameObject: \"Other.yaml:3\"\n"
                                    "    m_Father: \"Prefabs/Floor.yaml:4\"\n  - class: Transform\n    id: 4\n",
                                    SourceForm::Project, catalog, prefab, diagnostics))
            << diagnostics.FormatAll();
        SourceFile scene;
        scene.name = scene.displayPath = "Scene.yaml";
        ASSERT_TRUE(ParseSourceText("objects:\n  - instance: \"Prefabs/Floor.yaml\"\n    id: 9\n", SourceForm::Project,
                                    catalog, scene, diagnostics))
            << diagnostics.FormatAll();
        // Returns a pointer to the local prefab, or null for an unknown name, so the prefab has to
        // outlive the expansion.
        const SourceLookup find = [&](const std::string& name) { return name == prefab.name ? &prefab : nullptr; };
        ASSERT_TRUE(ExpandInstances({&scene, &prefab}, find, diagnostics)) << diagnostics.FormatAll();

        // The instance entry is gone and the copies of the prefab's two objects have taken its
        // place.
        ASSERT_EQ(scene.objects.size(), 2u);
        // A copy's id is derived from the instance's id and the object's id in the prefab, here 9
        // and 2, so a test can work it out without searching.
        const SourceObject* copy = scene.Find(CopyLocalID(9, 2));
        ASSERT_NE(copy, nullptr);
        ASSERT_NE(scene.Find(CopyLocalID(9, 4)), nullptr);
        // A value's items run parallel to the layout's fields, so the index found in the layout
        // also selects the value.
        const FieldValue& gameObject = copy->value.items[copy->layout->root.FindField("m_GameObject")];
        const FieldValue& father = copy->value.items[copy->layout->root.FindField("m_Father")];
        EXPECT_EQ(gameObject.text, "Other.yaml");
        EXPECT_EQ(gameObject.pathID, 3);
        // An empty file name means the reference stays in the scene, where it now points at the
        // copy of object 4.
        EXPECT_EQ(father.text, "");
        // The prefab's id 4 would name nothing in the scene, so it has to be mapped in the same
        // way as the copied object's own id.
        EXPECT_EQ(father.pathID, CopyLocalID(9, 4));
        // The prefab itself is untouched: it stays an asset of its own.
        ASSERT_EQ(prefab.objects.size(), 2u);
        EXPECT_EQ(prefab.objects[0].localID, 2);
        // The same pair must give the same id each time, or rebuilding unchanged sources would
        // change the output. Instances 9 and 10 must give different ids for the same prefab
        // object, or their copies would collide.
        EXPECT_EQ(CopyLocalID(9, 2), CopyLocalID(9, 2));
        EXPECT_NE(CopyLocalID(9, 2), CopyLocalID(10, 2));
    }

    TEST_F(ContentAuthoringTest, TheTextImporterReadsAnyFileAndAnUnchangedRebuildTouchesNothing)
    {
        TemporaryFolder sources;
        TemporaryFolder data;
        SourceFiles tree = {{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kShortScene}};
        tree["ProjectSettings.yaml"] +=
            "  - class: MonoManager\n    id: 3\n    m_AssemblyNames: [\"FenraEngine.dll\"]\n";
        tree["Notes.yaml"] = "objects:\n  - class: TextAsset\n    id: 1\n    m_Name: \"Credits\"\n"
                             "    import: Text/Credits.bin\n";
        ContentTest::WriteTree(sources, tree);
        // The length is passed because the data has a zero byte inside it; from the pointer alone
        // the string would end after "line one\n". Together with the 0xff byte, which is not valid
        // UTF-8, this checks that the import does not treat the data as text.
        const std::string bytes("line one\n\0\xff binary", 19);
        sources.Write("Text/Credits.bin", bytes);
        // The scene uses the asset, so it is built into the scene's shared assets.
        std::string scene = kShortScene;
        scene += "  - class: TextAsset\n    id: 20\n    m_Name: \"Local\"\n    import: Text/Credits.bin\n";
        // Replaces the Scene.yaml that WriteTree put there; id 20 is not used in kShortScene.
        sources.Write("Scene.yaml", scene);
        CommitReport report;
        ASSERT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
        {
            // The inner scope closes the loaded file before the next build works on the same
            // folder.
            const LoadedObjectFile mainData(data / "mainData");
            const TextAsset* local = nullptr;
            // Keeps the first TextAsset met; the entries of other classes leave `local` null.
            for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
                local = local != nullptr ? local : mainData.Get<TextAsset>(entry.pathID);
            ASSERT_NE(local, nullptr);
            EXPECT_EQ(local->GetScript(), bytes);
        }

        struct stat before = {};
        ASSERT_EQ(::stat((data / "mainData").c_str(), &before), 0);
        ASSERT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
        // The report object is reused, so the empty lists also show that a build starts its report
        // over instead of adding to the last one.
        EXPECT_TRUE(report.rebuilt.empty());
        EXPECT_TRUE(report.written.empty());
        struct stat after = {};
        ASSERT_EQ(::stat((data / "mainData").c_str(), &after), 0);
        // A file replaced by a newly written one normally gets another inode, so an equal inode
        // shows that the old file was left in place even if its bytes would have been the same.
        EXPECT_EQ(before.st_ino, after.st_ino);

        // A touched outside file rebuilds the file that uses it; the others are carried over as they are.
        sources.Write("Text/Credits.bin", "new text");
        ASSERT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
        // No YAML source changed here, only the imported file, so the build has to track what an
        // import reads as well as the sources themselves.
        EXPECT_EQ(report.rebuilt, std::vector<std::string>{"mainData"});
        EXPECT_EQ(report.written, std::vector<std::string>{"mainData"});
        // Checks only that the file that was not rebuilt is still there; the values in `after` are
        // not compared this time.
        ASSERT_EQ(::stat((data / "fenra default resources").c_str(), &after), 0);
        const LoadedObjectFile mainData(data / "mainData");
        bool found = false;
        // Looks at every text asset instead of the first, since any one of them holding the new
        // text is enough.
        for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
        {
            if (const TextAsset* asset = mainData.Get<TextAsset>(entry.pathID))
                found = found || asset->GetScript() == "new text";
        }
        EXPECT_TRUE(found);
    }

    TEST_F(ContentAuthoringTest, AFailedBuildLeavesThePreviousDataFolderWhole)
    {
        TemporaryFolder sources;
        TemporaryFolder data;
        ContentTest::WriteTree(sources, {{"ProjectSettings.yaml", kSettings}, {"Scene.yaml", kShortScene}});
        CommitReport report;
        ASSERT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
        // A file the builder did not make. It is added before the listing below is taken, so each
        // later comparison also covers it.
        data.Write("Managed/Game.dll", "assembly");
        const std::vector<std::string> files = data.Files();
        const auto mainData = ContentTest::ReadBytes(data / "mainData");

        // An output whose path runs through another output's file cannot be staged.
        std::string error;
        // Calls the commit step directly, since the conflict is in the output paths: "x" cannot be
        // both a file and the folder of "x/y". mainData comes first with different bytes, so a
        // commit that replaced files one by one would already have damaged it.
        EXPECT_FALSE(CommitFolder(
            data.Path(), {{"mainData", {1, 2, 3}}, {"x", {1}}, {"x/y", {2}}}, {},
            [](const std::string&) { return false; }, error, report));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(data.Files(), files);
        EXPECT_EQ(ContentTest::ReadBytes(data / "mainData"), mainData);
        // The staging folder sits beside the data folder, so the listing above would not show one
        // left behind.
        EXPECT_FALSE(std::filesystem::exists(data.Path() + ".fenra-staging"));

        // A source error writes nothing either; what is not the builder's survives a good build.
        sources.Write("Scene.yaml", std::string(kShortScene) + "  - class: Nothing\n    id: 99\n");
        // "Nothing" is not a known class, so this build fails on its sources.
        EXPECT_FALSE(Build(sources, data, report));
        EXPECT_EQ(data.Files(), files);
        sources.Write("Scene.yaml", std::string(kShortScene) + "  - class: GameObject\n    id: 99\n");
        ASSERT_TRUE(Build(sources, data, report)) << m_Diagnostics.FormatAll();
        // Only the scene's file is written, so the two failed attempts did not make the builder
        // forget what the first good build had made.
        EXPECT_EQ(report.written, std::vector<std::string>{"mainData"});
        // Eight is the length of "assembly", the text written above.
        EXPECT_EQ(ContentTest::ReadBytes(data / "Managed/Game.dll").size(), 8u);
    }
} // namespace

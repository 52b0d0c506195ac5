/*
 * Exercises the path lookup, folder lookup and serialization of the resource manager, then the
 * registration and lookup of the built-in resource list. The lookup tests write small data files
 * through the fixture, load the global managers or register the list, and then compare what comes
 * back by class, name or instance ID. Files must be written before the managers or objects that
 * refer to them are loaded. Loaded objects are unloaded at the end of a test, while its fixture
 * still exists.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/LevelLoadingTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/StringUtility.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace LoadingTest;

namespace
{
    constexpr int32_t kFontClassID = 128;
    constexpr int32_t kShaderClassID = 48;
    constexpr int32_t kTextureClassID = 28;
    constexpr int32_t kTexture2DBaseClassID = 27;
    constexpr int32_t kMeshClassID = 43;

    /// "sharedassets1.assets": a material "Rock" (1), a game object "Rock" (2) with an asset user (3), a texture (4).
    /// The resource manager, from "mainData", names them; "rock" twice, the material first.
    void WriteResources(LoadingFixture& fixture)
    {
        // The path IDs given here are the ones that the entries below refer to. The game object
        // takes 2 and its component 3, and no entry names 3, so the component can only be reached
        // through its game object.
        FileBuilder assets;
        assets.Create(kMaterialClassID, 1).SetName("Rock");
        assets.CreateGameObject("Rock", 2, {AssetUser::kClassID}, false);
        assets.Create(kTextureClassID, 4).SetName("Grass");
        fixture.Write(assets, "sharedassets1.assets");

        FileBuilder mainData;
        ResourceManager& resources = mainData.Create<ResourceManager>(ResourceManager::kClassID, 15);
        std::vector<Object*> placeholders;
        const int32_t file = mainData.AddExternal("sharedassets1.assets");
        auto add = [&](const std::string& key, int32_t pathID)
        {
            // Each entry points at its own placeholder, whose instance ID is named to the builder
            // as the external file and path ID that the reference stands for. The placeholder's
            // class does not matter, even for entries that refer to a texture or a game object.
            Object* placeholder = Object::CreateByClassID(kMaterialClassID);
            placeholders.push_back(placeholder);
            mainData.Name(placeholder->GetInstanceID(), file, pathID);
            resources.GetContainer().insert({key, PPtr<Object>(placeholder)});
        };
        add("rock", 1);
        add("rock", 2);
        add("ui", 4);
        add("ui/button", 4);
        add("ui/panel/back", 1);
        // This key and "game/ui" both contain the letters "ui" without lying below that folder, so
        // they catch a test that compares only a bare prefix or searches for a substring.
        add("uiextra/thing", 4);
        add("game/ui", 4);
        // No object with path ID 9 is written to the assets file, so this entry cannot be loaded.
        // The second "broken" entry shows whether a lookup carries on after such a failure.
        add("broken", 9);
        add("broken", 4);
        fixture.Write(mainData, "mainData");
        // The placeholders are needed only until "mainData" has been written; afterwards the
        // entries are read back as references into the assets file.
        for (Object* placeholder : placeholders)
            DestroyObjectImmediate(placeholder);
    }

    // Builds a matcher that also accepts derived classes, so passing Object's class ID matches
    // every object. The class ID is captured by value because the matcher outlives this call.
    ResourceMatch OfClass(int32_t classID)
    {
        return [classID](Object& object) { return Object::IsKindOf(&object, classID); };
    }
} // namespace

// Uses the two "rock" entries to show that the requested type decides which one is returned: the
// material comes first, and the game object or its component is reached only when the material
// does not match.
TEST(ResourceManager, PathsAreLowerCasedAndEntriesSharingAKeyAreTriedInStoredOrder)
{
    LoadingFixture fixture;
    ScopedPlayerPrefsFile preferences;
    WriteResources(fixture);
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    ResourceManager& resources = GetResourceManager();
    ASSERT_EQ(resources.GetContainer().size(), 9u) << "duplicates are kept";

    auto [first, end] = resources.GetPathRange("ROCK");
    ASSERT_EQ(std::distance(first, end), 2);
    EXPECT_EQ(first->second.GetInstanceID(), fixture.Manager().InstanceIDForFileReference("sharedassets1.assets", 1))
        << "in the order they were read";
    // Only the lower-casing is applied to a query, so "rock.mat" stays a different key from "rock"
    // and its range is empty.
    EXPECT_EQ(std::distance(resources.GetPathRange("rock.mat").first, resources.GetPathRange("rock.mat").second), 0)
        << "nothing is added to or cut from the path";

    Object* material = LoadResource("Rock", OfClass(Object::kClassID));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetDynamicClassID(), kMaterialClassID) << "the base type takes the first entry";
    Object* gameObject = LoadResource("rock", OfClass(Fenra::GameObject::kClassID));
    ASSERT_NE(gameObject, nullptr) << "only the second entry matches";
    EXPECT_STREQ(gameObject->GetName(), "Rock");
    // The material is passed over because it neither matches nor has components. The game object
    // does not match either, so the walk looks among its components and finds the asset user.
    Object* component = LoadResource("rock", OfClass(AssetUser::kClassID));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->GetDynamicClassID(), AssetUser::kClassID) << "a game object gives its component";
    // Both "rock" entries load, but neither object nor the component is a texture. The path
    // "nothing" below gives null for the other reason, an empty range.
    EXPECT_EQ(LoadResource("rock", OfClass(kTextureClassID)), nullptr);
    EXPECT_EQ(LoadResource("nothing", OfClass(Object::kClassID)), nullptr);

    Object* texture = LoadResource("broken", OfClass(Object::kClassID));
    ASSERT_NE(texture, nullptr) << "an entry that cannot be loaded is skipped";
    EXPECT_STREQ(texture->GetName(), "Grass");
    UnloadAllObjects();
}

TEST(ResourceManager, KeysStoredInUpperCaseAreNeverFound)
{
    LoadingFixture fixture;
    Object* manager = Object::CreateByClassID(ResourceManager::kClassID);
    ResourceManager& resources = *static_cast<ResourceManager*>(manager);
    // Inserted straight into the container, so the capitals stay. The query becomes
    // "textures/sky", which differs from the key in its first byte ('t' against 'T'), and the two
    // iterators of the range come out equal.
    resources.GetContainer().insert({"Textures/Sky", PPtr<Object>()});
    const ResourceManager::Range range = resources.GetPathRange("Textures/Sky");
    EXPECT_EQ(range.first, range.second);
    DestroyObjectImmediate(manager);
}

// Checks the folder rule on single keys first, then the full walk over the written resources,
// where key order and added components also count.
TEST(ResourceManager, LoadAllTakesTheFolderAndWhatLiesBelowIt)
{
    struct Case
    {
        std::string key;
        std::string folder;
        bool inside;
    };
    // A folder with a trailing slash matches nothing below it: "ui/" has three characters, and
    // "ui/button" has 'b' rather than '/' at index 3. A key shorter than the folder, such as "ui"
    // against "ui/button", is outside as well.
    const Case cases[] = {
        {"ui", "ui", true},
        {"ui/button", "UI", true},
        {"ui/panel/back", "ui", true},
        {"uiextra/thing", "ui", false},
        {"game/ui", "ui", false},
        {"ui", "ui/button", false},
        {"game/ui", "", true},
        {"ui/button", "ui/", false},
        {"ui/button", "ui/button", true},
    };
    // The folder is lower-cased here because LoadAllResources does the same before it applies the
    // rule.
    for (const Case& c : cases)
        EXPECT_EQ(IsResourceKeyInFolder(c.key, ToLower(c.folder)), c.inside) << c.key << " in " << c.folder;

    LoadingFixture fixture;
    ScopedPlayerPrefsFile preferences;
    WriteResources(fixture);
    ASSERT_EQ(PlayerLoadGlobalManagers("mainData"), "");
    // The results follow key order, "ui", "ui/button", "ui/panel/back", so the first is the
    // texture with path ID 4 and the last is the material with path ID 1.
    const std::vector<Object*> ui = LoadAllResources("UI", OfClass(Object::kClassID));
    ASSERT_EQ(ui.size(), 3u) << "\"ui\", \"ui/button\" and \"ui/panel/back\"";
    EXPECT_EQ(ui[0]->GetDynamicClassID(), kTextureClassID);
    EXPECT_EQ(ui[2]->GetDynamicClassID(), kMaterialClassID);

    // Nine entries less the unloadable "broken" one leave 8. An object named by several keys is
    // added once for each key, so the same texture appears five times.
    const std::vector<Object*> all = LoadAllResources("", OfClass(Object::kClassID));
    EXPECT_EQ(all.size(), 9u) << "8 loadable entries, and the game object adds its component";
    // No entry refers to an asset user directly; the single result is the component of the game
    // object stored under "rock".
    const std::vector<Object*> users = LoadAllResources("", OfClass(AssetUser::kClassID));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]->GetDynamicClassID(), AssetUser::kClassID);
    UnloadAllObjects();
}

TEST(ResourceManager, TheContainerIsStoredAsAMapOfStringsAndReferences)
{
    LoadingFixture fixture;
    Object* manager = Object::CreateByClassID(ResourceManager::kClassID);
    ResourceManager& resources = *static_cast<ResourceManager*>(manager);
    // This object is created in memory and belongs to no file, which is why its reference is
    // written as zeros.
    Object* runtime = Object::CreateByClassID(kMaterialClassID);
    resources.GetContainer().insert({"ab", PPtr<Object>(runtime)});

    std::vector<uint8_t> bytes;
    // The expected length is 20 bytes: 4 for the count, 4 for the key length, 4 for "ab" with two
    // bytes of padding, and 8 for the reference. Integers are stored with the low byte first.
    ASSERT_TRUE(WriteObjectToMemory(resources, bytes, TransferFlag::FileReferences));
    // Count, the key (length, bytes, padding), then a run-time object's reference (0, 0).
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 2, 0, 0, 0, 'a', 'b', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    // An extra entry is added so that a read that merged into the container would leave two
    // entries instead of one.
    resources.GetContainer().insert({"zz", PPtr<Object>()});
    ASSERT_TRUE(ReadObjectFromMemory(resources, bytes, 0));
    EXPECT_EQ(resources.GetContainer().size(), 1u) << "reading clears the container first";

    // The remap pass sees copies: a functor that changes references changes nothing here.
    resources.GetContainer().clear();
    resources.GetContainer().insert({"ab", PPtr<Object>(runtime)});
    // The map asks for the object's ID to become 1234. The stored reference must still hold the
    // old ID afterwards.
    RemapObjectReferences(resources, {{runtime->GetInstanceID(), 1234}}, 0);
    EXPECT_EQ(resources.GetContainer().begin()->second.GetInstanceID(), runtime->GetInstanceID());
    // The walk starts from the manager, so its own ID is in the set; the material's ID would join
    // it if the entry counted as a strong reference.
    std::set<int32_t> reached;
    CollectStrongReferences(resources, reached);
    EXPECT_EQ(reached, std::set<int32_t>{resources.GetInstanceID()}) << "the store's references are not strong";
    DestroyObjectImmediate(runtime);
    DestroyObjectImmediate(manager);
}

// [SECTION] The built-in resource list

namespace
{
    /// The built-in resources file with the three "Arial.ttf" objects, a material stored where the list expects
    /// the sphere mesh, and the path remap to it.
    void WriteBuiltinResources(LoadingFixture& fixture)
    {
        // The path IDs must agree with those in the built-in list. The list has one name,
        // "Arial.ttf", for three objects, so each gets a different object name here to show which
        // one a lookup returned.
        FileBuilder builtin;
        builtin.Create(kMaterialClassID, 10100).SetName("Arial material");
        builtin.Create(kFontClassID, 10102).SetName("Arial font");
        builtin.Create(kTextureClassID, 10103).SetName("Arial texture");
        builtin.Create(kMaterialClassID, 10200).SetName("Not a mesh");
        fixture.Write(builtin, "fenra default resources");
        // The list refers to its objects by a library path, and the remap sends that path to the
        // file just written by the fixture. Without it the entries would not lead to these
        // objects.
        fixture.Manager().SetPathRemap("library/fenra default resources", fixture.File("fenra default resources"));
    }
} // namespace

// Registration needs a persistent manager to number the entries, so the fixture exists before the
// list is initialized.
TEST(BuiltinResourceManager, TheListIsSortedByNameThenClassAndEveryEntryHasAnInstanceID)
{
    ScopedBuiltinResources builtinList;
    LoadingFixture fixture;
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    ObjectTest::LogRecorder log;
    EXPECT_EQ(builtin.GetResource(kFontClassID, "Arial.ttf"), nullptr) << "nothing before the list is registered";
    EXPECT_TRUE(log.Entries().empty());

    InitializeBuiltinResources();
    // The repeated call must leave the list as it was; a second registration would show as more
    // than 110 entries.
    InitializeBuiltinResources();
    const std::vector<BuiltinResource>& resources = builtin.GetResources();
    ASSERT_EQ(resources.size(), 110u) << "registered once";
    EXPECT_EQ(builtin.GetResourceFilePath(), "Library/fenra default resources");
    std::set<int32_t> instanceIDs;
    for (size_t i = 0; i < resources.size(); ++i)
    {
        instanceIDs.insert(resources[i].instanceID);
        EXPECT_GT(resources[i].instanceID, 0) << resources[i].name;
        EXPECT_EQ(InstanceIDToObject(resources[i].instanceID), nullptr) << "nothing is read at registration";
        if (i == 0)
            continue;
        // The order is by bytes, then by class ID for equal names, as with "Arial.ttf", where
        // texture 28 comes before font 128. The strict comparison also rules out two entries with
        // the same name and class.
        const int order = std::strcmp(resources[i - 1].name, resources[i].name);
        EXPECT_TRUE(order < 0 || (order == 0 && resources[i - 1].classID < resources[i].classID))
            << resources[i - 1].name << " before " << resources[i].name;
    }
    // A set drops duplicates, so equal sizes mean that no two entries share an instance ID.
    EXPECT_EQ(instanceIDs.size(), resources.size());
    // Path ID 11012 has to lead to the entry with this exact spelling, including the space inside
    // "slidert humb".
    EXPECT_EQ(fixture.Manager().InstanceIDForFileReference("Library/fenra default resources", 11012),
              std::find_if(resources.begin(), resources.end(),
                           [](const BuiltinResource& r)
                           { return std::strcmp(r.name, "GameSkin/slidert humb hover.png") == 0; })
                  ->instanceID)
        << "names are stored exactly as listed";
}

TEST(BuiltinResourceManager, NamesAndClassesMatchExactly)
{
    ScopedBuiltinResources builtinList;
    LoadingFixture fixture;
    WriteBuiltinResources(fixture);
    InitializeBuiltinResources();
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();

    Object* font = builtin.GetResource(kFontClassID, "Arial.ttf");
    Object* material = builtin.GetResource(kMaterialClassID, "Arial.ttf");
    Object* texture = builtin.GetResource(kTextureClassID, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial font");
    EXPECT_STREQ(material->GetName(), "Arial material");
    EXPECT_STREQ(texture->GetName(), "Arial texture");
    EXPECT_EQ(font->GetHideFlags(), 0xFu) << "built-in objects are read hidden";

    ObjectTest::LogRecorder log;
    struct Case
    {
        int32_t classID;
        const char* name;
    };
    // Each case departs from a listed entry in one respect: a class that the name does not have, a
    // lower-case first letter, class 27 in place of 28, and a missing extension.
    const Case quiet[] = {{kShaderClassID, "Arial.ttf"},
                          {kFontClassID, "arial.ttf"},
                          {kTexture2DBaseClassID, "Arial.ttf"},
                          {kFontClassID, "Arial"}};
    for (const Case& c : quiet)
        EXPECT_EQ(builtin.GetResource(c.classID, c.name), nullptr) << c.name << " as class " << c.classID;
    EXPECT_TRUE(log.Entries().empty()) << "names or classes that are not listed give null without a message";

    // Both names are listed, so failure is logged here, unlike in the cases above. The fixture's
    // file has no cube mesh, and where the sphere mesh is expected it has a material.
    EXPECT_EQ(builtin.GetResource(kMeshClassID, "Cube.fbx"), nullptr);
    EXPECT_EQ(builtin.GetResource(kMeshClassID, "Sphere.fbx"), nullptr);
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "The resource Cube.fbx could not be loaded from the resource file!");
    EXPECT_EQ(log.Entries()[1].message, "The resource Sphere.fbx could not be loaded from the resource file!")
        << "an object of another class is refused";
    EXPECT_EQ(log.Entries()[0].file, "Runtime/Misc/ResourceManager");
    EXPECT_EQ(log.Entries()[0].line, 692);
    // The objects read here outlive the persistent manager that numbered them unless they go with it.
    UnloadAllObjects();
}

// Instance IDs belong to the persistent manager that gave them out. The test replaces that manager
// between two registrations and checks that the list takes fresh IDs instead of keeping the old
// ones.
TEST(BuiltinResourceManager, AClearedListIsRegisteredAgainWithTheNextPersistentManager)
{
    ScopedBuiltinResources builtinList;
    BuiltinResourceManager& builtin = GetBuiltinResourceManager();
    int32_t firstFontID = 0;
    {
        // The inner scope ends the first fixture before the second is made; only the font's old
        // instance ID is carried out of it.
        LoadingFixture first;
        InitializeBuiltinResources();
        ASSERT_EQ(builtin.GetResources().size(), 110u);
        firstFontID = first.Manager().InstanceIDForFileReference(BuiltinResourceManager::kResourceFilePath, 10102);
    }
    // Clearing also empties the stored file path, so lookups give null silently until the list is
    // registered again.
    CleanupBuiltinResources();
    EXPECT_TRUE(builtin.GetResources().empty());
    EXPECT_EQ(builtin.GetResourceFilePath(), "");

    LoadingFixture second;
    WriteBuiltinResources(second);
    ObjectTest::LogRecorder log;
    EXPECT_EQ(builtin.GetResource(kFontClassID, "Arial.ttf"), nullptr) << "nothing is listed until it registers again";
    EXPECT_TRUE(log.Entries().empty());
    // Another file takes the new manager's first instance ID, so the list's IDs differ from the first manager's.
    EXPECT_GT(second.Manager().InstanceIDForFileReference("level0", 1), 0);
    InitializeBuiltinResources();
    const std::vector<BuiltinResource>& resources = builtin.GetResources();
    ASSERT_EQ(resources.size(), 110u);
    // Every entry is checked, since one stale ID would make a lookup reach whatever object has
    // that number under the new manager.
    for (const BuiltinResource& resource : resources)
    {
        EXPECT_EQ(resource.instanceID, second.Manager().InstanceIDForFileReference(
                                           BuiltinResourceManager::kResourceFilePath, resource.pathID))
            << resource.name << " takes the current manager's instance ID";
    }
    Object* font = builtin.GetResource(kFontClassID, "Arial.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial font");
    EXPECT_NE(font->GetInstanceID(), firstFontID) << "the first manager's ID means another object now";
    EXPECT_TRUE(log.Entries().empty());
    UnloadAllObjects();
}

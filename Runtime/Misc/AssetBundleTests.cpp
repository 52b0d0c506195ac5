/*
 * Checks the bundle index on objects made in memory: its stored layout, reading and writing,
 * lookups by name and by type, the script hash check and the fuzz seeds. The fixture's Make
 * creates an object by class ID and remembers its instance ID, Add puts an entry straight into a
 * bundle's container, and TearDown destroys what was made. SetUp starts the class registry first,
 * because Make depends on it. PutInt and PutString build a stored bundle by hand, so that the
 * reader is measured against bytes the writer did not produce.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/AssetBundleTestSupport.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/FuzzSeedFiles.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    constexpr int32_t kTexture2DClassID = 28;
    constexpr int32_t kMeshFilterClassID = 33;
    constexpr int32_t kRendererClassID = 25;
    constexpr int32_t kMeshRendererClassID = 23;

    /// Objects made in memory for one test, deleted with it.
    class AssetBundleTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        void TearDown() override
        {
            // Newest first, so the components of a game object, which are made after it, go before
            // it. Objects are looked up again by instance ID, so no pointer is kept that could
            // outlive its object.
            for (auto i = m_Objects.rbegin(); i != m_Objects.rend(); ++i)
                DestroyObjectImmediate(InstanceIDToObject(*i));
        }

        // The cast is unchecked: T has to be the class behind the ID or a base of it, as
        // Fenra::Component is for a mesh filter.
        template <class T = Object> T& Make(int32_t classID)
        {
            Object* object = Object::CreateByClassID(classID);
            m_Objects.push_back(object->GetInstanceID());
            return *static_cast<T*>(object);
        }
        Fenra::GameObject& MakeGameObject(std::initializer_list<int32_t> componentClassIDs)
        {
            auto& gameObject = Make<Fenra::GameObject>(Fenra::GameObject::kClassID);
            // Each component goes through Make too, so it is listed for TearDown in its own right.
            for (int32_t classID : componentClassIDs)
                gameObject.AddComponentInternal(&Make<Fenra::Component>(classID));
            return gameObject;
        }
        // The key is stored exactly as given, without lower-casing, which lets a test add a key
        // that lookups cannot reach. The default range of 0, 0 preloads nothing.
        static void Add(AssetBundle& bundle, const std::string& key, PPtr<Object> asset, int32_t preloadIndex = 0,
                        int32_t preloadSize = 0)
        {
            AssetInfo info;
            info.preloadIndex = preloadIndex;
            info.preloadSize = preloadSize;
            info.asset = asset;
            bundle.GetContainer().insert({key, info});
        }
        static void Add(AssetBundle& bundle, const std::string& key, Object& asset, int32_t preloadIndex = 0,
                        int32_t preloadSize = 0)
        {
            Add(bundle, key, PPtr<Object>(&asset), preloadIndex, preloadSize);
        }

        std::vector<int32_t> m_Objects;
    };

    void PutInt(std::vector<uint8_t>& out, int32_t value)
    {
        // The value is copied in the machine's own byte order.
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        out.insert(out.end(), bytes, bytes + 4);
    }
    void PutString(std::vector<uint8_t>& out, const std::string& text)
    {
        PutInt(out, int32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        // The padding aligns the whole buffer, which equals padding the string as long as
        // everything before it is a multiple of 4 bytes. "hero" takes 4 + 4 = 8 bytes, "Walker"
        // takes 4 + 6 + 2 = 12, and an empty string is just its 4-byte length.
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
} // namespace

TEST_F(AssetBundleTest, NewBundleIsAnUntracedHiddenAsset)
{
    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    EXPECT_EQ(Object::ClassIDToString(AssetBundle::kClassID), "AssetBundle");
    EXPECT_TRUE(bundle.IsDerivedFrom<NamedObject>());
    EXPECT_TRUE(bundle.SkipsReferenceTracing()) << "a bundle keeps none of its assets alive";
    // Written as a number rather than as kDefaultHideFlags, so that changing the constant fails
    // here.
    EXPECT_EQ(bundle.GetHideFlags(), 4u);
    EXPECT_EQ(bundle.GetMainAsset(), nullptr) << "no main asset";
    EXPECT_EQ(CastToAssetBundle(&bundle), &bundle);
    // An object of another class and a null pointer both have to give null, not a wrongly typed
    // pointer.
    EXPECT_EQ(CastToAssetBundle(&Make(kTexture2DClassID)), nullptr);
    EXPECT_EQ(CastToAssetBundle(nullptr), nullptr);
}

TEST_F(AssetBundleTest, FieldsAreDescribedInTheirStoredOrder)
{
    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    TypeTree tree;
    // The tree is compared with the order of the calls in AssetBundle::Transfer, with m_Name first
    // because Super::Transfer runs before the bundle's own fields. Moving, renaming or adding a
    // field there changes the stored form and fails this test.
    GenerateTypeTree(bundle, tree, 0);
    EXPECT_EQ(tree.m_Type, "AssetBundle");
    EXPECT_EQ(tree.m_Version, 2);
    std::vector<std::pair<std::string, std::string>> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back({child.m_Name, child.m_Type});
    const std::vector<std::pair<std::string, std::string>> expected = {{"m_Name", "string"},
                                                                       {"m_PreloadTable", "vector"},
                                                                       {"m_Container", "map"},
                                                                       {"m_MainAsset", "AssetInfo"},
                                                                       {"m_ScriptCompatibility", "vector"}};
    EXPECT_EQ(fields, expected);

    const TypeTree* info = FindTypeTreeNode(tree, "m_MainAsset");
    ASSERT_NE(info, nullptr);
    std::vector<std::pair<std::string, std::string>> infoFields;
    for (const TypeTree& child : info->m_Children)
        infoFields.push_back({child.m_Name, child.m_Type});
    // AssetInfo is checked on its own because the comparison above looks just at the bundle's
    // direct children.
    EXPECT_EQ(infoFields, (std::vector<std::pair<std::string, std::string>>{
                              {"preloadIndex", "SInt32"}, {"preloadSize", "SInt32"}, {"asset", "PPtr<Object>"}}));
}

TEST_F(AssetBundleTest, ReadsTheStoredFormKeepingDuplicateKeysInFileOrder)
{
    // m_Name, m_PreloadTable, m_Container (in key order, two entries sharing a key), m_MainAsset,
    // m_ScriptCompatibility; references are (file ID, path ID) pairs, here instance IDs as the memory form has them.
    std::vector<uint8_t> bytes;
    PutString(bytes, "level bundle");
    // The preload table: a count of 2, then one reference per entry, 1002 and 1004.
    PutInt(bytes, 2);
    PutInt(bytes, 1002), PutInt(bytes, 0);
    PutInt(bytes, 1004), PutInt(bytes, 0);
    // Three container entries follow, each as key, preloadIndex, preloadSize and reference. The
    // first one has a size of 0 and so preloads nothing.
    PutInt(bytes, 3);
    PutString(bytes, "a/b.png"), PutInt(bytes, 0), PutInt(bytes, 0), PutInt(bytes, 1996), PutInt(bytes, 0);
    PutString(bytes, "hero"), PutInt(bytes, 0), PutInt(bytes, 1), PutInt(bytes, 2000), PutInt(bytes, 0);
    // The second "hero" has the lower reference, 1998 after 2000, so sorting equal keys by
    // reference would show up as a changed order.
    PutString(bytes, "hero"), PutInt(bytes, 1), PutInt(bytes, 1), PutInt(bytes, 1998), PutInt(bytes, 0);
    // The main asset has no key: just the range, index 0 and size 2 for the whole table, and the
    // reference 2000.
    PutInt(bytes, 0), PutInt(bytes, 2), PutInt(bytes, 2000), PutInt(bytes, 0);
    // One script record: class name, an empty namespace, assembly name and hash.
    PutInt(bytes, 1);
    PutString(bytes, "Walker"), PutString(bytes, ""), PutString(bytes, "Game.dll");
    // The cast keeps the bit pattern, so the field reads back as the unsigned 0xDEADBEEF.
    PutInt(bytes, int32_t(0xDEADBEEF));

    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    // Reading replaces whatever the bundle held.
    Add(bundle, "stale", bundle);
    ASSERT_TRUE(ReadObjectFromMemory(bundle, bytes, 0));

    EXPECT_STREQ(bundle.GetName(), "level bundle");
    ASSERT_EQ(bundle.GetPreloadTable().size(), 2u);
    EXPECT_EQ(bundle.GetPreloadTable()[1].GetInstanceID(), 1004);
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const auto& [key, info] : bundle.GetContainer())
        entries.push_back({key, info.asset.GetInstanceID()});
    // The list is compared whole, so a surviving "stale" entry would fail here as well as a lost
    // or reordered one.
    EXPECT_EQ(entries,
              (std::vector<std::pair<std::string, int32_t>>{{"a/b.png", 1996}, {"hero", 2000}, {"hero", 1998}}));
    EXPECT_EQ(bundle.GetMainAssetInfo().preloadSize, 2);
    EXPECT_EQ(bundle.GetMainAssetInfo().asset.GetInstanceID(), 2000);
    ASSERT_EQ(bundle.GetScriptCompatibility().size(), 1u);
    EXPECT_EQ(bundle.GetScriptCompatibility()[0].className, "Walker");
    EXPECT_EQ(bundle.GetScriptCompatibility()[0].assemblyName, "Game.dll");
    EXPECT_EQ(bundle.GetScriptCompatibility()[0].hash, 0xDEADBEEFu);

    // And writes the same bytes back.
    std::vector<uint8_t> written;
    // Comparing all bytes also covers what is not checked one by one above, such as the preload
    // indices and the padding.
    ASSERT_TRUE(WriteObjectToMemory(bundle, written, 0));
    EXPECT_EQ(written, bytes);
}

TEST_F(AssetBundleTest, NamesAreLookedUpLowerCasedAndExactly)
{
    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    auto& texture = Make(kTexture2DClassID);
    Add(bundle, "textures/wall.png", texture);
    // Just the name asked for is lower-cased, not the stored key. "Upper" and "upper" both search
    // for "upper", which differs from this key, so neither finds it.
    Add(bundle, "Upper", texture);

    struct Case
    {
        const char* name;
        bool found;
    };
    // Case is the one difference that is forgiven; a missing extension, a missing folder or
    // another separator is a miss. The empty name is a miss because no entry has an empty key.
    for (const Case& c : {Case{"textures/wall.png", true}, Case{"Textures/WALL.png", true},
                          Case{"textures/wall", false}, Case{"wall.png", false}, Case{"textures\\wall.png", false},
                          Case{"Upper", false}, Case{"upper", false}, Case{"", false}})
    {
        // The range, Contains and the load have to agree on each name. The load can follow the
        // other two because both entries hold a texture and a texture is asked for.
        const AssetBundle::Range range = bundle.GetPathRange(c.name);
        EXPECT_EQ(range.first != range.second, c.found) << c.name;
        EXPECT_EQ(bundle.Contains(c.name), c.found) << c.name;
        EXPECT_EQ(bundle.LoadAssetByName(c.name, kTexture2DClassID) != nullptr, c.found) << c.name;
    }
}

TEST_F(AssetBundleTest, LoadByNameTakesTheFirstEntryOfTheType)
{
    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    auto& texture = Make(kTexture2DClassID);
    Fenra::GameObject& hero = MakeGameObject({kMeshFilterClassID, kMeshRendererClassID});
    // Both entries share a key and the texture goes in first, so it wins whenever both match. The
    // game object is reached just when the texture does not fit the class.
    Add(bundle, "hero", texture);
    Add(bundle, "hero", hero);

    EXPECT_EQ(bundle.LoadAssetByName("Hero", kTexture2DClassID), &texture);
    EXPECT_EQ(bundle.LoadAssetByName("Hero", Fenra::GameObject::kClassID), &hero);
    // The game object is not a mesh filter itself, so the answer is its component, not the object
    // the entry names.
    EXPECT_EQ(bundle.LoadAssetByName("Hero", kMeshFilterClassID), hero.FindComponentByClassID(kMeshFilterClassID));
    EXPECT_EQ(bundle.LoadAssetByName("Hero", kRendererClassID), hero.FindComponentByClassID(kMeshRendererClassID))
        << "a component of a derived class counts";
    // Both entries are Objects, so the first one added decides.
    EXPECT_EQ(bundle.LoadAssetByName("Hero", Object::kClassID), &texture);
    // The texture is no component and has none, so the search moves on to the game object, which
    // has two that fit; the one added first is returned.
    EXPECT_EQ(bundle.LoadAssetByName("Hero", Fenra::Component::kClassID),
              hero.FindComponentByClassID(kMeshFilterClassID));
    // Neither entry is a script or has one as a component, so the search runs out and gives null.
    EXPECT_EQ(bundle.LoadAssetByName("Hero", MonoScript::kClassID), nullptr);
}

TEST_F(AssetBundleTest, EntriesWhoseAssetIsGoneAreSkipped)
{
    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    auto& second = Make(kTexture2DClassID);
    AssetInfo missing;
    // No object was made under this ID, so the reference resolves to null. The entry goes in
    // before the good one, which makes the lookup meet it first.
    missing.asset = PPtr<Object>::FromInstanceID(-999998);
    bundle.GetContainer().insert({"wall", missing});
    Add(bundle, "wall", second);
    EXPECT_EQ(bundle.LoadAssetByName("wall", kTexture2DClassID), &second);

    std::vector<Object*> all;
    bundle.LoadAllAssetsOfType(kTexture2DClassID, all);
    // The dead entry must leave no null in the output either.
    EXPECT_EQ(all, std::vector<Object*>{&second});
}

TEST_F(AssetBundleTest, LoadAllTakesAssetsAndComponentsInKeyOrder)
{
    auto& bundle = Make<AssetBundle>(AssetBundle::kClassID);
    auto& texture = Make(kTexture2DClassID);
    Fenra::GameObject& hero = MakeGameObject({kMeshFilterClassID});
    Fenra::GameObject& plain = MakeGameObject({});
    // Added in the order b, a, c, so that a result in insertion order would differ from one in key
    // order.
    Add(bundle, "b-hero", hero);
    Add(bundle, "a-texture", texture);
    Add(bundle, "c-plain", plain);

    std::vector<Object*> components;
    bundle.LoadAllAssetsOfType(kMeshFilterClassID, components);
    // The texture and the game object without components add nothing, and the other game object
    // gives its component but not itself.
    EXPECT_EQ(components, std::vector<Object*>{hero.FindComponentByClassID(kMeshFilterClassID)});

    std::vector<Object*> objects;
    bundle.LoadAllAssetsOfType(Object::kClassID, objects);
    // The game object matches as an object and through its component: it gives both.
    EXPECT_EQ(objects,
              (std::vector<Object*>{&texture, &hero, hero.FindComponentByClassID(kMeshFilterClassID), &plain}));

    // A class that nothing matches leaves the output as it was, here empty.
    std::vector<Object*> none;
    bundle.LoadAllAssetsOfType(MonoScript::kClassID, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(AssetBundleTest, ScriptCompatibilityReportsEveryChangedLayout)
{
    // This puts a script manager into the manager table for the length of the test. It has to
    // exist before the scripts are added and the check is run.
    BundleTest::ScopedScripts scripts;
    auto script = [&](const char* className, const char* space, uint32_t hash) { scripts.Add(className, space, hash); };
    script("Walker", "Game.Actors", 0x0000ABCD);
    script("Arrow", "", 0x12345678);
    script("Goal", "", 0x00000001);

    auto record = [](const char* className, const char* space, uint32_t hash, const char* assembly = "Game.dll") {
        return AssetBundleScriptInfo{className, space, assembly, hash};
    };
    struct Case
    {
        const char* what;
        std::vector<AssetBundleScriptInfo> records;
        bool compatible;
        std::vector<std::string> warnings;
    };
    // A record counts as changed when class name, namespace and assembly all name a script the
    // player has and the hashes differ. A record that misses on one of the three is passed over:
    // "Walker" in another namespace, "Arrow" in another assembly, and "Ghost", which does not
    // exist. In the last case "Goal" matches and stays silent between two warnings, which shows
    // that the check goes on after the first mismatch. Hashes are printed with eight hex digits,
    // 0xFF as 000000ff, and an empty namespace leaves no leading dot.
    const std::vector<Case> cases = {
        {"no records", {}, true, {}},
        {"same hashes", {record("Walker", "Game.Actors", 0xABCD), record("Arrow", "", 0x12345678)}, true, {}},
        {"classes the player lacks",
         {record("Walker", "Elsewhere", 1), record("Arrow", "", 1, "Other.dll"), record("Ghost", "", 1)},
         true,
         {}},
        {"two changed layouts",
         {record("Walker", "Game.Actors", 0xFF), record("Goal", "", 1), record("Arrow", "", 0x9ABCDEF0)},
         false,
         {"Properties hash for script Game.Actors.Walker does not match. Supported: 0000abcd, loading: 000000ff\n",
          "Properties hash for script Arrow does not match. Supported: 12345678, loading: 9abcdef0\n"}},
    };
    for (const Case& c : cases)
    {
        // A new recorder for each case keeps the warnings of one case out of the next.
        ScopedLogRecorder log;
        EXPECT_EQ(CheckScriptCompatibility(c.records), c.compatible) << c.what;
        std::vector<std::string> warnings;
        for (const RecordedLogEntry& entry : log.Entries())
        {
            warnings.push_back(entry.message);
            // The place and mode of the log entry are pinned along with its text, so a change to
            // any of them has to be made here too.
            EXPECT_EQ(entry.file, "Runtime/Misc/AssetBundleUtility");
            EXPECT_EQ(entry.line, 57);
            EXPECT_EQ(entry.mode, uint32_t(LogMode::Warning));
        }
        // The order counts as well: warnings follow the records, not the order in which the
        // scripts were added.
        EXPECT_EQ(warnings, c.warnings) << c.what;
    }
}

TEST_F(AssetBundleTest, FuzzSeedsAreWhatTheWriterMakesNow)
{
    // The fuzzer starts from bundles our writer makes: an empty one, one with a main asset and a preload range,
    // one with entries sharing a key, a range reaching past the table and a script list.
    // The stored references are instance IDs; the seeds use fixed ones, as the IDs of objects made here depend on
    // how many objects the process made before.
    const PPtr<Object> texture = PPtr<Object>::FromInstanceID(-16);
    const PPtr<Object> mixedItself = PPtr<Object>::FromInstanceID(-18);
    auto& empty = Make<AssetBundle>(AssetBundle::kClassID);
    auto& hero = Make<AssetBundle>(AssetBundle::kClassID);
    hero.SetName("hero bundle");
    hero.GetPreloadTable().push_back(texture);
    Add(hero, "hero", texture, 0, 1);
    // The main asset is a copy of the "hero" entry, so it carries the same preload range, index 0
    // and size 1.
    hero.GetMainAssetInfo() = hero.GetContainer().begin()->second;
    auto& mixed = Make<AssetBundle>(AssetBundle::kClassID);
    mixed.GetPreloadTable().push_back(texture);
    Add(mixed, "hero", texture, 0, 1);
    // The table has one entry, so index 1 and size 5 start at its end and the clipped range is
    // empty.
    Add(mixed, "hero", mixedItself, 1, 5);
    // Index -1 and size 2 cover -1 and 0, of which just entry 0 lies inside the table, so the
    // range becomes [0, 1).
    Add(mixed, "textures/wall.png", texture, -1, 2);
    mixed.GetScriptCompatibility() = {{"Walker", "Game.Actors", "Game.dll", 0xABCD}, {"Arrow", "", "Game.dll", 7}};

    const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Runtime/Misc/FuzzCorpus/AssetBundle";
    for (const auto& [name, bundle] : std::vector<std::pair<const char*, AssetBundle*>>{
             {"empty", &empty}, {"main-asset-with-preload", &hero}, {"shared-keys-and-scripts", &mixed}})
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(WriteObjectToMemory(*bundle, bytes, 0));
        // The committed seed has to equal the bytes written now, so a change to the stored layout
        // fails here until the seeds are renewed.
        EXPECT_EQ(CommittedFuzzSeed(folder, name, bytes), bytes)
            << name << " is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
        // Each seed is read into a fresh bundle, so nothing left from an earlier one can make up
        // the count. For the mixed bundle that count is 3, which fails if entries sharing a key
        // are merged.
        auto& read = Make<AssetBundle>(AssetBundle::kClassID);
        EXPECT_TRUE(ReadObjectFromMemory(read, bytes, 0)) << name;
        EXPECT_EQ(read.GetContainer().size(), bundle->GetContainer().size()) << name;
    }
}

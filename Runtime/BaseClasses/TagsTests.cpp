/*
 * Checks the tag and layer tables through the free functions and through a TagManager that reads
 * and writes its fields by name. The fixture resets the process-wide tables and puts a fresh
 * manager in its slot before each test, so tests can add names without affecting one another. Read
 * feeds project tags and layers in, TextWriteTransfer captures what comes back out, and a log
 * recorder catches the duplicate messages. The last test is separate and covers the highest-bit
 * helper.
 */
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Math/PowerOfTwo.h"

#include <gtest/gtest.h>

using namespace ObjectTest;

namespace
{
    constexpr uint32_t kLogMode = LogMode::Log;

    class TagsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The registry has to be running before the manager can be created by class ID.
            StartClassRegistry();
            RegisterDefaultTagsAndLayers();
            m_Manager = static_cast<TagManager*>(Object::CreateByClassID(TagManager::kClassID));
            // LogDuplicate takes the instance ID of its messages from this slot, which the logging
            // test compares with the manager's.
            SetGameManager(ManagerSlot::kTagManager, m_Manager);
        }
        void TearDown() override { DestroyObjectImmediate(m_Manager); }

        /// Reads the manager from fields given by name.
        void Read(const std::vector<std::string>& tags, const std::map<int32_t, std::string>& layers)
        {
            TextReadTransfer transfer;
            transfer.lists["tags"] = tags;
            // Layers left out of the map get no entry in the transfer, so a test names just the
            // ones it cares about.
            for (const auto& [layer, name] : layers)
                transfer.strings[TagManager::LayerFieldName(layer)] = name;
            m_Manager->Transfer(transfer);
        }

        TagManager* m_Manager = nullptr;
    };

    /// Captures the values the manager writes.
    class TextWriteTransfer
    {
    public:
        static constexpr bool IsReading() { return false; }
        // Keeps strings and string lists under their field names and drops values of other types,
        // so the manager may write more than the tests look at.
        template <class T> void Transfer(T& value, const char* name, uint32_t)
        {
            if constexpr (std::is_same_v<T, std::string>)
                strings[name] = value;
            else if constexpr (std::is_same_v<T, std::vector<std::string>>)
                lists[name] = value;
        }
        void SetVersion(int32_t) {}
        void Align() {}

        std::map<std::string, std::string> strings;
        std::map<std::string, std::vector<std::string>> lists;
    };
} // namespace

TEST_F(TagsTest, BuiltInTagsAndLayers)
{
    // The lower-case "player" shows that the lookup is case-sensitive, and the empty name is
    // unknown because no unnamed tag has been registered yet.
    const std::pair<const char*, int32_t> tags[] = {{"Untagged", 0},       {"Respawn", 1},    {"Finish", 2},
                                                    {"EditorOnly", 3},     {"MainCamera", 5}, {"Player", 6},
                                                    {"GameController", 7}, {"player", -1},    {"", -1}};
    for (const auto& [name, tag] : tags)
        EXPECT_EQ(StringToTag(name), tag) << name;
    // Number 4 is a gap between the built-ins 3 and 5.
    EXPECT_EQ(TagToString(4), "");
    EXPECT_EQ(TagToString(6), "Player");

    const std::pair<const char*, int32_t> layers[] = {
        {"Default", 0}, {"TransparentFX", 1}, {"Ignore Raycast", 2}, {"Water", 4}, {"water", -1}};
    for (const auto& [name, layer] : layers)
        EXPECT_EQ(NameToLayer(name), layer) << name;
    EXPECT_EQ(LayerToName(3), "");
    EXPECT_EQ(LayerToName(4), "Water");
}

TEST_F(TagsTest, ProjectTagsAreNumberedFromTwentyThousandAndWrittenBackAlike)
{
    Read({"Enemy", "Pickup", ""}, {});
    EXPECT_EQ(StringToTag("Enemy"), 20000);
    EXPECT_EQ(StringToTag("Pickup"), 20001);
    // The empty entry takes a number like any other: index 2 in the list becomes 20000 + 2.
    EXPECT_EQ(StringToTag(""), 20002);
    EXPECT_EQ(TagToString(20002), "");
    EXPECT_EQ(StringToTag("Player"), 6) << "the built-ins come back with every read";

    TextWriteTransfer written;
    m_Manager->Transfer(written);
    // The list already ended with an empty entry, so writing adds no second one.
    EXPECT_EQ(written.lists["tags"], (std::vector<std::string>{"Enemy", "Pickup", ""}));
}

TEST_F(TagsTest, WrittenTagListAlwaysEndsWithOneEmptyEntry)
{
    // Written before any read, so there are no project tags and the list holds just the closing
    // empty entry.
    TextWriteTransfer none;
    m_Manager->Transfer(none);
    EXPECT_EQ(none.lists["tags"], std::vector<std::string>{""});

    Read({"Enemy"}, {});
    TextWriteTransfer one;
    m_Manager->Transfer(one);
    EXPECT_EQ(one.lists["tags"], (std::vector<std::string>{"Enemy", ""}));
    EXPECT_EQ(one.strings["Builtin Layer 4"], "Water");
    EXPECT_EQ(one.strings.count("User Layer 31"), 1u);
}

TEST_F(TagsTest, BuiltInLayerNamesInTheFileAreIgnored)
{
    // Layer 1 is built in and keeps its name, while layer 8 is the first user layer and takes the
    // one from the file.
    Read({}, {{1, "Renamed"}, {8, "Ground"}});
    EXPECT_EQ(LayerToName(1), "TransparentFX");
    EXPECT_EQ(NameToLayer("Renamed"), -1);
    EXPECT_EQ(NameToLayer("Ground"), 8);
}

TEST_F(TagsTest, UserLayerReusingANameIsLoggedButStored)
{
    LogRecorder log;
    Read({}, {{8, "Ground"}, {9, "Water"}, {10, "Ground"}});
    const std::vector<std::string> expected = {"Default GameObject BitMask: Water already registered",
                                               "Default GameObject BitMask: Ground already registered"};
    std::vector<std::string> messages;
    for (const LogRecord& record : log.Entries())
    {
        messages.push_back(record.message);
        EXPECT_EQ(record.file, "Runtime/BaseClasses/Tags");
        EXPECT_EQ(record.line, 150);
        EXPECT_EQ(record.mode, kLogMode);
        EXPECT_EQ(record.instanceID, m_Manager->GetInstanceID());
    }
    // The messages follow layer order: 9 clashes with the built-in "Water" before 10 clashes with
    // "Ground" from layer 8.
    EXPECT_EQ(messages, expected);
    // The slot at 9 was free, so the name is stored there even though the lookup by name stays
    // with 4.
    EXPECT_EQ(LayerToName(9), "Water");
    EXPECT_EQ(NameToLayer("Water"), 4);
    EXPECT_EQ(NameToLayer("Ground"), 8) << "the first index wins";
    EXPECT_EQ(LayerToName(10), "Ground");
}

TEST_F(TagsTest, FirstEmptyUserLayerAnswersTheEmptyNameSilently)
{
    LogRecorder log;
    Read({}, {{9, "Ground"}});
    // Layer 8 is unnamed in the file and is registered before 9, so it claims the empty name; the
    // later unnamed layers repeat it without a message.
    EXPECT_EQ(NameToLayer(""), 8);
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(TagsTest, DuplicateRegistrationsKeepTheFirstAndSayWhereTheyCameFrom)
{
    LogRecorder log;
    // Three different clashes: a known name with a new number, a new name with a taken number, and
    // a new name for a named layer.
    RegisterTagName(9, "Player");
    RegisterTagName(6, "Hero");
    RegisterLayerName(2, "Other");
    ASSERT_EQ(log.Entries().size(), 3u);
    EXPECT_EQ(log.Entries()[0].message, "Default GameObject Tag: Player already registered");
    EXPECT_EQ(log.Entries()[0].line, 52);
    EXPECT_EQ(log.Entries()[1].message, "Default GameObject Tag for name: Hero already registered");
    EXPECT_EQ(log.Entries()[1].line, 55);
    EXPECT_EQ(log.Entries()[2].message, "Default GameObject BitMask for name: Other already registered");
    EXPECT_EQ(log.Entries()[2].line, 155);
    EXPECT_EQ(StringToTag("Player"), 6);
    EXPECT_EQ(TagToString(6), "Player");
    // Number 9 was free, so it got the name although "Player" still resolves to 6.
    EXPECT_EQ(TagToString(9), "Player");
    EXPECT_EQ(StringToTag("Hero"), 6);
    EXPECT_EQ(LayerToName(2), "Ignore Raycast");
}

TEST_F(TagsTest, FieldsAreDescribedWithTheirMetaFlags)
{
    const RecordingTransfer fields = DescribeFields(*m_Manager);
    // One tag list plus 32 layers makes 33 fields, so layer n sits at index n + 1.
    ASSERT_EQ(fields.fields.size(), 33u);
    EXPECT_EQ(fields.fields[0], (FieldRecord{"tags", 0x800}));
    // The built-in layers carry the extra bit 0x10 on top of the 0x800 that the tag list and user
    // layers have.
    EXPECT_EQ(fields.fields[1], (FieldRecord{"Builtin Layer 0", 0x810}));
    EXPECT_EQ(fields.fields[8], (FieldRecord{"Builtin Layer 7", 0x810}));
    EXPECT_EQ(fields.fields[9], (FieldRecord{"User Layer 8", 0x800}));
    EXPECT_EQ(fields.fields[32], (FieldRecord{"User Layer 31", 0x800}));
}

TEST(HighestBit, FindsTheTopSetBit)
{
    // Zero has no set bit and gives -1. Values on both sides of a power of two catch off-by-one
    // errors: 255 gives 7 and 256 gives 8.
    const std::pair<uint32_t, int> cases[] = {
        {0, -1},          {1, 0},   {2, 1},      {3, 1},      {15, 3},           {16, 4},
        {255, 7},         {256, 8}, {65535, 15}, {65537, 16}, {0x80000000u, 31}, {0xFFFFFFFFu, 31},
        {0x00F00000u, 23}};
    for (const auto& [value, bit] : cases)
        EXPECT_EQ(HighestBit(value), bit) << value;
}

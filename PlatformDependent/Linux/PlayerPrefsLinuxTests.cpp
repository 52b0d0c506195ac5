/*
 * Drives the preferences through their public calls, with each test on a scratch file of its own.
 * The in-memory store outlives a single test, so a ScopedPlayerPrefsFile comes first: it points
 * the store at a fresh path and puts the previous one back at the end. To see the disk and not the
 * memory, a test reads the file through a separate PlayerPrefsFile or sets the path again, which
 * makes the store reload.
 */
#include "Runtime/Utilities/PlayerPrefs.h"

#include "PlatformDependent/Linux/PlayerPrefsFile.h"
#include "PlatformDependent/Linux/PlayerPrefsTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
    using namespace std::string_literals;
}

TEST(PlayerPrefs, ValuesKeepTheirKindAndOtherKindsAnswerTheDefault)
{
    ScopedPlayerPrefsFile scope;
    ASSERT_TRUE(PlayerPrefs::SetInt("int", 3));
    ASSERT_TRUE(PlayerPrefs::SetFloat("float", 2.5f));
    ASSERT_TRUE(PlayerPrefs::SetString("string", "10"));

    // A row holds what the three typed reads answer for one key. Only the column of the stored
    // kind differs from the default: "float" read as an integer gives 7, not a converted 2.
    struct Case
    {
        const char* key;
        int32_t asInt;
        float asFloat;
        std::string asString;
    };
    // Defaults used for every read: int 7, float 1.5, string "x".
    const Case cases[] = {
        {"int", 3, 1.5f, "x"},
        {"float", 7, 2.5f, "x"},
        {"string", 7, 1.5f, "10"},
        {"missing", 7, 1.5f, "x"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, 7), c.asInt) << c.key;
        EXPECT_EQ(PlayerPrefs::GetFloat(c.key, 1.5f), c.asFloat) << c.key;
        EXPECT_EQ(PlayerPrefs::GetString(c.key, "x"), c.asString) << c.key;
        // The s suffix makes this a comparison of text; two plain char pointers would be compared
        // by address.
        EXPECT_EQ(PlayerPrefs::HasKey(c.key), c.key != "missing"s) << c.key;
    }
    EXPECT_EQ(PlayerPrefs::GetInt("string", 0), 0) << "the string \"10\" is not an integer";
}

TEST(PlayerPrefs, SetterReplacesAValueOfAnyKind)
{
    ScopedPlayerPrefsFile scope;
    PlayerPrefs::SetInt("key", 5);
    PlayerPrefs::SetString("key", "now text");
    // The default coming back shows that the string took the integer's place and is not kept
    // beside it under the same key.
    EXPECT_EQ(PlayerPrefs::GetInt("key", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("key"), "now text");
    PlayerPrefs::SetFloat("key", 0.25f);
    EXPECT_EQ(PlayerPrefs::GetString("key", "none"), "none");
    EXPECT_EQ(PlayerPrefs::GetFloat("key"), 0.25f);
}

TEST(PlayerPrefs, KeysAreKeptUnchanged)
{
    ScopedPlayerPrefsFile scope;
    const std::string keys[] = {
        "Level 1 Stars", "level 1 stars", " padded ", "\xe3\x82\xb9\xe3\x82\xbf\xe3\x83\xbc", "", "a\0b"s, "100%"};
    for (size_t i = 0; i < std::size(keys); ++i)
        PlayerPrefs::SetInt(keys[i], static_cast<int32_t>(i));
    PlayerPrefs::Sync();

    // Read back from a fresh load of the file.
    PlayerPrefsLinux::SetFilePath(scope.GetPath());
    for (size_t i = 0; i < std::size(keys); ++i)
        EXPECT_EQ(PlayerPrefs::GetInt(keys[i], -1), static_cast<int32_t>(i)) << "key #" << i;
    // Had the key "a\0b" been cut at its NUL, "a" would exist now.
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    // A trailing space makes a different key, so neither storing nor lookup may trim.
    EXPECT_FALSE(PlayerPrefs::HasKey("Level 1 Stars "));
}

TEST(PlayerPrefs, DeleteKeyAndDeleteAll)
{
    ScopedPlayerPrefsFile scope;
    // Deleting an absent key and clearing an empty store must not mark the store dirty, or the
    // Sync below would create the file.
    PlayerPrefs::DeleteKey("absent");
    PlayerPrefs::DeleteAll();
    PlayerPrefs::Sync();
    EXPECT_FALSE(std::filesystem::exists(scope.GetPath())) << "nothing changed, so nothing was written";

    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetInt("b", 2);
    PlayerPrefs::DeleteKey("a");
    EXPECT_FALSE(PlayerPrefs::HasKey("a"));
    EXPECT_EQ(PlayerPrefs::GetInt("b"), 2);
    // Puts "b" on disk first, so that the empty load at the end proves the file was overwritten by
    // the later Sync.
    PlayerPrefs::Sync();

    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("b"));
    PlayerPrefs::Sync();
    EXPECT_TRUE(PlayerPrefsFile(scope.GetPath()).Load().empty()) << "DeleteAll reaches the disk on Sync";
}

TEST(PlayerPrefs, SyncWritesTheStoreAndAFailedSyncIsRetried)
{
    ScopedPlayerPrefsFile scope;
    PlayerPrefs::SetInt("coins", 12);
    EXPECT_FALSE(std::filesystem::exists(scope.GetPath())) << "setters alone do not write";

    // A folder in the place of the ".tmp" path blocks the save, so the Sync that follows fails.
    std::filesystem::create_directory(scope.GetPath() + ".tmp");
    PlayerPrefs::Sync();
    EXPECT_FALSE(std::filesystem::exists(scope.GetPath()));

    std::filesystem::remove(scope.GetPath() + ".tmp");
    // No setter has run since the failed attempt, so this write happens only if the store stayed
    // dirty.
    PlayerPrefs::Sync();
    const PlayerPrefMap onDisk = PlayerPrefsFile(scope.GetPath()).Load();
    ASSERT_EQ(onDisk.count("coins"), 1u);
    EXPECT_EQ(std::get<int32_t>(onDisk.at("coins")), 12);
}

TEST(PlayerPrefs, StoreIsReadFromTheFileOnFirstUse)
{
    ScopedPlayerPrefsFile scope;
    PlayerPrefMap stored;
    stored["FenraGraphicsQuality"] = int32_t{4};
    // Saved through a separate file object, so the store can learn of the value only by reading
    // the file.
    ASSERT_TRUE(PlayerPrefsFile(scope.GetPath()).Save(stored));

    PlayerPrefsLinux::SetFilePath(scope.GetPath());
    EXPECT_EQ(PlayerPrefs::GetInt("FenraGraphicsQuality", 0), 4);
    EXPECT_EQ(PlayerPrefsLinux::GetFilePath(), scope.GetPath());
}

TEST(PlayerPrefs, SettingTheCurrentPathAgainSavesAndRereadsTheStore)
{
    ScopedPlayerPrefsFile scope;
    ASSERT_TRUE(PlayerPrefs::SetInt("kept", 42));
    // The argument refers to the path held by the very file object that the call replaces, so this
    // also checks that the path survives the switch.
    PlayerPrefsLinux::SetFilePath(PlayerPrefsLinux::GetFilePath());
    EXPECT_EQ(PlayerPrefsLinux::GetFilePath(), scope.GetPath());
    EXPECT_EQ(PlayerPrefs::GetInt("kept", 0), 42) << "saved, forgotten and read back from the file";
    EXPECT_EQ(PlayerPrefsFile(scope.GetPath()).Load().count("kept"), 1u);
}

TEST(PlayerPrefs, AStoreRefusingWritesChangesNothing)
{
    ScopedPlayerPrefsFile scope;
    ASSERT_TRUE(PlayerPrefs::SetInt("k", 1));
    PlayerPrefsLinux::SetRefusesWrites(true);
    EXPECT_FALSE(PlayerPrefs::SetInt("k", 2));
    EXPECT_FALSE(PlayerPrefs::SetFloat("k", 2.0f));
    EXPECT_FALSE(PlayerPrefs::SetString("k", "2"));
    // The flag lives in the shared store and a change of path does not reset it, so it has to be
    // cleared here or later tests could not write.
    PlayerPrefsLinux::SetRefusesWrites(false);
    EXPECT_EQ(PlayerPrefs::GetInt("k", 0), 1);
    EXPECT_TRUE(PlayerPrefs::SetInt("k", 3));
    EXPECT_EQ(PlayerPrefs::GetInt("k", 0), 3);
}

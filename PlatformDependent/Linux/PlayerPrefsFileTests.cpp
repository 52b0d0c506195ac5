/*
 * Exercises the preferences file against a real file system and checks both the files left behind
 * and the error lines logged. The fixture gives each test a temporary folder and a log recorder;
 * the tests save, damage or block files there and then load them through new PlayerPrefsFile
 * objects. One test kills a saving child process again and again and compares the file with the
 * versions the child reported over a pipe. The last test changes environment variables to check
 * the path rules and restores them afterwards.
 */
#include "PlatformDependent/Linux/PlayerPrefsFile.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"
#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
    namespace fs = std::filesystem;
    using namespace std::string_literals;

    // A missing file and an empty one both read as an empty string, so tests that care about the
    // difference check for existence separately.
    std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        return buffer.str();
    }

    void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    class PlayerPrefsFileTest : public ::testing::Test
    {
    protected:
        std::vector<std::string> Errors() const { return m_Log.Messages(LogType::Error); }

        ScopedLogRecorder m_Log;

        // Members are initialised in declaration order, so the temporary folder has to stay above
        // the two paths derived from it.
        TemporaryFolder m_Temporary;
        std::string m_Folder = m_Temporary.Path();
        std::string m_Path = m_Temporary / "playerprefs";
    };

    // Covers all three value kinds. The string holds two bytes outside ASCII, so it also passes
    // through the percent escapes, as "%C3%B6"; the spaces in the keys become "%20".
    PlayerPrefMap SampleEntries()
    {
        PlayerPrefMap entries;
        entries["stars level 1"] = int32_t{3};
        entries["music volume"] = 0.75f;
        entries["player name"] = "J\xc3\xb6rg"s;
        return entries;
    }
} // namespace

TEST_F(PlayerPrefsFileTest, SaveThenLoadGivesTheSameEntries)
{
    PlayerPrefsFile file(m_Path);
    ASSERT_TRUE(file.Save(SampleEntries()));
    // PlayerPrefsFile keeps only its path, so these entries can come from nowhere but the disk.
    EXPECT_EQ(PlayerPrefsFile(m_Path).Load(), SampleEntries());
    EXPECT_FALSE(fs::exists(m_Path + ".tmp")) << "the temporary file is renamed into place";
    EXPECT_EQ(fs::status(m_Path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayerPrefsFileTest, MissingFileIsAnEmptyStoreWithoutComplaint)
{
    // Load must neither log nor create the file: a first start is not an error.
    EXPECT_TRUE(PlayerPrefsFile(m_Path).Load().empty());
    EXPECT_TRUE(Errors().empty());
    EXPECT_FALSE(fs::exists(m_Path));
}

TEST_F(PlayerPrefsFileTest, SaveCreatesMissingFolders)
{
    // Two levels are missing here, "config" and "Game", so the folder creation has to recurse.
    const std::string nested = m_Folder + "/config/Game/playerprefs";
    ASSERT_TRUE(PlayerPrefsFile(nested).Save(SampleEntries()));
    EXPECT_EQ(PlayerPrefsFile(nested).Load(), SampleEntries());
}

TEST_F(PlayerPrefsFileTest, CorruptFileIsKeptAsideWithOneLogLine)
{
    // Three kinds of damage: no closing line, a line without a line break, and an empty file. The
    // index matches the suffix: case 0 goes to ".corrupt", case 1 finds that taken and goes to
    // ".corrupt.1", case 2 to ".corrupt.2".
    const std::string damaged[] = {"FenraPlayerPrefs 1\ni a 1\n", "garbage\x01\x02"s, ""};
    for (size_t i = 0; i < std::size(damaged); ++i)
    {
        m_Log.Clear();
        WriteText(m_Path, damaged[i]);
        EXPECT_TRUE(PlayerPrefsFile(m_Path).Load().empty());
        ASSERT_EQ(Errors().size(), 1u);
        const std::string aside = i == 0 ? m_Path + ".corrupt" : FormatString("%s.corrupt.%zu", m_Path.c_str(), i);
        EXPECT_NE(Errors()[0].find("'" + aside + "'"), std::string::npos) << Errors()[0];
        EXPECT_FALSE(fs::exists(m_Path));
        EXPECT_EQ(ReadText(aside), damaged[i]) << "an earlier damaged file is never overwritten";
    }

    // With the bad file moved away, saving works as on a first start and leaves the set-aside
    // copies alone.
    ASSERT_TRUE(PlayerPrefsFile(m_Path).Save(SampleEntries()));
    EXPECT_EQ(PlayerPrefsFile(m_Path).Load(), SampleEntries());
    EXPECT_EQ(ReadText(m_Path + ".corrupt"), damaged[0]);
}

TEST_F(PlayerPrefsFileTest, UnreadableFileIsTreatedAsDamaged)
{
    // A directory in place of the file opens but cannot be read, which gives a read failure that
    // does not depend on permissions, so it works for root too. It can still be renamed, hence the
    // check for a directory at the ".corrupt" path.
    fs::create_directory(m_Path);
    EXPECT_TRUE(PlayerPrefsFile(m_Path).Load().empty());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("cannot be read"), std::string::npos) << Errors()[0];
    EXPECT_TRUE(fs::is_directory(m_Path + ".corrupt"));
}

TEST_F(PlayerPrefsFileTest, LeftoverTemporaryFileOfACrashedSaveIsIgnoredAndReplaced)
{
    ASSERT_TRUE(PlayerPrefsFile(m_Path).Save(SampleEntries()));
    // Imitates a save that died halfway through writing. Load never looks at this name, and the
    // next save truncates it.
    WriteText(m_Path + ".tmp", "FenraPlayerPrefs 1\ni half");
    EXPECT_EQ(PlayerPrefsFile(m_Path).Load(), SampleEntries());

    PlayerPrefMap next = SampleEntries();
    next["stars level 2"] = int32_t{1};
    ASSERT_TRUE(PlayerPrefsFile(m_Path).Save(next));
    EXPECT_EQ(PlayerPrefsFile(m_Path).Load(), next);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PlayerPrefsFileTest, FailedSaveKeepsThePreviousFileAndSaysSo)
{
    ASSERT_TRUE(PlayerPrefsFile(m_Path).Save(SampleEntries()));
    const std::string before = ReadText(m_Path);
    // A directory under the temporary name makes the open for writing fail, before the real file
    // is touched.
    fs::create_directory(m_Path + ".tmp");

    // Saving an empty map would leave a valid but different file, so unchanged text proves that
    // nothing was replaced.
    EXPECT_FALSE(PlayerPrefsFile(m_Path).Save({}));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("creating the temporary file failed"), std::string::npos) << Errors()[0];
    EXPECT_EQ(ReadText(m_Path), before);

    // A plain file used as a parent folder makes the folder step fail. The error count reaches 2
    // because the recorder still holds the first message.
    WriteText(m_Folder + "/plainfile", "x");
    EXPECT_FALSE(PlayerPrefsFile(m_Folder + "/plainfile/sub/playerprefs").Save({}));
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_NE(Errors()[1].find("creating its folder failed"), std::string::npos) << Errors()[1];
}

// A child process saves new versions of a large store back to back and is killed at a random moment, 100 times.
// Whatever the moment, the file afterwards is complete and holds the last version whose save returned, or the one
// after it; a kill never costs the previous contents. A killed process leaves the kernel's page cache intact, so
// the folder may live in memory (/dev/shm, when there is one): that keeps the test fast, and only the flushes,
// which guard against power loss rather than process death, do less there.
TEST_F(PlayerPrefsFileTest, KillingTheProcessDuringSavesNeverLosesThePreviousContents)
{
    constexpr int kEntries = 300;
    // Almost every entry depends on the version, so a file mixing two saves cannot equal any
    // single version. For version 2, "stars 3" is 2003, "time 4" is 4.0 and "name 5" is "player 5
    // of version 2".
    const auto makeVersion = [](int32_t version)
    {
        PlayerPrefMap entries;
        entries["version"] = version;
        for (int i = 0; i < kEntries; ++i)
        {
            if (i % 3 == 0)
                entries[FormatString("stars %d", i)] = int32_t{version * 1000 + i};
            else if (i % 3 == 1)
                entries[FormatString("time %d", i)] = static_cast<float>(version) + i * 0.5f;
            else
                entries[FormatString("name %d", i)] = FormatString("player %d of version %d", i, version);
        }
        return entries;
    };

    std::string folder = m_Folder;
    // mkdtemp replaces the X characters in place, so the string has to be writable and afterwards
    // holds the real folder name.
    std::string memoryFolder = "/dev/shm/fenra-prefskill-XXXXXX";
    if (fs::is_directory("/dev/shm") && mkdtemp(memoryFolder.data()) != nullptr)
        folder = memoryFolder;
    // Cleans up when an assertion leaves the test early as well. The error code overload keeps a
    // failed removal from throwing out of the destructor.
    struct RemoveFolder
    {
        std::string folder;
        ~RemoveFolder()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removeFolder{folder};
    const std::string path = folder + "/playerprefs";

    constexpr int kTimedSaves = 3;
    const auto started = std::chrono::steady_clock::now();
    // These saves measure the disk and also leave version 0 in the file, which the first child
    // loads and durableVersion starts from.
    for (int i = 0; i < kTimedSaves; ++i)
        ASSERT_TRUE(PlayerPrefsFile(path).Save(makeVersion(0)));
    const int64_t oneSave =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count() /
        kTimedSaves;
    // Kill anywhere within about three saves, but keep the whole test within a few seconds on slow disks.
    const int64_t maxDelayMicroseconds = std::clamp<int64_t>(3 * oneSave, 200, 20000);

    // The fixed seed repeats the generator's sequence, but the delays still scale with the
    // measured save time.
    std::mt19937 random(20240607u);
    std::uniform_int_distribution<int64_t> delay(0, maxDelayMicroseconds);
    int32_t durableVersion = 0;
    int killedMidSave = 0;

    for (int run = 0; run < 100; ++run)
    {
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(channel[0]);
            // Makes the kernel kill the child if the parent dies first, so it does not go on
            // saving alone.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            PlayerPrefsFile file(path);
            const PlayerPrefMap current = file.Load();
            const auto it = current.find("version");
            // A store without a version starts from -1000, far from what the parent expects, so
            // the loss shows up in the checks below.
            int32_t version = it != current.end() ? std::get<int32_t>(it->second) : -1000;
            const int32_t startedMarker = -1;
            // Sent after the load, so the parent's delay covers the saves and not the child's
            // start. The child leaves through _exit, which skips the exit handlers and stdio
            // buffers inherited from the parent.
            if (write(channel[1], &startedMarker, sizeof(startedMarker)) != sizeof(startedMarker))
                _exit(3);
            for (int saves = 0; saves < 10000; ++saves)
            {
                ++version;
                if (!file.Save(makeVersion(version)))
                    _exit(4);
                // Reported only after Save has returned, so a version in the pipe is known to be
                // in the file. The parent does not read until the child is dead; 10001 messages of
                // 4 bytes fit the usual 64 KiB pipe, so the child does not block here.
                if (write(channel[1], &version, sizeof(version)) != sizeof(version))
                    _exit(5);
            }
            _exit(0);
        }

        // The parent has to drop its own writing end, or the reading loop below would never see
        // the end of the pipe.
        close(channel[1]);
        int32_t message = 0;
        ASSERT_EQ(read(channel[0], &message, sizeof(message)), static_cast<ssize_t>(sizeof(message)));
        ASSERT_EQ(message, -1);
        usleep(static_cast<useconds_t>(delay(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that ran out of saves or hit an error exits by itself and would not have been
        // killed mid-work, so that fails the test.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself with status " << status;

        std::optional<int32_t> lastReturned;
        while (read(channel[0], &message, sizeof(message)) == static_cast<ssize_t>(sizeof(message)))
            lastReturned = message;
        close(channel[0]);
        // If the child died before its first save returned, the version found after the previous
        // run is still the lower bound.
        const int32_t floor = lastReturned.value_or(durableVersion);

        const PlayerPrefMap onDisk = PlayerPrefsFile(path).Load();
        ASSERT_TRUE(Errors().empty()) << "run " << run << ": " << Errors()[0];
        ASSERT_EQ(onDisk.count("version"), 1u) << "run " << run << ": the store was lost";
        const int32_t version = std::get<int32_t>(onDisk.at("version"));
        // One version more is allowed because the kill can fall between the rename and the report.
        // With 7 as the last report, 7 and 8 pass; 6 would be a lost save.
        ASSERT_TRUE(version == floor || version == floor + 1)
            << "run " << run << ": version " << version << " on disk, last completed save " << floor;
        ASSERT_EQ(onDisk, makeVersion(version)) << "run " << run << ": the entries are a mix of versions";
        if (version == floor)
            ++killedMidSave;
        durableVersion = version;
    }
    EXPECT_FALSE(fs::exists(path + ".corrupt"));
    RecordProperty("KilledBeforeTheSaveInFlightLanded", killedMidSave);
}

// Checks the environment rules and the cleaning of the application name through the public path
// function.
TEST(PlayerPrefsPath, FollowsTheXdgConfigFolder)
{
    struct Case
    {
        const char* xdgConfigHome; // nullptr: unset
        const char* home;
        const char* application;
        const char* expected;
    };
    const Case cases[] = {
        {"/xdg/config", "/home/ann", "Puzzle", "/xdg/config/Puzzle/playerprefs"},
        {nullptr, "/home/ann", "Puzzle", "/home/ann/.config/Puzzle/playerprefs"},
        {"", "/home/ann", "Puzzle", "/home/ann/.config/Puzzle/playerprefs"},
        {"relative/config", "/home/ann", "Puzzle", "/home/ann/.config/Puzzle/playerprefs"},
        {"/xdg", "/home/ann", "Maker/Game", "/xdg/Maker_Game/playerprefs"},
        {"/xdg", "/home/ann", "..", "/xdg/_/playerprefs"},
        {"/xdg", "/home/ann", ".", "/xdg/_/playerprefs"},
        {"/xdg", "/home/ann", "", "/xdg/_/playerprefs"},
        {"/xdg", "/home/ann", "with space", "/xdg/with space/playerprefs"},
        {"/xdg/", "/home/ann/", "Puzzle", "/xdg/Puzzle/playerprefs"},
        {nullptr, "/home/ann/", "Puzzle", "/home/ann/.config/Puzzle/playerprefs"},
    };

    const char* savedXdg = getenv("XDG_CONFIG_HOME");
    const char* savedHome = getenv("HOME");
    // Copied into strings because the setenv and unsetenv calls below may invalidate the pointers
    // from getenv.
    const std::optional<std::string> xdgBefore = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    const std::optional<std::string> homeBefore = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;

    for (const Case& c : cases)
    {
        if (c.xdgConfigHome != nullptr)
            setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        // EXPECT rather than ASSERT, so a mismatch does not leave the test before the environment
        // is restored.
        EXPECT_EQ(GetPlayerPrefsPathForApplication(c.application), c.expected)
            << "XDG_CONFIG_HOME=" << (c.xdgConfigHome ? c.xdgConfigHome : "(unset)") << " app " << c.application;
    }
    // Kept out of the table because a const char* would end at the NUL; the string literal suffix
    // keeps all three characters.
    setenv("XDG_CONFIG_HOME", "/xdg", 1);
    EXPECT_EQ(GetPlayerPrefsPathForApplication("a\0b"s), "/xdg/a_b/playerprefs");

    if (xdgBefore)
        setenv("XDG_CONFIG_HOME", xdgBefore->c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    if (homeBefore)
        setenv("HOME", homeBefore->c_str(), 1);
    else
        unsetenv("HOME");
}

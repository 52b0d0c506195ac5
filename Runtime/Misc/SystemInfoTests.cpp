/*
 * Checks the device and system queries against fixed tables, controlled environment variables and
 * fresh reads from the platform layer. Most of the state behind them is process-wide and some of
 * it is read only once, so tests put back what they change: environment variables through a scoped
 * helper, the folder name and log callback through the fixture, handlers and views by hand. Small
 * recording functions stand in for the window layer, the shell and the screen manager, and the
 * tests compare what those recorded.
 */
#include "Runtime/Misc/SystemInfo.h"

#include "Runtime/Misc/PlatformSystemInfo.h"
#include "Runtime/Utilities/Log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
    // Sets an environment variable for one test and puts the old value back.
    class ScopedEnvironment
    {
    public:
        // A null value removes the variable for the test instead of setting it.
        ScopedEnvironment(const char* name, const char* value) : m_Name(name)
        {
            // Copied at once, because the pointer from getenv may go stale when the variable is
            // changed.
            if (const char* old = std::getenv(name))
                m_Old = old;
            if (value != nullptr)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
        ~ScopedEnvironment()
        {
            // An empty optional means the variable did not exist, which is different from having
            // been set to empty text, so it is removed again.
            if (m_Old)
                setenv(m_Name.c_str(), m_Old->c_str(), 1);
            else
                unsetenv(m_Name.c_str());
        }

    private:
        std::string m_Name;
        std::optional<std::string> m_Old;
    };

    // Filled by a plain callback, and cleared in SetUp so a test counts only its own messages.
    std::vector<std::string> s_Logged;
    void RecordLog(const std::string& message, const std::string&, LogType)
    {
        s_Logged.push_back(message);
    }

    class SystemInfoTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_Logged.clear();
            SetLogCallback(RecordLog, true);
            // Saved so TearDown can put it back; other tests in the process read the same name.
            m_FolderName = GetApplicationFolderName();
        }
        void TearDown() override
        {
            SetLogCallback(nullptr, false);
            SetApplicationFolderName(m_FolderName);
        }

        std::string m_FolderName;
    };

    int s_DarkenCalls = 0;
    bool s_DarkenValue = true;
    void RecordDarken(bool canDarken)
    {
        ++s_DarkenCalls;
        s_DarkenValue = canDarken;
    }

    // Made-up addresses, only ever compared and passed along; dereferencing them would crash.
    PlatformView* const kMainView = reinterpret_cast<PlatformView*>(0x1000);
    PlatformView* const kRenderingView = reinterpret_cast<PlatformView*>(0x2000);
    // Answers only for the main view, so a result also proves that the right view was passed in.
    PlatformView* FindChild(PlatformView* view)
    {
        return view == kMainView ? kRenderingView : nullptr;
    }

    int32_t s_SinkWidth = 0;
    int32_t s_SinkHeight = 0;
    void RecordScreenSize(int32_t width, int32_t height)
    {
        s_SinkWidth = width;
        s_SinkHeight = height;
    }
} // namespace

TEST(SystemInfo, LanguageCodesAreTwoLettersInAnyCase)
{
    struct Case
    {
        const char* code;
        int32_t number;
    };
    // Covers letter case, codes that share a number, and near misses such as a tag with a region,
    // one letter or three letters, all of which give 40.
    const Case cases[] = {
        {"af", 0},     {"en", 10},    {"EN", 10}, {"eN", 10}, {"hr", 31}, {"sr", 31},  {"SR", 31}, {"he", 17},
        {"iw", 17},    {"id", 20},    {"in", 20}, {"zh", 6},  {"cs", 7},  {"vi", 39},  {"uk", 38}, {"no", 26},
        {"en-US", 40}, {"en_GB", 40}, {"e", 40},  {"", 40},   {"xx", 40}, {"fil", 40}, {"C", 40},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemLanguageFromCode(c.code), c.number) << '"' << c.code << '"';
}

TEST(SystemInfo, LanguageIsWorkedOutOncePerProcess)
{
    const int32_t first = GetSystemLanguage();
    // 15 is the number for "de", so the new preference always differs from the first answer;
    // otherwise an equal result would prove nothing.
    ScopedEnvironment language("LANGUAGE", first == 15 ? "fr" : "de");
    EXPECT_EQ(GetSystemLanguage(), first) << "a changed preference is not seen until the next run";
}

TEST(SystemInfo, DeviceGenerationTable)
{
    struct Case
    {
        const char* machine;
        int32_t generation;
    };
    // The last four rows are not in the table: a later model, a different letter case, a desktop
    // machine and an empty string all give 0.
    const Case cases[] = {
        {"iPhone1,1", 1}, {"iPhone1,2", 2}, {"iPhone2,1", 3}, {"iPod1,1", 4}, {"iPod2,1", 5},  {"iPod3,1", 6},
        {"iPad1,1", 7},   {"iPhone3,1", 8}, {"iPhone3,2", 8}, {"iPod4,1", 9}, {"iPad2,1", 10}, {"iPad2,2", 10},
        {"iPad2,3", 10},  {"iPhone4,1", 0}, {"ipad1,1", 0},   {"x86_64", 0},  {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DeviceGenerationFromMachine(c.machine), c.generation) << '"' << c.machine << '"';
    // Holds on whatever machine runs the test, since both sides start from the same machine
    // string.
    EXPECT_EQ(GetDeviceGeneration(), DeviceGenerationFromMachine(PlatformSystemInfo::MachineString()));
}

TEST_F(SystemInfoTest, FoldersAreNamedAfterTheApplication)
{
    ScopedEnvironment data("XDG_DATA_HOME", "/srv/data");
    // Ends in "/" on purpose: the folder name must be joined without doubling the slash.
    ScopedEnvironment cache("XDG_CACHE_HOME", "/srv/cache/");
    SetApplicationFolderName("fenra");
    EXPECT_EQ(GetDocumentsFolder(), "/srv/data/fenra");
    EXPECT_EQ(GetCachesFolder(), "/srv/cache/fenra");

    SetApplicationFolderName("Puzzle Walkers");
    EXPECT_EQ(GetApplicationFolderName(), "Puzzle Walkers");
    // The new name takes effect at once because folders are not cached.
    EXPECT_EQ(GetDocumentsFolder(), "/srv/data/Puzzle Walkers");
    EXPECT_TRUE(s_Logged.empty());
}

TEST_F(SystemInfoTest, UnsafeFolderNamesAreRefused)
{
    SetApplicationFolderName("kept");
    for (const char* name : {"", ".", "..", "a/b", "../up"})
    {
        // Cleared for each name, so the count of one below belongs to this refusal alone.
        s_Logged.clear();
        SetApplicationFolderName(name);
        EXPECT_EQ(GetApplicationFolderName(), "kept") << '"' << name << '"';
        ASSERT_EQ(s_Logged.size(), 1u) << '"' << name << '"';
        EXPECT_NE(s_Logged[0].find("cannot name the application's folders"), std::string::npos);
    }
}

TEST(SystemInfo, CopyBufferIsProcessInternal)
{
    SetCopyBuffer("level 12 code");
    EXPECT_EQ(GetCopyBuffer(), "level 12 code");
    SetCopyBuffer(std::string("with\0zero", 9));
    // "with", a zero byte and "zero" make 4 + 1 + 4 = 9; stopping at the zero byte would give 4.
    EXPECT_EQ(GetCopyBuffer().size(), 9u);
    SetCopyBuffer("");
    EXPECT_EQ(GetCopyBuffer(), "");
}

TEST(SystemInfo, ScreenCanDarkenReachesTheWindowLayer)
{
    // Reads the starting value, so it relies on other tests leaving the setting at true, as this
    // one does at its end.
    EXPECT_TRUE(GetScreenCanDarken()) << "the screen may dim by default";
    s_DarkenCalls = 0;
    SetScreenCanDarkenHandler(RecordDarken);
    EXPECT_EQ(s_DarkenCalls, 1) << "a new handler is told the current state at once";
    EXPECT_TRUE(s_DarkenValue);

    SetScreenCanDarken(false);
    EXPECT_FALSE(GetScreenCanDarken());
    EXPECT_EQ(s_DarkenCalls, 2);
    EXPECT_FALSE(s_DarkenValue);

    // Once the handler is removed the state still changes but the call count stays at 2.
    SetScreenCanDarkenHandler(nullptr);
    SetScreenCanDarken(true);
    EXPECT_TRUE(GetScreenCanDarken());
    EXPECT_EQ(s_DarkenCalls, 2);
}

TEST(SystemInfo, RenderingViewNeedsAMainView)
{
    // Needs the start state, which is why the test sets the main view back to null further down.
    EXPECT_EQ(FindRenderingView(), nullptr) << "no main view registered";
    SetMainView(kMainView, FindChild);
    EXPECT_EQ(FindRenderingView(), kRenderingView);
    SetMainView(nullptr, FindChild);
    EXPECT_EQ(FindRenderingView(), nullptr);

    SetScreenSizeFromView(640, 480); // no sink yet: nothing to tell
    SetScreenSizeSink(RecordScreenSize);
    SetScreenSizeFromView(1024, 768);
    EXPECT_EQ(s_SinkWidth, 1024);
    EXPECT_EQ(s_SinkHeight, 768);
    // The sink is process-wide, so the recorder is taken out again.
    SetScreenSizeSink(nullptr);
}

TEST(SystemInfo, OnlyAddressesWithASchemeCanBeOpened)
{
    struct Case
    {
        const char* address;
        bool openable;
    };
    // The refused rows cover no colon, an empty scheme, a first character that is not a letter, a
    // space inside the scheme, and control characters after a valid scheme.
    const Case cases[] = {
        {"https://example.com/path?q=1", true},
        {"mailto:someone@example.com", true},
        {"a+b.c-d9:rest", true},
        {"http:", true},
        {"", false},
        {":no-scheme", false},
        {"-option", false},
        {"--help", false},
        {"9http://x", false},
        {"/etc/passwd", false},
        {"relative/file.txt", false},
        {"ht tp://x", false},
        {"http://x\nsecond line", false},
        {"http://x\x7F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOpenableURL(c.address), c.openable) << '"' << c.address << '"';
}

TEST_F(SystemInfoTest, RefusedAddressIsNotLogged)
{
    // Has no colon, so it is refused before the desktop is involved and the test opens nothing.
    OpenURL("--user=secret");
    ASSERT_EQ(s_Logged.size(), 1u);
    EXPECT_NE(s_Logged[0].find("only an address with a scheme"), std::string::npos);
    EXPECT_EQ(s_Logged[0].find("secret"), std::string::npos) << "the address may carry credentials";
}

TEST(SystemInfo, DeviceStringsAreKeptOnceRead)
{
    const std::string name = GetSystemName();
    const std::string version = GetSystemVersion();
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, PlatformSystemInfo::SystemName());
    EXPECT_EQ(GetOperatingSystem(), name + " " + version);
    EXPECT_EQ(GetDeviceModel(), PlatformSystemInfo::DeviceModel());
    EXPECT_EQ(GetDeviceName(), PlatformSystemInfo::DeviceName());
    // The kept identifier matches a fresh read only while the folder name is the one it was first
    // read with; the fixture's restoring of the name keeps that so.
    EXPECT_EQ(GetDeviceUniqueIdentifier(), PlatformSystemInfo::DeviceUniqueIdentifier(GetApplicationFolderName()));
}

TEST(SystemInfo, ProcessorAndMemoryFacts)
{
    const int32_t processors = GetProcessorCount();
    EXPECT_GE(processors, 1);
    // hardware_concurrency may answer 0 when it does not know, so the upper limit is raised to at
    // least 1.
    EXPECT_LE(unsigned(processors), std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_GT(GetSystemMemorySize(), 0);
    EXPECT_FALSE(GetProcessorType().empty());
}

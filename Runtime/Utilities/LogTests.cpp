/*
 * Pins down what the log prints and what it hands to its callbacks. The fixture tests log through
 * the entry functions or a macro, most of them with standard output captured, then compare the
 * captured text and the entries gathered in s_Received. The callbacks are plain function pointers
 * and cannot carry state of their own, so the ready flag and the received entries are file-level
 * variables, which the fixture resets before a test starts. The tests of mode mapping and path
 * trimming touch no shared state and run without the fixture.
 */
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
    // The answer ConsoleReady gives. A test changes it to move the console from not ready to ready
    // without installing another query.
    bool s_ConsoleReady = true;
    bool ConsoleReady()
    {
        return s_ConsoleReady;
    }

    // Holds copies of the texts, because the callback receives them by reference and the checks
    // run after the log call has returned.
    struct CallbackEntry
    {
        std::string message;
        std::string stackTrace;
        LogType type;
    };
    std::vector<CallbackEntry> s_Received;

    void RecordingCallback(const std::string& message, const std::string& stackTrace, LogType type)
    {
        s_Received.push_back({message, stackTrace, type});
    }

    // Records first and logs second, so a nested entry that got through would show up as a second
    // element in s_Received. It would also call this function again without end, which is why the
    // test depends on the nested call being dropped.
    void ReenteringCallback(const std::string& message, const std::string& stackTrace, LogType type)
    {
        s_Received.push_back({message, stackTrace, type});
        LogEntryToConsole("from inside the callback", 0, "Runtime/Utilities/LogTests", 1, LogMode::Error);
    }

    class LogTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_ConsoleReady = true;
            s_Received.clear();
            SetConsoleReadyQuery(ConsoleReady);
            // Without this, a stream remembered from an earlier test would let text through
            // without asking the query just installed.
            LogInternal::ForgetConsoleStream();
        }
        // The callbacks and the query outlive a single test, so they are removed here; otherwise
        // the next test's entries would still run through them.
        void TearDown() override
        {
            SetLogCallback(nullptr, false);
            SetLogPreprocessCallback(nullptr);
            SetConsoleReadyQuery(nullptr);
            LogInternal::ForgetConsoleStream();
        }
    };

    // Logs one fixed entry and returns what it printed, so the tests that use it differ only in
    // the error number. Googletest allows one standard output capture at a time, so this must not
    // be called while another capture is open.
    std::string CaptureEntry(int32_t errorNumber)
    {
        ::testing::internal::CaptureStdout();
        LogEntryToConsole("boom", errorNumber, "Runtime/Utilities/File", 12, LogMode::Error);
        return ::testing::internal::GetCapturedStdout();
    }
} // namespace

// The entry has no stack trace, yet the block format is expected: LogEntryToConsole passes on an
// empty trace rather than a null one, which puts a line break after "boom" before the "
// \n(Filename" part.
TEST_F(LogTest, EntryWithoutErrorNumberPrintsBlockFormat)
{
    EXPECT_EQ(CaptureEntry(0), "boom\n \n(Filename: Runtime/Utilities/File Line: 12)\n\n");
}

TEST_F(LogTest, EntryWithErrorNumberNamesIt)
{
    EXPECT_EQ(CaptureEntry(5), "boom\n \n(Error: 5 Filename: Runtime/Utilities/File Line: 12)\n\n");
}

// A null trace gives the one-line format only while the message itself has no line break:
// "two\nlines" switches to the block format, but without the extra break that a non-null trace
// adds after the message. The error number changes only the text in the parentheses, in both
// formats.
TEST_F(LogTest, DispatchChoosesLineOrBlockFormat)
{
    struct Case
    {
        const char* message;
        const char* consoleTrace;
        int32_t error;
        const char* expected;
    };
    const Case cases[] = {
        {"one line", nullptr, 0, "one line (Filename: a/b Line: 3)\n"},
        {"one line", nullptr, 7, "one line (Error: 7 Filename: a/b Line: 3)\n"},
        {"two\nlines", nullptr, 0, "two\nlines \n(Filename: a/b Line: 3)\n\n"},
        {"msg", "at Foo()", 0, "msg\nat Foo() \n(Filename: a/b Line: 3)\n\n"},
        {"msg", "at Foo()", 9, "msg\nat Foo() \n(Error: 9 Filename: a/b Line: 3)\n\n"},
    };
    for (const Case& c : cases)
    {
        ::testing::internal::CaptureStdout();
        // Called below LogEntryToConsole because only here can the console trace be given as null.
        DispatchLogEntry(c.message, "", c.consoleTrace, c.error, "a/b", 3, LogMode::Error, 0, 0);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << "message: " << c.message;
    }
}

TEST_F(LogTest, NothingReachesConsoleUntilReadyButCallbackStillGetsEntries)
{
    s_ConsoleReady = false;
    SetLogCallback(RecordingCallback, false);

    ::testing::internal::CaptureStdout();
    LogEntryToConsole("early", 0, "Runtime/Utilities/File", 1, LogMode::Warning);
    // PrintConsole must stay silent too. The size check below comes after this call, so it also
    // shows that plain console text does not reach the log callback.
    PrintConsole("early %d\n", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(s_Received.size(), 1u);
    EXPECT_EQ(s_Received[0].message, "early");
    EXPECT_EQ(s_Received[0].type, LogType::Warning);

    // The stream is deliberately not forgotten here: a "not ready" answer must not be remembered,
    // so the next write has to ask the query again.
    s_ConsoleReady = true;
    ::testing::internal::CaptureStdout();
    PrintConsole("late %d", 2);
    // No line break follows "late 2", since PrintConsole adds nothing to the formatted text.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "late 2");
}

TEST_F(LogTest, LogCallFromInsideLoggingIsDropped)
{
    SetLogCallback(ReenteringCallback, false);
    ::testing::internal::CaptureStdout();
    LogEntryToConsole("outer", 0, "Runtime/Utilities/File", 2, LogMode::Log);
    const std::string out = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(s_Received.size(), 1u) << "the nested entry must not reach the callback";
    EXPECT_EQ(s_Received[0].message, "outer");
    EXPECT_EQ(out.find("from inside the callback"), std::string::npos) << out;
    EXPECT_NE(out.find("outer"), std::string::npos);
}

// Covers both values of the anyThread flag with the same callback. Joining each worker before
// s_Received is read keeps the vector, which has no lock, from being used by two threads at once.
TEST_F(LogTest, MainThreadOnlyCallbackSkipsWorkerEntriesButConsolePrintsThem)
{
    SetLogCallback(RecordingCallback, false);
    ::testing::internal::CaptureStdout();
    std::thread worker([] { LogEntryToConsole("from worker", 0, "w", 1, LogMode::Log); });
    worker.join();
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("from worker"), std::string::npos);
    EXPECT_TRUE(s_Received.empty());

    SetLogCallback(RecordingCallback, true);
    std::thread anyThreadWorker([] { LogEntryToConsole("again", 0, "w", 1, LogMode::Log); });
    anyThreadWorker.join();
    ASSERT_EQ(s_Received.size(), 1u);
    EXPECT_EQ(s_Received[0].message, "again");
}

TEST_F(LogTest, PreprocessCallbackReplacesTraceFileAndLineButNotMessage)
{
    // The lambda captures nothing, which is what lets it convert to the plain function pointer the
    // log expects.
    SetLogPreprocessCallback(
        [](std::string message, std::string& traceForCallback, std::string& traceForConsole, int32_t, std::string& file,
           int32_t& line, uint32_t, int32_t)
        {
            // Changes only the callback's own copy, as the message is passed by value; the traces,
            // file and line are references, so those writes reach the entry.
            message = "changed";
            traceForCallback = "callback trace";
            traceForConsole = "console trace";
            file = "Assets/Script.cs";
            line = 40;
        });
    SetLogCallback(RecordingCallback, false);
    ::testing::internal::CaptureStdout();
    LogEntryToConsole("original", 0, "Runtime/Utilities/File", 12, LogMode::Error);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "original\nconsole trace \n(Filename: Assets/Script.cs Line: 40)\n\n");
    ASSERT_EQ(s_Received.size(), 1u);
    EXPECT_EQ(s_Received[0].message, "original");
    EXPECT_EQ(s_Received[0].stackTrace, "callback trace");
}

// The entry's texts are prepared in strings borrowed per thread; an entry logged while the preprocess callback
// prepares another (a long trace in both, so neither fits a string's inline buffer) must leave the outer one whole,
// and a third entry must not show the texts of the ones before.
TEST_F(LogTest, EntryLoggedWhilePreprocessingAnotherLeavesItsTextsAlone)
{
    // Logging from the preprocess callback is not treated as a nested call to drop, unlike logging
    // from the log callback, so all three entries are expected. The inner call comes back into
    // this lambda as "inner", takes the other branch and logs nothing more, so the nesting stops
    // at one level. "plain" matches neither branch and keeps its own file, line and empty traces.
    SetLogPreprocessCallback(
        [](std::string message, std::string& traceForCallback, std::string& traceForConsole, int32_t, std::string& file,
           int32_t& line, uint32_t, int32_t)
        {
            if (message == "outer")
            {
                traceForCallback = "outer trace " + std::string(40, 'o');
                traceForConsole = traceForCallback;
                file = "Assets/Outer.cs";
                LogEntryToConsole("inner", 0, "Runtime/Utilities/LogTests", 2, LogMode::Error);
                line = 7;
            }
            else if (message == "inner")
            {
                traceForCallback = "inner trace " + std::string(40, 'i');
                traceForConsole = traceForCallback;
                file = "Assets/Inner.cs";
                line = 9;
            }
        });
    SetLogCallback(RecordingCallback, false);
    ::testing::internal::CaptureStdout();
    LogEntryToConsole("outer", 0, "Runtime/Utilities/LogTests", 1, LogMode::Error);
    LogEntryToConsole("plain", 0, "Runtime/Utilities/LogTests", 3, LogMode::Error);
    const std::string inner = "inner trace " + std::string(40, 'i');
    const std::string outer = "outer trace " + std::string(40, 'o');
    // The inner entry is printed first, because it runs to its end while the outer one is still
    // being prepared.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "inner\n" + inner + " \n(Filename: Assets/Inner.cs Line: 9)\n\n" + "outer\n" + outer +
                  " \n(Filename: Assets/Outer.cs Line: 7)\n\n" +
                  "plain\n \n(Filename: Runtime/Utilities/LogTests Line: 3)\n\n");
    ASSERT_EQ(s_Received.size(), 3u);
    EXPECT_EQ(s_Received[0].stackTrace, inner);
    EXPECT_EQ(s_Received[1].stackTrace, outer);
    EXPECT_EQ(s_Received[2].stackTrace, "") << "a later entry must not see an earlier entry's trace";
}

TEST(LogModeToLogType, MapsModeBits)
{
    // Several bits can be set at once, and the plain log bit gives way to the others: 0x804
    // contains 0x4 but is an Error, and 0x20104 contains it but is an Exception. A mode with no
    // bits at all falls back to Log.
    const std::pair<uint32_t, LogType> cases[] = {
        {0x20104, LogType::Exception}, {0x804, LogType::Error},  {0x200, LogType::Warning}, {4, LogType::Log},
        {2, LogType::Assert},          {1, LogType::Error},      {0x11, LogType::Error},    {0x80, LogType::Warning},
        {0x1000, LogType::Warning},    {0x8011, LogType::Error}, {0, LogType::Log},
    };
    for (const auto& [mode, expected] : cases)
        EXPECT_EQ(LogModeToLogType(mode), expected) << "mode 0x" << std::hex << mode;
}

TEST(SourcePathWithoutExtension, StripsOnlyTheExtension)
{
    EXPECT_EQ(SourcePathWithoutExtension("Runtime/Utilities/File.cpp"), "Runtime/Utilities/File");
    EXPECT_EQ(SourcePathWithoutExtension("Runtime/Utilities/File"), "Runtime/Utilities/File");
    // The dot belongs to a folder, not to the last path component, so nothing is cut.
    EXPECT_EQ(SourcePathWithoutExtension("a.b/File"), "a.b/File");
    EXPECT_EQ(SourcePathWithoutExtension(nullptr), "");
}

// Only whole "./" and "../" steps at the very front are removed. The dot of ".hidden" starts a
// name and stays, and so does a ".." in the middle of a path.
TEST(SourcePathWithoutExtension, DropsTheLeadingStepsOfARelativePath)
{
    EXPECT_EQ(SourcePathWithoutExtension("../../Runtime/Graphics/Transform.cpp"), "Runtime/Graphics/Transform");
    EXPECT_EQ(SourcePathWithoutExtension("./Runtime/Utilities/File.cpp"), "Runtime/Utilities/File");
    EXPECT_EQ(SourcePathWithoutExtension("../"), "");
    EXPECT_EQ(SourcePathWithoutExtension(".hidden/File.cpp"), ".hidden/File");
    EXPECT_EQ(SourcePathWithoutExtension("/usr/include/a/../b.h"), "/usr/include/a/../b");
}

TEST_F(LogTest, MacrosReportThisFileWithoutExtension)
{
    ::testing::internal::CaptureStdout();
    FENRA_ERROR("macro entry");
    // Must stay directly below the macro call, since the expected number is this line's own minus
    // one.
    const int expectedLine = __LINE__ - 1;
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "macro entry\n \n(Filename: Runtime/Utilities/LogTests Line: " + std::to_string(expectedLine) + ")\n\n");
}

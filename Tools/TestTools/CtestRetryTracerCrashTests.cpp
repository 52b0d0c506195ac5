// The sanitizer run's retry rules: a test is run once more only when its output shows the leak checker's own
// tracer crash; a suite that failed only in checks passes when each test it lists as failed passes alone; every
// other failure fails at once, and is run once more, for its report only, when the run's stacks are not symbolized.
// Each case builds a tiny CTest project of shell tests that count their runs (each given a gtest filter for its whole
// suite, as the sanitizer tree's suites are), and runs the retry script over it.

#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace
{
    const char* const kScript = FENRA_SOURCE_DIR "/scripts/ctest-retry-tracer-crash.py";

    const char* const kTracerCrash =
        "echo '[  PASSED  ] 1 test.'; echo 'Tracer caught signal 11: addr=0x0 pc=0x1 "
        "sp=0x2' >&2; echo '==7==LeakSanitizer has encountered a fatal error.' >&2; exit 1";
    // What each kind of test prints on its failing runs (the first, or as many as kFailingRuns says), and how it
    // exits; every later run passes.
    const std::map<std::string, std::string> kFirstRuns = {
        {"passes", "echo '[  PASSED  ] 1 test.'; exit 0"},
        {"tracer", kTracerCrash},
        {"tracer-twice", kTracerCrash},
        {"tracer-thrice", kTracerCrash},
        {"fails", "echo 'Expected equality of these values'; echo '[  FAILED  ] 1 test.'; exit 1"},
        {"leaks", "echo '[  PASSED  ] 1 test.'; echo '==7==ERROR: LeakSanitizer: detected memory leaks' >&2; exit 23"},
        {"crashes", "echo 'Segmentation fault' >&2; kill -SEGV $$"},
        // Suites with a test that fails after the others in one process; "$1" is the gtest filter.
        {"order", "case \"$1\" in *.\\*) echo '[  FAILED  ] order.Second (3 ms)'; exit 1;; *) exit 0;; esac"},
        {"order_fails", "echo '[  FAILED  ] order_fails.Second (3 ms)'; exit 1"},
        {"order_asan", "echo '==7==ERROR: AddressSanitizer: heap-use-after-free' >&2; "
                       "echo '[  FAILED  ] order_asan.Second (3 ms)'; exit 1"},
        // Fails on its first run like "leaks" (every test records the sanitizer options of each of its runs).
        {"reports", "echo '==7==ERROR: LeakSanitizer: detected memory leaks' >&2; exit 23"},
    };
    // Tests that fail on more than their first run.
    const std::map<std::string, int> kFailingRuns = {
        {"tracer-twice", 2}, {"tracer-thrice", 3}, {"order", 9}, {"order_fails", 9}, {"order_asan", 9}};

    struct Case
    {
        const char* name;
        std::vector<std::string> tests;
        bool passes;
        std::map<std::string, int> runs;
    };

    // The case's name is what a listing shows of it, not its bytes.
    void PrintTo(const Case& c, std::ostream* out)
    {
        *out << c.name;
    }

    /// A case run with the sanitizer options given, and what one of its tests was given, run by run.
    struct ReportCase
    {
        Case run;
        std::string sanitizerOptions;
        const char* recordedTest;
        std::string recordedOptions;
    };

    void PrintTo(const ReportCase& c, std::ostream* out)
    {
        *out << c.run.name;
    }

    class RetryProject : public ::testing::Test
    {
    protected:
        /// Builds the project of the case's tests, runs the script over it with the sanitizer options given and
        /// checks the run's result and each test's number of runs; the script's log is left in m_Log.
        void RunCase(const Case& test, const std::string& sanitizerOptions)
        {
            WriteProject(test.tests);
            const std::string build = m_Folder / "build";
            ASSERT_EQ(Status("cmake -S '" + m_Folder.Path() + "' -B '" + build + "' -G Ninja > /dev/null"), 0);
            const int status = Status("env ASAN_OPTIONS='" + sanitizerOptions + "' python3 '" + std::string(kScript) +
                                      "' '" + build + "' -j2 > '" + (m_Folder / "log") + "' 2>&1");
            std::ifstream logFile(m_Folder / "log");
            m_Log.assign(std::istreambuf_iterator<char>(logFile), std::istreambuf_iterator<char>());
            EXPECT_EQ(status == 0, test.passes) << m_Log;
            for (const auto& [name, runs] : test.runs)
                EXPECT_EQ(Runs(name), runs) << name << "\n" << m_Log;
        }

        /// The ASAN_OPTIONS of each run of a test, one line each.
        std::string Options(const std::string& test) const
        {
            std::ifstream options(m_Folder / (test + ".options"));
            return std::string((std::istreambuf_iterator<char>(options)), std::istreambuf_iterator<char>());
        }

        std::string m_Log;

    private:
        void WriteProject(const std::vector<std::string>& tests)
        {
            std::ofstream project(m_Folder / "CMakeLists.txt");
            project << "cmake_minimum_required(VERSION 3.20)\nproject(retry NONE)\nenable_testing()\n";
            for (const std::string& test : tests)
            {
                const std::string counter = m_Folder / (test + ".runs");
                std::ofstream body(m_Folder / (test + ".sh"));
                const auto failing = kFailingRuns.find(test);
                const int failingRuns = failing != kFailingRuns.end() ? failing->second : 1;
                body << "echo run >> '" << counter << "'\n"
                     << "echo \"$ASAN_OPTIONS\" >> '" << (m_Folder / (test + ".options")) << "'\n"
                     << "if [ \"$(wc -l < '" << counter << "')\" -gt " << failingRuns << " ]; then exit 0; fi\n"
                     << kFirstRuns.at(test) << "\n";
                project << "add_test(NAME " << test << " COMMAND sh \"" << (m_Folder / (test + ".sh"))
                        << "\" \"--gtest_filter=" << test << ".*\")\n";
            }
        }

        int Runs(const std::string& test) const
        {
            std::ifstream counter(m_Folder / (test + ".runs"));
            int lines = 0;
            for (std::string line; std::getline(counter, line);)
                ++lines;
            return lines;
        }

        static int Status(const std::string& command)
        {
            const int status = std::system(command.c_str());
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }

        TemporaryFolder m_Folder;
    };

    class TracerCrashRetry : public RetryProject, public ::testing::WithParamInterface<Case>
    {
    };

    TEST_P(TracerCrashRetry, RetriesOnlyTheTracerCrash)
    {
        // Symbolized stacks, so no failure is run again for its report.
        ASSERT_NO_FATAL_FAILURE(RunCase(GetParam(), ""));
    }

    INSTANTIATE_TEST_SUITE_P(
        Cases, TracerCrashRetry,
        ::testing::Values(
            Case{"AllPass", {"passes"}, true, {{"passes", 1}}},
            Case{"TracerCrashIsRetried", {"passes", "tracer"}, true, {{"passes", 1}, {"tracer", 2}}},
            // Twice in a row is still the tracer; a third time fails the run.
            Case{"TracerCrashTwiceIsRetriedTwice", {"tracer-twice"}, true, {{"tracer-twice", 3}}},
            Case{"TracerCrashingEveryTimeFails", {"tracer-thrice"}, false, {{"tracer-thrice", 3}}},
            Case{"FailedCheckFailsAtOnce", {"fails"}, false, {{"fails", 1}}},
            Case{"LeakFailsAtOnce", {"leaks"}, false, {{"leaks", 1}}},
            Case{"CrashFailsAtOnce", {"crashes"}, false, {{"crashes", 1}}},
            // A real failure beside the tracer's crash fails the run as it is.
            Case{"RealFailureBesideTracerCrash", {"tracer", "fails"}, false, {{"tracer", 1}, {"fails", 1}}},
            // A suite's failed test that passes alone passes the suite; one that fails alone too, or a sanitizer's
            // report, fails it.
            Case{"OrderDependentTestPassesAlone", {"passes", "order"}, true, {{"passes", 1}, {"order", 2}}},
            Case{"TestFailingAloneToo", {"order_fails"}, false, {{"order_fails", 2}}},
            Case{"SanitizerReportInASuiteIsNotRetried", {"order_asan"}, false, {{"order_asan", 1}}},
            Case{"OrderDependenceBesideTracerCrash", {"tracer", "order"}, true, {{"tracer", 2}, {"order", 2}}}),
        [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

    class UnsymbolizedRetry : public RetryProject, public ::testing::WithParamInterface<ReportCase>
    {
    };

    TEST_P(UnsymbolizedRetry, AFailureRunsOnceMoreSymbolizedForItsReportOnly)
    {
        const ReportCase& test = GetParam();
        ASSERT_NO_FATAL_FAILURE(RunCase(test.run, test.sanitizerOptions));
        EXPECT_EQ(Options(test.recordedTest), test.recordedOptions) << m_Log;
    }

    // The "reports" test fails its first run only: run once more it passes, and the run still fails.
    INSTANTIATE_TEST_SUITE_P(
        Cases, UnsymbolizedRetry,
        ::testing::Values(
            ReportCase{{"FailureRunsAgainSymbolized", {"passes", "reports"}, false, {{"passes", 1}, {"reports", 2}}},
                       "detect_leaks=1:symbolize=0",
                       "reports",
                       "detect_leaks=1:symbolize=0\ndetect_leaks=1:symbolize=0:symbolize=1\n"},
            // The last setting holds: these stacks are symbolized already.
            ReportCase{{"SymbolizedFailureIsNotRunAgain", {"reports"}, false, {{"reports", 1}}},
                       "symbolize=0:symbolize=1",
                       "reports",
                       "symbolize=0:symbolize=1\n"},
            // A tracer crash is retried as before, with the run's own options.
            ReportCase{{"TracerCrashIsOnlyRetried", {"tracer"}, true, {{"tracer", 2}}},
                       "symbolize=0",
                       "tracer",
                       "symbolize=0\nsymbolize=0\n"}),
        [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.run.name); });
} // namespace

#include "Runtime/Misc/ForcedFailure.h"

#include "Runtime/Utilities/Log.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace
{
    bool ConsoleReady()
    {
        return true;
    }

    /// The failure in a child whose console text goes to standard error, where the death test reads it.
    void FailInChild(int32_t mode)
    {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        SetConsoleReadyQuery(ConsoleReady);
        CommitSuicide(mode);
    }
} // namespace

TEST(ForcedFailure, ModeZeroSaysSoAndDiesOfASegmentationFault)
{
    EXPECT_EXIT(FailInChild(0), ::testing::KilledBySignal(SIGSEGV),
                "Committing suicide -- Intentionally Dereferencing NULL pointer\n");
}

TEST(ForcedFailure, ModeZeroDiesEvenWhenTheSignalIsHandled)
{
    // A crash reporter's handler that returns must not let the process carry on.
    EXPECT_EXIT(
        {
            std::signal(SIGSEGV, [](int) {});
            FailInChild(0);
        },
        ::testing::KilledBySignal(SIGSEGV), "Committing suicide");
}

TEST(ForcedFailure, ModeTwoAborts)
{
    EXPECT_EXIT(FailInChild(2), ::testing::KilledBySignal(SIGABRT), "");
}

TEST(ForcedFailure, ModeOneLogsAFatalErrorAndReturns)
{
    ScopedLogRecorder log;
    CommitSuicide(1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Intentionally caused fatal error");
    EXPECT_EQ(log.Entries()[0].mode, 0x8011u);
    EXPECT_EQ(LogModeToLogType(log.Entries()[0].mode), LogType::Error);
}

TEST(ForcedFailure, OtherModesDoNothing)
{
    ScopedLogRecorder log;
    for (int32_t mode : {3, -1, 100})
        CommitSuicide(mode);
    EXPECT_TRUE(log.Entries().empty());
}

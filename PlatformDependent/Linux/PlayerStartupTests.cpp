// Start-up steps that can be run inside the test process.

#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Threads/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <string>

TEST(PlayerStartup, AFirstSceneTheLoaderCannotStartFailsStartUpInsteadOfWaiting)
{
    ObjectTest::StartClassRegistry();
    // Starts as true, so the check below passes only if the call really answered false.
    bool loaded = true;
    std::string errors;
    {
        // Threads are refused only inside this block; the checks after it run with normal thread
        // creation.
        ScopedRefusedThreadCreation refused;
        ::testing::internal::CaptureStderr();
        loaded = PlayerLoadFirstLevel();
        errors = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_FALSE(loaded) << "StartPlayerWithWindow then reports the engine's start-up failure and the player exits 1";
    EXPECT_NE(errors.find("PlayerLoadFirstLevel: The background loading thread could not be started\n"),
              std::string::npos)
        << errors;
    // A load left in the queue would have no thread to finish it, and waiting for it would never
    // end.
    EXPECT_FALSE(GetPreloadManager().IsLoadingOrQueued());
    DeletePreloadManager();
}

/*
 * Checks a freshly built PlayerSettings through its public calls: defaults, index bounds, the
 * pause hook and the order in which fields are transferred. Calls that leave the object are caught
 * by free functions that append to file-level vectors. Those vectors, the log callback and the
 * neighbour services outlive a test, so the tests that use them clear the vector first and put the
 * hook back afterwards.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Serialize/FieldListTransferTestSupport.h"
#include "Runtime/Utilities/Log.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // One logged message as the callback saw it; the callback's second string is dropped because
    // no test compares it.
    struct Entry
    {
        std::string message;
        LogType type;
    };
    std::vector<Entry> s_Entries;
    void RecordEntries(const std::string& message, const std::string&, LogType type)
    {
        s_Entries.push_back({message, type});
    }

    std::vector<int32_t> s_PauseCalls;
    void RecordPause(int32_t pause)
    {
        s_PauseCalls.push_back(pause);
    }
} // namespace

TEST(PlayerSettings, AllowedAutorotationByIndexAndOutOfRange)
{
    PlayerSettings settings(nullptr, ObjectCreationMode::Normal);
    for (int32_t index = 0; index < 4; ++index)
        EXPECT_TRUE(settings.GetAllowedAutorotation(index)) << index;

    // Entries left by an earlier run in the same process would upset the exact count of two below.
    s_Entries.clear();
    SetLogCallback(RecordEntries, true);
    // The loop covered 0 to 3, so 4 and -1 are the nearest indices outside the range; each must
    // answer false and log one message.
    EXPECT_FALSE(settings.GetAllowedAutorotation(4));
    EXPECT_FALSE(settings.GetAllowedAutorotation(-1));
    SetLogCallback(nullptr, false);
    // This has to be an ASSERT: it ends the test before s_Entries[0] is read from an empty vector.
    // The callback is already removed by then, so an early end leaves nothing installed.
    ASSERT_EQ(s_Entries.size(), 2u);
    EXPECT_EQ(s_Entries[0].message, "orientation out of range");
    EXPECT_EQ(s_Entries[0].type, LogType::Error);
}

TEST(PlayerSettings, SwitchingRunInBackgroundOnResumesThePlayer)
{
    s_PauseCalls.clear();
    GetNeighbourServices().setPlayerPause = RecordPause;
    PlayerSettings settings(nullptr, ObjectCreationMode::Normal);
    // The setting starts out false, so this call changes nothing and must not reach the pause
    // hook.
    settings.SetRunInBackground(false);
    EXPECT_TRUE(s_PauseCalls.empty()) << "no change";
    settings.SetRunInBackground(true);
    EXPECT_TRUE(settings.GetRunInBackground());
    // Turning the setting on makes exactly one call, with 0, which unpauses.
    EXPECT_EQ(s_PauseCalls, std::vector<int32_t>{0});
    // Repeating true is no change, and going back to false changes the value without calling the
    // hook, so the count stays at 1.
    settings.SetRunInBackground(true);
    settings.SetRunInBackground(false);
    EXPECT_FALSE(settings.GetRunInBackground());
    EXPECT_EQ(s_PauseCalls.size(), 1u) << "switching off does not pause";
    ResetNeighbourServices();
}

TEST(PlayerSettings, DefaultsAndConsistency)
{
    PlayerSettings settings(nullptr, ObjectCreationMode::Normal);
    EXPECT_EQ(settings.GetDefaultScreenOrientation(), 0);
    EXPECT_EQ(settings.GetDefaultScreenWidth(), 1024);
    EXPECT_EQ(settings.GetDefaultScreenHeight(), 768);
    EXPECT_TRUE(settings.UseOSAutorotation());
    EXPECT_FALSE(settings.Use32BitDisplayBuffer());
    EXPECT_EQ(settings.GetTargetResolution(), 0);
    EXPECT_EQ(settings.GetRenderingPath(), 1);
    EXPECT_TRUE(settings.GetUsePlayerLog());
    EXPECT_TRUE(settings.GetSupportedAspectRatios().m_Others);
    // The default rendering path, 1, must come through the consistency check unaltered.
    settings.CheckConsistency();
    EXPECT_EQ(settings.GetRenderingPath(), 1);
}

TEST(PlayerSettings, DescribesItsFieldsInFileOrder)
{
    PlayerSettings settings(nullptr, ObjectCreationMode::Normal);
    FieldListTransfer transfer;
    settings.Transfer(transfer);
    // The whole list is compared, so adding, removing, renaming or moving a field or an align step
    // fails the test. Nested fields follow their parent's line and carry its name as a prefix.
    const std::vector<std::string> expected = {
        "version Base 2",
        "bool AndroidProfiler 0",
        "align",
        "SInt32 defaultScreenOrientation 0",
        "SInt32 targetDevice 0",
        "SInt32 targetPlatform 0",
        "SInt32 targetResolution 0",
        "align",
        "string companyName 0",
        "string productName 0",
        "SInt32 defaultScreenWidth 0",
        "SInt32 defaultScreenHeight 0",
        "SInt32 defaultScreenWidthWeb 0",
        "SInt32 defaultScreenHeightWeb 0",
        "SInt32 m_RenderingPath 0",
        "SInt32 displayResolutionDialog 0",
        "bool allowedAutorotateToPortrait 0",
        "bool allowedAutorotateToPortraitUpsideDown 0",
        "bool allowedAutorotateToLandscapeRight 0",
        "bool allowedAutorotateToLandscapeLeft 0",
        "bool useOSAutorotation 0",
        "bool use32BitDisplayBuffer 0",
        "align",
        "bool defaultIsFullScreen 0",
        "bool useAlphaInDashboard 0",
        "bool runInBackground 0",
        "bool captureSingleScreen 0",
        "bool Override IPod Music 0",
        "bool usePlayerLog 0",
        "bool xboxSkinOnGPU 0",
        "align",
        "AspectRatios m_SupportedAspectRatios 0",
        "bool m_SupportedAspectRatios.4:3 0",
        "bool m_SupportedAspectRatios.5:4 0",
        "bool m_SupportedAspectRatios.16:10 0",
        "bool m_SupportedAspectRatios.16:9 0",
        "bool m_SupportedAspectRatios.Others 0",
        "align",
    };
    EXPECT_EQ(transfer.lines, expected);
}

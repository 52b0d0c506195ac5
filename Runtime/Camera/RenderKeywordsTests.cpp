// The keywords the render loops switch, and the shadow settings lights keep.

#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Camera/ShadowSettings.h"
#include "Runtime/Serialize/FieldListTransferTestSupport.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>

TEST(RenderKeywordsTest, NoShadowKeywordsLeaveTheOtherBits)
{
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    // The keyword set is global to the process, so its mask is saved here and put back at the end
    // to keep later tests unaffected.
    const uint32_t saved = global.GetMask();
    const RenderKeywords& keywords = GetRenderKeywords();
    EXPECT_EQ(keywords.shadowsOff, 5);
    EXPECT_EQ(keywords.shadowsNative, 11);
    EXPECT_EQ(keywords.vertexLightOn, 14);

    // Seven bits from 5 to 11, the range whose ends are checked above as shadowsOff and
    // shadowsNative.
    const uint32_t shadowBits = 0x7Fu << 5;
    // One bit below the shadow range and two above it, so a change spilling over either side would
    // show.
    const uint32_t others = (1u << 1) | (1u << 13) | (1u << 20);
    // SHADOWS_OFF starts clear while two other shadow keywords are set, so the call has to both
    // enable and disable bits to pass.
    global.SetMask(others | (1u << keywords.shadowsSoft) | (1u << keywords.shadowsScreen));
    SetNoShadowKeywords();
    EXPECT_EQ(global.GetMask() & shadowBits, 1u << keywords.shadowsOff) << "only SHADOWS_OFF of the shadow bits";
    EXPECT_EQ(global.GetMask() & ~shadowBits, others) << "every other bit unchanged";

    SetLightmapKeywords(true);
    EXPECT_TRUE(global.IsEnabled(keywords.lightmapOn));
    EXPECT_FALSE(global.IsEnabled(keywords.lightmapOff));
    SetLightmapKeywords(false);
    EXPECT_FALSE(global.IsEnabled(keywords.lightmapOn));
    EXPECT_TRUE(global.IsEnabled(keywords.lightmapOff));
    global.SetMask(saved);
}

TEST(ShadowSettingsTest, DefaultsAndFieldOrder)
{
    ShadowSettings settings;
    EXPECT_EQ(settings.m_Type, 0);
    EXPECT_EQ(settings.m_Resolution, -1);
    EXPECT_FLOAT_EQ(settings.m_Strength, 1.0f);
    EXPECT_FLOAT_EQ(settings.m_Bias, 0.05f);
    EXPECT_FLOAT_EQ(settings.m_Softness, 4.0f);
    EXPECT_FLOAT_EQ(settings.m_SoftnessFade, 1.0f);

    // The transfer records one line per field in the order visited, so comparing the whole list
    // catches a reordered, renamed or retyped field as well as a missing one.
    FieldListTransfer transfer;
    settings.Transfer(transfer);
    const std::vector<std::string> expected = {"SInt32 m_Type 0", "SInt32 m_Resolution 0", "float m_Strength 0",
                                               "float m_Bias 0",  "float m_Softness 0",    "float m_SoftnessFade 0"};
    EXPECT_EQ(transfer.lines, expected);
}

// The keyword table and the global keyword set.

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderKeywordsInternal.h"

#include <gtest/gtest.h>

#include <string>

// Resets the table and the global mask before and after each test, because both outlive a test and
// the expected indices depend on which names were asked for earlier.
class ShaderKeywordsTest : public ::testing::Test
{
protected:
    void SetUp() override { ShaderKeywordsInternal::Reset(); }
    void TearDown() override { ShaderKeywordsInternal::Reset(); }
};

TEST_F(ShaderKeywordsTest, BuiltinsComeFirstAndNewNamesFollow)
{
    struct Case
    {
        const char* name;
        int index;
    };
    const Case builtins[] = {
        {"SPOT", 0},          {"DIRECTIONAL", 1},  {"DIRECTIONAL_COOKIE", 2},     {"POINT", 3},
        {"POINT_COOKIE", 4},  {"SHADOWS_OFF", 5},  {"SHADOWS_DEPTH", 6},          {"SHADOWS_SCREEN", 7},
        {"SHADOWS_CUBE", 8},  {"SHADOWS_SOFT", 9}, {"SHADOWS_SPLIT_SPHERES", 10}, {"SHADOWS_NATIVE", 11},
        {"LIGHTMAP_OFF", 12}, {"LIGHTMAP_ON", 13}, {"VERTEXLIGHT_ON", 14},        {"SOFTPARTICLES_ON", 15},
    };
    // Asked first, out of order: the whole built-in list must be registered before the first
    // lookup is answered, or this would get 0.
    EXPECT_EQ(GetShaderKeyword("LIGHTMAP_ON"), 13) << "on a fresh table";
    for (const Case& c : builtins)
        EXPECT_EQ(GetShaderKeyword(c.name), c.index) << c.name;
    EXPECT_EQ(GetShaderKeyword("MY_KEYWORD"), 16) << "the first new name";
    EXPECT_EQ(GetShaderKeyword("ANOTHER"), 17);
    EXPECT_EQ(GetShaderKeyword("MY_KEYWORD"), 16) << "known names keep their index";
    EXPECT_EQ(GetShaderKeyword("my_keyword"), 18) << "names are case-sensitive";
}

TEST_F(ShaderKeywordsTest, NamesPastTheTableShareTheLastBit)
{
    // Starts at 16 on a fresh table, so FILL_16 to FILL_30 take the remaining 15 places.
    for (int i = GetShaderKeywordCount(); i < kMaxShaderKeywordNames; ++i)
        EXPECT_EQ(GetShaderKeyword("FILL_" + std::to_string(i)), i);
    EXPECT_EQ(GetShaderKeywordCount(), 31);
    EXPECT_EQ(GetShaderKeyword("ONE_TOO_MANY"), 31);
    EXPECT_EQ(GetShaderKeyword("TWO_TOO_MANY"), 31);
    EXPECT_EQ(GetShaderKeywordCount(), 31) << "nothing more is added";

    // The name is not in the table, yet enabling it sets bit 31, which also turns on the other
    // overflow name.
    EnableShaderKeyword("ONE_TOO_MANY");
    EXPECT_EQ(GetGlobalShaderKeywords().GetMask(), 1u << 31);
    EXPECT_TRUE(GetGlobalShaderKeywords().IsEnabled(GetShaderKeyword("TWO_TOO_MANY"))) << "they share bit 31";
}

TEST_F(ShaderKeywordsTest, EnablingAndDisablingSwitchOneBit)
{
    // A reference to the live set, so the calls by name below show up in it.
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    EXPECT_EQ(global.GetMask(), 0u) << "all clear at start";
    DisableShaderKeyword("POINT");
    EXPECT_EQ(global.GetMask(), 0u) << "disabling what was never enabled changes nothing";
    EnableShaderKeyword("POINT");
    EnableShaderKeyword("LIGHTMAP_ON");
    // Bits 3 and 13, that is 8 + 8192; disabling POINT must clear just the 8.
    EXPECT_EQ(global.GetMask(), (1u << 3) | (1u << 13));
    DisableShaderKeyword("POINT");
    EXPECT_EQ(global.GetMask(), 1u << 13);

    ShaderKeywordSet set;
    // Shifting a 32-bit value by -1 or 32 is undefined in C++, so the set has to reject such
    // indices before it shifts.
    set.Enable(-1);
    set.Enable(32);
    EXPECT_EQ(set.GetMask(), 0u) << "indices outside the mask are ignored";
    EXPECT_FALSE(set.IsEnabled(40));
}

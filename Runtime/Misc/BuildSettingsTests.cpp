/*
 * Checks the packing of version text into a number, the scene lists derived by AfterLoad and the
 * order in which fields are serialized. The settings objects are built directly, without the
 * manager registry, so a test fills in the authored values and calls AfterLoad itself before it
 * looks at the derived ones.
 */
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Serialize/FieldListTransferTestSupport.h"

#include <gtest/gtest.h>

TEST(NumericVersion, PacksEachDigitIntoFourBits)
{
    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    // Besides full versions, the table covers missing parts, upper-case letters, an unknown
    // release letter and a build number that is too long. In hexadecimal each expected value reads
    // like the version itself: 0x2612045 is 2.6.1, type 2 for 'd', build 045.
    const Case cases[] = {
        {"3.4.0f5", 0x3408005},
        {"1.6.0", 0x1608000},
        {"3.2.0a1", 0x3204001},
        {"12.3.1b123", 0x12316123},
        {"", 0},
        {"3", 0x3008000},
        {"3.4", 0x3408000},
        {"2.6.1d45", 0x2612045},
        {"4.0.0R2", 0x4008002},
        {"4.0.0x2", 0x4000002},
        {"4.0.0f", 0x4008000},
        {"4.0.0f12345", 0x4008123},
        {"4.0.0B9", 0x4006009},
        {"1.2.3A4", 0x1234004},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetNumericVersion(c.text), c.expected) << '"' << c.text << '"';
}

TEST(NumericVersion, MalformedTextStaysWithinEachDigitsBits)
{
    // In "x.y.z" the letters become the digits 2, 3 and 4, giving 0x2348000. In "3.." the second
    // dot is taken as the minor version and becomes 8.
    const char* texts[] = {"x.y.z", "..", "3..", "\xff\xfe.\x01", "9.9.9z999"};
    for (const char* text : texts)
    {
        const uint32_t version = GetNumericVersion(text);
        for (int nibble = 0; nibble < 8; ++nibble)
        {
            const uint32_t digit = (version >> (4 * nibble)) & 15;
            if (nibble == 3)
                continue; // the release type
            EXPECT_LE(digit, 9u) << '"' << text << "\" nibble " << nibble;
        }
    }
}

TEST(BuildSettings, EmptyBuildHasTheMainDataScene)
{
    BuildSettings settings(nullptr, ObjectCreationMode::Normal);
    settings.AfterLoad(AfterLoadMode::Default);
    // AfterLoad adds the single entry itself, since no levels were set.
    EXPECT_EQ(settings.GetLevelCount(), 1);
    EXPECT_EQ(settings.GetLevelPath(0), "mainData");
    EXPECT_EQ(settings.GetLevelPath(1), "");
    EXPECT_EQ(settings.GetNumericVersion(), 0x1608000u) << "the default version is 1.6.0";
}

TEST(BuildSettings, ScenesAreFoundByFileNameIgnoringCase)
{
    BuildSettings settings(nullptr, ObjectCreationMode::Normal);
    // "Game" occurs twice, at 1 with folder and extension and at 2 without either. The last path
    // has a dot in its folder, which must not be mistaken for the start of an extension.
    settings.GetLevels() = {"Assets/Scenes/Menu.scene", "Assets/Levels/Game.scene", "Game", "Assets/v1.2/Intro"};
    settings.SetVersion("3.4.0f5");
    settings.AfterLoad(AfterLoadMode::Default);

    EXPECT_EQ(settings.GetLevelCount(), 4);
    EXPECT_EQ(settings.GetLevelIndexByName("game"), 1) << "the first of equal names wins";
    EXPECT_EQ(settings.GetLevelIndexByName("MENU"), 0);
    EXPECT_EQ(settings.GetLevelIndexByName("Intro"), 3);
    EXPECT_EQ(settings.GetLevelIndexByName("Game.scene"), -1);
    EXPECT_EQ(settings.GetLevelIndexByName("Level"), -1);
    EXPECT_EQ(settings.GetLevelName(1), "Game");
    EXPECT_EQ(settings.GetLevelName(4), "");
    EXPECT_EQ(settings.GetLevelName(-1), "");
    EXPECT_EQ(settings.GetLevelPath(0), "mainData");
    // File numbers run one behind the scene index because scene 0 has a file name of its own.
    EXPECT_EQ(settings.GetLevelPath(1), "level0");
    EXPECT_EQ(settings.GetLevelPath(3), "level2");
    EXPECT_EQ(settings.GetLevelPath(-1), "");
    EXPECT_EQ(settings.GetNumericVersion(), 0x3408005u);
}

TEST(BuildSettings, DescribesItsFieldsInFileOrder)
{
    BuildSettings settings(nullptr, ObjectCreationMode::Normal);
    FieldListTransfer transfer;
    settings.Transfer(transfer);
    // The derived scene files and numeric version do not appear, as they are rebuilt after
    // loading. The align entry follows the two bools, so the version string starts on an aligned
    // position.
    const std::vector<std::string> expected = {
        "version Base 2",      "vector levels 0", "string levels.data 0", "bool enableDynamicBatching 0",
        "bool isDebugBuild 0", "align",           "string m_Version 0",
    };
    EXPECT_EQ(transfer.lines, expected);
}

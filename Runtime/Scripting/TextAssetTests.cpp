// Text assets: what a new one holds, the cleaning of text the managed runtime cannot take, and the stored form.

#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Serialize/SerializeTestSupport.h"
#include "Runtime/Shaders/CGProgram.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Gives each test a fresh asset. The class registry is started first because the asset is
    // created by its class ID.
    class TextAssetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            asset = ObjectTest::Create<TextAsset>(TextAsset::kClassID);
            ASSERT_NE(asset, nullptr);
        }
        void TearDown() override { DestroyObjectImmediate(asset); }

        TextAsset* asset = nullptr;
    };

    // One row of the table: the bytes go in with the raw flag, and `stored` is what GetScript must
    // return afterwards. `what` is printed when a check fails.
    struct ScriptCase
    {
        const char* what;
        std::string bytes;
        bool raw;
        std::string stored;
    };

    class TextAssetScriptTest : public TextAssetTest, public ::testing::WithParamInterface<ScriptCase>
    {
    };
} // namespace

TEST_F(TextAssetTest, ANewAssetIsEmpty)
{
    EXPECT_EQ(asset->GetScript(), "");
    EXPECT_EQ(asset->GetPathName(), "");
    EXPECT_EQ(asset->GetScriptClassName(), "");
}

// SetScript must report success in every case, even when it drops bytes, so only the stored text
// shows whether the filter ran.
TEST_P(TextAssetScriptTest, TextTheRuntimeRefusesKeepsItsBytesUpTo126)
{
    const ScriptCase& c = GetParam();
    EXPECT_TRUE(asset->SetScript(c.bytes, c.raw)) << c.what;
    EXPECT_EQ(asset->GetScript(), c.stored) << c.what;
}

// The literals are split after \xFF and \x7F because the letters that follow are hex digits and
// would be read as part of the escape. In the second case the stray 0xFF makes the whole text
// ill-formed, so the valid two-byte sequence C3 A9 is lost with it and "abc~" remains. In the
// third, E2 82 lacks the last byte of a three-byte sequence, so only "ok" is kept.
INSTANTIATE_TEST_SUITE_P(Cases, TextAssetScriptTest,
                         ::testing::Values(ScriptCase{"well-formed UTF-8 stays", "caf\xC3\xA9 ~", false,
                                                      "caf\xC3\xA9 ~"},
                                           ScriptCase{"a stray byte drops every byte above 126",
                                                      "a\xFF"
                                                      "b\x7F"
                                                      "c\xC3\xA9~",
                                                      false, "abc~"},
                                           ScriptCase{"a cut-off sequence is refused too", "ok\xE2\x82", false, "ok"},
                                           ScriptCase{"raw bytes stay as they are",
                                                      "a\xFF"
                                                      "b\x7F",
                                                      true,
                                                      "a\xFF"
                                                      "b\x7F"},
                                           ScriptCase{"empty text", "", false, ""}),
                         [](const ::testing::TestParamInfo<ScriptCase>& info)
                         { return "Case" + std::to_string(info.index); });

TEST_F(TextAssetTest, TheOneArgumentFormIsText)
{
    // The stray byte is removed only if the short form passes raw as false; as raw bytes all three
    // would stay.
    EXPECT_TRUE(asset->SetScript(std::string("x\xFFy")));
    EXPECT_EQ(asset->GetScript(), "xy");
    // Checks the premise of the filter itself: this text is refused, while plain ASCII is
    // accepted.
    EXPECT_FALSE(CanMakeManagedString("x\xFFy"));
    EXPECT_TRUE(CanMakeManagedString("x y"));
}

TEST_F(TextAssetTest, AReadBackKeepsZeroBytesInsideTheScript)
{
    SerializeTest::RuleResolver resolver;
    // The length is given because a constructor from a C string would stop at the first zero and
    // keep only "one". The nine bytes are two words, each followed by a zero, and a final 0xFF.
    const std::string bytes("one\0two\0\xFF", 9);
    ASSERT_TRUE(asset->SetScript(bytes, true));
    std::vector<uint8_t> written;
    ASSERT_TRUE(WriteToMemory(written, 0, [&](BinaryWriteTransfer& transfer) { asset->TransferWrite(transfer); }));

    // Reading into a second asset makes sure the bytes come from the written data and not from
    // what the first one still holds.
    TextAsset* read = ObjectTest::Create<TextAsset>(TextAsset::kClassID);
    ASSERT_TRUE(ReadFromMemory(written, 0, [&](BinaryReadTransfer& transfer) { read->TransferRead(transfer); }));
    EXPECT_EQ(read->GetScript(), bytes);
    EXPECT_EQ(read->GetPathName(), "");
    DestroyObjectImmediate(read);
}

// Both strings of the program are set before its fields are recorded, so a field stored for either
// of them would show up as a difference from the plain text asset.
TEST_F(TextAssetTest, AProgramAssetStoresOnlyTheTextAssetFields)
{
    CGProgram* program = ObjectTest::Create<CGProgram>(CGProgram::kClassID);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetScriptClassName(), "");
    program->SetProgramName("first");
    program->SetScriptClassName("second");
    EXPECT_EQ(program->GetScriptClassName(), "second") << "the second string answers the class-name query";

    ObjectTest::RecordingTransfer programFields;
    program->Transfer(programFields);
    ObjectTest::RecordingTransfer textFields;
    asset->Transfer(textFields);
    // Equal lists mean that the program adds, drops and reorders nothing.
    EXPECT_EQ(programFields.fields, textFields.fields);
    // Guards the index below, since size() - 2 would wrap around on a shorter list.
    ASSERT_GE(textFields.fields.size(), 2u);
    // The base class transfers its fields first, so the two text fields are the last ones, in this
    // order.
    EXPECT_EQ(textFields.fields[textFields.fields.size() - 2], (ObjectTest::FieldRecord{"m_Script", 1}));
    EXPECT_EQ(textFields.fields.back(), (ObjectTest::FieldRecord{"m_PathName", 1}));
    DestroyObjectImmediate(program);
}

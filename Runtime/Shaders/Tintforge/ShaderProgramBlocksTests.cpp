// "Program" blocks: which sub-programs the renderer keeps and what a sub-program records.

#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderKeywordsInternal.h"
#include "Runtime/Shaders/Tintforge/ShaderParserTestSupport.h"

#include <gtest/gtest.h>

using namespace Tintforge;

// Parsing a Keywords block can add to the keyword registry, which outlives a parse. Resetting it
// before and after each test keeps keyword counts and masks independent of the order in which
// tests run.
class ShaderProgramBlocks : public ::testing::Test
{
protected:
    void SetUp() override { ShaderKeywordsInternal::Reset(); }
    void TearDown() override { ShaderKeywordsInternal::Reset(); }

    /// The one sub-program of a vertex program block with `body`.
    static const ParserSubProgram& SubProgramOf(const TestParse& parse)
    {
        // The caller must have checked that the tree is not null and that the vertex slot is
        // filled; only an empty sub-program list is caught here, by at(). The reference is valid
        // as long as `parse` lives.
        return *parse.Pass().programs[ProgramSlot::Vertex]->subPrograms.at(0);
    }
};

// One row of the selection table: a renderer code, a sub-program name exactly as the shader writes
// it, trailing blank included, and whether it is kept.
struct SelectCase
{
    int renderer;
    const char* name;
    bool kept;
};

// Needs no parse and no keyword reset, since it calls the selection function directly with a code
// and a name.
class ShaderSubProgramSelection : public ::testing::TestWithParam<SelectCase>
{
};

TEST_P(ShaderSubProgramSelection, KeepsOrSkips)
{
    const SelectCase& c = GetParam();
    EXPECT_EQ(IsSubProgramForRenderer(c.renderer, c.name), c.kept)
        << "renderer " << c.renderer << ", \"" << c.name << "\"";
}

// The trailing blank is part of the match: renderer 8 keeps "gles " and refuses "gles" and
// "glesdesktop ". The word need not come first, as "d3d9 gles " shows, and case matters, as
// "Molehill" shows for renderer 9. Renderer 7 keeps even an empty name, and the unlisted code 42
// keeps what it is given.
INSTANTIATE_TEST_SUITE_P(
    Table, ShaderSubProgramSelection,
    ::testing::Values(SelectCase{8, "gles ", true}, SelectCase{8, "d3d9 gles ", true},
                      SelectCase{8, "glesdesktop ", false}, SelectCase{8, "gles", false}, SelectCase{8, "d3d9", false},
                      SelectCase{10, "glesdesktop ", true}, SelectCase{10, "gles ", false}, SelectCase{7, "d3d9", true},
                      SelectCase{7, "", true}, SelectCase{4, "xbox360", true}, SelectCase{5, "opengl", false},
                      SelectCase{0, "opengl ", true}, SelectCase{1, "d3d9", true}, SelectCase{2, "d3d11", true},
                      SelectCase{3, "ps3", true}, SelectCase{6, "xbox360", true}, SelectCase{9, "molehill", true},
                      SelectCase{9, "Molehill", false}, SelectCase{42, "anything", true}));

TEST_F(ShaderProgramBlocks, TheRendererDecidesWhichNamedSubProgramsAreRecorded)
{
    const std::string text = ShaderWithPass("Program \"fp\" {\n"
                                            "  SubProgram \"gles \" { \"!!GLES a\" }\n"
                                            "  SubProgram \"glesdesktop \" { \"!!GLES b\" Keywords { \"SKIPPED\" } }\n"
                                            "  SubProgram \"d3d9\" { \"ps_2_0\" }\n"
                                            "  SubProgram { \"!!GLES any\" }\n"
                                            "}");
    // Compared with the count before the parse rather than with zero, so the test does not depend
    // on how many keywords exist after a reset.
    const int keywordsBefore = GetShaderKeywordCount();
    const TestParse gles20 = ParseForTest(text, GfxRenderer::OpenGLES20);
    ASSERT_NE(gles20.output.tree, nullptr) << gles20.Messages();
    const std::vector<std::unique_ptr<ParserSubProgram>>& kept =
        gles20.Pass().programs[ProgramSlot::Fragment]->subPrograms;
    // Of the four blocks, "glesdesktop " and "d3d9" are dropped; the rest keep their order in the
    // text.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0]->text, "!!GLES a");
    EXPECT_EQ(kept[1]->text, "!!GLES any") << "an unnamed sub-program is never skipped";
    // Has to be checked before the second parse, which keeps the "glesdesktop " block and with it
    // the keyword SKIPPED.
    EXPECT_EQ(GetShaderKeywordCount(), keywordsBefore) << "a skipped sub-program records nothing";

    const TestParse gles11 = ParseForTest(text, GfxRenderer::OpenGLES11);
    ASSERT_NE(gles11.output.tree, nullptr) << gles11.Messages();
    EXPECT_EQ(gles11.Pass().programs[ProgramSlot::Fragment]->subPrograms.size(), 4u) << "renderer 7 keeps every one";
}

// One sub-program holds each kind of statement, some of them twice, to show which ones replace an
// earlier value and which ones add to a list.
TEST_F(ShaderProgramBlocks, ASubProgramRecordsItsTextKeywordsAndParameters)
{
    const TestParse parse =
        ParseForTest(ShaderWithPass("Program \"vp\" { SubProgram \"gles \" {\n"
                                    "  Keywords { \"FIRST\" \"SECOND\" } Keywords { \"LIGHTMAP_ON\" }\n"
                                    "  Float 2.9 [_Shininess] Vector 3 [_Color]\n"
                                    "  Matrix 4 [_ModelMatrix] Matrix 8 [_Rows] 3\n"
                                    "  ConstBuffer \"Globals\" 128.5 Vector 0 [_Tint] Matrix 16 [_M]\n"
                                    "  BindCB \"Globals\" 1\n"
                                    "  \"!!GLES first\" \"!!GLES second\"\n"
                                    "} }"));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const ParserSubProgram& sub = SubProgramOf(parse);
    EXPECT_EQ(sub.text, "!!GLES second") << "a later program string replaces an earlier one";
    // The whole mask is compared, so a bit left over from FIRST or SECOND would fail the test.
    EXPECT_EQ(sub.keywordMask, 1u << BuiltinShaderKeyword::LightmapOn) << "the second Keywords replaces the first";

    // Exactly two, so _Tint, written after the ConstBuffer, is not recorded here as well.
    ASSERT_EQ(sub.vectorParams.size(), 2u) << "written before any ConstBuffer";
    EXPECT_EQ(sub.vectorParams[0].name, "_Shininess");
    // Numbers are scanned as floats and cut to integers, not rounded: 2.9 becomes register 2, and
    // the buffer size 128.5 below becomes 128.
    EXPECT_EQ(sub.vectorParams[0].registerIndex, 2) << "truncated";
    // Float and Vector share one list and differ in the component count, 1 against 4.
    EXPECT_EQ(sub.vectorParams[0].componentCount, 1);
    EXPECT_EQ(sub.vectorParams[1].componentCount, 4);
    ASSERT_EQ(sub.matrixParams.size(), 2u);
    // A matrix has four rows unless a number follows its name, as the 3 after [_Rows] does.
    EXPECT_EQ(sub.matrixParams[0].rowCount, 4);
    EXPECT_EQ(sub.matrixParams[1].rowCount, 3);

    ASSERT_EQ(sub.constBuffers.size(), 1u);
    const ParserConstBuffer& buffer = sub.constBuffers[0];
    EXPECT_EQ(buffer.name, "Globals");
    EXPECT_EQ(buffer.size, 128);
    ASSERT_EQ(buffer.vectorParams.size(), 1u) << "after a ConstBuffer, parameters go into it";
    EXPECT_EQ(buffer.vectorParams[0].name, "_Tint");
    ASSERT_EQ(buffer.matrixParams.size(), 1u);
    EXPECT_EQ(buffer.matrixParams[0].registerIndex, 16);
    // Unlike parameters, a BindCB after a ConstBuffer is recorded in the sub-program and not in
    // the buffer.
    ASSERT_EQ(sub.bufferBindings.size(), 1u);
    EXPECT_EQ(sub.bufferBindings[0].index, 1);
}

TEST_F(ShaderProgramBlocks, TextureParametersWithoutUnitsCountThoseBeforeThem)
{
    const TestParse parse = ParseForTest(ShaderWithPass("Program \"fp\" { SubProgram {\n"
                                                        "  SetTexture [_A] 2D SetTexture [_B] Cube\n"
                                                        "  SetTexture 3 [_C] 2D SetTexture [_D] 3D\n"
                                                        "} }"));
    ASSERT_NE(parse.output.tree, nullptr) << parse.Messages();
    const std::vector<ParserTextureParam>& textures =
        parse.Pass().programs[ProgramSlot::Fragment]->subPrograms.at(0)->textureParams;
    ASSERT_EQ(textures.size(), 4u);
    // A texture without a unit takes the number of textures listed before it, whatever units those
    // have. _A has none before it and gets 0, _B gets 1, _C states 3, and _D has three before it
    // and gets 3 too, so two textures can share a unit.
    const int units[] = {0, 1, 3, 3};
    // The codes of 2D, Cube, 2D and 3D, in the order of the text.
    const int dimensions[] = {2, 4, 2, 3};
    for (size_t i = 0; i < textures.size(); ++i)
    {
        EXPECT_EQ(textures[i].unit, units[i]) << textures[i].name;
        EXPECT_EQ(textures[i].dimension, dimensions[i]) << textures[i].name;
    }
}

TEST_F(ShaderProgramBlocks, AnUnknownTypeIsDroppedWithAnError)
{
    const TestParse parse = ParseForTest(ShaderWithPass("\nProgram \"xx\" { SubProgram { \"!!GLES\" } }"));
    ASSERT_NE(parse.output.tree, nullptr) << "parsing goes on";
    EXPECT_EQ(parse.Messages(), "2: Shader program had errors");
    // Every slot is checked, so the block cannot have been filed under another type.
    for (const std::unique_ptr<ParserProgram>& slot : parse.Pass().programs)
        EXPECT_EQ(slot, nullptr);
}

// Each block has its own line, so the 3 in the message names the repeated block and not the first
// one. The fragment block between the two must come through unchanged.
TEST_F(ShaderProgramBlocks, ASecondBlockOfOneTypeReplacesTheFirstWithAnError)
{
    const TestParse parse = ParseForTest(ShaderWithPass("Program \"vp\" { SubProgram { \"!!GLES old\" } }\n"
                                                        "Program \"fp\" { SubProgram { \"!!GLES frag\" } }\n"
                                                        "Program \"vp\" { SubProgram { \"!!GLES new\" } }"));
    ASSERT_NE(parse.output.tree, nullptr) << "parsing goes on";
    EXPECT_EQ(parse.Messages(), "3: Shader program of type 'vp' already exists");
    // A tree and errors can occur together: an accepted parse does not mean an error-free shader,
    // so callers have to check both.
    EXPECT_TRUE(parse.errors.HasErrors());
    EXPECT_EQ(SubProgramOf(parse).text, "!!GLES new");
    EXPECT_EQ(parse.Pass().programs[ProgramSlot::Fragment]->subPrograms.at(0)->text, "!!GLES frag");
    EXPECT_EQ(parse.Pass().programs[0], nullptr) << "slot 0 is never filled";
}

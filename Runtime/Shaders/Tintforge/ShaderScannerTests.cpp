// The scanner on its own: which characters make which tokens, line counting, comments and directives.

#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tintforge;

namespace
{
    /// The tokens' kinds joined by blanks: "Shader string '{'".
    std::string Kinds(const std::vector<ScannedToken>& tokens)
    {
        std::string joined;
        for (const ScannedToken& token : tokens)
            joined += (joined.empty() ? "" : " ") + token.kind;
        return joined;
    }

    std::string Messages(const ShaderErrors& errors)
    {
        std::string joined;
        for (const ShaderErrors::Record& record : errors.GetRecords())
            joined += std::to_string(record.line) + (record.warning ? " warning: " : " error: ") + record.message + ";";
        return joined;
    }
} // namespace

struct TokenCase
{
    const char* text;
    /// The kinds of every token.
    const char* kinds;
    /// The last token's code, number or text, where it has one.
    int code = 0;
    float number = 0;
    const char* value = nullptr;
};

class ShaderScannerTokens : public ::testing::TestWithParam<TokenCase>
{
};

TEST_P(ShaderScannerTokens, ScanAs)
{
    const TokenCase& c = GetParam();
    ShaderErrors errors;
    const std::vector<ScannedToken> tokens = ScanShaderTokens(c.text, errors);
    EXPECT_EQ(Kinds(tokens), c.kinds) << "\"" << c.text << "\"";
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().code, c.code) << "\"" << c.text << "\"";
    EXPECT_EQ(tokens.back().number, c.number) << "\"" << c.text << "\"";
    if (c.value != nullptr)
    {
        EXPECT_EQ(tokens.back().text, c.value) << "\"" << c.text << "\"";
    }
    EXPECT_TRUE(errors.IsEmpty()) << Messages(errors);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShaderScannerTokens,
    ::testing::Values(
        // Keywords match in any letter case; a longer identifier beats a keyword that is its prefix.
        TokenCase{"subshader", "SubShader"}, TokenCase{"SubShader", "SubShader"}, TokenCase{"SUBSHADER", "SubShader"},
        TokenCase{"Passes", "identifier", 0, 0, "Passes"}, TokenCase{"_Main#Tex2", "identifier", 0, 0, "_Main#Tex2"},
        // "2D" is a dimension-word, not the number 2 and an identifier; it enters the texture state.
        TokenCase{"2D", "dimension-word", 2}, TokenCase{"Cube Previous", "dimension-word combiner-source", 0},
        // Two-word sources need exactly one space.
        TokenCase{"SetTexture Previous Alpha", "SetTexture combiner-source", 4},
        TokenCase{"SetTexture Primary Alpha", "SetTexture combiner-source", 7},
        TokenCase{"SetTexture Previous  Alpha", "SetTexture combiner-source identifier", 0, 0, "Alpha"},
        TokenCase{"SetTexture Previous\tAlpha", "SetTexture combiner-source identifier", 0, 0, "Alpha"},
        TokenCase{"SetTexture One", "SetTexture One"}, TokenCase{"One", "blend-factor", 1},
        // The compare state: "True" is LEqual, "False" and "Off" the off token.
        TokenCase{"ZTest True", "ZTest comparison-word", 4}, TokenCase{"ZTest False", "ZTest Off"},
        TokenCase{"ZTest Off", "ZTest Off"}, TokenCase{"AlphaTest Greater", "AlphaTest comparison-word", 5},
        TokenCase{"ZTest Less True", "ZTest comparison-word On"},
        // The mask state.
        TokenCase{"ColorMask 0", "ColorMask mask-value", 0}, TokenCase{"ColorMask RGB", "ColorMask mask-value", 14},
        TokenCase{"ColorMask abgr", "ColorMask mask-value", 15},
        TokenCase{"ColorMask R1", "ColorMask identifier", 0, 0, "R1"},
        // Folded constant-colour blend-factors.
        TokenCase{"ConstantColor", "blend-factor", 1}, TokenCase{"OneMinusConstantColor", "blend-factor", 0},
        TokenCase{"OneMinusSrcAlpha", "blend-factor", 10},
        // Numbers: no plus sign, a leading minus, a bare fraction, a trailing point.
        TokenCase{"+1", "'+' number", 0, 1}, TokenCase{"-.5", "number", 0, -0.5f}, TokenCase{"1.", "number", 0, 1},
        TokenCase{"0.25", "number", 0, 0.25f}, TokenCase{"- 1", "'-' number", 0, 1},
        // Bracket names take no blanks.
        TokenCase{"[_MainTex]", "bracket-name", 0, 0, "_MainTex"},
        TokenCase{"[ _MainTex]", "invalid token identifier invalid token", 0, 0, nullptr},
        TokenCase{"\"a b\"", "string", 0, 0, "a b"},
        // The channel state: "Color" is the channel-word there, and each word goes back to the initial state.
        TokenCase{"Bind \"color\" Color Color", "Bind string channel-word Color"},
        TokenCase{"Bind TexCoord7", "Bind channel-word", 12}, TokenCase{"Bind Attr15", "Bind channel-word", 28},
        TokenCase{"Bind Attr3", "Bind channel-word", 16},
        // The fog state: "Off" there is a fog mode, and '}' ends it.
        TokenCase{"Fog { Mode Off }", "Fog '{' Mode fog-mode-word '}'", 0}, TokenCase{"Fog { } Off", "Fog '{' '}' Off"},
        // The texgen state goes back to the texture state.
        TokenCase{"SetTexture TexGen CubeNormal Combine", "SetTexture TexGen texgen-word Combine"},
        // The colour-material state skips everything up to its two words.
        TokenCase{"ColorMaterial xyz AmbientAndDiffuse", "ColorMaterial colour-material-word", 2},
        TokenCase{"ColorMaterial Emission", "ColorMaterial colour-material-word", 1}));

TEST(ShaderScanner, ZeroByteEndsTheText)
{
    ShaderErrors errors;
    const std::string text("Pass\0Name", 9);
    EXPECT_EQ(Kinds(ScanShaderTokens(text, errors)), "Pass");
}

TEST(ShaderScanner, MisspeltColourMaterialWordSwallowsTheRest)
{
    ShaderErrors errors;
    const std::vector<ScannedToken> tokens = ScanShaderTokens("ColorMaterial AmbientDiffuse }\n} Pass", errors);
    EXPECT_EQ(Kinds(tokens), "ColorMaterial");
    EXPECT_EQ(tokens.back().line, 1) << "lines are not counted in the colour-material state";
}

struct LineCase
{
    const char* text;
    /// The line of the token "Pass" at the end.
    int line;
};

class ShaderScannerLines : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(ShaderScannerLines, CountAs)
{
    const LineCase& c = GetParam();
    ShaderErrors errors;
    const std::vector<ScannedToken> tokens = ScanShaderTokens(c.text, errors);
    ASSERT_FALSE(tokens.empty());
    EXPECT_EQ(tokens.back().kind, "Pass") << "\"" << c.text << "\"";
    EXPECT_EQ(tokens.back().line, c.line) << "\"" << c.text << "\"";
    EXPECT_TRUE(errors.IsEmpty()) << Messages(errors);
}

INSTANTIATE_TEST_SUITE_P(Table, ShaderScannerLines,
                         ::testing::Values(
                             // Each of CR LF, LF CR, CR and LF is one break.
                             LineCase{"Pass", 1}, LineCase{"\r\nPass", 2}, LineCase{"\n\rPass", 2},
                             LineCase{"\rPass", 2}, LineCase{"\nPass", 2}, LineCase{"\n\nPass", 3},
                             LineCase{"\r\n\rPass", 3},
                             // Inside a block comment LF CR counts two, CR LF one.
                             LineCase{"/*\n\r*/Pass", 3}, LineCase{"/*\r\n*/Pass", 2},
                             LineCase{"/* a /* b */ c */ Pass", 1}, LineCase{"/* a /* b */\n c */ Pass", 2},
                             LineCase{"/***/Pass", 1}, LineCase{"/* a **/ Pass", 1},
                             // "*/*" inside a comment closes one level and opens the next.
                             LineCase{"/* a /* b */* c */ */ Pass", 1},
                             // A line comment ends at the break, which still counts.
                             LineCase{"// x */\nPass", 2},
                             // Only line feeds count inside a string.
                             LineCase{"\"a\nb\rc\" Pass", 2},
                             // "#line" sets the number for the line after it; blanks anywhere in it are skipped.
                             LineCase{"#line 10\nPass", 10}, LineCase{"#line 1 2\nPass", 12},
                             LineCase{"#line\nPass", 0}, LineCase{"#line 99999999999999999999\nPass", 2147483647}));

TEST(ShaderScanner, DirectivesAddTheirTextAndScanningGoesOn)
{
    ShaderErrors errors;
    const std::vector<ScannedToken> tokens = ScanShaderTokens("Pass\n#warning  note to self\n#error x\r\nName", errors);
    EXPECT_EQ(Kinds(tokens), "Pass Name");
    EXPECT_EQ(Messages(errors), "2 warning: note to self;2 error: x;")
        << "a directive consumes its line break without counting it, so the next line keeps its number";
    EXPECT_EQ(tokens.back().line, 3) << "of CR LF after \"#error x\" only the LF counts";
    EXPECT_TRUE(errors.HasErrors());
}

struct EndCase
{
    const char* text;
    const char* message;
};

class ShaderScannerUnfinished : public ::testing::TestWithParam<EndCase>
{
};

TEST_P(ShaderScannerUnfinished, ReportsAndEnds)
{
    const EndCase& c = GetParam();
    ShaderErrors errors;
    const std::vector<ScannedToken> tokens = ScanShaderTokens(c.text, errors);
    EXPECT_EQ(Kinds(tokens), "Pass") << "the text ends at the unfinished part";
    EXPECT_EQ(Messages(errors), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShaderScannerUnfinished,
    ::testing::Values(EndCase{"Pass\n/* a", "2 error: Parse error: Block comment not closed (EOF in comment);"},
                      EndCase{"Pass /* a /* b */", "1 error: Parse error: Block comment not closed (EOF in comment);"},
                      EndCase{"Pass #line 12", "1 error: Parse error: EOF in #LINE directive;"},
                      EndCase{"Pass #warning\nName", "1 error: Parse error: #warning not terminated;"},
                      EndCase{"Pass #warning text", "1 error: Parse error: #warning not terminated;"},
                      EndCase{"Pass #error \n", "1 error: Parse error: #error not terminated;"},
                      EndCase{"Pass #error", "1 error: Parse error: #error not terminated;"}));

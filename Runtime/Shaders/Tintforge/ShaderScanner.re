// The scanner of shader text. Generated into the build tree (re2c); one condition per scanner state.
//
// re2c takes the longest match and, among matches of equal length, the rule written first: that is the order of
// preference of the language (keywords, bracket name, number, directives, identifier, string, blanks, line
// comment, line breaks, block comment, single character), so "Passes" is an identifier, "2D" a dimension word and
// "#line" a directive. The text ends at the first zero byte; the scanner's copy ends with two, and no rule reads
// past one, so nothing here checks bounds.

#include "Runtime/Shaders/Tintforge/ShaderScanner.h"

#include "ShaderGrammar.h"

#include <climits>
#include <string>

namespace Tintforge
{
    namespace
    {
        /* The number rule's text: an optional sign, digits, an optional fraction. Digits accumulate in double
           precision; the result is rounded to float once. */
        float ConvertNumber(const char* begin, const char* end)
        {
            bool negative = false;
            if (begin < end && (*begin == '-' || *begin == '+'))
            {
                negative = *begin == '-';
                ++begin;
            }
            double value = 0;
            while (begin < end && *begin >= '0' && *begin <= '9')
                value = value * 10 + (*begin++ - '0');
            if (begin < end && *begin == '.')
            {
                ++begin;
                double weight = 0.1;
                while (begin < end && *begin >= '0' && *begin <= '9')
                {
                    value += (*begin++ - '0') * weight;
                    weight *= 0.1;
                }
            }
            return static_cast<float>(negative ? -value : value);
        }

        int ConvertMask(const char* begin, const char* end)
        {
            int mask = 0;
            for (; begin < end; ++begin)
            {
                switch (*begin)
                {
                    case 'R':
                    case 'r':
                        mask |= 8;
                        break;
                    case 'G':
                    case 'g':
                        mask |= 4;
                        break;
                    case 'B':
                    case 'b':
                        mask |= 2;
                        break;
                    case 'A':
                    case 'a':
                        mask |= 1;
                        break;
                    default:
                        break;
                }
            }
            return mask;
        }

        /* "#line" can set the largest line number; counting on from there stays at it. */
        void CountLines(ShaderScanner& scanner, int count)
        {
            scanner.line = count > INT_MAX - scanner.line ? INT_MAX : scanner.line + count;
        }

        enum class Skipped
        {
            Done,
            EndOfText,
        };

        /* After the comment opener: skips the rest of the comment, which nests. Inside it a line feed counts one line, a carriage
           return one, and a carriage return with a line feed one in all. */
        Skipped SkipBlockComment(ShaderScanner& scanner)
        {
            const char*& p = scanner.cursor;
            int level = 1;
            for (;;)
            {
                switch (*p)
                {
                    case '\0':
                        return Skipped::EndOfText;
                    case '/':
                        ++p;
                        if (*p == '*')
                        {
                            ++level;
                            ++p;
                        }
                        break;
                    case '*':
                        while (*p == '*')
                            ++p;
                        if (*p == '/')
                        {
                            if (--level == 0)
                            {
                                ++p;
                                return Skipped::Done;
                            }
                            // The '/' is read again: followed by '*' it opens the next level.
                        }
                        break;
                    case '\r':
                        CountLines(scanner, 1);
                        ++p;
                        if (*p == '\n')
                            ++p;
                        break;
                    case '\n':
                        CountLines(scanner, 1);
                        ++p;
                        break;
                    default:
                        ++p;
                        break;
                }
            }
        }

        /* After "#line": blanks anywhere are skipped and up to 255 digits collected; the first other character ends
           the directive and is consumed. A number beyond the int range saturates. */
        Skipped ReadLineDirective(ShaderScanner& scanner)
        {
            const char*& p = scanner.cursor;
            long long value = 0;
            int digits = 0;
            for (;;)
            {
                const char c = *p;
                if (c == '\0')
                    return Skipped::EndOfText;
                ++p;
                if (c == ' ' || c == '\t')
                    continue;
                if (c < '0' || c > '9')
                    break;
                if (digits < 255)
                {
                    ++digits;
                    value = value * 10 + (c - '0');
                    if (value > INT_MAX)
                        value = INT_MAX;
                }
            }
            scanner.line = static_cast<int>(value);
            return Skipped::Done;
        }

        /* After "#warning" or "#error": the rest of the line, without leading blanks, is the message; the line
           break after it is consumed without counting a line. False when no text or no line break follows. */
        bool ReadDirectiveText(ShaderScanner& scanner, std::string& text)
        {
            const char*& p = scanner.cursor;
            while (*p == ' ' || *p == '\t')
                ++p;
            const char* begin = p;
            while (*p != '\0' && *p != '\r' && *p != '\n')
                ++p;
            if (p == begin || *p == '\0')
                return false;
            text.assign(begin, p);
            ++p;
            return true;
        }

        int LineBreaksIn(const char* begin, const char* end)
        {
            int count = 0;
            for (; begin < end; ++begin)
                count += *begin == '\n';
            return count;
        }
    } // namespace

    int ScanShaderToken(ShaderParseContext& ctx, SHADERGRAMMAR_STYPE* value)
    {
        ShaderScanner& scanner = ctx.GetScanner();
        const char* YYMARKER = nullptr;

#define YYCTYPE unsigned char
#define YYCURSOR scanner.cursor
#define TOKEN(name) return TOKEN_##name
#define VALUE(name, v)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        value->code = (v);                                                                                             \
        return TOKEN_##name;                                                                                           \
    } while (0)
#define TEXT(name, from, to)                                                                                           \
    do                                                                                                                 \
    {                                                                                                                  \
        value->text = ctx.NewTokenText((from), (to));                                                                  \
        if (value->text == nullptr)                                                                                    \
            return TOKEN_SHADERGRAMMAR_error;                                                                                      \
        return TOKEN_##name;                                                                                           \
    } while (0)

        for (;;)
        {
            const char* start = scanner.cursor;
            /*!re2c
                re2c:yyfill:enable = 0;
                re2c:define:YYCTYPE = "unsigned char";
                re2c:define:YYCONDTYPE = ScannerState;
                re2c:condprefix = yyc_;
                re2c:condenumprefix = "ScannerState::";
                re2c:api:style = free-form;
                re2c:define:YYPEEK = "*YYCURSOR";
                re2c:define:YYSKIP = "++YYCURSOR;";
                re2c:define:YYBACKUP = "YYMARKER = YYCURSOR;";
                re2c:define:YYRESTORE = "YYCURSOR = YYMARKER;";
                re2c:define:YYGETCONDITION = "scanner.state";
                re2c:define:YYSETCONDITION = "scanner.state = @@;";

                letter = [a-zA-Z_#];
                identifier = letter [a-zA-Z0-9_#]*;
                number = "-"? [0-9]+ ("." [0-9]*)? | "-"? "." [0-9]+;

                // -- the keywords of the initial state that the texgen and channel states also know
                <Initial, TexGen, Channel> 'Shader' { TOKEN(SHADER); }
                <Initial, TexGen, Channel> 'Properties' { TOKEN(PROPERTIES); }
                <Initial, TexGen, Channel> 'SubShader' { TOKEN(SUBSHADER); }
                <Initial, TexGen, Channel> 'Category' { TOKEN(CATEGORY); }
                <Initial, TexGen, Channel> 'Pass' { TOKEN(PASS); }
                <Initial, TexGen, Channel> 'GrabPass' { TOKEN(GRABPASS); }
                <Initial, TexGen, Channel> 'UsePass' { TOKEN(USEPASS); }
                <Initial, TexGen, Channel> 'Fallback' { TOKEN(FALLBACK); }
                <Initial, TexGen, Channel> 'Dependency' { TOKEN(DEPENDENCY); }
                <Initial, TexGen, Channel> 'Name' { TOKEN(NAME); }
                <Initial, TexGen, Channel> 'Tags' { TOKEN(TAGS); }
                <Initial, TexGen, Channel> 'LOD' { TOKEN(LOD); }
                <Initial, TexGen, Channel> 'Range' { TOKEN(RANGE); }
                <Initial, TexGen> 'Color' { TOKEN(COLOR); }
                <Initial, TexGen, Channel> 'BindChannels' { TOKEN(BINDCHANNELS); }
                <Initial, TexGen, Channel> 'Material' { TOKEN(MATERIAL); }
                <Initial, TexGen, Channel> 'Ambient' { TOKEN(AMBIENT); }
                <Initial, TexGen, Channel> 'Diffuse' { TOKEN(DIFFUSE); }
                <Initial, TexGen, Channel> 'Specular' { TOKEN(SPECULAR); }
                <Initial, TexGen, Channel> 'Emission' { TOKEN(EMISSION); }
                <Initial, TexGen, Channel> 'Shininess' { TOKEN(SHININESS); }
                <Initial, TexGen, Channel> 'Lighting' { TOKEN(LIGHTING); }
                <Initial, TexGen, Channel> 'SeparateSpecular' { TOKEN(SEPARATESPECULAR); }
                <Initial, TexGen, Channel> 'AlphaToMask' { TOKEN(ALPHATOMASK); }
                <Initial, TexGen, Channel> 'ZWrite' { TOKEN(ZWRITE); }
                <Initial, TexGen, Channel> 'Offset' { TOKEN(OFFSET); }
                <Initial, TexGen, Channel> 'Cull' { TOKEN(CULL); }
                <Initial, TexGen, Channel> 'Blend' { TOKEN(BLEND); }
                <Initial, TexGen, Channel> 'Program' { TOKEN(PROGRAM); }
                <Initial, TexGen, Channel> 'SubProgram' { TOKEN(SUBPROGRAM); }
                <Initial, TexGen, Channel> 'On' | 'True' { TOKEN(ON); }
                <Initial, TexGen, Channel> 'Off' | 'False' { TOKEN(OFF); }
                <Initial, TexGen, Channel> 'Front' { VALUE(CULLWORD, 1); }
                <Initial, TexGen, Channel> 'Back' { VALUE(CULLWORD, 2); }
                <Initial, TexGen, Channel> 'ZTest' => Compare { TOKEN(ZTEST); }
                <Initial, TexGen, Channel> 'AlphaTest' => Compare { TOKEN(ALPHATEST); }
                <Initial, TexGen, Channel> 'ColorMask' => Mask { TOKEN(COLORMASK); }
                <Initial, TexGen, Channel> 'Fog' => Fog { TOKEN(FOG); }
                <Initial, TexGen, Channel> 'ColorMaterial' => ColorMaterial { TOKEN(COLORMATERIAL); }
                <Initial, TexGen, Channel> 'Bind' => Channel { TOKEN(BIND); }
                <Initial, TexGen, Channel> 'Zero' { VALUE(BLENDFACTOR, 0); }
                <Initial, TexGen, Channel> 'One' { VALUE(BLENDFACTOR, 1); }
                <Initial, TexGen, Channel> 'DstColor' { VALUE(BLENDFACTOR, 2); }
                <Initial, TexGen, Channel> 'SrcColor' { VALUE(BLENDFACTOR, 3); }
                <Initial, TexGen, Channel> 'OneMinusDstColor' { VALUE(BLENDFACTOR, 4); }
                <Initial, TexGen, Channel> 'SrcAlpha' { VALUE(BLENDFACTOR, 5); }
                <Initial, TexGen, Channel> 'OneMinusSrcColor' { VALUE(BLENDFACTOR, 6); }
                <Initial, TexGen, Channel> 'DstAlpha' { VALUE(BLENDFACTOR, 7); }
                <Initial, TexGen, Channel> 'OneMinusDstAlpha' { VALUE(BLENDFACTOR, 8); }
                <Initial, TexGen, Channel> 'SrcAlphaSaturate' { VALUE(BLENDFACTOR, 9); }
                <Initial, TexGen, Channel> 'OneMinusSrcAlpha' { VALUE(BLENDFACTOR, 10); }
                // The constant-colour factors have no equivalent on these devices: they fold to One and Zero.
                <Initial, TexGen, Channel> 'ConstantColor' | 'ConstantAlpha' { VALUE(BLENDFACTOR, 1); }
                <Initial, TexGen, Channel> 'OneMinusConstantColor' | 'OneMinusConstantAlpha' { VALUE(BLENDFACTOR, 0); }

                // -- the initial and texture states only
                <Initial, Texture> 'SetTexture' => Texture { TOKEN(SETTEXTURE); }
                <Initial, Texture> '2D' => Texture { VALUE(DIMENSION, 2); }
                <Initial, Texture> '3D' => Texture { VALUE(DIMENSION, 3); }
                <Initial, Texture> 'Cube' => Texture { VALUE(DIMENSION, 4); }
                <Initial, Texture> 'Rect' => Texture { VALUE(DIMENSION, 2); }
                <Initial, Texture> 'Any' => Texture { VALUE(DIMENSION, 5); }
                <Initial, Texture> 'Float' { TOKEN(FLOAT); }
                <Initial, Texture> 'Vector' { TOKEN(VECTOR); }
                <Initial, Texture> 'Matrix' { TOKEN(MATRIX); }
                <Initial, Texture> 'Keywords' { TOKEN(KEYWORDS); }
                <Initial, Texture> 'ConstBuffer' { TOKEN(CONSTBUFFER); }
                <Initial, Texture> 'BindCB' { TOKEN(BINDCB); }

                // -- the texture state
                <Texture> 'Bind' { TOKEN(BIND); }
                <Texture> 'ConstantColor' { TOKEN(CONSTANTCOLOR); }
                <Texture> 'Combine' { TOKEN(COMBINE); }
                <Texture> 'One' { TOKEN(ONE); }
                <Texture> 'Double' { TOKEN(DOUBLE); }
                <Texture> 'Quad' { TOKEN(QUAD); }
                <Texture> 'Lerp' { TOKEN(LERP); }
                <Texture> 'Dot3' { TOKEN(DOT3); }
                <Texture> 'Dot3rgba' { TOKEN(DOT3RGBA); }
                <Texture> 'LightmapMode' { TOKEN(LIGHTMAPMODE); }
                <Texture> 'TexGen' => TexGen { TOKEN(TEXGEN); }
                <Texture> "}" => Initial { return '}'; }
                <Texture> 'Previous' { VALUE(SOURCE, 0); }
                <Texture> 'Texture' { VALUE(SOURCE, 1); }
                <Texture> 'Constant' { VALUE(SOURCE, 2); }
                <Texture> 'Primary' { VALUE(SOURCE, 3); }
                // Exactly one space: "Previous  Alpha" is a source followed by an identifier.
                <Texture> 'Previous' " " 'Alpha' { VALUE(SOURCE, 4); }
                <Texture> 'Texture' " " 'Alpha' { VALUE(SOURCE, 5); }
                <Texture> 'Constant' " " 'Alpha' { VALUE(SOURCE, 6); }
                <Texture> 'Primary' " " 'Alpha' { VALUE(SOURCE, 7); }

                // -- the compare state: each word ends it
                <Compare> 'Never' => Initial { VALUE(COMPARISON, 1); }
                <Compare> 'Less' => Initial { VALUE(COMPARISON, 2); }
                <Compare> 'Equal' => Initial { VALUE(COMPARISON, 3); }
                <Compare> 'LEqual' | 'True' => Initial { VALUE(COMPARISON, 4); }
                <Compare> 'Greater' => Initial { VALUE(COMPARISON, 5); }
                <Compare> 'NotEqual' => Initial { VALUE(COMPARISON, 6); }
                <Compare> 'GEqual' => Initial { VALUE(COMPARISON, 7); }
                <Compare> 'Always' => Initial { VALUE(COMPARISON, 8); }
                <Compare> 'False' | 'Off' => Initial { TOKEN(OFF); }

                // -- the mask state
                <Mask> [RGBArgba0]+ => Initial { VALUE(MASKVALUE, ConvertMask(start, scanner.cursor)); }
                <Mask> 'Off' => Initial { TOKEN(OFF); }

                // -- the texgen state: each word goes back to the texture state
                <TexGen> 'SphereMap' => Texture { VALUE(TEXGENWORD, 1); }
                <TexGen> 'ObjectLinear' => Texture { VALUE(TEXGENWORD, 2); }
                <TexGen> 'EyeLinear' => Texture { VALUE(TEXGENWORD, 3); }
                <TexGen> 'CubeReflect' => Texture { VALUE(TEXGENWORD, 4); }
                <TexGen> 'CubeNormal' => Texture { VALUE(TEXGENWORD, 5); }

                // -- the fog state
                <Fog> 'Color' { TOKEN(COLOR); }
                <Fog> 'Mode' { TOKEN(MODE); }
                <Fog> 'Density' { TOKEN(DENSITY); }
                <Fog> 'Range' { TOKEN(RANGE); }
                <Fog> 'Off' { VALUE(FOGMODE, 0); }
                <Fog> 'Linear' { VALUE(FOGMODE, 1); }
                <Fog> 'Exp' { VALUE(FOGMODE, 2); }
                <Fog> 'Exp2' { VALUE(FOGMODE, 3); }
                <Fog> 'Global' { VALUE(FOGMODE, -1); }
                <Fog> "}" => Initial { return '}'; }

                // -- the channel state: each word ends it
                <Channel> 'Vertex' => Initial { VALUE(CHANNEL, 1); }
                <Channel> 'Color' | 'Color0' => Initial { VALUE(CHANNEL, 2); }
                <Channel> 'Normal' => Initial { VALUE(CHANNEL, 3); }
                <Channel> 'TexCoord' => Initial { VALUE(CHANNEL, 4); }
                <Channel> 'TexCoord' [0-7] => Initial { VALUE(CHANNEL, 5 + (scanner.cursor[-1] - '0')); }
                <Channel> 'Attr' [0-9] => Initial { VALUE(CHANNEL, 13 + (scanner.cursor[-1] - '0')); }
                <Channel> 'Attr1' [0-5] => Initial { VALUE(CHANNEL, 23 + (scanner.cursor[-1] - '0')); }

                // -- the colour-material state: its two words, and everything else skipped a byte at a time
                <ColorMaterial> 'Emission' => Initial { VALUE(COLORMATERIALMODE, 1); }
                <ColorMaterial> 'AmbientAndDiffuse' => Initial { VALUE(COLORMATERIALMODE, 2); }
                <ColorMaterial> "\x00" { scanner.cursor = start; TOKEN(YYEOF); }
                <ColorMaterial> [^] { continue; }

                // -- the general tokens, in every state but the colour-material one
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "[" identifier "]"
                    { TEXT(BRACKETNAME, start + 1, scanner.cursor - 1); }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> number
                    { value->number = ConvertNumber(start, scanner.cursor); TOKEN(NUMBER); }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "#line"
                {
                    if (ReadLineDirective(scanner) == Skipped::Done)
                        continue;
                    ctx.ReportParseError("EOF in #LINE directive");
                    TOKEN(YYEOF);
                }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "#warning"
                {
                    std::string text;
                    if (!ReadDirectiveText(scanner, text))
                    {
                        ctx.ReportParseError("#warning not terminated");
                        TOKEN(YYEOF);
                    }
                    ctx.AddMessage(std::move(text), true);
                    continue;
                }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "#error"
                {
                    std::string text;
                    if (!ReadDirectiveText(scanner, text))
                    {
                        ctx.ReportParseError("#error not terminated");
                        TOKEN(YYEOF);
                    }
                    ctx.AddMessage(std::move(text), false);
                    continue;
                }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> identifier
                    { TEXT(IDENTIFIER, start, scanner.cursor); }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "\"" [^"\x00]* "\""
                {
                    CountLines(scanner, LineBreaksIn(start, scanner.cursor));
                    TEXT(STRING, start + 1, scanner.cursor - 1);
                }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> [ \t]+ { continue; }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "//" [^\r\n\x00]* { continue; }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "\r\n" | "\n\r" | "\r" | "\n"
                    { CountLines(scanner, 1); continue; }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "/*"
                {
                    if (SkipBlockComment(scanner) == Skipped::Done)
                        continue;
                    ctx.ReportParseError("Block comment not closed (EOF in comment)");
                    TOKEN(YYEOF);
                }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> "\x00"
                    { scanner.cursor = start; TOKEN(YYEOF); }
                <Initial, Compare, Mask, Texture, Fog, TexGen, Channel> [^]
                    { return static_cast<unsigned char>(*start); }
            */
        }
#undef YYCTYPE
#undef YYCURSOR
#undef TOKEN
#undef VALUE
#undef TEXT
    }
} // namespace Tintforge

int shadergrammar_lex(SHADERGRAMMAR_STYPE* value, Tintforge::ShaderParseContext& ctx)
{
    return Tintforge::ScanShaderToken(ctx, value);
}

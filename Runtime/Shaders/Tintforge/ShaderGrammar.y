/* The grammar of shader text. Generated into the build tree (bison); the actions are ShaderParseContext's.
 *
 * One production per rule of the language, no error recovery: the first token that no rule accepts reports
 * "syntax error" and ends the parse. The stack starts at 200 states and doubles up to 10000 (bison's defaults);
 * beyond that the parse ends with "memory exhausted". String, identifier and bracket-name values are owned token
 * texts: every action that reads one hands it on to the context, which frees it, and the destructor frees those
 * left on the stack when a parse ends early. */

%require "3.8"
%define api.pure full
%define api.prefix {shadergrammar_}
%define api.token.prefix {TOKEN_}
%define parse.error simple
%expect 0
%token-table

%param {Tintforge::ShaderParseContext& ctx}

%code requires {
#include "Runtime/Shaders/Tintforge/CombinerEncoding.h"
#include "Runtime/Shaders/Tintforge/ShaderParseContext.h"
}

%code provides {
/* The scanner (ShaderScanner.re). */
int shadergrammar_lex(SHADERGRAMMAR_STYPE* value, Tintforge::ShaderParseContext& ctx);
/* The grammar's name of a token kind: "\"SubShader\"" for a keyword, "identifier", "'{'" for a character. */
const char* ShaderGrammarTokenName(int token);
}

%code {
#include <cstdlib>

namespace
{
    void shadergrammar_error(Tintforge::ShaderParseContext& ctx, const char* message)
    {
        ctx.ReportParseError(message);
    }
} // namespace

using namespace Tintforge;
using namespace Tintforge::CombinerEncoding;
}

%union {
    float number;
    int code;
    char* text;
    uint32_t combiner;
    Tintforge::FloatRef floatRef;
    Tintforge::VectorRef vectorRef;
    Tintforge::LiteralVector literal;
}

%destructor { std::free($$); } <text>

%token <text> STRING "string" IDENTIFIER "identifier" BRACKETNAME "bracket-name"
%token <number> NUMBER "number"
%token <code> MASKVALUE "mask-value" CULLWORD "cull-word" BLENDFACTOR "blend-factor" DIMENSION "dimension-word"
%token <code> COMPARISON "comparison-word" SOURCE "combiner-source" TEXGENWORD "texgen-word"
%token <code> FOGMODE "fog-mode-word" COLORMATERIALMODE "colour-material-word" CHANNEL "channel-word"

%token SHADER "Shader" PROPERTIES "Properties" SUBSHADER "SubShader" CATEGORY "Category" PASS "Pass"
%token GRABPASS "GrabPass" USEPASS "UsePass" FALLBACK "Fallback" DEPENDENCY "Dependency" NAME "Name"
%token TAGS "Tags" LOD "LOD" RANGE "Range" COLOR "Color" BINDCHANNELS "BindChannels" MATERIAL "Material"
%token AMBIENT "Ambient" DIFFUSE "Diffuse" SPECULAR "Specular" EMISSION "Emission" SHININESS "Shininess"
%token LIGHTING "Lighting" SEPARATESPECULAR "SeparateSpecular" ALPHATOMASK "AlphaToMask" ZWRITE "ZWrite"
%token OFFSET "Offset" CULL "Cull" BLEND "Blend" PROGRAM "Program" SUBPROGRAM "SubProgram"
%token ON "On" OFF "Off" ZTEST "ZTest" ALPHATEST "AlphaTest" COLORMASK "ColorMask" FOG "Fog"
%token COLORMATERIAL "ColorMaterial" BIND "Bind" SETTEXTURE "SetTexture" FLOAT "Float" VECTOR "Vector"
%token MATRIX "Matrix" KEYWORDS "Keywords" CONSTBUFFER "ConstBuffer" BINDCB "BindCB"
%token CONSTANTCOLOR "ConstantColor" COMBINE "Combine" ONE "One" DOUBLE "Double" QUAD "Quad" LERP "Lerp"
%token DOT3 "Dot3" DOT3RGBA "Dot3rgba" LIGHTMAPMODE "LightmapMode" TEXGEN "TexGen"
%token MODE "Mode" DENSITY "Density"

%type <number> float_number
%type <floatRef> float_value
%type <vectorRef> colour_value
%type <literal> literal_vector
%type <code> on_off texture_property_head source_line
%type <code> source scale binary_operator
%type <combiner> combiner

%start shader

%%

shader
    : SHADER STRING { ctx.SetShaderName($2); } '{' properties_block_opt shader_items '}' { std::free($2); }
    ;

shader_items
    : %empty
    | shader_items shader_item
    ;

shader_item
    : category
    | subshader
    | FALLBACK source_line STRING { ctx.SetFallback($3, $2); }
    | FALLBACK source_line STRING ',' NUMBER { ctx.SetFallback($3, $2); }
    | FALLBACK OFF { ctx.SetFallbackOff(); }
    | DEPENDENCY STRING '=' STRING { ctx.AddDependency($2, $4); }
    ;

/* The line of the token after it, read before the empty rule is reduced. */
source_line
    : %empty { $$ = ctx.GetLine(); }
    ;
category
    : CATEGORY '{' { ctx.PushState(); } state_statements shader_items '}' { ctx.PopState(); }
    ;

subshader
    : SUBSHADER '{' { ctx.BeginSubShader(); } subshader_body '}' { ctx.EndSubShader(); }
    ;

/* State statements and passes, ending with a pass. */
subshader_body
    : state_statements pass
    | subshader_body state_statements pass
    ;

pass
    : PASS '{' { ctx.BeginPass(); } state_statements texture_stages '}' { ctx.EndPass(); }
    | GRABPASS '{' { ctx.BeginGrabPass(); } grab_items '}' { ctx.EndGrabPass(); }
    | USEPASS STRING { ctx.AddUsePass($2); }
    ;

grab_items
    : %empty
    | grab_items grab_item
    ;

grab_item
    : TAGS '{' { ctx.BeginTags(); } tags '}' { ctx.EndGrabTags(); }
    | NAME STRING { ctx.SetGrabName($2); }
    | STRING { ctx.SetGrabTexture($1); }
    ;

/* -- properties */

properties_block_opt
    : %empty
    | PROPERTIES '{' properties '}'
    ;

properties
    : %empty
    | properties property
    ;

property
    : IDENTIFIER '(' STRING ',' COLOR ')' '=' literal_vector
        { ctx.AddVectorProperty($1, $3, ParserPropertyKind::Color, $8); }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' literal_vector
        { ctx.AddVectorProperty($1, $3, ParserPropertyKind::Vector, $8); }
    | IDENTIFIER '(' STRING ',' VECTOR ')' '=' literal_vector
        { ctx.AddVectorProperty($1, $3, ParserPropertyKind::Vector, $8); }
    | IDENTIFIER '(' STRING ',' FLOAT ')' '=' NUMBER
        { ctx.AddFloatProperty($1, $3, $8); }
    | IDENTIFIER '(' STRING ',' RANGE '(' NUMBER ',' NUMBER ')' ')' '=' NUMBER
        { ctx.AddRangeProperty($1, $3, $7, $9, $13); }
    | texture_property_head
    | texture_property_head '{' texture_options '}'
        { ctx.LastTextureDefault().dimension = $1; }
    ;

texture_property_head
    : IDENTIFIER '(' STRING ',' DIMENSION ')' '=' STRING
        { ctx.AddTextureProperty($1, $3, $5, $8); $$ = $5; }
    ;

texture_options
    : %empty
    | texture_options texture_option
    ;

texture_option
    : DIMENSION { ctx.LastTextureDefault().dimension = $1; }
    | TEXGEN TEXGENWORD { ctx.LastTextureDefault().texGen = $2; }
    | MATRIX BRACKETNAME { ctx.SetTextureOptionMatrix($2); }
    | LIGHTMAPMODE
    ;

literal_vector
    : '(' NUMBER ',' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = LiteralVector{{$2, $4, $6, $8}}; }
    | '(' NUMBER ',' NUMBER ',' NUMBER ')' { $$ = LiteralVector{{$2, $4, $6, 1.0f}}; }
    ;

/* -- tags */

tags
    : %empty
    | tags tag
    ;

tag
    : IDENTIFIER '=' IDENTIFIER { ctx.AddTag($1, $3); }
    | STRING '=' STRING { ctx.AddTag($1, $3); }
    ;

/* -- render state */

state_statements
    : %empty
    | state_statements state_statement
    ;

state_statement
    : LOD NUMBER { ctx.SetLod($2); }
    | NAME STRING { ctx.SetName($2); }
    | TAGS '{' { ctx.BeginTags(); } tags '}' { ctx.EndStateTags(); }
    | BINDCHANNELS '{' { ctx.BeginBindChannels(); } bindings '}' { ctx.EndBindChannels(); }
    | MATERIAL '{' { ctx.PushState(); } material_items '}' { ctx.EndMaterialBlock(); }
    | FOG '{' { ctx.PushState(); } fog_items '}' { ctx.EndFogBlock(); }
    | COLOR colour_value { ctx.Top().color = $2; }
    | LIGHTING on_off { ctx.Top().lighting = $2 != 0; }
    | SEPARATESPECULAR on_off { ctx.Top().separateSpecular = $2 != 0; }
    | ALPHATOMASK on_off { ctx.Top().alphaToMask = $2 != 0; }
    | ZWRITE on_off { ctx.Top().depthWrite = $2 != 0; }
    | ZTEST COMPARISON { ctx.Top().depthCompare = $2; }
    | ZTEST OFF { ctx.Top().depthCompare = 0; }
    | ALPHATEST COMPARISON float_value { ctx.Top().alphaCompare = $2; ctx.Top().alphaReference = $3; }
    | ALPHATEST OFF { ctx.Top().alphaCompare = 0; }
    | COLORMASK MASKVALUE { ctx.Top().colorMask = $2; }
    | COLORMASK OFF { ctx.Top().colorMask = 0; }
    | COLORMATERIAL COLORMATERIALMODE { ctx.Top().colorMaterial = $2; }
    | CULL CULLWORD { ctx.Top().cull = $2; }
    | CULL OFF { ctx.Top().cull = 0; }
    | BLEND BLENDFACTOR BLENDFACTOR ',' BLENDFACTOR BLENDFACTOR
        {
            ParserState& state = ctx.Top();
            state.blendSource = $2;
            state.blendDestination = $3;
            state.blendAlphaSource = $5;
            state.blendAlphaDestination = $6;
        }
    | BLEND BLENDFACTOR BLENDFACTOR
        {
            ParserState& state = ctx.Top();
            state.blendSource = state.blendAlphaSource = $2;
            state.blendDestination = state.blendAlphaDestination = $3;
        }
    | BLEND OFF
        {
            ParserState& state = ctx.Top();
            state.blendSource = state.blendAlphaSource = 1;
            state.blendDestination = state.blendAlphaDestination = 0;
        }
    | OFFSET NUMBER ',' NUMBER { ctx.Top().offsetFactor = $2; ctx.Top().offsetUnits = $4; }
    | PROGRAM STRING '{' { ctx.BeginProgram(); } subprograms '}' { ctx.EndProgram($2); }
    ;

bindings
    : binding
    | bindings binding
    ;

binding
    : BIND STRING ',' CHANNEL { ctx.AddChannelBinding($2, $4); }
    ;

material_items
    : %empty
    | material_items material_item
    ;

material_item
    : AMBIENT colour_value { ctx.Top().ambient = $2; }
    | DIFFUSE colour_value { ctx.Top().diffuse = $2; }
    | SPECULAR colour_value { ctx.Top().specular = $2; }
    | EMISSION colour_value { ctx.Top().emission = $2; }
    | SHININESS float_value { ctx.Top().shininess = $2; }
    ;

fog_items
    : %empty
    | fog_items fog_item
    ;

fog_item
    : COLOR colour_value { ctx.Top().fogColor = $2; }
    | MODE FOGMODE { ctx.Top().fogMode = $2; }
    | DENSITY float_value { ctx.Top().fogDensity = $2; }
    | RANGE float_value ',' float_value { ctx.Top().fogStart = $2; ctx.Top().fogEnd = $4; }
    ;

on_off
    : ON { $$ = 1; }
    | OFF { $$ = 0; }
    ;

float_number
    : NUMBER
    ;

float_value
    : float_number { $$ = FloatRef::Literal($1); }
    | BRACKETNAME { $$ = FloatRef::Property(ctx.PropertyName($1)); }
    ;

colour_value
    : '(' float_value ',' float_value ',' float_value ',' float_value ')'
        { $$ = VectorRef::Components($2, $4, $6, $8); }
    | '(' float_value ',' float_value ',' float_value ')'
        { $$ = VectorRef::Components($2, $4, $6, FloatRef::Literal(1.0f)); }
    | BRACKETNAME { $$ = VectorRef::Property(ctx.PropertyName($1)); }
    ;

/* -- programs */

subprograms
    : %empty
    | subprograms subprogram
    ;

subprogram
    : SUBPROGRAM STRING '{' { ctx.BeginSubProgram($2); } subprogram_items '}' { ctx.EndSubProgram(); std::free($2); }
    | SUBPROGRAM '{' { ctx.BeginSubProgram(nullptr); } subprogram_items '}' { ctx.EndSubProgram(); }
    ;

subprogram_items
    : %empty
    | subprogram_items subprogram_item
    ;

subprogram_item
    : STRING { ctx.SetSubProgramText($1); }
    | BIND STRING CHANNEL { ctx.AddSubProgramBinding($2, $3); }
    | FLOAT NUMBER BRACKETNAME { ctx.AddSubProgramVector($2, $3, 1); }
    | VECTOR NUMBER BRACKETNAME { ctx.AddSubProgramVector($2, $3, 4); }
    | MATRIX NUMBER BRACKETNAME { ctx.AddSubProgramMatrix($2, $3, 4.0f); }
    | MATRIX NUMBER BRACKETNAME NUMBER { ctx.AddSubProgramMatrix($2, $3, $4); }
    | SETTEXTURE NUMBER BRACKETNAME DIMENSION { ctx.AddSubProgramTexture($2, $3, $4); }
    | SETTEXTURE BRACKETNAME DIMENSION { ctx.AddSubProgramTexture(-1.0f, $2, $3); }
    | KEYWORDS '{' { ctx.BeginSubProgramKeywords(); } keyword_strings '}'
    | CONSTBUFFER STRING NUMBER { ctx.AddSubProgramConstBuffer($2, $3); }
    | BINDCB STRING NUMBER { ctx.AddSubProgramBufferBinding($2, $3); }
    ;

keyword_strings
    : %empty
    | keyword_strings STRING { ctx.AddSubProgramKeyword($2); }
    ;

/* -- texture stages */

texture_stages
    : %empty
    | texture_stages texture_stage
    ;

texture_stage
    : texture_stage_head
    | texture_stage_head '{' stage_items '}'
    ;

texture_stage_head
    : SETTEXTURE BRACKETNAME { ctx.AddTextureStage($2); }
    ;

stage_items
    : %empty
    | stage_items stage_item
    ;

stage_item
    : CONSTANTCOLOR colour_value { ctx.SetStageConstantColor($2); }
    | COMBINE combiner { ctx.SetStageCombiners($2, $2); }
    | COMBINE combiner ',' combiner { ctx.SetStageCombiners($2, AsAlphaWord($4)); }
    | MATRIX BRACKETNAME { ctx.SetStageMatrix($2); }
    ;

combiner
    : source scale { $$ = Replace($1, $2); }
    | source binary_operator source scale { $$ = Make($1, $2, $3, $4); }
    | source '*' source scale { $$ = Make($1, Operator::Modulate, $3, $4); }
    | source '*' source '+' source scale { $$ = ThreeSource(Operator::MultiplyAdd, $1, $3, $5, $6); }
    | source '*' source '+' '-' source scale { $$ = ThreeSource(Operator::MultiplyAddSigned, $1, $3, $6, $7); }
    | source '*' source '-' source scale { $$ = ThreeSource(Operator::MultiplySubtract, $1, $3, $5, $6); }
    ;

source
    : ONE '-' SOURCE { $$ = $3 + kOneMinus; }
    | SOURCE
    ;

scale
    : %empty { $$ = 1; }
    | DOUBLE { $$ = 2; }
    | QUAD { $$ = 4; }
    ;

binary_operator
    : '+' { $$ = Operator::Add; }
    | '+' '-' { $$ = Operator::AddSigned; }
    | '-' { $$ = Operator::Subtract; }
    | DOT3 { $$ = Operator::Dot3; }
    | DOT3RGBA { $$ = Operator::Dot3RGBA; }
    | LERP '(' SOURCE ')' { $$ = Operator::Lerp + $3; }
    ;

%%

const char* ShaderGrammarTokenName(int token)
{
    const int symbol = YYTRANSLATE(token);
    return yytname[symbol];
}

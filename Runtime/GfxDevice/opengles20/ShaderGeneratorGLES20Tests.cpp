// Programs generated for fixed-function state: their keys, their texts, their caches, and what they draw on the
// headless context.

#include "Runtime/GfxDevice/TextureCombinerWord.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/CombinerGLES20.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using GLES20ProgramTestSupport::ExpectPixelNear;
using GLES20ProgramTestSupport::MakeSolidTexture;
using GLES20TestSupport::kSize;
namespace W = CombinerWord;

namespace
{
    using Op = CombinerOperation;
    using Src = CombinerSource;
    using Arg = CombinerOperand;
    using Fn = CombinerThreeOperandFunction;

    // Counts overlapping hits, since the search resumes one character after the last one: "aa" is
    // found twice in "aaa". The pieces passed in are long enough shader fragments that this makes
    // no difference to the counts below.
    int CountOf(const std::string& text, const std::string& piece)
    {
        int count = 0;
        for (size_t pos = text.find(piece); pos != std::string::npos; pos = text.find(piece, pos + 1))
            ++count;
        return count;
    }

    // Serving as both the colour and the alpha word, this lets the generator write a single rgba
    // line. With two different words the colour and the alpha each get a line of their own.
    const uint32_t kModulateTextureByColor =
        W::Make(Op::Modulate, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color);

    // Units 1 to 7 keep the all-ones words from the constructor's Reset, so the key differs from
    // an empty one only in the unit count and the two words of unit 0.
    FixedFunctionKey OneStageKey(uint32_t color, uint32_t alpha)
    {
        FixedFunctionKey key;
        key.unitCount = 1;
        key.colorCombiners[0] = color;
        key.alphaCombiners[0] = alpha;
        return key;
    }

    // Lights all of one type. The count is used as an index bound without a check, so it must stay
    // within the state's light array.
    FixedFunctionStateGLES20 LitState(int lights, LightType type)
    {
        FixedFunctionStateGLES20 state;
        state.lighting = true;
        state.lightCount = lights;
        for (int i = 0; i < lights; ++i)
            state.lightTypes[i] = type;
        return state;
    }
} // namespace

// [SECTION] Keys and texts

TEST(FixedFunctionKeyTest, KeysFollowTheRecordedState)
{
    FixedFunctionKey reset;
    EXPECT_EQ(reset.unitCount, 0);
    EXPECT_EQ(reset.separateSpecular, 1);
    EXPECT_EQ(reset.colorCombiners[7], 0xFFFFFFFFu);
    EXPECT_EQ(reset.alphaCombiners[0], 0xFFFFFFFFu);

    struct Case
    {
        int lights;
        LightType type;
        int keyLights;
        bool allDirectional;
    };
    // Directional lights keep their exact count, so 3 stays 3. Other types are rounded up: 3
    // points give 4, and so does a single spot. With no lights the key says "all directional"
    // whatever type was asked for, because no light contradicts it, and 0 is already a multiple of
    // four.
    const Case cases[] = {
        {3, LightType::Point, 4, false},
        {3, LightType::Directional, 3, true},
        {1, LightType::Spot, 4, false},
        {0, LightType::Point, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lights);
        FixedFunctionKey key;
        FillFixedFunctionKey(LitState(c.lights, c.type), key, FogMode::Disabled);
        EXPECT_EQ(key.lighting, 1);
        EXPECT_EQ(key.lightCount, c.keyLights) << "mixed light types are raised to a multiple of four";
        EXPECT_EQ(key.allLightsDirectional != 0, c.allDirectional);
        const std::string vertex = GenerateVertexShaderGLES20(key);
        const char* call =
            c.allDirectional ? "    color += computeDirLight(light" : "    color += computeSpotLight(light";
        // The searched piece begins with "color +=", so it matches the calls inside main and not
        // the definition of the light function. The number of calls follows the raised count in
        // the key, not the number of lights in the state: one spot light gives four calls.
        EXPECT_EQ(CountOf(vertex, call), c.keyLights);
    }

    // The rest of the test fills a key from a state with lighting off. Unit 0 carries an unset
    // texgen mode and a combiner word, unit 1 a cube map with reflection, so neighbouring units
    // can't be mixed up unnoticed.
    FixedFunctionStateGLES20 state;
    state.vertexColorsActive = false;
    state.unitCount = 2;
    state.units[1].dimension = TextureDimension::Cube;
    state.units[1].texGen = TexGenMode::CubeReflect;
    state.units[0].texGen = TexGenMode::Unset;
    state.units[0].colorCombiner = kModulateTextureByColor;
    state.alphaTest = CompareFunction::Never;
    FixedFunctionKey key;
    FillFixedFunctionKey(state, key, FogMode::Unset);
    EXPECT_EQ(key.constantColor, 1) << "a draw without vertex colours";
    EXPECT_EQ(key.unitCount, 2);
    EXPECT_EQ(key.cubeFlags[1], 1);
    EXPECT_EQ(key.texGenModes[1], static_cast<int32_t>(TexGenMode::CubeReflect));
    EXPECT_EQ(key.texGenModes[0], 0) << "an unset mode is none";
    EXPECT_EQ(key.colorCombiners[0], kModulateTextureByColor);
    EXPECT_EQ(key.colorCombiners[2], 0xFFFFFFFFu) << "units past the count stay unset";
    EXPECT_EQ(key.fogMode, 0);
    EXPECT_EQ(key.alphaTest, static_cast<uint8_t>(CompareFunction::Never)) << "\"never\" is a test";
    EXPECT_EQ(key.lighting, 0);
    EXPECT_EQ(key.separateSpecular, 1);

    // Both functions let every fragment pass, so both must give 0 and share one program. The key
    // is deliberately the one filled above, which still holds "never": a fill that skipped the
    // field instead of writing 0 would fail on the first round.
    for (CompareFunction function : {CompareFunction::Disabled, CompareFunction::Always})
    {
        state.alphaTest = function;
        FillFixedFunctionKey(state, key, FogMode::Exp2);
        EXPECT_EQ(key.alphaTest, 0);
        EXPECT_EQ(key.fogMode, static_cast<uint8_t>(FogMode::Exp2));
    }
}

namespace
{
    // Kept at namespace scope because the log callback is a plain function without a context
    // argument. The test resets it before installing the callback.
    int s_ColorMaterialMessages = 0;

    void CountColorMaterialMessages(const std::string& message, const std::string&, LogType)
    {
        if (message.find("Unsupported color material mode") != std::string::npos)
            ++s_ColorMaterialMessages;
    }
} // namespace

TEST(FixedFunctionKeyTest, UnsupportedColorMaterialIsLogged)
{
    s_ColorMaterialMessages = 0;
    SetLogCallback(&CountColorMaterialMessages, true);
    FixedFunctionStateGLES20 state = LitState(1, LightType::Directional);
    // A value cast from a bare number, for which the key code has no matching mode. It is expected
    // to log one message and carry on, with both colour-material flags left at 0.
    state.colorMaterial = static_cast<ColorMaterialMode>(5);
    FixedFunctionKey key;
    FillFixedFunctionKey(state, key, FogMode::Disabled);
    // The callback is removed before the checks, so nothing logged later can reach the counter.
    // Both flags are unsigned, so their sum below is 0 only if each of them is.
    SetLogCallback(nullptr, false);
    EXPECT_EQ(s_ColorMaterialMessages, 1);
    EXPECT_EQ(key.colorMaterialEmission + key.colorMaterialAmbientAndDiffuse, 0) << "neither flag";
}

TEST(ShaderGeneratorTextTest, CombinerLines)
{
    // Texture times vertex colour, no lighting, no fog: one line for the whole colour.
    const std::string one = GenerateFragmentShaderGLES20(OneStageKey(kModulateTextureByColor, kModulateTextureByColor));
    EXPECT_EQ(CountOf(one, "/* Combiner "), 1);
    EXPECT_EQ(CountOf(one, "        color = (texture).rgba * (v_color).rgba;\n"), 1) << one;
    EXPECT_EQ(CountOf(one, "lowp vec4 prev = v_color;"), 1);
    EXPECT_EQ(CountOf(one, "gl_FragColor = color;"), 1);
    EXPECT_EQ(CountOf(one, "discard"), 0);

    // Different words: the colour line first, then the alpha line.
    const uint32_t replaceConstant = W::Make(Op::Replace, Src::Constant, Arg::Color, Src::Previous, Arg::Color, 2);
    // The scale of 2 in the alpha word shows up as a factor of float(2.0) in the alpha line alone;
    // the colour line keeps its own word's scale of 1.
    const std::string two = GenerateFragmentShaderGLES20(OneStageKey(kModulateTextureByColor, replaceConstant));
    const size_t rgb = two.find("        color.rgb = (texture).rgb * (v_color).rgb;\n");
    const size_t alpha = two.find("        color.a = (_glesTextureEnvColor0).a * float(2.0);\n");
    // The asserts have to come before the comparison: npos is the largest size_t, so a missing
    // alpha line would otherwise count as coming after the colour line.
    ASSERT_NE(rgb, std::string::npos) << two;
    ASSERT_NE(alpha, std::string::npos) << two;
    EXPECT_LT(rgb, alpha);

    struct Case
    {
        uint32_t word;
        CombinerChannels channels;
        const char* expression;
    };
    // The first operand of a three-operand lerp is the value reached at factor 1, so it becomes
    // the second argument of mix. The third source is read through its alpha even where the row
    // says Arg::Color, in lerp, multiply-add and multiply-subtract alike. Alpha operands are
    // spread to the width of the channels, .aaa for Rgb and .aaaa for All. An operation number the
    // generator doesn't know yields plain ones.
    const Case cases[] = {
        {W::Make(Op::AddSigned, Src::Previous, Arg::OneMinusAlpha, Src::Texture, Arg::Color), CombinerChannels::Rgb,
         "((vec4(1.0) - prev).aaa + (texture).rgb - vec3(0.5))"},
        {W::Make(Op::Subtract, Src::Texture, Arg::Alpha, Src::Constant, Arg::OneMinusColor), CombinerChannels::Alpha,
         "((texture).a - (vec4(1.0) - _glesTextureEnvColor0).a)"},
        {W::MakeThreeOperand(Fn::Lerp, Src::Texture, Arg::Color, Src::Previous, Arg::Color, Src::Constant, Arg::Color),
         CombinerChannels::All, "mix((prev).rgba, (texture).rgba, (_glesTextureEnvColor0).a)"},
        {W::MakeThreeOperand(Fn::MultiplyAdd, Src::Texture, Arg::Color, Src::Previous, Arg::Color, Src::PrimaryColor,
                             Arg::Color),
         CombinerChannels::All, "((texture).rgba * (v_color).aaaa + (prev).rgba)"},
        {W::MakeThreeOperand(Fn::MultiplySubtract, Src::Texture, Arg::Color, Src::Previous, Arg::Color, Src::Texture,
                             Arg::Color),
         CombinerChannels::Rgb, "((texture).rgb * (texture).aaa - (prev).rgb)"},
        {W::Make(Op::Dot3, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), CombinerChannels::All,
         "vec4(vec3(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5))), (texture).a)"},
        {W::Make(Op::Dot3RGBA, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), CombinerChannels::All,
         "vec4(4.0 * dot((texture).rgb - vec3(0.5), (v_color).rgb - vec3(0.5)))"},
        {W::Make(static_cast<Op>(12), Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), CombinerChannels::Rgb,
         "vec3(1.0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetCombinerExpressionGLES20(c.word, c.channels, 0), c.expression);

    // A dot product's line covers alpha: no alpha line follows it.
    const std::string dot = GenerateFragmentShaderGLES20(
        OneStageKey(W::Make(Op::Dot3, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), replaceConstant));
    EXPECT_EQ(CountOf(dot, "        color = vec4(vec3(4.0 * dot("), 1);
    // The alpha word here differs from the colour word, which would normally split the stage into
    // two lines. The dot product's vec4 already ends in the alpha of its first source, so that
    // second word goes unused.
    EXPECT_EQ(CountOf(dot, "color.a ="), 0);
}

TEST(ShaderGeneratorTextTest, AlphaTestsAndFog)
{
    FixedFunctionKey key;
    key.alphaTest = static_cast<uint8_t>(CompareFunction::Greater);
    const std::string greater = GenerateFragmentShaderGLES20(key);
    // The generated condition is the inverse of the function: "greater" passes when alpha is above
    // the reference, so the shader discards when it is less or equal. The piece is matched to the
    // character, including the missing space after the operator.
    EXPECT_EQ(CountOf(greater, "    if (color.a <=_glesAlphaTestReference)\n        discard;\n"), 1) << greater;
    EXPECT_EQ(CountOf(greater, "uniform lowp float _glesAlphaTestReference;"), 1);

    // "Never" discards every fragment, without a comparison.
    key.alphaTest = static_cast<uint8_t>(CompareFunction::Never);
    const std::string never = GenerateFragmentShaderGLES20(key);
    EXPECT_EQ(CountOf(never, "    discard;\n"), 1) << never;
    // The four-space piece above would also be found inside a more deeply indented discard, so
    // this check is what shows that no condition guards it.
    EXPECT_EQ(CountOf(never, "if (color.a"), 0);

    key.alphaTest = 0;
    key.fogMode = static_cast<uint8_t>(FogMode::Exp2);
    const std::string vertex = GenerateVertexShaderGLES20(key);
    EXPECT_EQ(CountOf(vertex, "uniform highp mat4 glstate_matrix_modelview0;"), 1) << "fog needs the eye position";
    // The factor is computed in the vertex shader and interpolated across the triangle. A factor
    // of 1 keeps the object's colour and 0 gives pure fog, which is why the fog colour is the
    // first argument of mix in the fragment text below. Alpha passes through unfogged.
    EXPECT_EQ(CountOf(vertex, "\t_glesFogFactor = clamp(exp2(-_fogArg*_fogArg), 0.0, 1.0);\n"), 1);
    const std::string fragment = GenerateFragmentShaderGLES20(key);
    EXPECT_EQ(CountOf(fragment, "gl_FragColor = vec4 (mix(_glesFogColor.rgb, color.rgb, _glesFogFactor), color.a);"),
              1);

    // Without fog, lights of other types or reflection, no eye position.
    EXPECT_EQ(CountOf(GenerateVertexShaderGLES20(FixedFunctionKey()), "eyePosition"), 0);
}

// [SECTION] Drawing

class GLES20GeneratorTest : public GLES20DrawTest
{
protected:
    // The base class goes first, then the stage function is replaced by the test's own. TearDown
    // undoes this in reverse, deleting the combiners while m_Device can still be used.
    void SetUp() override
    {
        GLES20DrawTest::SetUp();
        SetApplyTextureStageFunction(&ApplyTestTextureStage);
    }

    void TearDown() override
    {
        if (m_Combiners != nullptr)
            m_Device->DeleteTextureCombiners(m_Combiners);
        SetApplyTextureStageFunction(nullptr);
        GLES20DrawTest::TearDown();
    }

    /// Applies the stages as a fixed-function pass.
    void SetStages(const std::vector<TestTextureStage>& stages)
    {
        // The stages are copied into a member, so the array whose address is handed to the device
        // outlives this call.
        m_Stages = stages;
        if (m_Combiners != nullptr)
            m_Device->DeleteTextureCombiners(m_Combiners);
        // The array really holds TestTextureStage objects; the cast only satisfies the parameter
        // type. This goes together with ApplyTestTextureStage, which SetUp installs as the
        // function that applies stages.
        m_Combiners = m_Device->CreateTextureCombiners(
            static_cast<int>(m_Stages.size()), reinterpret_cast<const Tintforge::TextureStage*>(m_Stages.data()),
            nullptr, true, false);
        // An ASSERT leaves only this helper, not the calling test. On failure the null combiners
        // are not set, but the test goes on and may report further mismatches.
        ASSERT_NE(m_Combiners, nullptr);
        m_Device->SetTextureCombiners(m_Combiners, nullptr);
    }

    /// A full-target quad in one vertex colour, facing along the given normal.
    void DrawLitQuad(const ColorRGBAf& color, const Vector3f& normal = Vector3f(0, 0, 1))
    {
        // DrawQuad takes no normal, so it has to be set as current state beforehand.
        m_Device->ImmediateNormal(normal.x, normal.y, normal.z);
        DrawQuad(0.0f, color);
    }

    // The material's ambient of 0.4 under ambient light (0.5, 0.25, 0) gives a base of (0.2, 0.1,
    // 0) in every case, and its emission is black. Turning off the lights from index 1 leaves
    // light 0 as the sole light.
    void SetUpLight(const GfxVertexLight& light, const ColorRGBAf& diffuse, const ColorRGBAf& specular)
    {
        m_Device->SetMaterial(ColorRGBAf(0.4f, 0.4f, 0.4f, 1), diffuse, specular, ColorRGBAf(0, 0, 0, 1), 0.5f);
        m_Device->SetAmbient(ColorRGBAf(0.5f, 0.25f, 0, 1));
        m_Device->SetLight(0, light);
        m_Device->DisableLights(1);
    }

    std::vector<TestTextureStage> m_Stages;
    // Owned by the fixture and null until the first SetStages. Each further SetStages deletes the
    // previous object, and TearDown deletes the last.
    TextureCombiners* m_Combiners = nullptr;
};

TEST_F(GLES20GeneratorTest, EachStateIsGeneratedOnce)
{
    const GLuint texture = MakeSolidTexture(255, 255, 255, 255);
    const uint32_t replaceColor = W::Make(Op::Replace, Src::PrimaryColor, Arg::Color, Src::Previous, Arg::Color);
    auto generated = [] { return GetFixedFunctionGeneratorStats(); };
    // The counters run from program start and are not reset between tests, so what counts is the
    // difference from this snapshot. The test relies on none of its states being cached yet when
    // it begins.
    const FixedFunctionGeneratorStats start = generated();

    SetStages({{kModulateTextureByColor, kModulateTextureByColor, ColorRGBAf(), texture}});
    DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 1));
    DrawQuad(0.0f, ColorRGBAf(0, 1, 0, 1));
    FixedFunctionGeneratorStats now = generated();
    EXPECT_EQ(now.programs - start.programs, 1) << "the second draw finds the program";
    EXPECT_EQ(now.vertexShaders - start.vertexShaders, 1);
    EXPECT_EQ(now.fragmentShaders - start.fragmentShaders, 1);
    // The program was generated during the red draw. Green here shows that the vertex colour
    // reaches the shader as data and is no part of the key.
    EXPECT_EQ(Pixel(10, 10), Rgba(0, 255, 0, 255));

    // Other combiners only: a new fragment shader, linked with the vertex shader there is.
    SetStages({{replaceColor, replaceColor, ColorRGBAf(), texture}});
    DrawQuad(0.0f, ColorRGBAf(0, 0, 1, 1));
    now = generated();
    EXPECT_EQ(now.programs - start.programs, 2);
    EXPECT_EQ(now.vertexShaders - start.vertexShaders, 1);
    EXPECT_EQ(now.fragmentShaders - start.fragmentShaders, 2);

    // Lighting only: a new vertex shader with the fragment shader there is.
    m_Device->SetFFLighting(true, false, ColorMaterialMode::Disabled);
    DrawLitQuad(ColorRGBAf(0, 0, 1, 1));
    now = generated();
    EXPECT_EQ(now.programs - start.programs, 3);
    EXPECT_EQ(now.vertexShaders - start.vertexShaders, 2);
    // Three programs now come from two vertex and two fragment shaders. Had either shader cache
    // looked at the whole key, its count would be 3 as well.
    EXPECT_EQ(now.fragmentShaders - start.fragmentShaders, 2);

    // Every state seen before draws without generating anything.
    m_Device->SetFFLighting(false, false, ColorMaterialMode::Disabled);
    // This makes a new combiners object with the same words as the first. The key holds the words
    // and not the object, so the first program is found again.
    SetStages({{kModulateTextureByColor, kModulateTextureByColor, ColorRGBAf(), texture}});
    DrawQuad(0.0f, ColorRGBAf(1, 1, 0, 1));
    now = generated();
    EXPECT_EQ(now.programs - start.programs, 3);
    EXPECT_EQ(now.vertexShaders - start.vertexShaders, 2);
    EXPECT_EQ(now.fragmentShaders - start.fragmentShaders, 2);
    EXPECT_EQ(Pixel(10, 10), Rgba(255, 255, 0, 255));
}

TEST_F(GLES20GeneratorTest, ReloadingResourcesGeneratesAgain)
{
    // After a context loss the cached programs name nothing; the next draw of a known state generates anew.
    const GLuint texture = MakeSolidTexture(255, 255, 255, 255);
    SetStages({{kModulateTextureByColor, kModulateTextureByColor, ColorRGBAf(), texture}});
    DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 1));
    const FixedFunctionGeneratorStats before = GetFixedFunctionGeneratorStats();

    m_Device->ReloadResources();
    m_Device->SetViewport(0, 0, kSize, kSize);
    // The texture is made anew as well, because the earlier name belonged to the resources that
    // were dropped. The words are the same as before the reload, so without the emptied caches no
    // counter would move.
    SetStages({{kModulateTextureByColor, kModulateTextureByColor, ColorRGBAf(), MakeSolidTexture(255, 255, 255, 255)}});
    DrawQuad(0.0f, ColorRGBAf(0, 0, 1, 1));
    const FixedFunctionGeneratorStats after = GetFixedFunctionGeneratorStats();
    // All three counters must rise. If just the program cache were emptied, the new program would
    // be linked from shader names that no longer exist.
    EXPECT_EQ(after.programs - before.programs, 1);
    EXPECT_EQ(after.vertexShaders - before.vertexShaders, 1);
    EXPECT_EQ(after.fragmentShaders - before.fragmentShaders, 1);
    EXPECT_EQ(Pixel(10, 10), Rgba(0, 0, 255, 255));
}

TEST_F(GLES20GeneratorTest, CombinerOperationsDrawTheirResults)
{
    // Texture T = (0.8, 0.6, 0.4, 0.2), vertex colour V = (0.2, 0.4, 0.6, 1), constant K = (0.5, 0.25, 1, 0.5).
    const GLuint texture = MakeSolidTexture(204, 153, 102, 51);
    const ColorRGBAf vertexColor(0.2f, 0.4f, 0.6f, 1.0f);
    const ColorRGBAf constant(0.5f, 0.25f, 1.0f, 0.5f);
    struct Case
    {
        const char* what;
        uint32_t colorWord;
        // A 0 here means that the colour word is used for alpha too, so a row can't ask for the
        // word 0 itself.
        uint32_t alphaWord;
        std::vector<uint8_t> expected;
    };
    // Returns its argument unchanged; a row with same(...) and a row with a bare word mean the
    // same.
    auto same = [](uint32_t word) { return word; };
    const uint32_t lerp = W::MakeThreeOperand(Fn::Lerp, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color,
                                              Src::Constant, Arg::Alpha);
    // Has the operands of the lerp above but names no function. It must draw the same pixel, (128,
    // 128, 128, 153), and log a warning on the way.
    const uint32_t noFunction = W::MakeThreeOperand(Fn::None, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color,
                                                    Src::Constant, Arg::Alpha);
    // T - 0.5 is (0.3, 0.1, -0.1), and (1 - V) - 0.5 is the same vector. Their dot product is 0.09
    // + 0.01 + 0.01 = 0.11, times 4 gives 0.44, or 112 of 255. Alpha comes from the texture, 51,
    // unless the operation is Dot3RGBA.
    const uint32_t dot3 = W::Make(Op::Dot3, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::OneMinusColor);
    // Expected values are the exact results clamped to 0..1 and scaled to 255. V times 4 is (0.8,
    // 1.6, 2.4, 4), so all but red saturate; T - V is (0.6, 0.2, -0.2, -0.8), so blue and alpha
    // end at 0. The lerp operation takes its factor from T's alpha of 0.2: red is 0.8 x 0.2 + 0.2
    // x 0.8 = 0.32, or 82.
    const Case cases[] = {
        {"replace T", same(W::Make(Op::Replace, Src::Texture, Arg::Color, Src::Previous, Arg::Color)), 0,
         Rgba(204, 153, 102, 51)},
        {"replace previous (the vertex colour at stage 0)",
         same(W::Make(Op::Replace, Src::Previous, Arg::Color, Src::Texture, Arg::Color)), 0, Rgba(51, 102, 153, 255)},
        {"modulate T V", kModulateTextureByColor, 0, Rgba(41, 61, 61, 51)},
        {"modulate T V, scale 2", W::Make(Op::Modulate, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color, 2), 0,
         Rgba(82, 122, 122, 102)},
        {"replace V, scale 4", W::Make(Op::Replace, Src::PrimaryColor, Arg::Color, Src::Texture, Arg::Color, 4), 0,
         Rgba(204, 255, 255, 255)},
        {"add K V", W::Make(Op::Add, Src::Constant, Arg::Color, Src::PrimaryColor, Arg::Color), 0,
         Rgba(179, 166, 255, 255)},
        {"add signed T V", W::Make(Op::AddSigned, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), 0,
         Rgba(128, 128, 128, 179)},
        {"subtract T V", W::Make(Op::Subtract, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), 0,
         Rgba(153, 51, 0, 0)},
        {"lerp T V by K alpha", lerp, 0, Rgba(128, 128, 128, 153)},
        {"lerp through the operation: T V by T alpha",
         W::Make(Op::Lerp, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color), 0, Rgba(82, 112, 143, 214)},
        {"no three-operand function: lerp", noFunction, 0, Rgba(128, 128, 128, 153)},
        {"dot3 of T and 1 - V", dot3, 0, Rgba(112, 112, 112, 51)},
        {"dot3 into alpha too", W::Make(Op::Dot3RGBA, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::OneMinusColor),
         0, Rgba(112, 112, 112, 112)},
        {"multiply-add T K.a + V",
         W::MakeThreeOperand(Fn::MultiplyAdd, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color, Src::Constant,
                             Arg::Color),
         0, Rgba(153, 179, 204, 255)},
        {"multiply-subtract T K.a - V",
         W::MakeThreeOperand(Fn::MultiplySubtract, Src::Texture, Arg::Color, Src::PrimaryColor, Arg::Color,
                             Src::Constant, Arg::Color),
         0, Rgba(51, 0, 0, 0)},
        {"alpha operand", W::Make(Op::Replace, Src::Texture, Arg::Alpha, Src::Previous, Arg::Color), 0,
         Rgba(51, 51, 51, 51)},
        {"one minus colour", W::Make(Op::Replace, Src::PrimaryColor, Arg::OneMinusColor, Src::Previous, Arg::Color), 0,
         Rgba(204, 153, 102, 0)},
        {"separate words: colour K, alpha T",
         W::Make(Op::Replace, Src::Constant, Arg::Color, Src::Previous, Arg::Color),
         W::Make(Op::Replace, Src::Texture, Arg::Alpha, Src::Previous, Arg::Color), Rgba(128, 64, 255, 51)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The log is emptied for each row so that the warning count below covers this row alone.
        // The clear to transparent black likewise keeps a draw that fails from passing on the
        // previous row's pixel.
        ForgetLogged();
        m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        SetStages({{c.colorWord, c.alphaWord != 0 ? c.alphaWord : c.colorWord, constant, texture}});
        DrawQuad(0.0f, vertexColor);
        ExpectPixelNear(Pixel(20, 20), c.expected);
        if (c.colorWord == noFunction)
        {
            // One warning is expected although the word serves for both colour and alpha: equal
            // words are turned into a single line. The shader must be generated in this row for
            // the message to appear at all.
            EXPECT_EQ(CountLogged("Combiner function not supported by OpenGLES, defaulting to LERP!", LogType::Warning),
                      1);
        }
    }
}

TEST_F(GLES20GeneratorTest, TwoStagesCombineInOrder)
{
    const GLuint first = MakeSolidTexture(204, 102, 51, 255);
    const GLuint second = MakeSolidTexture(51, 51, 102, 128);
    const uint32_t addPrevious = W::Make(Op::Add, Src::Previous, Arg::Color, Src::Texture, Arg::Color);
    const uint32_t modulatePrevious = W::Make(Op::Modulate, Src::Previous, Arg::Color, Src::Texture, Arg::Color);
    SetStages({{kModulateTextureByColor, kModulateTextureByColor, ColorRGBAf(), first},
               {addPrevious, modulatePrevious, ColorRGBAf(), second}});
    // Stage 0: (0.8, 0.4, 0.2, 1) x (0.5, 1, 1, 1); stage 1: colour + (0.2, 0.2, 0.4), alpha x 0.5.
    DrawQuad(0.0f, ColorRGBAf(0.5f, 1, 1, 1));
    // Stage 0 gives (0.4, 0.4, 0.2, 1) and stage 1 raises that to (0.6, 0.6, 0.6, 0.5). The order
    // shows in the result: the modulate stage reads texture and vertex colour but not the previous
    // result, so if it ran last the pixel would be (102, 102, 51, 255).
    ExpectPixelNear(Pixel(30, 30), Rgba(153, 153, 153, 128));
    EXPECT_EQ(m_Device->GetFixedFunctionState().unitCount, 2);
}

TEST_F(GLES20GeneratorTest, LitQuadsMatchTheLightingEquation)
{
    // A directional light shining along -z; material ambient 0.4 under ambient (0.5, 0.25, 0); diffuse
    // (0.6, 0.4, 1, 0.8) under light (1, 0.5, 0.4).
    GfxVertexLight light;
    light.type = LightType::Directional;
    // With w = 0 this is a direction, the one the light travels in. The diffuse cosine is taken
    // against its opposite, (0, 0, 1): it is 1 for the facing quad and 0.8 for the normal (0, 0.6,
    // 0.8).
    light.position = Vector4f(0, 0, -1, 0);
    light.color = ColorRGBAf(1, 0.5f, 0.4f, 1);
    const ColorRGBAf diffuse(0.6f, 0.4f, 1, 0.8f);
    struct Case
    {
        const char* what;
        Vector3f normal;
        bool specular;
        ColorMaterialMode colorMaterial;
        ColorRGBAf vertexColor;
        std::vector<uint8_t> expected;
    };
    // Alpha is the diffuse alpha, 0.8 or 204. It becomes 255 where the vertex colour replaces the
    // diffuse colour, but stays 204 where the vertex colour is used as emission. With ambient and
    // diffuse replaced, red is 0.5 x 0.5 + 0.5 x 1 = 0.75, or 191.
    const Case cases[] = {
        // (0.2, 0.1, 0) + (0.6, 0.2, 0.4)
        {"facing the light", Vector3f(0, 0, 1), false, ColorMaterialMode::Disabled, ColorRGBAf(1, 1, 1, 1),
         Rgba(204, 77, 102, 204)},
        // (0.2, 0.1, 0) + 0.8 x (0.6, 0.2, 0.4)
        {"at an angle", Vector3f(0, 0.6f, 0.8f), false, ColorMaterialMode::Disabled, ColorRGBAf(1, 1, 1, 1),
         Rgba(173, 66, 82, 204)},
        // plus specular (0.1, 0.2, 0.3) x light: the half vector is the normal
        {"separate specular", Vector3f(0, 0, 1), true, ColorMaterialMode::Disabled, ColorRGBAf(1, 1, 1, 1),
         Rgba(230, 102, 133, 204)},
        // the vertex colour (0.5, 0.5, 0.5, 1) as ambient and diffuse
        {"colour material ambient and diffuse", Vector3f(0, 0, 1), false, ColorMaterialMode::AmbientAndDiffuse,
         ColorRGBAf(0.5f, 0.5f, 0.5f, 1), Rgba(191, 96, 51, 255)},
        // the vertex colour (0.1, 0.1, 0.1) as emission
        {"colour material emission", Vector3f(0, 0, 1), false, ColorMaterialMode::Emission,
         ColorRGBAf(0.1f, 0.1f, 0.1f, 1), Rgba(230, 102, 128, 204)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // No texture stages are set in this test, so the lit colour reaches the pixel unmodified.
        // The rows with colour material disabled pass a white vertex colour, which must have no
        // influence.
        m_Device->SetFFLighting(true, c.specular, c.colorMaterial);
        SetUpLight(light, diffuse, ColorRGBAf(0.1f, 0.2f, 0.3f, 1));
        DrawLitQuad(c.vertexColor, c.normal);
        ExpectPixelNear(Pixel(32, 32), c.expected);
    }
}

TEST_F(GLES20GeneratorTest, PointLightsFallOffWithDistance)
{
    // A point light one unit in front of the quad's centre; the corners are at distance sqrt(3), so every vertex
    // gets 1 / (1 + 3) of the light at an angle whose cosine is 1 / sqrt(3).
    GfxVertexLight light;
    light.type = LightType::Point;
    light.position = Vector4f(0, 0, 1, 1);
    light.color = ColorRGBAf(1, 1, 1, 1);
    light.quadAtten = 1.0f;
    m_Device->SetFFLighting(true, false, ColorMaterialMode::Disabled);
    // Ambient, specular and emission are black and diffuse is white, so the pixel shows the
    // attenuated cosine and nothing else.
    m_Device->SetMaterial(ColorRGBAf(0, 0, 0, 1), ColorRGBAf(1, 1, 1, 1), ColorRGBAf(0, 0, 0, 1),
                          ColorRGBAf(0, 0, 0, 1), 0.0f);
    m_Device->SetAmbient(ColorRGBAf(0, 0, 0, 1));
    m_Device->SetLight(0, light);
    m_Device->DisableLights(1);
    DrawLitQuad(ColorRGBAf(1, 1, 1, 1));
    // 0.25 x 0.577 is about 0.144, or 37 of 255.
    const int expected = static_cast<int>(std::lround(0.25 / std::sqrt(3.0) * 255.0));
    // The centre must match the corner because lighting is computed at the vertices and
    // interpolated. Computed per pixel, the centre would be at distance 1 and face the light
    // directly, giving 1 / (1 + 1), or 128.
    ExpectPixelNear(Pixel(32, 32), Rgba(expected, expected, expected, 255));
    ExpectPixelNear(Pixel(1, 62), Rgba(expected, expected, expected, 255));
}

TEST_F(GLES20GeneratorTest, FogModesMatchTheirEquations)
{
    // Red quad corners at eye distance sqrt(2); blue fog.
    const double distance = std::sqrt(2.0);
    struct Case
    {
        FogMode mode;
        float start;
        float end;
        float density;
        double factor; // how much of the object colour stays
    };
    // The factors are about 0.29, 0.49 and 0.61, so the red values are 75, 126 and 155. The
    // expectations use base e while the Exp2 shader line calls exp2, so the change of base has to
    // arrive with the fog parameters: for Exp2 the density is divided by sqrt(ln 2).
    const Case cases[] = {
        {FogMode::Linear, 0.0f, 2.0f, 0.0f, (2.0 - distance) / 2.0},
        {FogMode::Exp, 0.0f, 0.0f, 0.5f, std::exp(-0.5 * distance)},
        {FogMode::Exp2, 0.0f, 0.0f, 0.5f, std::exp(-(0.5 * distance) * (0.5 * distance))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.mode));
        m_Device->EnableFog(c.mode, ColorRGBAf(0, 0, 1, 1), c.start, c.end, c.density);
        DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 1));
        const int red = static_cast<int>(std::lround(c.factor * 255.0));
        const int blue = static_cast<int>(std::lround((1.0 - c.factor) * 255.0));
        // The centre of the quad is nearer to the eye than its corners, yet it gets the corners'
        // factor, because fog too is computed per vertex and all four corners are equally far
        // away.
        ExpectPixelNear(Pixel(32, 32), Rgba(red, 0, blue, 255));
    }
    m_Device->DisableFog();
    DrawQuad(0.0f, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 0, 255)) << "fog off again";
}

TEST_F(GLES20GeneratorTest, AlphaTestsDiscardByTheirFunction)
{
    struct Case
    {
        CompareFunction function;
        float reference;
        float alpha;
        bool drawn;
    };
    const Case cases[] = {
        {CompareFunction::Greater, 0.5f, 0.4f, false},
        {CompareFunction::Greater, 0.5f, 0.6f, true},
        {CompareFunction::LessEqual, 0.5f, 0.6f, false},
        {CompareFunction::Always, 0.5f, 0.0f, true},
        // "Never" passes nothing, whatever the reference.
        {CompareFunction::Never, 0.0f, 1.0f, false},
        {CompareFunction::Never, 1.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.function));
        GfxBlendState blend;
        blend.alphaTest = c.function;
        // The function is part of the blend state object, while the reference is passed when the
        // state is set. Only the function enters the program key; the reference is a uniform, so
        // rows that differ just in the reference can share a program.
        m_Device->SetBlendState(m_Device->CreateBlendState(blend), c.reference);
        m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        DrawQuad(0.0f, ColorRGBAf(0, 1, 0, c.alpha));
        // Green alone tells whether the fragment survived: it is 255 in the quad and 0 in the
        // clear colour. Alpha varies from row to row, and the "always" row draws with an alpha of
        // 0.
        EXPECT_EQ(Pixel(32, 32)[1], c.drawn ? 255 : 0);
    }
}

TEST_F(GLES20GeneratorTest, DrawsWithoutVertexColorsUseTheConstantColor)
{
    const float positions[12] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    DynamicVBO& dynamic = m_Device->GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // The chunk is requested with positions only, while the channel assignments below still bind a
    // colour. That missing colour is what makes the draw fall back on the one from SetColor.
    ASSERT_TRUE(dynamic.GetChunk(ChannelMask::Vertex, 4, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices));
    // Twelve floats are four corners of three coordinates each, in strip order, which makes the
    // two triangles passed to DrawChunk.
    std::copy(positions, positions + 12, static_cast<float*>(vertices));
    dynamic.ReleaseChunk(4, 0);
    m_Device->SetColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 0.8f));
    ChannelAssigns channels;
    channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    channels.Bind(ShaderChannel::Color, VertexComponent::Color);
    dynamic.DrawChunk(channels, 2);
    EXPECT_EQ(Pixel(32, 32), Rgba(51, 102, 153, 204));
}

TEST_F(GLES20GeneratorTest, GeneratedProgramsCompileForEveryTextureSetUp)
{
    // Keys beyond what the draws above reach: cube maps, reflection on two units, object-linear coordinates,
    // four mixed lights with specular, and fog with an alpha test; each must give a linked program.
    FixedFunctionKey key;
    key.unitCount = 4;
    key.cubeFlags[0] = 1;
    key.texGenModes[0] = static_cast<int32_t>(TexGenMode::CubeReflect);
    key.cubeFlags[1] = 1;
    key.texGenModes[1] = static_cast<int32_t>(TexGenMode::CubeReflect);
    key.texGenModes[2] = static_cast<int32_t>(TexGenMode::Object);
    key.texGenModes[3] = static_cast<int32_t>(TexGenMode::SphereMap);
    // Each stage builds on the one before, so every unit's coordinates are live.
    for (int unit = 0; unit < 4; ++unit)
    {
        key.colorCombiners[unit] = W::Make(Op::Modulate, Src::Previous, Arg::Color, Src::Texture, Arg::Color);
        // Alpha hands on the previous stage's alpha while colour multiplies, so the two words
        // differ and each unit gets separate colour and alpha lines. The texture is still sampled
        // for the colour.
        key.alphaCombiners[unit] = W::Make(Op::Replace, Src::Previous, Arg::Alpha, Src::Texture, Arg::Color);
    }
    key.lighting = 1;
    key.lightCount = 4;
    key.separateSpecular = 1;
    key.fogMode = static_cast<uint8_t>(FogMode::Linear);
    key.alphaTest = static_cast<uint8_t>(CompareFunction::GreaterEqual);
    key.constantColor = 1;
    // Asks for the program directly instead of drawing, so these combinations need no matching
    // textures or device state. A compile or link failure gives name 0, and both shader texts are
    // then printed.
    const GLES20LinkedProgram& program = GetFixedFunctionProgram(key);
    EXPECT_NE(program.program, 0u) << GenerateVertexShaderGLES20(key) << GenerateFragmentShaderGLES20(key);
    // A uniform that is absent or that the linker dropped as unused has location -1. The normal
    // matrix must therefore be in real use by the lighting code, and the matrix two past Texture0
    // by unit 2, the one with object-linear coordinates.
    EXPECT_NE(program.params.GetDeviceMatrices().params[static_cast<int>(DeviceMatrix::NormalMatrix)].location, -1);
    EXPECT_NE(program.params.GetDeviceMatrices().params[static_cast<int>(DeviceMatrix::Texture0) + 2].location, -1);
}

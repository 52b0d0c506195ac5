// Compiling shader text on a real headless OpenGL ES 2.0 device: what ParseShader returns and reports, how
// "UsePass", "Fallback" and "Dependency" resolve through the lookup, which passes and subshaders survive, and
// the state objects made from the parsed state.

#include "Runtime/Shaders/Tintforge/ShaderCompiler.h"

#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"
#include "tests/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

using namespace Tintforge;

namespace
{
    // The outcome of one ParseShader call, kept together so that a test can compare the shader,
    // the tree and the messages.
    struct Compiled
    {
        std::unique_ptr<IntShader> shader;
        std::unique_ptr<ParserShader> tree;
        ShaderErrors errors;

        /// Every record as "line: message" (with "warning " before warnings), joined by "; ".
        std::string Messages() const
        {
            std::string joined;
            for (const ShaderErrors::Record& record : errors.GetRecords())
            {
                joined += joined.empty() ? "" : "; ";
                joined += std::to_string(record.line) + ": " + (record.warning ? "warning " : "") + record.message;
            }
            return joined;
        }
    };

    // Gives each test a device, a shader library and a lookup that knows just the shaders the test
    // has registered. Registered shaders get predictable instance IDs, which the tests then look
    // for in GetUsedShaders.
    class ShaderCompilerTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip in the base class does not leave this function, so it has to be asked for;
            // without a device nothing below should run.
            if (IsSkipped())
                return;
            InitializeShaderLibrary();
            // Set before the lookup is installed, because Lookup follows this pointer without
            // testing it.
            s_Registered = &m_Registered;
            SetShaderLookupFunction(&Lookup);
        }
        void TearDown() override
        {
            // Undoes SetUp in reverse: first the lookup goes, so nothing reaches the map any more,
            // then the shaders, then the library, and the device last. The shaders hold device
            // objects, so they must be gone before the device is.
            SetShaderLookupFunction(nullptr);
            s_Registered = nullptr;
            m_Registered.clear();
            CleanupShaderLibrary();
            GLES20DeviceTest::TearDown();
        }

        // The text goes in with its length, and the tree is always asked for, so tests can tell a
        // failed parse from a failed compile.
        static Compiled Compile(const std::string& text)
        {
            Compiled result;
            result.shader = ParseShader(text.data(), text.size(), &result.tree, result.errors);
            return result;
        }

        /// Compiles the text and makes it findable under its name, with instance ID 2, 4, 6... in order.
        IntShader& Register(const std::string& text)
        {
            Compiled compiled = Compile(text);
            // Not an ASSERT, because gtest's fatal checks need a function returning void and this
            // one returns a reference.
            EXPECT_NE(compiled.shader, nullptr) << text << "\n" << compiled.Messages();
            // The name is the one the latest parse recorded, so it has to be read before anything
            // else is parsed.
            Entry& entry = m_Registered[GetLastShaderName()];
            entry.shader = std::move(compiled.shader);
            // The entry is already in the map when its size is taken, so the first shader gets 2 *
            // 1 = 2. The numbering relies on every call using a new name.
            entry.instanceID = 2 * static_cast<int32_t>(m_Registered.size());
            return *entry.shader;
        }

        struct Entry
        {
            // Owns the shader for the whole test. References from Register remain good while other
            // shaders are added, since the object itself does not move.
            std::unique_ptr<IntShader> shader;
            int32_t instanceID = 0;
        };

        // The lookup handed to SetShaderLookupFunction. It is a plain static function with no
        // fixture to refer to, hence the static pointer to the map.
        static IntShader* Lookup(const std::string& name, int32_t& instanceID)
        {
            const auto found = s_Registered->find(name);
            // An unknown name gives null and leaves instanceID as it was.
            if (found == s_Registered->end())
                return nullptr;
            instanceID = found->second.instanceID;
            return found->second.shader.get();
        }

        std::map<std::string, Entry> m_Registered;
        static std::map<std::string, Entry>* s_Registered;
    };
    std::map<std::string, ShaderCompilerTest::Entry>* ShaderCompilerTest::s_Registered = nullptr;

    // "Base" and "base" are both stored as BASE, so the first subshader has two passes of that
    // name with another between them. The second subshader has one more, which a "UsePass" must
    // not pick up.
    const char* const kTwoBasePasses = "Shader \"Lib\" { SubShader { Pass { Name \"Base\" } Pass { Name \"Other\" } "
                                       "Pass { Name \"base\" } } SubShader { Pass { Name \"BASE\" } } }";
} // namespace

// A subshader without passes is a syntax error in this grammar, which makes it a handy broken
// text.
TEST_F(ShaderCompilerTest, ASyntaxErrorGivesNothingAndOneParseError)
{
    Compiled compiled = Compile("Shader \"Broken\" { SubShader { } }");
    EXPECT_EQ(compiled.shader, nullptr);
    EXPECT_EQ(compiled.tree, nullptr) << "no tree is handed out after a failed parse";
    EXPECT_EQ(compiled.Messages(), "1: Parse error: syntax error");
}

// An #error line leaves the grammar intact: the tree is complete and handed out, but the recorded
// error stops the compile.
TEST_F(ShaderCompilerTest, AnErrorOfTheParseGivesNothingButHandsOutTheTree)
{
    Compiled compiled = Compile("Shader \"E\" {\n#error stop here\nSubShader { Pass { } } }");
    EXPECT_EQ(compiled.shader, nullptr);
    EXPECT_NE(compiled.tree, nullptr);
    EXPECT_EQ(compiled.Messages(), "2: stop here");
}

// The counterpart with #warning: the record stays in the set and the shader is still built.
TEST_F(ShaderCompilerTest, AWarningAloneCompilesAndStays)
{
    Compiled compiled = Compile("Shader \"W\" {\n#warning mind this\nSubShader { Pass { } } }");
    ASSERT_NE(compiled.shader, nullptr);
    EXPECT_EQ(compiled.Messages(), "2: warning mind this");
    EXPECT_EQ(GetLastShaderName(), "W");
}

TEST_F(ShaderCompilerTest, AFallbackToItselfWarnsAndIsDropped)
{
    Compiled compiled = Compile("Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }");
    ASSERT_NE(compiled.shader, nullptr);
    EXPECT_EQ(compiled.Messages(), "0: warning can't fallback to the same shader name 'Self'");
    EXPECT_EQ(compiled.shader->GetFallbackName(), "");
    EXPECT_EQ(compiled.shader->GetSubShaderCount(), 1);
}

TEST_F(ShaderCompilerTest, UsePassAppendsEveryPassOfTheNameFromTheFirstSubShader)
{
    IntShader& library = Register(kTwoBasePasses);
    // Taken before the second compile, to compare the pass objects themselves and not just their
    // names.
    Pass* first = library.GetSubShader(0).GetPass(0);
    Pass* third = library.GetSubShader(0).GetPass(2);
    ASSERT_EQ(first->GetName(), "BASE") << "pass names are stored upper case";

    Compiled compiled = Compile("Shader \"User\" { SubShader { Pass { } UsePass \"Lib/BASE\" } }");
    ASSERT_NE(compiled.shader, nullptr) << compiled.Messages();
    const SubShader& subShader = compiled.shader->GetSubShader(0);
    // One pass of its own plus the two named BASE. OTHER, which lies between them, is left out.
    EXPECT_EQ(subShader.GetPassCount(), 1 + 2);
    // The same object as in the library shader: a used pass is shared, not copied, which is why
    // the count below rises to 2.
    EXPECT_EQ(subShader.GetPass(1), first);
    EXPECT_EQ(subShader.GetPass(2), third);
    EXPECT_EQ(first->GetReferenceCount(), 2);
    // Lib was the first shader registered, so its instance ID is 2.
    EXPECT_EQ(compiled.shader->GetUsedShaders(), std::vector<int32_t>{2});
}

// Each case puts the failing "UsePass" in the first subshader and a good pass in the second, to
// show that only the first is lost.
TEST_F(ShaderCompilerTest, UsePassThatFindsNothingDropsItsSubShader)
{
    Register(kTwoBasePasses);
    struct Case
    {
        const char* usePass;
        const char* messages;
    };
    for (const Case& c : {
             // Stored names are upper case but the reference is compared as written, so "base"
             // finds nothing although BASE exists. Like the missing shader, this passes without a
             // message; only a reference that cannot be split reports an error.
             Case{"Lib/base", ""},
             Case{"Missing/BASE", ""},
             Case{"NoSlash", "-1: UsePass: unable to separate shader/passname part in 'NoSlash'"},
             Case{"/BASE", "-1: UsePass: unable to separate shader/passname part in '/BASE'"},
         })
    {
        const std::string text = std::string("Shader \"U\" { SubShader { UsePass \"") + c.usePass +
                                 "\" } SubShader { Pass { Name \"KEPT\" } } }";
        Compiled compiled = Compile(text);
        ASSERT_NE(compiled.shader, nullptr) << c.usePass << ": the other subshader remains";
        EXPECT_EQ(compiled.shader->GetSubShaderCount(), 1) << c.usePass;
        EXPECT_EQ(compiled.shader->GetSubShader(0).GetPass(0)->GetName(), "KEPT") << c.usePass;
        EXPECT_EQ(compiled.Messages(), c.messages) << c.usePass;
    }
}

// Checks both sides of the limit: a name of 256 characters is refused and one of 255 is looked up.
TEST_F(ShaderCompilerTest, AnOverlongUsePassShaderNameFindsNothing)
{
    const std::string longName(kMaxUsePassShaderNameLength, 'L');
    // The long name really is registered, so the failure below can come from nothing but its
    // length.
    Register("Shader \"" + longName + "\" { SubShader { Pass { Name \"P\" } } }");
    Compiled compiled = Compile("Shader \"U\" { SubShader { UsePass \"" + longName + "/P\" } }");
    EXPECT_EQ(compiled.shader, nullptr);
    EXPECT_EQ(compiled.Messages(), "-1: warning No subshaders can run on this graphics card");

    const std::string fits(kMaxUsePassShaderNameLength - 1, 'F');
    Register("Shader \"" + fits + "\" { SubShader { Pass { Name \"P\" } } }");
    compiled = Compile("Shader \"U\" { SubShader { UsePass \"" + fits + "/P\" } }");
    EXPECT_NE(compiled.shader, nullptr) << "a name one shorter is looked up";
}

// The same lost subshader with and without "Fallback Off": the result is null both times, and only
// the warning differs.
TEST_F(ShaderCompilerTest, NoSubShaderLeftGivesNothingWithAWarningUnlessFallbackOff)
{
    Compiled compiled = Compile("Shader \"N\" { SubShader { UsePass \"Missing/P\" } }");
    EXPECT_EQ(compiled.shader, nullptr);
    EXPECT_EQ(compiled.Messages(), "-1: warning No subshaders can run on this graphics card");

    compiled = Compile("Shader \"N\" { SubShader { UsePass \"Missing/P\" } Fallback Off }");
    EXPECT_EQ(compiled.shader, nullptr);
    EXPECT_EQ(compiled.Messages(), "");
}

// "bad" has no slash, so compiling adds an error and drops the first subshader. The second keeps
// the shader alive with the error still in the set.
TEST_F(ShaderCompilerTest, ErrorsAddedWhileCompilingKeepTheShader)
{
    Compiled compiled = Compile("Shader \"C\" { SubShader { UsePass \"bad\" } SubShader { Pass { } } }");
    ASSERT_NE(compiled.shader, nullptr);
    EXPECT_TRUE(compiled.errors.HasErrors());
}

// Pairs a good pass with one whose program fails, and varies the light mode of the failing one.
// The mode decides between keeping the pass, removing it, and giving up the subshader.
TEST_F(ShaderCompilerTest, AnUnrunnablePassSurvivesOnlyAsAShadowOrLightmapRGBMPass)
{
    // A program text this device accepts but cannot make a program of leaves the pass unable to run.
    const std::string broken = "Program \"vp\" { SubProgram { \"!!error\" } }";
    struct Case
    {
        const char* lightMode;
        int subShaders;
        // The length of GetPasses, which can be larger than GetPassCount.
        int passesInList;
        int passCount;
    };
    // A failing shadow pass stays in the list of two but is not counted, so the count is 1. The
    // VertexLMRGBM pass leaves the list, yet the subshader survives. With ForwardBase the
    // subshader goes too, and no shader is left.
    for (const Case& c : {Case{"ShadowCaster", 1, 2, 1}, Case{"ShadowCollector", 1, 2, 1},
                          Case{"VertexLMRGBM", 1, 1, 1}, Case{"ForwardBase", 0, 0, 0}})
    {
        const std::string text = std::string("Shader \"S\" { SubShader { Pass { Name \"GOOD\" } Pass { Tags { "
                                             "\"LightMode\" = \"") +
                                 c.lightMode + "\" } " + broken + " } } Fallback Off }";
        Compiled compiled = Compile(text);
        // A null shader counts as zero subshaders, so the last case fits the same comparison as
        // the others.
        ASSERT_EQ(compiled.shader != nullptr ? compiled.shader->GetSubShaderCount() : 0, c.subShaders)
            << c.lightMode << ": " << compiled.Messages();
        // There is no subshader to look into, and the shader pointer is null here.
        if (c.subShaders == 0)
            continue;
        const SubShader& subShader = compiled.shader->GetSubShader(0);
        EXPECT_EQ(static_cast<int>(subShader.GetPasses().size()), c.passesInList) << c.lightMode;
        EXPECT_EQ(subShader.GetPassCount(), c.passCount) << c.lightMode;
        EXPECT_EQ(subShader.GetPass(0)->GetName(), "GOOD") << c.lightMode;
    }
}

// A negative value tells truncation from rounding down: -1.7 must become -1, where rounding down
// would give -2.
TEST_F(ShaderCompilerTest, OffsetBecomesAnIntegerBiasAndAFloatSlope)
{
    Compiled compiled = Compile("Shader \"O\" { SubShader { Pass { Offset -1.7, -1.7 } } }");
    ASSERT_NE(compiled.shader, nullptr);
    // The device object keeps the state it was made from in sourceState, so the test can read back
    // what the compiler asked for.
    const DeviceRasterState* raster = compiled.shader->GetSubShader(0).GetPass(0)->GetState().rasterState;
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(raster->sourceState.depthBias, -1);
    EXPECT_FLOAT_EQ(raster->sourceState.slopeScaledDepthBias, -1.7f);
}

// One shader with properties, tags, render state and two texture stages, followed from its text to
// the compiled objects.
TEST_F(ShaderCompilerTest, PassStateAndStagesFollowTheSource)
{
    Compiled compiled = Compile("Shader \"P\" { Properties { _Color (\"c\", Color) = (0.5, 0.25, 1, 1) "
                                "_Shine (\"s\", Range(0, 1)) = 0.7 _MainTex (\"t\", 2D) = \"white\" {} } "
                                "SubShader { LOD 150 Tags { \"Queue\" = \"Overlay\" } Pass { Name \"First\" "
                                "Cull Front ZWrite Off Blend SrcAlpha OneMinusSrcAlpha "
                                "SetTexture [_MainTex] { combine texture } "
                                "SetTexture [_MainTex] { constantColor [_Color] combine constant } } } }");
    ASSERT_NE(compiled.shader, nullptr) << compiled.Messages();
    const SubShader& subShader = compiled.shader->GetSubShader(0);
    EXPECT_EQ(subShader.GetLOD(), 150);
    // Tag values are kept as IDs from the same table as tag names, so both sides of the comparison
    // go through GetTagId.
    EXPECT_EQ(subShader.GetTags().at(ShaderTags::GetTagId("Queue")), ShaderTags::GetTagId("Overlay"));
    Pass& pass = *subShader.GetPass(0);
    EXPECT_EQ(pass.GetName(), "FIRST");
    EXPECT_EQ(pass.GetState().rasterState->sourceState.cullMode, CullMode::Front);
    EXPECT_EQ(pass.GetState().depthState->sourceState.depthWrite, 0);
    EXPECT_EQ(pass.GetState().blendState->sourceState.srcBlend, BlendMode::SrcAlpha);
    EXPECT_EQ(pass.GetState().blendState->sourceState.dstBlend, BlendMode::OneMinusSrcAlpha);
    ASSERT_EQ(pass.GetStageCount(), 2);
    // The stages share a texture and differ in constantColor, which shows that the option stays
    // with the stage it was written in.
    EXPECT_FALSE(pass.GetStages()[0].hasConstantColor);
    EXPECT_TRUE(pass.GetStages()[1].hasConstantColor);
    EXPECT_EQ(pass.GetStages()[1].constantColor.property, FastPropertyName("_Color").index);

    const PropertySheet& defaults = *compiled.shader->GetDefaultProperties();
    EXPECT_EQ(*defaults.GetVector(FastPropertyName("_Color")), Vector4f(0.5f, 0.25f, 1, 1));
    // 0.7 is the default after the range limits; 0 and 1 are not what GetFloat returns.
    EXPECT_FLOAT_EQ(defaults.GetFloat(FastPropertyName("_Shine")), 0.7f);
    ASSERT_NE(defaults.GetTexEnv(FastPropertyName("_MainTex")), nullptr);
    // The dimension comes from the "2D" of the declaration.
    EXPECT_EQ(defaults.GetTexEnv(FastPropertyName("_MainTex"))->GetDeclaredDimension(), 2);
}

TEST_F(ShaderCompilerTest, AFallbackAppendsCopiesOfItsSubShaders)
{
    IntShader& fallback = Register("Shader \"Base\" { SubShader { Pass { Name \"A\" } } SubShader { Pass { } } }");
    Compiled compiled = Compile("Shader \"Top\" { SubShader { Pass { } } Fallback \"Base\" }");
    ASSERT_NE(compiled.shader, nullptr);
    // One subshader of its own, then the two of the fallback in their order.
    ASSERT_EQ(compiled.shader->GetSubShaderCount(), 3);
    // The subshaders are copies, but the passes inside them are the same objects as in the
    // fallback.
    EXPECT_EQ(compiled.shader->GetSubShader(1).GetPass(0), fallback.GetSubShader(0).GetPass(0));
    EXPECT_EQ(compiled.shader->GetUsedShaders(), std::vector<int32_t>{2});
}

// Three lookups in one compile: a missing fallback, a missing dependency and one dependency that
// is found.
TEST_F(ShaderCompilerTest, MissingFallbacksAndDependenciesArePrintedOncePerCompile)
{
    Register("Shader \"Present\" { SubShader { Pass { } } }");
    // Started after Register, so that output from building "Present" does not mix with what is
    // checked.
    ScopedConsoleCapture console;
    Compiled compiled = Compile("Shader \"M\" { SubShader { Pass { } } Dependency \"Base\" = \"Gone\" "
                                "Dependency \"Here\" = \"Present\" Fallback \"Nowhere\" }");
    const std::string printed = console.Finish();
    ASSERT_NE(compiled.shader, nullptr);
    EXPECT_EQ(compiled.shader->GetSubShaderCount(), 1) << "only its own subshader";
    EXPECT_NE(printed.find("Shader 'M': fallback shader 'Nowhere' not found\n"), std::string::npos) << printed;
    // The first and the last occurrence coincide, so the name was printed exactly once.
    EXPECT_EQ(printed.find("Nowhere"), printed.rfind("Nowhere")) << "once";
    EXPECT_NE(printed.find("Shader 'M': dependency 'Base' shader 'Gone' not found\n"), std::string::npos);
    EXPECT_EQ(printed.find("Present"), std::string::npos);
    // A dependency that is found is recorded as a used shader too; the two missing names leave no
    // entry.
    EXPECT_EQ(compiled.shader->GetUsedShaders(), std::vector<int32_t>{2});
}

// CheckShaderText judges the text alone. The first shader would compile to nothing, as its only
// "UsePass" has no target, and still passes the check.
TEST_F(ShaderCompilerTest, TheContentCheckParsesWithoutCompiling)
{
    ShaderErrors errors;
    const std::string good = "Shader \"G\" { SubShader { UsePass \"Missing/P\" } }";
    EXPECT_TRUE(CheckShaderText(good.data(), good.size(), errors)) << "the check does not look shaders up";
    const std::string bad = "Shader \"B\" { SubShader { } }";
    EXPECT_FALSE(CheckShaderText(bad.data(), bad.size(), errors));
    // The failed check leaves its message in the caller's set, so a caller can show why the text
    // was refused.
    EXPECT_FALSE(errors.IsEmpty());
}

// Shader assets on a real headless OpenGL ES 2.0 device: the magenta default, text that compiles or not, names,
// shadow passes, LOD limits reaching materials, reloading, the loading-thread rule, and lookups of shaders that
// name themselves or each other.

#include "Runtime/Shaders/Shader.h"

#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Serialize/ReferenceRemapTransfer.h"
#include "Runtime/Shaders/ShaderInternal.h"
#include "Runtime/Shaders/ShaderTestSupport.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ShaderCompiler.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"
#include "tests/ConsoleCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using ShaderTest::ShaderWorld;

namespace
{
    // Gives each test a ShaderWorld on top of the fixture's device. The order matters both ways:
    // the default shader compiles into something drawable only while a device exists, and the
    // world must be gone before that device is.
    class ShaderDeviceTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skip in the base SetUp does not leave this function by itself, so without the
            // return a world would be built with no device behind it.
            if (IsSkipped())
                return;
            world = std::make_unique<ShaderWorld>();
        }
        void TearDown() override
        {
            // The world is still null when SetUp was skipped.
            if (world != nullptr)
            {
                // Destroys the shaders and shuts the shader library down while the device is still
                // there; the built-in textures follow, and the device goes last.
                world.reset();
                CleanupBuiltinTextures();
            }
            GLES20DrawTest::TearDown();
        }

        /// Draws a full-screen quad with pass 0 of subshader 0 and reads the centre.
        std::vector<uint8_t> DrawWith(Shader& shader)
        {
            // Black differs from the colours the tests expect, so a quad that was culled or not
            // drawn shows up as a wrong pixel.
            m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            EXPECT_NE(shader.SetPass(0, 0, nullptr), nullptr);
            // Wound clockwise: only a pass without culling draws it.
            m_Device->ImmediateBegin(GfxPrimitiveType::Quads);
            m_Device->ImmediateVertex(-1, -1, 0);
            m_Device->ImmediateVertex(-1, 1, 0);
            m_Device->ImmediateVertex(1, 1, 0);
            m_Device->ImmediateVertex(1, -1, 0);
            m_Device->ImmediateEnd();
            return Pixel(GLES20TestSupport::kSize / 2, GLES20TestSupport::kSize / 2);
        }

        /// The same quad through the device's dynamic vertex buffer, with only the channels given.
        std::vector<uint8_t> DrawThroughDynamicBufferWith(Shader& shader, uint32_t channelMask)
        {
            m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            const ChannelAssigns* channels = shader.SetPass(0, 0, nullptr);
            EXPECT_NE(channels, nullptr);
            // An empty vector equals no four-byte pixel, so the caller's comparison fails as well,
            // and the null channels are not dereferenced below.
            if (channels == nullptr)
                return {};
            DynamicVBO& dynamic = m_Device->GetDynamicVBO();
            void* vertices = nullptr;
            void* indices = nullptr;
            EXPECT_TRUE(dynamic.GetChunk(channelMask, 4, 0, DynamicVBOMode::Quads, &vertices, &indices));
            const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
            // Counted in floats: 3 for a position, 5 when two texture coordinates follow. Any mask
            // other than Vertex alone is taken to be Vertex plus TexCoord0, so another channel
            // would need its own stride and data here.
            const size_t stride = channelMask == ChannelMask::Vertex ? 3 : 5;
            auto* out = static_cast<float*>(vertices);
            for (int i = 0; i < 4; ++i)
            {
                const float vertex[5] = {corners[i][0], corners[i][1], 0.0f, 0.5f, 0.5f};
                // Copies just the first `stride` floats. With stride 3 the coordinates are dropped
                // and corner 2 starts at float 6; with stride 5 it starts at float 10.
                std::memcpy(out + i * stride, vertex, stride * sizeof(float));
            }
            dynamic.ReleaseChunk(4, 0);
            dynamic.DrawChunk(*channels, 2);
            return Pixel(GLES20TestSupport::kSize / 2, GLES20TestSupport::kSize / 2);
        }

        static std::vector<uint8_t> Magenta() { return {255, 0, 255, 255}; }

        // Null while the test is skipped. Shaders made through it die with it, so a test need not
        // destroy them itself.
        std::unique_ptr<ShaderWorld> world;
    };

    // Cull Off is needed because DrawWith winds its quad clockwise. The pass outputs its constant
    // alone, so (0,1,0,1) reads back as 0, 255, 0, 255.
    const char* const kGreen = "Shader \"Green\" { SubShader { Pass { Cull Off SetTexture[_Dummy] { constantColor "
                               "(0,1,0,1) combine constant } } } }";
    const char* const kRed = "Shader \"Red\" { SubShader { Pass { Cull Off SetTexture[_Dummy] { constantColor "
                             "(1,0,0,1) combine constant } } } }";
} // namespace

TEST_F(ShaderDeviceTest, TheDefaultSourceIsTheBuiltInTextExactly)
{
    // The tabs, the space and the newline are joined on separately so that the whitespace, which
    // must match too, can be seen.
    const std::string expected = std::string("Shader \"Default\" {") + "\t" +
                                 "SubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off "
                                 "SetTexture[_Dummy] { constantColor (1,0,1,1) combine constant }}}" +
                                 "\t" + " " + "\n" + "}";
    // The std::string on one side makes this compare characters and not pointers.
    EXPECT_EQ(Shader::kDefaultShaderSource, expected);
}

TEST_F(ShaderDeviceTest, TheDefaultCompilesSilentlyAndDrawsMagentaWithoutCulling)
{
    Tintforge::ShaderErrors errors;
    // Parsed apart from any Shader object, so that even a message which does not stop the compile
    // is seen in `errors`.
    std::unique_ptr<Tintforge::IntShader> parsed = Tintforge::ParseShader(
        Shader::kDefaultShaderSource, std::strlen(Shader::kDefaultShaderSource), nullptr, errors);
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(errors.IsEmpty());
    ASSERT_EQ(parsed->GetSubShaderCount(), 1);
    EXPECT_EQ(parsed->GetSubShader(0).GetPassCount(), 1);

    Shader* shader = Shader::GetDefault();
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(Shader::GetDefault(), shader) << "one default shader object";
    EXPECT_EQ(shader->GetHideFlags(), 13u);
    // The default counts as unsupported although it compiles and draws: IsSupported tells whether
    // a shader has a working program of its own.
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(CountLogged("Default Shader has errors", LogType::Error), 0);
    EXPECT_EQ(DrawWith(*shader), Magenta());
}

TEST_F(ShaderDeviceTest, TheDefaultDrawsMagentaThroughTheDynamicBufferWithOrWithoutTextureCoordinates)
{
    Shader* shader = Shader::GetDefault();
    ASSERT_NE(shader, nullptr);
    // Position only, then position with texture coordinates: the constant colour must not depend
    // on the texture channel being supplied.
    EXPECT_EQ(DrawThroughDynamicBufferWith(*shader, ChannelMask::Vertex), Magenta());
    EXPECT_EQ(DrawThroughDynamicBufferWith(*shader, ChannelMask::Vertex | ChannelMask::TexCoord0), Magenta());
    // And after the immediate path has drawn with vertex colours on, the buffer still reads its own constant.
    EXPECT_EQ(DrawWith(*shader), Magenta());
    EXPECT_EQ(DrawThroughDynamicBufferWith(*shader, ChannelMask::Vertex), Magenta());
}

TEST_F(ShaderDeviceTest, ADefaultSourceWithAMessageLogsThatItHasErrors)
{
    // Reset on its own line because assigning directly would build the new world first, and the
    // old world's destructor would then clear the manager slot and shut the shaders down under it.
    world.reset();
    world = std::make_unique<ShaderWorld>();
    // Must come before the first Make: constructing a shader compiles the built-in source, and
    // once a default exists this call does nothing. The #warning yields a message while the
    // subshader still compiles.
    ShaderInternal::InitializeDefaultParsedShader("Shader \"Default\" {\n#warning odd\nSubShader { Pass { } } }");
    EXPECT_EQ(CountLogged("Default Shader has errors! Something is wrong.", LogType::Error), 1);
    EXPECT_EQ(world->Make()->GetSubShaderCount(), 1) << "the compiled default is used all the same";
}

TEST_F(ShaderDeviceTest, ASyntaxErrorIsUnsupportedAndDrawsMagenta)
{
    // A shader without text uses the default parsed shader, and the failed compile below must
    // leave it with that one.
    Shader* shader = world->Make();
    ScopedConsoleCapture console;
    EXPECT_FALSE(shader->SetScript("Shader \"Broken\" { SubShader { Pass { Cull Sideways } } }"));
    // The name is reported although the text failed to compile, since it stands ahead of the bad
    // Cull value.
    EXPECT_EQ(console.Finish(), "Unsupported: Broken\n");
    EXPECT_FALSE(shader->IsSupported());
    EXPECT_EQ(DrawWith(*shader), Magenta());
}

TEST_F(ShaderDeviceTest, ValidTextReplacesTheParsedShader)
{
    Shader* shader = world->Make();
    ASSERT_TRUE(shader->SetScript(kGreen));
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_EQ(DrawWith(*shader), (std::vector<uint8_t>{0, 255, 0, 255}));

    // Same object, second text: the earlier parsed shader must not survive in what SetPass uses.
    ASSERT_TRUE(shader->SetScript(kRed));
    EXPECT_EQ(DrawWith(*shader), (std::vector<uint8_t>{255, 0, 0, 255})) << "the new text replaced the old";

    // The sole subshader borrows a pass from a shader that does not exist, and Fallback Off rules
    // out a substitute, so nothing usable remains and SetScript returns false.
    EXPECT_FALSE(shader->SetScript("Shader \"Nothing\" { SubShader { UsePass \"No/WHERE\" } Fallback Off }"));
    EXPECT_FALSE(shader->IsSupported());
}

TEST_F(ShaderDeviceTest, TheNameIsTheSourceName)
{
    Shader* shader = world->Make();
    // Set first so that the check below shows the name in the source winning over one given
    // earlier.
    shader->SetName("stored asset name");
    shader->SetScript(kGreen);
    EXPECT_STREQ(shader->GetName(), "Green");
    EXPECT_EQ(shader->GetScriptClassName(), "Green");
}

TEST_F(ShaderDeviceTest, TheShadowCasterIsFoundAcrossSubShadersIgnoringCase)
{
    // The first subshader has neither pass, so a search that stopped there would find nothing. The
    // collector's tag is in lower case to test the comparison.
    Shader* shader = world->MakeFromText(
        "Shader \"Shadows\" { SubShader { Pass { } } SubShader { Pass { Tags { \"LightMode\" = \"ShadowCaster\" } } "
        "Pass { Tags { \"LightMode\" = \"shadowcollector\" } } } }");
    ASSERT_EQ(shader->GetSubShaderCount(), 2);
    EXPECT_EQ(shader->GetShadowCasterPass(), shader->GetParsedShader()->GetSubShader(1).GetPass(0));
    EXPECT_EQ(shader->GetShadowCollectorPass(), shader->GetParsedShader()->GetSubShader(1).GetPass(1));
}

TEST_F(ShaderDeviceTest, SubShadersAreFoundByTagValue)
{
    Shader* shader = world->MakeFromText("Shader \"Tagged\" { SubShader { Pass { } } SubShader { Tags { "
                                         "\"RenderType\" = \"Opaque\" } Pass { } } }");
    const int key = Tintforge::ShaderTags::GetTagId("RenderType");
    // Subshader 0 has no RenderType tag and is passed over, giving index 1; a value that no
    // subshader carries gives -1.
    EXPECT_EQ(shader->GetSubShaderWithTagValue(key, Tintforge::ShaderTags::GetTagId("Opaque")), 1);
    EXPECT_EQ(shader->GetSubShaderWithTagValue(key, Tintforge::ShaderTags::GetTagId("Transparent")), -1);
}

TEST_F(ShaderDeviceTest, MaterialsWithoutAScriptQueueFollowTheShaderOnLODChanges)
{
    // The largest int, which shuts out no subshader. A shader's own limit starts at -1 instead,
    // meaning that it sets none.
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 2147483647);
    Shader* shader = world->MakeFromText("Shader \"Lod\" { SubShader { LOD 300 Tags { \"Queue\" = \"Transparent\" } "
                                         "Pass { } } SubShader { LOD 100 Pass { } } }");
    EXPECT_EQ(shader->GetMaximumLOD(), -1);
    ShaderUserLink follows;
    // An arbitrary value that must be overwritten, whereas the script flag in the second link must
    // protect its queue.
    follows.renderQueue = 1234;
    ShaderUserLink scripted;
    scripted.renderQueue = ShaderUserLink::kSetByScript | 5;
    shader->AddMaterialUser(follows);
    shader->AddMaterialUser(scripted);

    // A limit of 200 excludes the LOD 300 subshader and leaves the LOD 100 one, index 1. The queue
    // still becomes 3000, although the text's one Queue tag stands on subshader 0.
    shader->SetMaximumLOD(200);
    EXPECT_EQ(shader->GetMaximumLOD(), 200);
    EXPECT_EQ(shader->GetParsedShader()->GetBestSubShader(Tintforge::LightingPath::Forward), 1);
    EXPECT_EQ(follows.renderQueue, 3000);
    EXPECT_EQ(scripted.renderQueue, ShaderUserLink::kSetByScript | 5);

    // Takes the shader's own limit away so that the global one decides. The queue is spoiled
    // first, so that finding 3000 again proves the global change reached the material.
    shader->SetMaximumLOD(-1);
    follows.renderQueue = 1;
    Shader::SetGlobalMaximumLOD(150);
    EXPECT_EQ(Shader::GetGlobalMaximumLOD(), 150);
    EXPECT_EQ(shader->GetParsedShader()->GetBestSubShader(Tintforge::LightingPath::Forward), 1);
    EXPECT_EQ(follows.renderQueue, 3000);
    // Lifts the global limit again, which brings back the LOD 300 subshader at index 0.
    Shader::SetGlobalMaximumLOD(2147483647);
    EXPECT_EQ(shader->GetParsedShader()->GetBestSubShader(Tintforge::LightingPath::Forward), 0);

    // Destroyed here, while the links are still in scope, so that the unlinking can be checked.
    DestroyObjectImmediate(shader);
    EXPECT_FALSE(follows.IsLinked()) << "a destroyed shader unlinks its materials";
}

TEST_F(ShaderDeviceTest, ReloadingParsesEveryShaderAgain)
{
    Shader* first = world->MakeFromText(kGreen);
    Shader* second = world->MakeFromText("Shader \"Other\" { SubShader { Pass { } } }");
    Shader* fallback = Shader::GetDefault();
    // New text stored behind the shaders' backs shows up only when they are parsed again.
    first->TextAsset::SetScript(kRed, true);
    // The qualified call runs the base class version, which stores the text without compiling it.
    second->TextAsset::SetScript("Shader \"Renamed\" { SubShader { Pass { } } }", true);
    // The old name proves that nothing has been parsed yet, so the changes below come from the
    // reload.
    ASSERT_STREQ(first->GetName(), "Green");

    // The reload reaches shaders through this table of callbacks, so the test installs the one it
    // needs and puts an empty table back afterwards.
    ReloadResourceRoutines routines;
    routines.reloadAllShaders = &Shader::ReloadAllShaders;
    SetReloadResourceRoutines(routines);
    ReloadAllResources(ReloadResourceFlags::ReloadShaders);
    SetReloadResourceRoutines(ReloadResourceRoutines());

    EXPECT_STREQ(first->GetName(), "Red");
    EXPECT_STREQ(second->GetName(), "Renamed");
    EXPECT_FALSE(first->NeedsParsing());
    // The default shader has no text of its own, so after the reload it must be back on the shared
    // default parsed shader.
    EXPECT_TRUE(Shader::IsDefaultParsedShader(fallback->GetParsedShader()));
    EXPECT_EQ(DrawWith(*first), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(ShaderDeviceTest, ALoadingThreadReadLetsGoOfTheDefaultAndTheMainThreadParses)
{
    Shader* shader = world->Make("Loaded");
    // With true as the second argument the text is stored but not compiled, so the shader stays on
    // the default.
    shader->SetScript(kGreen, true);
    ASSERT_TRUE(Shader::IsDefaultParsedShader(shader->GetParsedShader()));

    // Called directly, without a second thread. It drops the parsed shader and compiles nothing;
    // the null pointer and NeedsParsing leave the work to AfterLoad.
    shader->AfterLoadThreaded();
    EXPECT_EQ(shader->GetParsedShader(), nullptr);
    EXPECT_TRUE(shader->NeedsParsing());

    shader->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);
    EXPECT_FALSE(shader->NeedsParsing());
    EXPECT_TRUE(shader->IsSupported());
}

TEST_F(ShaderDeviceTest, AParserLookupParsesAShaderThatNeedsIt)
{
    Shader* base = world->MakeFromText("Shader \"Base\" { SubShader { Pass { Name \"P\" } } }");
    // Drops the compiled form but keeps the text, so the lookup has something to parse again.
    Shader::DeleteAllParsedShaders();
    ASSERT_TRUE(base->NeedsParsing());
    // Stands for a compile under way. Parsing Base inside the lookup must not leave its own name
    // behind, or later messages would name the wrong shader.
    Tintforge::SetLastShaderName("Outer");
    int32_t instanceID = 0;
    Tintforge::IntShader* found = FindShaderForParser("Base", instanceID);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, base->GetParsedShader());
    EXPECT_FALSE(base->NeedsParsing());
    EXPECT_EQ(instanceID, base->GetInstanceID());
    EXPECT_EQ(Tintforge::GetLastShaderName(), "Outer");
}

TEST_F(ShaderDeviceTest, AShaderThatUsesItselfFindsNothingOfItself)
{
    Shader* shader = world->MakeFromText("Shader \"Loop\" { SubShader { Pass { Name \"P\" } } }");
    ScopedConsoleCapture console;
    // Registered under its name, the shader's own "UsePass" finds it mid-compile: it answers not found.
    EXPECT_TRUE(shader->SetScript("Shader \"Loop\" { SubShader { UsePass \"Loop/P\" } SubShader { Pass { } } }"));
    // The first subshader is dropped because its borrowed pass was not found; the second one
    // remains.
    EXPECT_EQ(shader->GetSubShaderCount(), 1);
    // A missing "UsePass" prints nothing, unlike the missing fallback in the next test.
    EXPECT_EQ(console.Finish(), "");
}

TEST_F(ShaderDeviceTest, FallbacksInACycleEndWithNotFound)
{
    Shader* first = world->MakeFromText("Shader \"A\" { SubShader { Pass { } } }");
    Shader* second = world->MakeFromText("Shader \"B\" { SubShader { Pass { } } Fallback \"A\" }");
    // B already holds its own subshader and A's, which makes two. Recompiling A with B as fallback
    // adds those to A's one, giving three.
    first->SetScript("Shader \"A\" { SubShader { Pass { } } Fallback \"B\" }");
    ASSERT_EQ(first->GetSubShaderCount(), 3) << "A's own, B's own and B's copy of A's first form";
    Shader::DeleteAllParsedShaders();

    // A parses B on the way; B's fallback is A, whose compile is under way, so B finds nothing.
    ScopedConsoleCapture console;
    first->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(console.Finish(), "Shader 'B': fallback shader 'A' not found\n");
    EXPECT_EQ(Shader::GetParseDepth(), 0);
    EXPECT_EQ(second->GetSubShaderCount(), 1);
    // A's own and B's own. It was three before because B had then been compiled with A available,
    // so the count depends on which shader is parsed first.
    EXPECT_EQ(first->GetSubShaderCount(), 2);
    EXPECT_EQ(second->GetParsedShader()->GetUsedShaders(), std::vector<int32_t>{})
        << "a shader that was not found is not recorded";
    EXPECT_EQ(first->GetParsedShader()->GetUsedShaders(), std::vector<int32_t>{second->GetInstanceID()});
}

TEST_F(ShaderDeviceTest, NestedParsesStopAtSixteen)
{
    // Four more shaders than the limit allows, so the chain is cut by the depth and not by its own
    // end.
    const int chain = kMaxShaderParseDepth + 4;
    std::vector<Shader*> shaders;
    for (int i = 0; i < chain; ++i)
    {
        const std::string next = i + 1 < chain ? " Fallback \"S" + std::to_string(i + 1) + "\"" : "";
        shaders.push_back(world->Make());
        // Stored without compiling. The name is therefore not yet read from the text, and the
        // shader has to be registered by hand for its predecessor's Fallback to find it.
        shaders.back()->SetScript("Shader \"S" + std::to_string(i) + "\" { SubShader { Pass { } }" + next + " }", true);
        world->mapper->GetShaders().Add(shaders.back(), "S" + std::to_string(i));
        // Lets go of the default parsed shader, so that NeedsParsing is true until a parse really
        // reaches this one.
        shaders.back()->AfterLoadThreaded();
    }
    ScopedConsoleCapture console;
    // S0 parses at depth 1, S1 at depth 2 and S15 at depth 16; the lookup of S16 is then refused
    // and S15 reports its fallback as not found.
    shaders[0]->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    const std::string printed = console.Finish();
    EXPECT_EQ(Shader::GetParseDepth(), 0);
    for (int i = 0; i < kMaxShaderParseDepth; ++i)
        EXPECT_FALSE(shaders[static_cast<size_t>(i)]->NeedsParsing()) << i;
    EXPECT_TRUE(shaders[kMaxShaderParseDepth]->NeedsParsing()) << "the seventeenth was not reached";
    EXPECT_NE(printed.find("Shader 'S15': fallback shader 'S16' not found\n"), std::string::npos) << printed;
}

TEST_F(ShaderDeviceTest, TheRemapperSeesTheUsedShadersAndTheFallback)
{
    struct Collect : GenerateIDFunctor
    {
        std::vector<int32_t> seen;
        int32_t GenerateInstanceID(int32_t instanceID, uint32_t) override
        {
            seen.push_back(instanceID);
            // Answers 0 for each ID, so a remapper working on the parsed shader's own list would
            // visibly zero it.
            return 0;
        }
    };
    Shader* base = world->MakeFromText("Shader \"Base\" { SubShader { Pass { Name \"P\" } } }");
    Shader* user = world->MakeFromText("Shader \"User\" { SubShader { UsePass \"Base/P\" } Fallback \"Base\" }");
    Collect collect;
    ReferenceRemapTransfer transfer(0, true);
    transfer.SetGenerateIDFunctor(&collect);
    user->TransferRemap(transfer);
    const int32_t id = base->GetInstanceID();
    // Base is listed twice among the used shaders, as duplicates are kept, and a third time as the
    // fallback reference.
    EXPECT_EQ(collect.seen, (std::vector<int32_t>{id, id, id})) << "\"UsePass\", \"Fallback\", then the fallback";
    EXPECT_EQ(user->GetParsedShader()->GetUsedShaders(), (std::vector<int32_t>{id, id}))
        << "what the remapper wrote back does not reach the parsed shader";
}

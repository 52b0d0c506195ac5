// Passes without a device: light modes and options from tags, program variants chosen by keywords, the vertex
// channels a pass needs, whether a pass can run, and reference counts.

#include "Runtime/Shaders/Tintforge/Pass.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/PassTestSupport.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tintforge;
using PassTest::PassHandle;
using PassTest::TestProgram;

namespace
{
    // Shared fixture: each test body runs between library start and cleanup, and the device caps
    // are put back afterwards. The suite names below are aliases of this class, so they share the
    // same set-up and differ only in the name a test run reports.
    class PassTest_ : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Paired with CleanupShaderLibrary in TearDown, so no test sees tags, keywords or
            // global properties left behind in the library by the one before it.
            InitializeShaderLibrary();
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            // gGraphicsCaps is one global that the support tests overwrite, so the copy from SetUp
            // has to go back or later tests would run with altered caps.
            gGraphicsCaps = m_SavedCaps;
            CleanupShaderLibrary();
            // TearDown runs after the locals of the test body are gone, so every PassHandle has
            // already released its pass here. A count above zero means a reference was not given
            // back. The counter is never reset, so one leak also fails the tests that follow in
            // the same process.
            EXPECT_EQ(TestProgram::Alive(), 0) << "every program was released";
        }

        static void Tag(Pass& pass, const char* key, const char* value)
        {
            // Key and value are both stored as tag ids, not as text, which is the form ParseTags
            // finds them in.
            pass.GetTags()[ShaderTags::GetTagId(key)] = ShaderTags::GetTagId(value);
        }

        // A keyword's number is its bit position in a 32-bit mask, so it has to lie in 0 to 31.
        // Keyword number 3, for example, gives 1 << 3 = 8.
        static uint32_t Bit(const char* keyword) { return 1u << GetShaderKeyword(keyword); }

        static VertexComponent TexCoordUnit(int unit)
        {
            // Relies on the numbered texture coordinate targets following each other in the enum:
            // unit 2 is TexCoord0 + 2. The unnumbered VertexComponent::TexCoord is a different
            // target, which the tests below check separately.
            return static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + unit);
        }

        GraphicsCaps m_SavedCaps;
    };
    using PassTagsTest = PassTest_;
    using ProgramSetTest = PassTest_;
    using PassChannelsTest = PassTest_;
    using PassSupportTest = PassTest_;
} // namespace

// [SECTION] Tags

TEST_F(PassTagsTest, LightModeAndOptionsComeFromTheTags)
{
    struct Case
    {
        const char* lightMode;      // null: no tag
        const char* requireOptions; // null: no tag
        // Matters when there is no LightMode tag: a lit pass then counts as Vertex and an unlit
        // one as Always.
        bool lighting;
        int expectedMode;
        int expectedOptions;
    };
    // The rows mix letter case on purpose, as "forwardadd" and "SHADOWCOLLECTOR" must give the
    // same modes as the usual spelling. "SOFTVEGETATIONX" still sets the option in spite of its
    // extra letter, while an unrelated word such as "Bumped" gives 0 and no error.
    const Case cases[] = {
        {nullptr, nullptr, true, LightMode::Vertex, 0},
        {nullptr, nullptr, false, LightMode::Always, 0},
        {"ForwardBase", nullptr, false, LightMode::ForwardBase, 0},
        {"forwardadd", nullptr, true, LightMode::ForwardAdd, 0},
        {"ShadowCaster", nullptr, false, LightMode::ShadowCaster, 0},
        {"SHADOWCOLLECTOR", nullptr, false, LightMode::ShadowCollector, 0},
        {"VertexLMRGBM", nullptr, false, LightMode::VertexLMRGBM, 0},
        {"Always", nullptr, true, LightMode::Always, 0},
        {nullptr, "SoftVegetation", false, LightMode::Always, PassOption::SoftVegetation},
        {"Vertex", "SOFTVEGETATIONX", false, LightMode::Vertex, PassOption::SoftVegetation},
        {nullptr, "Bumped", false, LightMode::Always, 0},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.lightMode ? c.lightMode : "(none)") + " / " +
                                 (c.requireOptions ? c.requireOptions : "(none)");
        // A new pass for each row, so tags set by one row cannot reach the next.
        PassHandle pass;
        pass->GetState().lighting = c.lighting;
        // A null in the table leaves the tag out altogether, which is a different case from a tag
        // with an empty value.
        if (c.lightMode != nullptr)
            Tag(*pass, "LightMode", c.lightMode);
        if (c.requireOptions != nullptr)
            Tag(*pass, "RequireOptions", c.requireOptions);
        // ParseTags both returns the mode and stores it, so it has to run before the three getters
        // below are asked.
        EXPECT_EQ(pass->ParseTags(), c.expectedMode) << what;
        EXPECT_EQ(pass->GetLightMode(), c.expectedMode) << what;
        EXPECT_EQ(pass->GetRequiredOptions(), c.expectedOptions) << what;
        // Mode and options share one integer, with the mode above the low 16 bits. Mode 2 with
        // options 1 would read 2 * 65536 + 1 = 131073.
        EXPECT_EQ(pass->GetLightModeAndOptions(), c.expectedMode * 65536 + c.expectedOptions) << what;
    }
}

TEST_F(PassTagsTest, AnUnknownLightModeIsReportedAndCountsAsAlways)
{
    PassHandle pass;
    // With lighting on, a missing tag would give Vertex. Always as the result therefore proves
    // that an unknown name does not fall back to the default for a missing tag.
    pass->GetState().lighting = true;
    Tag(*pass, "LightMode", "Forward");
    // Has to be open before ParseTags runs, because it records what is logged while it is in
    // scope.
    ScopedLogRecorder log;
    EXPECT_EQ(pass->ParseTags(), LightMode::Always) << "not the lit default either";
    const std::vector<RecordedLogEntry> entries = log.Entries();
    // An ASSERT rather than an EXPECT: with no entry, reading entries[0] below would run past the
    // end of the vector.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Invalid lightMode: Forward");
    // File and line are fixed values that belong to the message, so they are compared exactly and
    // moving code in the pass must not change them.
    EXPECT_EQ(entries[0].file, "External/tintforge/Library/pass");
    EXPECT_EQ(entries[0].line, 446);
    EXPECT_EQ(entries[0].mode, LogMode::Error);
}

TEST_F(PassTagsTest, LightModeNamesByCode)
{
    EXPECT_STREQ(GetLightModeName(LightMode::Always), "ALWAYS");
    EXPECT_STREQ(GetLightModeName(LightMode::PrepassFinal), "PREPASSFINAL");
    EXPECT_STREQ(GetLightModeName(LightMode::ShadowCollector), "SHADOWCOLLECTOR");
    // Codes outside the table, Count at the upper end and -1 at the lower, give an empty string
    // and not null, so callers can print the result without a check.
    EXPECT_STREQ(GetLightModeName(LightMode::Count), "");
    EXPECT_STREQ(GetLightModeName(-1), "");
}

// [SECTION] Program variants

TEST_F(ProgramSetTest, TheVariantThatFitsTheEnabledKeywordsBestIsChosen)
{
    const uint32_t lightmap = Bit("LIGHTMAP_ON");
    const uint32_t shadows = Bit("SHADOWS_SCREEN");
    // The set's destructor is private, so it can only live on the heap and end through Release.
    // AddProgram takes over each program's reference, which is why the test releases the set and
    // never the programs.
    ProgramSet* set = new ProgramSet(3);
    TestProgram* plain = new TestProgram();
    TestProgram* lightmapped = new TestProgram();
    TestProgram* shadowed = new TestProgram();
    set->AddProgram(plain, 0);
    set->AddProgram(lightmapped, lightmap);
    set->AddProgram(shadowed, lightmap | shadows);

    struct Case
    {
        // Explains the expected score and is printed when the row fails.
        const char* what;
        uint32_t mask;
        GpuProgram* expected;
    };
    // A listed keyword that is on adds 1 and one that is off costs 16. With only shadows on, plain
    // scores 0, lightmapped -16 and shadowed 1 - 16 = -15, so plain wins although shadowed lists
    // the enabled keyword.
    const Case cases[] = {
        {"both keywords: the variant listing both scores 2", shadows | lightmap, shadowed},
        {"only the lightmap: the third scores 1 - 16", lightmap, lightmapped},
        {"none: every listed keyword costs", 0, plain},
        {"only shadows: the lightmapped variants pay for the lightmap", shadows, plain},
        {"an unrelated keyword changes nothing", Bit("SPOT") | lightmap, lightmapped},
    };
    // All rows ask the same set, so each new mask must also displace the pick cached for the row
    // before.
    for (const Case& c : cases)
        EXPECT_EQ(set->SelectVariant(c.mask), c.expected) << c.what;
    set->Release();
}

TEST_F(ProgramSetTest, EqualScoresGoToTheVariantAddedFirst)
{
    ProgramSet* set = new ProgramSet(2);
    TestProgram* first = new TestProgram();
    TestProgram* second = new TestProgram();
    // The two variants list one keyword each and none is plain, so a tie can be made both above
    // and below zero.
    set->AddProgram(first, Bit("POINT"));
    set->AddProgram(second, Bit("SPOT"));
    EXPECT_EQ(set->SelectVariant(Bit("POINT") | Bit("SPOT")), first) << "both score 1";
    // An enabled mask of 0 still gives a variant, even though each one pays for a keyword that is
    // off. Null is kept for a set without programs.
    EXPECT_EQ(set->SelectVariant(0), first) << "both score -16";
    // Here the scores differ, -16 for first and 1 for second, so being added first no longer
    // decides.
    EXPECT_EQ(set->SelectVariant(Bit("SPOT")), second);
    set->Release();
}

TEST_F(ProgramSetTest, AnUnchangedMaskIsAnsweredFromTheCache)
{
    ProgramSet* set = new ProgramSet(2);
    TestProgram* plain = new TestProgram();
    TestProgram* spot = new TestProgram();
    set->AddProgram(plain, 0);
    set->AddProgram(spot, Bit("SPOT"));

    // SelectVariant without an argument reads this global mask on each call, so the test steers
    // the pick by changing the mask and not the set.
    GetGlobalShaderKeywords().SetMask(Bit("SPOT"));
    EXPECT_EQ(set->SelectVariant(), spot) << "the global keywords by default";
    for (int frame = 0; frame < 10; ++frame)
        EXPECT_EQ(set->SelectVariant(), spot);
    // Eleven calls have been made by now, and the first alone went through the variants.
    EXPECT_EQ(set->GetScoringCount(), 1) << "one scoring, then one comparison a call";

    GetGlobalShaderKeywords().SetMask(0);
    // With no keyword on, plain scores 0 and spot -16.
    EXPECT_EQ(set->SelectVariant(), plain);
    EXPECT_EQ(set->GetScoringCount(), 2) << "a new mask scores again";

    // A variant added later may fit the cached mask better.
    TestProgram* none = new TestProgram();
    // Adding also drops the cached pick, so the next call has to score all three variants.
    set->AddProgram(none, Bit("POINT"));
    GetGlobalShaderKeywords().SetMask(Bit("POINT"));
    // With POINT on the scores are 0 for plain, -16 for spot and 1 for the new variant.
    EXPECT_EQ(set->SelectVariant(), none);
    EXPECT_EQ(set->GetScoringCount(), 3);
    set->Release();
}

TEST_F(ProgramSetTest, AddingKeepsUsableProgramsAndRemembersLostOnes)
{
    ProgramSet* empty = new ProgramSet(1);
    // Null returns before the set notes that it holds programs, so the set stays in the same state
    // as one that was never filled.
    empty->AddProgram(nullptr, 0);
    EXPECT_FALSE(empty->IsUsable()) << "a null holder is ignored: still no programs";
    EXPECT_EQ(empty->SelectVariant(0), nullptr);
    empty->Release();

    ProgramSet* set = new ProgramSet(1);
    // The program is handed over as it is made, so from here on the set holds the one reference to
    // it.
    set->AddProgram(new TestProgram(), 0);
    EXPECT_TRUE(set->IsUsable());
    EXPECT_EQ(TestProgram::Alive(), 1);
    // The argument false makes the program report itself as unsupported. Its constructor raises
    // the count to 2, and AddProgram releases it at once, which brings the count back to 1.
    set->AddProgram(new TestProgram(false), Bit("SPOT"));
    EXPECT_EQ(TestProgram::Alive(), 1) << "the unusable program was released at once";
    EXPECT_EQ(set->GetProgramCount(), 1);
    // The supported program is still stored and counted, yet the loss is remembered for good:
    // nothing in the set clears that mark.
    EXPECT_FALSE(set->IsUsable()) << "a set that lost a variant is not used";

    // The count goes from 1 to 2 and back to 1, so the destructor must not run yet.
    set->Retain();
    set->Release();
    EXPECT_EQ(TestProgram::Alive(), 1) << "a set lives while a reference is held";
    set->Release();
    EXPECT_EQ(TestProgram::Alive(), 0) << "the last release releases the programs";
}

TEST_F(ProgramSetTest, ShadowVariantsAndChannelNeeds)
{
    ProgramSet* set = new ProgramSet(2);
    TestProgram* plain = new TestProgram();
    // The channel needs belong to the test program. A program that leaves this pointer null is
    // passed over when the set merges channels.
    plain->channels = std::make_unique<ChannelAssigns>();
    plain->channels->Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    TestProgram* lit = new TestProgram();
    lit->channels = std::make_unique<ChannelAssigns>();
    lit->channels->Bind(ShaderChannel::Normal, VertexComponent::Normal);
    // SHADOWS_OFF is a keyword with a bit of its own, outside the mask of the depth, screen and
    // cube keywords that the set looks for.
    set->AddProgram(plain, Bit("SHADOWS_OFF"));
    set->AddProgram(lit, Bit("SPOT"));
    EXPECT_FALSE(set->HasShadowVariants()) << "SHADOWS_OFF is not a shadow variant";
    // One set for each keyword, so that every bit of the shadow mask is shown to be enough alone.
    // It also ties the keyword names to the built-in numbers the mask is made from.
    for (const char* keyword : {"SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE"})
    {
        ProgramSet* shadowed = new ProgramSet(1);
        shadowed->AddProgram(new TestProgram(), Bit(keyword));
        EXPECT_TRUE(shadowed->HasShadowVariants()) << keyword;
        shadowed->Release();
    }

    ChannelBindings table;
    // Bound beforehand to show that merging adds to the table and does not start it afresh.
    table.Bind(ShaderChannel::Color, VertexComponent::Color);
    // Needs are gathered from all variants, not just from the one that would be picked, so the
    // result does not change with the keywords.
    set->ComputeChannels(table);
    EXPECT_EQ(table.GetSourceForTarget(VertexComponent::Vertex), ShaderChannel::Vertex);
    EXPECT_EQ(table.GetSourceForTarget(VertexComponent::Normal), ShaderChannel::Normal);
    EXPECT_EQ(table.GetSourceForTarget(VertexComponent::Color), ShaderChannel::Color) << "kept";
    set->Release();
}

// [SECTION] Channels

TEST_F(PassChannelsTest, ChannelsFollowLightingColourMaterialAndEachStagesTexGen)
{
    struct Case
    {
        const char* what;
        bool lighting;
        int colorMaterial;
        // The number is passed to SetTexGen as it is. With -1 no entry is made, so the stage's
        // texture is unknown to the sheet.
        int texGen; // of the only stage's texture; -1: the sheet has no such texture
        bool normal;
        bool color;
        bool texCoord0;
    };
    // The last two rows use texgen 2, which by itself needs neither normals nor coordinates. The
    // normals or colours they expect can therefore come only from lighting or colour material.
    const Case cases[] = {
        {"a plain stage reads texture coordinates", false, 0, 0, false, false, true},
        {"no environment: coordinates all the same", false, 0, -1, false, false, true},
        {"sphere map: normals, no coordinates", false, 0, 1, true, false, false},
        {"object linear: neither", false, 0, 2, false, false, false},
        {"eye linear: coordinates", false, 0, 3, false, false, true},
        {"cube reflect: normals", false, 0, 4, true, false, false},
        {"cube normal: normals", false, 0, 5, true, false, false},
        {"lighting: normals", true, 0, 2, true, false, false},
        {"colour material: colours", false, 2, 2, false, true, false},
    };
    for (const Case& c : cases)
    {
        PropertySheet sheet;
        if (c.texGen >= 0)
            sheet.GetOrCreateTexEnvEntry(FastPropertyName("_MainTex")).texEnv->SetTexGen(c.texGen);
        // No channels are bound on the pass itself, which is what makes ComputeChannels derive
        // them from the state and the stages.
        PassHandle pass;
        pass->GetState().lighting = c.lighting;
        pass->GetState().colorMaterial = c.colorMaterial;
        pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
        // Starts empty, so after the merge it has to equal the pass's own table exactly.
        ChannelBindings subShader;
        pass->ComputeChannels(&sheet, subShader);
        const ChannelBindings& channels = pass->GetChannels();
        // Positions are needed in every row, whatever the other settings are.
        EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Vertex), ShaderChannel::Vertex) << c.what;
        // Comparing two booleans checks both directions: the channel must be bound where the row
        // says so and must not be bound where it does not.
        EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Normal) == ShaderChannel::Normal, c.normal) << c.what;
        EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Color) == ShaderChannel::Color, c.color) << c.what;
        EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(0)) == ShaderChannel::TexCoord0, c.texCoord0) << c.what;
        EXPECT_EQ(subShader, channels) << c.what << ": merged into the subshader's table";
    }
}

TEST_F(PassChannelsTest, TexCoordFeedsEveryStageWithoutTexGen)
{
    PropertySheet sheet;
    // The two plain entries matter: a stage gets coordinates from the unnumbered target only if
    // its texture has an environment, as unit 3 shows below.
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_MainTex"));
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_Detail"));
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_Reflect")).texEnv->SetTexGen(4);
    PassHandle pass;
    // Since the pass brings its own bindings, nothing is derived for it. That is why normals stay
    // unbound below although the _Reflect stage has a texgen that would ask for them.
    pass->GetChannels().Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
    // TexCoord stands for all plain stages at once. Computing the channels replaces it by one
    // binding per unit, here units 0 and 1, and removes the original.
    pass->GetChannels().Bind(ShaderChannel::TexCoord0, VertexComponent::TexCoord);
    pass->SetTextureStages({PassTest::ModulateStage("_MainTex"), PassTest::ModulateStage("_Detail"),
                            PassTest::ModulateStage("_Reflect"), PassTest::ModulateStage("_NotInTheSheet")});
    ChannelBindings subShader;
    // A binding that the pass does not have, to show that the subshader's table keeps what other
    // passes put there.
    subShader.Bind(ShaderChannel::Color, VertexComponent::Color);
    pass->ComputeChannels(&sheet, subShader);

    const ChannelBindings& channels = pass->GetChannels();
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(0)), ShaderChannel::TexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(1)), ShaderChannel::TexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(2)), ShaderChannel::None) << "a stage with texgen";
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(3)), ShaderChannel::None) << "no own environment";
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::TexCoord), ShaderChannel::None) << "never wired itself";
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Normal), ShaderChannel::None) << "nothing derived";
    EXPECT_EQ(subShader.GetSourceForTarget(TexCoordUnit(1)), ShaderChannel::TexCoord0);
    EXPECT_EQ(subShader.GetSourceForTarget(VertexComponent::Color), ShaderChannel::Color) << "kept";
}

TEST_F(PassChannelsTest, WithAVertexProgramTexCoordIsDropped)
{
    PropertySheet sheet;
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_MainTex"));
    PassHandle pass;
    ProgramSet* vertex = new ProgramSet(1);
    vertex->AddProgram(new TestProgram(), 0);
    pass->GetState().SetProgramSet(ProgramSlot::Vertex, vertex);
    // Gives up the test's reference. The pass state took one of its own in SetProgramSet, so the
    // set lives on.
    vertex->Release();
    // The stage below would take these coordinates if there were no vertex program. With one, the
    // binding is removed and not spread over the units.
    pass->GetChannels().Bind(ShaderChannel::TexCoord1, VertexComponent::TexCoord);
    pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
    ChannelBindings subShader;
    pass->ComputeChannels(&sheet, subShader);
    EXPECT_EQ(pass->GetChannels().GetSourceForTarget(VertexComponent::TexCoord), ShaderChannel::None);
    EXPECT_EQ(pass->GetChannels().GetSourceForTarget(TexCoordUnit(0)), ShaderChannel::None);
    // No target of any kind is left, so neither positions nor anything else was derived in place
    // of the dropped binding.
    EXPECT_EQ(pass->GetChannels().GetTargetMap(), 0u);
}

TEST_F(PassChannelsTest, FragmentProgramsAloneNeedTheirTexturesChannels)
{
    PropertySheet sheet;
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_Sphere")).texEnv->SetTexGen(1);
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_Object")).texEnv->SetTexGen(2);
    TestProgram* program = new TestProgram();
    // The first argument is the unit checked below. _Plain is not in the sheet and is used for
    // units 0 and 3, to show that a texture without an environment still gets coordinates.
    program->params.AddTextureParam(0, FastPropertyName("_Plain").index, TextureDimension::Tex2D);
    program->params.AddTextureParam(1, FastPropertyName("_Sphere").index, TextureDimension::Tex2D);
    program->params.AddTextureParam(2, FastPropertyName("_Object").index, TextureDimension::Tex2D);
    program->params.AddTextureParam(3, FastPropertyName("_Plain").index, TextureDimension::Tex2D);
    ProgramSet* fragment = new ProgramSet(1);
    fragment->AddProgram(program, 0);

    PassHandle pass;
    // The vertex slot stays empty, so the channels must come from the textures that the fragment
    // program's parameters name.
    pass->GetState().SetProgramSet(ProgramSlot::Fragment, fragment);
    fragment->Release();
    ChannelBindings subShader;
    pass->ComputeChannels(&sheet, subShader);
    const ChannelBindings& channels = pass->GetChannels();
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(0)), ShaderChannel::TexCoord0);
    EXPECT_EQ(channels.GetSourceForTarget(VertexComponent::Normal), ShaderChannel::Normal) << "the sphere map";
    // Texgen 1 asks for normals in place of coordinates and texgen 2 for neither, so units 1 and 2
    // stay unwired.
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(1)), ShaderChannel::None);
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(2)), ShaderChannel::None);
    // Unit 3 is fed from TexCoord0 like unit 0, not from a source with its own number.
    EXPECT_EQ(channels.GetSourceForTarget(TexCoordUnit(3)), ShaderChannel::TexCoord0);
}

// [SECTION] Support and lifetime

TEST_F(PassSupportTest, GrabPassesNeedRenderTexturesAndNonPowerOfTwoTextures)
{
    PassHandle grab(PassKind::Grab);
    gGraphicsCaps.canRenderToTexture = true;
    // Level 1 is already enough for a grab pass, so the limit lies between 0 and 1.
    gGraphicsCaps.npotLevel = 1;
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(grab->IsSupported(nullptr));
    gGraphicsCaps.npotLevel = 0;
    EXPECT_FALSE(grab->IsSupported(nullptr));
    // The level is raised again first, so that the missing render-to-texture support is the one
    // reason for the refusal.
    gGraphicsCaps.npotLevel = 2;
    gGraphicsCaps.canRenderToTexture = false;
    EXPECT_FALSE(grab->IsSupported(nullptr));

    // A pass of this kind is refused whatever the caps say, and applying it gives null.
    PassHandle never(PassKind::Unusable);
    EXPECT_FALSE(never->IsSupported(nullptr));
    EXPECT_EQ(ApplyPass(*never, nullptr), nullptr);
}

TEST_F(PassSupportTest, TheStateRunsOnlyWithBlendFactorsTheDeviceHas)
{
    struct Case
    {
        const char* what;
        // Colour factors first, then alpha factors. If the two pairs differ, the state needs
        // separate alpha blending.
        BlendMode source, destination, alphaSource, alphaDestination;
        bool allPositions;
        bool separateAlpha;
        bool expected;
    };
    using B = BlendMode;
    // Each refused row breaks one condition. The separate alpha rows set allPositions, so factor
    // positions cannot be the cause, and the "one minus source colour" row sets separateAlpha,
    // which shows that this cap does not make up for the other.
    const Case cases[] = {
        {"opaque", B::One, B::Zero, B::One, B::Zero, false, false, true},
        {"alpha blending", B::SrcAlpha, B::OneMinusSrcAlpha, B::SrcAlpha, B::OneMinusSrcAlpha, false, false, true},
        {"source colour as source factor", B::SrcColor, B::Zero, B::SrcColor, B::Zero, false, false, false},
        {"allowed by the device", B::SrcColor, B::Zero, B::SrcColor, B::Zero, true, false, true},
        {"one minus source colour", B::OneMinusSrcColor, B::One, B::OneMinusSrcColor, B::One, false, true, false},
        {"destination colour as destination", B::Zero, B::DstColor, B::Zero, B::DstColor, false, false, false},
        {"destination colour as source is fine", B::DstColor, B::Zero, B::DstColor, B::Zero, false, false, true},
        {"separate alpha without the device's support", B::One, B::One, B::One, B::Zero, true, false, false},
        {"separate alpha with it", B::One, B::One, B::One, B::Zero, true, true, true},
    };
    for (const Case& c : cases)
    {
        // Both caps are written for every row, so no row depends on what the one before it left.
        gGraphicsCaps.hasBlendFactorsInAllPositions = c.allPositions;
        gGraphicsCaps.hasSeparateAlphaBlend = c.separateAlpha;
        DeviceBlendState blend;
        blend.sourceState.srcBlend = c.source;
        blend.sourceState.dstBlend = c.destination;
        blend.sourceState.srcBlendAlpha = c.alphaSource;
        blend.sourceState.dstBlendAlpha = c.alphaDestination;
        ShaderState state;
        state.blendState = &blend;
        EXPECT_EQ(state.CanRun(), c.expected) << c.what;
        // The blend object is a local of this loop, so the state's pointer to it is taken back
        // before either of them goes out of scope.
        state.blendState = nullptr;
    }
    ShaderState unusable;
    // This flag is enough to stop the state, even though no blend object is set that could be
    // refused.
    unusable.hasUnusableProgram = true;
    EXPECT_FALSE(unusable.CanRun());
    EXPECT_TRUE(ShaderState().CanRun()) << "no blend object: opaque";
}

TEST_F(PassSupportTest, WithoutADeviceNothingIsAppliedAndNothingCrashes)
{
    // The checks below mean something only without a device, so the test stops here if there is
    // one.
    ASSERT_EQ(GetGfxDevicePointer(), nullptr);
    PassHandle pass;
    pass->SetTextureStages({PassTest::ModulateStage("_MainTex")});
    // The pass has a texture stage and no programs, so it depends on combiners, which only a
    // device can make.
    EXPECT_FALSE(pass->IsSupported(nullptr)) << "no device to make combiners";
    EXPECT_EQ(pass->GetCombiners(), nullptr);
    EXPECT_EQ(ApplyPass(*pass, nullptr), nullptr);
}

TEST_F(PassSupportTest, PassesAndTheirProgramSetsAreSharedByReference)
{
    // A plain pointer and not a PassHandle, because the test gives up the last reference itself
    // and a handle would release it a second time.
    Pass* pass = new Pass(PassKind::Normal);
    ProgramSet* set = new ProgramSet(1);
    set->AddProgram(new TestProgram(), 0);
    pass->GetState().SetProgramSet(ProgramSlot::Vertex, set);
    // One reference from the constructor and one taken by the pass state.
    EXPECT_EQ(set->GetReferenceCount(), 2);
    set->Release();
    pass->Retain();
    EXPECT_EQ(pass->GetReferenceCount(), 2);
    pass->Release();
    EXPECT_EQ(TestProgram::Alive(), 1) << "still held by the pass";
    // The pass now holds the only reference. If SetProgramSet let go of the old set before keeping
    // the new one, the set would be deleted while it was being set again.
    pass->GetState().SetProgramSet(ProgramSlot::Vertex, pass->GetState().GetProgramSet(ProgramSlot::Vertex));
    EXPECT_EQ(TestProgram::Alive(), 1) << "setting the same set again keeps it";
    pass->Release();
    EXPECT_EQ(TestProgram::Alive(), 0) << "the last release of the pass releases its state's sets";

    PassHandle many;
    // Ten stages are handed in and the pass keeps no more than its limit, so a longer list is cut
    // short and not refused.
    many->SetTextureStages(std::vector<TextureStage>(10, PassTest::ModulateStage("_MainTex")));
    EXPECT_EQ(many->GetStageCount(), kMaxPassTextureStages);
}

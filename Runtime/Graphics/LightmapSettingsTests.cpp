/*
 * Checks the lightmap list on its own and then its effect on rendering state. The first fixture
 * needs no graphics device: it appends lists of various lengths and drives the loading services
 * that merge an additive level's lightmaps and shift renderer indices. The second fixture runs on
 * a GLES20 device with two real lightmap entries, calls SetupLightmaps, and reads back the
 * keywords, bound textures, tiling vector and matrix. Each fixture creates its objects in SetUp
 * and destroys them in TearDown.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/RenderKeywords.h"
#include "Runtime/Filters/RendererServices.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Misc/LoadingServices.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"
#include "Runtime/Utilities/StringFormat.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

namespace
{
    class LightmapSettingsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            settings = ObjectTest::Create<LightmapSettings>(LightmapSettings::kClassID);
        }
        void TearDown() override { DestroyObjectImmediate(settings); }

        /// n entries; entry i references a texture stand-in by the instance ID 2 (i + 1) (none of them loads).
        static std::vector<LightmapData> Entries(int count)
        {
            // The IDs rise with the position (entry 0 gets 2, entry 2 gets 6), so a copied entry
            // can be told from its neighbours and from an empty one, whose ID is 0.
            std::vector<LightmapData> entries(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                entries[static_cast<size_t>(i)].m_Lightmap = PPtr<Texture2D>::FromInstanceID(2 * (i + 1));
            return entries;
        }

        LightmapSettings* settings = nullptr;
    };

    // Has to change together with the message in AppendLightmaps. The limit is written out as 254
    // here, so a new kMaxLightmaps also means a new text.
    const char* const kAppendError = "Can't append %d lightmaps, since that would exceed the 254 lightmaps limit. "
                                     "Appending only %d lightmaps. Objects that use lightmaps past that limit won't "
                                     "get proper lightmaps.";

    std::string AppendError(int appended, int copied)
    {
        return FormatString(kAppendError, appended, copied);
    }
} // namespace

TEST_F(LightmapSettingsTest, AppendingPastTheLimitCopiesWhatFitsAndKeepsTheRestEmpty)
{
    struct Case
    {
        int present;
        int appended;
        int copied;
        bool logs;
    };
    // 254 and more present (a second additive load) copy nothing rather than a negative count.
    const Case cases[] = {
        {3, 5, 5, false}, {250, 4, 4, false}, {250, 10, 4, true}, {254, 3, 0, true}, {260, 2, 0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.present << " + " << c.appended);
        // The entries already present are left empty, so any non-zero ID found later came from the
        // append. SetLightmaps applies no limit, which is how the 260 case gets past 254.
        std::vector<LightmapData> present(static_cast<size_t>(c.present));
        settings->SetLightmaps(present);
        // Created inside the loop, after SetLightmaps, so each case counts only the message of its
        // own append.
        ScopedLogRecorder log;
        settings->AppendLightmaps(Entries(c.appended));
        EXPECT_EQ(log.Count(AppendError(c.appended, c.copied)), c.logs ? 1 : 0);
        const std::vector<LightmapData>& lightmaps = settings->GetLightmaps();
        // An assertion that stops the test, because the loop below indexes the list up to this
        // size.
        ASSERT_EQ(lightmaps.size(), static_cast<size_t>(c.present + c.appended)) << "the list grows by all of them";
        for (int i = 0; i < c.appended; ++i)
            EXPECT_EQ(lightmaps[static_cast<size_t>(c.present + i)].m_Lightmap.GetInstanceID(),
                      i < c.copied ? 2 * (i + 1) : 0)
                << "entry " << i;
    }
}

TEST_F(LightmapSettingsTest, LoadingTheAdditiveLevelGoesThroughTheServices)
{
    InstallRendererServices();
    LoadingServices& services = GetLoadingServices();
    // A second settings object plays the additive level; the fixture's own one is the level
    // already loaded.
    LightmapSettings* additive = ObjectTest::Create<LightmapSettings>(LightmapSettings::kClassID);
    settings->SetLightmaps(Entries(2));
    additive->SetLightmaps(Entries(3));
    EXPECT_EQ(services.getLightmapCount(settings), 2);
    services.appendLightmaps(settings, additive);
    EXPECT_EQ(services.getLightmapCount(settings), 5);
    // A level without lightmap settings counts as having none.
    EXPECT_EQ(services.getLightmapCount(nullptr), 0);

    RendererTestSupport::SceneFixture scene;
    MeshRenderer& renderer = scene.AddRenderer(nullptr);
    struct Case
    {
        int index;
        int shifted;
    };
    // Only lightmapped renderers move; one pushed past the last index loses its lightmap.
    for (const Case& c : {Case{3, 5}, Case{-1, -1}, Case{254, 254}, Case{253, -1}})
    {
        renderer.SetLightmapIndex(c.index);
        services.shiftLightmapIndex(&renderer, 2);
        EXPECT_EQ(renderer.GetLightmapIndex(), c.shifted) << c.index;
    }
    // The checks above are EXPECTs, which do not return early, so this cleanup also runs after one
    // of them fails.
    DestroyObjectImmediate(additive);
    ResetLoadingServices();
}

class LightmapSetupTest : public GLES20DeviceTest
{
protected:
    void SetUp() override
    {
        GLES20DeviceTest::SetUp();
        // Without a device nothing below is created, and TearDown makes the same test before
        // destroying anything.
        if (m_Device == nullptr)
            return;
        ObjectTest::StartClassRegistry();
        InitializeBuiltinTextures();
        settings = ObjectTest::Create<LightmapSettings>(LightmapSettings::kClassID);
        first = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
        second = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
        indirect = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
        // The second entry gets no indirect lightmap on purpose: the binding test uses it to check
        // the fallback texture.
        std::vector<LightmapData> lightmaps(2);
        lightmaps[0].m_Lightmap = first;
        lightmaps[0].m_IndirectLightmap = indirect;
        lightmaps[1].m_Lightmap = second;
        settings->SetLightmaps(lightmaps);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the objects go first, then the builtin textures, and the base
        // fixture's TearDown last.
        if (m_Device != nullptr)
        {
            for (Object* object : {static_cast<Object*>(settings), static_cast<Object*>(first),
                                   static_cast<Object*>(second), static_cast<Object*>(indirect)})
                DestroyObjectImmediate(object);
            CleanupBuiltinTextures();
        }
        GLES20DeviceTest::TearDown();
    }

    static bool Enabled(int keyword) { return GetGlobalShaderKeywords().IsEnabled(keyword); }
    // Looks the name up among the builtin textures and returns the ID its environment holds now,
    // so the tests see what SetupLightmaps bound and not just what the settings' table says.
    TextureID Bound(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinTexture(name, &index));
        return Tintforge::GetBuiltinTexEnv(index)->GetEffectiveTextureID();
    }

    LightmapSettings* settings = nullptr;
    Texture2D* first = nullptr;
    Texture2D* second = nullptr;
    Texture2D* indirect = nullptr;
};

TEST_F(LightmapSetupTest, AnIndexWithoutALightmapSwitchesLightmapsOff)
{
    const RenderKeywords& keywords = GetRenderKeywords();
    // With two entries in the list, 2 is the first index past the end, 254 lies beyond the largest
    // allowed index and -1 is below the range.
    for (int index : {2, 254, -1})
    {
        // Sets the keywords the other way before each call, so a SetupLightmaps that left them
        // alone would fail the checks.
        SetLightmapKeywords(true);
        EXPECT_FALSE(SetupLightmaps(settings, index, Vector4f(1, 1, 0, 0), false)) << index;
        EXPECT_TRUE(Enabled(keywords.lightmapOff));
        EXPECT_FALSE(Enabled(keywords.lightmapOn));
    }
    EXPECT_EQ(settings->GetLightmapData(2).lightmap, 0u);
}

TEST_F(LightmapSetupTest, ALightmapBindsItsTexturesTilingAndVertexMatrix)
{
    // Four different values, so swapped components show up; all are exact binary fractions, which
    // lets the vector be compared with ==.
    const Vector4f tiling(0.5f, 0.25f, 0.125f, 0.75f);
    ASSERT_TRUE(SetupLightmaps(settings, 0, tiling, true));
    const RenderKeywords& keywords = GetRenderKeywords();
    EXPECT_TRUE(Enabled(keywords.lightmapOn));
    EXPECT_FALSE(Enabled(keywords.lightmapOff));
    EXPECT_EQ(Bound("fenra_Lightmap"), first->GetTextureID());
    EXPECT_EQ(Bound("fenra_LightmapInd"), indirect->GetTextureID());

    int vector = -1;
    ASSERT_TRUE(FindBuiltinVector("fenra_LightmapST", &vector));
    const Vector4f& st = m_Device->GetBuiltinParamValues().GetVector(vector);
    EXPECT_TRUE(st == tiling) << st.x << " " << st.y << " " << st.z << " " << st.w;
    int matrixIndex = -1;
    ASSERT_TRUE(FindBuiltinMatrix("fenra_LightmapMatrix", &matrixIndex));
    Matrix4x4f matrix = m_Device->GetBuiltinParamValues().GetMatrix(matrixIndex);
    // The tiling's x and y belong on the diagonal, and its z and w in the fourth column as the
    // offset.
    EXPECT_FLOAT_EQ(matrix.Get(0, 0), 0.5f) << "scale x";
    EXPECT_FLOAT_EQ(matrix.Get(1, 1), 0.25f) << "scale y";
    EXPECT_FLOAT_EQ(matrix.Get(0, 3), 0.125f) << "offset x";
    EXPECT_FLOAT_EQ(matrix.Get(1, 3), 0.75f) << "offset y";

    // Entry 1 follows entry 0 without a reset, so a call that skipped the missing indirect
    // lightmap would leave the first entry's texture bound and fail the last check.
    ASSERT_TRUE(SetupLightmaps(settings, 1, tiling, false));
    EXPECT_EQ(Bound("fenra_Lightmap"), second->GetTextureID());
    EXPECT_EQ(Bound("fenra_LightmapInd"), GetBlackTextureID()) << "no indirect lightmap: the shared black texture";
}

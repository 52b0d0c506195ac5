// The tree imposter: the atlas layout for the kinds' proportions, the billboard factors of a pitch, and on the
// headless device the hidden camera that renders the atlas again only when the main camera turns.

#include "Runtime/Terrain/TreeImposter.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

// Recomputes the cells beside LayoutAtlas for each list of aspects, then checks two lists against
// fixed numbers, so that a mistake shared by both formulas would still show.
TEST(TreeImposterLayout, CellsShareTheAtlasByTheirProportions)
{
    struct Case
    {
        const char* what;
        std::vector<float> aspects;
        int32_t width;
    };
    // An aspect above 1 is cut to 1 and so takes 257 pixels with its gap. Twenty of them need
    // 5140, whose nearest power is 4096, so that case reaches the upper limit and not just the
    // rounding.
    const Case cases[] = {
        {"one kind of aspect 1", {1.0f}, 256},
        {"one wider kind counts as aspect 1", {3.0f}, 256},
        // 643 - 512 < 1024 - 643.
        {"aspects 1, 0.5 and 2", {1.0f, 0.5f, 2.0f}, 512},
        {"many wide kinds stop at 2048", std::vector<float>(20, 1.5f), 2048},
        // 257 + 127 = 384, as near 256 as 512.
        {"a tie takes the larger power", {1.0f, 126.0f / 256.0f}, 512},
    };
    for (const Case& c : cases)
    {
        std::vector<Rectf> rects;
        EXPECT_EQ(TreeImposter::LayoutAtlas(c.aspects, rects), c.width) << c.what;
        ASSERT_EQ(rects.size(), c.aspects.size()) << c.what;
        float sum = 0.0f;
        for (float aspect : c.aspects)
            sum += 256.0f * std::min(aspect, 1.0f) + 1.0f;
        // Taken from the expected width, so the inset is checked as one texel of the final atlas,
        // after the rounding and the limit.
        const float texel = 1.0f / static_cast<float>(c.width);
        float offset = 0.0f;
        for (size_t i = 0; i < rects.size(); ++i)
        {
            // The gap is part of the sum but not of the share, so each cell starts at the sum of
            // the shares before it plus one texel.
            const float share = 256.0f * std::min(c.aspects[i], 1.0f) / sum;
            EXPECT_NEAR(rects[i].x, offset + texel, 1e-6f) << c.what << " cell " << i;
            EXPECT_NEAR(rects[i].width, share - 2.0f * texel, 1e-6f) << c.what << " cell " << i;
            EXPECT_EQ(rects[i].y, 0.0f);
            EXPECT_EQ(rects[i].height, 1.0f);
            offset += share;
        }
    }
    std::vector<Rectf> one;
    TreeImposter::LayoutAtlas({1.0f}, one);
    EXPECT_NEAR(one[0].x, 1.0f / 256.0f, 1e-7f);
    // The share of 256 / 257 less one texel on each side, about 0.988 of the atlas.
    EXPECT_NEAR(one[0].width, 256.0f / 257.0f - 2.0f / 256.0f, 1e-6f);
    std::vector<Rectf> three;
    TreeImposter::LayoutAtlas({1.0f, 0.5f, 2.0f}, three);
    // The ratio is not exactly 0.5, because the same two texels are taken off both cells: about
    // 0.195 / 0.394 = 0.495. Hence the wide tolerance.
    EXPECT_NEAR(three[1].width / three[0].width, 0.5f, 0.01f) << "the middle cell is about half as wide";
}

// Passes radians made from whole degrees, so the table can be read as camera pitches. The cases
// lie on both sides of the two bends in the curve: the fold of angles above 90 and the start of
// the tilt at 40.
TEST(TreeImposterLayout, BillboardFactorsFollowThePitch)
{
    struct Case
    {
        float degrees;
        float pitchFactor;
        float tiltFactor;
    };
    const float deg = 3.14159265358979f / 180.0f;
    const Case cases[] = {
        // Looking up by 10 degrees.
        {350.0f, 1.0f - std::cos(10.0f * deg), 0.1f},
        {60.0f, 0.5f, 0.352f},
        {0.0f, 0.0f, 0.1f},
        {39.0f, 1.0f - std::cos(39.0f * deg), 0.1f},
        {90.0f, 1.0f, 1.0f},
        // 40 + 50 x t with SmoothStep(t) below 0.1 keeps 0.1.
        {45.0f, 1.0f - std::cos(45.0f * deg), 0.1f},
    };
    for (const Case& c : cases)
    {
        float pitchFactor = 0.0f;
        float tiltFactor = 0.0f;
        TreeImposter::BillboardParamsForPitch(c.degrees * deg, pitchFactor, tiltFactor);
        EXPECT_NEAR(pitchFactor, c.pitchFactor, 1e-4f) << c.degrees;
        EXPECT_NEAR(tiltFactor, c.tiltFactor, 1e-4f) << c.degrees;
    }
    float pitchFactor = 0.0f;
    float tiltFactor = 0.0f;
    // The first case again with a written-out result: 350 folds to -10, and 1 - cos(10 degrees) is
    // 0.0152. The next check does the same for the 0.352 of the 60 degree case.
    TreeImposter::BillboardParamsForPitch(350.0f * deg, pitchFactor, tiltFactor);
    EXPECT_NEAR(pitchFactor, 0.0152f, 1e-4f);
    EXPECT_NEAR(TreeImposter::SmoothStep01(0.4f), 0.352f, 1e-6f);
}

namespace
{
    // Provides a terrain data with two tree kinds and a main camera that a test can turn. The
    // imposter is left to the test body, so it is destroyed before TearDown removes the database
    // it refers to.
    class TreeImposterTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // The base may have skipped the test, and then there is no device to create cameras
            // on. data stays null for TearDown.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            m_Cameras = std::make_unique<CameraTest::Cameras>();
            data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            // Neither kind has a prefab, so their records hold no materials and RenderPrototype
            // returns at once. An update then only clears the atlas, which is enough for counting
            // renderings.
            data->GetTreeDatabase().GetTreePrototypes() = {TreePrototype(), TreePrototype()};
            // The list was assigned directly, so the records the imposter reads have to be built
            // by hand.
            data->GetTreeDatabase().RefreshPrototypes();
            main = &m_Cameras->AddWithTransform();
        }
        void TearDown() override
        {
            if (data != nullptr)
                DestroyObjectImmediate(data);
            m_Cameras.reset();
            GLES20DeviceTest::TearDown();
        }

        // Takes degrees, while GetLastPitch returns radians. The roll stays 0, and the position is
        // untouched.
        void Turn(float pitchDegrees, float yawDegrees)
        {
            main->GetGameObject()->GetComponent<Transform>()->SetLocalEulerAngles(
                Vector3f(pitchDegrees, yawDegrees, 0.0f));
        }

        TerrainData* data = nullptr;
        Camera* main = nullptr;

    private:
        std::unique_ptr<CameraTest::Cameras> m_Cameras;
    };
} // namespace

// Follows one imposter through a fixed series of turns and a move, reading the render count after
// each update. The steps depend on each other, since each is compared with the view of the last
// rendering and the count carries on.
TEST_F(TreeImposterTest, AHiddenCameraRendersTheAtlasOnlyWhenTheMainCameraTurns)
{
    ASSERT_TRUE(TreeImposter::IsSupported()) << "the ES 2.0 device renders into textures with vertex programs";
    TreeImposter imposter(data->GetTreeDatabase());
    // Asserted together with the two pointers, because the checks after them use the camera and
    // the texture.
    ASSERT_TRUE(imposter.IsEnabled());
    ASSERT_NE(imposter.GetCamera(), nullptr);
    ASSERT_NE(imposter.GetTexture(), nullptr);
    EXPECT_STREQ(imposter.GetCamera()->GetGameObject()->GetName(), "Imposter Camera");
    EXPECT_EQ(imposter.GetCamera()->GetGameObject()->GetHideFlags(), 13u);
    EXPECT_STREQ(imposter.GetTexture()->GetName(), "Tree Imposter Texture");
    EXPECT_EQ(imposter.GetTexture()->GetHideFlags(), 4u);
    EXPECT_EQ(imposter.GetTexture()->GetWidth(), 512) << "two square cells: 514 is nearer 512";
    EXPECT_EQ(imposter.GetTexture()->GetHeight(), 256);
    EXPECT_EQ(imposter.GetCamera()->GetTargetTexture(), imposter.GetTexture());
    EXPECT_FALSE(imposter.GetCamera()->GetEnabled()) << "the render manager never renders it";
    EXPECT_EQ(imposter.GetRects().size(), 2u);
    // Infinity marks an atlas that was never rendered, so the first update can't be skipped
    // whatever the view is.
    EXPECT_TRUE(std::isinf(imposter.GetLastPitch()));

    Turn(20.0f, 30.0f);
    imposter.UpdateImposters(*main);
    EXPECT_EQ(imposter.GetRenderCount(), 1) << "never rendered before";
    EXPECT_NEAR(imposter.GetLastPitch(), 20.0f * 3.14159265f / 180.0f, 1e-4f);
    // The device surfaces exist after the first rendering. An update on a texture that lost them
    // renders again even without a turn.
    EXPECT_TRUE(imposter.GetTexture()->IsCreated());

    const struct
    {
        const char* what;
        float pitch, yaw;
        int32_t renders;
    } steps[] = {
        {"the same view", 20.0f, 30.0f, 1},
        {"a 0.05 degree turn keeps the atlas", 20.05f, 30.0f, 1},
        {"a 0.2 degree turn of the yaw renders it again", 20.0f, 30.2f, 2},
        {"and of the pitch", 20.2f, 30.2f, 3},
    };
    // The second step leaves the reference at 20 and 30 degrees, as it doesn't render. The third
    // is therefore measured from there: the pitch is back at 20 and only the yaw, off by 0.2,
    // passes the 0.1 degree limit.
    for (const auto& step : steps)
    {
        Turn(step.pitch, step.yaw);
        imposter.UpdateImposters(*main);
        EXPECT_EQ(imposter.GetRenderCount(), step.renders) << step.what;
    }
    main->GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(500.0f, 20.0f, -300.0f));
    imposter.UpdateImposters(*main);
    EXPECT_EQ(imposter.GetRenderCount(), 3) << "moving without turning never renders";
    imposter.Invalidate();
    EXPECT_TRUE(std::isinf(imposter.GetLastPitch()) && std::isinf(imposter.GetLastYaw()));
    // The view hasn't changed since the last rendering, so only the reset angles can cause this
    // one.
    imposter.UpdateImposters(*main);
    EXPECT_EQ(imposter.GetRenderCount(), 4) << "invalidated";

    int32_t cameraObject = 0;
    int32_t texture = 0;
    {
        // A second imposter on the same database, in its own scope so that its destructor runs
        // before the checks. The IDs are kept outside, because its pointers are of no use
        // afterwards.
        TreeImposter doomed(data->GetTreeDatabase());
        cameraObject = doomed.GetCamera()->GetGameObject()->GetInstanceID();
        texture = doomed.GetTexture()->GetInstanceID();
    }
    EXPECT_EQ(InstanceIDToObject(cameraObject), nullptr) << "the camera's object goes with the imposter";
    EXPECT_EQ(InstanceIDToObject(texture), nullptr) << "and the atlas";
    EXPECT_NE(imposter.GetCamera(), nullptr);
}

/*
 * Checks the particle quads, the depth sort and the renderer's own state without reading back a
 * drawn image. The ParticleQuadBuilderTest cases call the geometry functions directly with an
 * identity model-view, so a particle's position is already its camera-space position and depth is
 * -z. The ParticleRendererTest cases build a real emitter and renderer on one game object and look
 * at the flip-book, bounds, visibility and quad settings. Expected sizes mostly come from one
 * shared perspective, whose limit is 0.005 units for each unit of depth.
 */
#include "Runtime/Filters/Particles/ParticleRenderer.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Filters/Particles/ParticleTestSupport.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

namespace
{
    using ParticleTestSupport::MakeParticle;
    using ParticleTestSupport::ParticleSystemTest;

    // Gives each test a particle system with a renderer beside its emitter. AddRenderer has to run
    // before m_Emitter is used, as it fills the pointer in.
    class ParticleRendererTest : public ParticleSystemTest
    {
    protected:
        ParticleRenderer& AddRenderer()
        {
            EllipsoidParticleEmitter& emitter = AddSystem({"ParticleRenderer"});
            m_Emitter = &emitter;
            return RendererOf(emitter);
        }

        // Null until AddRenderer; the pointer only refers to the emitter and does not own it.
        ParticleEmitter* m_Emitter = nullptr;
    };

    /// The quad of one particle under identity model-view and the settings.
    std::vector<ParticleVertex> RendererQuads(const ParticleQuadSettings& settings,
                                              const std::vector<ParticleRecord>& particles)
    {
        // Four vertices for each particle, in the order top left, top right, bottom right, bottom
        // left for an unrotated billboard.
        std::vector<ParticleVertex> vertices(particles.size() * 4);
        BuildParticleQuads(settings, particles.data(), particles.size(), vertices.data());
        return vertices;
    }

    /// Perspective limits of a view 20 wide at its far plane 1000, at most a quarter of it.
    ParticleQuadSettings RendererPerspective()
    {
        ParticleQuadSettings settings;
        SetParticleSizeLimit(settings, 20.0f, 0.25f, 1000.0f, false);
        return settings;
    }
} // namespace

TEST(ParticleQuadBuilderTest, ABillboardIsLimitedToItsShareOfTheViewAtItsDepth)
{
    const ParticleQuadSettings settings = RendererPerspective();
    // 20 x 0.25 / 1000 x 10 = 0.05 at depth -10; at -1000 the limit is 5, above the size.
    const std::vector<ParticleVertex> quads =
        RendererQuads(settings, {MakeParticle(Vector3f(0, 0, -10)), MakeParticle(Vector3f(3, 4, -1000))});
    // The edge from corner 0 to 1 is the width, and from corner 3 to 0 the height; both must
    // shrink together.
    EXPECT_NEAR(quads[1].position.x - quads[0].position.x, 0.05f, 1e-6f);
    EXPECT_NEAR(quads[0].position.y - quads[3].position.y, 0.05f, 1e-6f);
    // Size 1 is below the limit of 5 here, so the corners lie half a unit either side of (3, 4).
    EXPECT_EQ(quads[4].position, Vector3f(2.5f, 4.5f, -1000));
    EXPECT_EQ(quads[5].position, Vector3f(3.5f, 4.5f, -1000));
    EXPECT_EQ(quads[6].position, Vector3f(3.5f, 3.5f, -1000));
    EXPECT_EQ(quads[7].position, Vector3f(2.5f, 3.5f, -1000));
    for (const ParticleVertex& vertex : quads)
        EXPECT_EQ(vertex.normal, Vector3f(0, 0, 1));
}

TEST(ParticleQuadBuilderTest, AnOrthographicCameraHasOneLimitAtEveryDepth)
{
    ParticleQuadSettings settings;
    SetParticleSizeLimit(settings, 20.0f, 0.25f, 1000.0f, true);
    std::vector<ParticleRecord> particles;
    for (float depth : {-1.0f, -10.0f, -500.0f})
    {
        particles.push_back(MakeParticle(Vector3f(0, 0, depth)));
        // Size 100 is over the limit at each of the depths, so the widths below show the limit and
        // not the size.
        particles.back().size = 100.0f;
    }
    const std::vector<ParticleVertex> quads = RendererQuads(settings, particles);
    // 20 x 0.25 = 5, with no division by the far plane and no factor of depth.
    for (size_t i = 0; i < particles.size(); ++i)
        EXPECT_FLOAT_EQ(quads[i * 4 + 1].position.x - quads[i * 4].position.x, 5.0f) << i;
}

TEST(ParticleQuadBuilderTest, WithoutAFlipBookEveryQuadSpansTheTexture)
{
    const std::vector<ParticleVertex> quads = RendererQuads(RendererPerspective(), {MakeParticle(Vector3f(0, 0, -5))});
    // v is 1 along the top edge, so the texture stands upright on the quad.
    EXPECT_EQ(quads[0].uv, Vector2f(0, 1));
    EXPECT_EQ(quads[1].uv, Vector2f(1, 1));
    EXPECT_EQ(quads[2].uv, Vector2f(1, 0));
    EXPECT_EQ(quads[3].uv, Vector2f(0, 0));
}

TEST(ParticleQuadBuilderTest, TheColourIsTheParticlesWithRedAndBlueSwappedWhenAsked)
{
    ParticleQuadSettings settings = RendererPerspective();
    std::vector<ParticleRecord> particles = {MakeParticle(Vector3f(0, 0, -5))};
    particles[0].color = ColorRGBA32(10, 20, 30, 40);
    EXPECT_EQ(RendererQuads(settings, particles)[2].color, ColorRGBA32(10, 20, 30, 40));
    settings.swapColorBytes = true;
    // Red and blue trade places while green and alpha stay, giving 30, 20, 10, 40 from 10, 20, 30,
    // 40.
    EXPECT_EQ(RendererQuads(settings, particles)[2].color, ColorRGBA32(30, 20, 10, 40));
}

TEST(ParticleQuadBuilderTest, ARestingStretchedParticleWithoutVelocityScaleHasNoLength)
{
    ParticleQuadSettings settings = RendererPerspective();
    settings.mode = static_cast<int>(ParticleRenderMode::Stretched);
    settings.velocityScale = 0.0f;
    // MakeParticle gives this particle no velocity, so there is no direction to stretch along and
    // the four corners fall on its centre.
    const std::vector<ParticleVertex> quads = RendererQuads(settings, {MakeParticle(Vector3f(1, 2, -5))});
    for (const ParticleVertex& vertex : quads)
        EXPECT_EQ(vertex.position, Vector3f(1, 2, -5));

    // Moving across the view, the quad runs from the particle back to its tail.
    std::vector<ParticleRecord> moving = {MakeParticle(Vector3f(1, 2, -5), Vector3f(1, 0, 0))};
    // At depth 5 the limit is 0.025, so size 0.01 passes unchanged and the length below depends on
    // the length scale alone.
    moving[0].size = 0.01f;
    const std::vector<ParticleVertex> stretched = RendererQuads(settings, moving);
    // Corner 0 is at the particle and corner 1 at the tail, which lies at smaller x because the
    // particle moves towards +x.
    EXPECT_NEAR(stretched[0].position.x - stretched[1].position.x, 0.02f, 1e-5f) << "length scale 2 x size";
}

TEST(ParticleQuadBuilderTest, AScreenStretchedParticleRunsForwardAlongItsVelocity)
{
    ParticleQuadSettings settings = RendererPerspective();
    settings.mode = static_cast<int>(ParticleRenderMode::ScreenStretched);
    std::vector<ParticleRecord> particles = {MakeParticle(Vector3f(0, 0, -5), Vector3f(0, 3, 0))};
    particles[0].size = 0.01f;
    const std::vector<ParticleVertex> quads = RendererQuads(settings, particles);
    // Corner 1 lies ahead of corner 0 along +y, the reverse of the Stretched mode, whose tail
    // trails behind. The length is 2 x 0.01, and the speed of 3 adds nothing to it.
    EXPECT_NEAR(quads[1].position.y - quads[0].position.y, 0.02f, 1e-5f);
    EXPECT_NEAR(quads[0].position.x - quads[3].position.x, -0.01f, 1e-6f) << "its width across the motion";
}

TEST(ParticleQuadBuilderTest, AVerticalBillboardWithAZeroAxisCollapsesToALine)
{
    ParticleQuadSettings settings = RendererPerspective();
    settings.mode = static_cast<int>(ParticleRenderMode::VerticalBillboard);
    // This is the axis FillQuadSettings produces when the camera looks straight down: no width,
    // with the height still along y.
    settings.planeA = Vector3f::zero;
    settings.planeB = Vector3f(0, 1, 0);
    const std::vector<ParticleVertex> quads = RendererQuads(settings, {MakeParticle(Vector3f(0, 0, -20))});
    EXPECT_EQ(quads[0].position, quads[1].position);
    EXPECT_EQ(quads[2].position, quads[3].position);
    EXPECT_GT(quads[0].position.y, quads[3].position.y);
}

TEST(ParticleQuadBuilderTest, TheFirstRotatedParticleSwitchesTheRestOfTheCall)
{
    // A horizontal square takes its limit half a diagonal nearer; a rotated one at its centre. A particle of
    // rotation 0 after a rotated one is drawn the rotated way, so its limit is the centre's.
    ParticleQuadSettings settings = RendererPerspective();
    settings.mode = static_cast<int>(ParticleRenderMode::HorizontalBillboard);
    std::vector<ParticleRecord> particles = {MakeParticle(Vector3f(0, 0, -40)), MakeParticle(Vector3f(0, 0, -40)),
                                             MakeParticle(Vector3f(0, 0, -40))};
    // The angle is far too small to move a corner by a visible amount, but it is not 0, which is
    // what makes the switch.
    particles[1].rotation = 1e-7f;
    const std::vector<ParticleVertex> quads = RendererQuads(settings, particles);
    const float before = quads[1].position.x - quads[0].position.x;
    const float after = quads[9].position.x - quads[8].position.x;
    // The centre's limit is 0.005 x 40 = 0.2. Half a diagonal, about 0.707, nearer it is about
    // 0.1965, a gap far above the tolerance of 1e-5.
    EXPECT_NEAR(before, 0.2f * (40.0f - kParticleHalfDiagonal) / 40.0f, 1e-5f);
    EXPECT_NEAR(after, 0.2f, 1e-5f);
}

TEST(ParticleQuadBuilderTest, ARotatedBillboardTurnsItsCorners)
{
    ParticleQuadSettings settings = RendererPerspective();
    // At depth 1000 the limit is 5, so size 1 is kept and the corners stay half a unit from each
    // axis.
    std::vector<ParticleRecord> particles = {MakeParticle(Vector3f(0, 0, -1000))};
    particles[0].rotation = kPI / 2.0f;
    const std::vector<ParticleVertex> quads = RendererQuads(settings, particles);
    // A quarter turn: the top left corner goes to the top right.
    EXPECT_NEAR(quads[0].position.x, 0.5f, 1e-6f);
    EXPECT_NEAR(quads[0].position.y, 0.5f, 1e-6f);
    // The opposite corner, bottom right before the turn, must end at the bottom left.
    EXPECT_NEAR(quads[2].position.x, -0.5f, 1e-6f);
}

TEST(ParticleQuadBuilderTest, FlipBookFramesFollowTheAge)
{
    struct FrameCase
    {
        float ratio;
        size_t frame;
    };
    // The ratio is the share of life left, so it runs from 1 down to 0. With 4 frames in total,
    // 0.75 gives (1 - 0.75) x 4 = 1, and 0 gives 4, which wraps to frame 0. Ratios outside 0 to 1
    // must still give a valid index.
    for (const FrameCase& c : {FrameCase{1.0f, 0}, FrameCase{0.75f, 1}, FrameCase{0.5f, 2}, FrameCase{0.25f, 3},
                               FrameCase{0.0f, 0}, FrameCase{2.0f, 0}, FrameCase{-1.0f, 0}})
        EXPECT_EQ(ParticleFrameIndex(c.ratio, 4.0f, 4), c.frame) << c.ratio;
    // (1 - 0.25) x 8 = 6, and 6 wraps to 2 in a book of 4 frames.
    EXPECT_EQ(ParticleFrameIndex(0.25f, 8.0f, 4), 2u) << "two cycles";
    // A NaN has no integer value to convert to, so frame 0 is expected.
    EXPECT_EQ(ParticleFrameIndex(std::numeric_limits<float>::quiet_NaN(), 4.0f, 4), 0u);
    EXPECT_EQ(ParticleFrameIndex(0.5f, 1e30f, 4), 0u) << "kept within 32 bits";
}

TEST(ParticleQuadBuilderTest, SortingOrdersFarthestFirstAndKeepsEqualDepthsInOrder)
{
    // Under the identity matrix the smallest z is the farthest. The two particles at -5 differ in
    // x, which shows whether their order was kept.
    ParticleArray particles = {MakeParticle(Vector3f(0, 0, -1)), MakeParticle(Vector3f(1, 0, -5)),
                               MakeParticle(Vector3f(0, 0, -3)), MakeParticle(Vector3f(2, 0, -5))};
    std::vector<float> depths;
    SortParticlesByDepth(particles, Matrix4x4f(), depths);
    const float xs[4] = {1, 2, 0, 0};
    const float zs[4] = {-5, -5, -3, -1};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(particles[i].position.x, xs[i]) << i;
        EXPECT_EQ(particles[i].position.z, zs[i]) << i;
    }
}

TEST(ParticleQuadBuilderTest, AReversedFullArraySortsLikeAStableSort)
{
    ParticleArray particles;
    // The nearest particles come first, so the input is in the opposite of the wanted order. The
    // whole-number division i / 3 puts three neighbours at each depth, and x keeps the starting
    // index.
    for (size_t i = 0; i < kMaxParticleCount; ++i)
    {
        // Reversed, with runs of equal depths told apart by x.
        particles.push_back(MakeParticle(Vector3f(static_cast<float>(i), 0, -static_cast<float>(i / 3))));
    }
    std::vector<size_t> order(particles.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // The expected order is worked out on indices before the sort below, which moves the particles
    // themselves. Ascending z means farthest first.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return particles[a].position.z < particles[b].position.z; });
    // Taken before the sort to show that the array was rearranged in its own storage and not
    // exchanged for another of a different capacity.
    const size_t capacity = particles.capacity();
    std::vector<float> depths;
    SortParticlesByDepth(particles, Matrix4x4f(), depths);
    for (size_t i = 0; i < particles.size(); ++i)
        ASSERT_EQ(particles[i].position.x, static_cast<float>(order[i])) << i;
    EXPECT_EQ(particles.capacity(), capacity) << "the emitter's reservation stays";
}

TEST_F(ParticleRendererTest, ResetGivesTheDefaultsAndTheRendererStartsHidden)
{
    ParticleRenderer& renderer = AddRenderer();
    EXPECT_EQ(renderer.GetRenderMode(), 0);
    EXPECT_EQ(renderer.GetLengthScale(), 2.0f);
    EXPECT_EQ(renderer.GetVelocityScale(), 0.0f);
    EXPECT_EQ(renderer.GetMaxParticleSize(), 0.25f);
    EXPECT_EQ(renderer.GetCameraVelocityScale(), 0.0f);
    EXPECT_EQ(renderer.GetUVAnimation().xTile, 1);
    EXPECT_EQ(renderer.GetUVAnimation().yTile, 1);
    EXPECT_EQ(renderer.GetUVAnimation().cycles, 1.0f);
    EXPECT_TRUE(renderer.GetUVFrames().empty());
    // No update has run on the renderer yet, so the hidden state from its constructor still holds.
    EXPECT_FALSE(renderer.GetVisibleFlag());
}

TEST_F(ParticleRendererTest, TwoByTwoTilesGiveFourFramesFromTheTopLeft)
{
    ParticleRenderer& renderer = AddRenderer();
    renderer.SetXTile(2);
    renderer.SetYTile(2);
    // v starts at the bottom, so the top row has y 0.5 and comes first, left before right.
    const std::vector<Rectf> expected = {Rectf(0, 0.5f, 0.5f, 0.5f), Rectf(0.5f, 0.5f, 0.5f, 0.5f),
                                         Rectf(0, 0, 0.5f, 0.5f), Rectf(0.5f, 0, 0.5f, 0.5f)};
    EXPECT_EQ(renderer.GetUVFrames(), expected);
    renderer.SetXTile(0);
    EXPECT_EQ(renderer.GetUVAnimation().xTile, 1);
    // The count of 0 was taken as 1, which leaves a grid of 1 x 2 and so two frames.
    EXPECT_EQ(renderer.GetUVFrames().size(), 2u);
    renderer.SetYTile(1);
    EXPECT_TRUE(renderer.GetUVFrames().empty()) << "one tile is no flip-book";

    const Rectf custom[3] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 0.5f, 0.5f), Rectf(0.5f, 0.5f, 0.5f, 0.5f)};
    // The grid is still 1 x 1, yet three frames are held: a given list does not have to match the
    // tiles.
    renderer.SetUVTiles(custom, 3);
    EXPECT_EQ(renderer.GetUVFrames().size(), 3u);
    // The pointer is valid and only the count is refused; the earlier three frames must go all the
    // same.
    renderer.SetUVTiles(custom, -1);
    EXPECT_TRUE(renderer.GetUVFrames().empty());
    renderer.SetCycles(-2.0f);
    EXPECT_EQ(renderer.GetUVAnimation().cycles, 0.0f);
}

TEST_F(ParticleRendererTest, AGridBeyondTheFrameCapLogsAndKeepsNoFlipBook)
{
    ParticleRenderer& renderer = AddRenderer();
    renderer.SetXTile(256);
    renderer.SetYTile(256);
    // 256 x 256 is exactly the cap, which is still allowed.
    EXPECT_EQ(renderer.GetUVFrames().size(), 65536u);
    // 257 x 256 = 65792 is just over the cap. The largest int times 256 does not fit 32 bits, so
    // that case needs the 64-bit product to be refused.
    for (int tiles : {257, 70000, std::numeric_limits<int>::max()})
    {
        // A new recorder for each tile count, so the single message expected below belongs to that
        // one SetXTile call.
        ScopedLogRecorder log;
        renderer.SetXTile(tiles);
        EXPECT_TRUE(renderer.GetUVFrames().empty()) << tiles;
        ASSERT_EQ(log.Messages().size(), 1u) << tiles;
        EXPECT_NE(log.Messages()[0].find("more than 65536 frames"), std::string::npos) << log.Messages()[0];
    }
}

TEST_F(ParticleRendererTest, CheckConsistencyClampsLoadedValues)
{
    ParticleRenderer& renderer = AddRenderer();
    // The setter stores the value as given, so -1 reaches CheckConsistency; SetCycles already
    // turns the NaN into 0 on the next line.
    renderer.SetMaxParticleSize(-1.0f);
    renderer.SetCycles(std::numeric_limits<float>::quiet_NaN());
    renderer.CheckConsistency();
    EXPECT_EQ(renderer.GetMaxParticleSize(), 0.0f);
    EXPECT_EQ(renderer.GetUVAnimation().cycles, 0.0f);

    // Loading applies the same.
    renderer.SetMaxParticleSize(-5.0f);
    // A negative size is set again first, so the 0 expected below has to come from AfterLoad.
    renderer.AfterLoad(AfterLoadMode::LoadedOnMainThread);
    EXPECT_EQ(renderer.GetMaxParticleSize(), 0.0f);
}

TEST_F(ParticleRendererTest, AModeOutsideTheSixReadsBackAndDrawsAsABillboard)
{
    ParticleRenderer& renderer = AddRenderer();
    renderer.SetRenderMode(9);
    EXPECT_EQ(renderer.GetRenderMode(), 9);
    ParticleQuadSettings billboard = RendererPerspective();
    ParticleQuadSettings unknown = billboard;
    unknown.mode = 9;
    // The particle moves, so a stretched mode chosen by mistake for 9 would give corners other
    // than the billboard's.
    std::vector<ParticleRecord> particles = {MakeParticle(Vector3f(1, 2, -30), Vector3f(4, 0, 0))};
    const std::vector<ParticleVertex> expected = RendererQuads(billboard, particles);
    const std::vector<ParticleVertex> drawn = RendererQuads(unknown, particles);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(drawn[i].position, expected[i].position) << i;
}

TEST_F(ParticleRendererTest, BoundsGrowByHalfTheDiagonalOfTheLargestParticle)
{
    ParticleRenderer& renderer = AddRenderer();
    // The two centres are 2 apart in x and equal in y and z, so before any growth the box is
    // centred on (2, 2, 3) with the extent (1, 0, 0).
    m_Emitter->EmitSingle(Vector3f(1, 2, 3), Vector3f(0, 0, 0), 1.0f, 5.0f, ColorRGBA32(), 0.0f, 0.0f);
    m_Emitter->EmitSingle(Vector3f(3, 2, 3), Vector3f(0, 0, 0), 1.0f, 5.0f, ColorRGBA32(), 0.0f, 0.0f);
    // Set by hand to 2, above the emitted size of 1, to show that the growth follows this field
    // and not the particles' own sizes.
    m_Emitter->GetInfo().maxParticleSize = 2.0f;
    // World space makes GetWorldAABB return the box as it is, with no transform in the numbers.
    m_Emitter->GetInfo().useWorldSpace = true;
    AABB bounds;
    renderer.GetWorldAABB(bounds);
    EXPECT_EQ(bounds.m_Center, Vector3f(2, 2, 3));
    const float grow = 2.0f * 0.70710677f;
    RendererTestSupport::ExpectVectorNear(bounds.m_Extent, Vector3f(1 + grow, grow, grow));

    // Stretched particles add their tails.
    renderer.SetRenderMode(static_cast<int>(ParticleRenderMode::Stretched));
    m_Emitter->GetParticles()[0].velocity = Vector3f(0, 1, 0);
    renderer.GetWorldAABB(bounds);
    // Size 1 at length scale 2 puts the first particle's tail 2 below its centre, at y 0, and the
    // box then grows around that by the same amount as before.
    RendererTestSupport::ExpectVectorNear(bounds.GetMin(), Vector3f(1 - grow, 0 - grow, 3 - grow));

    // A size beyond any float keeps the box finite, around the particles.
    m_Emitter->GetInfo().maxParticleSize = std::numeric_limits<float>::infinity();
    renderer.GetWorldAABB(bounds);
    EXPECT_TRUE(std::isfinite(bounds.m_Center.x) && std::isfinite(bounds.m_Extent.x));
    // The growth is cut to 1e18 a side, so the extent is huge but finite.
    EXPECT_GE(bounds.m_Extent.y, 1e17f);
}

TEST_F(ParticleRendererTest, TheRendererIsVisibleWhileItsEmitterHasParticles)
{
    ParticleRenderer& renderer = AddRenderer();
    // One step of 0.1 seconds is enough for the emitter to have particles and to queue the
    // renderer.
    Frame(*m_Emitter, 0.1f);
    EXPECT_TRUE(renderer.IsInUpdateList()) << "the emitter queues its renderer every step";
    // This works through the update list, where UpdateRenderer sets the visible flag from the
    // particle count.
    Renderer::UpdateAllDirtyRenderers();
    EXPECT_TRUE(renderer.GetVisibleFlag());
    m_Emitter->ClearParticles();
    // Queued by hand, since no emitter step runs after the clearing to do it.
    renderer.SetInUpdateList(true);
    Renderer::UpdateAllDirtyRenderers();
    EXPECT_FALSE(renderer.GetVisibleFlag());
}

TEST_F(ParticleRendererTest, AVerticalBillboardSeenStraightDownHasNoWidth)
{
    ParticleRenderer& renderer = AddRenderer();
    renderer.SetRenderMode(static_cast<int>(ParticleRenderMode::VerticalBillboard));
    CameraTest::Cameras cameras;
    Camera& camera = cameras.AddWithTransform();
    Transform& cameraTransform = *camera.GetGameObject()->GetComponent<Transform>();
    struct ViewCase
    {
        Quaternionf rotation;
        float axisLength;
    };
    // A quarter turn about x points the camera's forward down, to (0, -1, 0), parallel to the
    // upright axis, so the cross product is 0. The unturned camera looks along +z and gives a
    // width axis of length 1.
    for (const ViewCase& c :
         {ViewCase{AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI / 2.0f), 0.0f}, ViewCase{Quaternionf::identity, 1.0f}})
    {
        cameraTransform.SetRotation(c.rotation);
        ParticleQuadSettings settings;
        // The plane axes come from the camera's transform, not from the view matrix, so an
        // identity matrix serves for both cases.
        renderer.FillQuadSettings(settings, *m_Emitter, camera, Matrix4x4f());
        EXPECT_NEAR(Magnitude(settings.planeA), c.axisLength, 1e-6f);
        // The upright axis is the world's y in both cases; only the width axis depends on the
        // camera.
        EXPECT_EQ(settings.planeB, Vector3f(0, 1, 0));
    }
}

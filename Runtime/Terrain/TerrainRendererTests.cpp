/*
 * Checks which patches a terrain tile selects, how their edges join, and what it queues on the
 * camera. The fixture builds hilly terrains and runs the three render steps over one or more
 * tiles. Tests then read two results: the tile's own patch list, which stays until its next
 * selection, and the camera's queue of one-frame renderers, which grows until it is emptied. Tests
 * that render repeatedly therefore clear the queue between renders.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Used as a base-map distance that every finite patch distance falls below.
    constexpr float kFarAway = std::numeric_limits<float>::infinity();

    // The tags are inserted as they are, so callers supply the inner quotes.
    std::string PlainShader(const std::string& name, const std::string& tags)
    {
        return "Shader \"" + name + "\" { Properties { _MainTex (\"Base\", 2D) = \"white\" {} _Control (\"C\", 2D) = " +
               "\"red\" {} _Splat0 (\"0\", 2D) = \"white\" {} } SubShader { Tags { " + tags +
               " } Pass { Color (1,1,1,1) } } }";
    }

    // Owns the tiles and terrain data a test creates, so a test that stops at a failed ASSERT
    // still has them released in TearDown.
    class TerrainRendererTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            m_World->shaders.MakeFromText(PlainShader("Diffuse", "\"Queue\" = \"Geometry\""));
            m_World->shaders.MakeFromText(PlainShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
                                                      "\"SplatCount\" = \"4\" \"Queue\" = \"Geometry-100\""));
            m_World->shaders.MakeFromText(PlainShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass",
                                                      "\"SplatCount\" = \"4\" \"Queue\" = \"Geometry-99\""));
            camera = &m_World->AddCamera();
            camera->SetFov(60.0f);
            // Several tests put the camera at z = -4000; the far side of a 128 m tile is then
            // about 4128 m away, still within this far plane.
            camera->SetFar(5000.0f);
        }
        void TearDown() override
        {
            // The order follows who points to whom: queued renderers refer to the tiles' meshes,
            // tiles refer to terrain data, and the queue belongs to a camera of the world that the
            // base class tears down last.
            ClearQueued();
            renderers.clear();
            for (TerrainData* data : datas)
                DestroyObjectImmediate(data);
            RenderLoopTest::WorldTest::TearDown();
        }

        /// A 129 x 129 hilly terrain (three levels above the finest) of 128 x 20 x 128 m.
        TerrainData* Hills(int32_t resolution = 129)
        {
            TerrainData* data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            // Recorded at once, so TearDown destroys the data; tests must not destroy it
            // themselves.
            datas.push_back(data);
            Heightmap& heightmap = data->GetHeightmap();
            heightmap.SetResolution(resolution);
            // The size stays the same at every resolution: 129 samples give cells of 1 m, 257
            // samples cells of 0.5 m and one level more.
            heightmap.SetSize(Vector3f(128.0f, 20.0f, 128.0f));
            const int32_t side = heightmap.GetWidth();
            std::vector<float> values(static_cast<size_t>(side) * side);
            for (int32_t y = 0; y < side; ++y)
                for (int32_t x = 0; x < side; ++x)
                    values[static_cast<size_t>(y) * side + x] = 0.5f +
                                                                0.25f * std::sin(x * 0.37f) * std::cos(y * 0.23f) +
                                                                0.2f * std::sin(x * 0.05f + y * 0.07f);
            heightmap.SetHeights(0, 0, side, side, values.data(), false);
            return data;
        }

        // Each tile is held by its own pointer, so a returned reference stays valid when a later
        // call makes the vector grow.
        TerrainRenderer& Renderer(TerrainData* data, const Vector3f& position = Vector3f::zero,
                                  int32_t lightmapIndex = -1)
        {
            renderers.push_back(std::make_unique<TerrainRenderer>(data, position, lightmapIndex));
            return *renderers.back();
        }

        void PlaceCamera(const Vector3f& position)
        {
            camera->GetGameObject()->GetComponent<Transform>()->SetPosition(position);
        }

        /// The three steps for every tile, step by step, as the terrain component runs them.
        void Render(std::initializer_list<TerrainRenderer*> tiles, int32_t maxLod = 0, float pixelError = 5.0f,
                    float basemapDistance = 1000.0f)
        {
            // Each step finishes for all tiles before the next one starts, so a tile joined by
            // SetNeighbors does not meet a neighbour that is a step behind.
            for (TerrainRenderer* tile : tiles)
                tile->RenderStep1(*camera, maxLod, pixelError, basemapDistance);
            for (TerrainRenderer* tile : tiles)
                tile->RenderStep2();
            for (TerrainRenderer* tile : tiles)
                tile->RenderStep3(*camera, 0, true);
        }

        /// The patches' one-frame renderers go on the camera the tile was rendered for.
        int QueuedCount() const { return static_cast<int>(camera->GetIntermediateRenderers().GetRenderers().size()); }
        // Empties only the camera's queue. The tile's drawn patches, edge masks and meshes can
        // still be read afterwards.
        void ClearQueued() { ClearIntermediateRenderers(camera->GetIntermediateRenderers()); }

        /// Level of the drawn patch over every finest cell of the tile, [y][x].
        static std::vector<std::vector<int>> DrawnLevels(const TerrainRenderer& r)
        {
            // A cell here is one finest patch, so 3 levels give an 8 x 8 grid. Cells left at -1
            // were covered by no drawn patch.
            const int side = 1 << r.GetLevels();
            std::vector<std::vector<int>> levels(side, std::vector<int>(side, -1));
            for (int32_t index : r.GetDrawnPatches())
            {
                const TerrainRenderer::Patch& p = r.GetPatches()[index];
                // Patch coordinates count in patches of their own level. A level 2 patch at (1, 0)
                // spans 4 cells and fills columns 4 to 7 of rows 0 to 3.
                const int span = 1 << p.level;
                for (int y = p.y * span; y < (p.y + 1) * span; ++y)
                    for (int x = p.x * span; x < (p.x + 1) * span; ++x)
                    {
                        EXPECT_EQ(levels[y][x], -1) << "cell drawn twice";
                        levels[y][x] = p.level;
                    }
            }
            return levels;
        }

        // Belongs to the world; the fixture only points to it.
        Camera* camera = nullptr;
        std::vector<TerrainData*> datas;
        std::vector<std::unique_ptr<TerrainRenderer>> renderers;
    };
} // namespace

TEST_F(TerrainRendererTest, TheErrorFactorIsThePixelHeightOverTwicePixelErrorTimesTheHalfFieldOfViewsTangent)
{
    TerrainRenderer& r = Renderer(Hills());
    PlaceCamera(Vector3f(64.0f, 200.0f, -300.0f));
    const struct
    {
        float fov;
        float pixelError;
    } cases[] = {{60.0f, 5.0f}, {90.0f, 1.0f}, {30.0f, 8.0f}};
    for (const auto& c : cases)
    {
        camera->SetFov(c.fov);
        // The first step alone sets the factor, so nothing is drawn or queued in this test.
        r.RenderStep1(*camera, 0, c.pixelError, 1000.0f);
        // The 64 is the camera's height in pixels. At 90 degrees and a pixel error of 1 the
        // tangent is 1 and the factor 64 / 2 = 32; at 60 degrees and 5 it is about 11.09.
        const float expected = 64.0f / (2.0f * c.pixelError * std::tan(c.fov * 0.5f * 3.14159265f / 180.0f));
        EXPECT_NEAR(r.GetErrorFactor(), expected, expected * 1e-5f) << c.fov;
    }
}

TEST_F(TerrainRendererTest, AFarCameraDrawsOnlyTheRootWithTheBasemapOrWithEachSplatPassWhenNear)
{
    TerrainData* data = Hills();
    // Five layers at four per pass need two passes, the first pass and one add pass.
    data->GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(5));
    TerrainRenderer& r = Renderer(data);
    EXPECT_EQ(r.GetLevels(), 3);
    PlaceCamera(Vector3f(64.0f, 100.0f, -4000.0f));
    // The tile is about 4000 m away, beyond the 100 m limit, so the base map replaces the splat
    // passes and one renderer is enough.
    Render({&r}, 0, 5.0f, 100.0f);
    ASSERT_EQ(r.GetDrawnPatches().size(), 1u);
    EXPECT_EQ(r.GetPatches()[r.GetDrawnPatches()[0]].level, 3);
    EXPECT_EQ(QueuedCount(), 1);
    ClearQueued();

    // Now 4000 m is under the limit of 10000 m, so the same single patch is queued once per splat
    // pass.
    Render({&r}, 0, 5.0f, 10000.0f);
    ASSERT_EQ(r.GetDrawnPatches().size(), 1u);
    EXPECT_EQ(QueuedCount(), 2) << "first pass and one add pass";
}

TEST_F(TerrainRendererTest, TheLodLimitBoundsTheLevelsAndOneBelowZeroCountsAsZero)
{
    TerrainRenderer& r = Renderer(Hills());
    PlaceCamera(Vector3f(64.0f, 30.0f, 64.0f));
    const struct
    {
        int32_t maxLod;
        int expectedFinest;
        size_t expectedCount;
    } cases[] = {{3, 3, 1}, {7, 3, 1}, {2, 2, 4}, {0, 0, 64}, {-4, 0, 64}};
    // A limit of L leaves 4 to the power of 3 - L patches: 1 at level 3, 4 at level 2 and 64 at
    // level 0. A limit of 7 lies above the root and acts as 3.
    for (const auto& c : cases)
    {
        // An error of a thousandth of a pixel splits everything down to the limit.
        Render({&r}, c.maxLod, 0.001f);
        ClearQueued();
        // Starts above every level of this tile, so an empty selection leaves 99 and fails the
        // comparison.
        int finest = 99;
        for (int32_t index : r.GetDrawnPatches())
            finest = std::min(finest, r.GetPatches()[index].level);
        EXPECT_EQ(finest, c.expectedFinest) << c.maxLod;
        EXPECT_EQ(r.GetDrawnPatches().size(), c.expectedCount) << c.maxLod;
    }
}

TEST_F(TerrainRendererTest, PatchesAreDrawnDepthFirstWithChildrenInTheirOrder)
{
    TerrainRenderer& r = Renderer(Hills());
    PlaceCamera(Vector3f(64.0f, 30.0f, 64.0f));
    Render({&r}, 0, 0.001f);
    std::vector<int32_t> expected;
    // Rebuilds the expected order by recursion: at each level x advances before y. The list starts
    // with cells (0,0), (1,0), (0,1), (1,1), and goes on with (2,0), the first child of the next
    // parent.
    std::function<void(int, int, int)> walk = [&](int x, int y, int level)
    {
        if (level == 0)
        {
            expected.push_back(r.PatchIndex(x, y, 0));
            return;
        }
        walk(2 * x, 2 * y, level - 1);
        walk(2 * x + 1, 2 * y, level - 1);
        walk(2 * x, 2 * y + 1, level - 1);
        walk(2 * x + 1, 2 * y + 1, level - 1);
    };
    walk(0, 0, 3);
    EXPECT_EQ(r.GetDrawnPatches(), expected);
}

TEST_F(TerrainRendererTest, DrawnNeighboursNeverDifferByMoreThanOneLevelAlsoAcrossTiles)
{
    TerrainRenderer& west = Renderer(Hills(257));
    TerrainRenderer& east = Renderer(Hills(257), Vector3f(128.0f, 0.0f, 0.0f));
    // The first argument is the neighbour on the -x side and the third the one on the +x side.
    // Each tile is told about the other, since a link made on one tile is set for that tile only.
    west.SetNeighbors(nullptr, nullptr, &east, nullptr);
    east.SetNeighbors(&west, nullptr, nullptr, nullptr);
    // The positions cover a tile corner, a point 1 m from the seam at x = 128, the far end of the
    // east tile, a point near the z border, and one outside both tiles.
    const Vector3f positions[] = {{10.0f, 12.0f, 10.0f},
                                  {127.0f, 15.0f, 64.0f},
                                  {250.0f, 10.0f, 3.0f},
                                  {64.0f, 40.0f, 120.0f},
                                  {-20.0f, 5.0f, 64.0f}};
    for (const Vector3f& position : positions)
    {
        SCOPED_TRACE(position.x);
        PlaceCamera(position);
        Render({&west, &east}, 0, 1.0f);
        ClearQueued();
        const std::vector<std::vector<int>> a = DrawnLevels(west), b = DrawnLevels(east);
        const int side = static_cast<int>(a.size());
        // The two tiles side by side as one grid of finest cells.
        auto level = [&](int x, int y) { return x < side ? a[y][x] : b[y][x - side]; };
        // Guards against an empty success: if all patches had the same level, the comparisons
        // would hold without testing anything.
        bool sawDifference = false;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < 2 * side; ++x)
            {
                ASSERT_GE(level(x, y), 0) << "a hole at " << x << ", " << y;
                if (x + 1 < 2 * side)
                {
                    EXPECT_LE(std::abs(level(x, y) - level(x + 1, y)), 1) << x << ", " << y;
                    sawDifference |= level(x, y) != level(x + 1, y);
                }
                if (y + 1 < side)
                {
                    EXPECT_LE(std::abs(level(x, y) - level(x, y + 1)), 1) << x << ", " << y;
                }
            }
        EXPECT_TRUE(sawDifference) << "the case should mix levels";
    }
}

TEST_F(TerrainRendererTest, EdgeMasksStitchToCoarserNeighboursAndKeepUnjoinedBordersFull)
{
    TerrainRenderer& r = Renderer(Hills());
    // A camera low over one corner gives fine patches there and coarser ones further off, so there
    // are sides to stitch.
    PlaceCamera(Vector3f(5.0f, 12.0f, 5.0f));
    Render({&r}, 0, 1.0f);
    const std::vector<std::vector<int>> levels = DrawnLevels(r);
    const int side = static_cast<int>(levels.size());
    bool sawStitch = false;
    for (int32_t index : r.GetDrawnPatches())
    {
        const TerrainRenderer::Patch& p = r.GetPatches()[index];
        const int span = 1 << p.level;
        // One probe per side is enough. Patches lie on a grid aligned to their size, so a coarser
        // neighbour covers the whole side. A level 1 patch at x = 1 starts at cell 2 and probes
        // cells 1 and 4.
        const int x0 = p.x * span, y0 = p.y * span;
        // The finest cell just outside each side: left, right, top, bottom.
        const int probes[4][2] = {{x0 - 1, y0}, {x0 + span, y0}, {x0, y0 + span}, {x0, y0 - 1}};
        for (int d = 0; d < 4; ++d)
        {
            const int px = probes[d][0], py = probes[d][1];
            const bool outside = px < 0 || py < 0 || px >= side || py >= side;
            const bool coarser = !outside && levels[py][px] > p.level;
            // A set bit means a full edge, a cleared bit one stitched to a coarser neighbour. Bits
            // 0 to 3 stand for left, right, top and bottom; a patch with no coarser neighbour has
            // 15.
            EXPECT_EQ((p.edgeMask >> d) & 1, coarser ? 0 : 1) << "patch " << index << " side " << d;
            sawStitch |= coarser;
        }
        ASSERT_NE(p.mesh, nullptr);
        // 289 is 17 x 17: every patch has the same vertex count whatever its level or edge mask.
        EXPECT_EQ(p.mesh->GetVertexCount(), 289);
    }
    EXPECT_TRUE(sawStitch);
}

TEST_F(TerrainRendererTest, AnInfiniteBasemapDistanceMakesEveryPatchNearAndNearIsStrictlyLess)
{
    TerrainRenderer& r = Renderer(Hills());
    PlaceCamera(Vector3f(64.0f, 25.0f, 20.0f));
    Render({&r}, 0, 2.0f, kFarAway);
    for (int32_t index : r.GetDrawnPatches())
        EXPECT_TRUE(r.GetPatches()[index].near);
    // Drops the first render's queue, so that the second render starts from an empty one.
    ClearQueued();
    // A distance of 0: even the patch under the camera (distance 0) is not nearer than 0.
    Render({&r}, 0, 2.0f, 0.0f);
    for (int32_t index : r.GetDrawnPatches())
        EXPECT_FALSE(r.GetPatches()[index].near);
}

TEST_F(TerrainRendererTest, AStillCameraRebuildsNoMeshFromTheSecondFrameOn)
{
    TerrainRenderer& r = Renderer(Hills());
    PlaceCamera(Vector3f(30.0f, 20.0f, 30.0f));
    Render({&r}, 0, 2.0f);
    ClearQueued();
    const int32_t made = r.GetMeshesCreated();
    // The first frame makes one mesh per drawn patch. The counter is a running total, so any
    // rebuild in the frames below would raise it.
    EXPECT_EQ(static_cast<size_t>(made), r.GetDrawnPatches().size());
    for (int frame = 0; frame < 3; ++frame)
    {
        Render({&r}, 0, 2.0f);
        ClearQueued();
    }
    EXPECT_EQ(r.GetMeshesCreated(), made);
    // Moving far away keeps only the root's mesh: the others are destroyed, the root's made.
    PlaceCamera(Vector3f(64.0f, 100.0f, -5000.0f));
    Render({&r}, 0, 2.0f);
    int meshes = 0;
    // Goes over all patches, not just the drawn ones, so a mesh kept by a patch no longer drawn
    // would be counted.
    for (const TerrainRenderer::Patch& p : r.GetPatches())
        meshes += p.mesh != nullptr ? 1 : 0;
    EXPECT_EQ(meshes, 1);
}

TEST_F(TerrainRendererTest, ANewTerrainDataTakesEffectOnlyAtReloadAll)
{
    TerrainData* first = Hills();
    TerrainData* second = Hills(257);
    TerrainRenderer& r = Renderer(first);
    // Only the pointer changes here. The patches are still those built from the first terrain,
    // which stays alive in datas, so rendering goes on with 3 levels.
    r.SetTerrainData(second);
    EXPECT_EQ(r.GetTerrainData(), second);
    EXPECT_EQ(r.GetLevels(), 3);
    PlaceCamera(Vector3f(64.0f, 100.0f, -4000.0f));
    Render({&r});
    EXPECT_EQ(r.GetPatches()[r.GetDrawnPatches()[0]].level, 3);
    ClearQueued();
    // Rebuilds the patches from the new data: 256 cells in patches of 16 make 16 patches per side,
    // hence 4 levels.
    r.ReloadAll();
    EXPECT_EQ(r.GetLevels(), 4);
    Render({&r});
    EXPECT_EQ(r.GetPatches()[r.GetDrawnPatches()[0]].level, 4);
}

TEST_F(TerrainRendererTest, ANeighbourOfAnotherResolutionOrOneThatSelectedNothingCountsAsAbsent)
{
    TerrainRenderer& r = Renderer(Hills());
    // The same 128 m at 65 samples gives only 2 levels, so its patches do not match those of r
    // level for level.
    TerrainRenderer& coarse = Renderer(Hills(65), Vector3f(-128.0f, 0.0f, 0.0f));
    TerrainRenderer& idle = Renderer(Hills(), Vector3f(128.0f, 0.0f, 0.0f));
    r.SetNeighbors(&coarse, nullptr, &idle, nullptr);
    PlaceCamera(Vector3f(64.0f, 12.0f, 64.0f));
    // Only r selects: the idle tile's patches are all hidden, and forcing its ancestors stops at its root.
    Render({&r}, 0, 1.0f);
    // Without a drawn patch the loop below would check nothing.
    EXPECT_FALSE(r.GetDrawnPatches().empty());
    for (int32_t index : r.GetDrawnPatches())
    {
        const TerrainRenderer::Patch& p = r.GetPatches()[index];
        // Only column 0 touches the left border, where the coarse tile lies; bit 0 is the left
        // edge and must stay full.
        if (p.x == 0)
        {
            EXPECT_EQ(p.edgeMask & 1, 1) << "the coarser-resolution tile is no neighbour";
        }
    }
    for (const TerrainRenderer::Patch& p : idle.GetPatches())
        EXPECT_NE(p.state, TerrainRenderer::kDrawn);
}

TEST_F(TerrainRendererTest, ItsLightmapIndexReachesEveryDraw)
{
    ScopedLogRecorder log;
    const struct
    {
        int32_t given;
        int read;
        int reports;
    } cases[] = {{-1, -1, 0}, {0, 0, 0}, {255, -1, 0}, {17, 17, 0}, {256, -1, 1}, {-7, -1, 1}};
    PlaceCamera(Vector3f(64.0f, 100.0f, -4000.0f));
    for (const auto& c : cases)
    {
        // The index is given at construction, so each case needs a new tile; the terrain data is
        // made once and shared.
        TerrainRenderer& r = Renderer(datas.empty() ? Hills() : datas[0], Vector3f::zero, c.given);
        EXPECT_EQ(r.GetLightmapIndex(), c.given);
        // The recorder keeps messages from earlier cases, so only the increase is compared.
        const int before = log.Count("Lightmap index must be less than 256");
        Render({&r});
        EXPECT_EQ(log.Count("Lightmap index must be less than 256") - before, c.reports) << c.given;
        // Far away with a 1000 m base-map distance, the tile queues just its root, so entry 0 is
        // the whole draw.
        ASSERT_EQ(QueuedCount(), 1);
        EXPECT_EQ(camera->GetIntermediateRenderers().GetRenderers()[0]->GetLightmapIndex(), c.read) << c.given;
        ClearQueued();
    }
}

TEST_F(TerrainRendererTest, ATileDestroyedWhileItsPatchesAreQueuedLeavesThemDrawingNothing)
{
    renderers.push_back(std::make_unique<TerrainRenderer>(Hills(), Vector3f::zero, -1));
    PlaceCamera(Vector3f(64.0f, 30.0f, 64.0f));
    Render({renderers.back().get()}, 0, 2.0f);
    ASSERT_GT(QueuedCount(), 0);
    // The tile's patch meshes go with it; the renderers queued on them let them go instead of keeping stale pointers.
    renderers.pop_back();
    // The cast holds because only the tile's patches have been queued on this camera, as mesh
    // renderers.
    for (IntermediateRenderer* queued : camera->GetIntermediateRenderers().GetRenderers())
        EXPECT_EQ(static_cast<MeshIntermediateRenderer*>(queued)->GetMesh(), nullptr);
    // Renders with the mesh-less entries still queued, which must neither fail nor leave them
    // behind; the pool count then shows that each was given back.
    m_World->Frame();
    EXPECT_TRUE(camera->GetIntermediateRenderers().IsEmpty()) << "emptied by the camera's render";
    EXPECT_EQ(IntermediateRenderer::GetPoolElementsInUse(), 0);
}

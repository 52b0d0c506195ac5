// The detail renderer on the headless device: which patches a camera visits and draws, the cache of patch meshes
// across frames and reloads, the per-camera wave and distance values, the materials and the engine's own detail
// shaders drawing grass that faces the camera and sways.

#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Terrain/TerrainData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    std::string DetailShaderText(const char* file)
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/BuiltinResources/Shaders/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// The values of a property block by name: a float as one value, a vector as four.
    std::map<int32_t, std::vector<float>> BlockValues(const MaterialPropertyBlock& block)
    {
        std::map<int32_t, std::vector<float>> values;
        const uint8_t* data = block.GetData();
        size_t at = 0;
        while (at + 8 <= block.GetUsedBytes())
        {
            int32_t name = 0, kind = 0;
            std::memcpy(&name, data + at, 4);
            std::memcpy(&kind, data + at + 4, 4);
            const size_t count = kind == MaterialPropertyBlock::kFloatRecord ? 1 : (kind == 1 ? 4 : 16);
            std::vector<float> payload(count);
            std::memcpy(payload.data(), data + at + 8, count * 4);
            values[name] = payload;
            at += 8 + count * 4;
        }
        return values;
    }

    int32_t NameIndex(const char* name)
    {
        return FastPropertyName(name).index;
    }

    constexpr int kGrassLayer = 0;
    constexpr int kStoneLayer = 1;
    constexpr int kTuftLayer = 2;

    class DetailRendererTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            billboardShader = m_World->shaders.MakeFromText(DetailShaderText("TerrainDetails-GrassBillboard.shader"));
            m_World->shaders.MakeFromText(DetailShaderText("TerrainDetails-LitMesh.shader"));
            m_World->shaders.MakeFromText(DetailShaderText("TerrainDetails-GrassMesh.shader"));
            camera = &m_World->AddCamera();
            camera->SetFov(60.0f);
            camera->SetFar(500.0f);
            data = Meadow();
        }
        void TearDown() override
        {
            ClearIntermediateRenderers(camera->GetIntermediateRenderers());
            renderers.clear();
            for (Object* object : assets)
                DestroyObjectImmediate(object);
            if (stone != nullptr)
                DestroyGameObjectHierarchy(*stone);
            RenderLoopTest::WorldTest::TearDown();
        }

        Texture2D* Blade()
        {
            Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::Default);
            texture->InitTexture(4, 4, TexFormat::ARGB32, 0, 1);
            std::vector<ColorRGBA32> pixels(16, ColorRGBA32(60, 220, 40, 255));
            texture->SetPixels32(pixels.data(), 16, 0);
            texture->Apply();
            assets.push_back(texture);
            return texture;
        }

        /// A lit mesh prototype: a small upright square with normals, one material.
        DetailPrototype Stone()
        {
            stone = &CreateGameObject("Stone", {"Transform", "MeshFilter", "MeshRenderer"});
            Mesh* mesh = m_World->renderers.NewMesh();
            const Vector3f positions[4] = {{-0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}};
            const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
            const Vector2f uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            mesh->SetVertices(positions, 4);
            mesh->SetNormals(normals, 4);
            mesh->SetUV(uvs, 4);
            const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
            mesh->SetIndices16(indices, 6, 0, false);
            stone->GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            Material* material = static_cast<Material*>(Object::CreateByClassID(Material::kClassID));
            assets.push_back(material);
            auto* renderer = static_cast<Renderer*>(stone->FindComponentByClassID(Renderer::kClassID));
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(PPtr<Material>(material), 0);
            DetailPrototype prototype;
            prototype.usePrototypeMesh = 1;
            prototype.prototype = PPtr<Fenra::GameObject>(stone);
            prototype.renderMode = DetailDatabase::kVertexLitMesh;
            return prototype;
        }

        /// A flat 64 x 10 x 64 m terrain, 8 x 8 detail patches of 16 samples (8 m each), with billboard grass,
        /// lit stones and waving quads as layers 0, 1 and 2; nothing painted.
        TerrainData* Meadow()
        {
            TerrainData* terrain = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            assets.push_back(terrain);
            terrain->GetHeightmap().SetResolution(33);
            terrain->GetHeightmap().SetSize(Vector3f(64.0f, 10.0f, 64.0f));
            DetailPrototype grass;
            grass.prototypeTexture = PPtr<Texture2D>(Blade());
            grass.renderMode = DetailDatabase::kWavingBillboard;
            DetailPrototype tuft = grass;
            tuft.renderMode = DetailDatabase::kWavingMesh;
            DetailDatabase& details = terrain->GetDetailDatabase();
            details.SetDetailPrototypes({grass, Stone(), tuft});
            details.SetDetailResolution(128, 16);
            return terrain;
        }

        /// count on every sample of the patches [px0, px1] x [pz0, pz1].
        void Paint(int layer, int px0, int pz0, int px1, int pz1, int count)
        {
            const int w = (px1 - px0 + 1) * 16, h = (pz1 - pz0 + 1) * 16;
            const std::vector<int32_t> map(static_cast<size_t>(w) * h, count);
            data->GetDetailDatabase().SetLayer(px0 * 16, pz0 * 16, w, h, layer, map.data());
        }

        DetailRenderer& MakeRenderer(const Vector3f& position = Vector3f::zero, int32_t lightmapIndex = -1)
        {
            renderers.push_back(std::make_unique<DetailRenderer>(data, position, lightmapIndex));
            return *renderers.back();
        }

        void Place(Camera& c, const Vector3f& position, float pitchDegrees = 0.0f, float yawDegrees = 0.0f)
        {
            Transform* transform = c.GetGameObject()->GetComponent<Transform>();
            transform->SetPosition(position);
            transform->SetRotation(
                EulerToQuaternion(Vector3f(pitchDegrees, yawDegrees, 0.0f) * (3.14159265f / 180.0f)));
        }

        int Queued(Camera& c) const { return static_cast<int>(c.GetIntermediateRenderers().GetRenderers().size()); }

        /// The patch keys of a mode whose entries are visible.
        static std::vector<int32_t> VisibleKeys(const DetailRenderer& r, int mode)
        {
            std::vector<int32_t> keys;
            for (const auto& [key, entry] : r.GetPatchMeshes(mode))
                if (entry.visible)
                    keys.push_back(key);
            return keys;
        }

        static int GreenPixels(const std::vector<uint8_t>& rgba)
        {
            int count = 0;
            for (size_t i = 0; i + 3 < rgba.size(); i += 4)
                count += rgba[i + 1] > rgba[i] + 30 && rgba[i + 1] > rgba[i + 2] + 30 ? 1 : 0;
            return count;
        }

        Camera* camera = nullptr;
        Shader* billboardShader = nullptr;
        TerrainData* data = nullptr;
        Fenra::GameObject* stone = nullptr;
        std::vector<Object*> assets;
        std::vector<std::unique_ptr<DetailRenderer>> renderers;
    };
} // namespace

// A view distance of 0 still visits the camera's patch and its neighbours; of their meshes only the one whose
// bounds hold the camera passes the distance test. Near a border and outside the terrain the rectangle is clamped.
TEST_F(DetailRendererTest, AZeroViewDistanceVisitsThreeByThreePatchesAndTheRectangleIsClampedToTheGrid)
{
    Paint(kGrassLayer, 0, 0, 7, 7, 1);
    DetailRenderer& r = MakeRenderer();
    const struct
    {
        Vector3f position;
        float distance;
        int visited;
    } cases[] = {
        {Vector3f(28.0f, 0.5f, 28.0f), 0.0f, 9},     // in patch (3, 3), rounded to 4: columns and rows 3..5
        {Vector3f(1.0f, 0.5f, 30.0f), 0.0f, 6},      // the first column: 0..1 by 3..5
        {Vector3f(-200.0f, 0.5f, -200.0f), 0.0f, 1}, // far outside a corner: the corner patch alone
        {Vector3f(28.0f, 0.5f, 28.0f), 8.0f, 25},    // reach ceil(8 / 8) + 1 = 2
        {Vector3f(28.0f, 0.5f, 28.0f), 80.0f, 64},   // everything
    };
    for (const auto& c : cases)
    {
        Place(*camera, c.position, 90.0f);
        r.Render(*camera, c.distance, 0, 1.0f);
        EXPECT_EQ(r.GetVisitedPatchCount(), c.visited) << c.position.x << " " << c.distance;
        EXPECT_EQ(static_cast<int>(r.GetPatchMeshes(0).size()), c.visited) << "one entry per visited patch";
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }
    // Looking straight down from inside patch (3, 3)'s grass: its bounds hold the camera, its neighbours' do not.
    Place(*camera, Vector3f(28.0f, 0.5f, 28.0f), 90.0f);
    r.Render(*camera, 0.0f, 0, 1.0f);
    EXPECT_EQ(VisibleKeys(r, 0), std::vector<int32_t>{3 + 3 * 8});
    EXPECT_EQ(Queued(*camera), 1);
}

// Density is clamped: above 1 builds what 1 builds, below 0 builds nothing (the patch keeps empty entries).
TEST_F(DetailRendererTest, DensityAboveOneBuildsWhatOneBuildsAndBelowZeroBuildsNothing)
{
    Paint(kGrassLayer, 0, 0, 0, 0, 3);
    DetailDatabase& details = data->GetDetailDatabase();
    Mesh* full = details.CreatePatchMesh(0, 0, data->GetHeightmap().GetSize(), 0, 1.0f);
    ASSERT_NE(full, nullptr);
    const int fullVertices = full->GetVertexCount();
    DestroyObjectImmediate(full);
    Place(*camera, Vector3f(4.0f, 3.0f, -10.0f), 10.0f);
    const struct
    {
        float density;
        int vertices;
    } cases[] = {{1.5f, fullVertices}, {1.0f, fullVertices}, {-0.5f, 0}, {std::nanf(""), 0}};
    for (const auto& c : cases)
    {
        DetailRenderer& r = MakeRenderer();
        r.Render(*camera, 80.0f, 0, c.density);
        const DetailRenderer::PatchMesh& entry = r.GetPatchMeshes(0).at(0);
        EXPECT_TRUE(entry.built);
        EXPECT_EQ(entry.mesh != nullptr ? entry.mesh->GetVertexCount() : 0, c.vertices) << c.density;
        EXPECT_EQ(entry.empty, c.vertices == 0) << c.density;
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }
}

// Each mode's draws carry one property block with the six values; the lit meshes get no wave amount.
TEST_F(DetailRendererTest, EveryDrawCarriesTheWaveDistanceAndCameraValuesAndLitMeshesDoNotWave)
{
    for (int layer : {kGrassLayer, kStoneLayer, kTuftLayer})
        Paint(layer, 0, 0, 0, 0, 1);
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetWavingGrassAmount(0.75f);
    details.SetWavingGrassSpeed(0.5f);
    details.SetWavingGrassTint(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    const Vector3f terrainPosition(10.0f, 2.0f, -5.0f);
    DetailRenderer& r = MakeRenderer(terrainPosition);
    r.AdvanceWaveTime(true, 4.0f);
    EXPECT_FLOAT_EQ(r.GetWaveTime(), 0.5f * 4.0f * 0.05f);
    // The camera looks along +z from in front of patch (0, 0), level: right is +x, up is +y.
    Place(*camera, Vector3f(14.0f, 4.0f, -20.0f));
    r.Render(*camera, 50.0f, 5, 1.0f);
    const float waveTime = r.GetWaveTime();
    const std::vector<IntermediateRenderer*>& queued = camera->GetIntermediateRenderers().GetRenderers();
    ASSERT_EQ(queued.size(), 3u) << "one patch in each of the three modes";
    for (size_t i = 0; i < queued.size(); ++i)
    {
        const int mode = static_cast<int>(i);
        EXPECT_EQ(queued[i]->GetMaterial(0).Get(), r.GetMaterial(mode)) << "modes are drawn in order";
        EXPECT_EQ(queued[i]->GetLayer(), 5);
        ASSERT_NE(queued[i]->GetPropertyBlock(), nullptr);
        std::map<int32_t, std::vector<float>> values = BlockValues(*queued[i]->GetPropertyBlock());
        EXPECT_EQ(values[NameIndex("_maxDistanceSqr")], std::vector<float>{2500.0f});
        const std::vector<float> cameraPosition = values[NameIndex("_CameraPosition")];
        ASSERT_EQ(cameraPosition.size(), 4u);
        EXPECT_NEAR(cameraPosition[0], 4.0f, 1e-4f);
        EXPECT_NEAR(cameraPosition[1], 2.0f, 1e-4f);
        EXPECT_NEAR(cameraPosition[2], -15.0f, 1e-4f);
        EXPECT_FLOAT_EQ(cameraPosition[3], 1.0f / 2500.0f);
        const float amount = mode == DetailDatabase::kVertexLitMesh ? 0.0f : 0.75f * 6.0f;
        EXPECT_EQ(values[NameIndex("_WaveAndDistance")], (std::vector<float>{waveTime, 0.5f * 0.4f, amount, 2500.0f}))
            << mode;
        EXPECT_EQ(values[NameIndex("_WavingTint")], (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
        const std::vector<float> right = values[NameIndex("_CameraRight")];
        const std::vector<float> up = values[NameIndex("_CameraUp")];
        ASSERT_EQ(right.size(), 4u);
        ASSERT_EQ(up.size(), 4u);
        EXPECT_NEAR(right[0], 1.0f, 1e-5f);
        EXPECT_NEAR(right[1], 0.0f, 1e-5f);
        EXPECT_NEAR(up[1], 1.0f, 1e-5f);
        EXPECT_EQ(right[3], 0.0f);
        EXPECT_EQ(up[3], 0.0f);
        // Drawn at the terrain's position with the mesh in terrain space.
        EXPECT_EQ(queued[i]->GetMatrix().GetPosition(), terrainPosition);
    }
}

// A camera tilted down keeps the billboards upright within its own plane: up is its own up, right stays level.
TEST_F(DetailRendererTest, ATiltedCameraTurnsTheBillboardsWithinItsPlane)
{
    Paint(kGrassLayer, 0, 0, 0, 0, 1);
    DetailRenderer& r = MakeRenderer();
    Place(*camera, Vector3f(4.0f, 10.0f, -10.0f), 30.0f);
    r.Render(*camera, 80.0f, 0, 1.0f);
    ASSERT_EQ(Queued(*camera), 1);
    std::map<int32_t, std::vector<float>> values =
        BlockValues(*camera->GetIntermediateRenderers().GetRenderers()[0]->GetPropertyBlock());
    const std::vector<float> up = values[NameIndex("_CameraUp")];
    const std::vector<float> right = values[NameIndex("_CameraRight")];
    ASSERT_EQ(up.size(), 4u);
    EXPECT_NEAR(up[1], std::cos(30.0f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_NEAR(up[2], std::sin(30.0f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_NEAR(right[0], 1.0f, 1e-5f);
}

// The waving phase moves by strength x frame time x 0.05 on every Render while the application plays, and not at
// all while it does not.
TEST_F(DetailRendererTest, TheWavePhaseFollowsTheFrameTimeOnlyWhileTheApplicationPlays)
{
    data->GetDetailDatabase().SetWavingGrassStrength(0.8f);
    DetailRenderer& r = MakeRenderer();
    r.AdvanceWaveTime(false, 1.0f);
    EXPECT_EQ(r.GetWaveTime(), 0.0f) << "not playing";
    GetTimeManager().SetCaptureFramerate(20);
    GetTimeManager().Update();
    ASSERT_FLOAT_EQ(GetTimeManager().GetDeltaTime(), 0.05f);
    r.Render(*camera, 10.0f, 0, 1.0f);
    r.Render(*camera, 10.0f, 0, 1.0f);
    EXPECT_FLOAT_EQ(r.GetWaveTime(), 2.0f * 0.8f * 0.05f * 0.05f);
    EXPECT_EQ(r.GetFrameCount(), 2);
}

// Reloading the dirty patches drops only their meshes: the next Render rebuilds those and keeps every other mesh;
// a patch whose layer was removed is empty and gets no entry. Reloading all rebuilds everything.
TEST_F(DetailRendererTest, ReloadingDirtyPatchesRebuildsOnlyThoseAndReloadingAllRebuildsEverything)
{
    Paint(kGrassLayer, 0, 0, 3, 3, 2);
    DetailRenderer& r = MakeRenderer();
    Place(*camera, Vector3f(16.0f, 40.0f, 16.0f), 90.0f);
    r.Render(*camera, 80.0f, 0, 1.0f);
    ASSERT_EQ(r.GetMeshesBuilt(), 16);
    std::map<int32_t, PPtr<Mesh>> before;
    for (const auto& [key, entry] : r.GetPatchMeshes(0))
        before[key] = PPtr<Mesh>(entry.mesh);

    // Patch (1, 2) loses its grass, patch (2, 1) gets more; the database marks both dirty while it tells its users,
    // which is when the terrain component reloads.
    Paint(kGrassLayer, 1, 2, 1, 2, 0);
    Paint(kGrassLayer, 2, 1, 2, 1, 4);
    DetailDatabase& details = data->GetDetailDatabase();
    details.GetPatches()[1 + 2 * 8].dirty = true;
    details.GetPatches()[2 + 1 * 8].dirty = true;
    r.ReloadDirtyDetails();
    EXPECT_EQ(r.GetPatchMeshes(0).count(1 + 2 * 8), 0u);
    EXPECT_EQ(r.GetPatchMeshes(0).count(2 + 1 * 8), 0u);
    EXPECT_EQ(r.GetPatchMeshes(0).size(), 14u);
    details.ResetDirtyDetails();
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    r.Render(*camera, 80.0f, 0, 1.0f);
    EXPECT_EQ(r.GetMeshesBuilt(), 17) << "only patch (2, 1) was built again";
    EXPECT_EQ(r.GetPatchMeshes(0).count(1 + 2 * 8), 0u) << "an empty patch is not visited";
    for (const auto& [key, entry] : r.GetPatchMeshes(0))
    {
        if (key == 2 + 1 * 8)
            continue;
        EXPECT_EQ(PPtr<Mesh>(entry.mesh).GetInstanceID(), before[key].GetInstanceID()) << key;
    }
    EXPECT_EQ(r.GetPatchMeshes(0).at(2 + 1 * 8).mesh->GetVertexCount(), 16 * 16 * 4 * 4);
    EXPECT_EQ(before[2 + 1 * 8].Get(), nullptr) << "the dirty patch's old mesh was destroyed";

    r.ReloadAllDetails();
    for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
        EXPECT_TRUE(r.GetPatchMeshes(mode).empty());
    for (const auto& [key, mesh] : before)
        EXPECT_EQ(mesh.Get(), nullptr) << "destroyed with its entry";
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    r.Render(*camera, 80.0f, 0, 1.0f);
    EXPECT_EQ(r.GetMeshesBuilt(), 17 + 15);
}

// A patch with objects of one mode keeps one empty entry in each other mode: built once, never drawn, kept while
// the patch is visited. Entries of patches no longer visited go with their meshes.
TEST_F(DetailRendererTest, EmptyEntriesAreBuiltOnceAndNeverDrawnAndUnvisitedEntriesGoWithTheirMeshes)
{
    Paint(kTuftLayer, 0, 0, 0, 0, 1);
    Paint(kTuftLayer, 7, 7, 7, 7, 1);
    DetailRenderer& r = MakeRenderer();
    Place(*camera, Vector3f(4.0f, 3.0f, -6.0f), 10.0f);
    for (int frame = 0; frame < 3; ++frame)
    {
        r.Render(*camera, 10.0f, 0, 1.0f);
        EXPECT_EQ(Queued(*camera), 1) << "only the tufts draw";
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }
    EXPECT_EQ(r.GetMeshesBuilt(), 1);
    for (int mode : {DetailDatabase::kWavingBillboard, DetailDatabase::kVertexLitMesh})
    {
        ASSERT_EQ(r.GetPatchMeshes(mode).size(), 1u) << mode;
        const DetailRenderer::PatchMesh& entry = r.GetPatchMeshes(mode).at(0);
        EXPECT_TRUE(entry.built && entry.empty && !entry.visible);
        EXPECT_EQ(entry.mesh, nullptr);
        EXPECT_EQ(entry.lastUsed, 3);
    }
    const PPtr<Mesh> nearTufts(r.GetPatchMeshes(DetailDatabase::kWavingMesh).at(0).mesh);
    ASSERT_NE(nearTufts.Get(), nullptr);

    // To the far corner: the near patch is out of reach, its entries and mesh go.
    Place(*camera, Vector3f(60.0f, 3.0f, 50.0f), 10.0f);
    r.Render(*camera, 10.0f, 0, 1.0f);
    EXPECT_EQ(Queued(*camera), 1) << "the far tufts; the near ones were visible last frame but are not drawn";
    for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
    {
        EXPECT_EQ(r.GetPatchMeshes(mode).count(0), 0u) << mode;
        EXPECT_EQ(r.GetPatchMeshes(mode).count(7 + 7 * 8), 1u) << mode;
    }
    EXPECT_EQ(nearTufts.Get(), nullptr);
}

// A patch mesh outside the frustum is kept but not drawn, and one beyond the view distance neither.
TEST_F(DetailRendererTest, PatchesBehindTheCameraOrBeyondTheViewDistanceAreKeptButNotDrawn)
{
    Paint(kTuftLayer, 0, 0, 7, 0, 1);
    DetailRenderer& r = MakeRenderer();
    // In the middle of the first row, looking along +x: the patches behind are outside the frustum.
    Place(*camera, Vector3f(30.0f, 2.0f, 4.0f), 0.0f, 90.0f);
    r.Render(*camera, 80.0f, 0, 1.0f);
    EXPECT_EQ(r.GetPatchMeshes(DetailDatabase::kWavingMesh).size(), 8u);
    EXPECT_EQ(VisibleKeys(r, DetailDatabase::kWavingMesh), (std::vector<int32_t>{3, 4, 5, 6, 7}));
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    r.Render(*camera, 12.0f, 0, 1.0f);
    EXPECT_EQ(VisibleKeys(r, DetailDatabase::kWavingMesh), (std::vector<int32_t>{3, 4, 5}));
    EXPECT_EQ(Queued(*camera), 3);
}

// Without a billboard shader the device runs, mode 0 is neither built nor drawn, and what was built goes.
TEST_F(DetailRendererTest, ADeviceThatCannotRunTheBillboardShaderNeitherBuildsNorDrawsBillboards)
{
    Paint(kGrassLayer, 0, 0, 0, 0, 1);
    Paint(kTuftLayer, 0, 0, 0, 0, 1);
    DetailRenderer& r = MakeRenderer();
    Place(*camera, Vector3f(4.0f, 3.0f, -6.0f), 10.0f);
    r.Render(*camera, 20.0f, 0, 1.0f);
    ASSERT_EQ(Queued(*camera), 2);
    ASSERT_EQ(r.GetMeshesBuilt(), 2);
    const PPtr<Mesh> billboards(r.GetPatchMeshes(0).at(0).mesh);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());

    ASSERT_FALSE(billboardShader->SetScript(
        "Shader \"Hidden/TerrainEngine/Details/BillboardWavingDoublePass\" { SubShader { UsePass \"No/WHERE\" } "
        "Fallback Off }"));
    ASSERT_FALSE(billboardShader->IsSupported());
    r.Render(*camera, 20.0f, 0, 1.0f);
    EXPECT_EQ(Queued(*camera), 1) << "the tufts alone";
    EXPECT_TRUE(r.GetPatchMeshes(0).empty());
    EXPECT_EQ(billboards.Get(), nullptr);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());

    DetailRenderer& fresh = MakeRenderer();
    fresh.Render(*camera, 20.0f, 0, 1.0f);
    EXPECT_EQ(fresh.GetMeshesBuilt(), 1);
    EXPECT_TRUE(fresh.GetPatchMeshes(0).empty());
}

// Each camera has a renderer of its own, which queues its draws on that camera alone and counts them.
TEST_F(DetailRendererTest, EachCamerasRendererQueuesOnItsCameraAndCountsWhatItQueued)
{
    Paint(kGrassLayer, 0, 0, 1, 0, 1);
    Camera& other = m_World->AddCamera();
    other.SetFar(500.0f);
    DetailRenderer& forward = MakeRenderer();
    DetailRenderer& away = MakeRenderer();
    Place(*camera, Vector3f(8.0f, 3.0f, -6.0f), 10.0f);
    Place(other, Vector3f(8.0f, 3.0f, -6.0f), 0.0f, 180.0f);
    forward.Render(*camera, 40.0f, 0, 1.0f);
    away.Render(other, 40.0f, 0, 1.0f);
    EXPECT_EQ(forward.GetQueuedRendererCount(), 2);
    EXPECT_EQ(Queued(*camera), 2);
    EXPECT_EQ(away.GetQueuedRendererCount(), 0) << "the grass is behind the second camera";
    EXPECT_EQ(Queued(other), 0);
    ClearIntermediateRenderers(other.GetIntermediateRenderers());
}

// The lightmap index is 8 bits wide and reaches every draw; the materials come from the shaders by name, hidden,
// cut at 0.375, with the atlas as their texture; disposing destroys them and every mesh.
TEST_F(DetailRendererTest, MaterialsLightmapIndexAndDisposal)
{
    Paint(kGrassLayer, 0, 0, 0, 0, 1);
    DetailRenderer& r = MakeRenderer(Vector3f::zero, -1);
    EXPECT_EQ(r.GetLightmapIndex(), 255);
    r.SetLightmapIndex(300);
    EXPECT_EQ(r.GetLightmapIndex(), 44);
    r.SetLightmapIndex(3);
    const char* const names[] = {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                 "Hidden/TerrainEngine/Details/Vertexlit",
                                 "Hidden/TerrainEngine/Details/WavingDoublePass"};
    std::vector<PPtr<Material>> materials;
    for (int mode = 0; mode < DetailRenderer::kModeCount; ++mode)
    {
        Material* material = r.GetMaterial(mode);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(std::string(material->GetShader()->GetName()), names[mode]);
        EXPECT_EQ(material->GetHideFlags(), 13u);
        EXPECT_FLOAT_EQ(material->GetFloat(FastPropertyName("_Cutoff")), 0.375f);
        materials.emplace_back(material);
    }
    Place(*camera, Vector3f(4.0f, 3.0f, -6.0f), 10.0f);
    r.Render(*camera, 20.0f, 0, 1.0f);
    ASSERT_EQ(Queued(*camera), 1);
    EXPECT_EQ(camera->GetIntermediateRenderers().GetRenderers()[0]->GetLightmapIndex(), 3);
    Texture* atlas = data->GetDetailDatabase().GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    for (const PPtr<Material>& material : materials)
        EXPECT_EQ(material->GetTexture(FastPropertyName("_MainTex")), atlas);
    EXPECT_GT(DetailRenderer::GetCachePool().GetBlockCount(), 0u) << "the cache's nodes come from its pool";
    EXPECT_GE(DetailRenderer::GetCachePool().GetElementSize(), 40u);

    const PPtr<Mesh> mesh(r.GetPatchMeshes(0).at(0).mesh);
    ASSERT_NE(mesh.Get(), nullptr);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    renderers.clear();
    EXPECT_EQ(mesh.Get(), nullptr);
    for (const PPtr<Material>& material : materials)
        EXPECT_EQ(material.Get(), nullptr);
}

// A terrain without detail patches draws nothing and keeps what it cached; one without terrain data likewise.
TEST_F(DetailRendererTest, WithoutPatchesNothingIsDrawnAndTheCacheStays)
{
    Paint(kGrassLayer, 0, 0, 0, 0, 1);
    DetailRenderer& r = MakeRenderer();
    Place(*camera, Vector3f(4.0f, 3.0f, -6.0f), 10.0f);
    r.Render(*camera, 20.0f, 0, 1.0f);
    ASSERT_EQ(r.GetPatchMeshes(0).size(), 1u);
    ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    data->GetDetailDatabase().SetDetailResolution(0, 16);
    r.Render(*camera, 20.0f, 0, 1.0f);
    EXPECT_EQ(Queued(*camera), 0);
    EXPECT_EQ(r.GetPatchMeshes(0).size(), 1u);
    EXPECT_EQ(r.GetFrameCount(), 2);
}

// The engine's own detail shaders on the device: billboards face the camera from any side, fade beyond the view
// distance, and sway as the wave phase moves.
TEST_F(DetailRendererTest, BillboardGrassFacesTheCameraFromEverySideAndSwaysWithThePhase)
{
    Paint(kGrassLayer, 3, 3, 4, 4, 2);
    Light& sun = m_World->lights.Add(LightType::Directional, 0.5f);
    LightTest::Scene::TransformOf(sun).SetRotation(
        EulerToQuaternion(Vector3f(60.0f, 20.0f, 0.0f) * (3.14159265f / 180.0f)));
    // Still while the pictures are compared; the phase is moved by hand.
    DetailDatabase& details = data->GetDetailDatabase();
    details.SetWavingGrassStrength(0.0f);
    DetailRenderer& r = MakeRenderer();
    const auto shot = [&](float viewDistance)
    {
        r.Render(*camera, viewDistance, 0, 1.0f);
        m_World->Frame();
        return GLES20TestSupport::ReadPixels(*m_Device);
    };
    // From the south and from the east, 12 m away from the grass's centre and a little above it.
    Place(*camera, Vector3f(32.0f, 3.0f, 20.0f), 10.0f);
    const std::vector<uint8_t> south = shot(40.0f);
    Place(*camera, Vector3f(44.0f, 3.0f, 32.0f), 10.0f, -90.0f);
    const std::vector<uint8_t> east = shot(40.0f);
    const int green = GreenPixels(south);
    EXPECT_GT(green, 64 * 64 / 10);
    EXPECT_NEAR(GreenPixels(east), green, green / 3) << "the quads turn with the camera";

    // Every blade stands more than 3 m away: at a view distance of 3 m all have faded out.
    EXPECT_EQ(GreenPixels(shot(3.0f)), 0);

    const std::vector<uint8_t> before = shot(40.0f);
    EXPECT_EQ(shot(40.0f), before) << "a still phase draws the same picture";
    details.SetWavingGrassStrength(1.0f);
    r.AdvanceWaveTime(true, 20.0f);
    details.SetWavingGrassStrength(0.0f);
    const std::vector<uint8_t> after = shot(40.0f);
    EXPECT_NE(after, before) << "the tops moved";
    EXPECT_NEAR(GreenPixels(after), GreenPixels(before), GreenPixels(before) / 5) << "the same grass, swayed";
}

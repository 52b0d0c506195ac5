// The detail database: resolutions, painting layers into patches, prototype geometry and the atlas, the
// validation of read patches, and the patch meshes built from all of it.

#include "Runtime/Dynamics/PhysicsTestSupport.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
    /// Whether any patch was dirty while the users were told of a change.
    bool gDetailDirtySeen = false;
    // Set by a test that wants notices inspected; null makes the handler ignore them. It is global
    // because the handler is a plain function with no access to the fixture.
    TerrainData* gDetailWatched = nullptr;

    // Runs inside SetLayer's UpdateUsers call, while the dirty flags of that paint are still set.
    // The result is or-ed over patches and calls, so a test clears gDetailDirtySeen between
    // paints.
    void RecordDirtyPatches(Fenra::Component*, int32_t, MessageData&)
    {
        if (gDetailWatched == nullptr)
            return;
        DetailDatabase& details = gDetailWatched->GetDetailDatabase();
        for (int32_t py = 0; py < details.GetPatchCount(); ++py)
            for (int32_t px = 0; px < details.GetPatchCount(); ++px)
                gDetailDirtySeen = gDetailDirtySeen || details.IsPatchDirty(px, py);
    }

    class DetailDatabaseTest : public PhysicsTest::World
    {
    protected:
        void RegisterTestHandlers() override
        {
            MessageHandler::RegisterMessageHandler(Transform::kClassID, kTerrainChanged, &RecordDirtyPatches,
                                                   MessageData::kInt);
        }
        void SetUp() override
        {
            PhysicsTest::World::SetUp();
            data = ObjectTest::Create<TerrainData>(TerrainData::kClassID);
            assets.push_back(data);
            // With a 32-unit terrain and a detail resolution of 32, one sample is one world unit
            // wide, which the position checks use.
            data->GetHeightmap().SetResolution(33);
            data->GetHeightmap().SetSize(Vector3f(32.0f, 10.0f, 32.0f));
            details = &data->GetDetailDatabase();
            gDetailDirtySeen = false;
            gDetailWatched = nullptr;
        }
        void TearDown() override
        {
            // Cleared before the base tears the world down, so a notice sent meanwhile does not
            // lead the handler to data on its way out.
            gDetailWatched = nullptr;
            PhysicsTest::World::TearDown();
        }

        Texture2D* Texture(int side)
        {
            Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::Default);
            texture->InitTexture(side, side, TexFormat::ARGB32, 0, 1);
            std::vector<ColorRGBA32> pixels(static_cast<size_t>(side) * side, ColorRGBA32(40, 200, 30, 255));
            texture->SetPixels32(pixels.data(), static_cast<int>(pixels.size()), 0);
            assets.push_back(texture);
            return texture;
        }

        // A textured quad prototype. It can draw in the billboard and waving mesh modes, but has
        // no normals for the vertex-lit one.
        DetailPrototype Grass(int renderMode = DetailDatabase::kWavingBillboard)
        {
            DetailPrototype prototype;
            prototype.prototypeTexture = PPtr<Texture2D>(Texture(4));
            prototype.renderMode = renderMode;
            return prototype;
        }

        /// count everywhere over the rectangle.
        void Paint(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer, int32_t count)
        {
            const std::vector<int32_t> map(static_cast<size_t>(width) * height, count);
            details->SetLayer(x, y, width, height, layer, map.data());
        }

        std::vector<int32_t> Read(int32_t x, int32_t y, int32_t width, int32_t height, int32_t layer)
        {
            // Filled with zeros because GetLayer leaves cells alone when their patch lacks the
            // layer or they lie off the grid.
            std::vector<int32_t> map(static_cast<size_t>(width) * height, 0);
            details->GetLayer(x, y, width, height, layer, map.data());
            return map;
        }

        int32_t Objects(const Mesh* mesh, int32_t perObject)
        {
            // A null mesh is what CreatePatchMesh gives for a patch with nothing to draw, so it
            // counts as zero objects.
            return mesh == nullptr ? 0 : mesh->GetVertexCount() / perObject;
        }

        TerrainData* data = nullptr;
        DetailDatabase* details = nullptr;
    };
} // namespace

// The clamped sample count is the divisor: 1024 at 4 per patch becomes 1024 / 8 = 128, and at 5000
// it becomes 1024 / 1000 = 1. A remainder is dropped, as in 100 / 8 = 12, and 1000000000 / 9 is
// far above the cap of 512.
TEST_F(DetailDatabaseTest, TheSamplesPerPatchAreClampedBeforeThePatchCountIsDividedOutAndTheCountIsCapped)
{
    struct Case
    {
        int32_t resolution, perPatch, patches, samples;
    } const cases[] = {
        {1024, 16, 64, 16}, {1024, 4, 128, 8},  {1024, 0, 128, 8},       {100, 8, 12, 8},
        {-5, 16, 0, 16},    {10000, 8, 512, 8}, {1000000000, 9, 512, 9}, {1024, 5000, 1, 1000},
    };
    for (const Case& c : cases)
    {
        details->SetDetailResolution(c.resolution, c.perPatch);
        EXPECT_EQ(details->GetPatchCount(), c.patches) << c.resolution << " / " << c.perPatch;
        EXPECT_EQ(details->GetPatchSamples(), c.samples) << c.resolution << " / " << c.perPatch;
        EXPECT_EQ(details->GetPatches().size(), static_cast<size_t>(c.patches) * c.patches);
    }
}

TEST_F(DetailDatabaseTest, ZerosOverAPatchRemoveTheLayerThereAndValuesAreClampedToAByte)
{
    details->GetDetailPrototypes().assign(2, DetailPrototype());
    details->SetDetailResolution(32, 8);
    // Covers patches (0, 0) and (1, 0) of 8 by 8 samples. The read from x = 7 takes the last
    // column of one and the first of the other, so it crosses the border.
    Paint(0, 0, 16, 8, 1, 300);
    EXPECT_EQ(Read(7, 0, 2, 1, 1), (std::vector<int32_t>{255, 255}));
    int32_t layers[2] = {-1, -1};
    ASSERT_EQ(details->GetSupportedLayers(0, 0, 4, 4, layers), 1);
    EXPECT_EQ(layers[0], 1);

    Paint(0, 0, 8, 8, 1, 0);
    EXPECT_EQ(details->GetSupportedLayers(0, 0, 4, 4, nullptr), 0) << "patch (0, 0) no longer holds the layer";
    EXPECT_TRUE(details->IsPatchEmpty(0, 0));
    EXPECT_FALSE(details->IsPatchEmpty(1, 0));
    // Layer 0 is new to the patch: its block is added, receives the clamped 0 and is removed again
    // within the same call.
    Paint(0, 0, 1, 1, 0, -7);
    EXPECT_TRUE(details->IsPatchEmpty(0, 0)) << "a negative count is 0";
}

TEST_F(DetailDatabaseTest, OnlyAChangedDensityMarksItsPatchDirtyWhileTheUsersAreTold)
{
    details->GetDetailPrototypes().assign(1, DetailPrototype());
    details->SetDetailResolution(32, 8);
    Fenra::GameObject& user = NewObject("Terrain");
    data->AddUser(&user);
    gDetailWatched = data;

    Paint(3, 3, 2, 2, 0, 5);
    EXPECT_TRUE(gDetailDirtySeen) << "a new density";
    EXPECT_FALSE(details->IsPatchDirty(0, 0)) << "cleared once the users were told";
    gDetailDirtySeen = false;
    Paint(3, 3, 2, 2, 0, 5);
    EXPECT_FALSE(gDetailDirtySeen) << "the stored value again";
    Paint(3, 3, 2, 2, 0, 900);
    EXPECT_TRUE(gDetailDirtySeen) << "900 stores 255, a new value";
    gDetailDirtySeen = false;
    Paint(3, 3, 2, 2, 0, 256);
    EXPECT_FALSE(gDetailDirtySeen) << "256 stores 255 again";
}

TEST_F(DetailDatabaseTest, RectanglesAreClippedToTheGridWhereverTheyStart)
{
    details->GetDetailPrototypes().assign(1, DetailPrototype());
    details->SetDetailResolution(32, 8);
    // From (-2, -3), 4 x 5: only samples (0 ... 1, 0 ... 1) are on the grid, at map cells row 3.., col 2...
    std::vector<int32_t> map(20, 0);
    for (int32_t i = 0; i < 20; ++i)
        map[static_cast<size_t>(i)] = i + 1;
    // The map is 4 wide, so row 3, column 2 is cell 14 and holds 15; its right neighbour holds 16,
    // and the cells one row further hold 19 and 20. The samples around them were not painted and
    // stay 0.
    details->SetLayer(-2, -3, 4, 5, 0, map.data());
    EXPECT_EQ(Read(0, 0, 3, 3, 0), (std::vector<int32_t>{15, 16, 0, 19, 20, 0, 0, 0, 0}));

    // Beyond the grid on the right: nothing is written and nothing is read, not even the last column.
    Paint(40, 0, 4, 4, 0, 9);
    EXPECT_EQ(Read(31, 0, 1, 1, 0), (std::vector<int32_t>{0}));
    EXPECT_EQ(Read(40, 0, 2, 1, 0), (std::vector<int32_t>{0, 0}));
}

TEST_F(DetailDatabaseTest, LayerIndicesOutsideThePrototypesAndAZeroResolutionAreRefused)
{
    // The layer index is checked before the resolution, so the prototypes must exist for layer 0
    // to get as far as the resolution error.
    details->GetDetailPrototypes().assign(2, DetailPrototype());
    {
        ObjectTest::LogRecorder log;
        Paint(0, 0, 1, 1, 0, 1);
        EXPECT_EQ(log.CountContaining("Terrain has zero detail resolution"), 1u);
    }
    details->SetDetailResolution(32, 8);
    // 2 is one past the last prototype. -256 has a low byte of 0, so a test made after narrowing
    // to a byte would take it for layer 0.
    for (int32_t layer : {2, -1, -256})
    {
        ObjectTest::LogRecorder log;
        Paint(0, 0, 1, 1, layer, 1);
        std::vector<int32_t> map(1, 0);
        details->GetLayer(0, 0, 1, 1, layer, map.data());
        // One message comes from SetLayer and one from GetLayer.
        EXPECT_EQ(log.CountContaining("Detail index out of bounds in DetailDatabase.SetLayers"), 2u) << layer;
        EXPECT_TRUE(details->IsPatchEmpty(0, 0)) << layer;
    }
}

TEST_F(DetailDatabaseTest, ReadPatchesDropUnknownLayersAndGetFullCountBlocksReportedOnce)
{
    details->GetDetailPrototypes().assign(1, DetailPrototype());
    details->SetDetailResolution(16, 8);
    std::vector<DetailPatch>& patches = details->GetPatches();
    // Layer 3 has no prototype, and its 64 counts are followed by just 10 for layer 0. The second
    // block is padded to 64 first, then the first goes, which leaves ten sevens and 54 zeros.
    patches[0].layerIndices = {3, 0};
    patches[0].numberOfObjects.assign(64 + 10, 7);
    patches[1].layerIndices = {0};
    // Too many counts instead: 500 are cut to the 64 of one layer. Both patches are repaired, and
    // one message covers them.
    patches[1].numberOfObjects.assign(500, 2);
    ObjectTest::LogRecorder log;
    details->ValidateAfterRead();
    EXPECT_EQ(log.CountContaining("detail patches were inconsistent"), 1u);
    EXPECT_EQ(patches[0].layerIndices, std::vector<uint8_t>{0});
    ASSERT_EQ(patches[0].numberOfObjects.size(), 64u);
    EXPECT_EQ(patches[0].numberOfObjects[63], 0) << "the short second block was padded with zeros";
    EXPECT_EQ(patches[1].numberOfObjects.size(), 64u);

    // A patch list that does not match the count starts empty.
    patches.resize(3);
    // Three patches do not make the 2 by 2 grid, so the whole list is rebuilt and patch (1, 0)
    // loses the layer it still held. The reference stays good because the vector object itself is
    // refilled.
    details->ValidateAfterRead();
    EXPECT_EQ(details->GetPatches().size(), 4u);
    EXPECT_TRUE(details->IsPatchEmpty(1, 0));
}

TEST_F(DetailDatabaseTest, PrototypesWithoutTheirTextureOrWithTwoMaterialsDrawNothing)
{
    DetailPrototype bare;
    bare.renderMode = DetailDatabase::kWavingBillboard;
    DetailPrototype twoMaterials;
    twoMaterials.usePrototypeMesh = 1;
    Fenra::GameObject& tuft = NewObject("Tuft");
    auto* renderer = static_cast<Renderer*>(AddComponent(tuft, 23));
    AddComponent(tuft, MeshFilter::kClassID);
    ASSERT_NE(renderer, nullptr);
    renderer->SetMaterialCount(2);
    twoMaterials.prototype = PPtr<Fenra::GameObject>(&tuft);
    details->SetDetailPrototypes({Grass(), bare, twoMaterials});
    const std::vector<DetailPrototype>& prototypes = details->GetDetailPrototypes();
    EXPECT_EQ(prototypes[0].vertices.size(), 4u);
    EXPECT_TRUE(prototypes[1].vertices.empty());
    EXPECT_TRUE(prototypes[2].vertices.empty());
    EXPECT_TRUE(prototypes[2].triangles.empty());

    details->SetDetailResolution(32, 8);
    // Layer 0 stays unpainted, as its quad would draw in billboard mode and spoil the null check.
    // The counts of layers 1 and 2 are stored all the same; having no vertices, their prototypes
    // add nothing in these modes.
    for (int32_t layer : {1, 2})
        Paint(0, 0, 8, 8, layer, 3);
    for (int32_t mode : {0, 1, 2})
        EXPECT_EQ(details->CreatePatchMesh(0, 0, data->GetHeightmap().GetSize(), mode, 1.0f), nullptr) << mode;
}

TEST_F(DetailDatabaseTest, TheAtlasStartsSmallClampedAndHiddenAndIsPackedFromThePrototypeTextures)
{
    EXPECT_EQ(details->GetAtlasTexture(), nullptr);
    // An empty list still creates the atlas but skips packing, so the 2 by 2 size set at creation
    // can be seen.
    details->SetDetailPrototypes({});
    Texture2D* atlas = details->GetAtlasTexture();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetHideFlags(), 13);
    EXPECT_EQ(atlas->GetWrapMode(), 1);
    EXPECT_TRUE(atlas->HasMipMap());
    EXPECT_EQ(atlas->GetTextureFormat(), TexFormat::ARGB32);
    EXPECT_EQ(atlas->GetDataWidth(), 2);
    EXPECT_EQ(atlas->GetDataHeight(), 2);

    details->SetDetailPrototypes({Grass(), Grass()});
    EXPECT_EQ(details->GetAtlasTexture(), atlas) << "packed again into the same texture";
    EXPECT_GE(atlas->GetDataWidth() * atlas->GetDataHeight(), 32) << "two 4 x 4 textures";
    // Each quad's uvs now span its own rectangle of the atlas.
    const std::vector<Vector2f>& a = details->GetDetailPrototypes()[0].uvs;
    const std::vector<Vector2f>& b = details->GetDetailPrototypes()[1].uvs;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_LT(a[2].x - a[0].x, 1.0f);
    EXPECT_NE(a[0], b[0]);
    EXPECT_FALSE(details->ArePrototypesDirty());
}

TEST_F(DetailDatabaseTest, WithFullDensityEverySampleGetsItsCountHalfDensityFillsHalfTheDitherAndDensityIsClamped)
{
    details->SetDetailPrototypes({Grass()});
    details->SetDetailResolution(32, 8);
    const Vector3f size = data->GetHeightmap().GetSize();
    // Objects are the 64 samples times count times density, with density held to 0 to 1: 64 * 2 *
    // 0.5 = 64, and 1.5 acts as 1.
    struct Case
    {
        int32_t count;
        float density;
        int32_t objects;
    } const cases[] = {{1, 1.0f, 64}, {3, 1.0f, 192}, {1, 0.5f, 32}, {1, 0.0f, 0},
                       {2, 0.5f, 64}, {1, 1.5f, 64},  {1, -1.0f, 0}};
    for (const Case& c : cases)
    {
        Paint(0, 0, 8, 8, 0, c.count);
        int32_t vertices = 0, indices = 0;
        // The counting pass and the built mesh are checked against the same figures, 4 vertices
        // and 6 indices per quad, so that the two cannot drift apart.
        details->ComputePatchCounts(details->GetPatches()[0], 0, c.density, vertices, indices);
        EXPECT_EQ(vertices, c.objects * 4) << c.count << " at " << c.density;
        EXPECT_EQ(indices, c.objects * 6) << c.count << " at " << c.density;
        Mesh* mesh = details->CreatePatchMesh(0, 0, size, 0, c.density);
        EXPECT_EQ(Objects(mesh, 4), c.objects) << c.count << " at " << c.density;
        if (mesh != nullptr)
        {
            EXPECT_EQ(mesh->GetIndexCount(), static_cast<uint32_t>(c.objects * 6));
            DestroyObjectImmediate(mesh);
        }
    }
}

TEST_F(DetailDatabaseTest, RebuildingAPatchGivesIdenticalVerticesAndBillboardsShareTheirBasePoint)
{
    DetailPrototype grass = Grass();
    // Width 1 to 3 and height 0.5 to 1.5 keep the expected sizes simple: for noise t the half
    // width is (1 + 2t) / 2 = 0.5 + t, and the height is 0.5 + t too. With t = 0.25 both are 0.75.
    grass.minWidth = 1.0f;
    grass.maxWidth = 3.0f;
    grass.minHeight = 0.5f;
    grass.maxHeight = 1.5f;
    details->SetDetailPrototypes({grass});
    details->SetDetailResolution(32, 8);
    Paint(8, 8, 8, 8, 0, 2);
    const Vector3f size = data->GetHeightmap().GetSize();
    // Placement must follow from the patch and its inputs alone, so that a patch rebuilt later
    // keeps its grass where it was.
    Mesh* first = details->CreatePatchMesh(1, 1, size, 0, 1.0f);
    Mesh* second = details->CreatePatchMesh(1, 1, size, 0, 1.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetVertices(), second->GetVertices());
    EXPECT_EQ(first->GetColors(), second->GetColors());

    const std::vector<Vector3f>& positions = first->GetVertices();
    const std::vector<Vector4f>& tangents = first->GetTangents();
    ASSERT_EQ(tangents.size(), positions.size());
    for (size_t v = 0; v < positions.size(); v += 4)
    {
        // A billboard's four vertices share one base point. The corner is in the tangent: x is the
        // signed half width and y the height, 0 at the bottom, so v is bottom left and v + 2 top
        // right.
        EXPECT_EQ(positions[v], positions[v + 3]);
        EXPECT_EQ(positions[v + 1], positions[v + 2]);
        EXPECT_EQ(positions[v], positions[v + 1]);
        // Inside patch (1, 1): samples 8 ... 15 of 32 over a 32-unit terrain.
        EXPECT_GE(positions[v].x, 8.0f);
        EXPECT_LT(positions[v].x, 16.0f);
        EXPECT_LT(tangents[v].x, 0.0f);
        EXPECT_EQ(tangents[v].y, 0.0f);
        EXPECT_GT(tangents[v + 2].x, 0.0f);
        EXPECT_GT(tangents[v + 2].y, 0.0f);
        // Size follows the noise at the base point.
        const float t = PerlinNoiseNormalized(grass.noiseSpread * positions[v].x, grass.noiseSpread * positions[v].z);
        EXPECT_NEAR(tangents[v + 2].x, 0.5f + t, 1e-4f);
        EXPECT_NEAR(tangents[v + 2].y, 0.5f + t, 1e-4f);
    }
    EXPECT_NE(first->GetUV()[0], first->GetUV()[1]);
    // A quad's positions collapse to its base point, so bounds taken from them alone would leave
    // out its height.
    EXPECT_GT(first->GetBounds().GetMax().y, 0.5f) << "bounds widened by the quads' height";
    DestroyObjectImmediate(first);
    DestroyObjectImmediate(second);
}

TEST_F(DetailDatabaseTest, TintsLieBetweenTheDryAndHealthyColoursByTheNoise)
{
    DetailPrototype grass = Grass();
    grass.dryColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    grass.healthyColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    details->SetDetailPrototypes({grass});
    details->SetDetailResolution(32, 8);
    Paint(0, 0, 8, 8, 0, 1);
    Mesh* mesh = details->CreatePatchMesh(0, 0, data->GetHeightmap().GetSize(), 0, 1.0f);
    ASSERT_NE(mesh, nullptr);
    const std::vector<Vector3f>& positions = mesh->GetVertices();
    // Starts at 1, the top left corner of each quad; corner 0 has the darker 160 grey and would
    // not show the plain tint. For t = 0.25, red is 191.25 and green 63.75, and the tolerance of 1
    // takes up the rounding to bytes.
    for (size_t v = 1; v < positions.size(); v += 4)
    {
        // The top vertices carry the full tint (their prototype colour is white).
        const float t = PerlinNoiseNormalized(grass.noiseSpread * positions[v].x, grass.noiseSpread * positions[v].z);
        const ColorRGBA32 c = mesh->GetColors()[v];
        EXPECT_NEAR(c.r, (1.0f - t) * 255.0f, 1.0f);
        EXPECT_NEAR(c.g, t * 255.0f, 1.0f);
        EXPECT_EQ(c.b, 0);
    }
    DestroyObjectImmediate(mesh);
}

TEST_F(DetailDatabaseTest, NoPatchMeshExceedsFiftyThousandVerticesButALaterSmallerLayerStillFits)
{
    // A 24-vertex mesh prototype fills the patch; the 4-vertex quad after it still places a few.
    Fenra::GameObject& tuft = NewObject("Tuft");
    auto* renderer = static_cast<Renderer*>(AddComponent(tuft, 23));
    auto* filter = static_cast<MeshFilter*>(AddComponent(tuft, MeshFilter::kClassID));
    Material* material = static_cast<Material*>(Object::CreateByClassID(Material::kClassID));
    assets.push_back(material);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<Material>(material), 0);
    Mesh* shape = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
    assets.push_back(shape);
    shape->Reset();
    // The points coincide since the counts matter here, not the shape. No normals or colours are
    // set, so the extraction has to fill them in.
    std::vector<Vector3f> vertices(22, Vector3f(0.0f, 1.0f, 0.0f));
    std::vector<Vector2f> uvs(22, Vector2f(0.5f, 0.5f));
    std::vector<uint16_t> triangles;
    for (uint16_t i = 0; i + 2 < 22; ++i)
        triangles.insert(triangles.end(), {i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)});
    shape->SetVertices(vertices.data(), 22);
    shape->SetUV(uvs.data(), 22);
    shape->SetIndices16(triangles.data(), static_cast<uint32_t>(triangles.size()), 0, false);
    filter->SetSharedMesh(shape);
    DetailPrototype mesh;
    mesh.usePrototypeMesh = 1;
    mesh.prototype = PPtr<Fenra::GameObject>(&tuft);
    mesh.renderMode = DetailDatabase::kWavingMesh;
    // The quad uses the mesh mode so that both layers go into the same patch mesh; a billboard
    // layer would be left out of it.
    DetailPrototype quad = Grass(DetailDatabase::kWavingMesh);
    details->SetDetailPrototypes({mesh, quad});
    ASSERT_EQ(details->GetDetailPrototypes()[0].vertices.size(), 22u);
    EXPECT_EQ(details->GetDetailPrototypes()[0].normals[0], Vector3f(0.0f, 1.0f, 0.0f)) << "no normals: up";

    details->SetDetailResolution(32, 16);
    // 256 samples with 255 tufts ask for 65280 tufts, far more than fit in 50000 vertices, so the
    // limit decides how many are placed.
    Paint(0, 0, 16, 16, 0, 255);
    Paint(0, 0, 16, 16, 1, 255);
    int32_t vertexCount = 0, indexCount = 0;
    details->ComputePatchCounts(details->GetPatches()[0], DetailDatabase::kWavingMesh, 1.0f, vertexCount, indexCount);
    // 50000 / 22 = 2272 tufts leave 16 vertices: four quads.
    EXPECT_EQ(vertexCount, 2272 * 22 + 4 * 4);
    // The total is 49984 + 16 = 50000, exactly the limit, which is allowed. Objects are placed
    // whole: a further tuft would need 22 vertices where 16 are left.
    EXPECT_LE(vertexCount, DetailDatabase::kMaxPatchVertices);
    Mesh* built = details->CreatePatchMesh(0, 0, data->GetHeightmap().GetSize(), DetailDatabase::kWavingMesh, 1.0f);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetVertexCount(), vertexCount);
    EXPECT_EQ(built->GetIndexCount(), static_cast<uint32_t>(indexCount));
    DestroyObjectImmediate(built);
}

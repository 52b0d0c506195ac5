// The terrain importer inside a whole build: greyscale PNG heightmaps become terrain data with the engine's own
// levels, patch errors and height ranges, measured with the scale given beside the import.

#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    using ContentTest::LoadedObjectFile;

    /// A side x side greyscale PNG whose pixel (column c, row r from the top) is f(c, r).
    template <class Value> std::vector<uint8_t> TerrainHeightPNG(int side, int depth, Value f, int colorType = 0)
    {
        ImageFileTest::PNGFile file;
        file.width = side;
        file.height = side;
        file.bitDepth = depth;
        file.colorType = colorType;
        // An RGB picture repeats the same value in its three channels; other colour types get one
        // sample per pixel.
        const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
        // Rows on the outside and columns inside give the order in which a PNG stores its pixels,
        // so f sees r = 0 for the top row.
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                for (int k = 0; k < channels; ++k)
                    file.samples.push_back(static_cast<uint16_t>(f(c, r)));
        return ImageFileTest::WritePNG(file);
    }

    class TerrainDataImporterTest : public ::testing::Test
    {
    protected:
        // Classes are created through the registry, so it has to be running before a test builds
        // or loads anything.
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // Writes a one-scene project with the terrain as object 2, then builds the whole data
        // folder. The given text is pasted after the import line, so it must be indented by four
        // spaces and end with a line break. It may also go on to list further objects.
        bool Build(const std::string& fields, const std::vector<uint8_t>& png)
        {
            const std::string scene = "objects:\n  - class: TerrainData\n    id: 2\n    m_Name: \"Hills\"\n"
                                      "    import: Terrain/Hills.png\n" +
                                      fields;
            ContentTest::WriteTree(sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            sources.Write("Terrain/Hills.png", std::string(png.begin(), png.end()));
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            // A test may build several times, so each build starts with empty diagnostics and its
            // messages are not mixed with earlier ones.
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            CommitReport report;
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        // Takes the first object in the file's table that loads as terrain data, so a test need
        // not know its path ID. Null when there is none, which the tests check before using it.
        static TerrainData* FindTerrain(const LoadedObjectFile& file)
        {
            for (const ObjectTableEntry& entry : file.File().GetObjectTable())
                if (TerrainData* terrain = file.Get<TerrainData>(entry.pathID))
                    return terrain;
            return nullptr;
        }

        // The folder lasts for the whole test, so a picture written before Build, such as the
        // alpha texture's, is still there when the build runs.
        TemporaryFolder sources;
        TemporaryFolder data;
        BuildDiagnostics diagnostics;
    };
} // namespace

TEST_F(TerrainDataImporterTest, A16BitPictureBecomesHeightsWithNorthUpAndTheGivenScale)
{
    // Column c rises along x; the top row (r = 0) is the far edge y = 32; one bright pixel at the top left.
    const auto png = TerrainHeightPNG(33, 16, [](int c, int r) { return c == 0 && r == 0 ? 65535 : c * 1000; });
    // The scale differs on each axis, so a swapped or dropped component would show in the
    // comparison below.
    ASSERT_TRUE(Build("    m_Heightmap: {m_Scale: {x: 2, y: 50, z: 3}}\n", png)) << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");
    const LoadedObjectFile mainData(data / "mainData");
    TerrainData* terrain = FindTerrain(mainData);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(std::string(terrain->GetName()), "Hills");
    const Heightmap& heightmap = terrain->GetHeightmap();
    EXPECT_EQ(heightmap.GetWidth(), 33);
    // The 32 cells of a side make 2 x 2 patches at the finest level and one patch above them,
    // hence level 1 and the five patches expected further down.
    EXPECT_EQ(heightmap.GetLevels(), 1);
    EXPECT_EQ(heightmap.GetScale(), Vector3f(2.0f, 50.0f, 3.0f));
    EXPECT_EQ(heightmap.GetRawHeight(0, 32), 32766) << "the top-left pixel is the north-west sample";
    // The near corner of the same column is dark. If the rows were not turned over, the bright
    // pixel would land here.
    EXPECT_EQ(heightmap.GetRawHeight(0, 0), 0);
    // Also tells the axes apart: the ramp gives 5000 in column 5, while a grid with x and y
    // swapped would hold column 7's value, which maps to 3500.
    EXPECT_EQ(heightmap.GetRawHeight(5, 7), 2500) << "round(5000 x 32766 / 65535)";
    EXPECT_EQ(heightmap.GetRawHeight(31, 0), 15499) << "round(31000 x 32766 / 65535) = 15499.3";
    // The errors and ranges are the engine's: level 1 misses nothing on a ramp but the bright corner.
    EXPECT_EQ(heightmap.GetPatchCount(), 5);
    // Minimum and maximum lie in pairs, so 2 x index + 1 is the maximum. The patch is the far one
    // in y, which holds the sample at y = 32; the highest sample, 32766, counts as 1.
    EXPECT_NEAR(heightmap.GetMinMaxPatchHeights()[2 * heightmap.PatchIndex(0, 1, 0) + 1], 1.0f, 1e-6f)
        << "the bright corner";
    // The finest level shows every sample, so it has no error.
    EXPECT_EQ(heightmap.GetPatchError(0, 0, 0), 0.0f);
    EXPECT_GT(heightmap.GetPatchError(0, 0, 1), 0.0f);
    // The y scale is 50, so the error has to stay below the terrain's full height.
    EXPECT_LT(heightmap.GetPatchError(0, 0, 1), 50.0f);
}

TEST_F(TerrainDataImporterTest, An8BitPictureMapsItsFullRangeToTheHighestSample)
{
    // The value depends on the column alone, so row 10 in the checks below is an arbitrary choice.
    // Columns 64, 1 and 2 give the highest grey, the lowest above zero and a middle one.
    const auto png = TerrainHeightPNG(65, 8, [](int c, int) { return c == 64 ? 255 : c == 1 ? 1 : 128; });
    // No scale is given beside the import, which leaves the class's default to be checked at the
    // end.
    ASSERT_TRUE(Build("", png)) << diagnostics.FormatAll();
    const LoadedObjectFile mainData(data / "mainData");
    TerrainData* terrain = FindTerrain(mainData);
    ASSERT_NE(terrain, nullptr);
    const Heightmap& heightmap = terrain->GetHeightmap();
    EXPECT_EQ(heightmap.GetWidth(), 65);
    EXPECT_EQ(heightmap.GetRawHeight(64, 10), 32766);
    EXPECT_EQ(heightmap.GetRawHeight(1, 10), 128) << "round(32766 / 255) = 128.49";
    EXPECT_EQ(heightmap.GetRawHeight(2, 10), 16447) << "round(128 x 32766 / 255) = 16447.1";
    EXPECT_EQ(heightmap.GetScale(), Vector3f(1.0f, 1.0f, 1.0f)) << "the class's default";
}

TEST_F(TerrainDataImporterTest, ColourPicturesAndOtherSidesAreErrorsThatNameTheNearestSide)
{
    // Each picture breaks one rule. The colour picture has a valid side of 33, so only its colour
    // type can be refused, and the last case has nine bytes, so it fails on the signature and not
    // on its length. For 100, the side 129 is 29 away and 65 is 35 away.
    const struct
    {
        const char* name;
        std::vector<uint8_t> png;
        const char* message;
    } cases[] = {
        {"side 100", TerrainHeightPNG(100, 8, [](int, int) { return 0; }), "the nearest is 129"},
        {"side 32", TerrainHeightPNG(32, 16, [](int, int) { return 0; }), "side is 32"},
        {"colour",
         TerrainHeightPNG(
             33, 8, [](int, int) { return 0; }, PNG_COLOR_TYPE_RGB),
         "greyscale"},
        {"not a picture", std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}, "not a PNG"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(Build("", c.png));
        // Looks for part of the message only, so the wording around it can change without breaking
        // the test.
        EXPECT_NE(diagnostics.FormatAll().find(c.message), std::string::npos) << diagnostics.FormatAll();
    }
}

namespace
{
    /// A side x side RGBA PNG painted one weight per channel.
    std::vector<uint8_t> AlphaMapPNG(int side)
    {
        ImageFileTest::PNGFile file;
        file.width = side;
        file.height = side;
        file.bitDepth = 8;
        file.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        // Each pixel puts the full weight on the first channel and none on the other three.
        for (int i = 0; i < side * side; ++i)
            for (uint16_t channel : {255, 0, 0, 0})
                file.samples.push_back(channel);
        return ImageFileTest::WritePNG(file);
    }
} // namespace

TEST_F(TerrainDataImporterTest, AnAlphaTextureOfAnotherSizeThanTheAlphaMapIsAnErrorNamingBoth)
{
    const auto heights = TerrainHeightPNG(33, 8, [](int, int) { return 0; });
    // The text ends the terrain's fields and then opens a second object: texture 3, which the
    // terrain names as its alpha texture. The resolution stays at 64 while the picture's side
    // changes.
    const std::string splat = "    m_SplatDatabase:\n      m_AlphaTextures: [3]\n      m_AlphamapResolution: 64\n"
                              "  - class: Texture2D\n    id: 3\n    m_Name: \"Splat-Alpha\"\n"
                              "    import: Terrain/Splat-Alpha.png\n";
    for (const int side : {32, 64})
    {
        SCOPED_TRACE(side);
        const auto alpha = AlphaMapPNG(side);
        // Written before the build, because Build itself writes only the scene, the settings and
        // the heightmap.
        sources.Write("Terrain/Splat-Alpha.png", std::string(alpha.begin(), alpha.end()));
        const bool built = Build(splat, heights);
        // The matching size is the control: with everything else equal it builds without a
        // message, so the failure at 32 comes from the size alone.
        if (side == 64)
        {
            EXPECT_TRUE(built) << diagnostics.FormatAll();
            EXPECT_EQ(diagnostics.FormatAll(), "");
            continue;
        }
        EXPECT_FALSE(built);
        const std::string message = diagnostics.FormatAll();
        // The message must name the field with its index as well as both sizes.
        EXPECT_NE(message.find("m_SplatDatabase.m_AlphaTextures[0]"), std::string::npos) << message;
        EXPECT_NE(message.find("the alpha texture 3 'Splat-Alpha' is 32 x 32, but the alpha map resolution is 64 x 64"),
                  std::string::npos)
            << message;
    }
}

namespace
{
    // Adds the in-place form of the import, with a detail grid for the maps to paint. It keeps the
    // commit report too, so a test can ask what a build rewrote.
    class TerrainDetailImportTest : public TerrainDataImporterTest
    {
    protected:
        /// A list element names every field.
        static std::string Prototype(int renderMode, float minWidth)
        {
            return "{prototype: 0, prototypeTexture: 0, minWidth: " + std::to_string(minWidth) +
                   ", maxWidth: 2, minHeight: 1, maxHeight: 2, noiseSpread: 10, bendFactor: 1, "
                   "healthyColor: {r: 0.2, g: 0.9, b: 0.1, a: 1}, dryColor: {r: 0.8, g: 0.7, b: 0.1, a: 1}, "
                   "lightmapFactor: 1, renderMode: " +
                   std::to_string(renderMode) + ", usePrototypeMesh: 0}";
        }
        /// Two prototypes over a 32-sample grid (2 x 2 patches of 16), imported in place with the given files.
        bool BuildInPlace(const std::string& import,
                          const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
        {
            // The import is a YAML map inside the scene instead of a path. The two prototypes
            // differ in render mode and minimum width, so their order can be told after the build.
            const std::string scene =
                "objects:\n  - class: TerrainData\n    id: 2\n    m_Name: \"Meadow\"\n    import: " + import +
                "\n    m_DetailDatabase:\n      m_PatchCount: 2\n      m_PatchSamples: 16\n"
                "      m_DetailPrototypes:\n        - " +
                Prototype(0, 0.5f) + "\n        - " + Prototype(2, 1.0f) + "\n";
            ContentTest::WriteTree(sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            // Only the listed files are written, so a test can name a picture in the import and
            // leave it missing.
            for (const auto& [name, bytes] : files)
                sources.Write(name, std::string(bytes.begin(), bytes.end()));
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            // Cleared for each build, so the lists of rebuilt and written files speak of the
            // latest one only.
            report = CommitReport();
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        /// The counts of one layer over the whole 32 x 32 grid of the built terrain.
        std::vector<int32_t> BuiltLayer(int layer) const
        {
            const LoadedObjectFile mainData(data / "mainData");
            TerrainData* terrain = FindTerrain(mainData);
            // Filled with -1, which no painted count can be, so a terrain that failed to load is
            // not mistaken for an empty layer.
            std::vector<int32_t> map(32 * 32, -1);
            if (terrain != nullptr)
                terrain->GetDetailDatabase().GetLayer(0, 0, 32, 32, layer, map.data());
            return map;
        }

        CommitReport report;
    };
} // namespace

TEST_F(TerrainDetailImportTest, DetailMapsGivenInPlacePaintEachLayerWithTheGreyValueOverSixteen)
{
    const auto hills = TerrainHeightPNG(33, 8, [](int, int) { return 0; });
    // Grass: the bottom half of the picture (the near half, y < 16) at grey 80 = 5 objects; tufts one column.
    const auto grass = TerrainHeightPNG(32, 8, [](int, int r) { return r >= 16 ? 80 : 0; });
    // Column 3 is at the highest grey, 255 / 16 = 15 objects. The others are at 15, the highest
    // grey that still gives none.
    const auto tufts = TerrainHeightPNG(32, 8, [](int c, int) { return c == 3 ? 255 : 15; });
    ASSERT_TRUE(
        BuildInPlace("{heightmap: Terrain/Hills.png, details: [Terrain/Grass.png, Terrain/Tufts.png]}",
                     {{"Terrain/Hills.png", hills}, {"Terrain/Grass.png", grass}, {"Terrain/Tufts.png", tufts}}))
        << diagnostics.FormatAll();
    const LoadedObjectFile mainData(data / "mainData");
    TerrainData* terrain = FindTerrain(mainData);
    ASSERT_NE(terrain, nullptr);
    DetailDatabase& details = terrain->GetDetailDatabase();
    ASSERT_EQ(details.GetPatchCount(), 2);
    ASSERT_EQ(details.GetDetailPrototypes().size(), 2u);
    // The prototypes come from the fields beside the import, so this shows that painting the maps
    // did not disturb them.
    EXPECT_EQ(details.GetDetailPrototypes()[0].minWidth, 0.5f);
    std::vector<int32_t> map(32 * 32, 0);
    details.GetLayer(0, 0, 32, 32, 0, map.data());
    EXPECT_EQ(map[0], 5);
    // Sample (31, 15) is the last of the near half, and the next check starts one row further on,
    // so the two together fix the edge between the halves.
    EXPECT_EQ(map[15 * 32 + 31], 5);
    EXPECT_EQ(map[16 * 32], 0) << "the far half is bare";
    // Cleared between the layers, so that counts left from the grass cannot pass for the tufts.
    std::fill(map.begin(), map.end(), 0);
    details.GetLayer(0, 0, 32, 32, 1, map.data());
    EXPECT_EQ(map[3], 15);
    EXPECT_EQ(map[4], 0) << "15 / 16 is no object";
    int32_t layers[2] = {};
    // The region starts at y = 16, where the grass has no objects, and includes column 3, where
    // the tufts have 15. One layer is therefore found, and its number is 1.
    EXPECT_EQ(details.GetSupportedLayers(0, 16, 15, 15, layers), 1) << "only the tufts reach the far half";
    EXPECT_EQ(layers[0], 1);
}

TEST_F(TerrainDetailImportTest, AWrongSizeColourTypeOrPathOfADetailMapIsAnErrorNamingIt)
{
    const auto hills = TerrainHeightPNG(33, 8, [](int, int) { return 0; });
    // An empty picture means that no grass file is written. The 16 x 16 map is refused because 2
    // patches of 16 samples make 32. The last case names three files that do not exist and still
    // gets the message about the count, because the count is checked before any map is read.
    const struct
    {
        std::vector<uint8_t> png;
        const char* import;
        const char* message;
    } cases[] = {
        {TerrainHeightPNG(16, 8, [](int, int) { return 0; }), "[Terrain/Grass.png]",
         "'Terrain/Grass.png': the picture is 16 x 16 pixels; a detail map's side is the detail resolution, 32"},
        {TerrainHeightPNG(
             32, 8, [](int, int) { return 0; }, PNG_COLOR_TYPE_RGB),
         "[Terrain/Grass.png]", "'Terrain/Grass.png': a detail map must be greyscale of 8 bits"},
        {TerrainHeightPNG(32, 16, [](int, int) { return 0; }), "[Terrain/Grass.png]",
         "'Terrain/Grass.png': a detail map must be greyscale of 8 bits"},
        {{}, "[../Outside.png]", "'../Outside.png'"},
        {{}, "[Terrain/Missing.png]", "'Terrain/Missing.png': cannot read the imported file"},
        {{}, "[A.png, B.png, C.png]", "3 detail maps for 2 detail prototypes"},
    };
    for (const auto& c : cases)
    {
        // The heightmap is valid in every case, so the failure must come from the detail maps.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {{"Terrain/Hills.png", hills}};
        if (!c.png.empty())
            files.emplace_back("Terrain/Grass.png", c.png);
        EXPECT_FALSE(BuildInPlace(std::string("{heightmap: Terrain/Hills.png, details: ") + c.import + "}", files))
            << c.import;
        EXPECT_NE(diagnostics.FormatAll().find(c.message), std::string::npos) << diagnostics.FormatAll();
    }
}

// The detail maps are further files of the terrain's source: a build with the same maps carries everything over,
// and a change to any one map rebuilds the source with its new counts.
TEST_F(TerrainDetailImportTest, AChangedDetailMapRebuildsTheTerrainAndUnchangedMapsRebuildNothing)
{
    const std::string import = "{heightmap: Terrain/Hills.png, details: [Terrain/Grass.png, Terrain/Tufts.png]}";
    // Grey 32 gives 2 objects and grey 48 gives 3, so the two layers can be told apart from the
    // start.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files = {
        {"Terrain/Hills.png", TerrainHeightPNG(33, 8, [](int, int) { return 0; })},
        {"Terrain/Grass.png", TerrainHeightPNG(32, 8, [](int, int) { return 32; })},
        {"Terrain/Tufts.png", TerrainHeightPNG(32, 8, [](int, int) { return 48; })},
    };
    ASSERT_TRUE(BuildInPlace(import, files)) << diagnostics.FormatAll();
    ASSERT_EQ(BuiltLayer(0)[0], 2);
    ASSERT_EQ(BuiltLayer(1)[0], 3);
    // The files are written again with the same contents, so writing them anew must not by itself
    // cause a rebuild.
    ASSERT_TRUE(BuildInPlace(import, files)) << diagnostics.FormatAll();
    EXPECT_TRUE(report.rebuilt.empty()) << "the same maps again";
    EXPECT_TRUE(report.written.empty());

    // The first number is the picture's place in the file list, where the heightmap is 0, so it is
    // one more than the layer it paints. Greys 80 and 160 give 5 and 10 objects, unlike the 2 and
    // 3 before.
    const struct
    {
        size_t file;
        int layer;
        int grey;
    } changes[] = {{1, 0, 80}, {2, 1, 160}};
    for (const auto& change : changes)
    {
        SCOPED_TRACE(files[change.file].first);
        // The change stays in the list for the next round, so each build differs from the one
        // before it by a single map.
        files[change.file].second = TerrainHeightPNG(32, 8, [&](int, int) { return change.grey; });
        ASSERT_TRUE(BuildInPlace(import, files)) << diagnostics.FormatAll();
        // The terrain's file must be the only one rebuilt.
        EXPECT_EQ(report.rebuilt, std::vector<std::string>{"mainData"});
        EXPECT_EQ(BuiltLayer(change.layer)[0], change.grey / 16);
    }
}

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
        const int channels = colorType == PNG_COLOR_TYPE_RGB ? 3 : 1;
        for (int r = 0; r < side; ++r)
            for (int c = 0; c < side; ++c)
                for (int k = 0; k < channels; ++k)
                    file.samples.push_back(static_cast<uint16_t>(f(c, r)));
        return ImageFileTest::WritePNG(file);
    }

    class TerrainDataImporterTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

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
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            CommitReport report;
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        static TerrainData* FindTerrain(const LoadedObjectFile& file)
        {
            for (const ObjectTableEntry& entry : file.File().GetObjectTable())
                if (TerrainData* terrain = file.Get<TerrainData>(entry.pathID))
                    return terrain;
            return nullptr;
        }

        TemporaryFolder sources;
        TemporaryFolder data;
        BuildDiagnostics diagnostics;
    };
} // namespace

TEST_F(TerrainDataImporterTest, A16BitPictureBecomesHeightsWithNorthUpAndTheGivenScale)
{
    // Column c rises along x; the top row (r = 0) is the far edge y = 32; one bright pixel at the top left.
    const auto png = TerrainHeightPNG(33, 16, [](int c, int r) { return c == 0 && r == 0 ? 65535 : c * 1000; });
    ASSERT_TRUE(Build("    m_Heightmap: {m_Scale: {x: 2, y: 50, z: 3}}\n", png)) << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");
    const LoadedObjectFile mainData(data / "mainData");
    TerrainData* terrain = FindTerrain(mainData);
    ASSERT_NE(terrain, nullptr);
    EXPECT_EQ(std::string(terrain->GetName()), "Hills");
    const Heightmap& heightmap = terrain->GetHeightmap();
    EXPECT_EQ(heightmap.GetWidth(), 33);
    EXPECT_EQ(heightmap.GetLevels(), 1);
    EXPECT_EQ(heightmap.GetScale(), Vector3f(2.0f, 50.0f, 3.0f));
    EXPECT_EQ(heightmap.GetRawHeight(0, 32), 32766) << "the top-left pixel is the north-west sample";
    EXPECT_EQ(heightmap.GetRawHeight(0, 0), 0);
    EXPECT_EQ(heightmap.GetRawHeight(5, 7), 2500) << "round(5000 x 32766 / 65535)";
    EXPECT_EQ(heightmap.GetRawHeight(31, 0), 15499) << "round(31000 x 32766 / 65535) = 15499.3";
    // The errors and ranges are the engine's: level 1 misses nothing on a ramp but the bright corner.
    EXPECT_EQ(heightmap.GetPatchCount(), 5);
    EXPECT_NEAR(heightmap.GetMinMaxPatchHeights()[2 * heightmap.PatchIndex(0, 1, 0) + 1], 1.0f, 1e-6f)
        << "the bright corner";
    EXPECT_EQ(heightmap.GetPatchError(0, 0, 0), 0.0f);
    EXPECT_GT(heightmap.GetPatchError(0, 0, 1), 0.0f);
    EXPECT_LT(heightmap.GetPatchError(0, 0, 1), 50.0f);
}

TEST_F(TerrainDataImporterTest, An8BitPictureMapsItsFullRangeToTheHighestSample)
{
    const auto png = TerrainHeightPNG(65, 8, [](int c, int) { return c == 64 ? 255 : c == 1 ? 1 : 128; });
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
        for (int i = 0; i < side * side; ++i)
            for (uint16_t channel : {255, 0, 0, 0})
                file.samples.push_back(channel);
        return ImageFileTest::WritePNG(file);
    }
} // namespace

TEST_F(TerrainDataImporterTest, AnAlphaTextureOfAnotherSizeThanTheAlphaMapIsAnErrorNamingBoth)
{
    const auto heights = TerrainHeightPNG(33, 8, [](int, int) { return 0; });
    const std::string splat = "    m_SplatDatabase:\n      m_AlphaTextures: [3]\n      m_AlphamapResolution: 64\n"
                              "  - class: Texture2D\n    id: 3\n    m_Name: \"Splat-Alpha\"\n"
                              "    import: Terrain/Splat-Alpha.png\n";
    for (const int side : {32, 64})
    {
        SCOPED_TRACE(side);
        const auto alpha = AlphaMapPNG(side);
        sources.Write("Terrain/Splat-Alpha.png", std::string(alpha.begin(), alpha.end()));
        const bool built = Build(splat, heights);
        if (side == 64)
        {
            EXPECT_TRUE(built) << diagnostics.FormatAll();
            EXPECT_EQ(diagnostics.FormatAll(), "");
            continue;
        }
        EXPECT_FALSE(built);
        const std::string message = diagnostics.FormatAll();
        EXPECT_NE(message.find("m_SplatDatabase.m_AlphaTextures[0]"), std::string::npos) << message;
        EXPECT_NE(message.find("the alpha texture 3 'Splat-Alpha' is 32 x 32, but the alpha map resolution is 64 x 64"),
                  std::string::npos)
            << message;
    }
}

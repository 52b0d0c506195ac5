// The texture importer inside a whole build: PNG and JPEG files become textures the engine reads back as the
// player's LoadImage would have made them, with the source's settings.

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/DataFolderBuilder.h"
#include "tests/FuzzSeedFiles.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{
    using ContentTest::LoadedObjectFile;

    /// The game's splash picture: 16 x 8, the top half warm orange, the bottom half the background's blue, with
    /// one white pixel at the top left so that a mirrored picture shows.
    std::vector<uint8_t> SplashPicture()
    {
        // Rows of an Image run bottom-up, so y from 4 to 7 is the top half and the white pixel at
        // x 0, y 7 is the top left corner.
        Image picture(16, 8, TexFormat::RGB24);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                // RGB24 takes three bytes a pixel, so a row is 48 bytes and the white pixel starts
                // at (7 * 16 + 0) * 3 = 336.
                uint8_t* p = picture.GetImageData() + (y * 16 + x) * 3;
                const bool top = y >= 4;
                p[0] = top ? 240 : 31;
                p[1] = top ? 150 : 41;
                p[2] = top ? 40 : 56;
                if (x == 0 && y == 7)
                    p[0] = p[1] = p[2] = 255;
            }
        std::vector<uint8_t> png;
        // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_TRUE(EncodePNG(picture, png));
        return png;
    }

    /// The splash screen's second slide: 16 x 8, the top half leaf green, the bottom half the background's blue.
    std::vector<uint8_t> SecondSlidePicture()
    {
        // Same size and row order as the splash picture, but without the white corner pixel.
        Image picture(16, 8, TexFormat::RGB24);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x)
            {
                uint8_t* p = picture.GetImageData() + (y * 16 + x) * 3;
                const bool top = y >= 4;
                p[0] = top ? 70 : 31;
                p[1] = top ? 170 : 41;
                p[2] = top ? 60 : 56;
            }
        std::vector<uint8_t> png;
        EXPECT_TRUE(EncodePNG(picture, png));
        return png;
    }

    /// A PNG of 4 x 2 pixels: the file's first (top) row red, the second blue.
    std::vector<uint8_t> TopRowRedPNG()
    {
        // Unlike an Image, the samples follow the file's order, top row first: pixels 0 to 3 are
        // the red row and 4 to 7 the blue one.
        ImageFileTest::PNGFile file;
        file.width = 4;
        file.height = 2;
        for (int i = 0; i < 8; ++i)
            file.samples.insert(file.samples.end(), {uint16_t(i < 4 ? 255 : 0), 0, uint16_t(i < 4 ? 0 : 255)});
        return ImageFileTest::WritePNG(file);
    }

    // Builds a one-texture project in temporary folders. The folders live as long as the test, so
    // a second Build in the same test writes over the first one's scene and data, and diagnostics
    // describes the latest build only.
    class Texture2DImporterTest : public ::testing::Test
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }

        // The textureFields text is pasted straight after the import line, so each of its lines
        // needs the four-space indent of the object's fields and a newline at its end. An empty
        // string leaves every setting at its default.
        bool Build(const std::string& textureFields, const std::string& fileName, const std::vector<uint8_t>& bytes)
        {
            const std::string scene =
                "objects:\n  - class: Texture2D\n    id: 2\n    m_Name: \"Splash\"\n    import: " + fileName + "\n" +
                textureFields;
            ContentTest::WriteTree(sources,
                                   {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", scene}});
            // The string is made from a range, not from a C string, so zero bytes inside the
            // picture are kept.
            sources.Write(fileName, std::string(bytes.begin(), bytes.end()));
            DataFolderOptions options;
            options.sourceRoot = sources.Path();
            options.dataFolder = data.Path();
            // Clears what an earlier Build in the same test reported; otherwise a later case could
            // find its message among old ones.
            diagnostics = BuildDiagnostics();
            ClassCatalog catalog;
            CommitReport report;
            return BuildDataFolder(options, catalog, diagnostics, report);
        }

        static const Texture2D* FindTexture(const LoadedObjectFile& file)
        {
            // Returns the first texture in table order, or null when the file holds none. The
            // scenes here have one texture, so the order does not matter.
            for (const ObjectTableEntry& entry : file.File().GetObjectTable())
                if (const Texture2D* texture = file.Get<Texture2D>(entry.pathID))
                    return texture;
            return nullptr;
        }

        TemporaryFolder sources;
        TemporaryFolder data;
        BuildDiagnostics diagnostics;
    };
} // namespace

TEST_F(Texture2DImporterTest, APNGBuildsIntoATextureWhoseTopRowIsItsLastRow)
{
    ASSERT_TRUE(Build("    m_MipMap: true\n    m_IsReadable: false\n"
                      "    m_TextureSettings: {m_FilterMode: 0, m_Aniso: 4, m_MipBias: -0.5, m_WrapMode: 1}\n",
                      "Textures/splash.png", TopRowRedPNG()))
        << diagnostics.FormatAll();
    EXPECT_EQ(diagnostics.FormatAll(), "");
    const LoadedObjectFile mainData(data / "mainData");
    const Texture2D* texture = FindTexture(mainData);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->GetName()), "Splash");
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::ARGB32);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(texture->GetDataHeight(), 2);
    EXPECT_TRUE(texture->HasMipMap());
    // 4 x 2, 2 x 1 and 1 x 1 make three levels.
    EXPECT_EQ(texture->GetMipmapCount(), 3);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_EQ(texture->GetFilterMode(), 0);
    EXPECT_EQ(texture->GetAnisoLevel(), 4);
    EXPECT_EQ(texture->GetMipMapBias(), -0.5f);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    ASSERT_NE(texture->GetRawImageData(), nullptr) << "without a device the pixels stay in memory";
    // Rows are stored bottom-up, so the file's top row is row 1, which starts after one row of 4
    // pixels of 4 bytes, at byte 16.
    const uint8_t* top = texture->GetRawImageData() + 1 * 4 * 4;
    const uint8_t* bottom = texture->GetRawImageData();
    EXPECT_EQ(std::vector<uint8_t>(top, top + 4), (std::vector<uint8_t>{255, 255, 0, 0})) << "ARGB red on row 1";
    EXPECT_EQ(std::vector<uint8_t>(bottom, bottom + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
    // Level 1 (2 x 1) is the average of both rows: the chain was built.
    const uint8_t* level1 = texture->GetRawImageData() + 8 * 4;
    // The base level takes 8 pixels of 4 bytes, so level 1 starts at byte 32. Averaging a red and
    // a blue row keeps alpha at 255 and leaves red (byte 1) and blue (byte 3) near 127; the bound
    // of 100 allows for rounding, yet a level left at zero fails.
    EXPECT_EQ(level1[0], 255);
    EXPECT_GT(level1[1], 100);
    EXPECT_GT(level1[3], 100);
}

TEST_F(Texture2DImporterTest, AJPEGBuildsAsRGB24AndANamedFormatIsConvertedTo)
{
    const std::vector<uint8_t> jpeg = ImageFileTest::WriteJPEG(8, 4, 3, ImageFileTest::Gradient(8, 4, 3));
    ASSERT_TRUE(Build("", "Textures/photo.jpg", jpeg)) << diagnostics.FormatAll();
    {
        // The inner scope lets go of the first loaded file before the next build writes to the
        // same data folder.
        const LoadedObjectFile mainData(data / "mainData");
        const Texture2D* texture = FindTexture(mainData);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetTextureFormat(), TexFormat::RGB24);
        EXPECT_FALSE(texture->HasMipMap()) << "the class's default";
    }

    // Format 4 is RGBA32, not the ARGB32 a PNG decodes to, so the importer has to convert. The
    // same red pixel that is 255, 255, 0, 0 in ARGB order must now read 255, 0, 0, 255.
    ASSERT_TRUE(Build("    m_TextureFormat: 4\n", "Textures/splash.png", TopRowRedPNG())) << diagnostics.FormatAll();
    const LoadedObjectFile mainData(data / "mainData");
    const Texture2D* texture = FindTexture(mainData);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetTextureFormat(), TexFormat::RGBA32);
    const uint8_t* top = texture->GetRawImageData() + 1 * 4 * 4;
    EXPECT_EQ(std::vector<uint8_t>(top, top + 4), (std::vector<uint8_t>{255, 0, 0, 255}));
}

TEST_F(Texture2DImporterTest, FilesThatDoNotDecodeAndCompressedFormatsAreBuildErrors)
{
    const std::vector<uint8_t> png = TopRowRedPNG();
    // The cases fail at different points: bytes that are no picture at all, a PNG cut short, and a
    // whole PNG whose format is refused before the picture is decoded. A PNG's signature and
    // header chunk take 33 bytes, so a cut at 30 falls inside the header chunk's checksum.
    const struct
    {
        const char* fields;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"",
         {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
         "Textures/splash.png: the file is neither a PNG nor a JPEG picture that decodes"},
        {"", std::vector<uint8_t>(png.begin(), png.begin() + 30),
         "Textures/splash.png: the file is neither a PNG nor a JPEG picture that decodes"},
        {"    m_TextureFormat: 10\n", png,
         "Textures/splash.png: m_TextureFormat 10 is not an uncompressed format a picture can be stored in"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Build(c.fields, "Textures/splash.png", c.bytes)) << c.message;
        EXPECT_NE(diagnostics.FormatAll().find(c.message), std::string::npos) << diagnostics.FormatAll();
        // A failed build must leave no mainData behind. The cases share one data folder, so none
        // of them may be preceded by a build that succeeds.
        EXPECT_FALSE(std::filesystem::exists(data / "mainData"));
    }
}

TEST(SplashPicture, TheGamesSlidesAreTheEncodersOwnAndTheFirstBuildsIntoTheFirstBoardsScene)
{
    // FENRA_WRITE_FUZZ_SEEDS, the switch that rewrites the tree's generated files, writes it anew.
    const std::vector<uint8_t> splash = SplashPicture();
    // The committed slides are compared byte for byte with freshly encoded ones, so a change in
    // EncodePNG's output makes them stale just as a change in the pictures does.
    const std::string folder = std::string(FENRA_SOURCE_DIR) + "/Assets/Slide";
    EXPECT_EQ(CommittedFuzzSeed(folder, "pic_1.png", splash), splash)
        << "Assets/Slide/pic_1.png is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
    const std::vector<uint8_t> second = SecondSlidePicture();
    EXPECT_EQ(CommittedFuzzSeed(folder, "pic_2.png", second), second)
        << "Assets/Slide/pic_2.png is stale: run the tests with FENRA_WRITE_FUZZ_SEEDS=1";
#ifndef FENRA_FIRST_BOARD_DATA
    // The skip comes after the slide comparisons, so those run in every configuration.
    GTEST_SKIP() << "the first board's data folder is built only with the game's scripts";
#else
    // The first board (tests/player/FirstBoardTestAssets) shows it until the menus put the splash screen first.
    ObjectTest::StartClassRegistry();
    const LoadedObjectFile mainData(std::string(FENRA_FIRST_BOARD_DATA) + "/mainData");
    // Once a texture is found the loop keeps it and asks for no further objects, so the first one
    // in table order is checked.
    const Texture2D* texture = nullptr;
    for (const ObjectTableEntry& entry : mainData.File().GetObjectTable())
        texture = texture != nullptr ? texture : mainData.Get<Texture2D>(entry.pathID);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(std::string(texture->GetName()), "Splash");
    EXPECT_EQ(texture->GetDataWidth(), 16);
    EXPECT_EQ(texture->GetDataHeight(), 8);
    EXPECT_EQ(texture->GetPixel(0, 0, 7), ColorRGBAf(1, 1, 1, 1)) << "the white pixel is at the top left";
    // Row 0 is the bottom row, so this pixel must have the background's blue.
    EXPECT_EQ(texture->GetPixel(0, 5, 0), ColorRGBAf(ColorRGBA32(31, 41, 56, 255)));
#endif
}

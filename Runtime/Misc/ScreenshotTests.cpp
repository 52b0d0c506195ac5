/*
 * Runs screenshot requests from the call to the decoded file, with a made-up framebuffer in place
 * of a graphics device. The fixture gives each test a temporary data home, a 5 x 3 screen and a
 * reader that fills in computable pixels and records its calls in s_Reads and s_ReadRect. The
 * tests request a file, call TakePendingScreenshot as the present step would, then read the file
 * back through libpng or check the log. The name rules are tested on their own, without the
 * fixture.
 */
#include "Runtime/Misc/Screenshot.h"

#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/FileUtilities.h"

#include "tests/LogRecorder.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{
    constexpr int32_t kWidth = 5;
    constexpr int32_t kHeight = 3;

    // Framebuffer pixel (x, y), y counted from the bottom, as the device would read it.
    void Pixel(int32_t x, int32_t y, uint8_t* rgba)
    {
        // Each channel tells something else: red the column, green the row, blue their sum. Pixel
        // (4, 2) is 40, 102, 6; the alpha of 7 must not reach the file.
        rgba[0] = static_cast<uint8_t>(10 * x);
        rgba[1] = static_cast<uint8_t>(100 + y);
        rgba[2] = static_cast<uint8_t>(x + y);
        rgba[3] = 7;
    }

    int s_Reads = 0;
    ScreenshotRect s_ReadRect;

    bool MadeUpFramebuffer(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba)
    {
        ++s_Reads;
        s_ReadRect = {x, y, width, height};
        for (int32_t row = 0; row < height; ++row)
        {
            // Rows are packed without padding, 4 bytes a pixel: in a rectangle 5 wide, column 2 of
            // row 1 starts at byte 28. Positions count from the rectangle's own corner, not from x
            // and y.
            for (int32_t column = 0; column < width; ++column)
                Pixel(column, row, rgba + (static_cast<size_t>(row) * width + column) * 4);
        }
        return true;
    }

    bool FailingRead(int32_t, int32_t, int32_t, int32_t, uint8_t*)
    {
        ++s_Reads;
        return false;
    }

    struct DecodedPNG
    {
        bool ok = false;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t fileFormat = 0;
        std::vector<uint8_t> rgb;
    };

    DecodedPNG Decode(const std::vector<uint8_t>& bytes)
    {
        DecodedPNG decoded;
        png_image image;
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0)
            return decoded;
        decoded.width = image.width;
        decoded.height = image.height;
        // Kept before the next line overwrites it: this is the format found in the file, while the
        // pixels are converted to RGB whatever it was.
        decoded.fileFormat = image.format;
        image.format = PNG_FORMAT_RGB;
        // PNG_IMAGE_SIZE depends on image.format, so the format has to be set first; 5 x 3 pixels
        // in RGB take 45 bytes.
        decoded.rgb.resize(PNG_IMAGE_SIZE(image));
        decoded.ok = png_image_finish_read(&image, nullptr, decoded.rgb.data(), 0, nullptr) != 0;
        return decoded;
    }

    std::vector<uint8_t> ReadFileBytes(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // A Documents folder of its own under a temporary data home, and a screen of kWidth x kHeight.
    class ScreenshotTest : public ::testing::Test
    {
    protected:
        ScreenshotTest()
        {
            setenv("XDG_DATA_HOME", m_Home.Path().c_str(), 1);
            CreateScreenManager();
            GetScreenManager().SetSize(kWidth, kHeight);
            SetScreenshotSources(nullptr, MadeUpFramebuffer);
            s_Reads = 0;
        }
        ~ScreenshotTest() override
        {
            SetScreenshotSources(nullptr, nullptr);
            ReleaseScreenManager();
        }

        std::string Documents() const { return GetDocumentsFolder(); }

        TemporaryFolder m_Home;
    };
} // namespace

TEST(ScreenshotNames, OnlyRelativeNamesThatStayInsideTheFolderAreAccepted)
{
    // A component counts only when it is exactly two dots, so ..shot.png and ..b pass. The name
    // a/../b.png is refused even though it would end inside the folder, as the check does not
    // resolve paths.
    const std::pair<const char*, bool> cases[] = {
        {"shot.png", true},
        {"shots/level1.png", true},
        {"..shot.png", true},
        {"a/..b/c.png", true},
        {"./shot.png", true},
        {"", false},
        {"/tmp/shot.png", false},
        {"../shot.png", false},
        {"a/../../shot.png", false},
        {"a/..", false},
        {"..", false},
        {"a/../b.png", false},
    };
    for (const auto& [name, accepted] : cases)
        EXPECT_EQ(IsScreenshotNameInsideFolder(name), accepted) << '"' << name << '"';
    // The explicit length of 12 keeps the bytes after the NUL, which a plain literal would lose.
    EXPECT_FALSE(IsScreenshotNameInsideFolder(std::string("ok.png\0/../x", 12))) << "no NUL bytes";
}

TEST_F(ScreenshotTest, TheFileIsTopDownTwentyFourBitRGB)
{
    const std::string path = m_Home.Path() + "/shot.png";
    CaptureScreenshotToPath(path);
    TakePendingScreenshot();
    const std::vector<uint8_t> png = ReadFileBytes(path);

    // After the 8-byte signature come the header chunk's length and type, 4 bytes each, then width
    // and height, 4 bytes each; so the bit depth is byte 24 and the colour type byte 25.
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(png[24], 8) << "8 bits per sample";
    EXPECT_EQ(png[25], 2) << "colour type 2: RGB without alpha";

    const DecodedPNG decoded = Decode(png);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(decoded.height, static_cast<uint32_t>(kHeight));
    EXPECT_EQ(decoded.fileFormat, static_cast<uint32_t>(PNG_FORMAT_RGB));
    for (int32_t row = 0; row < kHeight; ++row)
    {
        for (int32_t column = 0; column < kWidth; ++column)
        {
            uint8_t expected[4];
            // The file's first row is the top of the screen, the framebuffer's last.
            Pixel(column, kHeight - 1 - row, expected);
            const uint8_t* got = &decoded.rgb[(static_cast<size_t>(row) * kWidth + column) * 3];
            EXPECT_EQ(std::memcmp(got, expected, 3), 0) << "pixel " << column << ", " << row;
        }
    }
}

TEST_F(ScreenshotTest, AnEmptyScreenIsNotCaptured)
{
    // One side of 0 is enough: no image is made, so the reader is not called.
    GetScreenManager().SetSize(0, kHeight);
    ScopedLogRecorder log;
    CaptureScreenshotToPath(m_Home.Path() + "/shot.png");
    TakePendingScreenshot();
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Failed to capture screen shot"});
    EXPECT_EQ(s_Reads, 0);
    EXPECT_FALSE(std::filesystem::exists(m_Home.Path() + "/shot.png"));
}

TEST_F(ScreenshotTest, RequestWritesThePresentedFrameUnderTheDocumentsFolder)
{
    EXPECT_FALSE(IsScreenshotPending());
    CaptureScreenshot("shot.png");
    ASSERT_TRUE(IsScreenshotPending());
    EXPECT_EQ(GetPendingScreenshotPath(), Documents() + "/shot.png");
    EXPECT_EQ(s_Reads, 0) << "the request only records the file";

    ScopedLogRecorder log;
    TakePendingScreenshot();
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(s_ReadRect.x, 0);
    EXPECT_EQ(s_ReadRect.width, kWidth) << "the whole window";
    EXPECT_EQ(s_ReadRect.height, kHeight);

    const DecodedPNG decoded = Decode(ReadFileBytes(Documents() + "/shot.png"));
    ASSERT_TRUE(decoded.ok) << "the Documents folder is made when missing";
    EXPECT_EQ(decoded.width, static_cast<uint32_t>(kWidth));
    EXPECT_EQ(decoded.height, static_cast<uint32_t>(kHeight));
    uint8_t topLeft[4];
    // Row 2 of the framebuffer is the top one, so the file must begin with 0, 102, 2.
    Pixel(0, kHeight - 1, topLeft);
    EXPECT_EQ(std::memcmp(decoded.rgb.data(), topLeft, 3), 0);

    TakePendingScreenshot();
    EXPECT_EQ(s_Reads, 1) << "nothing waits any more";
}

TEST_F(ScreenshotTest, SecondRequestOfAFrameReplacesTheFirst)
{
    CaptureScreenshot("first.png");
    CaptureScreenshot("second.png");
    TakePendingScreenshot();
    EXPECT_FALSE(std::filesystem::exists(Documents() + "/first.png"));
    EXPECT_TRUE(std::filesystem::exists(Documents() + "/second.png"));
    EXPECT_EQ(s_Reads, 1);
}

TEST_F(ScreenshotTest, ExistingFileIsReplaced)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Documents()));
    // The temporary stream closes at the end of the statement, so the old contents are written out
    // before the capture.
    std::ofstream(Documents() + "/shot.png") << "old contents";
    CaptureScreenshot("shot.png");
    TakePendingScreenshot();
    EXPECT_TRUE(Decode(ReadFileBytes(Documents() + "/shot.png")).ok);
}

TEST_F(ScreenshotTest, MissingSubfolderFailsToStoreAndDropsTheRequest)
{
    ScopedLogRecorder log;
    // Only the Documents folder itself is made, so the read succeeds and it is the writing that
    // fails.
    CaptureScreenshot("no such folder/shot.png");
    TakePendingScreenshot();
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Failed to store screen shot");
    EXPECT_EQ(LogModeToLogType(entries[0].mode), LogType::Error);
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_FALSE(std::filesystem::exists(Documents() + "/no such folder"));
}

TEST_F(ScreenshotTest, FailedReadFailsToCaptureAndDropsTheRequest)
{
    SetScreenshotSources(nullptr, FailingRead);
    ScopedLogRecorder log;
    CaptureScreenshot("shot.png");
    TakePendingScreenshot();
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Failed to capture screen shot");
    EXPECT_FALSE(IsScreenshotPending());
    EXPECT_FALSE(std::filesystem::exists(Documents() + "/shot.png"));
}

TEST_F(ScreenshotTest, WithoutAGraphicsDeviceTheReadFails)
{
    // Both sources go back to the defaults, so the pixels are asked of the graphics device, and
    // none exists in this test.
    SetScreenshotSources(nullptr, nullptr);
    ScopedLogRecorder log;
    CaptureScreenshot("shot.png");
    TakePendingScreenshot();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Failed to capture screen shot");
}

TEST_F(ScreenshotTest, NamesThatWouldLeaveTheDocumentsFolderAreRefused)
{
    // A good request waits first, to show that the refused ones neither replace nor clear it.
    CaptureScreenshot("kept.png");
    for (const char* name : {"../escape.png", "/tmp/escape.png", "a/../../escape.png"})
    {
        ScopedLogRecorder log;
        CaptureScreenshot(name);
        ASSERT_EQ(log.Entries().size(), 1u) << name;
        EXPECT_EQ(LogModeToLogType(log.Entries()[0].mode), LogType::Error);
        EXPECT_NE(log.Entries()[0].message.find(name), std::string::npos) << "the message names the file";
    }
    EXPECT_EQ(GetPendingScreenshotPath(), Documents() + "/kept.png") << "a refused request changes nothing";
    TakePendingScreenshot();
    EXPECT_FALSE(std::filesystem::exists(m_Home.Path() + "/escape.png"));
}

TEST_F(ScreenshotTest, CapturesTheRectangleItIsGiven)
{
    // A 2 x 2 rectangle at (1, 1) differs from the 5 x 3 screen in origin and size, so falling
    // back to the whole screen would fail the test. The lambda captures nothing, which lets it
    // convert to the plain function pointer.
    SetScreenshotSources([] { return ScreenshotRect{1, 1, 2, 2}; }, MadeUpFramebuffer);
    CaptureScreenshotToPath(m_Home / "direct.png");
    TakePendingScreenshot();
    EXPECT_EQ(s_ReadRect.x, 1);
    EXPECT_EQ(s_ReadRect.y, 1);
    const DecodedPNG decoded = Decode(ReadFileBytes(m_Home / "direct.png"));
    ASSERT_TRUE(decoded.ok) << "the player's own path is used as it is";
    EXPECT_EQ(decoded.width, 2u);
    EXPECT_EQ(decoded.height, 2u);
}

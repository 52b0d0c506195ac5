#include "Runtime/Misc/Screenshot.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

#include <png.h>

#include <cstdint>
#include <cstring>

namespace
{
    struct PendingScreenshot
    {
        std::string path;
        /// Made before writing when missing: the Documents folder for a script's request.
        std::string folderToCreate;
    };

    PendingScreenshot s_Pending;
    ScreenshotRectSource s_RectSource = nullptr;
    ScreenshotPixelReader s_PixelReader = nullptr;

    ScreenshotRect WholeScreen()
    {
        ScreenshotRect rect;
        if (const ScreenManager* screen = GetScreenManagerPtr())
        {
            rect.width = screen->GetWidth();
            rect.height = screen->GetHeight();
        }
        return rect;
    }

    bool ReadWithGraphicsDevice(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba)
    {
        GfxDevice* device = GetGfxDevicePointer();
        return device != nullptr && device->CaptureScreenshot(x, y, width, height, rgba);
    }

    bool WriteFile(const std::vector<uint8_t>& bytes, const std::string& path)
    {
        File file;
        if (!file.Open(path, FileMode::Write, FileOpenFlags::Silent))
            return false;
        const bool written = file.Write(bytes.data(), bytes.size());
        file.Close();
        return written;
    }

    void CaptureAndStore(const PendingScreenshot& request)
    {
        const ScreenshotRect rect = s_RectSource != nullptr ? s_RectSource() : WholeScreen();
        const ScreenshotPixelReader reader = s_PixelReader != nullptr ? s_PixelReader : ReadWithGraphicsDevice;
        std::vector<uint8_t> rgba;
        if (rect.width > 0 && rect.height > 0)
            rgba.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height) * 4);
        if (rgba.empty() || !reader(rect.x, rect.y, rect.width, rect.height, rgba.data()))
        {
            FENRA_ERROR("Failed to capture screen shot");
            return;
        }

        std::vector<uint8_t> png;
        if (!request.folderToCreate.empty())
            CreateDirectoryRecursive(request.folderToCreate);
        if (!EncodeScreenshotPNG(rgba.data(), rect.width, rect.height, png) || !WriteFile(png, request.path))
            FENRA_ERROR("Failed to store screen shot");
    }
} // namespace

void SetScreenshotSources(ScreenshotRectSource rectSource, ScreenshotPixelReader reader)
{
    s_RectSource = rectSource;
    s_PixelReader = reader;
}

bool IsScreenshotNameInsideFolder(const std::string& fileName)
{
    if (fileName.empty() || IsAbsolutePath(fileName) || fileName.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= fileName.size())
    {
        size_t end = fileName.find('/', start);
        if (end == std::string::npos)
            end = fileName.size();
        if (fileName.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

void CaptureScreenshot(const std::string& fileName)
{
    const std::string documents = GetDocumentsFolder();
    if (documents.empty())
    {
        FENRA_ERROR(FormatString("Cannot capture screenshot '%s': there is no Documents folder", fileName.c_str()));
        return;
    }
    if (!IsScreenshotNameInsideFolder(fileName))
    {
        FENRA_ERROR(FormatString("Cannot capture screenshot '%s': the name must be a relative path inside the "
                                 "Documents folder",
                                 fileName.c_str()));
        return;
    }
    s_Pending.path = AppendPathComponent(documents, fileName);
    s_Pending.folderToCreate = documents;
}

void CaptureScreenshotToPath(const std::string& path)
{
    s_Pending.path = path;
    s_Pending.folderToCreate.clear();
}

bool IsScreenshotPending()
{
    return !s_Pending.path.empty();
}

const std::string& GetPendingScreenshotPath()
{
    return s_Pending.path;
}

void TakePendingScreenshot()
{
    if (!IsScreenshotPending())
        return;
    const PendingScreenshot request = s_Pending;
    s_Pending = PendingScreenshot();
    CaptureAndStore(request);
}

bool EncodeScreenshotPNG(const uint8_t* rgba, int32_t width, int32_t height, std::vector<uint8_t>& png)
{
    png.clear();
    // The row stride below is a signed 32-bit byte count.
    if (rgba == nullptr || width <= 0 || height <= 0 || width > INT32_MAX / 3)
        return false;

    const size_t pixelCount = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> rgb(pixelCount * 3);
    for (size_t i = 0; i < pixelCount; ++i)
        std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);

    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // A negative stride hands the rows over bottom row first, so the file reads top-down like the screen.
    const png_int_32 stride = -static_cast<png_int_32>(width) * 3;

    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), stride, nullptr) == 0 || size == 0)
    {
        png_image_free(&image);
        return false;
    }
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), stride, nullptr) == 0)
    {
        png_image_free(&image);
        png.clear();
        return false;
    }
    png.resize(size);
    return true;
}

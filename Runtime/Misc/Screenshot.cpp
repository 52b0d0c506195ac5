/*
 * Holds at most one screenshot request and turns it into a PNG file when the frame is presented.
 * CaptureScreenshot and CaptureScreenshotToPath only fill s_Pending; TakePendingScreenshot empties
 * it and captures through the rectangle source and pixel reader, which fall back to the whole
 * screen and the graphics device. A non-empty path is what marks a request as waiting.
 */
#include "Runtime/Misc/Screenshot.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstdint>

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

    void CaptureAndStore(const PendingScreenshot& request)
    {
        const ScreenshotRect rect = s_RectSource != nullptr ? s_RectSource() : WholeScreen();
        const ScreenshotPixelReader reader = s_PixelReader != nullptr ? s_PixelReader : ReadWithGraphicsDevice;
        Image pixels;
        if (rect.width > 0 && rect.height > 0)
            pixels = Image(rect.width, rect.height, TexFormat::RGBA32);
        // The null test comes first, so the reader is never called without a buffer; an empty
        // rectangle ends here because no image was made for it.
        if (pixels.GetImageData() == nullptr || !reader(rect.x, rect.y, rect.width, rect.height, pixels.GetImageData()))
        {
            FENRA_ERROR("Failed to capture screen shot");
            return;
        }

        // The file carries no alpha: what the framebuffer holds there is not what the screen showed.
        pixels.ReformatIfNeeded(rect.width, rect.height, TexFormat::RGB24);
        // Done only after a successful read, so a failed capture leaves no new folder behind. Just
        // this folder is made: for shots/a.png the subfolder shots must exist already.
        if (!request.folderToCreate.empty())
            CreateDirectoryRecursive(request.folderToCreate);
        if (!EncodePNGToFile(pixels, request.path))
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
    // Walks the components between slashes and compares each as a whole, so ..shot.png passes
    // while a/.. fails on its last component, which starts at position 2. After the last component
    // start becomes size + 1, which ends the loop.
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
    // Reached only after both checks, so a refused name leaves an earlier request waiting.
    s_Pending.path = AppendPathComponent(documents, fileName);
    s_Pending.folderToCreate = documents;
}

void CaptureScreenshotToPath(const std::string& path)
{
    s_Pending.path = path;
    // Clears what an earlier script request may have left, or its folder would be made for this
    // path too.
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
    // Emptied before the capture, so a failure is not tried again at the next frame. The copy
    // above is needed because this wipes the path.
    s_Pending = PendingScreenshot();
    CaptureAndStore(request);
}

#pragma once
// Screenshots. A request only records the target file; the pixels are read when the frame is presented (the
// view's present step calls TakePendingScreenshot with the displayed framebuffer bound), so the file shows the
// finished frame. The file is a 24-bit RGB PNG. One screenshot per presented frame at most: a new request
// replaces the one still waiting. Main thread only.

#include <cstdint>
#include <string>

struct ScreenshotRect
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

/// The rectangle to capture, in framebuffer pixels from the bottom left.
using ScreenshotRectSource = ScreenshotRect (*)();
/// Reads the rectangle of the bound framebuffer as RGBA, 8 bits a channel, rows from the bottom up; false when
/// the read fails.
using ScreenshotPixelReader = bool (*)(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba);
/// Null restores the defaults: the whole screen as the screen manager knows it, read by the graphics device.
void SetScreenshotSources(ScreenshotRectSource rectSource, ScreenshotPixelReader reader);

/// A script's request: fileName is relative to the application's Documents folder and must stay inside it
/// (no absolute name, no ".." component); a name that would leave it is refused with an error.
void CaptureScreenshot(const std::string& fileName);
/// The player's own request (its command line), to a path the user chose.
void CaptureScreenshotToPath(const std::string& path);
bool IsScreenshotPending();
/// Empty when nothing waits.
const std::string& GetPendingScreenshotPath();
/// Reads, encodes and writes the waiting screenshot; failures are logged and drop the request.
void TakePendingScreenshot();

/// Whether a script's file name stays inside the folder it is appended to.
bool IsScreenshotNameInsideFolder(const std::string& fileName);

// Texture2D's pixel access: which image and level, whether the pixels are in memory, and the texture's messages.
// The pixel work itself is the image layer's (ImagePixels.h).

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/ScreenTargetRects.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
    // The texture's messages, whichever file holds the code.
    constexpr const char* kSource = "Runtime/Graphics/Texture2D";
    constexpr const char* kNotARGB32OrRGB24 = "Unsupported image format - the texture needs to be ARGB32 or RGB24";
    constexpr const char* kNoImageReference = "Unable to retrieve image reference";

    // Ties the error to the texture through its instance ID. __LINE__ expands inside this helper,
    // so the logged line is the same whichever method reports; only the message text tells them
    // apart.
    void Report(const std::string& message, int32_t instanceID)
    {
        FENRA_LOG_AT(::LogMode::Error, kSource, __LINE__, message, instanceID);
    }

    // What the two single-pixel getters return when they fail, so a caller cannot tell a failure
    // from a pixel that really is white.
    const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

    // Halves the side once per level and stops at 1, so the short side of a long texture never
    // reaches 0: at level 2 an 8 x 2 texture gives 8 >> 2 = 2 and 2 >> 2 = 0, raised to 1. The
    // level must not be negative; callers check it first.
    int LevelSide(int side, int level)
    {
        return std::max(side >> level, 1);
    }

    // Next multiple of the block, and at least one block. With blocks of 4, a side of 5 gives (5 +
    // 3) / 4 * 4 = 8 and a side of 4 stays 4.
    int RoundUpToBlock(int side, int block)
    {
        return std::max((side + block - 1) / block * block, block);
    }
} // namespace

bool Texture2D::CheckHasPixelData() const
{
    // The data pointer alone decides the result. m_IsReadable only picks the message below, so a
    // texture marked unreadable still passes while its pixels are in memory.
    if (m_TexData != nullptr)
        return true;
    if (m_IsReadable)
        Report(FormatString("Texture '%s' has no data", GetName()), GetInstanceID());
    else
        Report(FormatString("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                            "can make the texture readable in the Texture Import Settings.",
                            GetName()),
               GetInstanceID());
    return false;
}

ColorRGBAf Texture2D::GetPixel(int image, int x, int y) const
{
    if (!CheckHasPixelData())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("GetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               GetInstanceID());
        return kWhite;
    }
    // Images lie back to back, each with its own mip chain, so with 100 bytes per image, image 2
    // starts at byte 200. The index is widened before the multiplication so that the offset is not
    // computed in 32-bit int.
    const uint8_t* data = m_TexData + static_cast<size_t>(image) * m_CompleteImageSize;
    // Coordinates are not checked here; the wrap mode goes along with them for the image layer to
    // apply.
    return ColorRGBAf(GetImagePixel(data, m_Width, m_Height, m_TextureFormat, GetWrapMode(), x, y));
}

ColorRGBAf Texture2D::GetPixelBilinear(int image, float u, float v) const
{
    if (!CheckHasPixelData())
        return kWhite;
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("GetPixelBilinear called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               GetInstanceID());
        return kWhite;
    }
    const uint8_t* data = m_TexData + static_cast<size_t>(image) * m_CompleteImageSize;
    return GetImagePixelBilinear(data, m_Width, m_Height, m_TextureFormat, GetWrapMode(), u, v);
}

void Texture2D::SetPixel(int image, int x, int y, const ColorRGBAf& color)
{
    if (!CheckHasPixelData())
        return;
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("SetPixel called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               GetInstanceID());
        return;
    }
    // Writing goes through a view of the top level, where GetPixel hands over the raw data and
    // format. Compressed formats have no such view, which is why a failure here is reported by
    // format.
    ImageReference level;
    if (!GetImageReference(level, image, 0))
    {
        Report(IsCompressedTextureFormat(m_TextureFormat)
                   ? "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24 or Alpha8"
                   : kNoImageReference,
               GetInstanceID());
        return;
    }
    SetImagePixel(level, x, y, GetWrapMode(), color);
}

bool Texture2D::GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* colors, int image) const
{
    // Comes before the data check, so an empty rectangle succeeds without a message even on a
    // texture that has no pixels in memory.
    if (width == 0 || height == 0)
        return true;
    if (!CheckHasPixelData())
        return false;
    // The qualified call bypasses virtual dispatch: the level is checked against this class's own
    // count even when a derived class overrides GetMipmapCount.
    if (mipLevel < 0 || mipLevel >= Texture2D::GetMipmapCount())
    {
        Report("Invalid mip level", GetInstanceID());
        return false;
    }
    // Scripts choose the image (a cube map's face): one outside the data must not be read.
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("GetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               GetInstanceID());
        return false;
    }
    // Start of the image, then the offset of the level inside that image's chain. The sides passed
    // next must be the level's, not the texture's, because they describe the memory this pointer
    // refers to.
    const uint8_t* data = m_TexData + static_cast<size_t>(image) * m_CompleteImageSize +
                          CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    return GetImagePixels(data, LevelSide(m_Width, mipLevel), LevelSide(m_Height, mipLevel), m_TextureFormat, x, y,
                          width, height, colors);
}

void Texture2D::SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mipLevel,
                          int image)
{
    if (width == 0 || height == 0)
        return;
    if (!CheckHasPixelData())
        return;
    if (mipLevel < 0 || mipLevel >= Texture2D::GetMipmapCount())
    {
        Report("Invalid mip level", GetInstanceID());
        return;
    }
    if (image < 0 || image >= m_ImageCount)
    {
        Report(FormatString("SetPixels called on an undefined image (valid values are 0 - %d", m_ImageCount - 1),
               GetInstanceID());
        return;
    }
    // Same addressing as in GetPixels. The length of the colour array travels on with the
    // rectangle, as nothing here compares the two.
    uint8_t* data = m_TexData + static_cast<size_t>(image) * m_CompleteImageSize +
                    CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    SetImagePixels(data, LevelSide(m_Width, mipLevel), LevelSide(m_Height, mipLevel), m_TextureFormat, x, y, width,
                   height, colorCount, colors);
}

bool Texture2D::GetPixels32(int mipLevel, ColorRGBA32* colors) const
{
    // Unlike GetPixels, this fails without logging, so the return value is the caller's only sign
    // of an error.
    if (m_TexData == nullptr || colors == nullptr || mipLevel < 0 || mipLevel >= Texture2D::GetMipmapCount())
        return false;
    const int width = LevelSide(m_Width, mipLevel);
    const int height = LevelSide(m_Height, mipLevel);
    // A view laid over the caller's array with tightly packed rows of 4 bytes per pixel, so
    // whatever is blitted or decoded into it lands directly in colors.
    ImageReference out(width, height, width * 4, TexFormat::RGBA32, colors);
    if (!IsCompressedTextureFormat(m_TextureFormat))
    {
        ImageReference level;
        if (!GetImageReference(level, 0, mipLevel) || level.GetImageData() == nullptr)
            return false;
        out.BlitImage(level);
        return true;
    }
    if (!CanDecompressTextureFormat(m_TextureFormat))
        return false;
    // Compressed data decodes in whole blocks, so small or odd levels need a larger target than
    // their own size: with blocks of 4, a 2 x 2 level decodes as 4 x 4.
    const int block = GetDecompressionBlockSize(m_TextureFormat);
    const int decodedWidth = RoundUpToBlock(width, block);
    const int decodedHeight = RoundUpToBlock(height, block);
    const uint8_t* level = m_TexData + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    // Declared at this scope so that a source pointer into it stays valid through either decode
    // call below.
    std::vector<uint8_t> padding;
    size_t bytes = 0;
    const uint8_t* source =
        PadCompressedLevel(m_TextureFormat, width, height, level,
                           static_cast<size_t>(CalculateImageSize(width, height, m_TextureFormat)), padding, bytes);
    // Levels of whole blocks decode straight into the caller's colours.
    if (decodedWidth == width && decodedHeight == height)
        return DecompressTextureLevel(m_TextureFormat, width, height, source, bytes, width, height, out.GetImageData());
    // A level that ends inside a block is decoded to a temporary image first, since the full
    // blocks would not fit the caller's array. Only the level's own rectangle is then copied out.
    Image decoded(decodedWidth, decodedHeight, TexFormat::RGBA32);
    if (decoded.GetImageData() == nullptr ||
        !DecompressTextureLevel(m_TextureFormat, width, height, source, bytes, decodedWidth, decodedHeight,
                                decoded.GetImageData()))
        return false;
    out.BlitImage(decoded.ClipImage(0, 0, width, height));
    return true;
}

void Texture2D::SetPixels32(const ColorRGBA32* colors, int colorCount, int mipLevel)
{
    // These cases return silently; only a missing or short colour array is reported.
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || mipLevel < 0 ||
        mipLevel >= Texture2D::GetMipmapCount())
        return;
    const int width = LevelSide(m_Width, mipLevel);
    const int height = LevelSide(m_Height, mipLevel);
    // The array comes from a script: a short one must not be read past its end.
    if (colors == nullptr || colorCount < static_cast<int64_t>(width) * height)
    {
        Report("Array size must be at least width*height", GetInstanceID());
        return;
    }
    ImageReference level;
    if (!GetImageReference(level, 0, mipLevel))
        return;
    // The view takes a non-const pointer, hence the cast; the colours serve only as the source of
    // the blit.
    const ImageReference source(width, height, width * 4, TexFormat::RGBA32, const_cast<ColorRGBA32*>(colors));
    level.BlitImage(source);
}

void Texture2D::ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                           bool recalculateMipMaps)
{
    if (image < 0 || image >= m_ImageCount)
    {
        Report(
            FormatString("ReadPixels called on undefined image %d (valid values are 0 - %d", image, m_ImageCount - 1),
            GetInstanceID());
        return;
    }
    if (m_TextureFormat != TexFormat::ARGB32 && m_TextureFormat != TexFormat::RGB24)
    {
        Report(kNotARGB32OrRGB24, GetInstanceID());
        return;
    }
    ImageReference level;
    // There is no CheckHasPixelData call in this method, so a texture without data is turned away
    // here.
    if (!GetImageReference(level, image, 0))
    {
        Report(kNoImageReference, GetInstanceID());
        return;
    }
    // A render texture is read at its own pixels; the back buffer at the window's, inside the screen.
    const RenderTexture* target = RenderTexture::GetActive();
    if (target == nullptr)
    {
        const Rectf window = GetScreenWindowRect();
        x = static_cast<int>(static_cast<float>(x) + window.x);
        y = static_cast<int>(static_cast<float>(y) + window.y);
    }
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    // A destination left of or below the image keeps the part that lands inside, read from where it starts.
    if (destX < 0)
    {
        x -= destX;
        width += destX;
        destX = 0;
    }
    if (destY < 0)
    {
        y -= destY;
        height += destY;
        destY = 0;
    }
    // Cuts what would run past the far edges: on a 64-wide texture, destX 60 leaves 4 of 10
    // columns. A destX of 70 gives -6, which the size test below drops.
    width = static_cast<int>(std::min<int64_t>(width, static_cast<int64_t>(m_Width) - destX));
    height = static_cast<int>(std::min<int64_t>(height, static_cast<int64_t>(m_Height) - destY));
    // Nothing is read from beyond the render texture's edges.
    if (target != nullptr)
    {
        width = static_cast<int>(std::min<int64_t>(width, static_cast<int64_t>(target->GetWidth()) - x));
        height = static_cast<int>(std::min<int64_t>(height, static_cast<int64_t>(target->GetHeight()) - y));
    }
    // The one test for all the clipping above, which may leave a zero or negative size. It must
    // come before the device call.
    if (width <= 0 || height <= 0)
        return;
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    device->ReadbackImage(level, x, y, width, height, destX, destY);
    // Flips only the rectangle just read, using the clipped size, so the rest of the image keeps
    // its rows.
    if (flipped)
        level.ClipImage(destX, destY, width, height).FlipImageY();
    // Without this the smaller levels keep their old pixels, as the readback writes the top level
    // only.
    if (recalculateMipMaps && m_MipMap)
        RebuildMipMaps();
}

bool Texture2D::EncodeToPNG(std::vector<uint8_t>& out) const
{
    // The format is tested before the data, so a texture of another format gets this message even
    // when it holds no pixels.
    if (m_TextureFormat != TexFormat::ARGB32 && m_TextureFormat != TexFormat::RGB24)
    {
        Report(kNotARGB32OrRGB24, GetInstanceID());
        return false;
    }
    ImageReference level;
    if (!GetImageReference(level, 0, 0))
    {
        Report(kNoImageReference, GetInstanceID());
        return false;
    }
    if (!EncodePNG(level, out))
    {
        Report("Failed to encode to PNG", GetInstanceID());
        return false;
    }
    return true;
}

#pragma once
// The image layer: a non-owning view of one level of uncompressed pixels (ImageReference), an owning image (Image),
// and the operations every copy, conversion, resize, flip, fill, pad and mip chain of pixels goes through.
//
// Rules:
// - A view is valid only with a positive size and an uncompressed format from 1 to 8 (Alpha16 has no pixel
//   layout); any other view keeps its size and format but has no data, and every operation treats it as empty.
// - Rows follow each other at the view's row bytes; row 0 is the first row in memory, the bottom of the picture.
// - Floating-point pixels (Float128) are refused by every conversion with an error, leaving the destination as it
//   was.
// Block copies of compressed data, which need no decoding, are in CompressedImageBlocks.h.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>

/// How ImageReference::BlitImage maps the source onto the destination.
enum class ImageBlitMode : int32_t
{
    /// Converts pixels without scaling; the overlap of the two sizes is copied, anchored at the first row and
    /// column.
    Convert = 0,
    /// Resamples to the destination's size by nearest neighbour, then converts.
    Nearest = 1,
    /// Resamples to the destination's size bilinearly, then converts; equal sizes are a plain conversion.
    Filtered = 2,
};

class ColorRGBA32;

class ImageReference
{
public:
    ImageReference() = default;
    ImageReference(int width, int height, int rowBytes, TextureFormat format, void* data);

    TextureFormat GetFormat() const { return m_Format; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    int GetRowBytes() const { return m_RowBytes; }
    /// Null for an invalid view.
    uint8_t* GetImageData() const { return m_Data; }
    /// The same pixels as the device reads into them (GfxDevice::ReadbackImage).
    operator GfxPixelRows() const { return GfxPixelRows{m_Data, m_Width, m_Height, m_RowBytes, m_Format}; }

    bool IsDifferentFrom(int width, int height, TextureFormat format) const
    {
        return m_Width != width || m_Height != height || m_Format != format;
    }

    /// A view onto the part of (x, y, width, height) that lies inside this image; empty when nothing does.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    /// Copies source into this image, converting the pixel format. Channels the source lacks become their
    /// maximum (an image without alpha turns opaque); each channel is rescaled to the destination's width with
    /// rounding. Floating-point pixels are refused with an error and leave this image as it was.
    /// The sample positions of the resampling modes are described in ImageBlitter.h.
    void BlitImage(const ImageReference& source, ImageBlitMode mode = ImageBlitMode::Convert);

    /// Reverses the order of the rows in place.
    void FlipImageY();
    /// Fills the whole image with the colour converted to its format.
    void ClearImage(const ColorRGBA32& color);

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

/// The formats an ImageReference accepts: 1 to 8.
bool IsImageReferenceFormat(TextureFormat format);

/// An ImageReference that owns its pixels. New buffers are zero-filled, so nothing uploaded or read from a new image
/// is ever undefined; a size or format an ImageReference refuses, or one too large to allocate, gives no data.
class Image : public ImageReference
{
public:
    Image() = default;
    /// Rows of width x bytes per pixel, back to back, plus one pixel of slack after the last row.
    Image(int width, int height, TextureFormat format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Image(Image&& other) noexcept;
    Image& operator=(Image&& other) noexcept;

    /// Replaces the pixels by a new buffer of that size and format, filled from the old ones by BlitImage.
    void ReformatImage(int width, int height, TextureFormat format, ImageBlitMode mode = ImageBlitMode::Convert);
    /// ReformatImage, but only when the size or format differs.
    void ReformatIfNeeded(int width, int height, TextureFormat format, ImageBlitMode mode = ImageBlitMode::Convert);

private:
    void Release();
};

/// Fills everything right of and below the used rectangle (usedWidth x usedHeight from the first row and column)
/// from its edges, as clamping to that rectangle would. Nothing for an empty used rectangle.
void PadImage(ImageReference& image, int usedWidth, int usedHeight);

/// Builds levels 1 and on of an uncompressed image from its level 0, in place: each level directly follows the one
/// before and is its filtered half (max(side / 2, 1)). data must hold CalculateImageMipMapSize bytes;
/// bytesPerPixel must be the format's. Refused formats and sizes leave the buffer as it was.
void CreateMipMaps(uint8_t* data, int width, int height, int bytesPerPixel, TextureFormat format);

#pragma once
// The image layer: a non-owning view of one level of uncompressed pixels, and the conversion between views.
//
// Rules:
// - A view is valid only with a positive size and an uncompressed format from 1 to 8 (Alpha16 has no pixel
//   layout); any other view keeps its size and format but has no data, and every operation treats it as empty.
// - Rows follow each other at the view's row bytes; row 0 is the first row in memory.

#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

/// How ImageReference::BlitImage maps the source onto the destination.
enum class ImageBlitMode : int32_t
{
    /// Converts pixels without scaling; the overlap of the two sizes is copied, anchored at the first row and
    /// column.
    Convert = 0,
};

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

    bool IsDifferentFrom(int width, int height, TextureFormat format) const
    {
        return m_Width != width || m_Height != height || m_Format != format;
    }

    /// A view onto the part of (x, y, width, height) that lies inside this image; empty when nothing does.
    ImageReference ClipImage(int x, int y, int width, int height) const;

    /// Copies source into this image, converting the pixel format. Channels the source lacks become their
    /// maximum (an image without alpha turns opaque); each channel is rescaled to the destination's width with
    /// rounding. Floating-point pixels are refused with an error and leave this image as it was.
    void BlitImage(const ImageReference& source, ImageBlitMode mode = ImageBlitMode::Convert);

protected:
    TextureFormat m_Format = 0;
    int m_Width = 0;
    int m_Height = 0;
    int m_RowBytes = 0;
    uint8_t* m_Data = nullptr;
};

/// The formats an ImageReference accepts: 1 to 8.
bool IsImageReferenceFormat(TextureFormat format);

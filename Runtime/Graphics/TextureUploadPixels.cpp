/*
 * Sends texture pixels to the device, rewriting them first when the device does not take the
 * stored format as it is. Each entry point passes null data and empty sizes straight on, asks the
 * device which format to upload, and then either forwards the caller's bytes or runs them through
 * a LevelDecoder into a temporary vector that is uploaded instead. The decoder works one level at
 * a time, decompressing or converting onto the end of that vector. It also remembers whether a
 * placeholder was needed, so a chain or cube is reported once, after its upload.
 */
#include "Runtime/Graphics/TextureUploadPixels.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
    // Halves the side per level but stops at 1: a side of 5 gives 5, 2, 1, 1. From level 31 on the
    // shift is skipped, because shifting an int by its full width or more is undefined.
    int LevelSide(int side, int level)
    {
        return std::max(level < 31 ? side >> level : 0, 1);
    }

    /// Turns the levels of one stored chain into the format the device uploads, appended to out.
    class LevelDecoder
    {
    public:
        LevelDecoder(TextureFormat storedFormat, const TextureUploadChoice& choice)
            : m_StoredFormat(storedFormat), m_Choice(choice)
        {
        }

        /// Appends the chain's levels; answers the bytes the stored chain took.
        size_t AppendChain(const uint8_t* data, int width, int height, int mipCount, std::vector<uint8_t>& out)
        {
            // Input and output advance at different rates, so the stored offset is counted apart
            // from the size of out: a 4x4 level of Alpha16 takes 32 bytes here and adds 16 bytes
            // of Alpha8 there.
            size_t storedOffset = 0;
            for (int level = 0; level < mipCount; ++level)
            {
                const int levelWidth = LevelSide(width, level);
                const int levelHeight = LevelSide(height, level);
                AppendLevel(data + storedOffset, levelWidth, levelHeight, out);
                storedOffset += static_cast<size_t>(CalculateImageSize(levelWidth, levelHeight, m_StoredFormat));
            }
            return storedOffset;
        }

        void AppendLevel(const uint8_t* data, int width, int height, std::vector<uint8_t>& out)
        {
            // An offset is kept rather than a pointer, because the resize below may move the
            // vector's storage; the pointer is formed only afterwards.
            const size_t at = out.size();
            const size_t bytes = static_cast<size_t>(CalculateImageSize(width, height, m_Choice.uploadFormat));
            // Zeroed first: formats the converter refuses (floating point) still upload defined pixels.
            out.resize(at + bytes, 0);
            if (m_Choice.decompress)
                Decompress(data, width, height, out.data() + at);
            else
                Convert(data, width, height, out.data() + at);
        }

        bool UsedPlaceholder() const { return m_UsedPlaceholder; }

    private:
        // Writes width * height * 4 bytes, so a choice to decompress has to come with a four-byte
        // upload format, from which AppendLevel sized the destination.
        void Decompress(const uint8_t* data, int width, int height, uint8_t* destination)
        {
            const size_t storedBytes = static_cast<size_t>(CalculateImageSize(width, height, m_StoredFormat));
            int destinationWidth = 0;
            int destinationHeight = 0;
            GetDecompressionDestinationSize(m_StoredFormat, width, height, destinationWidth, destinationHeight);
            bool decoded = false;
            // A destination width still at 0 means there is no size to decode into; the decoder is
            // then not called and the level falls through to the placeholder.
            if (destinationWidth > 0)
            {
                size_t sourceBytes = 0;
                // From here on the returned pointer and sourceBytes describe the input, not data
                // and storedBytes.
                const uint8_t* source =
                    PadCompressedLevel(m_StoredFormat, width, height, data, storedBytes, m_Padding, sourceBytes);
                m_Scratch.resize(static_cast<size_t>(destinationWidth) * destinationHeight * 4);
                decoded = DecompressTextureLevel(m_StoredFormat, width, height, source, sourceBytes, destinationWidth,
                                                 destinationHeight, m_Scratch.data());
            }
            if (!decoded)
            {
                FillPlaceholder(width, height, destination);
                return;
            }
            // Whole blocks were decoded; the device takes rows of the level's own width.
            const size_t rowBytes = static_cast<size_t>(width) * 4;
            // The scratch rows can be longer than the level's. A 2x2 level decoded as one 4x4
            // block copies 8 bytes from scratch offset 0 and 8 from offset 16.
            for (int row = 0; row < height; ++row)
            {
                std::memcpy(destination + row * rowBytes,
                            m_Scratch.data() + static_cast<size_t>(row) * destinationWidth * 4, rowBytes);
            }
        }

        // The image is laid over the destination with tightly packed rows, so clearing it fills
        // the upload buffer itself.
        void FillPlaceholder(int width, int height, uint8_t* destination)
        {
            ImageReference placeholder(width, height, width * 4, TexFormat::RGBA32, destination);
            placeholder.ClearImage(ColorRGBA32(kTexturePlaceholderColor[0], kTexturePlaceholderColor[1],
                                               kTexturePlaceholderColor[2], kTexturePlaceholderColor[3]));
            // Stays set for the decoder's whole life: one refused level in a chain, or in one of
            // six cube faces, is enough for the report, and several still give one message.
            m_UsedPlaceholder = true;
        }

        void Convert(const uint8_t* data, int width, int height, uint8_t* destination)
        {
            const TextureFormat target = m_Choice.uploadFormat;
            if (m_StoredFormat == TexFormat::Alpha16 && target == TexFormat::Alpha8)
            {
                // The converter has no layout for 16-bit alpha; its high byte is the 8-bit value.
                const size_t pixels = static_cast<size_t>(width) * height;
                // The stored pairs have the low byte first, so the bytes 0x34 0x12 give 0x12.
                for (size_t i = 0; i < pixels; ++i)
                    destination[i] = data[i * 2 + 1];
                return;
            }
            // The cast drops const because the image view takes a writable pointer; this view
            // serves only as the source of the blit.
            const ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, m_StoredFormat),
                                        m_StoredFormat, const_cast<uint8_t*>(data));
            ImageReference converted(width, height, GetRowBytesFromWidthAndFormat(width, target), target, destination);
            converted.BlitImage(source, ImageBlitMode::Convert);
        }

        TextureFormat m_StoredFormat;
        TextureUploadChoice m_Choice;
        // A member rather than a local so that the smaller levels after the first reuse its
        // memory.
        std::vector<uint8_t> m_Scratch;
        std::vector<uint8_t> m_Padding;
        bool m_UsedPlaceholder = false;
    };

    /// Whether the device takes the format as stored: then the stored bytes go to it unchanged.
    bool TakenAsStored(const TextureUploadChoice& choice, TextureFormat format)
    {
        return !choice.decompress && choice.uploadFormat == format;
    }

    void ReportPlaceholder(const LevelDecoder& decoder, TextureFormat format, int width, int height)
    {
        if (decoder.UsedPlaceholder())
        {
            FENRA_ERROR(FormatString("Texture data of format %d (%dx%d) could not be decompressed; uploading a "
                                     "placeholder color",
                                     format, width, height));
        }
    }
} // namespace

void UploadTexture2DPixels(GfxDevice& device, TextureID texture, TextureDimension dimension, const uint8_t* data,
                           int width, int height, TextureFormat format, int mipCount, uint32_t uploadFlags,
                           int skipMipLevels)
{
    // What the device refuses it refuses with its own message, before any decoding.
    if (dimension != TextureDimension::Tex2D || data == nullptr || width <= 0 || height <= 0 || mipCount <= 0)
    {
        device.UploadTexture2D(texture, dimension, data, width, height, format, mipCount, uploadFlags, skipMipLevels);
        return;
    }
    const TextureUploadChoice choice = device.ChooseTextureUpload(format);
    if (TakenAsStored(choice, format))
    {
        device.UploadTexture2D(texture, dimension, data, width, height, format, mipCount, uploadFlags, skipMipLevels);
        return;
    }
    LevelDecoder decoder(format, choice);
    std::vector<uint8_t> levels;
    // The whole chain is decoded, levels named by skipMipLevels included, because the device gets
    // the same size, mip count and skip count as for stored data and must find the same layout.
    decoder.AppendChain(data, width, height, mipCount, levels);
    device.UploadTexture2D(texture, dimension, levels.data(), width, height, choice.uploadFormat, mipCount, uploadFlags,
                           skipMipLevels);
    ReportPlaceholder(decoder, format, width, height);
}

void UploadTextureCubePixels(GfxDevice& device, TextureID texture, const uint8_t* data, int faceDataSize, int size,
                             TextureFormat format, int mipCount)
{
    if (data == nullptr || size <= 0 || mipCount <= 0)
    {
        device.UploadTextureCube(texture, data, faceDataSize, size, format, mipCount);
        return;
    }
    const TextureUploadChoice choice = device.ChooseTextureUpload(format);
    if (TakenAsStored(choice, format))
    {
        device.UploadTextureCube(texture, data, faceDataSize, size, format, mipCount);
        return;
    }
    LevelDecoder decoder(format, choice);
    std::vector<uint8_t> faces;
    size_t decodedFaceBytes = 0;
    // +X, -X, +Y, -Y, +Z, -Z, each face's chain faceDataSize bytes after the previous one's.
    for (int face = 0; face < 6; ++face)
    {
        const size_t before = faces.size();
        // The cast comes before the multiplication, so the offset of a late face is not computed
        // in int.
        decoder.AppendChain(data + static_cast<ptrdiff_t>(face) * faceDataSize, size, size, mipCount, faces);
        // The faces share size, format and mip count, so each pass adds the same number of bytes
        // and the last one's count serves as the face stride.
        decodedFaceBytes = faces.size() - before;
    }
    device.UploadTextureCube(texture, faces.data(), static_cast<int>(decodedFaceBytes), size, choice.uploadFormat,
                             mipCount);
    ReportPlaceholder(decoder, format, size, size);
}

void UploadTextureSubData2DPixels(GfxDevice& device, TextureID texture, const uint8_t* data, int mipLevel, int x, int y,
                                  int width, int height, TextureFormat format)
{
    // Compressed rectangles the device refuses itself.
    if (data == nullptr || width <= 0 || height <= 0 || IsCompressedTextureFormat(format))
    {
        device.UploadTextureSubData2D(texture, data, mipLevel, x, y, width, height, format);
        return;
    }
    const TextureUploadChoice choice = device.ChooseTextureUpload(format);
    if (TakenAsStored(choice, format))
    {
        device.UploadTextureSubData2D(texture, data, mipLevel, x, y, width, height, format);
        return;
    }
    LevelDecoder decoder(format, choice);
    std::vector<uint8_t> rectangle;
    // A rectangle is one level of its own size, with mipLevel, x and y mattering to the device
    // alone. Compressed formats have returned above, so no placeholder report follows.
    decoder.AppendLevel(data, width, height, rectangle);
    device.UploadTextureSubData2D(texture, rectangle.data(), mipLevel, x, y, width, height, choice.uploadFormat);
}

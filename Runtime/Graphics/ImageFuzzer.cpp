// The image layer's pixel and block operations, fed sizes, formats, modes and row bytes as texture files and
// scripts can hand them over. An input is
//   byte 0        operation: 0 BlitImage, 1 CopyCompressedImageToPadded, 2 ExpandDXT1ToDXT5Blocks
//   bytes 1 ..    that operation's header (below)
//   the rest      pixel or block bytes
// Every buffer is exactly as long as its view or level needs, so a read or write past it is caught by the address
// sanitizer; bytes the operation must not touch (row gaps, refused destinations) are checked afterwards.

#include "Runtime/Graphics/CompressedImageBlocks.h"
#include "Runtime/Graphics/Image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
    constexpr uint8_t kFill = 0xA5;

    // Bytes a view of that size spans: every row but the last at its row bytes, the last only its pixels.
    size_t ViewBytes(int width, int height, int rowBytes, int bytesPerPixel)
    {
        if (width <= 0 || height <= 0 || bytesPerPixel <= 0)
            return 1;
        return static_cast<size_t>(rowBytes) * (height - 1) + static_cast<size_t>(width) * bytesPerPixel;
    }

    std::vector<uint8_t> TakeBytes(const uint8_t* data, size_t size, size_t count)
    {
        std::vector<uint8_t> out(count, 0);
        std::copy(data, data + std::min(size, count), out.begin());
        return out;
    }

    // Header: source format, destination format, mode, source width, height, destination width, height (each
    // byte % 48), source row gap, destination row gap. Formats 0 to 9 include the ones views refuse.
    void FuzzBlit(const uint8_t* data, size_t size)
    {
        constexpr size_t kHeader = 9;
        if (size < kHeader)
            return;
        const TextureFormat sourceFormat = data[0] % 10;
        const TextureFormat destinationFormat = data[1] % 10;
        const ImageBlitMode mode = static_cast<ImageBlitMode>(data[2] % 4);
        const int sw = data[3] % 48;
        const int sh = data[4] % 48;
        const int dw = data[5] % 48;
        const int dh = data[6] % 48;
        const int sourceBpp = GetBytesFromTextureFormat(sourceFormat);
        const int destinationBpp = GetBytesFromTextureFormat(destinationFormat);
        const int sourceRowBytes = sw * sourceBpp + data[7] % 8;
        const int destinationRowBytes = dw * destinationBpp + data[8] % 8;

        const std::vector<uint8_t> source =
            TakeBytes(data + kHeader, size - kHeader, ViewBytes(sw, sh, sourceRowBytes, sourceBpp));
        std::vector<uint8_t> copy = source;
        std::vector<uint8_t> destination(ViewBytes(dw, dh, destinationRowBytes, destinationBpp), kFill);
        ImageReference to(dw, dh, destinationRowBytes, destinationFormat, destination.data());
        to.BlitImage(ImageReference(sw, sh, sourceRowBytes, sourceFormat, copy.data()), mode);
        if (copy != source)
            __builtin_trap();
        // Row gaps are not pixels.
        for (int row = 0; row + 1 < dh && destinationBpp > 0 && dw > 0; ++row)
        {
            for (int i = dw * destinationBpp; i < destinationRowBytes; ++i)
            {
                if (destination[static_cast<size_t>(row) * destinationRowBytes + i] != kFill)
                    __builtin_trap();
            }
        }
    }

    // Header: format (from the list below), source width, height, destination width, height (each byte % 40),
    // clear flag, source length (its low 8 bits, at most what the input holds).
    void FuzzCopyToPadded(const uint8_t* data, size_t size)
    {
        static const TextureFormat s_Formats[] = {
            TexFormat::DXT1,  TexFormat::DXT5, TexFormat::ETC1RGB, TexFormat::ATCRGBA, TexFormat::PVRTC4RGB, 13, 14, 19,
            TexFormat::RGBA32};
        constexpr size_t kHeader = 7;
        if (size < kHeader)
            return;
        const TextureFormat format = s_Formats[data[0] % (sizeof(s_Formats) / sizeof(s_Formats[0]))];
        const int sw = data[1] % 40;
        const int sh = data[2] % 40;
        const int dw = data[3] % 40;
        const int dh = data[4] % 40;
        const bool clear = (data[5] & 1) != 0;
        const size_t sourceBytes = std::min<size_t>(data[6] * 4, size - kHeader);
        // Exactly sourceBytes long, so the copy must stay within the stored level.
        const std::vector<uint8_t> source(data + kHeader, data + kHeader + sourceBytes);
        const size_t destinationBytes = std::max<size_t>(GetCompressedBlockLevelBytes(format, dw, dh), 1);
        std::vector<uint8_t> destination(destinationBytes, kFill);
        const bool copied = CopyCompressedImageToPadded(format, source.data(), source.size(), sw, sh,
                                                        destination.data(), dw, dh, clear);
        if (!copied)
        {
            for (uint8_t byte : destination)
            {
                if (byte != kFill)
                    __builtin_trap();
            }
        }
    }

    // Header: width, height, destination width (each byte % 40).
    void FuzzExpandDXT1(const uint8_t* data, size_t size)
    {
        constexpr size_t kHeader = 3;
        if (size < kHeader)
            return;
        const int width = data[0] % 40;
        const int height = data[1] % 40;
        const int destinationWidth = data[2] % 40;
        const size_t blocksX = static_cast<size_t>((width + 3) / 4);
        const size_t blocksY = static_cast<size_t>((height + 3) / 4);
        const std::vector<uint8_t> source =
            TakeBytes(data + kHeader, size - kHeader, std::max<size_t>(blocksX * blocksY * 8, 1));
        const size_t destinationRowBytes = static_cast<size_t>((destinationWidth + 3) / 4) * 16;
        std::vector<uint8_t> destination(std::max<size_t>(destinationRowBytes * blocksY, 1), kFill);
        if (!ExpandDXT1ToDXT5Blocks(source.data(), width, height, destination.data(), destinationWidth))
        {
            for (uint8_t byte : destination)
            {
                if (byte != kFill)
                    __builtin_trap();
            }
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    switch (data[0] % 3)
    {
        case 0:
            FuzzBlit(data + 1, size - 1);
            break;
        case 1:
            FuzzCopyToPadded(data + 1, size - 1);
            break;
        default:
            FuzzExpandDXT1(data + 1, size - 1);
            break;
    }
    return 0;
}

/*
 * Converts, resamples and fills uncompressed pixels through one common layout, bytes r, g, b, a.
 * FindPixelCodec maps a format to its row decoder and encoder, and each operation decodes to the
 * common layout, works there and encodes, skipping a step when a side already is RGBA32.
 * BlitImagePixels checks both views and picks a path: plain conversion, nearest sampling, exact
 * halving or the general filter. The two samplers first work out source positions per axis in
 * 16.16 fixed point and then walk the destination row by row.
 */
#include "Runtime/Graphics/ImageBlitter.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Index of this file:
// [SECTION] Row codecs
// [SECTION] Conversion
// [SECTION] Nearest resampling
// [SECTION] Filtered resampling
// [SECTION] Entry points

// [SECTION] Row codecs

namespace
{
    // Pixels converted per stack chunk.
    constexpr int kChunkPixels = 256;

    // Channel value v of `bits` bits to 8 bits and back, both with rounding to nearest.
    template <int Bits> constexpr std::array<uint8_t, (1 << Bits)> MakeWidenTable()
    {
        constexpr int max = (1 << Bits) - 1;
        std::array<uint8_t, (1 << Bits)> table{};
        // Adding half the divisor rounds to nearest. The 5-bit value 3 gives (765 + 15) / 31 = 25,
        // where repeating its bits would give 24.
        for (int v = 0; v <= max; ++v)
            table[v] = static_cast<uint8_t>((v * 255 + max / 2) / max);
        return table;
    }

    template <int Bits> constexpr std::array<uint8_t, 256> MakeNarrowTable()
    {
        constexpr int max = (1 << Bits) - 1;
        std::array<uint8_t, 256> table{};
        // The inverse of the widening: 136 narrows to (136 * 15 + 127) / 255 = 8, and 8 widens to
        // 136. A widened value is off by at most one half in 255, so it narrows back to the value
        // it came from.
        for (int v = 0; v < 256; ++v)
            table[v] = static_cast<uint8_t>((v * max + 127) / 255);
        return table;
    }

    constexpr std::array<uint8_t, 16> kWiden4 = MakeWidenTable<4>();
    constexpr std::array<uint8_t, 32> kWiden5 = MakeWidenTable<5>();
    constexpr std::array<uint8_t, 64> kWiden6 = MakeWidenTable<6>();
    constexpr std::array<uint8_t, 256> kNarrow4 = MakeNarrowTable<4>();
    constexpr std::array<uint8_t, 256> kNarrow5 = MakeNarrowTable<5>();
    constexpr std::array<uint8_t, 256> kNarrow6 = MakeNarrowTable<6>();

    uint16_t LoadWord(const uint8_t* p)
    {
        // The word is put together from bytes, so neither the alignment of p nor the byte order of
        // the host matters.
        return static_cast<uint16_t>(p[0] | (p[1] << 8));
    }

    void StoreWord(uint8_t* p, uint32_t word)
    {
        p[0] = static_cast<uint8_t>(word);
        p[1] = static_cast<uint8_t>(word >> 8);
    }

    // Decoders write count pixels of bytes r, g, b, a; encoders read them. Neither may assume the other buffer is
    // distinct from the caller's views, so the plain copies use memmove.
    using DecodeRowFunction = void (*)(const uint8_t* in, int count, uint8_t* rgba);
    using EncodeRowFunction = void (*)(const uint8_t* rgba, int count, uint8_t* out);

    // How one pixel layout is read and written. The constants below are compared by address to
    // recognise equal layouts, so a codec must be passed on by reference and not copied.
    struct PixelCodec
    {
        int bytesPerPixel;
        DecodeRowFunction decode;
        EncodeRowFunction encode;
    };

    void DecodeAlpha8(const uint8_t* in, int count, uint8_t* rgba)
    {
        for (int i = 0; i < count; ++i, rgba += 4)
        {
            // The layout holds no colour, so it reads as white; encoding back keeps the alpha and
            // drops the colour.
            rgba[0] = rgba[1] = rgba[2] = 255;
            rgba[3] = in[i];
        }
    }

    void EncodeAlpha8(const uint8_t* rgba, int count, uint8_t* out)
    {
        for (int i = 0; i < count; ++i)
            out[i] = rgba[i * 4 + 3];
    }

    // One 16-bit word: alpha in bits 12-15, red 8-11, green 4-7, blue 0-3.
    void DecodeARGB16(const uint8_t* in, int count, uint8_t* rgba)
    {
        for (int i = 0; i < count; ++i, in += 2, rgba += 4)
        {
            const uint16_t word = LoadWord(in);
            rgba[0] = kWiden4[(word >> 8) & 15];
            rgba[1] = kWiden4[(word >> 4) & 15];
            rgba[2] = kWiden4[word & 15];
            rgba[3] = kWiden4[word >> 12];
        }
    }

    void EncodeARGB16(const uint8_t* rgba, int count, uint8_t* out)
    {
        for (int i = 0; i < count; ++i, rgba += 4, out += 2)
        {
            // The narrowed channels are at most 15, so the shifted fields cannot run into each
            // other and the word fits in 16 bits.
            StoreWord(out, (kNarrow4[rgba[3]] << 12) | (kNarrow4[rgba[0]] << 8) | (kNarrow4[rgba[1]] << 4) |
                               kNarrow4[rgba[2]]);
        }
    }

    void DecodeRGB24(const uint8_t* in, int count, uint8_t* rgba)
    {
        for (int i = 0; i < count; ++i, in += 3, rgba += 4)
        {
            rgba[0] = in[0];
            rgba[1] = in[1];
            rgba[2] = in[2];
            // Without stored alpha the pixel becomes opaque; the encoder drops alpha again.
            rgba[3] = 255;
        }
    }

    void EncodeRGB24(const uint8_t* rgba, int count, uint8_t* out)
    {
        for (int i = 0; i < count; ++i, rgba += 4, out += 3)
        {
            out[0] = rgba[0];
            out[1] = rgba[1];
            out[2] = rgba[2];
        }
    }

    // Serves as both decoder and encoder, since this layout is the common one.
    void CopyRGBA32(const uint8_t* in, int count, uint8_t* out)
    {
        std::memmove(out, in, static_cast<size_t>(count) * 4);
    }

    // Bytes a, r, g, b read as one little-endian word turn into r, g, b, a by a rotation of 8 bits; the loop
    // vectorises.
    void DecodeARGB32(const uint8_t* in, int count, uint8_t* rgba)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t word;
            std::memcpy(&word, in + i * 4, 4);
            // Bytes 11 22 33 44 (hex; a, r, g, b) load as 0x44332211 and rotate to 0x11443322,
            // which is stored as 22 33 44 11. The memcpy calls allow pixels at any alignment.
            word = (word >> 8) | (word << 24);
            std::memcpy(rgba + i * 4, &word, 4);
        }
    }

    void EncodeARGB32(const uint8_t* rgba, int count, uint8_t* out)
    {
        for (int i = 0; i < count; ++i)
        {
            uint32_t word;
            std::memcpy(&word, rgba + i * 4, 4);
            // Rotates the other way, which brings alpha from the top byte back to the first one in
            // memory.
            word = (word << 8) | (word >> 24);
            std::memcpy(out + i * 4, &word, 4);
        }
    }

    // One 16-bit word: red in bits 11-15, green 5-10, blue 0-4.
    void DecodeRGB16(const uint8_t* in, int count, uint8_t* rgba)
    {
        for (int i = 0; i < count; ++i, in += 2, rgba += 4)
        {
            const uint16_t word = LoadWord(in);
            rgba[0] = kWiden5[word >> 11];
            // Green has one bit more than red and blue and therefore its own table of 64 entries.
            rgba[1] = kWiden6[(word >> 5) & 63];
            rgba[2] = kWiden5[word & 31];
            rgba[3] = 255;
        }
    }

    void EncodeRGB16(const uint8_t* rgba, int count, uint8_t* out)
    {
        for (int i = 0; i < count; ++i, rgba += 4, out += 2)
            StoreWord(out, (kNarrow5[rgba[0]] << 11) | (kNarrow6[rgba[1]] << 5) | kNarrow5[rgba[2]]);
    }

    constexpr PixelCodec kAlpha8Codec = {1, DecodeAlpha8, EncodeAlpha8};
    constexpr PixelCodec kARGB16Codec = {2, DecodeARGB16, EncodeARGB16};
    constexpr PixelCodec kRGB24Codec = {3, DecodeRGB24, EncodeRGB24};
    constexpr PixelCodec kRGBA32Codec = {4, CopyRGBA32, CopyRGBA32};
    constexpr PixelCodec kARGB32Codec = {4, DecodeARGB32, EncodeARGB32};
    constexpr PixelCodec kRGB16Codec = {2, DecodeRGB16, EncodeRGB16};

    /// Null for the layouts the converter has none for (Float128, Alpha16, compressed and invalid codes).
    const PixelCodec* FindPixelCodec(TextureFormat format)
    {
        switch (format)
        {
            case TexFormat::Alpha8:
                return &kAlpha8Codec;
            case TexFormat::ARGB16:
                return &kARGB16Codec;
            case TexFormat::RGB24:
            // Both codes share one codec, so a blit between them takes the plain copy in
            // ConvertPixels.
            case TexFormat::RGB24Alias:
                return &kRGB24Codec;
            case TexFormat::RGBA32:
                return &kRGBA32Codec;
            case TexFormat::ARGB32:
                return &kARGB32Codec;
            case TexFormat::RGB16:
                return &kRGB16Codec;
            default:
                return nullptr;
        }
    }

    bool IsRGBA32(const PixelCodec& codec)
    {
        // Comparing addresses is enough, because FindPixelCodec hands out pointers to the
        // constants above and makes no copies.
        return &codec == &kRGBA32Codec;
    }

    uint8_t* RowOf(const ImageReference& image, int row)
    {
        return image.GetImageData() + static_cast<ptrdiff_t>(row) * image.GetRowBytes();
    }
} // namespace

// [SECTION] Conversion

namespace
{
    /// Converts count pixels of one layout into another.
    void ConvertPixels(const PixelCodec& from, const PixelCodec& to, const uint8_t* in, uint8_t* out, int count)
    {
        // Equal layouts are copied as bytes, which also avoids rounding and keeps each channel as
        // stored.
        if (&from == &to)
        {
            std::memmove(out, in, static_cast<size_t>(count) * from.bytesPerPixel);
            return;
        }
        // With the common layout on one side a single call does the whole run and the stack buffer
        // is not needed.
        if (IsRGBA32(from))
        {
            to.encode(in, count, out);
            return;
        }
        if (IsRGBA32(to))
        {
            from.decode(in, count, out);
            return;
        }
        // Two other layouts meet here in chunks, so the buffer stays at 1024 bytes for any width.
        // A run of 700 pixels goes through as 256, 256 and 188.
        uint8_t rgba[kChunkPixels * 4];
        for (int start = 0; start < count; start += kChunkPixels)
        {
            const int n = std::min(kChunkPixels, count - start);
            from.decode(in + static_cast<ptrdiff_t>(start) * from.bytesPerPixel, n, rgba);
            to.encode(rgba, n, out + static_cast<ptrdiff_t>(start) * to.bytesPerPixel);
        }
    }

    void ConvertImage(const ImageReference& destination, const PixelCodec& to, const ImageReference& source,
                      const PixelCodec& from)
    {
        // Taking the smaller size on each axis keeps both views in bounds; destination pixels
        // outside the overlap are left as they were.
        const int width = std::min(destination.GetWidth(), source.GetWidth());
        const int height = std::min(destination.GetHeight(), source.GetHeight());
        for (int row = 0; row < height; ++row)
            ConvertPixels(from, to, RowOf(source, row), RowOf(destination, row), width);
    }
} // namespace

// [SECTION] Nearest resampling

namespace
{
    /// The source index of every destination pixel along one axis: the integer part of step / 2 + i x step.
    void BuildNearestAxis(int sourceSize, int destinationSize, std::vector<int>& out)
    {
        // The step is the size ratio with 16 fraction bits. From 4 to 3 pixels it is 87381, and
        // the positions 43690, 131071 and 218452 select source pixels 0, 1 and 3.
        const int64_t step = (static_cast<int64_t>(sourceSize) << 16) / destinationSize;
        out.resize(static_cast<size_t>(destinationSize));
        for (int i = 0; i < destinationSize; ++i)
        {
            // Starting half a step in samples the middle of the span that each destination pixel
            // covers, not its first edge.
            const int64_t position = step / 2 + i * step;
            out[i] = static_cast<int>(std::min<int64_t>(position >> 16, sourceSize - 1));
        }
    }

    void GatherPixels(const uint8_t* row, int bytesPerPixel, const int* columns, int count, uint8_t* out)
    {
        // Copies with a constant size let the compiler use plain loads and stores. The codecs have
        // 1 to 4 bytes per pixel, so the default case stands for 4.
        switch (bytesPerPixel)
        {
            case 1:
                for (int i = 0; i < count; ++i)
                    out[i] = row[columns[i]];
                break;
            case 2:
                for (int i = 0; i < count; ++i)
                    std::memcpy(out + i * 2, row + static_cast<ptrdiff_t>(columns[i]) * 2, 2);
                break;
            case 3:
                for (int i = 0; i < count; ++i)
                    std::memcpy(out + i * 3, row + static_cast<ptrdiff_t>(columns[i]) * 3, 3);
                break;
            default:
                for (int i = 0; i < count; ++i)
                    std::memcpy(out + i * 4, row + static_cast<ptrdiff_t>(columns[i]) * 4, 4);
                break;
        }
    }

    void ResampleNearest(const ImageReference& destination, const PixelCodec& to, const ImageReference& source,
                         const PixelCodec& from)
    {
        std::vector<int> columns;
        std::vector<int> rows;
        BuildNearestAxis(source.GetWidth(), destination.GetWidth(), columns);
        BuildNearestAxis(source.GetHeight(), destination.GetHeight(), rows);
        // Sized for the widest codec, 4 bytes per pixel, so a chunk fits in any source layout.
        uint8_t gathered[kChunkPixels * 4];
        for (int y = 0; y < destination.GetHeight(); ++y)
        {
            const uint8_t* in = RowOf(source, rows[y]);
            uint8_t* out = RowOf(destination, y);
            for (int start = 0; start < destination.GetWidth(); start += kChunkPixels)
            {
                const int n = std::min(kChunkPixels, destination.GetWidth() - start);
                // Pixels are picked in the source layout and converted afterwards, so the
                // conversion handles just the n pixels that reach the destination, however wide
                // the source is.
                GatherPixels(in, from.bytesPerPixel, columns.data() + start, n, gathered);
                ConvertPixels(from, to, gathered, out + static_cast<ptrdiff_t>(start) * to.bytesPerPixel, n);
            }
        }
    }
} // namespace

// [SECTION] Filtered resampling

namespace
{
    /// Per destination pixel along one axis: the two source pixels it lies between and the weight of the second
    /// (the 16-bit fraction of its position).
    struct FilteredAxis
    {
        // The three vectors run in parallel, one entry per destination pixel. The second index is
        // the first plus one, or the same at the last source pixel.
        std::vector<int> first;
        std::vector<int> second;
        std::vector<uint32_t> weight;
    };

    void BuildFilteredAxis(int sourceSize, int destinationSize, FilteredAxis& axis)
    {
        int64_t step;
        int64_t position;
        if (destinationSize < sourceSize)
        {
            step = (static_cast<int64_t>(sourceSize) << 16) / destinationSize;
            // Shrinking lines up pixel centres: half a step in, less half a source pixel. From 4
            // to 2 the step is 2.0 and the positions are 0.5 and 2.5, each midway between two
            // pixels. The step is at least 1.0 here, so the start cannot be negative.
            position = step / 2 - 0x8000;
        }
        else
        {
            // Enlarging lines up the outer pixels instead, so first maps to first and last to
            // last. From 2 to 3 the positions are 0, 0.5 and 1.0. The max avoids a division by
            // zero for a destination of one pixel.
            step = (static_cast<int64_t>(sourceSize - 1) << 16) / std::max(destinationSize - 1, 1);
            position = 0;
        }
        axis.first.resize(static_cast<size_t>(destinationSize));
        axis.second.resize(static_cast<size_t>(destinationSize));
        axis.weight.resize(static_cast<size_t>(destinationSize));
        for (int i = 0; i < destinationSize; ++i, position += step)
        {
            const int index = static_cast<int>(std::min<int64_t>(position >> 16, sourceSize - 1));
            axis.first[i] = index;
            // The last source pixel has no neighbour and is paired with itself, so reading the
            // second pixel stays inside the row.
            axis.second[i] = std::min(index + 1, sourceSize - 1);
            axis.weight[i] = static_cast<uint32_t>(position & 0xFFFF);
        }
    }

    /// One source row, decoded and filtered along x: per destination pixel and channel the value times 256.
    class HorizontalRowCache
    {
    public:
        // The cache keeps references to the view, the codec and the axis, so all three must
        // outlive it. Indices in the axis must have been built for this source's width.
        HorizontalRowCache(const ImageReference& source, const PixelCodec& from, const FilteredAxis& columns,
                           int destinationWidth)
            : m_Source(source), m_From(from), m_Columns(columns), m_Width(destinationWidth)
        {
            // RGBA32 rows are read in place and need no decode buffer.
            if (!IsRGBA32(from))
                m_Decoded.resize(static_cast<size_t>(source.GetWidth()) * 4);
            for (std::vector<uint16_t>& row : m_Rows)
                row.resize(static_cast<size_t>(destinationWidth) * 4);
        }

        /// The filtered row of source row `row`; valid until the third different row is asked for.
        const uint16_t* Get(int row)
        {
            // When enlarging, neighbouring destination rows often share source rows; a hit here
            // saves decoding and filtering them again.
            for (int slot = 0; slot < 2; ++slot)
            {
                if (m_RowIndex[slot] == row)
                    return m_Rows[slot].data();
            }
            // The slots are filled in turn, so a miss replaces the older row. Going from rows 0
            // and 1 to rows 1 and 2, row 1 is found and row 2 takes the place of row 0.
            const int slot = m_NextSlot;
            m_NextSlot ^= 1;
            m_RowIndex[slot] = row;
            Filter(row, m_Rows[slot].data());
            return m_Rows[slot].data();
        }

    private:
        void Filter(int row, uint16_t* out)
        {
            const uint8_t* rgba = RowOf(m_Source, row);
            if (!IsRGBA32(m_From))
            {
                // The whole source row is decoded, since the axis may refer to any of its pixels.
                m_From.decode(rgba, m_Source.GetWidth(), m_Decoded.data());
                rgba = m_Decoded.data();
            }
            for (int x = 0; x < m_Width; ++x, out += 4)
            {
                const uint8_t* a = rgba + static_cast<ptrdiff_t>(m_Columns.first[x]) * 4;
                const uint8_t* b = rgba + static_cast<ptrdiff_t>(m_Columns.second[x]) * 4;
                const uint32_t wb = m_Columns.weight[x];
                // The two weights add up to 65536, so equal neighbours keep their value exactly.
                const uint32_t wa = 0x10000 - wb;
                // Dropping 8 of the 16 fraction bits leaves 8 for the vertical pass. The largest
                // result, for 255 on both sides, is 65280 and fits in 16 bits.
                for (int c = 0; c < 4; ++c)
                    out[c] = static_cast<uint16_t>((a[c] * wa + b[c] * wb + 0x80) >> 8);
            }
        }

        const ImageReference& m_Source;
        const PixelCodec& m_From;
        const FilteredAxis& m_Columns;
        int m_Width;
        std::vector<uint8_t> m_Decoded;
        std::vector<uint16_t> m_Rows[2];
        // Row numbers start at 0, so -1 marks a slot that is still empty.
        int m_RowIndex[2] = {-1, -1};
        int m_NextSlot = 0;
    };

    void ResampleFiltered(const ImageReference& destination, const PixelCodec& to, const ImageReference& source,
                          const PixelCodec& from)
    {
        const int width = destination.GetWidth();
        FilteredAxis columns;
        FilteredAxis rows;
        BuildFilteredAxis(source.GetWidth(), width, columns);
        BuildFilteredAxis(source.GetHeight(), destination.GetHeight(), rows);
        HorizontalRowCache cache(source, from, columns, width);
        // A row is blended in the common layout first and then encoded; an RGBA32 destination
        // takes the result directly and leaves this buffer empty.
        std::vector<uint8_t> blended(IsRGBA32(to) ? 0 : static_cast<size_t>(width) * 4);
        for (int y = 0; y < destination.GetHeight(); ++y)
        {
            const uint16_t* top = cache.Get(rows.first[y]);
            // The pointer in top survives this call. Source rows do not decrease with y, so when
            // this row is missing, top lies in the slot filled last and the other slot is
            // replaced.
            const uint16_t* bottom = cache.Get(rows.second[y]);
            const uint32_t wb = rows.weight[y];
            // With 255 in both rows the blend below is 65280 * 65536 + 0x800000 = 4286578688,
            // still within 32 bits, and its top byte is 255.
            const uint32_t wa = 0x10000 - wb;
            uint8_t* out = IsRGBA32(to) ? RowOf(destination, y) : blended.data();
            // Values times 256 weighed by 16-bit fractions stay below 2^32.
            for (int i = 0; i < width * 4; ++i)
                out[i] = static_cast<uint8_t>((top[i] * wa + bottom[i] * wb + 0x800000u) >> 24);
            if (!IsRGBA32(to))
                to.encode(blended.data(), width, RowOf(destination, y));
        }
    }

    /// The 2 x 2 averages, rounded to nearest, of two rows of r, g, b, a pixels: count output pixels.
    void AverageRowPairs(const uint8_t* top, const uint8_t* bottom, int count, uint8_t* out)
    {
        // Shared by both loops: the vector loop stops when fewer than four output pixels remain,
        // and the scalar loop finishes from there or does the whole row without SSE2.
        int x = 0;
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        // Four output pixels from eight input pixels of each row.
        for (; x + 4 <= count; x += 4)
        {
            // Each output pixel uses 8 bytes of a row, so four of them use the 32 bytes of two
            // loads. The loop condition keeps these inside the row, and unaligned loads accept any
            // row address.
            const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x * 8));
            const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + x * 8 + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x * 8));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + x * 8 + 16));
            // Column sums of pixels 0-1, 2-3, 4-5, 6-7, one pixel per 64-bit half.
            const __m128i s01 = _mm_add_epi16(_mm_unpacklo_epi8(t0, zero), _mm_unpacklo_epi8(b0, zero));
            const __m128i s23 = _mm_add_epi16(_mm_unpackhi_epi8(t0, zero), _mm_unpackhi_epi8(b0, zero));
            const __m128i s45 = _mm_add_epi16(_mm_unpacklo_epi8(t1, zero), _mm_unpacklo_epi8(b1, zero));
            const __m128i s67 = _mm_add_epi16(_mm_unpackhi_epi8(t1, zero), _mm_unpackhi_epi8(b1, zero));
            // Pairing the low halves gives pixels 0 and 2, the high halves 1 and 3; their sum
            // holds the 2 x 2 totals of 0-1 and 2-3.
            const __m128i q01 = _mm_add_epi16(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
            const __m128i q23 = _mm_add_epi16(_mm_unpacklo_epi64(s45, s67), _mm_unpackhi_epi64(s45, s67));
            // The largest total with rounding is 4 * 255 + 2 = 1022, far below the 16-bit limit.
            const __m128i r01 = _mm_srli_epi16(_mm_add_epi16(q01, two), 2);
            const __m128i r23 = _mm_srli_epi16(_mm_add_epi16(q23, two), 2);
            // The averages are at most 255, so the saturating pack changes no value.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x * 4), _mm_packus_epi16(r01, r23));
        }
#endif
        for (; x < count; ++x)
        {
            for (int c = 0; c < 4; ++c)
            {
                const int sum = top[x * 8 + c] + top[x * 8 + 4 + c] + bottom[x * 8 + c] + bottom[x * 8 + 4 + c];
                // Adding 2 rounds halves up: 1, 2, 3 and 4 add up to 10, and 12 >> 2 gives 3. The
                // vector loop rounds in the same way.
                out[x * 4 + c] = static_cast<uint8_t>((sum + 2) >> 2);
            }
        }
    }

    /// Exact halving of both sides: every sample sits at the centre of a 2 x 2 block, so the filter is their
    /// rounded average, the same value the general path computes.
    void HalveFiltered(const ImageReference& destination, const PixelCodec& to, const ImageReference& source,
                       const PixelCodec& from)
    {
        const int width = destination.GetWidth();
        const size_t sourceRowBytes = static_cast<size_t>(source.GetWidth()) * 4;
        // One buffer holds both decoded source rows, the second starting sourceRowBytes in.
        std::vector<uint8_t> decoded(IsRGBA32(from) ? 0 : sourceRowBytes * 2);
        std::vector<uint8_t> averaged(IsRGBA32(to) ? 0 : static_cast<size_t>(width) * 4);
        for (int y = 0; y < destination.GetHeight(); ++y)
        {
            const uint8_t* top = RowOf(source, y * 2);
            // The source must be exactly twice as high as the destination, as BlitImagePixels
            // checks; otherwise this row could lie past the last one.
            const uint8_t* bottom = RowOf(source, y * 2 + 1);
            if (!IsRGBA32(from))
            {
                from.decode(top, source.GetWidth(), decoded.data());
                from.decode(bottom, source.GetWidth(), decoded.data() + sourceRowBytes);
                top = decoded.data();
                bottom = decoded.data() + sourceRowBytes;
            }
            uint8_t* out = IsRGBA32(to) ? RowOf(destination, y) : averaged.data();
            AverageRowPairs(top, bottom, width, out);
            if (!IsRGBA32(to))
                to.encode(averaged.data(), width, RowOf(destination, y));
        }
    }
} // namespace

// [SECTION] Entry points

bool BlitImagePixels(const ImageReference& destination, const ImageReference& source, ImageBlitMode mode)
{
    const PixelCodec* from = FindPixelCodec(source.GetFormat());
    const PixelCodec* to = FindPixelCodec(destination.GetFormat());
    // A layout without a codec or a view without data ends the call before anything is written,
    // and the caller learns it from the result.
    if (from == nullptr || to == nullptr || destination.GetImageData() == nullptr || source.GetImageData() == nullptr)
        return false;
    const bool sameSize = destination.GetWidth() == source.GetWidth() && destination.GetHeight() == source.GetHeight();
    switch (mode)
    {
        case ImageBlitMode::Convert:
            ConvertImage(destination, *to, source, *from);
            return true;
        case ImageBlitMode::Nearest:
            // At equal sizes each pixel would be sampled from its own position, so plain
            // conversion gives the same picture without building the axes.
            if (sameSize)
                ConvertImage(destination, *to, source, *from);
            else
                ResampleNearest(destination, *to, source, *from);
            return true;
        case ImageBlitMode::Filtered:
            // Halving is taken only when both sides halve exactly: 1024 x 1024 to 512 x 512
            // qualifies, while 4 x 1 to 2 x 1 goes through the general filter.
            if (sameSize)
                ConvertImage(destination, *to, source, *from);
            else if (destination.GetWidth() * 2 == source.GetWidth() &&
                     destination.GetHeight() * 2 == source.GetHeight())
                HalveFiltered(destination, *to, source, *from);
            else
                ResampleFiltered(destination, *to, source, *from);
            return true;
    }
    // Reached just for a mode value outside the enumeration.
    return false;
}

void FillImagePixels(const ImageReference& destination, uint32_t argb)
{
    const PixelCodec* to = FindPixelCodec(destination.GetFormat());
    if (to == nullptr || destination.GetImageData() == nullptr)
        return;
    // The packed colour is spread into the order the encoders read. 0x80FF0000 becomes FF 00 00
    // 80, which RGB16 encodes as the word 0xF800.
    const uint8_t rgba[4] = {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                             static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
    uint8_t pixel[4];
    // The colour is encoded once, into a buffer large enough for the widest layout; the loops
    // below copy bytes.
    to->encode(rgba, 1, pixel);
    const int bytes = to->bytesPerPixel;
    // The first row is built pixel by pixel, the others are copies of it.
    uint8_t* first = RowOf(destination, 0);
    for (int x = 0; x < destination.GetWidth(); ++x)
        std::memcpy(first + static_cast<ptrdiff_t>(x) * bytes, pixel, static_cast<size_t>(bytes));
    // Counts pixels and not the distance between rows, so bytes between the rows of a clipped view
    // are left alone.
    const size_t rowBytes = static_cast<size_t>(destination.GetWidth()) * bytes;
    for (int y = 1; y < destination.GetHeight(); ++y)
        std::memmove(RowOf(destination, y), first, rowBytes);
}

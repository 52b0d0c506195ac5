// LoadImage of a 1024 x 1024 PNG and JPEG, each against a bare libpng or libjpeg decode of the same bytes into a
// buffer measured in the same run: read each LoadImage line's pixels/s as a ratio to its baseline's. What LoadImage
// adds is the texture's side: the target level, the flipped rows, the JPEG attempt a PNG goes through first (shown
// apart as FailedJPEGAttemptOnPNG) and the grey spreading. libjpeg's message for that failed attempt is written to
// the standard error, which these cases send to /dev/null while they run.

#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageFileCodecs.h"
#include "Runtime/Graphics/ImageFileTestSupport.h"
#include "Runtime/Graphics/Texture2D.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace
{
    // The bare decoders size their buffers and flip their rows by this constant, not by the size
    // stored in the file, so every picture they are given must be exactly this wide and high.
    constexpr int kCodecSide = 1024;

    /// A photo-like picture: smooth gradients with a little noise, RGB rows bottom-up.
    Image Picture()
    {
        Image picture(kCodecSide, kCodecSide, TexFormat::RGB24);
        // The fixed seed gives the same pixels on each call, so the PNG and the JPEG cases encode
        // the same picture.
        uint32_t seed = 12345;
        for (int y = 0; y < kCodecSide; ++y)
            for (int x = 0; x < kCodecSide; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                // The top three bits of the 32-bit state give noise from 0 to 7; the unsigned
                // multiplication above wraps by definition.
                const int noise = static_cast<int>(seed >> 29);
                uint8_t* p = picture.GetImageData() + (static_cast<size_t>(y) * kCodecSide + x) * 3;
                // At x = 1023 the gradient is 255, so noise of 7 makes 262, which the cast wraps
                // to 6: a few pixels near the bright edge turn dark.
                p[0] = static_cast<uint8_t>(x / 4 + noise);
                p[1] = static_cast<uint8_t>(y / 4 + noise);
                p[2] = static_cast<uint8_t>((x + y) / 8 + noise);
            }
        return picture;
    }

    const std::vector<uint8_t>& PNGBytes()
    {
        // The lambda runs once, on the first call; later calls return the same bytes by reference.
        static const std::vector<uint8_t> s_Bytes = []
        {
            std::vector<uint8_t> png;
            EncodePNG(Picture(), png);
            return png;
        }();
        return s_Bytes;
    }

    const std::vector<uint8_t>& JPEGBytes()
    {
        static const std::vector<uint8_t> s_Bytes = []
        {
            const Image picture = Picture();
            std::vector<uint8_t> topDown(static_cast<size_t>(kCodecSide) * kCodecSide * 3);
            // WriteJPEG takes rows top-down while the image is stored bottom-up, so output row 0
            // is copied from image row 1023. Without the flip the JPEG would hold the picture
            // upside down.
            for (int y = 0; y < kCodecSide; ++y)
                std::copy_n(picture.GetImageData() + static_cast<size_t>(kCodecSide - 1 - y) * kCodecSide * 3,
                            kCodecSide * 3, topDown.data() + static_cast<size_t>(y) * kCodecSide * 3);
            return ImageFileTest::WriteJPEG(kCodecSide, kCodecSide, 3, topDown, 90);
        }();
        return s_Bytes;
    }

    /// Sends the standard error to /dev/null for its lifetime.
    class QuietStandardError
    {
    public:
        // The duplicate keeps the original stream open while descriptor 2 points elsewhere; the
        // destructor needs it to put the stream back.
        QuietStandardError() : m_Saved(dup(STDERR_FILENO))
        {
            const int null = open("/dev/null", O_WRONLY);
            // Replacing the descriptor itself also catches what a C library prints through stderr.
            // Descriptor 2 then refers to /dev/null on its own, so the extra descriptor can be
            // closed.
            dup2(null, STDERR_FILENO);
            close(null);
        }
        ~QuietStandardError()
        {
            // The order matters: the saved descriptor has to be copied back before it is closed.
            dup2(m_Saved, STDERR_FILENO);
            close(m_Saved);
        }

    private:
        int m_Saved;
    };

    // The read position over a vector that is borrowed, not owned; the vector must outlive the
    // decode.
    struct PNGSource
    {
        const std::vector<uint8_t>* bytes;
        size_t offset;
    };

    // libpng calls this whenever it wants exactly count more bytes. Advancing the offset makes the
    // next call continue where this one stopped.
    void ReadPNG(png_structp png, png_bytep out, png_size_t count)
    {
        PNGSource& source = *static_cast<PNGSource*>(png_get_io_ptr(png));
        std::copy_n(source.bytes->data() + source.offset, count, out);
        source.offset += count;
    }

    /// The same transformations LoadImage asks for, into a buffer of ARGB rows.
    bool BareLibpngDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels)
    {
        // With no error handlers given, libpng prints its message and jumps to the setjmp point
        // below.
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        PNGSource source{&bytes, 0};
        png_set_read_fn(png, &source, ReadPNG);
        bool ok = false;
        // An error in any call of this block comes back here with a non-zero value and skips the
        // block. ok is set after the last call that can jump, so it is still false then.
        if (setjmp(png_jmpbuf(png)) == 0)
        {
            png_read_info(png, info);
            // The filler goes before each RGB triple, giving A, R, G, B with alpha 255. The update
            // call must follow it, since it makes the row size count the fourth byte: 1024 x 4 =
            // 4096 instead of 3072.
            png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
            png_read_update_info(png, info);
            const size_t rowBytes = png_get_rowbytes(png, info);
            for (int row = 0; row < kCodecSide; ++row)
                png_read_row(png, pixels.data() + static_cast<size_t>(kCodecSide - 1 - row) * rowBytes, nullptr);
            png_read_end(png, nullptr);
            ok = true;
        }
        // Reached after success and after a jump alike, so both structures are released on either
        // path.
        png_destroy_read_struct(&png, &info, nullptr);
        return ok;
    }

    // There is no result to check because libjpeg's standard error handler ends the process on a
    // fatal error.
    void BareLibjpegDecode(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& pixels)
    {
        jpeg_decompress_struct decompressor;
        jpeg_error_mgr errors;
        decompressor.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&decompressor);
        jpeg_mem_src(&decompressor, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&decompressor, TRUE);
        jpeg_start_decompress(&decompressor);
        // jpeg_read_scanlines advances output_scanline, which both ends the loop and picks the
        // target: scanline 0 goes to buffer row 1023, as LoadImage stores it.
        while (decompressor.output_scanline < decompressor.output_height)
        {
            JSAMPROW row =
                pixels.data() + static_cast<size_t>(kCodecSide - 1 - decompressor.output_scanline) * kCodecSide * 3;
            jpeg_read_scanlines(&decompressor, &row, 1);
        }
        jpeg_finish_decompress(&decompressor);
        jpeg_destroy_decompress(&decompressor);
    }

    // The caller owns the texture and hands it to Object::DeleteWithAllocator when its loop is
    // over.
    Texture2D* NewTexture()
    {
        ObjectTest::StartClassRegistry();
        Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID));
        texture->Reset();
        return texture;
    }

    void Pixels(benchmark::State& state)
    {
        // Each iteration counts as 1024 x 1024 = 1048576 items, so the reported items per second
        // are pixels per second.
        state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCodecSide * kCodecSide);
    }

    void PNGBareLibpng(benchmark::State& state)
    {
        // Allocated once outside the loop, so the timing leaves the allocation out; four bytes per
        // pixel for the ARGB rows.
        std::vector<uint8_t> pixels(static_cast<size_t>(kCodecSide) * kCodecSide * 4);
        for (auto _ : state)
        {
            if (!BareLibpngDecode(PNGBytes(), pixels))
                state.SkipWithError("libpng refused the picture");
            benchmark::ClobberMemory();
        }
        Pixels(state);
    }

    void PNGLoadImage(benchmark::State& state)
    {
        // One texture serves all iterations. After the first, it already has the picture's size
        // and ARGB32 format, so PrepareImageFileTarget finds a match and does not re-initialise
        // it.
        Texture2D* texture = NewTexture();
        {
            QuietStandardError quiet;
            for (auto _ : state)
            {
                // The result has to be checked: on failure LoadImage still leaves a picture in the
                // texture, the small fallback, and the time would be that of the wrong work.
                if (!texture->LoadImage(PNGBytes().data(), PNGBytes().size()))
                    state.SkipWithError("LoadImage refused the picture");
                benchmark::ClobberMemory();
            }
        }
        Object::DeleteWithAllocator(texture);
        Pixels(state);
    }

    void FailedJPEGAttemptOnPNG(benchmark::State& state)
    {
        Texture2D* texture = NewTexture();
        {
            QuietStandardError quiet;
            // The result is otherwise unused; DoNotOptimize keeps the compiler from dropping it.
            for (auto _ : state)
                benchmark::DoNotOptimize(LoadJPEGIntoTexture(*texture, PNGBytes().data(), PNGBytes().size()));
        }
        // A time per attempt, not per pixel: nothing is decoded.
        Object::DeleteWithAllocator(texture);
    }

    void JPEGBareLibjpeg(benchmark::State& state)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kCodecSide) * kCodecSide * 3);
        for (auto _ : state)
        {
            BareLibjpegDecode(JPEGBytes(), pixels);
            benchmark::ClobberMemory();
        }
        Pixels(state);
    }

    void JPEGLoadImage(benchmark::State& state)
    {
        Texture2D* texture = NewTexture();
        // The standard error is not redirected here: the JPEG decoder is tried first and takes
        // these bytes, so there is no failed attempt to silence.
        for (auto _ : state)
        {
            if (!texture->LoadImage(JPEGBytes().data(), JPEGBytes().size()))
                state.SkipWithError("LoadImage refused the picture");
            benchmark::ClobberMemory();
        }
        Object::DeleteWithAllocator(texture);
        Pixels(state);
    }
} // namespace

BENCHMARK(PNGBareLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(PNGLoadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(FailedJPEGAttemptOnPNG)->Unit(benchmark::kMicrosecond);
BENCHMARK(JPEGBareLibjpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(JPEGLoadImage)->Unit(benchmark::kMillisecond);

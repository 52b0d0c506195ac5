// MPEG audio (layers 1 to 3) through libmpg123, gapless: the encoder's delay and padding are cut, so a sound
// has exactly the frames it was made from.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include <mpg123.h>

namespace AudioKit
{
    namespace
    {
        // Gives mpg123 the return values of POSIX read: bytes delivered, 0 at the end, -1 for an
        // error. An error that comes with some bytes still reports the bytes, since they are
        // already in mpg123's buffer and would be lost otherwise.
        ssize_t ReadBytes(void* source, void* destination, size_t bytes)
        {
            uint32_t got = 0;
            const Result result = static_cast<ByteSource*>(source)->Read(
                destination, static_cast<uint32_t>(std::min<size_t>(bytes, UINT32_MAX)), &got);
            if (got == 0 && result != kOk && result != kErrFileEof)
                return -1;
            return static_cast<ssize_t>(got);
        }

        // Works like lseek and returns the new absolute position, not 0 for success. With 1000
        // bytes in the source, offset -128 from SEEK_END gives target 872. A target below zero is
        // refused before the cast to unsigned could turn it into a huge position.
        off_t SeekBytes(void* source, off_t offset, int whence)
        {
            ByteSource& bytes = *static_cast<ByteSource*>(source);
            int64_t base = 0;
            if (whence == SEEK_CUR)
                base = static_cast<int64_t>(bytes.Tell());
            else if (whence == SEEK_END)
                base = static_cast<int64_t>(bytes.Size());
            const int64_t target = base + offset;
            if (target < 0 || bytes.Seek(static_cast<uint64_t>(target)) != kOk)
                return -1;
            return static_cast<off_t>(target);
        }

        // call_once lets decoders opened at the same time on several threads share one
        // mpg123_init. The outcome is kept, so after a failure later calls return false without
        // another try.
        bool InitLibrary()
        {
            static std::once_flag s_Once;
            static bool s_Ready = false;
            std::call_once(s_Once, [] { s_Ready = mpg123_init() == MPG123_OK; });
            return s_Ready;
        }

        class MpegDecoder : public Decoder
        {
        public:
            explicit MpegDecoder(std::unique_ptr<ByteSource> source) : m_Source(std::move(source)) {}
            ~MpegDecoder() override
            {
                // The handle reads through m_Source, so it goes first; the members are destroyed
                // after this body has run.
                if (m_Handle != nullptr)
                {
                    mpg123_close(m_Handle);
                    mpg123_delete(m_Handle);
                }
            }

            Result Open()
            {
                if (!InitLibrary())
                    return kErrInitialization;
                int error = 0;
                m_Handle = mpg123_new(nullptr, &error);
                if (m_Handle == nullptr)
                    return kErrMemory;
                // A sound is one stream with one format, fixed below once it is known. Streams glued after it
                // (another channel count or rate) are not decoded: the length would count frames that never
                // decode, and libmpg123 writes past its frame buffer on some damaged glued streams.
                mpg123_param(m_Handle, MPG123_FLAGS,
                             MPG123_GAPLESS | MPG123_FORCE_FLOAT | MPG123_QUIET | MPG123_NO_FRANKENSTEIN, 0.0);
                // Clears the list of accepted output formats and then admits float at the nine
                // listed rates, so mpg123_read delivers samples that can go straight into the
                // caller's float buffer.
                mpg123_format_none(m_Handle);
                for (long rate : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
                    mpg123_format(m_Handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
                if (mpg123_replace_reader_handle(m_Handle, &ReadBytes, &SeekBytes, nullptr) != MPG123_OK ||
                    mpg123_open_handle(m_Handle, m_Source.get()) != MPG123_OK)
                    return kErrFormat;
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                if (mpg123_getformat(m_Handle, &rate, &channels, &encoding) != MPG123_OK || channels < 1 ||
                    channels > 2 || rate < 1)
                    return kErrFormat;
                // Narrows the list to the one format just found, because m_Format is set once here
                // and Read computes its frame size from it.
                mpg123_format_none(m_Handle);
                mpg123_format(m_Handle, rate, channels, MPG123_ENC_FLOAT_32);
                m_Format.type = SoundType::kMPEG;
                m_Format.format = SoundFormat::kPCM16;
                m_Format.bits = 16;
                m_Format.channels = channels;
                m_Format.sampleRate = static_cast<int32_t>(rate);
                // A full scan gives the exact length (gapless); the stream is read once more afterwards.
                if (m_Source->Size() > 0)
                    mpg123_scan(m_Handle);
                // A negative or zero answer becomes 0, the mark for an unknown length: a stream
                // learns its length at its first end, while a compressed sample without one is
                // refused.
                const off_t length = mpg123_length(m_Handle);
                m_Format.lengthFrames = length > 0 ? static_cast<uint64_t>(length) : 0;
                return kOk;
            }

            Result Read(float* out, uint32_t frames, uint32_t* framesRead) override
            {
                // Counts in bytes as mpg123 does: a stereo frame is 8 bytes, so 4096 frames ask
                // for 32768.
                const size_t frameBytes = sizeof(float) * m_Format.channels;
                size_t done = 0;
                const size_t wanted = frames * frameBytes;
                while (done < wanted)
                {
                    size_t got = 0;
                    const int result =
                        mpg123_read(m_Handle, reinterpret_cast<unsigned char*>(out) + done, wanted - done, &got);
                    done += got;
                    // A new format is a notice and not a failure; bytes that came with it are
                    // counted above.
                    if (result == MPG123_NEW_FORMAT)
                        continue;
                    if (result == MPG123_DONE)
                        break;
                    // A damaged place ends the sound early instead of discarding it: kErrFileBad
                    // is returned when this call decoded nothing, otherwise the whole frames so
                    // far go out with kErrFileEof.
                    if (result != MPG123_OK)
                    {
                        *framesRead = static_cast<uint32_t>(done / frameBytes);
                        SanitizeSamples(out, static_cast<size_t>(*framesRead) * m_Format.channels);
                        return got == 0 && done == 0 ? kErrFileBad : kErrFileEof;
                    }
                }
                const uint32_t whole = static_cast<uint32_t>(done / frameBytes);
                SanitizeSamples(out, static_cast<size_t>(whole) * m_Format.channels);
                *framesRead = whole;
                return whole < frames ? kErrFileEof : kOk;
            }

            Result Seek(uint64_t frame) override
            {
                // The offset counts sample frames, not bytes.
                return mpg123_seek(m_Handle, static_cast<off_t>(frame), SEEK_SET) >= 0 ? kOk : kErrFileCouldNotSeek;
            }

        private:
            std::unique_ptr<ByteSource> m_Source;
            mpg123_handle* m_Handle = nullptr;
        };
    } // namespace

    Result OpenMpegDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>* decoder)
    {
        auto mpeg = std::make_unique<MpegDecoder>(std::move(source));
        const Result result = mpeg->Open();
        // On failure *decoder stays as it was, and the local object takes the handle and the
        // source down with it.
        if (result == kOk)
            *decoder = std::move(mpeg);
        return result;
    }
} // namespace AudioKit

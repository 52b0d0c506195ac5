/*
 * Turns a source of bytes into a decoder that delivers float frames. The four sources (memory, a
 * part of a file, user callbacks, and a replay wrapper) each track their own position behind one
 * interface, so a decoder does not know where its bytes come from. OpenDecoder reads the head of a
 * source, rewinds it, detects the type and hands the source to the matching opener; raw PCM skips
 * detection, because it has no header to look at. Ownership moves along that path, so a failed
 * open destroys the source and with it closes the file or callback handle. The sample helpers at
 * namespace level turn stored PCM into floats in -1..1.
 */
#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace AudioKit
{
    namespace
    {
        // Reads by copying out of one block of bytes. The same class serves borrowed and owned
        // data; the only difference is whether m_Owned is set.
        class MemorySource : public ByteSource
        {
        public:
            MemorySource(const uint8_t* data, size_t size, std::shared_ptr<const std::vector<uint8_t>> owned)
                : m_Data(data), m_Size(size), m_Owned(std::move(owned))
            {
            }
            Result Read(void* destination, uint32_t bytes, uint32_t* got) override
            {
                // With 10 bytes held and the position at 8, a request for 4 copies 2, sets *got to
                // 2 and returns kErrFileEof. A request for 0 bytes returns kOk, even at the end.
                const uint64_t left = m_Position < m_Size ? m_Size - m_Position : 0;
                const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(left, bytes));
                if (n > 0)
                    std::memcpy(destination, m_Data + m_Position, n);
                m_Position += n;
                *got = n;
                return n < bytes ? kErrFileEof : kOk;
            }
            Result Seek(uint64_t position) override
            {
                // A position equal to the size is accepted; the next read there gets 0 bytes and
                // kErrFileEof.
                if (position > m_Size)
                    return kErrFileCouldNotSeek;
                m_Position = position;
                return kOk;
            }
            uint64_t Tell() const override { return m_Position; }
            uint64_t Size() const override { return m_Size; }

        private:
            const uint8_t* m_Data;
            uint64_t m_Size;
            uint64_t m_Position = 0;
            // Never read from: it is held so that the bytes behind m_Data live as long as this
            // source. It is null for a borrowed block, which the caller must then keep alive.
            std::shared_ptr<const std::vector<uint8_t>> m_Owned;
        };

        // Presents a stretch of an open file as if it were a whole file: callers see positions
        // from 0 to m_Length, and m_Offset is added only when the file is touched. It owns the
        // FILE handle and closes it when destroyed.
        class FileSource : public ByteSource
        {
        public:
            FileSource(std::FILE* file, uint64_t offset, uint64_t length)
                : m_File(file), m_Offset(offset), m_Length(length)
            {
            }
            ~FileSource() override { std::fclose(m_File); }
            Result Read(void* destination, uint32_t bytes, uint32_t* got) override
            {
                const uint64_t left = m_Position < m_Length ? m_Length - m_Position : 0;
                // Clamping to the stretch keeps a read from running into whatever follows it in
                // the file. With offset 1000, length 500 and position 450, a request for 100 reads
                // 50 bytes from file byte 1450 and returns kErrFileEof.
                const size_t wanted = static_cast<size_t>(std::min<uint64_t>(left, bytes));
                size_t n = 0;
                // The file is positioned before each read, so m_Position alone decides where bytes
                // come from. A failed seek leaves n at 0 and is reported like the end of the data.
                if (wanted > 0 && std::fseek(m_File, static_cast<long>(m_Offset + m_Position), SEEK_SET) == 0)
                    n = std::fread(destination, 1, wanted, m_File);
                m_Position += n;
                *got = static_cast<uint32_t>(n);
                return n < bytes ? kErrFileEof : kOk;
            }
            Result Seek(uint64_t position) override
            {
                if (position > m_Length)
                    return kErrFileCouldNotSeek;
                // Only the number changes here; the file itself moves at the next Read.
                m_Position = position;
                return kOk;
            }
            uint64_t Tell() const override { return m_Position; }
            uint64_t Size() const override { return m_Length; }

        private:
            std::FILE* m_File;
            uint64_t m_Offset;
            uint64_t m_Length;
            uint64_t m_Position = 0;
        };

        // Adapts the user's callbacks to ByteSource. It is built only after userOpen has
        // succeeded, so the destructor pairs one close with that open.
        class CallbackSource : public ByteSource
        {
        public:
            CallbackSource(const CreateSoundExInfo& info, void* handle, void* userData, uint32_t size)
                : m_Info(info), m_Handle(handle), m_UserData(userData), m_Size(size)
            {
            }
            ~CallbackSource() override
            {
                // The close callback is optional, unlike open and read, which MakeCallbackSource
                // insists on.
                if (m_Info.userClose != nullptr)
                    m_Info.userClose(m_Handle, m_UserData);
            }
            Result Read(void* destination, uint32_t bytes, uint32_t* got) override
            {
                uint32_t n = 0;
                const Result result = m_Info.userRead(m_Handle, destination, bytes, &n, m_UserData);
                // The callback reports its own count; capping it at the request keeps m_Position
                // and *got within what the destination can hold.
                n = std::min(n, bytes);
                m_Position += n;
                *got = n;
                // A callback may return kOk with fewer bytes than asked; that becomes kErrFileEof,
                // as the Read contract demands. An error from the callback goes through unchanged,
                // along with the bytes it did deliver.
                if (result == kOk && n < bytes)
                    return kErrFileEof;
                return result;
            }
            Result Seek(uint64_t position) override
            {
                // The callback takes a 32-bit position, so a larger one is refused rather than cut
                // down by the cast. Without a seek callback every seek fails, even one to 0, which
                // is what makes OpenDecoder wrap this source in a ReplaySource.
                if (m_Info.userSeek == nullptr || position > UINT32_MAX)
                    return kErrFileCouldNotSeek;
                const Result result = m_Info.userSeek(m_Handle, static_cast<uint32_t>(position), m_UserData);
                // The position follows only a successful seek, so Tell keeps its old value after a
                // failure.
                if (result == kOk)
                    m_Position = position;
                return result;
            }
            uint64_t Tell() const override { return m_Position; }
            uint64_t Size() const override { return m_Size; }

        private:
            // A copy, so the callbacks stay reachable after the caller's info is gone.
            CreateSoundExInfo m_Info;
            void* m_Handle;
            void* m_UserData;
            uint64_t m_Size;
            uint64_t m_Position = 0;
        };

        /// Serves bytes already read from a source that cannot seek back, then carries on from it.
        class ReplaySource : public ByteSource
        {
        public:
            ReplaySource(std::unique_ptr<ByteSource> source, const uint8_t* head, uint32_t size)
                : m_Source(std::move(source)), m_Head(head, head + size)
            {
            }
            Result Read(void* destination, uint32_t bytes, uint32_t* got) override
            {
                uint8_t* out = static_cast<uint8_t*>(destination);
                uint32_t n = 0;
                // A read may straddle the head: with 1088 bytes held and the position at 1000, a
                // request for 200 takes 88 from the head and the other 112 from the wrapped
                // source.
                if (m_Position < m_Head.size())
                {
                    n = static_cast<uint32_t>(std::min<uint64_t>(m_Head.size() - m_Position, bytes));
                    std::memcpy(out, m_Head.data() + m_Position, n);
                    m_Position += n;
                }
                Result result = kOk;
                // The wrapped source is asked only for what the head could not supply, so its end
                // or error does not show while the head still satisfies the request.
                if (n < bytes)
                {
                    uint32_t more = 0;
                    result = m_Source->Read(out + n, bytes - n, &more);
                    n += more;
                    m_Position += more;
                }
                *got = n;
                return result;
            }
            Result Seek(uint64_t position) override
            {
                if (position == m_Position)
                    return kOk;
                // A move inside the head needs no help from the wrapped source, since those bytes
                // are held here. After a 12-byte read, going back to 0 works even when the source
                // cannot seek.
                if (m_Position <= m_Head.size() && position <= m_Head.size())
                {
                    m_Position = position;
                    return kOk;
                }
                const Result result = m_Source->Seek(position);
                if (result == kOk)
                    m_Position = position;
                return result;
            }
            uint64_t Tell() const override { return m_Position; }
            // The head was read from the wrapped source, so its bytes are already counted in that
            // size.
            uint64_t Size() const override { return m_Source->Size(); }

        private:
            std::unique_ptr<ByteSource> m_Source;
            std::vector<uint8_t> m_Head;
            uint64_t m_Position = 0;
        };

        // Serves headerless PCM: reads whole blocks of bytes into m_Scratch and converts them. The
        // format must have passed OpenRawDecoder, because Read divides by the frame size and a
        // zero sample size or channel count would break it.
        class RawDecoder : public Decoder
        {
        public:
            RawDecoder(std::unique_ptr<ByteSource> source, const DecodedFormat& format) : m_Source(std::move(source))
            {
                // m_Format belongs to the base class, so it is assigned in the body rather than in
                // the initializer list.
                m_Format = format;
            }
            Result Read(float* out, uint32_t frames, uint32_t* framesRead) override
            {
                const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(m_Format.format) * m_Format.channels);
                m_Scratch.resize(static_cast<size_t>(frames) * frameBytes);
                uint32_t got = 0;
                const Result result = m_Source->Read(m_Scratch.data(), frames * frameBytes, &got);
                // Only complete frames are handed out. For 16-bit stereo a frame is 4 bytes, so
                // 4090 bytes give 1022 frames and the last 2 bytes are dropped.
                const uint32_t whole = got / frameBytes;
                ConvertPCM(m_Scratch.data(), m_Format.format, static_cast<size_t>(whole) * m_Format.channels, out);
                *framesRead = whole;
                // The source's result is passed on as it is, so the last frames can arrive
                // together with kErrFileEof; callers must use *framesRead before acting on the
                // result.
                return result;
            }
            Result Seek(uint64_t frame) override
            {
                // The 64-bit frame number comes first, so the whole product is computed in 64
                // bits. Frame 100 of 16-bit stereo starts at byte 400.
                return m_Source->Seek(frame * BytesPerSample(m_Format.format) * m_Format.channels);
            }

        private:
            std::unique_ptr<ByteSource> m_Source;
            // Kept between reads so that blocks of equal size reuse the same memory.
            std::vector<uint8_t> m_Scratch;
        };
    } // namespace

    std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size)
    {
        return std::make_unique<MemorySource>(data, size, nullptr);
    }

    std::unique_ptr<ByteSource> MakeOwnedMemorySource(std::shared_ptr<const std::vector<uint8_t>> data)
    {
        // The pointer and size are taken before data is moved away; the moved pointer then keeps
        // the vector alive inside the source.
        const uint8_t* bytes = data->data();
        const size_t size = data->size();
        return std::make_unique<MemorySource>(bytes, size, std::move(data));
    }

    std::unique_ptr<ByteSource> MakeFileSource(const std::string& path, uint64_t offset, uint64_t length,
                                               Result* result)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr)
        {
            *result = kErrFileNotFound;
            return nullptr;
        }
        std::fseek(file, 0, SEEK_END);
        const long end = std::ftell(file);
        // A failed ftell returns -1 and counts as an empty file.
        const uint64_t fileSize = end > 0 ? static_cast<uint64_t>(end) : 0;
        // Testing the offset first keeps the subtraction from wrapping, and comparing with the
        // remainder avoids an offset + length that could overflow. In a 1000-byte file, offset 900
        // with length 200 is refused because only 100 bytes remain.
        if (offset > fileSize || (length != 0 && length > fileSize - offset))
        {
            // No FileSource owns the handle yet, so it has to be closed here.
            std::fclose(file);
            *result = kErrFileBad;
            return nullptr;
        }
        *result = kOk;
        return std::make_unique<FileSource>(file, offset, length != 0 ? length : fileSize - offset);
    }

    std::unique_ptr<ByteSource> MakeCallbackSource(const char* name, const CreateSoundExInfo& info, Result* result)
    {
        // Both callbacks are called later without a further null check, so they are required up
        // front.
        if (info.userOpen == nullptr || info.userRead == nullptr)
        {
            *result = kErrInvalidParam;
            return nullptr;
        }
        uint32_t size = 0;
        void* handle = nullptr;
        void* userData = nullptr;
        *result = info.userOpen(name, 0, &size, &handle, &userData);
        // A failed open creates no source, so userClose is not called for it.
        if (*result != kOk)
            return nullptr;
        return std::make_unique<CallbackSource>(info, handle, userData, size);
    }

    void SanitizeSamples(float* samples, size_t count)
    {
        // Nearly every sample is in range already; only the others are looked at further (NaN fails both tests).
        for (size_t i = 0; i < count; ++i)
        {
            const float sample = samples[i];
            if (sample >= -1.0f && sample <= 1.0f)
                continue;
            // The finite test comes first because clamping alone would turn an infinity into a
            // full-level sample. So 1.5 becomes 1, while an infinity or a NaN becomes 0.
            samples[i] = std::isfinite(sample) ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
        }
    }

    int32_t BytesPerSample(int32_t format)
    {
        switch (format)
        {
            case SoundFormat::kPCM8:
                return 1;
            case SoundFormat::kPCM16:
                return 2;
            case SoundFormat::kPCM24:
                return 3;
            case SoundFormat::kPCM32:
            case SoundFormat::kPCMFloat:
                return 4;
            default:
                // Zero marks a format that is not plain PCM; OpenRawDecoder relies on it to reject
                // such formats before anything divides by the size.
                return 0;
        }
    }

    void ConvertPCM(const uint8_t* in, int32_t format, size_t count, float* out)
    {
        for (size_t i = 0; i < count; ++i)
        {
            switch (format)
            {
                case SoundFormat::kPCM8: // unsigned, centred on 128
                    // 0 gives -1, 128 gives 0 and 255 gives about 0.992.
                    out[i] = (static_cast<float>(in[i]) - 128.0f) / 128.0f;
                    break;
                case SoundFormat::kPCM16:
                {
                    // The cast to int16_t restores the sign: bytes 00 80 form 0x8000, which
                    // becomes -32768 and then -1.0.
                    const int16_t v = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
                    out[i] = static_cast<float>(v) / 32768.0f;
                    break;
                }
                case SoundFormat::kPCM24:
                {
                    const uint8_t* p = in + 3 * i;
                    int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
                    // Bit 23 is the sign of a 24-bit sample, but v has 32 bits, so negative values
                    // are shifted down by 2^24. Bytes FF FF FF form 16777215, which becomes -1.
                    if (v & 0x800000)
                        v -= 0x1000000;
                    out[i] = static_cast<float>(v) / 8388608.0f;
                    break;
                }
                case SoundFormat::kPCM32:
                {
                    const uint8_t* p = in + 4 * i;
                    // The bytes are widened to unsigned before shifting, because a top byte of
                    // 0x80 or more shifted by 24 would not fit a signed int.
                    const int32_t v =
                        static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                             (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
                    // The largest input, 2147483647, rounds to exactly 1.0f, so the result still
                    // stays within -1..1.
                    out[i] = static_cast<float>(static_cast<double>(v) / 2147483648.0);
                    break;
                }
                case SoundFormat::kPCMFloat:
                {
                    float v;
                    // Copied rather than read through a float pointer, since the input need not be
                    // aligned for a float.
                    std::memcpy(&v, in + 4 * i, 4);
                    // A NaN or an infinity in a file would poison the whole mix.
                    out[i] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
                    break;
                }
                default:
                    // An unknown format yields silence without reading the input, so every output
                    // slot is still written.
                    out[i] = 0.0f;
            }
        }
    }

    // Checks fixed tags first and the MPEG frame header last, because that test looks at a few
    // bits only and would match unrelated data more easily than a text tag does.
    int32_t DetectSoundType(const uint8_t* head, size_t size)
    {
        auto at = [&](size_t offset, const char* text)
        {
            const size_t n = std::strlen(text);
            // The size test runs before the compare, so a short head simply fails to match instead
            // of being read past its end.
            return size >= offset + n && std::memcmp(head + offset, text, n) == 0;
        };
        // Bytes 4 to 7 hold the RIFF chunk size, which varies, so they are skipped.
        if (at(0, "RIFF") && at(8, "WAVE"))
            return SoundType::kWAV;
        if (at(0, "OggS"))
            return SoundType::kOggVorbis;
        if (at(0, "IMPM"))
            return SoundType::kIT;
        if (at(0, "Extended Module: "))
            return SoundType::kXM;
        if (at(44, "SCRM"))
            return SoundType::kS3M;
        // These tags lie deep in the file: a match needs at least 1084 bytes, which is why
        // OpenDecoder reads a head of 1088.
        for (const char* tag : {"M.K.", "M!K!", "FLT4", "FLT8", "4CHN", "6CHN", "8CHN"})
            if (at(1080, tag))
                return SoundType::kMOD;
        if (at(0, "ID3"))
            return SoundType::kMPEG;
        // An MPEG audio frame header: 11 sync bits, a valid layer and bit-rate index.
        if (size >= 4 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0 &&
            (head[2] & 0xF0) != 0xF0)
            return SoundType::kMPEG;
        return SoundType::kUnknown;
    }

    Result OpenRawDecoder(std::unique_ptr<ByteSource> source, const CreateSoundExInfo& info,
                          std::unique_ptr<Decoder>* decoder)
    {
        const int32_t bytes = BytesPerSample(info.format);
        // The 1 to 8 channel range matches what FuzzAudioDecoder demands of every decoder, and the
        // checks also guarantee a nonzero divisor for the length below.
        if (bytes == 0 || info.numChannels < 1 || info.numChannels > 8 || info.defaultFrequency <= 0)
            return kErrInvalidParam;
        DecodedFormat format;
        format.type = SoundType::kRaw;
        format.format = info.format;
        format.channels = info.numChannels;
        format.bits = bytes * 8;
        format.sampleRate = info.defaultFrequency;
        // Rounds down to whole frames: 176400 bytes of 16-bit stereo are 44100 frames. A source
        // that reports size 0 gives 0, which DecodedFormat defines as an unknown length.
        format.lengthFrames = source->Size() / (static_cast<uint64_t>(bytes) * info.numChannels);
        *decoder = std::make_unique<RawDecoder>(std::move(source), format);
        return kOk;
    }

    namespace
    {
        Result OpenByType(std::unique_ptr<ByteSource> source, int32_t type, std::unique_ptr<Decoder>* decoder)
        {
            switch (type)
            {
                case SoundType::kWAV:
                    return OpenWavDecoder(std::move(source), decoder);
                case SoundType::kOggVorbis:
                    return OpenVorbisDecoder(std::move(source), decoder);
                case SoundType::kMPEG:
                    return OpenMpegDecoder(std::move(source), decoder);
                case SoundType::kIT:
                case SoundType::kXM:
                case SoundType::kS3M:
                case SoundType::kMOD:
                    // One opener serves all four module types, so it is also told which one was
                    // found.
                    return OpenModuleDecoder(std::move(source), type, decoder);
                default:
                    // Reached when neither the bytes nor the suggestion named a type handled here;
                    // the source is destroyed on return.
                    return kErrFormat;
            }
        }
    } // namespace

    Result OpenDecoder(std::unique_ptr<ByteSource> source, int32_t suggestedType, bool openRaw,
                       const CreateSoundExInfo* info, std::unique_ptr<Decoder>* decoder)
    {
        // Cleared before any check, so an early failure leaves the caller with a null decoder and
        // not an old one.
        decoder->reset();
        if (source == nullptr)
            return kErrInvalidParam;
        if (openRaw)
        {
            if (info == nullptr)
                return kErrInvalidParam;
            // Goes straight to the decoder without reading a head, so the source is still at its
            // starting position.
            return OpenRawDecoder(std::move(source), *info, decoder);
        }
        if (suggestedType == SoundType::kPlatformDecoded)
            return kErrFormat;

        // The bytes decide; a suggested type only stands when the head shows nothing (headerless MPEG, a
        // stream whose first bytes are not in yet).
        uint8_t head[1088] = {};
        uint32_t got = 0;
        const Result headResult = source->Read(head, sizeof(head), &got);
        // kErrFileEof is fine here, since it only means the sound is shorter than the head buffer.
        // Other errors, such as kErrNotReady, go back to the caller.
        if (headResult != kOk && headResult != kErrFileEof)
            return headResult;
        if (got == 0)
            return kErrFileEof;
        // The openers expect to start at byte 0. When the source cannot rewind, the bytes already
        // taken are replayed from a copy, so nothing is lost.
        if (source->Seek(0) != kOk)
            source = std::make_unique<ReplaySource>(std::move(source), head, got);
        int32_t type = DetectSoundType(head, got);
        // A recognised head overrides the suggestion: a RIFF/WAVE file suggested as kMPEG still
        // opens as WAV.
        if (type == SoundType::kUnknown)
            type = suggestedType;
        return OpenByType(std::move(source), type, decoder);
    }
} // namespace AudioKit

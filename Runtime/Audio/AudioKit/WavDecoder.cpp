// Our own WAV reader: RIFF chunks, PCM of 8, 16, 24 and 32 bits and 32-bit float, plain or extensible.
// Anything else is refused with kErrFormat; a data chunk longer than the file is cut to what the file holds.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <algorithm>
#include <cstring>

namespace AudioKit
{
    namespace
    {
        // Assembles the value byte by byte, so neither alignment nor the machine's byte order
        // matters: 44 AC 00 00 gives 44100. The casts come before the shifts because p[3] << 24 as
        // an int would overflow from 0x80 on.
        uint32_t Le32(const uint8_t* p)
        {
            return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                   (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        }
        uint16_t Le16(const uint8_t* p)
        {
            return static_cast<uint16_t>(p[0] | (p[1] << 8));
        }

        constexpr uint16_t kFormatPCM = 1;
        constexpr uint16_t kFormatFloat = 3;
        // With this tag the real sample format stands in the extension of the fmt chunk.
        constexpr uint16_t kFormatExtensible = 0xFFFE;

        class WavDecoder : public Decoder
        {
        public:
            // Expects the source to stand at dataOffset already, since m_Frame starts at 0 and
            // Read does not seek. The channel count must not be 0: Read divides by the frame size.
            WavDecoder(std::unique_ptr<ByteSource> source, const DecodedFormat& format, uint64_t dataOffset)
                : m_Source(std::move(source)), m_DataOffset(dataOffset)
            {
                m_Format = format;
                m_FrameBytes = static_cast<uint32_t>(BytesPerSample(format.format) * format.channels);
            }

            Result Read(float* out, uint32_t frames, uint32_t* framesRead) override
            {
                *framesRead = 0;
                // Limits the read to the data chunk, so chunks behind it are not played as
                // samples. With lengthFrames 1000, m_Frame 900 and 4096 frames asked, 100 are read
                // and kErrFileEof is returned with them.
                const uint64_t left = m_Format.lengthFrames - std::min(m_Frame, m_Format.lengthFrames);
                const uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(left, frames));
                if (wanted > 0)
                {
                    m_Scratch.resize(static_cast<size_t>(wanted) * m_FrameBytes);
                    uint32_t got = 0;
                    const Result result = m_Source->Read(m_Scratch.data(), wanted * m_FrameBytes, &got);
                    // A frame cut off by the end of the source is dropped.
                    const uint32_t whole = got / m_FrameBytes;
                    ConvertPCM(m_Scratch.data(), m_Format.format, static_cast<size_t>(whole) * m_Format.channels, out);
                    m_Frame += whole;
                    *framesRead = whole;
                    // A real read error is passed on, with the frames before it already converted
                    // and counted; a source at its end falls through to the common test below.
                    if (result != kOk && result != kErrFileEof)
                        return result;
                }
                return *framesRead < frames ? kErrFileEof : kOk;
            }

            Result Seek(uint64_t frame) override
            {
                // Clamping makes a seek past the end land on the end, where Read gives 0 frames.
                // m_Frame moves only when the source has moved, so the two stay in step.
                frame = std::min(frame, m_Format.lengthFrames);
                const Result result = m_Source->Seek(m_DataOffset + frame * m_FrameBytes);
                if (result == kOk)
                    m_Frame = frame;
                return result;
            }

        private:
            std::unique_ptr<ByteSource> m_Source;
            uint64_t m_DataOffset;
            uint32_t m_FrameBytes;
            uint64_t m_Frame = 0;
            std::vector<uint8_t> m_Scratch;
        };

        // Treats a short read as failure, whatever result the source gave.
        bool ReadExactly(ByteSource& source, void* destination, uint32_t bytes)
        {
            uint32_t got = 0;
            source.Read(destination, bytes, &got);
            return got == bytes;
        }
    } // namespace

    Result OpenWavDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>* decoder)
    {
        uint8_t riff[12];
        if (!ReadExactly(*source, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
            std::memcmp(riff + 8, "WAVE", 4) != 0)
            return kErrFormat;

        DecodedFormat format;
        format.type = SoundType::kWAV;
        bool haveFormat = false;
        // The absolute offset of the next chunk header. Seeking to it in each turn makes it
        // unimportant how much of the previous chunk was read.
        uint64_t position = 12;
        // A bounded walk: a file of tiny chunks cannot keep the reader busy for long.
        for (int chunk = 0; chunk < 4096; ++chunk)
        {
            uint8_t header[8];
            if (source->Seek(position) != kOk || !ReadExactly(*source, header, 8))
                return kErrFormat;
            const uint32_t size = Le32(header + 4);
            position += 8;
            if (std::memcmp(header, "fmt ", 4) == 0)
            {
                // The plain 16-byte form and the 40-byte extensible one both fit; bytes the chunk
                // does not have stay 0, and a longer chunk is read in part.
                uint8_t fmt[40] = {};
                if (size < 16 || !ReadExactly(*source, fmt, std::min<uint32_t>(size, sizeof(fmt))))
                    return kErrFormat;
                uint16_t tag = Le16(fmt);
                const uint16_t channels = Le16(fmt + 2);
                const uint32_t rate = Le32(fmt + 4);
                const uint16_t bits = Le16(fmt + 14);
                if (tag == kFormatExtensible)
                {
                    if (size < 40)
                        return kErrFormat;
                    tag = Le16(fmt + 24); // the sub-format GUID starts with the plain tag
                }
                if (channels < 1 || channels > 8 || rate < 1 || rate > 384000)
                    return kErrFormat;
                if (tag == kFormatPCM && (bits == 8 || bits == 16 || bits == 24 || bits == 32))
                    format.format = bits == 8    ? SoundFormat::kPCM8
                                    : bits == 16 ? SoundFormat::kPCM16
                                    : bits == 24 ? SoundFormat::kPCM24
                                                 : SoundFormat::kPCM32;
                else if (tag == kFormatFloat && bits == 32)
                    format.format = SoundFormat::kPCMFloat;
                else
                    return kErrFormat;
                format.channels = channels;
                format.sampleRate = static_cast<int32_t>(rate);
                format.bits = bits;
                haveFormat = true;
            }
            else if (std::memcmp(header, "data", 4) == 0)
            {
                // Without the format the frame size is unknown, so a data chunk in front of fmt is
                // refused.
                if (!haveFormat)
                    return kErrFormat;
                const uint64_t available = source->Size() > position ? source->Size() - position : 0;
                const uint64_t dataBytes = std::min<uint64_t>(size, available);
                const uint32_t frameBytes = static_cast<uint32_t>(BytesPerSample(format.format) * format.channels);
                // Rounds down to whole frames: 1003 bytes of 16-bit stereo make 250.
                format.lengthFrames = dataBytes / frameBytes;
                if (source->Seek(position) != kOk)
                    return kErrFormat;
                *decoder = std::make_unique<WavDecoder>(std::move(source), format, position);
                return kOk;
            }
            position += size + (size & 1); // chunks are padded to even sizes
            if (position > source->Size())
                return kErrFormat;
        }
        return kErrFormat;
    }
} // namespace AudioKit

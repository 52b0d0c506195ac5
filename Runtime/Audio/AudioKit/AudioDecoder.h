#pragma once
// The kit's decoders: bytes from memory, a file part or the engine's file callbacks, out as interleaved float
// frames in -1..1. WAV is read by our own reader; Ogg Vorbis, MPEG audio and tracker modules by their libraries.
// Every decoder checks what it reads: corrupt or truncated input answers a kit error, never more than it holds.

#include "Runtime/Audio/AudioKit/AudioKit.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace AudioKit
{
    /// Where a decoder's bytes come from. Not thread-safe: one reader at a time.
    class ByteSource
    {
    public:
        virtual ~ByteSource() = default;
        /// Reads up to `bytes`; *got tells how many came. kErrFileEof when fewer than asked (got may be > 0),
        /// kErrNotReady when the bytes are not there yet.
        virtual Result Read(void* destination, uint32_t bytes, uint32_t* got) = 0;
        virtual Result Seek(uint64_t position) = 0;
        virtual uint64_t Tell() const = 0;
        /// Total bytes; may grow for a source that is still arriving.
        virtual uint64_t Size() const = 0;
    };

    /// A view of bytes the caller keeps alive, or (owned) a copy the source keeps.
    std::unique_ptr<ByteSource> MakeMemorySource(const uint8_t* data, size_t size);
    std::unique_ptr<ByteSource> MakeOwnedMemorySource(std::shared_ptr<const std::vector<uint8_t>> data);
    /// A part of a file: `length` bytes from `offset` (0: to the end). Null with *result set when it cannot open.
    std::unique_ptr<ByteSource> MakeFileSource(const std::string& path, uint64_t offset, uint64_t length,
                                               Result* result);
    /// The engine's file callbacks; opens through them. Null with *result set when the open fails.
    std::unique_ptr<ByteSource> MakeCallbackSource(const char* name, const CreateSoundExInfo& info, Result* result);

    struct DecodedFormat
    {
        int32_t type = SoundType::kUnknown;
        int32_t format = SoundFormat::kPCM16;
        int32_t channels = 0;
        int32_t bits = 16;
        int32_t sampleRate = 0;
        /// Frames in the whole sound; 0 when unknown (a stream still arriving).
        uint64_t lengthFrames = 0;
    };

    class Decoder
    {
    public:
        virtual ~Decoder() = default;
        /// Decodes up to `frames` frames. *framesRead < frames only at the end (kErrFileEof) or on an error.
        virtual Result Read(float* out, uint32_t frames, uint32_t* framesRead) = 0;
        /// The next Read starts at this frame.
        virtual Result Seek(uint64_t frame) = 0;
        const DecodedFormat& Format() const { return m_Format; }

    protected:
        DecodedFormat m_Format;
    };

    /// Opens a decoder. suggestedType 0 detects the type from the bytes; openRaw reads raw PCM described by
    /// info (format, channels, frequency). kErrFormat for bytes no decoder takes (and for the platform type).
    Result OpenDecoder(std::unique_ptr<ByteSource> source, int32_t suggestedType, bool openRaw,
                       const CreateSoundExInfo* info, std::unique_ptr<Decoder>* decoder);

    /// The type the first bytes of a file show, or kUnknown.
    int32_t DetectSoundType(const uint8_t* head, size_t size);

    // Each decoder alone (the dispatcher above picks one).
    Result OpenWavDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>* decoder);
    Result OpenRawDecoder(std::unique_ptr<ByteSource> source, const CreateSoundExInfo& info,
                          std::unique_ptr<Decoder>* decoder);
    Result OpenVorbisDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>* decoder);
    Result OpenMpegDecoder(std::unique_ptr<ByteSource> source, std::unique_ptr<Decoder>* decoder);
    Result OpenModuleDecoder(std::unique_ptr<ByteSource> source, int32_t type, std::unique_ptr<Decoder>* decoder);

    /// Converts `count` samples of a PCM format (little-endian) to floats.
    void ConvertPCM(const uint8_t* in, int32_t format, size_t count, float* out);
    int32_t BytesPerSample(int32_t format);
    /// Keeps decoded samples in -1..1; a NaN or an infinity from corrupt data becomes silence.
    void SanitizeSamples(float* samples, size_t count);
} // namespace AudioKit

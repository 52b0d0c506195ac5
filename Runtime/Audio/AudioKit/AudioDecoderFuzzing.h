#pragma once
// The body shared by the decoder fuzzers: open the input with one decoder, decode it (bounded), seek into it and
// decode again. Any crash, hang or out-of-range value is a finding.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <cmath>
#include <cstdlib>
#include <vector>

/// Each pass reads at most `roundsPerPass` blocks of 1024 frames: enough for every seed of a decoder that
/// unpacks, while one that renders every frame (a tracker module is mixed, not unpacked) asks for a fraction of
/// a second at the start, the middle and the end of the sound instead of all of it.
inline int FuzzAudioDecoder(AudioKit::Result (*open)(std::unique_ptr<AudioKit::ByteSource>,
                                                     std::unique_ptr<AudioKit::Decoder>*),
                            const uint8_t* data, size_t size, int roundsPerPass = 256)
{
    constexpr uint32_t kBlockFrames = 1024;
    std::unique_ptr<AudioKit::Decoder> decoder;
    if (open(AudioKit::MakeMemorySource(data, size), &decoder) != AudioKit::kOk)
        return 0;
    const AudioKit::DecodedFormat& format = decoder->Format();
    if (format.channels < 1 || format.channels > 8)
        std::abort();
    std::vector<float> buffer(kBlockFrames * static_cast<size_t>(format.channels));
    const uint64_t passFrames = static_cast<uint64_t>(roundsPerPass) * kBlockFrames;
    // The start, the middle, and the last stretch when the first pass did not reach it.
    const uint64_t length = format.lengthFrames;
    const int passes = length > passFrames ? 3 : 2;
    const uint64_t starts[3] = {0, length / 2, length > passFrames ? length - passFrames : 0};
    for (int pass = 0; pass < passes; ++pass)
    {
        if (pass > 0)
            decoder->Seek(starts[pass]);
        // A decoder that never ends is stopped here, not hung.
        for (int round = 0; round < roundsPerPass; ++round)
        {
            uint32_t got = 0;
            const AudioKit::Result result = decoder->Read(buffer.data(), kBlockFrames, &got);
            if (got > kBlockFrames)
                std::abort();
            const float* samples = buffer.data();
            const size_t count = static_cast<size_t>(got) * format.channels;
            for (size_t i = 0; i < count; ++i)
                if (!(samples[i] >= -1.0f && samples[i] <= 1.0f))
                    std::abort();
            if (result != AudioKit::kOk || got == 0)
                break;
        }
    }
    decoder->Seek(length / 2);
    return 0;
}

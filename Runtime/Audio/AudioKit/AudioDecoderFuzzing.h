#pragma once
// The body shared by the decoder fuzzers: open the input with one decoder, decode it all (bounded), seek into
// it and decode again. Any crash, hang or out-of-range value is a finding.

#include "Runtime/Audio/AudioKit/AudioDecoder.h"

#include <cmath>
#include <cstdlib>
#include <vector>

inline int FuzzAudioDecoder(AudioKit::Result (*open)(std::unique_ptr<AudioKit::ByteSource>,
                                                     std::unique_ptr<AudioKit::Decoder>*),
                            const uint8_t* data, size_t size)
{
    std::unique_ptr<AudioKit::Decoder> decoder;
    if (open(AudioKit::MakeMemorySource(data, size), &decoder) != AudioKit::kOk)
        return 0;
    const AudioKit::DecodedFormat& format = decoder->Format();
    if (format.channels < 1 || format.channels > 8)
        std::abort();
    std::vector<float> buffer(1024 * static_cast<size_t>(format.channels));
    for (int pass = 0; pass < 2; ++pass)
    {
        // Enough rounds for every seed; a decoder that never ends is stopped here, not hung.
        for (int round = 0; round < 256; ++round)
        {
            uint32_t got = 0;
            const AudioKit::Result result = decoder->Read(buffer.data(), 1024, &got);
            if (got > 1024)
                std::abort();
            for (size_t i = 0; i < static_cast<size_t>(got) * format.channels; ++i)
                if (!(buffer[i] >= -1.0f && buffer[i] <= 1.0f))
                    std::abort();
            if (result != AudioKit::kOk || got == 0)
                break;
        }
        decoder->Seek(format.lengthFrames / 2);
    }
    return 0;
}

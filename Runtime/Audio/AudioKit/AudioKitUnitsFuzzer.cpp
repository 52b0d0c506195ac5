// Rate floor 200/s: each input makes its unit anew, and the echo and reverb units fill delay lines of up to seconds.
// The effect units over random parameters (any bits, NaN and infinities included) and random blocks: every
// output sample must stay finite and bounded, whatever was asked of the unit.

#include "Runtime/Audio/AudioKit/AudioKitUnits.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AudioKit;
    constexpr int32_t kTypes[] = {DSPType::kGain,       DSPType::kLowPass, DSPType::kHighPass, DSPType::kEcho,
                                  DSPType::kDistortion, DSPType::kChorus,  DSPType::kReverb};
    constexpr int32_t kRates[] = {8000, 22050, 44100, 48000, 96000};
    if (size < 3)
        return 0;
    std::unique_ptr<EffectUnit> unit = MakeEffectUnit(kTypes[data[0] % 7]);
    const int32_t rate = kRates[data[1] % 5];
    size_t at = 3;
    // Parameter records: an index byte and a float's four bytes.
    for (int record = 0; record < data[2] % 17 && at + 5 <= size; ++record, at += 5)
    {
        float value;
        std::memcpy(&value, data + at + 1, sizeof(value));
        const Result result = unit->SetParameter(static_cast<int8_t>(data[at]) % 20, value);
        if (!std::isfinite(value) && result == kOk)
            std::abort();
    }
    // The rest is the signal, full scale at most, played a few times so recursive state builds up.
    const size_t frames = std::min<size_t>((size - at) / 2, 2048);
    std::vector<float> input(2 * frames);
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<int8_t>(data[at + i]) / 128.0f;
    std::vector<float> block;
    for (int pass = 0; pass < 4 && frames > 0; ++pass)
    {
        block = input;
        unit->Process(block.data(), static_cast<uint32_t>(frames), rate);
        // The loudest any unit may answer a full-scale input: the reverb's +20 dB on a resonance of its lines.
        for (const float sample : block)
            if (!(std::fabs(sample) < 1.0e6f))
                std::abort();
    }
    return 0;
}

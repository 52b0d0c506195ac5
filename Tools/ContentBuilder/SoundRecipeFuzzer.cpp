// Sound recipes are text from outside the builder. Input: a recipe. Reading it must refuse what it cannot render
// with a message and never crash; what it renders stays within -1..1 and encodes as a WAV of its length.
#include "Tools/ContentBuilder/SoundRecipe.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Short renders keep the fuzzer quick; the shipped tracks are read whole and then refused for their length.
    constexpr double kFuzzSeconds = 0.5;
    const std::string text(reinterpret_cast<const char*>(data), size);
    SoundRecipe::Rendered rendered;
    std::string error;
    const bool fine = SoundRecipe::Render(text, rendered, error, kFuzzSeconds);
    if (fine == !error.empty())
        __builtin_trap(); // success and an error never come together
    if (!fine)
        return 0;
    for (const float sample : rendered.samples)
    {
        if (!(std::fabs(sample) <= 1.0f))
            __builtin_trap();
    }
    if (SoundRecipe::EncodeWav(rendered).size() != 44 + 2 * rendered.samples.size())
        __builtin_trap();
    return 0;
}

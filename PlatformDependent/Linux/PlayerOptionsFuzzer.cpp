// The player's command line: the input is split into arguments at zero bytes.
#include "PlatformDependent/Linux/PlayerOptions.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Splits arbitrary bytes into arguments and traps when ParsePlayerOptions breaks its contract: a
// success must leave the counts in range and both focus numbers set or both unset, and a failure
// must carry a message.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Starts with one string, so n zero bytes make n + 1 arguments and empty input makes one empty
    // argument.
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    PlayerOptions options;
    std::string error;
    if (ParsePlayerOptions(arguments, options, error))
    {
        if (options.frames < 0 || options.width < 0 || options.width > 16384 || options.height < 0 ||
            options.height > 16384 || options.loseFocusAfter < 0 ||
            (options.loseFocusAfter > 0) != (options.focusReturnFrames > 0))
            __builtin_trap();
    }
    else if (error.empty())
        __builtin_trap();
    return 0;
}

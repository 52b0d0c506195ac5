// Level texts read for their solution and turned into the player's input lines; after a NUL byte, a player's
// output compared with the probe lines a win expects. Whatever the text, the answer is input lines the player
// reads or a message naming the level, and the comparison a verdict.
#include "Tools/LevelReplay/LevelReplay.h"

#include "PlatformDependent/Linux/TouchReplay.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string text(input.substr(0, split));
    const std::string output(split == std::string_view::npos ? std::string_view() : input.substr(split + 1));

    LevelSource level;
    level.displayPath = "Levels/Board-1.level";
    BuildDiagnostics diagnostics;
    if (ParseLevelSource(text, level, diagnostics))
    {
        std::string lines;
        std::string error;
        if (LevelReplayInput(level, lines, error))
        {
            std::vector<TouchReplayEvent> events;
            std::string problem;
            if (!error.empty() || !ParseTouchReplay(lines, events, problem))
                __builtin_trap();
        }
        else if (error.rfind(level.displayPath + ": ", 0) != 0 || !lines.empty())
            __builtin_trap();
    }
    const std::vector<std::string> expected = LevelReplayExpectedLines("Board-1", level.dives, 3, 0);
    const std::string difference = LevelReplayCompare(expected, output);
    if (!difference.empty() && difference.rfind("the probe printed ", 0) != 0)
        __builtin_trap();
    return 0;
}

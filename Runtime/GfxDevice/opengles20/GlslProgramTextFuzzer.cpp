// Program texts come from shader assets. Input: the whole text.
#include "Runtime/GfxDevice/opengles20/GlslProgramText.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
    size_t CountLines(const std::string& text)
    {
        size_t lines = 0;
        for (char c : text)
            lines += c == '\n' ? 1 : 0;
        return lines;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const GlslProgramText split = SplitGlslProgramText(text);
    // Every source line knows where it came from, and no source is longer than the text plus its line breaks.
    if (CountLines(split.vertex) != split.vertexLines.size() ||
        CountLines(split.fragment) != split.fragmentLines.size())
        __builtin_trap();
    if (split.vertex.size() > text.size() + 1 || split.fragment.size() > text.size() + 1)
        __builtin_trap();
    for (int line : split.vertexLines)
    {
        if (line < 1 || static_cast<size_t>(line) > CountLines(text) + 1)
            __builtin_trap();
    }
    // The text doubles as a compiler log.
    const int found = FindProgramTextLine(text, split.fragmentLines, 4);
    if (found < 0 || static_cast<size_t>(found) > CountLines(text) + 1)
        __builtin_trap();
    return 0;
}

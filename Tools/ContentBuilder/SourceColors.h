#pragma once
// The short form of a 32-bit colour in the source text. A field of type "ColorRGBA" whose one field is the 32-bit
// word "rgba" (a colour stored with 8 bits a channel) may be written as {r: 1, g: 0.5, b: 0, a: 1}: four numbers
// from 0 to 1, packed as the engine packs a float colour (times 255, plus 0.5, truncated). The word form
// {rgba: 4294967295} still reads; the dump writes the short form, which builds back into the same word.

#include "Tools/ContentBuilder/FieldLayout.h"

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <string>

namespace SourceColors
{
    /// A structure laid out as a 32-bit colour: type "ColorRGBA" holding only the 32-bit "rgba".
    bool IsPackedColor(const FieldLayout& layout);
    /// Whether a mapping node is written in the short form (it names r, g, b or a, not rgba).
    bool IsShortForm(const YAML::Node& node);
    /// The word of a short-form node; false with the reason (a channel missing, not a number, outside 0..1, an
    /// unknown key), which names the channel.
    bool ParseShortForm(const YAML::Node& node, uint32_t& word, std::string& error);
    /// The short form of a word, each channel the shortest decimal that packs back into its byte.
    std::string FormatShortForm(uint32_t word);
} // namespace SourceColors

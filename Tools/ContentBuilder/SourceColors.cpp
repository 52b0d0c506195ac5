/*
 * Converts between a packed 32-bit colour word and a mapping of four channels from 0 to 1.
 * IsPackedColor tells from a field's layout whether the short form applies, and IsShortForm tells
 * from the node whether it was used; ParseShortForm then checks and packs it. FormatShortForm goes
 * the other way and tests its digits with the same number parser and colour conversion that
 * reading uses, so a printed colour reads back as the same word.
 */
#include "Tools/ContentBuilder/SourceColors.h"

#include "Runtime/Math/Color.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace
{
    // The order matters: it matches the order in which ParseShortForm hands over the channels and
    // FormatShortForm lists the bytes.
    constexpr std::array<const char*, 4> kChannelNames = {"r", "g", "b", "a"};

    // Returns -1 for any other key, including "rgba", which is how the word form stays out of the
    // short form.
    int ChannelIndex(const std::string& key)
    {
        for (size_t i = 0; i < kChannelNames.size(); i++)
            if (key == kChannelNames[i])
                return static_cast<int>(i);
        return -1;
    }

    /// The channel as a number: the whole text must be one finite decimal (read the same in every locale).
    bool ParseChannel(const std::string& text, float& channel)
    {
        const char* begin = text.data();
        const char* end = text.data() + text.size();
        // from_chars accepts a minus sign but no leading plus, so the plus is stepped over here.
        if (begin != end && *begin == '+')
            ++begin;
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(begin, end, value, std::chars_format::general);
        // Stopping short of the end refuses text such as "0.5x", and isfinite refuses "inf" and
        // "nan", which from_chars would accept. The range 0 to 1 is left to the callers.
        if (begin == end || result.ptr != end || result.ec != std::errc() || !std::isfinite(value))
            return false;
        channel = static_cast<float>(value);
        return true;
    }

    // Passes the value through the red channel of the real conversion instead of repeating its
    // rounding here; this relies on all four channels being packed alike.
    uint8_t PackChannel(float channel)
    {
        return ColorRGBA32::FromColorRGBAf(ColorRGBAf(channel, 0.0f, 0.0f, 0.0f)).r;
    }
} // namespace

namespace SourceColors
{
    bool IsPackedColor(const FieldLayout& layout)
    {
        return layout.shape == FieldShape::Structure && layout.typeName == "ColorRGBA" && layout.fields.size() == 1 &&
               layout.fields[0].name == "rgba" && layout.fields[0].shape == FieldShape::Value &&
               layout.fields[0].byteSize == 4;
    }

    bool IsShortForm(const YAML::Node& node)
    {
        if (!node.IsMap())
            return false;
        // One channel name is enough, so a mix such as {r: 1, rgba: 5} goes on to ParseShortForm
        // and gets its message about the key 'rgba'.
        for (auto it = node.begin(); it != node.end(); ++it)
            if (it->first.IsScalar() && ChannelIndex(it->first.Scalar()) >= 0)
                return true;
        return false;
    }

    bool ParseShortForm(const YAML::Node& node, uint32_t& word, std::string& error)
    {
        std::array<float, 4> channels = {};
        std::array<bool, 4> given = {};
        for (auto it = node.begin(); it != node.end(); ++it)
        {
            // A key that is not a scalar becomes an empty string, which is no channel, and so ends
            // in the error below.
            const std::string key = it->first.IsScalar() ? it->first.Scalar() : std::string();
            const int index = ChannelIndex(key);
            if (index < 0)
            {
                error = "a colour in the short form takes only r, g, b and a, not '" + key + "'";
                return false;
            }
            const size_t i = static_cast<size_t>(index);
            // Walking a YAML mapping can yield the same key twice, so repeats are refused here
            // rather than letting the later one win.
            if (given[i])
            {
                error = "the colour's channel '" + key + "' is given twice";
                return false;
            }
            given[i] = true;
            if (!it->second.IsScalar() || !ParseChannel(it->second.Scalar(), channels[i]) || channels[i] < 0.0f ||
                channels[i] > 1.0f)
            {
                error = "the colour's channel '" + key + "' must be a number from 0 to 1, found " +
                        (it->second.IsScalar() ? "'" + it->second.Scalar() + "'" : std::string("no number"));
                return false;
            }
        }
        for (size_t i = 0; i < given.size(); i++)
        {
            if (!given[i])
            {
                error = std::string("the colour's channel '") + kChannelNames[i] + "' is missing: give r, g, b and a";
                return false;
            }
        }
        // `word` is written only once all four channels have passed; on an error the caller's
        // value is untouched.
        word = ColorRGBA32::FromColorRGBAf(ColorRGBAf(channels[0], channels[1], channels[2], channels[3])).GetUInt32();
        return true;
    }

    std::string FormatShortForm(uint32_t word)
    {
        ColorRGBA32 color;
        color.SetUInt32(word);
        const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
        std::string text = "{";
        for (size_t i = 0; i < 4; i++)
        {
            // The fewest digits that pack back into the same byte; byte / 255 always does at 9 digits.
            std::string digits;
            // Byte 128 stops at one digit, as 0.5 packs to 128. Byte 127 first gives 0.5 as well,
            // which packs to 128, and goes on to 0.498.
            for (int precision = 1; precision <= 9; precision++)
            {
                char buffer[32];
                const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof(buffer), bytes[i] / 255.0,
                                                                  std::chars_format::general, precision);
                // to_chars writes no terminating zero, so the length comes from the returned
                // pointer.
                digits.assign(buffer, result.ptr);
                float channel = 0.0f;
                if (ParseChannel(digits, channel) && channel <= 1.0f && PackChannel(channel) == bytes[i])
                    break;
            }
            text += (i > 0 ? ", " : "") + std::string(kChannelNames[i]) + ": " + digits;
        }
        return text + "}";
    }
} // namespace SourceColors

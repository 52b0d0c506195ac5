/*
 * Checks a header line from left to right and cuts the code and reason out of it, giving nothing
 * at the first rule the line breaks.
 */
#include "PlatformDependent/Linux/HttpStatusLine.h"

#include <string_view>

std::optional<std::string> ParseHttpStatusLine(const char* line, size_t length)
{
    std::string_view text(line, length);
    if (text.substr(0, 5) != "HTTP/")
        return std::nullopt;
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    const size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    std::string_view status = text.substr(space + 1);
    while (!status.empty() && status.front() == ' ')
        status.remove_prefix(1);
    if (status.size() < 3)
        return std::nullopt;
    for (size_t i = 0; i < 3; ++i)
    {
        if (status[i] < '0' || status[i] > '9')
            return std::nullopt;
    }
    // The code has to end after three digits: "HTTP/1.1 2000 OK" is refused, while "HTTP/1.1 200"
    // passes without a reason.
    if (status.size() > 3 && status[3] != ' ')
        return std::nullopt;
    while (!status.empty() && status.back() == ' ')
        status.remove_suffix(1);
    return std::string(status);
}

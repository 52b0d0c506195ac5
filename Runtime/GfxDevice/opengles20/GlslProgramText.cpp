/*
 * Cuts one program text into a vertex source and a fragment source, and maps a location in a
 * compiler log back to a line of that text. SplitGlslProgramText numbers the lines, lets MarkBlock
 * give them a Part, one call per stage, and copies them out through Append, which records the
 * number of each copied line. FindProgramTextLine uses such a list of numbers as its table, so a
 * source and its list must stay in step. Nothing is kept between calls.
 */
#include "Runtime/GfxDevice/opengles20/GlslProgramText.h"

#include <cctype>
#include <cstring>

namespace
{
    struct Line
    {
        std::string text;
        int number;
    };

    // Where a line goes: Shared to both sources, Vertex or Fragment to one of them, and Removed,
    // for the lines that open and close a block, to neither.
    enum class Part
    {
        Shared,
        Vertex,
        Fragment,
        Removed,
    };

    // A line keeps its '\n', and a text that ends in one yields no empty line after it: "a\nb"
    // gives "a\n" as 1 and "b" as 2.
    std::vector<Line> SplitLines(const std::string& text)
    {
        std::vector<Line> lines;
        size_t start = 0;
        int number = 1;
        while (start < text.size())
        {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            else
                ++end;
            lines.push_back({text.substr(start, end - start), number++});
            start = end;
        }
        return lines;
    }

    bool IsIdentifierChar(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    }

    // The directive that opens the line, after leading blanks: "#if", "#endif", or nothing.
    bool LineStartsWith(const std::string& line, const char* directive)
    {
        size_t pos = 0;
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        return line.compare(pos, std::strlen(directive), directive) == 0;
    }

    bool OpensBlock(const std::string& line, const char* name)
    {
        const std::string opening = std::string("#ifdef ") + name;
        const size_t pos = line.find(opening);
        if (pos == std::string::npos)
            return false;
        const size_t after = pos + opening.size();
        return after >= line.size() || !IsIdentifierChar(line[after]);
    }

    // Marks the first block opened for name and then stops; a second block of that name is left as
    // it was, directives included. A line that an earlier call has marked cannot open a block.
    void MarkBlock(const std::vector<Line>& lines, std::vector<Part>& parts, const char* name, Part part)
    {
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (parts[i] != Part::Shared || !OpensBlock(lines[i].text, name))
                continue;
            parts[i] = Part::Removed;
            int depth = 1;
            for (size_t j = i + 1; j < lines.size(); ++j)
            {
                // "#if" also matches "#ifdef" and "#ifndef", so these add a level too.
                if (LineStartsWith(lines[j].text, "#endif"))
                    --depth;
                else if (LineStartsWith(lines[j].text, "#if"))
                    ++depth;
                if (depth == 0)
                {
                    parts[j] = Part::Removed;
                    return;
                }
                parts[j] = part;
            }
            // Never closed: the block runs to the end of the text.
            return;
        }
    }

    void Append(std::string& source, std::vector<int>& sourceLines, const Line& line)
    {
        source += line.text;
        // Keeps one '\n' per entry of sourceLines. Without it the next line would join this one
        // and later log locations would map to the wrong line.
        if (source.empty() || source.back() != '\n')
            source += '\n';
        sourceLines.push_back(line.number);
    }

    bool ReadNumber(const std::string& text, size_t& pos, int& value)
    {
        const size_t start = pos;
        long long number = 0;
        while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) != 0)
        {
            number = number * 10 + (text[pos] - '0');
            // Checked after each digit, so a long run of digits cannot overflow the sum or the int
            // it is cast to.
            if (number > 1000000000)
                return false;
            ++pos;
        }
        value = static_cast<int>(number);
        return pos > start;
    }
} // namespace

GlslProgramText SplitGlslProgramText(const std::string& text)
{
    const std::vector<Line> lines = SplitLines(text);
    std::vector<Part> parts(lines.size(), Part::Shared);
    MarkBlock(lines, parts, "VERTEX", Part::Vertex);
    MarkBlock(lines, parts, "FRAGMENT", Part::Fragment);

    GlslProgramText result;
    // Shared lines go first, even those that follow a block in the text, so a block comes after
    // all shared declarations.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (parts[i] != Part::Shared)
            continue;
        Append(result.vertex, result.vertexLines, lines[i]);
        Append(result.fragment, result.fragmentLines, lines[i]);
    }
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (parts[i] == Part::Vertex)
            Append(result.vertex, result.vertexLines, lines[i]);
        else if (parts[i] == Part::Fragment)
            Append(result.fragment, result.fragmentLines, lines[i]);
    }
    return result;
}

int FindProgramTextLine(const std::string& infoLog, const std::vector<int>& sourceLines, int linesBefore)
{
    // Locations read "<string>:<line>" followed by "(" or ":"; the string number is 0 for a single source.
    for (size_t pos = infoLog.find("0:"); pos != std::string::npos; pos = infoLog.find("0:", pos + 1))
    {
        if (pos > 0 && std::isdigit(static_cast<unsigned char>(infoLog[pos - 1])) != 0)
            continue;
        size_t cursor = pos + 2;
        int line = 0;
        if (!ReadNumber(infoLog, cursor, line) || cursor >= infoLog.size())
            continue;
        if (infoLog[cursor] != '(' && infoLog[cursor] != ':')
            continue;
        const int index = line - 1 - linesBefore;
        if (index >= 0 && index < static_cast<int>(sourceLines.size()))
            return sourceLines[index];
        // The first well-formed location decides; a later one is not tried.
        return 0;
    }
    return 0;
}

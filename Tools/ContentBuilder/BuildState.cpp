/*
 * Writes and reads the record of what a data folder was built from, and works out the identity of
 * the running builder. Format and Parse mirror each other line by line, so a change to one record
 * needs the same change in both. Parse accepts a text only as a whole: any bad line empties the
 * state again.
 */
#include "Tools/ContentBuilder/BuildState.h"

#include "Tools/ContentBuilder/ContentHash.h"

#include <sstream>
#include <sys/stat.h>

namespace
{
    // Also goes into the builder's identity, so a new format version changes that as well.
    constexpr const char* kHeader = "fenra build state 1";

    // Accepts exactly 64 lowercase hex digits; uppercase ones are refused.
    bool IsHash(const std::string& text)
    {
        if (text.size() != 64)
            return false;
        for (const char c : text)
        {
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                return false;
        }
        return true;
    }

    /// Splits "word word ... rest" into `count` words and the rest of the line (the path, which may hold spaces).
    bool SplitRecord(const std::string& line, size_t count, std::vector<std::string>& words, std::string& rest)
    {
        words.clear();
        size_t position = 0;
        for (size_t i = 0; i < count; i++)
        {
            const size_t space = line.find(' ', position);
            // A space right at the start position would give an empty word, so doubled spaces are
            // refused.
            if (space == std::string::npos || space == position)
                return false;
            words.push_back(line.substr(position, space - position));
            position = space + 1;
        }
        // With three words, "H 12 K My File" gives H, 12 and K, and the rest "My File" keeps its
        // space.
        rest = line.substr(position);
        return !rest.empty();
    }
} // namespace

bool BuildState::Parse(const std::string& text)
{
    *this = BuildState();
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader)
        return false;
    // Import lines carry no source name; they belong to the source line last read, and one that
    // comes before any source is refused.
    BuildStateInput* currentSource = nullptr;
    std::vector<std::string> words;
    std::string path;
    bool complete = false;
    while (std::getline(lines, line))
    {
        // "end" must be the last line, so anything after it makes the text invalid.
        if (complete)
            return (*this = BuildState(), false);
        // Stays false for a line of an unknown kind, which is then refused like a damaged one.
        bool valid = false;
        if (line.starts_with("builder "))
        {
            builder = line.substr(8);
            valid = IsHash(builder);
        }
        else if (line.starts_with("source ") && SplitRecord(line.substr(7), 1, words, path))
        {
            currentSource = &sources[path];
            currentSource->hash = words[0];
            valid = IsHash(words[0]);
        }
        else if (line.starts_with("import ") && SplitRecord(line.substr(7), 1, words, path))
        {
            valid = currentSource != nullptr && IsHash(words[0]);
            if (valid)
                currentSource->imports[path] = words[0];
        }
        else if (line.starts_with("output ") && SplitRecord(line.substr(7), 3, words, path))
        {
            BuildStateOutput& output = outputs[path];
            output.hash = words[0];
            output.key = words[2];
            char* end = nullptr;
            output.size = std::strtoull(words[1].c_str(), &end, 10);
            // The end pointer must have reached the end of the word, so a size such as "12x" does
            // not pass as 12.
            valid = IsHash(words[0]) && IsHash(words[2]) && end != nullptr && *end == '\0';
        }
        else if (line == "end")
            valid = complete = true;
        if (!valid)
            return (*this = BuildState(), false);
    }
    // A text cut off between two lines has only good records, and just the missing "end" gives it
    // away.
    if (!complete || builder.empty())
        return (*this = BuildState(), false);
    return true;
}

std::string BuildState::Format() const
{
    std::string text = std::string(kHeader) + "\nbuilder " + builder + "\n";
    // A line break would split the record in two, and an empty path would be refused by
    // SplitRecord when the text is read back.
    auto recordable = [](const std::string& path) { return !path.empty() && path.find('\n') == std::string::npos; };
    for (const auto& [path, source] : sources)
    {
        if (!recordable(path))
            return std::string();
        text += "source " + source.hash + " " + path + "\n";
        // Imports are written directly below their source, the order Parse depends on.
        for (const auto& [importPath, hash] : source.imports)
        {
            if (!recordable(importPath))
                return std::string();
            text += "import " + hash + " " + importPath + "\n";
        }
    }
    for (const auto& [path, output] : outputs)
    {
        if (!recordable(path))
            return std::string();
        text += "output " + output.hash + " " + std::to_string(output.size) + " " + output.key + " " + path + "\n";
    }
    return text + "end\n";
}

const std::string& BuilderIdentity()
{
    // The executable's file: a new build of the builder is a new file (or the same one with a new time).
    static const std::string s_Identity = []
    {
        // The path leads to the running executable itself, whatever name or folder it was started
        // from.
        struct stat status = {};
        ContentHasher hasher;
        hasher.Add(kHeader);
        if (::stat("/proc/self/exe", &status) == 0)
        {
            // The nanoseconds tell apart two builds of the same size made within one second.
            hasher.Add(std::to_string(status.st_dev))
                .Add(std::to_string(status.st_ino))
                .Add(std::to_string(status.st_size))
                .Add(std::to_string(status.st_mtim.tv_sec))
                .Add(std::to_string(status.st_mtim.tv_nsec));
        }
        return hasher.Finish();
    }();
    return s_Identity;
}

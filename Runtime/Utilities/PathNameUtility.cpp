/*
 * Takes path names apart, joins them and classifies them by their characters alone, without
 * touching the file system. Both extension functions rely on ExtensionDot, so they agree on where
 * an extension starts. Splitting, joining and testing look for "/" only, so text that uses "\" has
 * to pass through ConvertSeparatorsToSlashes first.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/StringUtility.h"

#include <algorithm>
#include <string_view>

namespace
{
    // The "." that starts the extension of the last component, or npos.
    size_t ExtensionDot(const std::string& path)
    {
        const size_t dot = path.rfind('.');
        if (dot == std::string::npos)
            return std::string::npos;
        // A dot before the last slash belongs to a folder: in "folder.d/file" the dot is at 6 and
        // the slash at 8, so there is no extension.
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos && slash > dot)
            return std::string::npos;
        return dot;
    }
} // namespace

std::string AppendPathComponent(const std::string& path, const std::string& component)
{
    if (path.empty())
        return component;
    if (component.empty())
        return path;

    const bool pathEndsWithSlash = path.back() == '/';
    const bool componentStartsWithSlash = component.front() == '/';
    // Just one slash is dropped from the component, so "a//" and "//b" join as "a///b".
    if (pathEndsWithSlash && componentStartsWithSlash)
        return path + component.substr(1);
    if (pathEndsWithSlash || componentStartsWithSlash)
        return path + component;
    return path + '/' + component;
}

std::string AppendPathNameExtension(const std::string& name, const std::string& extension)
{
    if (extension.empty())
        return name;
    return name + '.' + extension;
}

std::string GetLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DeleteLastPathNameComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string GetPathNameExtension(const std::string& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string DeletePathNameExtension(const std::string& path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? path : path.substr(0, dot);
}

void ConvertSeparatorsToSlashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

bool IsPathInFolder(const std::string& path, const std::string& folder)
{
    if (path.size() < folder.size())
        return false;
    if (!EqualsIgnoringCase(std::string_view(path).substr(0, folder.size()), folder))
        return false;
    // The length check above keeps this index in range. For "texturesextra/wood" in "textures" the
    // character at 8 is "e", so sharing a prefix is not enough.
    return path.size() == folder.size() || folder.empty() || path[folder.size()] == '/';
}

bool IsIgnoredFileName(const char* name, size_t length)
{
    if (name == nullptr || length == 0)
        return true;
    const std::string_view text(name, length);
    if (text.front() == '.' || text.back() == '~')
        return true;
    if (EqualsIgnoringCase(text, "cvs"))
        return true;
    // The size test comes first because size() - 4 would wrap around for a shorter name such as
    // "tmp".
    return text.size() >= 4 && EqualsIgnoringCase(text.substr(text.size() - 4), ".tmp");
}

bool IsAbsolutePath(const std::string& path)
{
    return !path.empty() && path.front() == '/';
}

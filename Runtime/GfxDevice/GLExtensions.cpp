/*
 * Answers extension queries by a whole-word search in a cached copy of the driver's list. The copy
 * is fetched on demand, and a failed fetch is tried again at the next query.
 */
#include "Runtime/GfxDevice/GLExtensions.h"

#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include <cstring>
#include <string>

namespace
{
    // A copy, not the driver's pointer: the text must outlive the context it came from.
    std::string s_ExtensionString;
    bool s_HaveExtensionString = false;
} // namespace

bool ContainsWholeWord(const char* list, const char* name)
{
    // An empty name would match at the terminator and push the search past the end.
    if (name == nullptr || name[0] == '\0' || std::strchr(name, ' ') != nullptr || list == nullptr)
        return false;

    const size_t length = std::strlen(name);
    const char* from = list;
    while (const char* found = std::strstr(from, name))
    {
        // The character before is read only when the match is not at the start of the list.
        const bool startsWord = found == list || found[-1] == ' ';
        const char after = found[length];
        const bool endsWord = after == '\0' || after == ' ';
        if (startsWord && endsWord)
            return true;
        // A rejected match may be part of a longer word, so the search resumes one character on.
        from = found + 1;
    }
    return false;
}

bool IsGLExtensionSupported(const char* name)
{
    if (!s_HaveExtensionString && gGLES2.GetString != nullptr)
    {
        const GLubyte* text = gGLES2.GetString(GL_EXTENSIONS);
        if (text != nullptr)
        {
            s_ExtensionString = reinterpret_cast<const char*>(text);
            s_HaveExtensionString = true;
        }
    }
    return s_HaveExtensionString && ContainsWholeWord(s_ExtensionString.c_str(), name);
}

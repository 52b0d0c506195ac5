/*
 * Holds the one table of ES 1.1 entry points and fills, empties and describes it. Loading builds a
 * local table from the lookup and publishes it only when each core entry was found, so a load ends
 * with a usable table or an empty one. Names and loading are generated from the same two lists as
 * the table members, which keeps spelling and order in step.
 */
#include "Runtime/GfxDevice/opengles/GLES11Functions.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <string>

GLES11Functions gGLES1;

namespace
{
    const char* const s_GLES11FunctionNames[] = {
#define FENRA_GLES11_NAME(name, ...) "gl" #name,
        FENRA_GLES11_CORE_FUNCTIONS(FENRA_GLES11_NAME) FENRA_GLES11_EXTENSION_FUNCTIONS(FENRA_GLES11_NAME)
#undef FENRA_GLES11_NAME
    };
    static_assert(sizeof(s_GLES11FunctionNames) / sizeof(s_GLES11FunctionNames[0]) ==
                  static_cast<size_t>(GLES11Function::Count));

    bool s_GLES11Loaded = false;
} // namespace

const char* GetGLES11FunctionName(GLES11Function function)
{
    const int index = static_cast<int>(function);
    if (index < 0 || index >= static_cast<int>(GLES11Function::Count))
        return "";
    return s_GLES11FunctionNames[index];
}

bool LoadGLES11Functions(GLES11ProcLookup lookup)
{
    // Emptied first, so that a failed reload does not leave pointers from an earlier context in
    // use.
    UnloadGLES11Functions();
    if (lookup == nullptr)
        return false;

    GLES11Functions table;
    std::string missing;
#define FENRA_GLES11_LOAD(name, result, parameters)                                                                    \
    table.name = reinterpret_cast<result(GL_APIENTRY*) parameters>(lookup("gl" #name));
#define FENRA_GLES11_LOAD_CORE(name, result, parameters)                                                               \
    FENRA_GLES11_LOAD(name, result, parameters)                                                                        \
    if (table.name == nullptr)                                                                                         \
        missing += " gl" #name;
    // Each missing core name is appended with a leading space, so one attempt logs the full set
    // instead of just the first.
    FENRA_GLES11_CORE_FUNCTIONS(FENRA_GLES11_LOAD_CORE)
    FENRA_GLES11_EXTENSION_FUNCTIONS(FENRA_GLES11_LOAD)
#undef FENRA_GLES11_LOAD_CORE
#undef FENRA_GLES11_LOAD

    if (!missing.empty())
    {
        FENRA_ERROR(FormatString("OpenGL ES 1.1 entry points missing:%s", missing.c_str()));
        return false;
    }
    gGLES1 = table;
    s_GLES11Loaded = true;
    return true;
}

void UnloadGLES11Functions()
{
    gGLES1 = GLES11Functions();
    s_GLES11Loaded = false;
}

bool AreGLES11FunctionsLoaded()
{
    return s_GLES11Loaded;
}

void ReportGLES11Errors(const char* file, int line)
{
    // GL can hold several error flags and each glGetError call returns and clears one, hence the
    // loop; the limit of 8 ends it if the driver keeps answering with an error.
    for (int guard = 0; guard < 8; ++guard)
    {
        // Called without FENRA_GLES1_CHK, which would lead straight back into this function.
        const GLenum error = gGLES1.GetError();
        if (error == GL_NO_ERROR)
            return;
        FENRA_LOG_AT(LogMode::Assert, file, line, FormatString("OpenGLES error 0x%04X in %s:%i", error, file, line), 0);
    }
}

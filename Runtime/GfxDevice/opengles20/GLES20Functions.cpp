/*
 * Owns the function table and the two ways of filling it. Both loaders empty the table first,
 * collect the pointers in a local table, and publish it only when the required names were found,
 * so callers see a filled table or an empty one and never a half-loaded one. Two flags tell the
 * outcomes apart: a full load sets both, a shared load sets only s_Loaded. The error reporter
 * reads through the same table, so it needs a successful load before it is called.
 */
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstring>
#include <string>

GLES20Functions gGLES2;

namespace
{
    // Expanded from the same lists in the same order as GLES20Function, so the enumeration's
    // number is the index here. The adjacent literals join: "gl" and "Clear" become "glClear".
    const char* const s_FunctionNames[] = {
#define FENRA_GLES20_NAME(name, ...) "gl" #name,
        FENRA_GLES20_CORE_FUNCTIONS(FENRA_GLES20_NAME) FENRA_GLES20_EXTENSION_FUNCTIONS(FENRA_GLES20_NAME)
#undef FENRA_GLES20_NAME
    };
    static_assert(sizeof(s_FunctionNames) / sizeof(s_FunctionNames[0]) == static_cast<size_t>(GLES20Function::Count));

    bool s_Loaded = false;
    // Set only by LoadGLES20Functions. It speaks for the core entries; extension entries may still
    // be null when it is true.
    bool s_Complete = false;

    // The entry points an ES 1.1 context has under the same name, and those it has with the extension's suffix.
    const char* const s_SharedNames[] = {"glActiveTexture",
                                         "glBindBuffer",
                                         "glBindTexture",
                                         "glBufferData",
                                         "glBufferSubData",
                                         "glClear",
                                         "glClearColor",
                                         "glClearDepthf",
                                         "glClearStencil",
                                         "glColorMask",
                                         "glCompressedTexImage2D",
                                         "glCopyTexSubImage2D",
                                         "glCullFace",
                                         "glDeleteBuffers",
                                         "glDeleteTextures",
                                         "glDepthFunc",
                                         "glDepthMask",
                                         "glDisable",
                                         "glDrawArrays",
                                         "glDrawElements",
                                         "glEnable",
                                         "glFinish",
                                         "glFlush",
                                         "glFrontFace",
                                         "glGenBuffers",
                                         "glGenTextures",
                                         "glGetBooleanv",
                                         "glGetError",
                                         "glGetFloatv",
                                         "glGetIntegerv",
                                         "glGetString",
                                         "glGetTexParameteriv",
                                         "glIsEnabled",
                                         "glIsTexture",
                                         "glPixelStorei",
                                         "glPolygonOffset",
                                         "glReadPixels",
                                         "glScissor",
                                         "glStencilMask",
                                         "glTexImage2D",
                                         "glTexParameteri",
                                         "glTexParameterf",
                                         "glTexSubImage2D",
                                         "glViewport"};
    // Written without the suffix so they can be compared with the table's names;
    // LookupSharedFunction adds "OES" when it asks the context.
    const char* const s_SharedExtensionNames[] = {"glBindFramebuffer",
                                                  "glBindRenderbuffer",
                                                  "glCheckFramebufferStatus",
                                                  "glDeleteFramebuffers",
                                                  "glDeleteRenderbuffers",
                                                  "glFramebufferRenderbuffer",
                                                  "glFramebufferTexture2D",
                                                  "glGenFramebuffers",
                                                  "glGenerateMipmap",
                                                  "glGenRenderbuffers",
                                                  "glGetFramebufferAttachmentParameteriv",
                                                  "glGetRenderbufferParameteriv",
                                                  "glRenderbufferStorage"};

    // Set only while LoadGLES20SharedFunctions fills its table, because LookupSharedFunction takes
    // just a name. Outside that span it is null and LookupSharedFunction must not be called.
    GLES20ProcLookup s_SharedLookupBase = nullptr;

    // Filters by name before asking the context: "glClear" is looked up as it is,
    // "glBindFramebuffer" as "glBindFramebufferOES", and "glCreateShader" is in neither list and
    // gives null without a lookup.
    void* LookupSharedFunction(const char* name)
    {
        for (const char* shared : s_SharedNames)
        {
            if (std::strcmp(shared, name) == 0)
                return s_SharedLookupBase(name);
        }
        for (const char* shared : s_SharedExtensionNames)
        {
            if (std::strcmp(shared, name) == 0)
                return s_SharedLookupBase((std::string(name) + "OES").c_str());
        }
        return nullptr;
    }
} // namespace

const char* GetGLES20FunctionName(GLES20Function function)
{
    const int index = static_cast<int>(function);
    // Count is not an entry point and falls outside too, so it gives the empty string.
    if (index < 0 || index >= static_cast<int>(GLES20Function::Count))
        return "";
    return s_FunctionNames[index];
}

bool LoadGLES20Functions(GLES20ProcLookup lookup)
{
    // Done before the check for a null lookup, so every failing path leaves the table empty, even
    // if an earlier load had succeeded.
    UnloadGLES20Functions();
    if (lookup == nullptr)
        return false;

    GLES20Functions table;
    std::string missing;
// Two statements for each entry. A missing name is added with a leading space and loading goes on,
// so one log line can name them all, as in "missing: glClear glFlush".
#define FENRA_GLES20_LOAD_CORE(name, type)                                                                             \
    table.name = reinterpret_cast<type>(lookup("gl" #name));                                                           \
    if (table.name == nullptr)                                                                                         \
        missing += " gl" #name;
    FENRA_GLES20_CORE_FUNCTIONS(FENRA_GLES20_LOAD_CORE)
#undef FENRA_GLES20_LOAD_CORE
#define FENRA_GLES20_LOAD_EXTENSION(name, type, lookupName) table.name = reinterpret_cast<type>(lookup(lookupName));
    FENRA_GLES20_EXTENSION_FUNCTIONS(FENRA_GLES20_LOAD_EXTENSION)
#undef FENRA_GLES20_LOAD_EXTENSION

    if (!missing.empty())
    {
        FENRA_ERROR(FormatString("OpenGL ES 2.0 entry points missing:%s", missing.c_str()));
        return false;
    }
    // Published as a whole, and only after every core entry was found.
    gGLES2 = table;
    s_Loaded = true;
    s_Complete = true;
    return true;
}

bool LoadGLES20SharedFunctions(GLES20ProcLookup lookup)
{
    UnloadGLES20Functions();
    if (lookup == nullptr)
        return false;
    s_SharedLookupBase = lookup;
    GLES20Functions table;
// Run over the core list alone, so the extension entries keep their null initial value on this
// path. Core entries that ES 1.1 has no counterpart for become null as well.
#define FENRA_GLES20_LOAD_SHARED(name, type, ...) table.name = reinterpret_cast<type>(LookupSharedFunction("gl" #name));
    FENRA_GLES20_CORE_FUNCTIONS(FENRA_GLES20_LOAD_SHARED)
#undef FENRA_GLES20_LOAD_SHARED
    s_SharedLookupBase = nullptr;
    std::string missing;
    // Only the unsuffixed names are required. A framebuffer entry whose OES name is not found
    // stays null and the load still succeeds, so it has to be tested before use.
    for (const char* name : s_SharedNames)
        missing += lookup(name) == nullptr ? std::string(" ") + name : std::string();
    if (!missing.empty())
    {
        FENRA_ERROR(FormatString("OpenGL ES entry points missing:%s", missing.c_str()));
        return false;
    }
    gGLES2 = table;
    // s_Complete stays false from the unload above, which is how IsGLES20TableComplete tells this
    // table from a full one.
    s_Loaded = true;
    return true;
}

void UnloadGLES20Functions()
{
    gGLES2 = GLES20Functions();
    s_Loaded = false;
    s_Complete = false;
}

bool IsGLES20TableComplete()
{
    return s_Complete;
}

bool AreGLES20FunctionsLoaded()
{
    return s_Loaded;
}

void ReportGLES20Errors(const char* file, int line)
{
    // A context may queue several error flags; report each once.
    for (int guard = 0; guard < 8; ++guard)
    {
        // Each call returns one flag and clears it. The loop's limit matters when the driver keeps
        // returning an error, as can happen without a current context; otherwise it would never
        // end.
        const GLenum error = gGLES2.GetError();
        if (error == GL_NO_ERROR)
            return;
        FENRA_LOG_AT(LogMode::Assert, file, line, FormatString("OpenGLES error 0x%04X in %s:%i", error, file, line), 0);
    }
}

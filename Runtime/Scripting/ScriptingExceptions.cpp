/*
 * Formats a message, builds a managed exception of a named class and leaves it pending on the
 * calling thread. The public functions all end in one helper that takes a va_list; they differ in
 * the namespace, the class and the image searched. The class comes from the base library unless
 * the engine image is given.
 */
#include "Runtime/Scripting/ScriptingExceptions.h"

#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <cstdio>

namespace
{
    // A null image stands for the base library. Longer text is cut to fit the buffer, terminator
    // included, and the final true lets this exception replace one that is already pending.
    void RaisePending(MonoImage* image, const char* space, const char* className, const char* format, va_list args)
    {
        char message[kManagedExceptionMessageBufferSize];
        std::vsnprintf(message, sizeof(message), format, args);
        if (image == nullptr)
            image = mono_get_corlib();
        MonoException* exception = mono_exception_from_name_msg(image, space, className, message);
        mono_runtime_set_pending_exception(exception, true);
    }

    // RaisePending needs a va_list, which only a variadic function can make; this one makes it for
    // callers with fixed arguments.
    void RaiseFromCorlib(const char* space, const char* className, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void RaiseFromCorlib(const char* space, const char* className, const char* format, ...)
    {
        va_list args;
        va_start(args, format);
        RaisePending(nullptr, space, className, format, args);
        va_end(args);
    }
} // namespace

// The caller starts and ends the list, and must not read from it again after this call, since
// formatting uses it up.
void RaiseManagedException(const char* space, const char* className, const char* format, va_list args)
{
    RaisePending(nullptr, space, className, format, args);
}

void RaiseNullReferenceException(void*)
{
    RaiseFromCorlib("System", "NullReferenceException", "%s", "");
}

// Declares a local and expands to several statements, so it can't be the body of an unbraced if
// and fits once in a scope. The enclosing function must be variadic with format as its last named
// parameter.
#define FENRA_RAISE_FORMATTED(space, className)                                                                        \
    va_list args;                                                                                                      \
    va_start(args, format);                                                                                            \
    RaisePending(nullptr, (space), (className), format, args);                                                         \
    va_end(args)

void RaiseNullReferenceExceptionFormat(const char* format, ...)
{
    FENRA_RAISE_FORMATTED("System", "NullReferenceException");
}

void RaiseIndexOutOfRangeException(const char* format, ...)
{
    FENRA_RAISE_FORMATTED("System", "IndexOutOfRangeException");
}

void RaiseSecurityException(const char* format, ...)
{
    FENRA_RAISE_FORMATTED("System.Security", "SecurityException");
}

void RaiseSystemException(const char* className, const char* format, ...)
{
    FENRA_RAISE_FORMATTED("System", className);
}

#undef FENRA_RAISE_FORMATTED

void RaiseFenraException(const char* format, ...)
{
    MonoImage* engineImage = ScriptingRuntime::GetEngineImage();
    va_list args;
    va_start(args, format);
    if (engineImage != nullptr)
        RaisePending(engineImage, "FenraEngine", "FenraException", format, args);
    else
        // Without the engine assembly there is no FenraException; the script still sees the failure.
        RaisePending(nullptr, "System", "Exception", format, args);
    va_end(args);
}

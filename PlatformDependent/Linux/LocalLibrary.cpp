/*
 * Opens a shared library and looks up every requested entry point before writing any, so a failed
 * lookup leaves the caller's pointers untouched.
 */
#include "PlatformDependent/Linux/LocalLibrary.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <dlfcn.h>

#include <vector>

bool OpenLocalLibrary(const char* fileName, const LibrarySymbol* symbols, size_t count)
{
    // RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    void* handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        // Read once into a variable, because dlerror clears its message when called.
        const char* reason = dlerror();
        FENRA_ERROR(FormatString("Could not load %s: %s", fileName, reason != nullptr ? reason : "unknown error"));
        return false;
    }
    std::vector<void*> addresses(count);
    for (size_t i = 0; i < count; ++i)
    {
        addresses[i] = dlsym(handle, symbols[i].name);
        if (addresses[i] == nullptr)
        {
            FENRA_ERROR(FormatString("Could not load %s: it has no %s", fileName, symbols[i].name));
            dlclose(handle);
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i)
        symbols[i].assign(symbols[i].slot, addresses[i]);
    return true;
}

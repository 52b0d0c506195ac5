#include "PlatformDependent/Linux/CurlLibrary.h"

#include "PlatformDependent/Linux/CurlWWW.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    bool LibraryIsLoaded()
    {
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }

    // Runs in a process of its own, so no earlier test can have opened the library; exits 0 when all holds.
    [[noreturn]] void CheckOpenedOnFirstUse()
    {
        int failures = 0;
        auto check = [&failures](bool holds, const char* what)
        {
            if (!holds)
            {
                std::fprintf(stderr, "failed: %s\n", what);
                ++failures;
            }
        };
        check(!LibraryIsLoaded(), "the library is not loaded before a request");
        check(GetCurlLibraryIfOpened() == nullptr, "asking whether it is open does not open it");
        PumpWebRequests(0.0);
        check(!LibraryIsLoaded(), "pumping without requests does not load it");

        const CurlLibrary* curl = GetCurlLibrary();
        check(curl != nullptr && curl->easyInit != nullptr && curl->urlStrerror != nullptr, "every entry point bound");
        check(LibraryIsLoaded(), "the first use loads it");
        check(GetCurlLibraryIfOpened() == curl && GetCurlLibrary() == curl, "it is opened once");
        check(dlsym(RTLD_DEFAULT, "curl_easy_init") == nullptr, "its symbols stay out of the global scope");
        std::exit(failures == 0 ? 0 : 1);
    }
} // namespace

TEST(CurlLibrary, IsLoadedByItsFirstUseOnlyAndKeepsItsSymbolsToItself)
{
    // A fresh process: a forked one would inherit whatever the tests before this one loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckOpenedOnFirstUse(), ::testing::ExitedWithCode(0), "");
}

/*
 * Tests run-time loading against the real libcurl.so.4, which has to be installed. One test starts
 * a separate process to watch the library go from absent to loaded; the others ask for a missing
 * library or entry point, and call a function through a filled slot.
 */
#include "PlatformDependent/Linux/LocalLibrary.h"

#include "PlatformDependent/Linux/CurlLibrary.h"
#include "PlatformDependent/Linux/CurlWWW.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace
{
    bool LibraryIsLoaded()
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle
        // still counts as a reference, so it is closed again to leave the count as it was.
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }

    // Runs in a process of its own, so no earlier test can have opened the library; exits 0 when all holds.
    [[noreturn]] void CheckOpenedOnFirstUse()
    {
        int failures = 0;
        // Counts failures instead of stopping at the first, so one run reports every broken
        // condition on stderr.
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

        // The checks above must stay before this call: it loads the library for good, and absence
        // can no longer be seen afterwards.
        const CurlLibrary* curl = GetCurlLibrary();
        check(curl != nullptr && curl->easyInit != nullptr && curl->urlStrerror != nullptr, "every entry point bound");
        check(LibraryIsLoaded(), "the first use loads it");
        check(GetCurlLibraryIfOpened() == curl && GetCurlLibrary() == curl, "it is opened once");
        // This lookup would succeed if the library had been opened with RTLD_GLOBAL or linked into
        // the test program.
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

TEST(LocalLibrary, AMissingLibraryOrEntryPointIsOneErrorAndFillsNoSlot)
{
    using Function = int (*)();
    const struct
    {
        const char* file;
        const char* symbol;
        const char* message;
    } cases[] = {
        {"libfenra-no-such-library.so.9", "curl_easy_init", "Could not load libfenra-no-such-library.so.9: "},
        {"libcurl.so.4", "curl_no_such_entry_point", "Could not load libcurl.so.4: it has no curl_no_such_entry_point"},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.file);
        ScopedLogRecorder log;
        Function first = nullptr;
        Function second = nullptr;
        // In the second case the first symbol exists and only the second is missing, so a null
        // first slot shows that nothing is written before all lookups succeed.
        const LibrarySymbol symbols[] = {Symbol("curl_easy_init", first), Symbol(each.symbol, second)};
        EXPECT_FALSE(OpenLocalLibrary(each.file, symbols, 2));
        EXPECT_EQ(first, nullptr) << "a table is filled whole or not at all";
        EXPECT_EQ(second, nullptr);
        const std::vector<std::string> messages = log.Messages();
        ASSERT_EQ(messages.size(), 1u);
        // Only the start is compared, because the reason that follows a failed open is the
        // system's own text.
        EXPECT_EQ(messages[0].rfind(each.message, 0), 0u) << messages[0];
    }
}

TEST(LocalLibrary, EveryEntryPointIsFilledFromTheLibrary)
{
    // The type comes from curl's header; decltype does not evaluate its operand, so this creates
    // no link-time need for the library.
    decltype(&::curl_version) version = nullptr;
    const LibrarySymbol symbols[] = {Symbol("curl_version", version)};
    ASSERT_TRUE(OpenLocalLibrary("libcurl.so.4", symbols, 1));
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::string(version()).rfind("libcurl/", 0), 0u) << "the call reaches the library";
}

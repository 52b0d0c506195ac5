#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A crash inside the script runtime fails its test with the runtime's report on standard error; the runtime
    // must not also leave a report file in whatever folder the tests were started from. The player processes the
    // tests start inherit the setting.
    setenv("MONO_CRASH_NOFILE", "1", 1);
    // Sound goes to OpenAL Soft's null device unless the caller chose one: a test that opens the device output
    // must pass on a machine with no sound card, and never play through one that has.
    setenv("ALSOFT_DRIVERS", "null", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The Mono runtime keeps its metadata, JIT and thread tables until the process ends and frees none of them at
// exit; only allocations made inside the runtime library are exempt from leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

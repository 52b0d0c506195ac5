#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The Mono runtime keeps its metadata, JIT and thread tables until the process ends and frees none of them at
// exit; only allocations made inside the runtime library are exempt from leak checking.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen-2.0.so\n";
}

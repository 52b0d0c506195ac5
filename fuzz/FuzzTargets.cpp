// The entry points of the fuzzing executable. Every fuzz target is compiled into it under a name of its own
// (fuzz/CMakeLists.txt), and each fuzz_<Name> beside it is a link to it: the name the executable was started under
// picks the target whose input callback and initialiser libFuzzer then calls.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
    using TestOneInput = int (*)(const uint8_t* data, size_t size);
    using Initialize = int (*)(int* argc, char*** argv);

    struct FuzzTarget
    {
        const char* name;
        TestOneInput testOneInput;
        Initialize initialize;
    };
} // namespace

#include "FuzzTargetTable.inc"

namespace
{
    TestOneInput gSelected = nullptr;

    const char* BaseName(const char* path)
    {
        const char* slash = std::strrchr(path, '/');
        return slash != nullptr ? slash + 1 : path;
    }

    const FuzzTarget* FindTarget(const char* executable)
    {
        const char* name = BaseName(executable);
        constexpr const char kPrefix[] = "fuzz_";
        if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0)
            return nullptr;
        name += sizeof(kPrefix) - 1;
        for (const FuzzTarget& target : kFuzzTargets)
            if (std::strcmp(target.name, name) == 0)
                return &target;
        return nullptr;
    }
} // namespace

// The script runtime that some targets start keeps its own allocations until the process ends: they are not a
// target's to give back.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonosgen\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* executable = *argc > 0 ? (*argv)[0] : "";
    const FuzzTarget* target = FindTarget(executable);
    if (target == nullptr)
    {
        std::fprintf(stderr, "%s: not a fuzz target's name; start it as fuzz_<Name>, one of:\n", executable);
        for (const FuzzTarget& known : kFuzzTargets)
            std::fprintf(stderr, "  fuzz_%s\n", known.name);
        std::exit(2);
    }
    gSelected = target->testOneInput;
    return target->initialize != nullptr ? target->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return gSelected(data, size);
}

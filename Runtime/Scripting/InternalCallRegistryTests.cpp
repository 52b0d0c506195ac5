/*
 * Runs the registry's self-checks against real managed assemblies. Two tests hold the engine
 * assembly and the native registrations to each other in both directions. The others register
 * deliberately wrong functions under names from the test assembly and expect the exact text of the
 * report, or provoke the duplicate error. Registrations go into one process-wide registry that
 * offers no removal, so they outlast the test that made them, and the names are chosen to stay
 * outside the engine namespace wherever a test adds a new one.
 */
#include "Runtime/Mono/ScriptHostTestSupport.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

#include <functional>

using namespace ScriptHostTesting;

namespace
{
    class InternalCallRegistryTest : public ScriptHostTest
    {
    };

    // The managed ThreeFloats of the test assembly, and a record of another size.
    struct ThreeFloats
    {
        // Three floats take 12 bytes and the two below take 8. The size is what sets the two
        // records apart in a shape.
        float x, y, z;
    };
    struct TwoFloats
    {
        float x, y;
    };
    // An enum takes the shape of its underlying type, so this one counts as a 4-byte integer and
    // needs no enumerators.
    enum class Byte4Enum : int32_t
    {
    };

    TEST_F(InternalCallRegistryTest, EveryInternalCallOfTheEngineAssemblyIsRegistered)
    {
        MonoManager& manager = LoadTestAssemblies();
        // The check returns an empty list for a null image, so without this assertion the loop
        // would pass having compared nothing.
        ASSERT_NE(manager.GetEngineImage(), nullptr);
        // ADD_FAILURE does not stop the test, so one run lists every unbound or mismatched member.
        for (const InternalCalls::Mismatch& missing : InternalCalls::FindUnboundInternalCalls(manager.GetEngineImage()))
            ADD_FAILURE() << missing.name << (missing.problem.empty() ? " has no native registration" : ": ")
                          << missing.problem;
        EXPECT_GT(InternalCalls::GetRegisteredCount(), 0u);
        EXPECT_TRUE(InternalCalls::IsRegistered("FenraEngine.Debug::Internal_Log"));
    }

    TEST_F(InternalCallRegistryTest, EveryRegistrationOfTheEngineNamespaceIsDeclared)
    {
        MonoManager& manager = LoadTestAssemblies();
        ASSERT_NE(manager.GetEngineImage(), nullptr);
        // The dot at the end of the prefix matters: it keeps out names such as
        // "FenraEngineTests.Undeclared::Member", which other tests register and which the engine
        // assembly does not declare.
        for (const std::string& name :
             InternalCalls::FindUndeclaredRegistrations(manager.GetEngineImage(), "FenraEngine."))
            ADD_FAILURE() << name << " is registered but no member of the engine assembly declares it";
    }

    TEST_F(InternalCallRegistryTest, SelfTestNamesRegistrationsNoMemberDeclares)
    {
        MonoManager& manager = LoadTestAssemblies();
        MonoImage* tests = manager.GetImage(2);
        const std::string undeclared = "FenraEngineTests.Undeclared::Member";
        // The name stays registered for the life of the process, so the guard avoids a duplicate
        // error when the test is repeated. The unary plus turns the lambda into a function
        // pointer, from which Register can deduce the result and argument types.
        if (!InternalCalls::IsRegistered(undeclared))
            InternalCalls::Register(
                undeclared.c_str(), +[]() {});
        // The long prefix leaves out what other tests register under "FenraEngineTests.", so the
        // list can be compared as a whole.
        EXPECT_EQ(InternalCalls::FindUndeclaredRegistrations(tests, "FenraEngineTests.Undeclared"),
                  std::vector<std::string>{undeclared});
    }

    TEST_F(InternalCallRegistryTest, SelfTestNamesMissingAndMismatchedCalls)
    {
        MonoManager& manager = LoadTestAssemblies();
        MonoImage* tests = manager.GetImage(2);
        const std::string unbound = "FenraEngineTests.Unbound::NotRegistered";

        auto find = [&](const std::string& name) -> const InternalCalls::Mismatch*
        {
            // Static, so that the returned pointer outlives the call. Each call replaces the
            // contents, so a pointer from an earlier find must not be used after the next one.
            static std::vector<InternalCalls::Mismatch> s_Found;
            s_Found = InternalCalls::FindUnboundInternalCalls(tests);
            for (const InternalCalls::Mismatch& mismatch : s_Found)
            {
                if (mismatch.name == name)
                    return &mismatch;
            }
            return nullptr;
        };

        // This lookup has to come before the registration below, which turns the empty problem
        // into a description of the mismatch.
        const InternalCalls::Mismatch* missing = find(unbound);
        ASSERT_NE(missing, nullptr) << "an unregistered internal call is named";
        EXPECT_TRUE(missing->problem.empty());
        EXPECT_EQ(find("FenraEngineTests.TestRunner::Run"), nullptr) << "managed methods are no internal calls";

        // The managed member takes one int; a native function without arguments is a mismatch.
        InternalCalls::Register(
            unbound.c_str(), +[]() {});
        const InternalCalls::Mismatch* mismatched = find(unbound);
        ASSERT_NE(mismatched, nullptr) << "a registration of the wrong arity is named";
        EXPECT_EQ(mismatched->problem, "the managed member passes 1 arguments, the native function takes 0");
    }

    TEST_F(InternalCallRegistryTest, DuplicateRegistrationIsReported)
    {
        // The test makes a single registration, so it relies on the name being in the registry
        // already.
        InternalCalls::Register(
            "FenraEngine.Debug::Break", +[]() {});
        EXPECT_TRUE(Logged("Internal call FenraEngine.Debug::Break is registered twice", LogType::Error));
    }

    TEST_F(InternalCallRegistryTest, SelfCheckComparesTheKindOfEveryArgumentAndOfTheResult)
    {
        MonoManager& manager = LoadTestAssemblies();
        MonoImage* tests = manager.GetImage(2);
        ASSERT_NE(tests, nullptr);

        // One managed member, the native function to bind to it and the report to expect. An empty
        // expectedProblem means that the two sides agree and the member must not be reported.
        // std::function gives the rows a common type although each registers a function of a
        // different signature.
        struct Case
        {
            const char* member;
            std::function<void(const char* name)> registerNative;
            const char* expectedProblem;
        };
        const Case cases[] = {
            {"TakesInt",
             [](const char* n)
             {
                 InternalCalls::Register(
                     n, +[](int64_t) {});
             },
             "argument 1: 4-byte integer in the managed member, 8-byte integer in the native function"},
            {"TakesFloat",
             [](const char* n)
             {
                 InternalCalls::Register(
                     n, +[](double) {});
             },
             "argument 1: float in the managed member, double in the native function"},
            {"TakesStructByRef",
             [](const char* n)
             {
                 // A pointer to a record is read as the address of a value, giving "ref 12-byte
                 // struct", which is what a managed `ref` to the struct gives too.
                 InternalCalls::Register(
                     n, +[](ThreeFloats*) {});
             },
             ""},
            {"TakesStructByValue",
             [](const char* n)
             {
                 // The same native function as in the row above, but here the managed side passes
                 // the value itself. Kind and size agree, and only byReference differs.
                 InternalCalls::Register(
                     n, +[](ThreeFloats*) {});
             },
             "argument 1: 12-byte struct in the managed member, ref 12-byte struct in the native function"},
            {"TakesOutInt",
             [](const char* n)
             {
                 // A managed `out` is by reference like `ref`, so a plain int32_t does not match
                 // it.
                 InternalCalls::Register(
                     n, +[](int32_t) {});
             },
             "argument 1: ref 4-byte integer in the managed member, 4-byte integer in the native function"},
            {"TakesStringAndBool",
             [](const char* n)
             {
                 // MonoString is one of the managed handles, so its pointer counts as a managed
                 // reference and not as the address of a value. ScriptingBool is one byte, like
                 // the managed bool.
                 InternalCalls::Register(
                     n, +[](MonoString*, ScriptingBool) {});
             },
             ""},
            {"TakesSmallEnum",
             [](const char* n)
             {
                 InternalCalls::Register(
                     n, +[](Byte4Enum) {});
             },
             "argument 1: 1-byte integer in the managed member, 4-byte integer in the native function"},
            {"ReturnsLong",
             [](const char* n)
             {
                 // Neither side has arguments, so the comparison gets as far as the result.
                 InternalCalls::Register(
                     n, +[]() -> int32_t { return 0; });
             },
             "result: 8-byte integer in the managed member, 4-byte integer in the native function"},
            {"ReturnsStruct",
             [](const char* n)
             {
                 InternalCalls::Register(
                     n, +[]() { return TwoFloats{}; });
             },
             "result: 12-byte struct in the managed member, 8-byte struct in the native function"},
            {"ReturnsIntPtr",
             [](const char* n)
             {
                 // A void pointer has no value type behind it, so it stays a native pointer and
                 // matches IntPtr.
                 InternalCalls::Register(
                     n, +[]() -> void* { return nullptr; });
             },
             ""},
            {"InstanceReturnsInt",
             [](const char* n)
             {
                 // An instance member passes its object first: MonoObject* takes that place and
                 // the double is argument 2.
                 InternalCalls::Register(
                     n, +[](MonoObject*, double) -> int32_t { return 0; });
             },
             ""},
            {"InstanceReturnsInt2",
             [](const char* n)
             {
                 // Without the object the native side has one parameter against two. The count is
                 // compared first, so the report speaks of the number and not of a kind.
                 InternalCalls::Register(
                     n, +[](double) -> int32_t { return 0; });
             },
             "the managed member passes 2 arguments, the native function takes 1"},
        };
        // Everything is registered before the check, so a single scan of the image serves all the
        // cases.
        for (const Case& c : cases)
            c.registerNative((std::string("FenraEngineTests.ShapeSlips::") + c.member).c_str());

        const std::vector<InternalCalls::Mismatch> found = InternalCalls::FindUnboundInternalCalls(tests);
        for (const Case& c : cases)
        {
            const std::string name = std::string("FenraEngineTests.ShapeSlips::") + c.member;
            // Stays null when the scan did not report the member, which is the expected outcome
            // for the rows with an empty problem.
            const InternalCalls::Mismatch* mismatch = nullptr;
            for (const InternalCalls::Mismatch& m : found)
            {
                if (m.name == name)
                    mismatch = &m;
            }
            if (c.expectedProblem[0] == '\0')
                EXPECT_EQ(mismatch, nullptr) << name << ": " << (mismatch != nullptr ? mismatch->problem : "");
            else
            {
                ASSERT_NE(mismatch, nullptr) << name << " is named";
                EXPECT_EQ(mismatch->problem, c.expectedProblem) << name;
            }
        }
    }
} // namespace

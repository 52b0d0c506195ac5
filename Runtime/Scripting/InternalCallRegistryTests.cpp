#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Mono/ScriptHostTestFixture.h"

using namespace ScriptHostTesting;

namespace
{
    class InternalCallRegistryTest : public ScriptHostTest
    {
    };

    TEST_F(InternalCallRegistryTest, EveryInternalCallOfTheEngineAssemblyIsRegistered)
    {
        MonoManager& manager = LoadTestAssemblies();
        ASSERT_NE(manager.GetEngineImage(), nullptr);
        for (const InternalCalls::Mismatch& missing : InternalCalls::FindUnboundInternalCalls(manager.GetEngineImage()))
            ADD_FAILURE() << missing.name << (missing.problem.empty() ? " has no native registration" : ": ")
                          << missing.problem;
        EXPECT_GT(InternalCalls::GetRegisteredCount(), 0u);
        EXPECT_TRUE(InternalCalls::IsRegistered("FenraEngine.Debug::Internal_Log"));
    }

    TEST_F(InternalCallRegistryTest, SelfTestNamesMissingAndMismatchedCalls)
    {
        MonoManager& manager = LoadTestAssemblies();
        MonoImage* tests = manager.GetImage(2);
        const std::string unbound = "FenraEngineTests.Unbound::NotRegistered";

        auto find = [&](const std::string& name) -> const InternalCalls::Mismatch* {
            static std::vector<InternalCalls::Mismatch> s_Found;
            s_Found = InternalCalls::FindUnboundInternalCalls(tests);
            for (const InternalCalls::Mismatch& mismatch : s_Found)
            {
                if (mismatch.name == name)
                    return &mismatch;
            }
            return nullptr;
        };

        const InternalCalls::Mismatch* missing = find(unbound);
        ASSERT_NE(missing, nullptr) << "an unregistered internal call is named";
        EXPECT_TRUE(missing->problem.empty());
        EXPECT_EQ(find("FenraEngineTests.TestRunner::Run"), nullptr) << "managed methods are no internal calls";

        // The managed member takes one int; a native function without arguments is a mismatch.
        InternalCalls::Register(unbound.c_str(), +[]() {});
        const InternalCalls::Mismatch* mismatched = find(unbound);
        ASSERT_NE(mismatched, nullptr) << "a registration of the wrong arity is named";
        EXPECT_EQ(mismatched->problem, "the managed member passes 1 arguments, the native function takes 0");
    }

    TEST_F(InternalCallRegistryTest, DuplicateRegistrationIsReported)
    {
        InternalCalls::Register("FenraEngine.Debug::Break", +[]() {});
        EXPECT_TRUE(Logged("Internal call FenraEngine.Debug::Break is registered twice", LogType::Error));
    }
}

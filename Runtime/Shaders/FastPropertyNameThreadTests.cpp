// Registration from two threads at once. This file also builds, with the registry's own sources only, into the
// ThreadSanitizer executable of the sanitize tree (tests/CMakeLists.txt), so it includes nothing else of the engine.

#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

class FastPropertyNameThreadTest : public ::testing::Test
{
protected:
    // Every test starts with an empty registry, so ordinary indices count from 0.
    void SetUp() override { CleanupPropertyNameRegistry(); }
    void TearDown() override { CleanupPropertyNameRegistry(); }
};

// Registration from the loading thread and the main thread at once: each thread registers the same names in its
// own order and asks for names back meanwhile. Every name must end with one index, the indices must be dense,
// and every index must read back its own name.
TEST_F(FastPropertyNameThreadTest, TwoThreadsRegisteringTheSameNamesAgreeOnEveryIndex)
{
    constexpr int kNames = 3000;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("_Stress" + std::to_string(i));

    std::vector<int32_t> forward(kNames);
    std::vector<int32_t> backward(kNames);
    bool forwardNamesMatched = true;
    bool backwardNamesMatched = true;
    std::thread loader(
        [&]
        {
            for (int i = 0; i < kNames; ++i)
            {
                forward[i] = FastPropertyName::IndexOf(names[i].c_str());
                forwardNamesMatched &= names[i] == FastPropertyName::GetName(forward[i]);
            }
        });
    for (int i = kNames - 1; i >= 0; --i)
    {
        backward[i] = FastPropertyName::IndexOf(names[i].c_str());
        backwardNamesMatched &= names[i] == FastPropertyName::GetName(backward[i]);
    }
    loader.join();

    EXPECT_TRUE(forwardNamesMatched);
    EXPECT_TRUE(backwardNamesMatched);
    std::vector<int> owners(kNames, 0);
    for (int i = 0; i < kNames; ++i)
    {
        ASSERT_EQ(forward[i], backward[i]) << names[i];
        ASSERT_GE(forward[i], 0);
        ASSERT_LT(forward[i], kNames) << "ordinary indices stay dense";
        ++owners[forward[i]];
        EXPECT_STREQ(FastPropertyName::GetName(forward[i]), names[i].c_str());
    }
    for (int index = 0; index < kNames; ++index)
        EXPECT_EQ(owners[index], 1) << "index " << index << " belongs to exactly one name";
    EXPECT_EQ(GetRegisteredPropertyNameCount(), kNames);
}

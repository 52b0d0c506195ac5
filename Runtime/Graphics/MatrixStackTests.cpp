/*
 * Checks that the stack restores what was pushed and that a refused call leaves it unchanged.
 * Matrices are told apart by their x translation alone. The two failure tests capture standard
 * output and compare the whole log entry, which is why the fixture sets up the console log around
 * each test.
 */
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    bool ConsoleReady()
    {
        return true;
    }

    Matrix4x4f Translation(float x)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, 0, 0));
        return m;
    }

    class MatrixStackTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            SetConsoleReadyQuery(ConsoleReady);
            LogInternal::ForgetConsoleStream();
        }
        void TearDown() override
        {
            SetConsoleReadyQuery(nullptr);
            LogInternal::ForgetConsoleStream();
        }

        MatrixStack m_Stack;
    };

    // The source and line in this text come from the constants in MatrixStack.cpp, not from where
    // the code really stands, so moving code there must not change them.
    std::string Report(const char* message, int line)
    {
        return std::string(message) + "\n \n(Filename: Runtime/Graphics/MatrixStack Line: " + std::to_string(line) +
               ")\n\n";
    }
} // namespace

TEST_F(MatrixStackTest, PopThenGetTopRestoresTheMatchingPush)
{
    m_Stack.Reset();
    m_Stack.Push(Translation(1));
    m_Stack.Pop();
    EXPECT_EQ(m_Stack.GetTop().GetPosition().x, 1.0f);

    m_Stack.Reset();
    m_Stack.Push(Translation(1));
    m_Stack.Push(Translation(2));
    EXPECT_EQ(m_Stack.GetDepth(), 3);
    m_Stack.Pop();
    EXPECT_EQ(m_Stack.GetTop().GetPosition().x, 2.0f);
    m_Stack.Pop();
    EXPECT_EQ(m_Stack.GetTop().GetPosition().x, 1.0f);
    EXPECT_EQ(m_Stack.GetDepth(), 1);
}

TEST_F(MatrixStackTest, ResetLeavesTheIdentityAlone)
{
    m_Stack.Push(Translation(5));
    // Dirties the bottom slot too, so Reset has to rewrite the matrix and not just lower the
    // depth.
    m_Stack.GetTop() = Translation(6);
    m_Stack.Reset();
    EXPECT_EQ(m_Stack.GetDepth(), 1);
    EXPECT_TRUE(m_Stack.GetTop().IsIdentity(1e-30f));
}

TEST_F(MatrixStackTest, SixteenthNestedPushReportsFullAndChangesNothing)
{
    // Depth starts at 1, so fifteen pushes bring it to 16.
    m_Stack.Reset();
    for (int i = 1; i <= 15; ++i)
        m_Stack.Push(Translation(float(i)));
    ASSERT_EQ(m_Stack.GetDepth(), MatrixStack::kMaxDepth);
    // Differs from the 16 pushed next, so a write to the top slot by the refused Push would show.
    m_Stack.GetTop() = Translation(100);

    ::testing::internal::CaptureStdout();
    m_Stack.Push(Translation(16));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), Report("Matrix stack full depth reached", 32));

    EXPECT_EQ(m_Stack.GetDepth(), 16);
    EXPECT_EQ(m_Stack.GetTop().GetPosition().x, 100.0f) << "the top slot is not written";
    // The first Pop lowers the depth to 15 and uncovers slot 14, which the fifteenth Push filled.
    for (int i = 15; i >= 1; --i)
    {
        m_Stack.Pop();
        EXPECT_EQ(m_Stack.GetTop().GetPosition().x, float(i));
    }
}

TEST_F(MatrixStackTest, PopOnAFreshStackReportsEmpty)
{
    m_Stack.Reset();
    ::testing::internal::CaptureStdout();
    m_Stack.Pop();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), Report("Matrix stack empty", 43));
    EXPECT_EQ(m_Stack.GetDepth(), 1);
    EXPECT_TRUE(m_Stack.GetTop().IsIdentity(1e-30f));
}

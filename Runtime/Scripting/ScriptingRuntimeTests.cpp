/*
 * Checks the published image and class table through the public functions: which class IDs find a
 * vtable, and whose withdrawal takes effect. The tables are fixture members while the published
 * state is static, so each test has to end with nothing published.
 */
#include "Runtime/Scripting/ScriptingRuntime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Stand-ins: the table is only read, never dereferenced past its entries.
    MonoImage* const kFirstImage = reinterpret_cast<MonoImage*>(0x1000);
    MonoImage* const kSecondImage = reinterpret_cast<MonoImage*>(0x2000);
    MonoVTable* const kVTable = reinterpret_cast<MonoVTable*>(0x3000);

    class ScriptingRuntimeTest : public ::testing::Test
    {
    protected:
        // Whichever table is still current matches one of these calls and the other does nothing,
        // so no pointer to a destroyed fixture stays behind.
        void TearDown() override
        {
            ScriptingRuntime::WithdrawEngineClasses(&m_First);
            ScriptingRuntime::WithdrawEngineClasses(&m_Second);
        }

        // The null first entry stands for an ID inside the table that has no managed class, as
        // opposed to an ID outside it.
        std::vector<MonoVTable*> m_First{nullptr, kVTable};
        std::vector<MonoVTable*> m_Second{kVTable};
    };

    TEST_F(ScriptingRuntimeTest, ClassIDsOutsideThePublishedTableHaveNoClass)
    {
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(1), nullptr);
        ScriptingRuntime::PublishEngineClasses(kFirstImage, &m_First);
        EXPECT_EQ(ScriptingRuntime::GetEngineImage(), kFirstImage);
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(0), nullptr);
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(1), kVTable);
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(2), nullptr);
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(-1), nullptr);
    }

    TEST_F(ScriptingRuntimeTest, WithdrawingAnOlderTableKeepsTheOnePublishedLater)
    {
        ScriptingRuntime::PublishEngineClasses(kFirstImage, &m_First);
        ScriptingRuntime::PublishEngineClasses(kSecondImage, &m_Second);
        // The second table is current by now, so this call must leave both the image and the table
        // alone.
        ScriptingRuntime::WithdrawEngineClasses(&m_First);
        EXPECT_EQ(ScriptingRuntime::GetEngineImage(), kSecondImage);
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(0), kVTable);

        ScriptingRuntime::WithdrawEngineClasses(&m_Second);
        EXPECT_EQ(ScriptingRuntime::GetEngineImage(), nullptr);
        EXPECT_EQ(ScriptingRuntime::GetClassVTable(0), nullptr);
    }
} // namespace

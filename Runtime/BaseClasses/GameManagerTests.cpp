/*
 * Checks the fixed table of manager slots from start-up to teardown, plus the naming rules of
 * NamedObject. The first test reads the table before the class registry has been started in the
 * process, so it has to run ahead of the others, which call StartClassRegistry themselves. Tests
 * that fill slots destroy their manager again, because the table is shared by the whole process
 * and a leftover pointer would reach the next test.
 */
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Utilities/LogInternal.h"

#include <gtest/gtest.h>

using namespace ObjectTest;

namespace
{
    constexpr int32_t kDelayedCallManagerClassID = 98;
    constexpr int32_t kPlayerSettingsClassID = 129;
    constexpr int32_t kTextureClassID = 28;
} // namespace

TEST(ManagerTable, ExpectedClassIDsAreUnsetBeforeStartUp)
{
    for (int32_t classID : GetGameManagerTable().expectedClassIDs)
        EXPECT_EQ(classID, -1);
}

TEST(ManagerTable, SlotsExpectTheirClassesAfterStartUp)
{
    StartClassRegistry();
    const int32_t expected[ManagerSlot::kManagerCount] = {129, 13, 78, 11,  94,  116, 30, 5,   71,  98, 55,
                                                          141, 52, 47, 147, 149, 155, 29, 104, 127, 157};
    for (int32_t slot = 0; slot < ManagerSlot::kManagerCount; ++slot)
    {
        // The streamed class name identifies the slot in a failure message, where the bare IDs
        // would say little.
        EXPECT_EQ(GetGameManagerTable().expectedClassIDs[slot], expected[slot]) << ManagerTable::kClassNames[slot];
        const bool global = slot < ManagerSlot::kGlobalManagerCount;
        // Slots 0..16 must derive from class 6 and slots 17..20 from class 3, so slot 17 is the
        // first one checked against 3.
        EXPECT_EQ(Object::IsDerivedFromClassID(expected[slot], global ? 6 : 3), true) << slot;
    }
    EXPECT_EQ(GetGameManagerTable().expectedClassIDs[ManagerSlot::kScene], 29);
    EXPECT_TRUE(IsApplicationPlaying());
}

TEST(ManagerTable, DeletedManagerClearsEverySlotItHeld)
{
    StartClassRegistry();
    EXPECT_EQ(GetGameManager(ManagerSlot::kDelayedCallManager), nullptr);
    Object* manager = Object::CreateByClassID(kDelayedCallManagerClassID);
    ASSERT_NE(manager, nullptr);
    SetGameManager(ManagerSlot::kDelayedCallManager, manager);
    // The same manager goes into a second slot, so a destructor that stopped at its first match
    // would fail the last check.
    SetGameManager(ManagerSlot::kTimeManager, manager);
    EXPECT_EQ(GetGameManager(ManagerSlot::kDelayedCallManager), manager);
    EXPECT_EQ(GetGameManagerPtr(ManagerSlot::kTimeManager), manager);
    EXPECT_EQ(GetGameManagerByIndex(ManagerSlot::kTimeManager), manager);
    DestroyObjectImmediate(manager);
    EXPECT_EQ(GetGameManager(ManagerSlot::kDelayedCallManager), nullptr);
    EXPECT_EQ(GetGameManager(ManagerSlot::kTimeManager), nullptr);
}

TEST(ManagerTable, IndicesOutsideTheTableAreRefused)
{
    StartClassRegistry();
    LogRecorder log;
    EXPECT_EQ(GetGameManager(-1), nullptr);
    EXPECT_EQ(GetGameManager(ManagerSlot::kManagerCount), nullptr);
    // Index 21 is one past the last slot. The count of exactly 1 also shows that the
    // GetGameManager calls above do not log this text.
    SetGameManager(ManagerSlot::kManagerCount, nullptr);
    EXPECT_EQ(log.Count("There is no manager slot 21."), 1);
}

TEST(ManagerTable, ConsoleStartsPrintingOnceThePlayerSettingsExist)
{
    StartClassRegistry();
    LogInternal::ForgetConsoleStream();
    ::testing::internal::CaptureStdout();
    FENRA_LOG("before");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    Object* settings = Object::CreateByClassID(kPlayerSettingsClassID);
    SetGameManager(ManagerSlot::kPlayerSettings, settings);
    ::testing::internal::CaptureStdout();
    FENRA_LOG("after");
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // A search limited to position 0 is a prefix test: the message must come first, and further
    // output may follow it.
    EXPECT_EQ(printed.rfind("after\n", 0), 0u) << printed;
    // Destroying the settings empties slot 0 again through the manager's destructor.
    DestroyObjectImmediate(settings);
    LogInternal::ForgetConsoleStream();
}

TEST(NamedObject, KeepsAnEqualNameAndReplacesAnother)
{
    StartClassRegistry();
    NamedObject* asset = static_cast<NamedObject*>(Object::CreateByClassID(kTextureClassID));
    EXPECT_STREQ(asset->GetName(), "");
    // A short text could sit inside the string object, where its address would stay the same
    // whatever was assigned.
    asset->SetName("a name long enough to live outside the string object");
    const char* storage = asset->GetName();
    asset->SetName("a name long enough to live outside the string object");
    EXPECT_EQ(asset->GetName(), storage) << "the same text leaves the string untouched";
    asset->SetName("other");
    EXPECT_STREQ(asset->GetName(), "other");
    asset->SetName(nullptr);
    EXPECT_STREQ(asset->GetName(), "");
    DestroyObjectImmediate(asset);
}

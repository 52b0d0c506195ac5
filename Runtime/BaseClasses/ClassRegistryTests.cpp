/*
 * Checks the fixed class table on its own, then the live registry built on it: name and ID
 * conversion, derivation, creation by ID, and the handling of duplicate or mismatched
 * registrations. The fixture starts the registry before each test that needs the full class set.
 * The remaining tests set up just the callbacks or flag they use. Log output is captured where a
 * message is part of the expected behaviour.
 */
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/TagManager.h"

#include <gtest/gtest.h>

#include <set>

using namespace ObjectTest;

namespace
{
    class ClassRegistryTest : public ::testing::Test
    {
    protected:
        void SetUp() override { StartClassRegistry(); }
    };

    // Separate counters show which of two callbacks registered under one ID was run.
    int s_FirstInitCalls = 0;
    int s_SecondInitCalls = 0;
    void FirstInit()
    {
        ++s_FirstInitCalls;
    }
    void SecondInit()
    {
        ++s_SecondInitCalls;
    }
} // namespace

TEST(ClassTable, HoldsEveryFileFormatClassWithBasesInTheTable)
{
    // Pins the size of the table, so adding or dropping a row has to be a deliberate change here
    // as well.
    EXPECT_EQ(ClassTable::kRowCount, 113u);
    std::set<int32_t> ids;
    std::set<std::string_view> names;
    for (const ClassTableRow& row : ClassTable::kRows)
    {
        EXPECT_LT(row.classID, ClassTable::kMaxClassID) << row.name;
        // insert reports false in its second member when the value is already present, which turns
        // a repeated ID into a failure.
        EXPECT_TRUE(ids.insert(row.classID).second) << "duplicate ID " << row.classID;
        EXPECT_TRUE(names.insert(row.name).second) << "duplicate name " << row.name;
        // Object is left out because its base is -1, which has no row.
        if (row.classID != 0)
        {
            EXPECT_NE(ClassTable::FindRow(row.baseClassID), nullptr) << row.name << " names an unknown base";
        }
    }
    // Spot checks on the name lookup. The last entry differs from "Transform" only in case and
    // must give -1.
    const std::pair<const char*, int32_t> spots[] = {{"Object", 0},      {"Transform", 4},       {"Behaviour", 8},
                                                     {"TagManager", 78}, {"MonoBehaviour", 114}, {"NamedObject", 130},
                                                     {"Tree", 193},      {"Pipeline", 17},       {"transform", -1}};
    for (const auto& [name, id] : spots)
        EXPECT_EQ(ClassTable::IDOf(name), id) << name;
}

TEST_F(ClassRegistryTest, NamesAndIDsConvertBothWays)
{
    EXPECT_EQ(Object::StringToClassID("Transform"), 4);
    EXPECT_EQ(Object::StringToClassID("transform"), -1) << "lookup is case-sensitive";
    EXPECT_EQ(Object::CStringToClassID("GameObject"), 1);
    EXPECT_EQ(Object::CStringToClassID(nullptr), -1);
    EXPECT_EQ(Object::ClassIDToString(7), "") << "7 is not a class";
    EXPECT_EQ(Object::ClassIDToString(1), "GameObject");
    EXPECT_EQ(Object::ClassIDToString(2), "Component");
    EXPECT_EQ(Object::ClassIDToString(-5), "");
    EXPECT_EQ(Object::GetSuperClassID(114), 8);
    // Object has no base, and the lookup reports that as 0, the same number as its own ID.
    EXPECT_EQ(Object::GetSuperClassID(0), 0);
    EXPECT_EQ(Object::ClassIDToRTTI(7), nullptr);
    ASSERT_NE(Object::ClassIDToRTTI(0), nullptr);
    EXPECT_EQ(Object::ClassIDToRTTI(0)->base, nullptr);
    EXPECT_TRUE(Object::ClassIDToRTTI(0)->isAbstract);
    // Compares addresses: the base pointer must lead to the registry's one record for class 18,
    // not to a copy.
    EXPECT_EQ(Object::ClassIDToRTTI(1)->base, Object::ClassIDToRTTI(18));
}

TEST_F(ClassRegistryTest, RealClassesCarryTheirTableIdentity)
{
    EXPECT_EQ(Fenra::GameObject::kClassID, 1);
    EXPECT_STREQ(Fenra::GameObject::GetTypeString(), "GameObject");
    EXPECT_EQ(Fenra::Component::kClassID, 2);
    EXPECT_EQ(TagManager::kClassID, 78);
    EXPECT_TRUE(NamedObject::kIsAbstract);
    EXPECT_FALSE(EditorExtension::kIsAbstract);
    // The size comes from the C++ type at registration; the class table holds no sizes.
    EXPECT_EQ(Object::ClassIDToRTTI(1)->size, sizeof(Fenra::GameObject));
}

TEST_F(ClassRegistryTest, DerivationIsOneBitAndRefusesIDsOutsideTheMatrix)
{
    struct Case
    {
        int32_t classID;
        int32_t baseID;
        bool derived;
    };
    // Class 114 reaches 0 through 8, 2 and 18, and 89 reaches 27 through 28. Class 7 has no row in
    // the class table, so even 7 from 7 is false. 200 is the first ID past the matrix side, and
    // the last case is the smallest int32_t, written as a subtraction because 2147483648 does not
    // fit an int.
    const Case cases[] = {
        {114, 8, true},
        {114, 2, true},
        {114, 18, true},
        {114, 0, true},
        {2, 8, false},
        {4, 4, true},
        {65, 56, true},
        {89, 27, true},
        {56, 65, false},
        {7, 7, false},
        {7, 0, false},
        {-1, 0, false},
        {0, -1, false},
        {200, 0, false},
        {1000, 2, false},
        {2, 1000, false},
        {-2147483647 - 1, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Object::IsDerivedFromClassID(c.classID, c.baseID), c.derived) << c.classID << " from " << c.baseID;
}

TEST_F(ClassRegistryTest, FindAllDerivedClassesListsNonAbstractBehavioursInOrder)
{
    std::vector<int32_t> found;
    Object::FindAllDerivedClasses(8, found, true);
    // Includes indirect children: 81 and 82 come through 180, 131 and 132 through 133, and the
    // filters through 181. The order follows the ascending walk over the ID map.
    const std::vector<int32_t> expected = {20,  45,  75,  81,  82,  92,  108, 111, 114, 119, 122, 123, 124,
                                           125, 131, 132, 148, 164, 165, 166, 167, 168, 169, 170, 182};
    EXPECT_EQ(found, expected);

    std::vector<int32_t> withAbstract;
    Object::FindAllDerivedClasses(8, withAbstract, false);
    // The four extra classes are the abstract ones, 8, 133, 180 and 181, giving 29 in all.
    EXPECT_EQ(withAbstract.size(), expected.size() + 4) << "Behaviour, AudioBehaviour, AudioFilter, GUIElement";
    EXPECT_EQ(withAbstract.front(), 8);
}

TEST_F(ClassRegistryTest, ClassesThatCannotBeCreatedConsumeNoInstanceID)
{
    Object* before = Create(Fenra::GameObject::kClassID);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(Object::CreateByClassID(0), nullptr) << "Object has no factory";
    EXPECT_EQ(Object::CreateByClassID(7), nullptr) << "7 is not registered";
    EXPECT_EQ(Object::CreateByClassID(8), nullptr) << "Behaviour is abstract";
    EXPECT_EQ(Object::CreateByClassID(-3), nullptr);
    Object* after = Create(Fenra::GameObject::kClassID);
    // Each created object moves the instance ID down by 2. A gap of exactly 2 shows that none of
    // the four refused calls in between took an ID.
    EXPECT_EQ(after->GetInstanceID(), before->GetInstanceID() - 2);
    DestroyObjectImmediate(before);
    DestroyObjectImmediate(after);
}

TEST_F(ClassRegistryTest, DuplicateCallbacksAreReportedOnceAndTheLaterWin)
{
    LogRecorder log;
    // The largest ID below the bound of 200, with no row in the class table. Callbacks can still
    // be registered for it, as only AddClassToRegistry consults the table.
    constexpr int32_t kUnusedID = 199;
    Object::RegisterClassCallbacks(kUnusedID, &FirstInit, nullptr, nullptr);
    EXPECT_TRUE(log.Entries().empty());
    Object::RegisterClassCallbacks(kUnusedID, &SecondInit, nullptr, nullptr);
    EXPECT_EQ(log.Count("ClassID: 199 is already registered. ClassID's have to be unique"), 1);
    EXPECT_EQ(log.Entries().size(), 1u);

    // Runs the callbacks again after the second registration, so the counters reveal which one was
    // left in the entry.
    Object::InitializeAllClasses();
    EXPECT_EQ(s_FirstInitCalls, 0);
    EXPECT_EQ(s_SecondInitCalls, 1);
}

TEST_F(ClassRegistryTest, RegistrationsThatContradictTheClassTableAreRefused)
{
    LogRecorder log;
    // Neither 7 nor 195 has a row in the table, so each call logs one error and leaves no record.
    Object::AddClassToRegistry(7, 2, "Seven", 8, nullptr, false);
    EXPECT_EQ(Object::ClassIDToRTTI(7), nullptr);
    Object::AddClassToRegistry(195, 2, "Tree2", 8, nullptr, false);
    EXPECT_EQ(Object::ClassIDToRTTI(195), nullptr);
    EXPECT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Class 7 (Seven) is not in the class table and cannot be registered.");

    // An ID that is already registered is left alone without a word.
    log.Clear();
    // The name and base are both wrong for ID 1, yet nothing is logged, because the registered-ID
    // test returns before the table is consulted.
    Object::AddClassToRegistry(1, 2, "NotAGameObject", 8, nullptr, false);
    EXPECT_EQ(Object::ClassIDToString(1), "GameObject");
    EXPECT_TRUE(log.Entries().empty());
}

TEST(ClassRegistryAssertion, MaxClassIDBelowTheLargestRegisteredIDIsReported)
{
    CurrentThread::RecordAsMainThread();
    LogRecorder log;
    // Deliberately too small: EditorExtension has ID 18, so the bound would have to be at least
    // 19.
    Object::SetMaxClassID(10);
    Object::RegisterClassCallbacks(Fenra::GameObject::kClassID, &Fenra::GameObject::InitializeClass, nullptr, nullptr);
    Object::RegisterClassCallbacks(18, &EditorExtension::InitializeClass, nullptr, nullptr);
    Object::InitializeAllClasses();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "ms_MaxClassID < (--gRTTI.end ())->first + 1");
    EXPECT_EQ(log.Entries()[0].file, "Runtime/BaseClasses/BaseObject");
    EXPECT_EQ(log.Entries()[0].mode, LogMode::Assert);
    // EditorExtension (18) has no row in a matrix of side 10.
    EXPECT_TRUE(Object::IsDerivedFromClassID(1, 0));
    // The walk from 1 goes through 18 to 0. Column 18 lies outside the matrix and is skipped,
    // while column 0 is still set, hence the true result above.
    EXPECT_FALSE(Object::IsDerivedFromClassID(1, 18));
}

namespace
{
    std::vector<std::string> s_CallbackOrder;
    // A callback receives no argument, so the template makes a distinct function for each ID that
    // can record whose turn it was.
    template <int ID> void PostInit()
    {
        s_CallbackOrder.push_back("post" + std::to_string(ID));
    }
    template <int ID> void Cleanup()
    {
        s_CallbackOrder.push_back("cleanup" + std::to_string(ID));
    }
} // namespace

TEST(ClassCallbacks, PostInitAndCleanupRunInAscendingClassOrder)
{
    // 198 is registered before 197 so that the expected order can come only from the class ID, not
    // from the order of registration.
    Object::RegisterClassCallbacks(198, nullptr, &PostInit<198>, &Cleanup<198>);
    Object::RegisterClassCallbacks(197, nullptr, &PostInit<197>, &Cleanup<197>);
    Object::CallPostInitializeClasses();
    Object::CleanupAllClasses();
    Object::CleanupAllClasses();
    EXPECT_EQ(s_CallbackOrder, (std::vector<std::string>{"post197", "post198", "cleanup197", "cleanup198"}))
        << "cleanup frees the callback table, so a second cleanup calls nothing";
}

TEST(DestroyForbidden, IsOneProcessWideFlag)
{
    EXPECT_FALSE(Object::IsDestroyForbidden());
    Object::SetDestroyForbidden(true);
    EXPECT_TRUE(Object::IsDestroyForbidden());
    // Leaves the flag cleared, since it is shared by the whole process.
    Object::SetDestroyForbidden(false);
    EXPECT_FALSE(Object::IsDestroyForbidden());
}

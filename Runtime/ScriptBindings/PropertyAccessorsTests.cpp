/*
 * Exercises the accessor templates against a small settings object in place of a real engine
 * class. The templates are instantiated with a local lookup, which maps a handle to one static
 * object, or with a global finder, which answers a pointer the tests set. Each test calls an
 * instantiation as a script call would and then compares the answer or the object's fields. The
 * object and the global pointer are shared by all tests, so the fixture resets both before each
 * one. Signatures are checked at compile time, behaviour at run time.
 */
#include "Runtime/ScriptBindings/PropertyAccessors.h"

#include "Runtime/Math/Vector3.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace
{
    // Offers the accessor shapes the templates must accept: getters by value and by const
    // reference, setters by value and by const reference, and public data members.
    struct Settings
    {
        float GetScale() const { return m_Scale; }
        void SetScale(float scale) { m_Scale = scale; }
        bool GetEnabled() const { return m_Enabled; }
        void SetEnabled(bool enabled) { m_Enabled = enabled; }
        const Vector3f& GetCenter() const { return m_Center; }
        void SetCenter(const Vector3f& center) { m_Center = center; }

        // The initial values differ from zero and false on purpose of the checks: a getter that
        // wrongly answered the type's default could not pass for one that read the object.
        float m_Scale = 2.0f;
        bool m_Enabled = true;
        Vector3f m_Center{1.0f, 2.0f, 3.0f};
        int32_t m_Count = 7;
    };

    Settings s_Settings;
    // Stands for a manager that may not exist yet; null until a test points it at s_Settings.
    Settings* s_Global = nullptr;

    // A handle stands for the one object when it is not null, as a binding's own lookup would resolve it.
    Settings* Resolve(MonoObject* self)
    {
        return self != nullptr ? &s_Settings : nullptr;
    }

    Settings* FindGlobal()
    {
        return s_Global;
    }

    // A free function taking the object first, used as a getter. Doubling makes its answer differ
    // from the plain field, which shows that the function was really called.
    int32_t DoubledCount(Settings& settings)
    {
        return settings.m_Count * 2;
    }

    // The setter counterpart, in the void (*)(C&, V) form that SetterTraits recognises.
    void SetHalvedCount(Settings& settings, int32_t count)
    {
        settings.m_Count = count / 2;
    }

    // An opaque token: Resolve only compares it with null and never reads through it, so any
    // non-null address would serve.
    MonoObject* const kHandle = reinterpret_cast<MonoObject*>(&s_Settings);

    class PropertyAccessorsTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Assigning a fresh object restores the member initialisers, so no test sees another's
            // writes.
            s_Settings = Settings();
            s_Global = nullptr;
        }
    };

    using namespace PropertyAccessors;

    TEST_F(PropertyAccessorsTest, ValuesCrossAsTheRegistryTakesThem)
    {
        // These fail the build, not the run, when a deduced signature changes. A bool must appear
        // as ScriptingBool, and a const Vector3f& must lose its const and reference to become a
        // plain pointer parameter.
        static_assert(std::is_same_v<decltype(&Get<Resolve, &Settings::GetScale>), float (*)(MonoObject*)>);
        static_assert(std::is_same_v<decltype(&Get<Resolve, &Settings::GetEnabled>), ScriptingBool (*)(MonoObject*)>);
        static_assert(
            std::is_same_v<decltype(&Set<Resolve, &Settings::SetEnabled>), void (*)(MonoObject*, ScriptingBool)>);
        static_assert(
            std::is_same_v<decltype(&GetInto<Resolve, &Settings::GetCenter>), void (*)(MonoObject*, Vector3f*)>);
        static_assert(
            std::is_same_v<decltype(&SetFrom<Resolve, &Settings::SetCenter>), void (*)(MonoObject*, const Vector3f*)>);
        static_assert(std::is_same_v<decltype(&Set<Resolve, &Settings::m_Count>), void (*)(MonoObject*, int32_t)>);

        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's argument.
        EXPECT_EQ((Get<Resolve, &Settings::GetScale>(kHandle)), 2.0f);
        EXPECT_EQ((Get<Resolve, &Settings::GetEnabled>(kHandle)), 1);
        Set<Resolve, &Settings::SetEnabled>(kHandle, 0);
        EXPECT_FALSE(s_Settings.m_Enabled);
        // Any byte but zero is true, as the runtime passes it.
        Set<Resolve, &Settings::SetEnabled>(kHandle, 2);
        EXPECT_TRUE(s_Settings.m_Enabled);

        Vector3f center;
        GetInto<Resolve, &Settings::GetCenter>(kHandle, &center);
        EXPECT_EQ(center, Vector3f(1.0f, 2.0f, 3.0f));
        const Vector3f moved(4.0f, 5.0f, 6.0f);
        SetFrom<Resolve, &Settings::SetCenter>(kHandle, &moved);
        EXPECT_EQ(s_Settings.m_Center, moved);
    }

    TEST_F(PropertyAccessorsTest, DataMembersAndFunctionsOfTheObjectServeAsAccessors)
    {
        EXPECT_EQ((Get<Resolve, &Settings::m_Count>(kHandle)), 7);
        Set<Resolve, &Settings::m_Count>(kHandle, 9);
        EXPECT_EQ(s_Settings.m_Count, 9);
        // The count is 9 from the store above, so the function answers 18.
        EXPECT_EQ((Get<Resolve, &DoubledCount>(kHandle)), 18);
        // 10 is halved before it is stored, leaving 5.
        Set<Resolve, &SetHalvedCount>(kHandle, 10);
        EXPECT_EQ(s_Settings.m_Count, 5);
    }

    TEST_F(PropertyAccessorsTest, WithoutAnObjectGettersAnswerTheDefaultAndSettersDoNothing)
    {
        EXPECT_EQ((Get<Resolve, &Settings::GetScale>(nullptr)), 0.0f);
        EXPECT_EQ((Get<Resolve, &Settings::GetEnabled>(nullptr)), 0);
        // The 5 is dropped, so the scale keeps its initial 2.
        Set<Resolve, &Settings::SetScale>(nullptr, 5.0f);
        EXPECT_EQ(s_Settings.m_Scale, 2.0f);

        // An out parameter is left as the caller had it.
        Vector3f center(9.0f, 9.0f, 9.0f);
        GetInto<Resolve, &Settings::GetCenter>(nullptr, &center);
        EXPECT_EQ(center, Vector3f(9.0f, 9.0f, 9.0f));
        const Vector3f moved(4.0f, 5.0f, 6.0f);
        SetFrom<Resolve, &Settings::SetCenter>(nullptr, &moved);
        EXPECT_EQ(s_Settings.m_Center, Vector3f(1.0f, 2.0f, 3.0f));
    }

    TEST_F(PropertyAccessorsTest, GlobalsAreFoundOnEveryCall)
    {
        // With no global the getter answers 0 and the following store is lost, which is why the
        // scale is still 2.
        EXPECT_EQ((GetGlobal<FindGlobal, &Settings::GetScale>()), 0.0f);
        SetGlobal<FindGlobal, &Settings::SetScale>(3.0f);
        EXPECT_EQ(s_Settings.m_Scale, 2.0f);

        // The same instantiations now reach the object, which proves that the finder's earlier
        // null was not remembered.
        s_Global = &s_Settings;
        SetGlobal<FindGlobal, &Settings::SetScale>(3.0f);
        EXPECT_EQ((GetGlobal<FindGlobal, &Settings::GetScale>()), 3.0f);
        SetGlobal<FindGlobal, &Settings::SetEnabled>(0);
        EXPECT_EQ((GetGlobal<FindGlobal, &Settings::GetEnabled>()), 0);
    }
} // namespace

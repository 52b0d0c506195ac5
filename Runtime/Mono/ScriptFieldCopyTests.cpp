/*
 * Checks that cloning a game object copies the field values of its script, and that references
 * into the cloned hierarchy move to the copy while others stay. The test builds a small hierarchy,
 * sets fields on the managed instance, clones the holder and compares both instances. Static
 * counters written by the script's Awake then show when the copy woke. The fixture destroys the
 * root objects afterwards.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Mono/ScriptFieldTestSupport.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/TempBlockList.h"

#include <gtest/gtest.h>

using namespace ScriptFieldTesting;
using Fenra::GameObject;

namespace
{

    // Returns the first script component, or null. The class ID is compared before the
    // static_cast, since that cast checks nothing itself.
    MonoBehaviour* ScriptComponentOf(GameObject& gameObject)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) == MonoBehaviour::kClassID)
                return static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(i));
        }
        return nullptr;
    }

    class ScriptFieldCopyTest : public ScriptFieldTest
    {
    protected:
        void TearDown() override
        {
            // Objects go before the base teardown, while the script environment they depend on is
            // still up.
            for (GameObject* gameObject : m_GameObjects)
                DestroyObjectOrComponent(gameObject);
            gFrameScratch.ReleaseBlocks(false);
            ScriptFieldTest::TearDown();
        }

        // Only parentless nodes are recorded for teardown. A child goes with its parent, so
        // listing it too would destroy it twice.
        GameObject& MakeNode(const char* name, GameObject* parent = nullptr)
        {
            GameObject& gameObject = CreateGameObject(name, {"Transform"});
            if (parent != nullptr)
                gameObject.GetComponent<Transform>()->SetParent(parent->GetComponent<Transform>(), false);
            else
                m_GameObjects.push_back(&gameObject);
            return gameObject;
        }

        std::vector<GameObject*> m_GameObjects;
    };

    TEST_F(ScriptFieldCopyTest, InstantiateCopiesEveryFieldAndPointsChildReferencesAtTheCopysChildren)
    {
        GameObject& holder = MakeNode("Holder");
        GameObject& child = MakeNode("Child", &holder);
        GameObject& outside = MakeNode("Outside");
        std::string error;
        auto* behaviour =
            static_cast<MonoBehaviour*>(ProduceComponent(holder, MonoBehaviour::kClassID, nullptr, &error));
        ASSERT_NE(behaviour, nullptr) << error;
        // The script must be bound before the instance is read, because the fields set below live
        // in the managed object of that class.
        behaviour->SetScript(&Script("AuthoredValues"));
        MonoObject* values = behaviour->GetInstance();
        ASSERT_NE(values, nullptr);
        SetValue<int32_t>(values, "count", 5);
        SetObject(values, "title", reinterpret_cast<MonoObject*>(mono_string_new(mono_domain_get(), "copied")));
        // The two references form the contrast under test: one Transform lies below the holder and
        // is cloned with it, the other lies outside and has no copy.
        SetObject(values, "child", ObjectToManagedWrapper(child.GetComponent<Transform>()));
        SetObject(values, "outside", ObjectToManagedWrapper(outside.GetComponent<Transform>()));
        MonoClass* klass = mono_object_get_class(values);
        // The counter is static and may already have risen, for instance when the source woke, so
        // the check below compares against this reading and not a fixed number.
        const int32_t awakeBefore = GetStatic<int32_t>(klass, "awakeCount");

        auto* copy = DynamicCastToGameObject(CloneObject(holder));
        ASSERT_NE(copy, nullptr);
        // Recorded right away, so the copy is destroyed in TearDown even if a later ASSERT ends
        // the test early.
        m_GameObjects.push_back(copy);
        MonoBehaviour* copied = ScriptComponentOf(*copy);
        ASSERT_NE(copied, nullptr);
        ASSERT_NE(copied->GetInstance(), nullptr) << "the copy has the script";
        // A shared instance would satisfy every value comparison below, so the two must be shown
        // to be separate objects first.
        ASSERT_NE(copied->GetInstance(), values);
        MonoObject* copyValues = copied->GetInstance();
        EXPECT_EQ(GetValue<int32_t>(copyValues, "count"), 5);
        EXPECT_EQ(GetString(copyValues, "title"), "copied");
        EXPECT_EQ(ListCount(GetObject(copyValues, "path")), 0) << "a null list is copied as an empty one";

        // The holder has a single child, so index 0 of the copy is the clone of "Child".
        Transform* copyChild = copy->GetComponent<Transform>()->GetChild(0);
        ASSERT_NE(copyChild, nullptr);
        EXPECT_EQ(GetObject(copyValues, "child"), ObjectToManagedWrapper(copyChild))
            << "the child reference names the copy's child";
        EXPECT_EQ(GetObject(copyValues, "outside"), ObjectToManagedWrapper(outside.GetComponent<Transform>()))
            << "a reference outside the copied hierarchy stays";
        EXPECT_EQ(GetObject(values, "child"), ObjectToManagedWrapper(child.GetComponent<Transform>()))
            << "the source is untouched";

        EXPECT_EQ(GetStatic<int32_t>(klass, "awakeCount"), awakeBefore + 1) << "the copy woke";
        // Awake stored the count it saw. Reading 5 means the fields were copied before Awake ran;
        // a copy made afterwards would have left the class's own initial value here.
        EXPECT_EQ(GetStatic<int32_t>(klass, "awakeCountValue"), 5) << "with its values in place";
        // The child reference, too, was already set when Awake ran.
        EXPECT_TRUE(GetStatic<MonoBoolean>(klass, "awakeChildSet"));
    }
} // namespace

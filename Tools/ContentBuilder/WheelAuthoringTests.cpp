// Constant forces and wheels author as plain fields, the spring and the friction curves as maps; what the text
// leaves out keeps the values Reset gives a component without a game object.

#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/WheelCollider.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Builds one authored scene into player data and reads the built mainData back, to check which
    // component values come from the text and which from the reset. The "Car" object writes most
    // of its force and wheel fields, while "Plain" has the same set of components with nothing but
    // their m_GameObject link. Components are looked up by class and by their object's name, so
    // the checks do not depend on the ids written here.
    const char* const kWheelScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Car"
    m_Component: [2, 3, 4, 5]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Rigidbody
    id: 3
    m_GameObject: 1
    m_Mass: 1000
  - class: ConstantForce
    id: 4
    m_GameObject: 1
    m_Force: {x: 0, y: 10, z: 0}
    m_RelativeTorque: {x: 0, y: 5, z: 0}
  - class: WheelCollider
    id: 5
    m_GameObject: 1
    m_Center: {x: 1, y: -0.4, z: 1.5}
    m_Radius: 0.4
    m_SuspensionDistance: 0.3
    m_SuspensionSpring: {spring: 35000, damper: 4500, targetPosition: 0.25}
    m_Mass: 20
    m_ForwardFriction: {extremumSlip: 0.5, extremumValue: 6000, asymptoteSlip: 1.5, asymptoteValue: 3000, stiffnessFactor: 2}
    m_SidewaysFriction: {extremumSlip: 1, extremumValue: 8000, asymptoteSlip: 2.5, asymptoteValue: 4000, stiffnessFactor: 1}
  - class: GameObject
    id: 6
    m_Name: "Plain"
    m_Component: [7, 8, 9, 10]
    m_IsActive: 1
  - class: Transform
    id: 7
    m_GameObject: 6
  - class: Rigidbody
    id: 8
    m_GameObject: 6
  - class: ConstantForce
    id: 9
    m_GameObject: 6
  - class: WheelCollider
    id: 10
    m_GameObject: 6
)";

    // Returns the first T whose game object bears the name, or nullptr, so callers assert the
    // result before they use it. The class alone would not do, since both objects carry a
    // ConstantForce and a WheelCollider.
    template <class T> const T* WheelAuthoringFind(const ContentTest::LoadedObjectFile& file, const std::string& name)
    {
        // The scene is small: its path IDs are few and low.
        for (int32_t pathID = 1; pathID < 64; ++pathID)
        {
            // A null here just moves the search on to the next ID.
            const T* component = file.Get<T>(pathID);
            if (component != nullptr && component->GetGameObject() != nullptr &&
                name == component->GetGameObject()->GetName())
                return component;
        }
        // Also reached when the object sits at path ID 64 or above, so a much larger scene needs a
        // higher bound in the loop.
        return nullptr;
    }
} // namespace

TEST(WheelAuthoringTest, TheFieldsBuildAsWrittenAndTheRestKeepTheResetValues)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(sources,
                           {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kWheelScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    // A build that succeeds but still reports something fails here.
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const ConstantForce* push = WheelAuthoringFind<ConstantForce>(mainData, "Car");
    ASSERT_NE(push, nullptr);
    EXPECT_EQ(push->GetForce(), Vector3f(0.0f, 10.0f, 0.0f));
    // The text gives this component a force and a relative torque but no relative force: a partly
    // written component keeps the reset value field by field.
    EXPECT_EQ(push->GetRelativeForce(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(push->GetRelativeTorque(), Vector3f(0.0f, 5.0f, 0.0f));
    // The scene never writes an enabled flag, so a new component must start enabled.
    EXPECT_TRUE(push->GetEnabled());

    const WheelCollider* wheel = WheelAuthoringFind<WheelCollider>(mainData, "Car");
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->GetCenter(), Vector3f(1.0f, -0.4f, 1.5f));
    EXPECT_FLOAT_EQ(wheel->GetRadius(), 0.4f);
    EXPECT_FLOAT_EQ(wheel->GetSuspensionDistance(), 0.3f);
    EXPECT_FLOAT_EQ(wheel->GetSuspensionSpring().spring, 35000.0f);
    EXPECT_FLOAT_EQ(wheel->GetSuspensionSpring().damper, 4500.0f);
    EXPECT_FLOAT_EQ(wheel->GetSuspensionSpring().targetPosition, 0.25f);
    EXPECT_FLOAT_EQ(wheel->GetMass(), 20.0f);
    // The values follow the order of the map in the scene: extremum slip and value, asymptote slip
    // and value, then stiffness. The two curves differ in all five numbers, so reading one into
    // the other would show.
    EXPECT_EQ(wheel->GetForwardFriction(), (WheelFrictionCurve{0.5f, 6000.0f, 1.5f, 3000.0f, 2.0f}));
    EXPECT_EQ(wheel->GetSidewaysFriction(), (WheelFrictionCurve{1.0f, 8000.0f, 2.5f, 4000.0f, 1.0f}));

    const ConstantForce* still = WheelAuthoringFind<ConstantForce>(mainData, "Plain");
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->GetForce(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(still->GetTorque(), Vector3f(0.0f, 0.0f, 0.0f));
    const WheelCollider* plain = WheelAuthoringFind<WheelCollider>(mainData, "Plain");
    ASSERT_NE(plain, nullptr);
    // These reset values differ from what "Car" writes (radius 1 against 0.4, mass 1 against 20),
    // so a value carried over from the other wheel would be noticed.
    EXPECT_FLOAT_EQ(plain->GetRadius(), 1.0f);
    EXPECT_FLOAT_EQ(plain->GetSuspensionDistance(), 0.1f);
    EXPECT_FLOAT_EQ(plain->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(plain->GetSuspensionSpring().spring, 1.0f);
    // Compared with the function and not with numbers, so this check follows a change of the reset
    // curve, while the literals above have to be edited by hand.
    EXPECT_EQ(plain->GetForwardFriction(), WheelFrictionCurve::ResetValues());
    EXPECT_EQ(plain->GetSidewaysFriction(), WheelFrictionCurve::ResetValues());
}

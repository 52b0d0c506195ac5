// Joints author as plain fields, their records as maps and the connected body by id; what the builder makes of
// them dumps to text that builds the same bytes again.

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/Dynamics/CharacterJoint.h"
#include "Runtime/Dynamics/ConfigurableJoint.h"
#include "Runtime/Dynamics/HingeJoint.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/SpringJoint.h"
#include "Tools/ContentBuilder/ContentTestSupport.h"
#include "Tools/ContentBuilder/ObjectFileBuilder.h"
#include "Tools/ContentBuilder/ObjectFileDump.h"
#include "tests/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    // Each m_Component pair holds a class number and the local id of the component: {first: 59,
    // second: 4} is the HingeJoint with id 4. The numbers must agree with the objects below, here
    // 4 for Transform, 54 for Rigidbody, 59 for HingeJoint and 138 for FixedJoint. The hinge's
    // m_ConnectedBody 7 points forward to the Rigidbody of the second object. Some fields are left
    // out on purpose, such as the hinge's break torque and the fixed joint's body, anchor and
    // axis, because the test checks their defaults.
    const char* const kJointScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Door"
    m_Component: [{first: 4, second: 2}, {first: 54, second: 3}, {first: 59, second: 4}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Rigidbody
    id: 3
    m_GameObject: 1
  - class: HingeJoint
    id: 4
    m_GameObject: 1
    m_ConnectedBody: 7
    m_Anchor: {x: 0.5, y: 1, z: 0}
    m_Axis: {x: 0, y: 1, z: 0}
    m_UseSpring: true
    m_Spring: {spring: 10, damper: 2, targetPosition: 45}
    m_UseMotor: true
    m_Motor: {targetVelocity: 90, force: 1000, freeSpin: 1}
    m_UseLimits: true
    m_Limits: {min: -30, max: 60, minBounce: 0.25, maxBounce: 0.5}
    m_BreakForce: 500
  - class: GameObject
    id: 5
    m_Name: "Frame"
    m_Component: [{first: 4, second: 6}, {first: 54, second: 7}, {first: 138, second: 8}]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
  - class: Rigidbody
    id: 7
    m_GameObject: 5
  - class: FixedJoint
    id: 8
    m_GameObject: 5
    m_BreakTorque: 25
)";
} // namespace

TEST(JointAuthoringTest, HingeAndFixedJointsBuildFromTheirFields)
{
    // The registry is started before anything is built or loaded. The parameterised suite below
    // does the same in its SetUp.
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(sources,
                           {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kJointScene}});
    std::string messages;
    // The test stops here on a failed build, since there would be no mainData to load, and the
    // collected messages are printed as the reason.
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    // Success alone is not enough: a build that returns true but still reports something fails
    // here.
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const HingeJoint* hinge = mainData.FindFirst<HingeJoint>();
    const FixedJoint* fixed = mainData.FindFirst<FixedJoint>();
    // The null checks are ASSERTs because the lines below dereference these pointers.
    ASSERT_NE(hinge, nullptr);
    ASSERT_NE(fixed, nullptr);
    ASSERT_NE(hinge->GetConnectedBody(), nullptr);
    // The connected body is recognised by its owner: id 7 sits on the object that also carries the
    // fixed joint, so equal game objects show that the id was resolved to the right body.
    EXPECT_EQ(hinge->GetConnectedBody()->GetGameObject(), fixed->GetGameObject());
    EXPECT_EQ(hinge->GetAnchor(), Vector3f(0.5f, 1.0f, 0.0f));
    EXPECT_EQ(hinge->GetAxis(), Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(hinge->GetUseSpring());
    EXPECT_FLOAT_EQ(hinge->GetSpring().damper, 2.0f);
    EXPECT_FLOAT_EQ(hinge->GetSpring().targetPosition, 45.0f);
    EXPECT_TRUE(hinge->GetUseMotor());
    EXPECT_FLOAT_EQ(hinge->GetMotor().targetVelocity, 90.0f);
    EXPECT_FLOAT_EQ(hinge->GetMotor().force, 1000.0f);
    EXPECT_EQ(hinge->GetMotor().freeSpin, 1);
    EXPECT_TRUE(hinge->GetUseLimits());
    // A negative bound shows that the sign survives the record's map form.
    EXPECT_FLOAT_EQ(hinge->GetLimits().min, -30.0f);
    EXPECT_FLOAT_EQ(hinge->GetLimits().max, 60.0f);
    EXPECT_FLOAT_EQ(hinge->GetLimits().minBounce, 0.25f);
    EXPECT_FLOAT_EQ(hinge->GetLimits().maxBounce, 0.5f);
    // The break force is given and the break torque is not, so this pair also shows that setting
    // one limit leaves the other at its default.
    EXPECT_FLOAT_EQ(hinge->GetBreakForce(), 500.0f);
    // Fields left out keep their constructor values.
    EXPECT_EQ(hinge->GetBreakTorque(), std::numeric_limits<float>::infinity());
    // No m_ConnectedBody is written for the fixed joint, so its reference has to come out as null.
    EXPECT_EQ(fixed->GetConnectedBody(), nullptr);
    EXPECT_FLOAT_EQ(fixed->GetBreakTorque(), 25.0f);
    // The scene gives neither anchor nor axis here, so both expected vectors are defaults and not
    // authored values.
    EXPECT_EQ(fixed->GetAnchor(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(fixed->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
}

namespace
{
    // m_Spring is a plain number here, while the hinge's field of the same name is a map, so the
    // shape of a field depends on its joint class. The connected body and the damper are left out
    // so that the test can check what they fall back to.
    const char* const kSpringJointScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Weight"
    m_Component: [{first: 4, second: 2}, {first: 54, second: 3}, {first: 145, second: 4}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Rigidbody
    id: 3
    m_GameObject: 1
  - class: SpringJoint
    id: 4
    m_GameObject: 1
    m_Anchor: {x: 0, y: 0.5, z: 0}
    m_Spring: 12
    m_MinDistance: 0.25
    m_MaxDistance: 2
    m_BreakForce: 80
)";
} // namespace

TEST(JointAuthoringTest, ASpringJointBuildsFromItsFields)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kSpringJointScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const SpringJoint* spring = mainData.FindFirst<SpringJoint>();
    ASSERT_NE(spring, nullptr);
    // A joint without m_ConnectedBody builds without a message and holds a null body.
    EXPECT_EQ(spring->GetConnectedBody(), nullptr);
    EXPECT_EQ(spring->GetAnchor(), Vector3f(0.0f, 0.5f, 0.0f));
    EXPECT_FLOAT_EQ(spring->GetSpring(), 12.0f);
    EXPECT_FLOAT_EQ(spring->GetMinDistance(), 0.25f);
    EXPECT_FLOAT_EQ(spring->GetMaxDistance(), 2.0f);
    EXPECT_FLOAT_EQ(spring->GetBreakForce(), 80.0f);
    // Left out: the reset damper; the axis is no part of the file.
    EXPECT_FLOAT_EQ(spring->GetDamper(), 0.2f);
    EXPECT_EQ(spring->GetAxis(), Vector3f(1.0f, 0.0f, 0.0f));
}

namespace
{
    // The values are picked so that given and default fields can be told apart: m_XMotion is
    // written and the Y motion is not, and the X drive is written and the Y drive is not. The
    // target rotation is already of unit length (0.6 * 0.6 + 0.8 * 0.8 = 1), so normalising it
    // would not change what the test reads back.
    const char* const kSixDofJointScene = R"(objects:
  - class: GameObject
    id: 1
    m_Name: "Arm"
    m_Component: [{first: 4, second: 2}, {first: 54, second: 3}, {first: 144, second: 4}]
    m_IsActive: 1
  - class: Transform
    id: 2
    m_GameObject: 1
  - class: Rigidbody
    id: 3
    m_GameObject: 1
  - class: CharacterJoint
    id: 4
    m_GameObject: 1
    m_ConnectedBody: 7
    m_SwingAxis: {x: 0, y: 0, z: 1}
    m_LowTwistLimit: {limit: -45, bounciness: 0.5, spring: 0, damper: 0}
    m_Swing1Limit: {limit: 30, bounciness: 0, spring: 10, damper: 1}
  - class: GameObject
    id: 5
    m_Name: "Box"
    m_Component: [{first: 4, second: 6}, {first: 54, second: 7}, {first: 153, second: 8}]
    m_IsActive: 1
  - class: Transform
    id: 6
    m_GameObject: 5
  - class: Rigidbody
    id: 7
    m_GameObject: 5
  - class: ConfigurableJoint
    id: 8
    m_GameObject: 5
    m_XMotion: 0
    m_AngularYMotion: 1
    m_AngularYLimit: {limit: 45, bounciness: 0, spring: 0, damper: 0}
    m_XDrive: {mode: 3, positionSpring: 100, positionDamper: 10, maximumForce: 50}
    m_TargetRotation: {x: 0, y: 0.6, z: 0, w: 0.8}
    m_RotationDriveMode: 1
    m_ConfiguredInWorldSpace: true
)";
} // namespace

TEST(JointAuthoringTest, CharacterAndConfigurableJointsBuildFromTheirFields)
{
    ObjectTest::StartClassRegistry();
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", kSixDofJointScene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    EXPECT_EQ(messages, "");

    const ContentTest::LoadedObjectFile mainData(data / "mainData");
    const CharacterJoint* limb = mainData.FindFirst<CharacterJoint>();
    const ConfigurableJoint* joint = mainData.FindFirst<ConfigurableJoint>();
    ASSERT_NE(limb, nullptr);
    ASSERT_NE(joint, nullptr);
    ASSERT_NE(limb->GetConnectedBody(), nullptr);
    // As with the hinge, the id is checked through the owner: body 7 belongs to the object that
    // carries the configurable joint.
    EXPECT_EQ(limb->GetConnectedBody()->GetGameObject(), joint->GetGameObject());
    EXPECT_EQ(limb->GetSwingAxis(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(limb->GetLowTwistLimit().limit, -45.0f);
    EXPECT_FLOAT_EQ(limb->GetLowTwistLimit().bounciness, 0.5f);
    EXPECT_FLOAT_EQ(limb->GetSwing1Limit().spring, 10.0f);
    // Left out: the reset values.
    EXPECT_FLOAT_EQ(limb->GetHighTwistLimit().limit, 70.0f);
    // The scene writes 0 for X and nothing for Y, so the two checks together separate an explicit
    // zero from a field left out, which reads 2.
    EXPECT_EQ(joint->GetXMotion(), 0);
    EXPECT_EQ(joint->GetYMotion(), 2);
    EXPECT_EQ(joint->GetAngularYMotion(), 1);
    EXPECT_FLOAT_EQ(joint->GetAngularYLimit().limit, 45.0f);
    EXPECT_EQ(joint->GetXDrive().mode, 3);
    EXPECT_FLOAT_EQ(joint->GetXDrive().maximumForce, 50.0f);
    EXPECT_FLOAT_EQ(joint->GetTargetRotation().y, 0.6f);
    EXPECT_EQ(joint->GetRotationDriveMode(), 1);
    EXPECT_TRUE(joint->GetConfiguredInWorldSpace());
    // Neither the projection angle nor the Y drive is in the scene, so this check and the next are
    // about defaults. The drive's default force is the largest finite float, unlike the infinite
    // break limits.
    EXPECT_FLOAT_EQ(joint->GetProjectionAngle(), 5.0f);
    EXPECT_EQ(joint->GetYDrive().maximumForce, std::numeric_limits<float>::max());
}

namespace
{
    // One row of the dump test: a scene to build and the pieces of text its dump must contain.
    struct JointDumpCase
    {
        const char* name;
        const char* scene;
        // Searched for as substrings in both dump forms, so each entry must be spelled the same
        // way in both and may leave out indentation.
        std::vector<std::string> lines;
    };

    // gtest appends this to the test's name, so the case names must be unique and hold only
    // letters, digits and underscores.
    std::string DumpCaseName(const ::testing::TestParamInfo<JointDumpCase>& info)
    {
        return info.param.name;
    }

    class JointDumpRoundTrip : public ::testing::TestWithParam<JointDumpCase>
    {
    protected:
        void SetUp() override { ObjectTest::StartClassRegistry(); }
        // gtest runs this even after a failed ASSERT in the test body, so the default tags and
        // layers are registered again before the next test whatever the outcome.
        void TearDown() override { RegisterDefaultTagsAndLayers(); }
    };

    // gtest prints a case as its name, not its bytes.
    void PrintTo(const JointDumpCase& c, std::ostream* out)
    {
        *out << c.name;
    }

    // Every joint kind, with its connected body, its records as maps and the break limits left out (infinite).
    const JointDumpCase kJointDumpCases[] = {
        {"HingeAndFixed",
         kJointScene,
         {"class: HingeJoint", "m_Motor: {targetVelocity: 90, force: 1000, freeSpin: 1}",
          "m_Limits: {min: -30, max: 60, minBounce: 0.25, maxBounce: 0.5}", "m_BreakTorque: .inf", "class: FixedJoint",
          "m_BreakTorque: 25"}},
        {"Spring", kSpringJointScene, {"class: SpringJoint", "m_MinDistance: 0.25", "m_MaxDistance: 2"}},
        {"CharacterAndConfigurable",
         kSixDofJointScene,
         {"class: CharacterJoint", "m_LowTwistLimit: {limit: -45, bounciness: 0.5, spring: 0, damper: 0}",
          "class: ConfigurableJoint", "m_XDrive: {mode: 3, positionSpring: 100, positionDamper: 10, maximumForce: 50}",
          "m_ConfiguredInWorldSpace: true"}},
    };
} // namespace

// Builds the scene to bytes, dumps those bytes to text, builds the text alone and compares the
// bytes. The comparison also covers fields that the case's lines do not mention.
TEST_P(JointDumpRoundTrip, TheBuiltSceneDumpsInBothFormsAndBuildsBackToTheSameBytes)
{
    TemporaryFolder sources;
    TemporaryFolder data;
    ContentTest::WriteTree(
        sources, {{"ProjectSettings.yaml", ContentTest::kOneSceneSettings}, {"Scene.yaml", GetParam().scene}});
    std::string messages;
    ASSERT_TRUE(ContentTest::BuildData(sources, data, messages)) << messages;
    const std::vector<uint8_t> built = ContentTest::ReadBytes(data / "mainData");
    // An empty result would leave nothing to dump or compare, so the test stops before the loop.
    ASSERT_FALSE(built.empty());

    ClassCatalog catalog;
    // Both forms start from the same built bytes, so a failure in one form does not affect the
    // input of the other.
    for (const DumpForm form : {DumpForm::Flat, DumpForm::HandWritten})
    {
        // Adds the form to each failure message inside the loop, which otherwise would not say
        // which pass failed.
        SCOPED_TRACE(form == DumpForm::Flat ? "flat" : "hand-written");
        // A fresh collector for each form keeps the emptiness check below from seeing messages of
        // the pass before.
        BuildDiagnostics diagnostics;
        std::string text;
        ASSERT_TRUE(DumpObjectFile(built, data / "mainData", catalog, diagnostics, text, form))
            << diagnostics.FormatAll();
        EXPECT_EQ(diagnostics.FormatAll(), "");
        for (const std::string& line : GetParam().lines)
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        std::vector<uint8_t> rebuilt;
        ASSERT_TRUE(BuildSingleObjectFileFromText(text, "dump.yaml", catalog, diagnostics, rebuilt))
            << diagnostics.FormatAll();
        // Vector equality compares length and content. The dump is printed on failure, since the
        // bytes alone would be hard to read.
        EXPECT_EQ(rebuilt, built) << text;
    }
}

// DumpCaseName makes the instances end in readable names such as /Spring instead of an index.
INSTANTIATE_TEST_SUITE_P(Joints, JointDumpRoundTrip, ::testing::ValuesIn(kJointDumpCases), DumpCaseName);

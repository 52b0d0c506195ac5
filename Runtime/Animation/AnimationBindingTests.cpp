/*
 * Checks the path from a clip's curve to the value it writes: key hashes and packed kind words
 * first, then material attribute parsing and field lookup on a real camera, then whole rebuilds
 * over one or two states, and finally sampling. The fixture builds a small transform tree with one
 * camera and installs a notification manager, through which a binding set learns of destroyed
 * objects. Tests fill their clips before Rebuild, because states receive the addresses of curves
 * inside the clips.
 */
#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Animation/AnimationBindingSet.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationCurveTestSupport.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationTestSupport.h"
#include "Runtime/Animation/SampleAnimation.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ObjectTest::LogRecorder;

namespace
{
    constexpr int32_t kTransform = 4;
    constexpr int32_t kCamera = 20;
    // Each key is time, value and two slopes, so the value equals the time from 0 to 2. Two keys
    // are also the fewest with which Rebuild assigns a curve to a state.
    const AnimationCurve kRamp = CurveTest::MakeCurve({{0.0f, 0.0f, 1.0f, 1.0f}, {2.0f, 2.0f, 1.0f, 1.0f}});

    class AnimationBindingTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            m_Notifications = ObjectTest::Create<NotificationManager>(NotificationManager::kClassID);
            SetGameManager(ManagerSlot::kNotificationManager, m_Notifications);
            // Paths in the tests run from Root: "Arm", "Arm/Hand" and "Leg", with the empty path
            // for Root itself. Arm carries the only camera, so a camera curve on another path
            // finds nothing.
            m_Root = &m_Hierarchy.Node("Root");
            m_Arm = &m_Hierarchy.Node("Arm", m_Root);
            m_Hand = &m_Hierarchy.Node("Hand", m_Arm);
            m_Leg = &m_Hierarchy.Node("Leg", m_Root);
            m_Camera = ObjectTest::Create<Camera>(Camera::kClassID);
            m_Camera->Reset();
            m_Arm->GetGameObject()->AddComponentInternal(m_Camera);
        }
        void TearDown() override
        {
            // Runs after the test body, when the local states and binding sets that pointed into
            // these clips are gone.
            for (AnimationClip* clip : m_Clips)
                DestroyObjectImmediate(clip);
        }

        AnimationClip& NewClip()
        {
            m_Clips.push_back(ObjectTest::Create<AnimationClip>(AnimationClip::kClassID));
            return *m_Clips.back();
        }

        NotificationManager* m_Notifications = nullptr;
        AnimationTest::Hierarchy m_Hierarchy;
        Transform* m_Root = nullptr;
        Transform* m_Arm = nullptr;
        Transform* m_Hand = nullptr;
        Transform* m_Leg = nullptr;
        Camera* m_Camera = nullptr;
        std::vector<AnimationClip*> m_Clips;
    };
} // namespace

TEST(AnimationBindingHash, IsTheXorOfBothNameHashesAndTheClass)
{
    // ELF hashes of one-letter names are the letters themselves.
    EXPECT_EQ(CurveBindingKey::ComputeBindingHash("a", "b", 4), (97u ^ 98u ^ 4u));
    // Equal names cancel out in the xor, so this and the two cases after it would give 0, 1 and 0;
    // each comes out as 2. Zero has to stay free, since the binding set reads a cached hash of 0
    // as not yet computed.
    EXPECT_EQ(CurveBindingKey::ComputeBindingHash("", "", 0), 2u) << "0 is never a hash";
    EXPECT_EQ(CurveBindingKey::ComputeBindingHash("", "", 1), 2u) << "nor is 1";
    EXPECT_EQ(CurveBindingKey::ComputeBindingHash("a", "a", 0), 2u);
    const CurveBindingKey scripted("Arm", "speed", 114, 77);
    EXPECT_EQ(scripted.hash, CurveBindingKey::ComputeBindingHash("Arm", "speed", 114)) << "the script is not hashed";
    EXPECT_FALSE(scripted == CurveBindingKey("Arm", "speed", 114, 78)) << "but it tells keys apart";
}

TEST(AnimationBindingKind, WordCarriesKindPropertyAndChannel)
{
    // The kind takes bits 0 to 3, the property starts at bit 4 and the channel at bit 28: here 7 |
    // 0x123450 | 0x30000000, which is 0x30123457.
    EXPECT_EQ(MakeBindingKindWord(7, 0x12345, 3), 7u | (0x12345u << 4) | (3u << 28));
    EXPECT_EQ(BindingKindOf(MakeBindingKindWord(9, 5, 2)), 9u);
}

TEST(AnimationBindingMaterial, AttributesNameASlotAPropertyAndAChannel)
{
    struct Case
    {
        const char* attribute;
        bool binds;
        int32_t slot;
        const char* property;
        uint32_t kind;
        uint32_t channel;
    };
    // An optional bracketed number with a dot picks the slot, 0 without it. Color channels count 0
    // to 3 under either spelling, rgba or xyzw; texture scale x and y take channels 0 and 1,
    // offset x and y take 2 and 3. The huge slot number is 2 to the power 32 plus 2, which would
    // turn into slot 2 if it were cut to 32 bits, so it has to be refused.
    const Case cases[] = {
        {"[2]._Color.a", true, 2, "_Color", kBindMaterialColor, 3},
        {"_Color.w", true, 0, "_Color", kBindMaterialColor, 3},
        {"_Color.b", true, 0, "_Color", kBindMaterialColor, 2},
        {"_Color.z", true, 0, "_Color", kBindMaterialColor, 2},
        {"_Color.g", true, 0, "_Color", kBindMaterialColor, 1},
        {"_Color.y", true, 0, "_Color", kBindMaterialColor, 1},
        {"_Color.x", true, 0, "_Color", kBindMaterialColor, 0},
        {"_Color.r", true, 0, "_Color", kBindMaterialColor, 0},
        {"_MainTex.rotation", true, 0, "_MainTex", kBindMaterialTextureRotation, 0},
        {"_MainTex.offset.x", true, 0, "_MainTex", kBindMaterialTextureScaleOffset, 2},
        {"_MainTex.offset.y", true, 0, "_MainTex", kBindMaterialTextureScaleOffset, 3},
        {"_MainTex.scale.x", true, 0, "_MainTex", kBindMaterialTextureScaleOffset, 0},
        {"[1]._MainTex.scale.y", true, 1, "_MainTex", kBindMaterialTextureScaleOffset, 1},
        {"_Glossy", true, 0, "_Glossy", kBindMaterialFloat, 0},
        {"[12]._Glossy", true, 12, "_Glossy", kBindMaterialFloat, 0},
        {"[2]_Color", false, 0, "", 0, 0},
        {"[2]", false, 0, "", 0, 0},
        {"[]._Color.a", false, 0, "", 0, 0},
        {"[x]._Color.a", false, 0, "", 0, 0},
        {"[4294967298]._Color.a", false, 0, "", 0, 0},
        {"_Color.q", false, 0, "", 0, 0},
        {"_Color.", false, 0, "", 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that an attribute without brackets passes only if the parser writes 0
        // itself.
        int32_t slot = -1;
        uint32_t word = 0;
        const bool binds = ParseMaterialBinding(c.attribute, slot, word);
        EXPECT_EQ(binds, c.binds) << c.attribute;
        if (!binds || !c.binds)
            continue;
        EXPECT_EQ(slot, c.slot) << c.attribute;
        EXPECT_EQ(word, MakeBindingKindWord(c.kind, uint32_t(FastPropertyName(c.property).index), c.channel))
            << c.attribute;
    }
}

TEST_F(AnimationBindingTest, FieldsBindByTypeTreeOffsetWhenFloatOrBool)
{
    struct Case
    {
        const char* attribute;
        uint32_t kind;
    };
    // A dotted name reaches a member of a nested field, as the viewport row shows, yet binds only
    // if it ends in a float or a bool; the culling mask bits do not.
    const Case cases[] = {
        {"field of view", kBindFloat},
        {"m_Depth", kBindFloat},
        {"orthographic", kBindBool},
        {"m_Enabled", kBindBool},
        {"m_CullingMask.m_Bits", kBindNone},
        {"m_NoSuchField", kBindNone},
        {"m_NormalizedViewPortRect.x", kBindFloat},
    };
    LogRecorder log;
    for (const Case& c : cases)
    {
        BoundCurve bound;
        // The component is given directly, so only the attribute is looked up; BindCurve further
        // down starts from the root and finds the component by path first.
        const bool resolved = ResolveBindingTarget(kCamera, *m_Camera, c.attribute, bound);
        EXPECT_EQ(resolved, c.kind != kBindNone) << c.attribute;
        if (resolved)
        {
            EXPECT_EQ(bound.kind, c.kind) << c.attribute;
        }
    }
    EXPECT_EQ(log.Count(), 0u) << "what does not bind is dropped silently";

    BoundCurve fov;
    ASSERT_TRUE(BindCurve(CurveBindingKey("Arm", "field of view", kCamera, 0), *m_Root, fov));
    *static_cast<float*>(fov.target) = 33.0f;
    EXPECT_EQ(m_Camera->GetFov(), 33.0f) << "the offset lands on the field itself";
    EXPECT_EQ(fov.targetObject, m_Camera);

    BoundCurve none;
    EXPECT_FALSE(BindCurve(CurveBindingKey("Arm", "speed", 114, 0), *m_Root, none)) << "no script component here";
    EXPECT_FALSE(BindCurve(CurveBindingKey("Leg", "field of view", kCamera, 0), *m_Root, none)) << "no camera there";
    BoundCurve position;
    ASSERT_TRUE(BindCurve(CurveBindingKey("", "m_LocalPosition", kTransform, 0), *m_Root, position));
    EXPECT_EQ(position.kind, kBindLocalPosition);
    EXPECT_EQ(position.targetObject, m_Root);
}

TEST_F(AnimationBindingTest, StatesShareBindingsAndSkipWhatDoesNotResolve)
{
    // Rebuild visits the Arm rotation, Nowhere position, Hand scale and camera field, then from
    // the second clip the Leg position; the second camera key is a duplicate. Nowhere drops out,
    // which leaves 0 for the rotation, 1 for the scale, 2 for the camera field and 3 for the Leg.
    AnimationClip& walk = NewClip();
    walk.SetCurve("Arm", kTransform, 0, "m_LocalRotation.x", &kRamp);
    walk.SetCurve("Arm", kCamera, 0, "field of view", &kRamp);
    walk.SetCurve("Nowhere", kTransform, 0, "m_LocalPosition.x", &kRamp);
    const AnimationCurve single = CurveTest::MakeCurve({{0.0f, 1.0f, 0.0f, 0.0f}});
    walk.SetCurve("Arm/Hand", kTransform, 0, "m_LocalScale.x", &single);
    AnimationClip& wave = NewClip();
    wave.SetCurve("Arm", kCamera, 0, "field of view", &kRamp);
    wave.SetCurve("Leg", kTransform, 0, "m_LocalPosition.y", &kRamp);

    AnimationState first;
    first.Init("Walk", &walk, 0.0, 2, false);
    AnimationState second;
    second.Init("Wave", &wave, 0.0, 2, false);
    AnimationBindingSet bindings;
    LogRecorder log;
    bindings.Rebuild(*m_Root, {&first, &second});
    EXPECT_EQ(log.Count(), 0u) << "a path that is not there is no error";
    EXPECT_FALSE(bindings.NeedsRebind());

    ASSERT_EQ(bindings.GetBoundCurves().size(), 4u) << "rotation, camera field, hand scale, leg position";
    const int32_t fov = bindings.FindBinding(CurveBindingKey("Arm", "field of view", kCamera, 0));
    ASSERT_GE(fov, 0);
    EXPECT_EQ(first.GetCurve(size_t(fov)), &walk.GetFloatCurves()[0].curve);
    EXPECT_EQ(second.GetCurve(size_t(fov)), &wave.GetFloatCurves()[0].curve) << "one index for both states";
    EXPECT_EQ(bindings.FindBinding(CurveBindingKey("Nowhere", "m_LocalPosition", kTransform, 0)), -1);
    EXPECT_EQ(bindings.FindBinding(CurveBindingKey("Arm/Hand", "m_LocalScale", kTransform, 0)), 1)
        << "dense indices in first-seen order once the missing path dropped out";
    const int32_t scale = bindings.FindBinding(CurveBindingKey("Arm/Hand", "m_LocalScale", kTransform, 0));
    EXPECT_EQ(first.GetCurve(size_t(scale)), nullptr) << "a one-key curve names its target but is never assigned";

    // The scale bit is set although its curve has a single key: the mask follows the bindings, not
    // the curves that states receive.
    EXPECT_EQ(bindings.GetAnimatedTransformMask(), 1u | 2u | 8u);
    EXPECT_EQ(bindings.GetTransformsToNotify(), (std::vector<Transform*>{m_Arm, m_Leg}))
        << "the hand lies below the bound arm";
}

TEST_F(AnimationBindingTest, AFloatCurveNamingATransformChannelDrivesNothing)
{
    // Only a file can hold one: SetCurve files transform channels as vector and rotation curves.
    AnimationClip& clip = NewClip();
    clip.SetCurve("Arm", kTransform, 0, "m_LocalPosition.x", &kRamp);
    FloatCurve stray;
    stray.path = "Leg";
    stray.classID = kTransform;
    stray.attribute = "m_LocalRotation";
    // Two keys, so it is not the key count that keeps this curve out.
    stray.curve = kRamp;
    clip.GetFloatCurves().push_back(stray);
    // This one has the key of the real position curve. Floats are visited last, so without the
    // filter its address would replace the vector curve at index 0.
    stray.path = "Arm";
    stray.attribute = "m_LocalPosition";
    clip.GetFloatCurves().push_back(stray);

    AnimationState state;
    state.Init("Walk", &clip, 0.0, 2, false);
    AnimationBindingSet bindings;
    bindings.Rebuild(*m_Root, {&state});
    ASSERT_EQ(bindings.GetBoundCurves().size(), 1u) << "the float curves bind no transform channel";
    EXPECT_EQ(bindings.FindBinding(CurveBindingKey("Leg", "m_LocalRotation", kTransform, 0)), -1);
    EXPECT_EQ(state.GetCurve(0), &clip.GetPositionCurves()[0].curve) << "the position binding keeps its own curve";
}

TEST_F(AnimationBindingTest, MixingTransformsKeepStatesOffOtherTransforms)
{
    AnimationClip& walk = NewClip();
    walk.SetCurve("Arm", kTransform, 0, "m_LocalPosition.x", &kRamp);
    walk.SetCurve("Leg", kTransform, 0, "m_LocalPosition.x", &kRamp);
    walk.SetCurve("Leg", kCamera, 0, "m_Depth", &kRamp);
    AnimationState state;
    state.Init("Walk", &walk, 0.0, 2, false);
    // Added before Rebuild, which consults the mixing transforms while it hands out curves; added
    // later, it would need another Rebuild.
    state.AddMixingTransform(*m_Arm, true);
    AnimationBindingSet bindings;
    bindings.Rebuild(*m_Root, {&state});
    EXPECT_NE(state.GetCurve(size_t(bindings.FindBinding(CurveBindingKey("Arm", "m_LocalPosition", kTransform, 0)))),
              nullptr);
    // The Leg position is still bound, so the index is valid; only this state's entry is null.
    EXPECT_EQ(state.GetCurve(size_t(bindings.FindBinding(CurveBindingKey("Leg", "m_LocalPosition", kTransform, 0)))),
              nullptr);
}

TEST_F(AnimationBindingTest, DestroyingABoundComponentClearsTheBindingsAtOnce)
{
    AnimationClip& walk = NewClip();
    walk.SetCurve("Arm", kCamera, 0, "field of view", &kRamp);
    walk.SetCurve("Leg", kTransform, 0, "m_LocalPosition.x", &kRamp);
    AnimationState state;
    state.Init("Walk", &walk, 0.0, 2, false);
    AnimationBindingSet bindings;
    bindings.Rebuild(*m_Root, {&state});
    // The Leg takes index 0 though its curve was added last, because positions are visited before
    // floats.
    ASSERT_EQ(bindings.GetBoundCurves().size(), 2u);
    EXPECT_EQ(m_Notifications->GetRegistrationCount(kDestroyedComponentNotification, m_Camera->GetInstanceID()), 1u);

    ASSERT_TRUE(DestroyObjectOrComponent(m_Camera));
    EXPECT_TRUE(bindings.GetBoundCurves().empty()) << "no pointer into the dead camera survives";
    EXPECT_TRUE(bindings.NeedsRebind());
    // The leg is alive, yet Clear removes the watches of the whole set, not just the one on the
    // camera.
    EXPECT_EQ(m_Notifications->GetRegistrationCount(kDestroyedComponentNotification, m_Leg->GetInstanceID()), 0u);

    // The clip still holds the camera curve; its key now fails to bind and is left out.
    bindings.Rebuild(*m_Root, {&state});
    ASSERT_EQ(bindings.GetBoundCurves().size(), 1u) << "the next rebuild goes on without it";
    EXPECT_EQ(bindings.GetBoundCurves()[0].targetObject, m_Leg);
}

TEST_F(AnimationBindingTest, SamplingWritesFloatsAndBoolsOfComponents)
{
    AnimationClip& clip = NewClip();
    clip.SetCurve("Arm", kCamera, 0, "field of view", &kRamp);
    const AnimationCurve offOn = CurveTest::MakeCurve({{0.0f, 0.0f, 0.0f, 0.0f}, {2.0f, 1.0f, 0.0f, 0.0f}});
    clip.SetCurve("Arm", kCamera, 0, "orthographic", &offOn);
    // No binding set is built by hand here. At 1.5 the ramp gives 1.5, and the second curve lies
    // between its key values 0 and 1, far enough from 0 to read as true.
    SampleAnimation(*m_Root->GetGameObject(), clip, 1.5f, 1);
    EXPECT_NEAR(m_Camera->GetFov(), 1.5f, 1e-5f);
    EXPECT_TRUE(m_Camera->GetOrthographic());
    // A second sample shows that a bool already true is written back to false.
    SampleAnimation(*m_Root->GetGameObject(), clip, 0.0f, 1);
    EXPECT_FALSE(m_Camera->GetOrthographic()) << "0 is false, anything beyond a thousandth is true";
}

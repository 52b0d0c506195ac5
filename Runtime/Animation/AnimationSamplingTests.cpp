/*
 * Checks what sampling writes to the root transform when several states play at once. Each test
 * adds clips through the fixture, sets layer, weight and blend mode on the resulting states, calls
 * SampleNow once and compares the transform with a value worked out by hand. The cases cover
 * layers, normalised weights, rotations of opposite sign, additive states, negligible weights and
 * properties that no enabled state drives.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using AnimationTest::ComponentFixture;
using AnimationTest::LineClip;

namespace
{
    class AnimationSamplingTest : public ComponentFixture
    {
    protected:
        /// A state of a clip that holds the attribute at the value, on the layer with the weight, enabled.
        AnimationState& Playing(const char* name, float value, int32_t layer, float weight,
                                const char* attribute = "m_LocalPosition.x")
        {
            // Start and end value are the same, so the curve is flat and the result depends on the
            // weights, not on the time sampled.
            Add(LineClip(name, value, value, 1.0f, attribute));
            AnimationState* state = m_Animation->GetState(name);
            state->SetLayer(layer);
            state->SetEnabled(true);
            state->SetWeight(weight);
            return *state;
        }
    };

    struct BlendState
    {
        const char* name;
        float value;
        int32_t layer;
        float weight;
        const char* attribute;
    };
    struct BlendCase
    {
        const char* what;
        std::vector<BlendState> states;
        float expectedX;
    };
} // namespace

TEST_F(AnimationSamplingTest, LayerWeightsTable)
{
    const char* x = "m_LocalPosition.x";
    const char* scale = "m_LocalScale.y";
    // Expected values: a higher layer takes its weight first and the rest goes below, so 0.3 * 10
    // + 0.7 * 20 = 17. Equal weights on one layer average to (10 + 20) / 2 = 15. A lone weight of
    // 0.2 is normalised and gives the full 10. In the last row b's 5 goes to the scale and leaves
    // x at 15.
    const BlendCase cases[] = {
        {"layer 1 over layer 0, both weight 1", {{"a", 10, 1, 1, x}, {"b", 20, 0, 1, x}}, 10.0f},
        {"layer 1 at 0.3 over layer 0 at 1", {{"a", 10, 1, 0.3f, x}, {"b", 20, 0, 1, x}}, 17.0f},
        {"two of weight 1 on one layer", {{"a", 10, 0, 1, x}, {"b", 20, 0, 1, x}}, 15.0f},
        {"one state of weight 0.2 alone", {{"a", 10, 0, 0.2f, x}}, 10.0f},
        // Sorted c (layer 2), b (layer 1, drives the scale only), a (layer 1): a follows a state of its own layer,
        // so it joins c's group.
        {"layers 2, 1 (not driving), 1", {{"c", 10, 2, 1, x}, {"b", 5, 1, 1, scale}, {"a", 20, 1, 1, x}}, 15.0f},
    };
    for (const BlendCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The rows reuse state names, so each needs a fresh fixture. The order keeps calls paired:
        // this TearDown ends the SetUp before it, and the framework's own TearDown ends the last
        // one.
        TearDown();
        SetUp();
        for (const BlendState& s : c.states)
            Playing(s.name, s.value, s.layer, s.weight, s.attribute);
        m_Animation->SampleNow();
        EXPECT_NEAR(X(), c.expectedX, 1e-4f);
    }
}

TEST_F(AnimationSamplingTest, OppositeQuaternionsBlendToTheRotationNotToZero)
{
    // The square root of one half, so y = w = h is a turn of 90 degrees about y. Negating all four
    // components describes the same rotation, yet a plain average of the two would be zero.
    const float h = 0.70710678f;
    for (const auto& [name, sign] : {std::pair{"plus", 1.0f}, std::pair{"minus", -1.0f}})
    {
        auto* clip = ObjectTest::Create<AnimationClip>(AnimationClip::kClassID);
        clip->SetName(name);
        const float components[4] = {0.0f, h * sign, 0.0f, h * sign};
        const char* attributes[4] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z",
                                     "m_LocalRotation.w"};
        for (int i = 0; i < 4; ++i)
        {
            const AnimationCurve curve =
                CurveTest::MakeCurve({{0.0f, components[i], 0, 0}, {1.0f, components[i], 0, 0}});
            clip->SetCurve("", AnimationTest::kTransformClassID, 0, attributes[i], &curve);
        }
        Add(clip);
        AnimationState* state = m_Animation->GetState(name);
        state->SetEnabled(true);
        state->SetWeight(1.0f);
    }
    m_Animation->SampleNow();
    const Quaternionf q = m_Root->GetLocalRotation();
    // Either sign of the quaternion is a correct result, hence the absolute values. The product y
    // * w is 0.5 for both signs, but would be negative if only one component had flipped.
    EXPECT_NEAR(std::fabs(q.y), h, 1e-4f);
    EXPECT_NEAR(std::fabs(q.w), h, 1e-4f);
    EXPECT_NEAR(q.y * q.w, 0.5f, 1e-4f) << "one rotation, not a blend towards zero";
}

TEST_F(AnimationSamplingTest, AnAdditiveStateOfWeightTwoActsAsWeightOneOnTopOfTheBlend)
{
    Playing("base", 10.0f, 0, 1.0f);
    Add(LineClip("nudge", 0.0f, 5.0f));
    AnimationState* nudge = m_Animation->GetState("nudge");
    nudge->SetBlendMode(AnimationBlendMode::Additive);
    nudge->SetEnabled(true);
    nudge->SetWeight(2.0f);
    // At time 1 the curve has gone from 0 to 5. Applied with weight 2 it would add 10 and give 20
    // instead of 15.
    nudge->SetTime(1.0);
    m_Animation->SampleNow();
    EXPECT_NEAR(X(), 15.0f, 1e-4f) << "the blend's 10 plus the curve's change since its first key";
}

TEST_F(AnimationSamplingTest, ThirtyThreeStatesTakeTheGeneralPathAndDropNegligibleWeights)
{
    for (int i = 0; i < 32; ++i)
        Playing(("s" + std::to_string(100 + i)).c_str(), 10.0f, 0, 1.0f);
    // Normalised 0.0002 / 32.0002, below 0.0001: left out on the general path (the fast path would add 6.25).
    Playing("tiny", 1.0e6f, 0, 0.0002f);
    m_Animation->SampleNow();
    EXPECT_NEAR(X(), 10.0f, 1e-3f);
}

TEST_F(AnimationSamplingTest, ATargetNoPlayingStateDrivesKeepsItsValue)
{
    Playing("walk", 3.0f, 0, 1.0f);
    AnimationState& grow = Playing("grow", 9.0f, 0, 1.0f, "m_LocalScale.x");
    grow.SetEnabled(false);
    // Set after the states are added and different from the disabled curve's 9, so a write from
    // that state would show.
    m_Root->SetLocalScale(Vector3f(7.0f, 7.0f, 7.0f));
    m_Animation->SampleNow();
    EXPECT_NEAR(X(), 3.0f, 1e-4f);
    EXPECT_EQ(m_Root->GetLocalScale(), Vector3f(7.0f, 7.0f, 7.0f));
}

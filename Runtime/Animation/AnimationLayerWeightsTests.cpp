/*
 * Checks the layer weights against values worked out by hand, then the sort order and the small
 * value helpers. States builds real AnimationState objects from short setups and hands out the
 * pointer array that the weight functions take. The functions rely on the order of that array and
 * nothing here sorts it for them, so the setups list the highest layer first.
 */
#include "Runtime/Animation/AnimationLayerWeights.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace
{
    // Any non-null pointer stands for "has a clip" or "drives the curve": the routines never look inside.
    AnimationClip* const kClip = reinterpret_cast<AnimationClip*>(0x10);
    // Only its address is used, as the mark of a driven curve; the value plays no part.
    const int kCurveRecord = 0;

    // The cases fill these fields by position, so their order matters: {0.5f, 2, false} is a
    // disabled state on layer 2. Fields left out make a state that takes part if its weight is
    // high enough.
    struct StateSetup
    {
        float weight;
        int32_t layer;
        bool enabled = true;
        AnimationBlendMode blendMode = AnimationBlendMode::Blend;
        bool drivesCurve = true;
        bool hasClip = true;
    };

    // Owns the states and keeps a parallel array of raw pointers to them. The states live on the
    // heap, so the pointers stay valid while both vectors grow, and they last as long as this
    // object.
    class States
    {
    public:
        explicit States(const std::vector<StateSetup>& setups)
        {
            for (const StateSetup& setup : setups)
            {
                auto state = std::make_unique<AnimationState>();
                state->SetWeight(setup.weight);
                state->SetLayer(setup.layer);
                state->SetEnabled(setup.enabled);
                state->SetBlendMode(setup.blendMode);
                // The length of 2 has no bearing on the weights.
                state->SetClip(setup.hasClip ? kClip : nullptr, 2.0f);
                // The component binds two curves; these states drive curve 1 or nothing.
                state->SetCurves({nullptr, setup.drivesCurve ? &kCurveRecord : nullptr});
                m_Pointers.push_back(state.get());
                m_States.push_back(std::move(state));
            }
        }
        AnimationState* const* data() const { return m_Pointers.data(); }
        int32_t count() const { return static_cast<int32_t>(m_Pointers.size()); }

    private:
        std::vector<std::unique_ptr<AnimationState>> m_States;
        std::vector<AnimationState*> m_Pointers;
    };

    // One expected weight for each state, and the factor the function must return.
    struct WeightCase
    {
        const char* label;
        std::vector<StateSetup> states;
        std::vector<float> weights;
        float normalization;
    };
} // namespace

TEST(AnimationLayerWeights, UpperLayersTakeTheirShareFirst)
{
    // A lone state of 0.4 is scaled up by 1 / 0.4 = 2.5, which is why that factor recurs where the
    // upper state drops out. Two top states of 1 sum to 2 and get half each. Half used on top
    // leaves 0.5, split into 0.125 and 0.375 for weights of 0.25 and 0.75.
    const WeightCase cases[] = {
        {"one state of 0.5 alone is normalised to 1", {{0.5f, 0}}, {1.0f}, 2.0f},
        {"layer 2 at 0.7 over layer 1 at 1", {{0.7f, 2}, {1.0f, 1}}, {0.7f, 0.3f}, 1.0f},
        {"two top-layer states of 1 share, lower layers get nothing",
         {{1.0f, 3}, {1.0f, 3}, {1.0f, 1}},
         {0.5f, 0.5f, 0.0f},
         1.0f},
        {"a lower layer splits what is left in proportion",
         {{0.5f, 2}, {0.25f, 1}, {0.75f, 1}},
         {0.5f, 0.125f, 0.375f},
         1.0f},
        {"weight 0.00005 does not take part", {{0.00005f, 2}, {0.4f, 1}}, {0.0f, 1.0f}, 2.5f},
        {"a disabled state does not take part", {{0.5f, 2, false}, {0.4f, 1}}, {0.0f, 1.0f}, 2.5f},
        {"an additive state does not take part",
         {{0.5f, 2, true, AnimationBlendMode::Additive}, {0.4f, 1}},
         {0.0f, 1.0f},
         2.5f},
        {"a state whose clip leaves the curve alone does not take part",
         {{0.5f, 2, true, AnimationBlendMode::Blend, false}, {0.4f, 1}},
         {0.0f, 1.0f},
         2.5f},
        {"a state without a clip does not take part",
         {{0.5f, 2, true, AnimationBlendMode::Blend, true, false}, {0.4f, 1}},
         {0.0f, 1.0f},
         2.5f},
        // The previous layer follows every state, so the third state joins the first one's group.
        {"layers 2, 1 (not taking part), 1", {{0.5f, 2}, {0.5f, 1, false}, {0.5f, 1}}, {0.5f, 0.0f, 0.5f}, 1.0f},
        {"nothing takes part", {{0.5f, 1, false}, {0.00001f, 0}}, {0.0f, 0.0f}, 0.0f},
    };
    for (const WeightCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        const States states(c.states);
        // No weight can come out as -1, so an entry the function failed to write would show.
        std::vector<float> weights(c.states.size(), -1.0f);
        // Curve 1 is the one the setups drive; curve 0 is bound to nothing in them.
        const float normalization = ComputeLayerBlendWeights(states.data(), states.count(), 1, weights.data());
        EXPECT_NEAR(normalization, c.normalization, 1e-5f);
        for (size_t i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(weights[i], c.weights[i], 1e-6f) << "state " << i;
    }
}

TEST(AnimationLayerWeights, AThirdLayerIsClampedOnceTheUpperOnesUseEverything)
{
    // 0.7 on top leaves 0.3; the middle layer's 1 takes it all; the bottom gets nothing.
    const States states({{0.7f, 3}, {1.0f, 2}, {1.0f, 1}});
    float weights[3];
    ComputeLayerBlendWeights(states.data(), states.count(), 1, weights);
    EXPECT_NEAR(weights[0], 0.7f, 1e-6f);
    EXPECT_NEAR(weights[1], 0.3f, 1e-6f);
    // Compared exactly: the middle layer's sum of 1 leaves a remainder of 0, and no rounding can
    // creep in from there.
    EXPECT_EQ(weights[2], 0.0f);
}

TEST(AnimationLayerWeights, ManyStatesUseHeapScratchAndGiveTheSameWeights)
{
    // 600 states need 2400 bytes of scratch per array, past what is kept on the stack.
    std::vector<StateSetup> setups;
    // Falling layers give each state a group of its own, with weights cycling from 0.25 to 0.256.
    for (int i = 0; i < 600; ++i)
        setups.push_back({0.25f + 0.001f * float(i % 7), 600 - i});
    const States states(setups);
    std::vector<float> weights(600);
    const float normalization = ComputeLayerBlendWeights(states.data(), states.count(), 1, weights.data());
    EXPECT_GT(normalization, 0.0f);
    // Each layer uses up about a quarter of what is left, so after 600 layers almost nothing
    // remains. The total is then already close to 1 and normalising barely changes the weights
    // checked next.
    EXPECT_NEAR(std::accumulate(weights.begin(), weights.end(), 0.0f), 1.0f, 1e-5f);
    EXPECT_NEAR(weights[0], 0.25f, 1e-6f) << "the top layer keeps its own weight";
    // The top layer leaves 0.75, of which the second state's 0.251 takes about 0.188.
    EXPECT_NEAR(weights[1], 0.75f * 0.251f, 1e-6f) << "the next takes its share of the rest";
}

TEST(AnimationLayerWeights, MaskedVariantPicksStatesByBit)
{
    // With bit 1 clear, state 1 drops out; state 2 is on its layer, so it opens no group of its own and shares
    // the top group with state 0.
    const States states({{0.7f, 2}, {1.0f, 1}, {0.5f, 1}});
    float weights[3];
    // States 0 and 2 together weigh 1.2, more than 1, so both are divided by 1.2: about 0.583 and
    // 0.417.
    ComputeMaskedLayerBlendWeights(states.data(), states.count(), 0b101u, weights);
    EXPECT_NEAR(weights[0], 0.7f / 1.2f, 1e-5f);
    EXPECT_EQ(weights[1], 0.0f) << "bit 1 is clear";
    EXPECT_NEAR(weights[2], 0.5f / 1.2f, 1e-5f);

    // All three picked: the lower layer gets what the top left.
    ComputeMaskedLayerBlendWeights(states.data(), states.count(), 0b111u, weights);
    // Now state 1 opens the second group and state 2 joins it. Their sum of 1.5 shares the
    // remaining 0.3, which gives 0.2 and 0.1.
    EXPECT_NEAR(weights[0], 0.7f, 1e-5f);
    EXPECT_NEAR(weights[1], 0.3f / 1.5f, 1e-5f);
    EXPECT_NEAR(weights[2], 0.3f * 0.5f / 1.5f, 1e-5f);

    // States from index 32 on never take part, whatever the mask.
    std::vector<StateSetup> setups(33, StateSetup{0.0f, 0, false});
    // The other 32 states are disabled, so this is the only one that could contribute; a result of
    // 0 shows that it was left out.
    setups[32] = {1.0f, 0};
    const States many(setups);
    std::vector<float> manyWeights(33, -1.0f);
    EXPECT_EQ(ComputeMaskedLayerBlendWeights(many.data(), many.count(), 0xFFFFFFFFu, manyWeights.data()), 0.0f);
    EXPECT_EQ(manyWeights[32], 0.0f);
}

TEST(AnimationLayerWeights, StatesSortHighestLayerFirstThenGreaterName)
{
    const auto make = [](int32_t layer, const char* name)
    {
        auto state = std::make_unique<AnimationState>();
        state->SetLayer(layer);
        state->SetName(name);
        return state;
    };
    // Owns the states in the order they were made. Only the raw pointers are sorted, so owned[1]
    // is still "a" on layer 1 at the end.
    std::vector<std::unique_ptr<AnimationState>> owned;
    owned.push_back(make(0, "walk"));
    owned.push_back(make(1, "a"));
    owned.push_back(make(1, "b"));
    owned.push_back(make(-1, "zz"));
    owned.push_back(make(0, "run"));
    std::vector<AnimationState*> states;
    for (auto& s : owned)
        states.push_back(s.get());
    std::sort(states.begin(), states.end(), CompareAnimationStateOrder);
    std::vector<std::string> order;
    for (AnimationState* s : states)
        order.push_back(std::to_string(s->GetLayer()) + ":" + s->GetName());
    // Layers compare as signed numbers, so -1 comes after 0, and "walk" precedes "run" because the
    // greater name goes first.
    EXPECT_EQ(order, (std::vector<std::string>{"1:b", "1:a", "0:walk", "0:run", "-1:zz"}));
    // std::sort requires that an element never sorts before itself.
    EXPECT_FALSE(CompareAnimationStateOrder(owned[1].get(), owned[1].get())) << "a strict order";
}

TEST(AnimationLayerWeights, SafeReciprocalAndNormalizedStateValues)
{
    EXPECT_EQ(SafeReciprocal(4.0f), 0.25f);
    // The limit itself still gives 0; just above it, 0.00011 gives about 9091.
    EXPECT_EQ(SafeReciprocal(0.0001f), 0.0f);
    EXPECT_EQ(SafeReciprocal(-2.0f), 0.0f);
    EXPECT_NEAR(SafeReciprocal(0.00011f), 1.0f / 0.00011f, 1e-2f);

    AnimationState state;
    state.SetClip(kClip, 2.5f);
    state.SetSpeed(5.0f);
    state.SetTime(3.75);
    // Speed and time are both divided by the clip length of 2.5: 5 / 2.5 = 2 and 3.75 / 2.5 = 1.5.
    // The time is not wrapped, so it may exceed 1.
    EXPECT_EQ(state.GetNormalizedSpeed(), 2.0f);
    EXPECT_EQ(state.GetNormalizedTime(), 1.5f);
    // Long times keep their precision until the division.
    state.SetTime(1.0e9 + 1.25);
    EXPECT_EQ(state.GetNormalizedTime(), static_cast<float>((1.0e9 + 1.25) / 2.5));
}

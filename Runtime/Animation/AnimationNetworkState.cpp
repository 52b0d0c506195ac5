/*
 * Packs the enabled flag, weight and time of an animation's states for a network view, with one
 * function for both writing and reading. The installer registers that function for the animation
 * class. The message carries neither names nor a count of the states, so both ends must hold the
 * same states in the same order.
 */
#include "Runtime/Animation/AnimationNetworkState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkView.h"

#include <vector>

namespace
{
    constexpr float kAnimationNetworkDelta = 0.01f;

    struct AnimationNetworkValues
    {
        bool enabled;
        float weight;
        float time;
    };

    bool SerializeAnimationState(Fenra::Component& observed, BitStreamPacker& packer, const NetworkMessageInfo&)
    {
        Animation& animation = static_cast<Animation&>(observed);
        const std::vector<AnimationState*>& states = animation.GetStates();
        std::vector<AnimationNetworkValues> values;
        values.reserve(states.size());
        for (AnimationState* state : states)
        {
            // Starts from the state's present values in both directions. A reading packer replaces
            // them in this copy, and the state itself stays untouched until the message has been
            // read to its end.
            AnimationNetworkValues v{state->GetEnabled(), state->GetWeight(), static_cast<float>(state->GetTime())};
            packer.SerializeBool(v.enabled);
            packer.SerializeFloat(v.weight, kAnimationNetworkDelta);
            packer.SerializeFloat(v.time, kAnimationNetworkDelta);
            values.push_back(v);
        }
        // Applied only when the whole message was read.
        if (packer.IsReading() && packer.IsOk())
        {
            for (size_t i = 0; i < states.size(); ++i)
            {
                states[i]->SetEnabled(values[i].enabled);
                states[i]->SetWeight(values[i].weight);
                states[i]->SetTime(values[i].time);
            }
        }
        return packer.HasWrittenData();
    }
} // namespace

void InstallAnimationNetworkState()
{
    SetObservedStateSerializer(Animation::kClassID, &SerializeAnimationState);
}

/*
 * Sends two animation states through a network view and reads them back into the same component.
 * The values are changed in between, so the old ones must come from the stream.
 */
#include "Runtime/Animation/AnimationNetworkState.h"

#include "Runtime/Animation/AnimationComponentTestSupport.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Network/NetworkView.h"

#include <gtest/gtest.h>

namespace
{
    class AnimationNetworkStateTest : public AnimationTest::ComponentFixture
    {
    protected:
        void SetUp() override
        {
            ComponentFixture::SetUp();
            // The engine's start-up installs it with the class's other post-initialisation.
            InstallAnimationNetworkState();
        }
    };
} // namespace

TEST_F(AnimationNetworkStateTest, EachStatesFlagWeightAndTimeTravelInStateOrder)
{
    AddLine("walk", 0.0f, 1.0f);
    AddLine("run", 0.0f, 2.0f);
    auto* view = static_cast<NetworkView*>(AddComponent(*m_Root->GetGameObject(), NetworkView::kClassID));
    view->SetObserved(m_Animation);
    view->SetStateSynchronization(NetworkStateSynchronization::kUnreliable);
    AnimationState* walk = m_Animation->GetState("walk");
    AnimationState* run = m_Animation->GetState("run");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(run, nullptr);
    walk->SetEnabled(true);
    walk->SetWeight(0.5f);
    walk->SetTime(0.25);
    run->SetEnabled(false);
    run->SetWeight(0.0f);
    run->SetTime(1.5);

    NetworkKit::BitStream stream;
    ASSERT_TRUE(view->WriteState(stream, nullptr, nullptr, 127));
    // The header takes 96 bits. Two states of 65 bits each, one for the flag and 32 each for
    // weight and time, bring the total to 226.
    const size_t headerBits = (1 + 8 + 1) * 8 + 16;
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), headerBits + 2 * (1 + 32 + 32));

    // Both flags and walk's weight and time now differ from what was written, so a read that
    // applied nothing would fail.
    walk->SetEnabled(false);
    walk->SetWeight(1.0f);
    walk->SetTime(0.0);
    run->SetEnabled(true);
    // Receiving starts at the first state's values, so the header is skipped first.
    stream.IgnoreBits(headerBits);
    view->ReceiveState(stream, NetworkMessageInfo{}, 127);
    EXPECT_TRUE(walk->GetEnabled());
    EXPECT_EQ(walk->GetWeight(), 0.5f);
    EXPECT_EQ(walk->GetTime(), 0.25);
    EXPECT_FALSE(run->GetEnabled());
    EXPECT_EQ(run->GetTime(), 1.5);
}

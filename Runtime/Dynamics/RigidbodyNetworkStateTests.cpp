/*
 * Sends a body's state through one network view into a bit stream and has a second view apply it
 * to another body, with no network in between. The stream is first replayed four bytes short and
 * then whole. The order matters: the receiving body still sits at the origin for the short copy,
 * so a partial write would show.
 */
#include "Runtime/Dynamics/RigidbodyNetworkState.h"

#include "Runtime/Dynamics/PhysicsTestSupport.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/NetworkView.h"

#include <gtest/gtest.h>

namespace
{
    class RigidbodyNetworkStateTest : public PhysicsTest::World
    {
    protected:
        NetworkView* ObservingView(Fenra::GameObject& gameObject, Rigidbody* body)
        {
            auto* view = static_cast<NetworkView*>(AddComponent(gameObject, NetworkView::kClassID));
            view->SetObserved(body);
            view->SetStateSynchronization(NetworkStateSynchronization::kUnreliable);
            return view;
        }
    };
} // namespace

TEST_F(RigidbodyNetworkStateTest, ABodysPoseAndVelocitiesTravelAndATruncatedStateMovesNothing)
{
    Fenra::GameObject& sender = NewObject("Sender");
    Rigidbody* sent = Add<Rigidbody>(sender);
    Fenra::GameObject& receiver = NewObject("Receiver");
    Rigidbody* received = Add<Rigidbody>(receiver);
    NetworkView* senderView = ObservingView(sender, sent);
    NetworkView* receiverView = ObservingView(receiver, received);

    sent->SetPosition(Vector3f(1, 2, 3));
    sent->SetRotation(Quaternionf(0, 0.6f, 0, 0.8f));
    sent->SetVelocity(Vector3f(4, 5, 6));
    sent->SetAngularVelocity(Vector3f(0.5f, 0, -0.5f));
    NetworkKit::BitStream stream;
    ASSERT_TRUE(senderView->WriteState(stream, nullptr, nullptr, 127));
    // The header takes 96 bits. The 13 floats after it are position 3, rotation 4, velocity 3 and
    // angular velocity 3, so the stream holds 96 + 416 = 512 bits, or 64 bytes.
    const size_t headerBits = (1 + 8 + 1) * 8 + 16;
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), headerBits + 13 * 32);

    // The truncated copy first: it must leave the body where it is.
    NetworkKit::BitStream truncated(stream.GetData(), stream.GetNumberOfBytesUsed() - 4);
    // ReceiveState starts at the body's values, so the header is skipped by hand. The copy has 60
    // bytes and lacks the last float.
    truncated.IgnoreBits(headerBits);
    receiverView->ReceiveState(truncated, NetworkMessageInfo{}, 127);
    EXPECT_EQ(received->GetPosition(), Vector3f(0, 0, 0));

    stream.IgnoreBits(headerBits);
    receiverView->ReceiveState(stream, NetworkMessageInfo{}, 127);
    EXPECT_EQ(received->GetPosition(), Vector3f(1, 2, 3));
    EXPECT_NEAR(received->GetRotation().y, 0.6f, 1e-6f);
    EXPECT_EQ(received->GetVelocity(), Vector3f(4, 5, 6));
    EXPECT_EQ(received->GetAngularVelocity(), Vector3f(0.5f, 0, -0.5f));
}

/*
 * Carries a rigid body's pose and velocities over the network with one function, registered for
 * the Rigidbody class, that serves both sending and receiving.
 */
#include "Runtime/Dynamics/RigidbodyNetworkState.h"

#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkView.h"

namespace
{
    constexpr float kBodyNetworkPositionDelta = 0.00001f;
    constexpr float kBodyNetworkRotationDelta = 0.0001f;
    constexpr float kBodyNetworkVelocityDelta = 0.00001f;

    bool SerializeRigidbodyState(Fenra::Component& observed, BitStreamPacker& packer, const NetworkMessageInfo&)
    {
        Rigidbody& body = static_cast<Rigidbody&>(observed);
        // The locals start from the body's current state in both directions, because the same
        // packer calls either send them or overwrite them.
        Vector3f position = body.GetPosition();
        Quaternionf rotation = body.GetRotation();
        Vector3f velocity = body.GetVelocity();
        Vector3f angularVelocity = body.GetAngularVelocity();
        // The call order is the message layout, so sender and receiver must keep the same sequence
        // and deltas.
        packer.SerializeVector3(position, kBodyNetworkPositionDelta);
        packer.SerializeQuaternion(rotation, kBodyNetworkRotationDelta);
        packer.SerializeVector3(velocity, kBodyNetworkVelocityDelta);
        packer.SerializeVector3(angularVelocity, kBodyNetworkVelocityDelta);
        // A damaged message is not applied: it would throw the body to what the failed reads left.
        if (packer.IsReading() && packer.IsOk())
        {
            body.SetPosition(position);
            body.SetRotation(rotation);
            body.SetVelocity(velocity);
            body.SetAngularVelocity(angularVelocity);
        }
        return packer.HasWrittenData();
    }
} // namespace

void InstallRigidbodyNetworkState()
{
    // Registering under Rigidbody's own class ID is what the serializer's unchecked downcast
    // relies on.
    SetObservedStateSerializer(Rigidbody::kClassID, &SerializeRigidbodyState);
}

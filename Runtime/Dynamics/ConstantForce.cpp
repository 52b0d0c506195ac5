/*
 * Links the component into the fixed-behaviour list and, on each fixed update, looks up the body
 * beside it and hands it to PushBody.
 */
#include "Runtime/Dynamics/ConstantForce.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/Dynamics/Rigidbody.h"

FENRA_IMPLEMENT_CLASS(ConstantForce)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ConstantForce)

void ConstantForce::Reset()
{
    Super::Reset();
    m_Force = Vector3f(0.0f, 0.0f, 0.0f);
    m_RelativeForce = Vector3f(0.0f, 0.0f, 0.0f);
    m_Torque = Vector3f(0.0f, 0.0f, 0.0f);
    m_RelativeTorque = Vector3f(0.0f, 0.0f, 0.0f);
}

void ConstantForce::FixedUpdate()
{
    // The body may have been destroyed since the last step: then there is nothing to push.
    Fenra::GameObject* gameObject = GetGameObject();
    Rigidbody* body = gameObject != nullptr ? gameObject->GetComponent<Rigidbody>() : nullptr;
    if (body != nullptr)
        PushBody(*body);
}

void ConstantForce::AddToUpdateLists()
{
    // With no manager the node simply stays unlinked.
    if (FixedBehaviourManager* manager = GetFixedBehaviourManagerPtr())
        manager->AddBehaviour(m_FixedNode, 0);
}

void ConstantForce::RemoveFromUpdateLists()
{
    // The node unlinks itself, so this needs no manager.
    m_FixedNode.RemoveFromList();
}

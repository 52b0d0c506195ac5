/*
 * Gives managed tests a physics manager to run against and native entry points into it.
 * CreateTestPhysicsManager fills the manager slot, and the hooks then reach the manager through
 * the engine's own lookup rather than through s_Manager, which serves only creation and teardown.
 * Registration merely binds names to functions, but contact delivery needs the manager in place.
 * Hooks turn managed wrappers into native objects first and raise a managed exception when the
 * class is wrong.
 */
#include "tests/managed/PhysicsHooks.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>

namespace
{
    // Set from creation until DestroyTestPhysicsManager; null means there is nothing to tear down.
    PhysicsManager* s_Manager = nullptr;

    // Returns null after raising, so callers must test the result and leave before touching the
    // queue.
    Collider* ColliderOf(MonoObject* managed)
    {
        Collider* collider = ManagedWrapperToObjectOfClass<Collider>(managed);
        if (collider == nullptr)
            RaiseFenraException("Not a collider");
        return collider;
    }

    // One contact pair of colliders a and b (side A and side B), each side's body the collider's attached body,
    // with `count` points at (i, 0, 0) whose normals are (0, 1, i); delivered at once as the fixed step does.
    void PhysicsHooks_DeliverContact(MonoObject* a, MonoObject* b, const Vector3f* relativeVelocity, int32_t count)
    {
        Collider* colliderA = ColliderOf(a);
        // The second wrapper is looked up only if the first passed, so one call raises at most one
        // exception.
        Collider* colliderB = colliderA != nullptr ? ColliderOf(b) : nullptr;
        if (colliderB == nullptr)
            return;
        PhysicsManager& manager = GetPhysicsManager();
        ContactRecord& record = manager.GetContactQueue().emplace_back();
        record.events = PhysicsKit::ContactFlag::kOnStartTouch;
        record.bodyA = colliderA->GetAttachedRigidbody();
        record.bodyB = colliderB->GetAttachedRigidbody();
        record.colliderA = colliderA;
        record.colliderB = colliderB;
        record.relativeVelocity = *relativeVelocity;
        // A count of zero or less leaves the record without points. Normals are not normalised: i
        // = 2 gives the point (2, 0, 0) and the normal (0, 1, 2).
        for (int32_t i = 0; i < count; ++i)
        {
            ContactRecordPoint point;
            point.firstCollider = colliderA;
            point.secondCollider = colliderB;
            point.point = Vector3f(static_cast<float>(i), 0.0f, 0.0f);
            point.normal = Vector3f(0.0f, 1.0f, static_cast<float>(i));
            record.points.push_back(point);
        }
        // Comes last because the record must be complete, points included, before it is
        // dispatched.
        manager.DispatchEvents();
    }

    // The body without its kit body, as when the kit could not make one.
    void PhysicsHooks_ReleaseKitBody(MonoObject* managed)
    {
        if (Rigidbody* body = ManagedWrapperToObjectOfClass<Rigidbody>(managed))
            body->ReleaseActor(false);
        else
            RaiseFenraException("Not a rigid body");
    }

    // Where the runtime placed a field of an engine class (value types: after the object header), or -1.
    int32_t PhysicsHooks_FieldOffset(MonoString* className, MonoString* fieldName)
    {
        // Both strings are copies owned by this function, hence the single exit past the mono_free
        // calls. A missing manager, class or field falls through to it with -1.
        char* klassName = mono_string_to_utf8(className);
        char* field = mono_string_to_utf8(fieldName);
        int32_t offset = -1;
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* klass =
            manager != nullptr ? mono_class_from_name(manager->GetEngineImage(), "FenraEngine", klassName) : nullptr;
        if (MonoClassField* found = klass != nullptr ? mono_class_get_field_from_name(klass, field) : nullptr)
            offset = static_cast<int32_t>(mono_field_get_offset(found));
        mono_free(klassName);
        mono_free(field);
        return offset;
    }
} // namespace

// The slot is filled before AfterLoad, so code running in that step can already look the manager
// up. Pair each call with DestroyTestPhysicsManager, since another call overwrites s_Manager.
void CreateTestPhysicsManager()
{
    s_Manager = static_cast<PhysicsManager*>(Object::CreateByClassID(PhysicsManager::kClassID));
    s_Manager->Reset();
    SetGameManager(ManagerSlot::kPhysicsManager, s_Manager);
    s_Manager->AfterLoad(AfterLoadMode::Default);
}

// Does nothing without a manager, so repeating it is harmless. The slot is emptied before the
// object dies, so lookups during destruction cannot return it.
void DestroyTestPhysicsManager()
{
    if (s_Manager == nullptr)
        return;
    SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
    DestroyObjectImmediate(s_Manager);
    s_Manager = nullptr;
}

// Each string must match the managed namespace, class and method name, and the function's
// parameters must match the managed declaration.
void RegisterPhysicsHooks()
{
    InternalCalls::Register("FenraEngineTests.PhysicsHooks::DeliverContact", PhysicsHooks_DeliverContact);
    InternalCalls::Register("FenraEngineTests.PhysicsHooks::ReleaseKitBody", PhysicsHooks_ReleaseKitBody);
    InternalCalls::Register("FenraEngineTests.PhysicsHooks::FieldOffset", PhysicsHooks_FieldOffset);
}

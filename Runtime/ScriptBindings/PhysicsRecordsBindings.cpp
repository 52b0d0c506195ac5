// Bindings of the physics records (scripting-api/physics/PhysicsRecords.cs): the texture coordinate at a ray hit,
// the managed Collision that collision messages hand to scripts, built from the engine's contact record for the
// side that receives it, and the ControllerColliderHit of each shape a character controller's move touched.

#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/PhysicsBindingHelpers.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Log.h"

#include <cstdint>

using MonoLayouts::ScriptingContactPoint;

namespace
{
    // Never raises: a null or destroyed collider counts as none, which gives (0, 0).
    void RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord(Vector2f* result, MonoObject* collider, const Vector2f* uv,
                                                           const Vector3f* point, int32_t face, int32_t set)
    {
        // May be null and is passed on as such, so the answer for no collider comes from
        // CalculateRaycastTexCoord itself. This is why there is no check or raise here, unlike in
        // IgnoreCollision.
        const Collider* native = ManagedWrapperToObjectOfClass<Collider>(collider);
        *result = CalculateRaycastTexCoord(native, *uv, *point, static_cast<uint32_t>(face), set);
    }

    // The fields of FenraEngine.Collision, found by name for the class the script host looked up.
    struct CollisionFields
    {
        // The class the handles below were looked up on. FieldsOf compares it with the class it is
        // asked for to decide whether they still apply.
        MonoClass* klass = nullptr;
        MonoClassField* relativeVelocity = nullptr;
        MonoClassField* rigidbody = nullptr;
        MonoClassField* collider = nullptr;
        MonoClassField* contacts = nullptr;

        // All four handles are needed: a single missing one makes the whole set unusable, so no
        // collision is ever built half filled.
        bool Complete() const
        {
            return relativeVelocity != nullptr && rigidbody != nullptr && collider != nullptr && contacts != nullptr;
        }
    };

    // Looks the fields up by name once and keeps them for as long as the same class is asked for;
    // a different class pointer triggers a new lookup. The cache is a static without a lock, so
    // calls must not overlap on several threads.
    const CollisionFields* FieldsOf(MonoClass* klass)
    {
        static CollisionFields s_Fields;
        if (s_Fields.klass != klass)
        {
            // Recorded before the lookup, and kept even if it fails. The error is therefore logged
            // once per class and not for each collision, while later calls still get null from the
            // return below.
            s_Fields.klass = klass;
            s_Fields.relativeVelocity = mono_class_get_field_from_name(klass, "m_RelativeVelocity");
            s_Fields.rigidbody = mono_class_get_field_from_name(klass, "m_Rigidbody");
            s_Fields.collider = mono_class_get_field_from_name(klass, "m_Collider");
            s_Fields.contacts = mono_class_get_field_from_name(klass, "m_Contacts");
            if (!s_Fields.Complete())
                FENRA_ERROR("FenraEngine.Collision lacks the fields collisions are written to");
        }
        return s_Fields.Complete() ? &s_Fields : nullptr;
    }

    // Reference fields are set through the runtime, which applies the collector's write barrier.
    void SetReference(MonoObject* object, MonoClassField* field, MonoObject* value)
    {
        // For a reference field the runtime expects the object pointer itself, whereas for a value
        // field it expects the address of the value. This is why the velocity below is passed by
        // address and does not go through this helper.
        mono_field_set_value(object, field, value);
    }

    // The other side, as the receiving side sees it: its body, its collider, its velocity minus the receiver's,
    // and each contact with this side's collider first and the normal pointing as this side receives it.
    MonoObject* CreateManagedCollision(void* nativeCollision)
    {
        // The pointer arrives untyped and must be a ContactRecord, since nothing here can verify
        // it.
        const auto* record = static_cast<const ContactRecord*>(nativeCollision);
        MonoManager* manager = GetMonoManagerPtr();
        if (record == nullptr || manager == nullptr)
            return nullptr;
        const CommonMonoClasses& classes = manager->GetCommonClasses();
        if (classes.collision == nullptr || classes.contactPoint == nullptr)
            return nullptr;
        const CollisionFields* fields = FieldsOf(classes.collision);
        if (fields == nullptr)
            return nullptr;

        // True when side B receives the message, so A is the other side. Every choice and sign
        // below follows from this flag.
        const bool receiverIsB = record->receivingSide;
        MonoObject* collision = mono_object_new(mono_domain_get(), classes.collision);
        if (collision == nullptr)
            return nullptr;
        // The record holds A's velocity minus B's, which is already what B should see; A needs the
        // opposite. With A moving at (3, 0, 0) into a resting B, B is given (3, 0, 0) and A is
        // given (-3, 0, 0).
        const Vector3f velocity = receiverIsB ? record->relativeVelocity : -record->relativeVelocity;
        mono_field_set_value(collision, fields->relativeVelocity, const_cast<Vector3f*>(&velocity));
        SetReference(collision, fields->rigidbody, ObjectToManagedWrapper(receiverIsB ? record->bodyA : record->bodyB));
        SetReference(collision, fields->collider,
                     ObjectToManagedWrapper(receiverIsB ? record->colliderA : record->colliderB));

        MonoArray* contacts = CreateScriptingArray(classes.contactPoint, record->points.size());
        // The array is attached before it is filled, so it is reachable from the collision while
        // the loop makes wrappers that may allocate. The elements written later show through the
        // same reference.
        SetReference(collision, fields->contacts, reinterpret_cast<MonoObject*>(contacts));
        for (size_t i = 0; i < record->points.size(); ++i)
        {
            const ContactRecordPoint& point = record->points[i];
            // The first collider of a point belongs to side A and the second to side B, so the
            // receiver's own collider is the second one exactly when B receives.
            MonoObject* own = ObjectToManagedWrapper(receiverIsB ? point.secondCollider : point.firstCollider);
            MonoObject* other = ObjectToManagedWrapper(receiverIsB ? point.firstCollider : point.secondCollider);
            // Taken after the wrappers are made, which may allocate.
            auto* element = reinterpret_cast<ScriptingContactPoint*>(
                mono_array_addr_with_size(contacts, sizeof(ScriptingContactPoint), i));
            // Flipped for the opposite side from the velocity: the normal is stored as A receives
            // it. A stored (0, 1, 0) reaches A unchanged and reaches B as (0, -1, 0).
            const Vector3f normal = receiverIsB ? -point.normal : point.normal;
            element->point = {point.point.x, point.point.y, point.point.z};
            element->normal = {normal.x, normal.y, normal.z};
            // The floats above are plain data and can be assigned directly, but these two slots
            // hold references inside a managed array, so the store has to go through the
            // collector's barrier. The call does the assignment as well.
            mono_gc_wbarrier_generic_store(&element->thisCollider, own);
            mono_gc_wbarrier_generic_store(&element->otherCollider, other);
        }
        return collision;
    }

    // Field handles of the managed ControllerColliderHit, cached and checked as a whole in the
    // same way as CollisionFields.
    struct ControllerHitFields
    {
        MonoClass* klass = nullptr;
        MonoClassField* controller = nullptr;
        MonoClassField* collider = nullptr;
        MonoClassField* point = nullptr;
        MonoClassField* normal = nullptr;
        MonoClassField* moveDirection = nullptr;
        MonoClassField* moveLength = nullptr;
        MonoClassField* flagged = nullptr;

        bool Complete() const
        {
            return controller != nullptr && collider != nullptr && point != nullptr && normal != nullptr &&
                   moveDirection != nullptr && moveLength != nullptr && flagged != nullptr;
        }
    };

    // Works like FieldsOf, with a static cache of its own: one lookup per class, one logged error
    // if a field is missing, and null from then on for that class.
    const ControllerHitFields* HitFieldsOf(MonoClass* klass)
    {
        static ControllerHitFields s_Fields;
        if (s_Fields.klass != klass)
        {
            s_Fields.klass = klass;
            s_Fields.controller = mono_class_get_field_from_name(klass, "m_Controller");
            s_Fields.collider = mono_class_get_field_from_name(klass, "m_Collider");
            s_Fields.point = mono_class_get_field_from_name(klass, "m_Point");
            s_Fields.normal = mono_class_get_field_from_name(klass, "m_Normal");
            s_Fields.moveDirection = mono_class_get_field_from_name(klass, "m_MoveDirection");
            s_Fields.moveLength = mono_class_get_field_from_name(klass, "m_MoveLength");
            s_Fields.flagged = mono_class_get_field_from_name(klass, "m_Flagged");
            if (!s_Fields.Complete())
                FENRA_ERROR("FenraEngine.ControllerColliderHit lacks the fields controller hits are written to");
        }
        return s_Fields.Complete() ? &s_Fields : nullptr;
    }

    // Gives null when the script host, the managed class or one of its fields is missing, or when
    // the object cannot be made. The object is returned as void* to fit the hook it is installed
    // in.
    void* CreateManagedControllerHit(CharacterController& controller, const ControllerHitRecord& record)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr || manager->GetCommonClasses().controllerColliderHit == nullptr)
            return nullptr;
        const ControllerHitFields* fields = HitFieldsOf(manager->GetCommonClasses().controllerColliderHit);
        if (fields == nullptr)
            return nullptr;
        MonoObject* hit = mono_object_new(mono_domain_get(), manager->GetCommonClasses().controllerColliderHit);
        if (hit == nullptr)
            return nullptr;
        // No side has to be chosen here: the record is already told from the controller's view, so
        // nothing is swapped or negated as it is for a collision.
        SetReference(hit, fields->controller, ObjectToManagedWrapper(&controller));
        SetReference(hit, fields->collider, ObjectToManagedWrapper(record.collider));
        // The runtime copies the value out of the address it is given. The const_cast only
        // satisfies its untyped parameter, and the record is not changed.
        mono_field_set_value(hit, fields->point, const_cast<Vector3f*>(&record.point));
        mono_field_set_value(hit, fields->normal, const_cast<Vector3f*>(&record.normal));
        mono_field_set_value(hit, fields->moveDirection, const_cast<Vector3f*>(&record.moveDirection));
        float length = record.moveLength;
        mono_field_set_value(hit, fields->moveLength, &length);
        // The runtime copies as many bytes as the managed field's type has, so the width of this
        // local must agree with the declaration of m_Flagged. Each hit is handed over with 0 in
        // it.
        int16_t flagged = 0;
        mono_field_set_value(hit, fields->flagged, &flagged);
        return hit;
    }
} // namespace

void PhysicsBindings::RegisterPhysicsRecordsBindings()
{
    InternalCalls::Register("FenraEngine.RaycastHit::INTERNAL_CALL_CalculateRaycastTexCoord",
                            RaycastHit_INTERNAL_CALL_CalculateRaycastTexCoord);
    // From here on the engine side reaches the two builders above through plain function pointers.
    // Their signatures are fixed by these setters, so a changed parameter has to be changed there
    // too.
    MonoBehaviour::SetCollisionToManaged(&CreateManagedCollision);
    CharacterController::SetHitToMessage(&CreateManagedControllerHit);
}

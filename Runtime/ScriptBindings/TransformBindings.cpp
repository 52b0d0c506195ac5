// Bindings of FenraEngine.Transform (scripting-api/core/Transform.cs): local and world pose, the hierarchy,
// conversions between local and world space, turning about an axis and towards a point.

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // The transform behind the handle; a null, destroyed or non-transform handle raises the null-reference
    // exception and gives null (the binding returns at once).
    Transform* Resolve(MonoObject* self)
    {
        Transform* transform = ManagedWrapperToObjectOfClass<Transform>(self);
        if (transform == nullptr)
            RaiseNullReferenceException(self);
        return transform;
    }

    // [SECTION] Pose

    void Transform_INTERNAL_get_position(MonoObject* self, Vector3f* value)
    {
        // The result goes out through the pointer, as in the other getters of this section. If the
        // handle does not resolve, the caller's value stays as it was.
        if (Transform* transform = Resolve(self))
            *value = transform->GetPosition();
    }

    void Transform_INTERNAL_set_position(MonoObject* self, const Vector3f* value)
    {
        // The value is read only after the handle has resolved, so a failed call changes no
        // transform.
        if (Transform* transform = Resolve(self))
            transform->SetPosition(*value);
    }

    void Transform_INTERNAL_get_localPosition(MonoObject* self, Vector3f* value)
    {
        // This is the pose relative to the parent, while the getter above gives the world
        // position; the two must not be swapped when a binding is copied.
        if (Transform* transform = Resolve(self))
            *value = transform->GetLocalPosition();
    }

    void Transform_INTERNAL_set_localPosition(MonoObject* self, const Vector3f* value)
    {
        if (Transform* transform = Resolve(self))
            transform->SetLocalPosition(*value);
    }

    void Transform_INTERNAL_get_localEulerAngles(MonoObject* self, Vector3f* value)
    {
        if (Transform* transform = Resolve(self))
            *value = transform->GetLocalEulerAngles();
    }

    void Transform_INTERNAL_set_localEulerAngles(MonoObject* self, const Vector3f* value)
    {
        // The angles and the quaternion of localRotation are two views of the local rotation, so
        // setting either one affects what the other reads.
        if (Transform* transform = Resolve(self))
            transform->SetLocalEulerAngles(*value);
    }

    void Transform_INTERNAL_get_rotation(MonoObject* self, Quaternionf* value)
    {
        if (Transform* transform = Resolve(self))
            *value = transform->GetRotation();
    }

    void Transform_INTERNAL_set_rotation(MonoObject* self, const Quaternionf* value)
    {
        if (Transform* transform = Resolve(self))
            transform->SetRotation(*value);
    }

    void Transform_INTERNAL_get_localRotation(MonoObject* self, Quaternionf* value)
    {
        if (Transform* transform = Resolve(self))
            *value = transform->GetLocalRotation();
    }

    void Transform_INTERNAL_set_localRotation(MonoObject* self, const Quaternionf* value)
    {
        if (Transform* transform = Resolve(self))
            transform->SetLocalRotation(*value);
    }

    void Transform_INTERNAL_get_localScale(MonoObject* self, Vector3f* value)
    {
        if (Transform* transform = Resolve(self))
            *value = transform->GetLocalScale();
    }

    void Transform_INTERNAL_set_localScale(MonoObject* self, const Vector3f* value)
    {
        if (Transform* transform = Resolve(self))
            transform->SetLocalScale(*value);
    }

    void Transform_INTERNAL_get_lossyScale(MonoObject* self, Vector3f* value)
    {
        // There is a getter only: the world scale is read from the whole chain of parents, and
        // scripts change it through localScale.
        if (Transform* transform = Resolve(self))
            *value = transform->GetLossyScale();
    }

    void Transform_INTERNAL_get_localToWorldMatrix(MonoObject* self, Matrix4x4f* value)
    {
        // The matrix is copied into the caller's storage, so later moves of the transform do not
        // change a matrix a script already holds.
        if (Transform* transform = Resolve(self))
            *value = transform->GetLocalToWorldMatrix();
    }

    void Transform_INTERNAL_get_worldToLocalMatrix(MonoObject* self, Matrix4x4f* value)
    {
        if (Transform* transform = Resolve(self))
            *value = transform->GetWorldToLocalMatrix();
    }

    // [SECTION] Hierarchy

    MonoObject* Transform_get_parent(MonoObject* self)
    {
        Transform* transform = Resolve(self);
        // A transform without a parent is no error: the result of GetParent goes to the wrapper
        // call as it is, and only a bad self handle raises.
        return transform != nullptr ? ObjectToManagedWrapper(transform->GetParent()) : nullptr;
    }

    // A null or destroyed parent detaches; a parent below this transform is refused by the hierarchy itself.
    void Transform_set_parent(MonoObject* self, MonoObject* parent)
    {
        // The parent is looked up directly and not through Resolve, because Resolve would raise on
        // null, and null is a legal value here.
        if (Transform* transform = Resolve(self))
            transform->SetParent(ManagedWrapperToObjectOfClass<Transform>(parent), true);
    }

    MonoObject* Transform_get_root(MonoObject* self)
    {
        Transform* transform = Resolve(self);
        // As with the parent, only the handle of the transform itself can raise here; the null at
        // the end is the filler after that.
        return transform != nullptr ? ObjectToManagedWrapper(transform->GetRoot()) : nullptr;
    }

    int32_t Transform_get_childCount(MonoObject* self)
    {
        Transform* transform = Resolve(self);
        return transform != nullptr ? transform->GetChildrenCount() : 0;
    }

    int32_t Transform_GetChildCount(MonoObject* self)
    {
        // The method form shares the property's code, so both give the same count and fail in the
        // same way.
        return Transform_get_childCount(self);
    }

    MonoObject* Transform_GetChild(MonoObject* self, int32_t index)
    {
        Transform* transform = Resolve(self);
        if (transform == nullptr)
            return nullptr;
        // Both ends are checked before the list is touched. With 3 children the indices 0 to 2
        // pass, while -1 and 3 raise; with no children every index is refused.
        if (index < 0 || index >= transform->GetChildrenCount())
        {
            RaiseFenraException("Transform child out of bounds");
            return nullptr;
        }
        // An entry whose child cannot be loaded can give null here, the case DetachChildren also
        // allows for; it passes the range check and raises nothing in this function.
        return ObjectToManagedWrapper(transform->GetChild(index));
    }

    MonoObject* Transform_Find(MonoObject* self, MonoString* name)
    {
        Transform* transform = Resolve(self);
        if (transform == nullptr)
            return nullptr;
        // The converted string is a temporary that lives until the end of this full expression, so
        // the pointer from c_str() holds for the whole call of Find. Keeping that pointer in a
        // variable for a later statement would leave it dangling.
        return ObjectToManagedWrapper(transform->Find(MonoStringToStd(name).c_str()));
    }

    ScriptingBool Transform_IsChildOf(MonoObject* self, MonoObject* parent)
    {
        Transform* transform = Resolve(self);
        if (transform == nullptr)
            return 0;
        // Looked up apart from Resolve so that the exception below can be raised for the parent
        // handle.
        Transform* other = ManagedWrapperToObjectOfClass<Transform>(parent);
        if (other == nullptr)
        {
            // Here a null parent is an error, unlike in set_parent, where it means detaching.
            RaiseNullReferenceException(parent);
            return 0;
        }
        // Scripts receive a ScriptingBool, so the C++ bool is turned into an explicit 1 or 0.
        return transform->IsChildOf(other) ? 1 : 0;
    }

    // The first child leaves the list on each step. An entry whose child cannot be loaded is dropped instead, so
    // the loop always ends.
    void Transform_DetachChildren(MonoObject* self)
    {
        Transform* transform = Resolve(self);
        if (transform == nullptr)
            return;
        // The count is read anew on each pass because the body shortens the list. Three children
        // go 3, 2, 1, 0, and a transform without children never enters the loop.
        while (transform->GetChildrenCount() > 0)
        {
            // Kept to tell afterwards whether SetParent really took an entry out.
            const int before = transform->GetChildrenCount();
            // Index 0 is always the next one to go, as the rest move down after each removal.
            // Counting an index upwards instead would skip every second child.
            Transform* child = transform->GetChild(0);
            if (child != nullptr)
                child->SetParent(nullptr, true);
            // The count is unchanged when the child was null or when SetParent left it in place.
            // The entry is then erased by hand; without that the same first entry would come back
            // forever. The loop condition ensures that there is a first entry to erase.
            if (transform->GetChildrenCount() == before)
                transform->GetChildrenInternal().erase(transform->GetChildrenInternal().begin());
        }
    }

    // [SECTION] Turning

    void Transform_INTERNAL_CALL_RotateAround(MonoObject* self, const Vector3f* axis, float angle)
    {
        // The angle is passed on without any conversion, so the managed caller and
        // Transform::RotateAround have to agree on its unit.
        if (Transform* transform = Resolve(self))
            transform->RotateAround(*axis, angle);
    }

    void Transform_INTERNAL_CALL_RotateAroundLocal(MonoObject* self, const Vector3f* axis, float angle)
    {
        // Differs from the binding above only in the engine call, which takes the axis in another
        // space; the two share a signature, so a mix-up would still compile.
        if (Transform* transform = Resolve(self))
            transform->RotateAroundLocal(*axis, angle);
    }

    // When no look rotation exists for the view and the up vector (one too short, or both parallel), the z axis
    // is turned straight onto the view; a view too short for that leaves the rotation as it is.
    void Transform_INTERNAL_CALL_LookAt(MonoObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
    {
        Transform* transform = Resolve(self);
        if (transform == nullptr)
            return;
        // The view runs from the transform to the target, both in world space. From (1, 0, 0) to a
        // target at (1, 0, 5) it is (0, 0, 5).
        const Vector3f forward = *worldPosition - transform->GetPosition();
        // Identity is only a starting value: it is replaced by the look rotation or by the
        // fallback before SetRotation, or the function returns first.
        Quaternionf rotation = Quaternionf::identity;
        if (!LookRotationToQuaternion(forward, *worldUp, &rotation))
        {
            const float length = Magnitude(forward);
            // Written as a negated test so that a NaN length returns too, since any comparison
            // with NaN is false. The limit also keeps the division below away from zero: a target
            // 0.000001 away returns, one 0.01 away goes on.
            if (!(length > 1e-5f))
                return;
            Matrix3x3f m;
            // The view is divided by its length to give a direction of length 1. For a target 5
            // units straight above with an up vector of (0, 1, 0), (0, 5, 0) becomes (0, 1, 0) and
            // z is turned onto y. The up vector plays no part here, so the roll about the view is
            // not controlled.
            FromToRotationMatrix(Vector3f(0.0f, 0.0f, 1.0f), forward / length, m);
            rotation = MatrixToQuaternion(m);
        }
        // The world rotation is set, not the local one, because the view was built from world
        // positions; under a rotated parent the local setter would aim elsewhere.
        transform->SetRotation(rotation);
    }

    // [SECTION] Between local and world space

    Vector3f Transform_INTERNAL_CALL_TransformDirection(MonoObject* self, const Vector3f* direction)
    {
        Transform* transform = Resolve(self);
        // These conversions return the vector by value, so a failed handle needs a filler, and
        // zero serves for it. Scripts see the exception, not a usable result.
        return transform != nullptr ? transform->TransformDirection(*direction) : Vector3f::zero;
    }

    Vector3f Transform_INTERNAL_CALL_InverseTransformDirection(MonoObject* self, const Vector3f* direction)
    {
        Transform* transform = Resolve(self);
        return transform != nullptr ? transform->InverseTransformDirection(*direction) : Vector3f::zero;
    }

    Vector3f Transform_INTERNAL_CALL_TransformPoint(MonoObject* self, const Vector3f* point)
    {
        Transform* transform = Resolve(self);
        // A point is also moved by the transform's position, which a direction is not, so the zero
        // vector as a point gives the transform's position in world space.
        return transform != nullptr ? transform->TransformPoint(*point) : Vector3f::zero;
    }

    Vector3f Transform_INTERNAL_CALL_InverseTransformPoint(MonoObject* self, const Vector3f* point)
    {
        Transform* transform = Resolve(self);
        // Undoes TransformPoint: a world point equal to the transform's position comes back as the
        // local origin, up to rounding.
        return transform != nullptr ? transform->InverseTransformPoint(*point) : Vector3f::zero;
    }
} // namespace

// Binds the functions above to their script names. A function left out here compiles but cannot be
// reached from scripts, and a string that differs from the managed declaration has the same
// effect.
void RegisterTransformBindings()
{
    using namespace InternalCalls;
    // The INTERNAL_ accessors pass their structs through pointers, so the managed declarations
    // have to take them by reference.
    Register("FenraEngine.Transform::INTERNAL_get_position", Transform_INTERNAL_get_position);
    Register("FenraEngine.Transform::INTERNAL_set_position", Transform_INTERNAL_set_position);
    Register("FenraEngine.Transform::INTERNAL_get_localPosition", Transform_INTERNAL_get_localPosition);
    Register("FenraEngine.Transform::INTERNAL_set_localPosition", Transform_INTERNAL_set_localPosition);
    Register("FenraEngine.Transform::INTERNAL_get_localEulerAngles", Transform_INTERNAL_get_localEulerAngles);
    Register("FenraEngine.Transform::INTERNAL_set_localEulerAngles", Transform_INTERNAL_set_localEulerAngles);
    Register("FenraEngine.Transform::INTERNAL_get_rotation", Transform_INTERNAL_get_rotation);
    Register("FenraEngine.Transform::INTERNAL_set_rotation", Transform_INTERNAL_set_rotation);
    Register("FenraEngine.Transform::INTERNAL_get_localRotation", Transform_INTERNAL_get_localRotation);
    Register("FenraEngine.Transform::INTERNAL_set_localRotation", Transform_INTERNAL_set_localRotation);
    Register("FenraEngine.Transform::INTERNAL_get_localScale", Transform_INTERNAL_get_localScale);
    Register("FenraEngine.Transform::INTERNAL_set_localScale", Transform_INTERNAL_set_localScale);
    Register("FenraEngine.Transform::INTERNAL_get_lossyScale", Transform_INTERNAL_get_lossyScale);
    Register("FenraEngine.Transform::INTERNAL_get_localToWorldMatrix", Transform_INTERNAL_get_localToWorldMatrix);
    Register("FenraEngine.Transform::INTERNAL_get_worldToLocalMatrix", Transform_INTERNAL_get_worldToLocalMatrix);
    // Objects and integers are returned directly, so these names carry no INTERNAL_ prefix.
    Register("FenraEngine.Transform::get_parent", Transform_get_parent);
    Register("FenraEngine.Transform::set_parent", Transform_set_parent);
    Register("FenraEngine.Transform::get_root", Transform_get_root);
    // The count is registered twice, as a property getter and as a method, and both lead to the
    // same code.
    Register("FenraEngine.Transform::get_childCount", Transform_get_childCount);
    Register("FenraEngine.Transform::GetChildCount", Transform_GetChildCount);
    Register("FenraEngine.Transform::GetChild", Transform_GetChild);
    Register("FenraEngine.Transform::Find", Transform_Find);
    Register("FenraEngine.Transform::IsChildOf", Transform_IsChildOf);
    Register("FenraEngine.Transform::DetachChildren", Transform_DetachChildren);
    Register("FenraEngine.Transform::INTERNAL_CALL_RotateAround", Transform_INTERNAL_CALL_RotateAround);
    Register("FenraEngine.Transform::INTERNAL_CALL_RotateAroundLocal", Transform_INTERNAL_CALL_RotateAroundLocal);
    Register("FenraEngine.Transform::INTERNAL_CALL_LookAt", Transform_INTERNAL_CALL_LookAt);
    // These return a vector by value, unlike the pose getters above, so their managed declarations
    // must have a return type and no output parameter.
    Register("FenraEngine.Transform::INTERNAL_CALL_TransformDirection", Transform_INTERNAL_CALL_TransformDirection);
    Register("FenraEngine.Transform::INTERNAL_CALL_InverseTransformDirection",
             Transform_INTERNAL_CALL_InverseTransformDirection);
    Register("FenraEngine.Transform::INTERNAL_CALL_TransformPoint", Transform_INTERNAL_CALL_TransformPoint);
    Register("FenraEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
             Transform_INTERNAL_CALL_InverseTransformPoint);
}

/*
 * Compares the native mirrors of managed records with what Mono reports for the loaded engine
 * image, then identifies managed engine objects and reads their IDs. Two tables hold the expected
 * numbers: one the total sizes of value types, the other the offsets of single fields.
 * VerifyEngineLayouts walks both and remembers the managed Object class only when everything
 * matches. The two object queries depend on that remembered class, so until a verification
 * succeeds they answer false and 0.
 */
#include "Runtime/Scripting/MonoLayouts.h"

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Input/LocationService.h"
#include "Runtime/Math/BoneInfluence.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    // Set only at the end of a successful verification and null otherwise. It doubles as the sign
    // that ScriptingObjectLayout may be laid over managed objects.
    MonoClass* s_EngineObjectClass = nullptr;

    // Native mirrors of the managed value types that cross as raw memory. Their owners' math types must keep
    // these sizes (the engine's own math types are checked against the same numbers).
    struct ValueTypeSize
    {
        // Class name without its namespace; the lookup supplies FenraEngine.
        const char* name;
        // Bytes of the bare value, without an object header, which is also how
        // mono_class_value_size counts.
        size_t size;
    };
    // A size includes padding: with 8-byte pointers ScriptingKeyboardArguments holds 2 * 8 + 5 * 4
    // = 36 bytes and is rounded up to 40. Equal sizes do not prove equal field order, since two
    // swapped floats leave the total unchanged; the offset table below pins down chosen fields for
    // that reason. When a mirror changes, its entry here follows through sizeof, but entries
    // written as plain products must be edited by hand.
    constexpr ValueTypeSize kValueTypeSizes[] = {
        {"Vector2", 2 * sizeof(float)},
        {"Vector3", sizeof(MonoLayouts::ScriptingVector3)},
        {"Vector4", 4 * sizeof(float)},
        {"Quaternion", 4 * sizeof(float)},
        {"Color", sizeof(MonoLayouts::ScriptingColor)},
        {"Color32", 4 * sizeof(uint8_t)},
        {"Rect", 4 * sizeof(float)},
        {"Matrix4x4", 16 * sizeof(float)},
        {"Bounds", 6 * sizeof(float)},
        {"Ray", 6 * sizeof(float)},
        {"Plane", 4 * sizeof(float)},
        {"LayerMask", sizeof(int32_t)},
        {"CacheIndex", sizeof(MonoLayouts::ScriptingCacheIndex)},
        // Input records, copied whole from the touch table and the accelerometer queue (Runtime/Input).
        {"Touch", 8 * 4},
        {"AccelerationEvent", 4 * 4},
        {"iPhoneTouch", 8 * 4},
        {"iPhoneAccelerationEvent", 4 * 4},
        {"LocationInfo", sizeof(LocationInfo)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", sizeof(MonoLayouts::ScriptingKeyboardArguments)},
        {"Keyframe", sizeof(Keyframe)},
        // The drawing records of Graphics, read in place by its bindings.
        {"InternalDrawTextureArguments", sizeof(MonoLayouts::ScriptingDrawTextureArguments)},
        {"Internal_DrawMeshTRArguments", sizeof(MonoLayouts::ScriptingDrawMeshTRArguments)},
        {"Internal_DrawMeshMatrixArguments", sizeof(MonoLayouts::ScriptingDrawMeshMatrixArguments)},
        // A mesh's skin weights, copied whole in and out of Mesh.boneWeights.
        {"BoneWeight", sizeof(BoneInfluence)},
        // Physics records: value fields, then references the bindings store through the barrier.
        {"RaycastHit", sizeof(MonoLayouts::ScriptingRaycastHit)},
        {"ContactPoint", sizeof(MonoLayouts::ScriptingContactPoint)},
        {"WheelHit", sizeof(MonoLayouts::ScriptingWheelHit)},
        // Wheel settings, copied word for word.
        {"WheelFrictionCurve", 5 * sizeof(float)},
        // The inputs of Mesh.CombineMeshes, read in place.
        {"CombineInstance", sizeof(MonoLayouts::ScriptingCombineInstance)},
    };

    // A managed Event carries the engine's event record right after its object header.
    constexpr size_t kEventRecord = sizeof(ScriptingObjectHeader);

    // One expected field position. Both names are looked up at run time, so they must match the
    // managed source exactly, including prefixes such as m_.
    struct FieldOffset
    {
        const char* className;
        const char* fieldName;
        // Counted from the start of the object, header included, to match mono_field_get_offset.
        size_t offset;
    };
    // Mirrors of classes begin with the header themselves, so offsetof alone is enough for them.
    // Mirrors of value types have no header, so its size is added. With 8-byte pointers the header
    // is 16 bytes: RaycastHit.m_Collider is at 40 in the mirror and 16 + 40 = 56 here, and the
    // position in Internal_DrawMeshTRArguments is at 4 * 8 + 24 = 56 in the mirror and 72 here. A
    // managed name may differ from the native one, as "mat" does from material, so renaming a
    // mirror's member must not change the string.
    const FieldOffset kFieldOffsets[] = {
        {"Object", "m_InstanceID", offsetof(ScriptingObjectLayout, instanceID)},
        {"Object", "m_CachedPtr", offsetof(ScriptingObjectLayout, cachedPtr)},
        {"NativeRefObject", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"Coroutine", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"AsyncOperation", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"WWW", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"iPhoneKeyboard", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"AnimationCurve", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"MaterialPropertyBlock", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        // The GUI's control-ID lists: the address of the native list (Runtime/GUI/GUIState.h).
        {"IDList", "m_Ptr", offsetof(MonoLayouts::ManagedHandleObject, nativePtr)},
        {"LightmapData", "m_Lightmap", offsetof(MonoLayouts::ScriptingLightmapData, lightmap)},
        {"LightmapData", "m_IndirectLightmap", offsetof(MonoLayouts::ScriptingLightmapData, indirectLightmap)},
        {"AssetBundleRequest", "m_AssetBundle", offsetof(MonoLayouts::ScriptingAssetBundleRequest, assetBundle)},
        {"AssetBundleRequest", "m_Path", offsetof(MonoLayouts::ScriptingAssetBundleRequest, path)},
        {"AssetBundleRequest", "m_Type", offsetof(MonoLayouts::ScriptingAssetBundleRequest, type)},
        // Fields of a value type are placed as in its boxed form, after the object header.
        {"CacheIndex", "name", sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingCacheIndex, name)},
        {"CacheIndex", "bytesUsed",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingCacheIndex, bytesUsed)},
        {"CacheIndex", "expires", sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingCacheIndex, expires)},
        {"LocationInfo", "m_Timestamp", sizeof(ScriptingObjectHeader) + offsetof(LocationInfo, timestamp)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "text",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingKeyboardArguments, text)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "textPlaceholder",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingKeyboardArguments, textPlaceholder)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "keyboardType",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingKeyboardArguments, keyboardType)},
        {"iPhoneKeyboard_InternalConstructorHelperArguments", "alert",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingKeyboardArguments, alert)},
        {"Event", "m_Type", kEventRecord + offsetof(InputEvent, type)},
        {"Event", "m_MousePosition", kEventRecord + offsetof(InputEvent, mousePosition)},
        {"Event", "m_Delta", kEventRecord + offsetof(InputEvent, delta)},
        {"Event", "m_Button", kEventRecord + offsetof(InputEvent, button)},
        {"Event", "m_Modifiers", kEventRecord + offsetof(InputEvent, modifiers)},
        {"Event", "m_Pressure", kEventRecord + offsetof(InputEvent, pressure)},
        {"Event", "m_ClickCount", kEventRecord + offsetof(InputEvent, clickCount)},
        {"Event", "m_Character", kEventRecord + offsetof(InputEvent, character)},
        {"Event", "m_KeyCode", kEventRecord + offsetof(InputEvent, keyCode)},
        {"Event", "m_CommandName", kEventRecord + offsetof(InputEvent, commandName)},
        {"RaycastHit", "m_Collider",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingRaycastHit, collider)},
        {"ContactPoint", "m_ThisCollider",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingContactPoint, thisCollider)},
        {"ContactPoint", "m_OtherCollider",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingContactPoint, otherCollider)},
        {"WheelHit", "m_SidewaysSlip",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingWheelHit, sidewaysSlip)},
        {"WheelHit", "m_Collider", sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingWheelHit, collider)},
        {"InternalDrawTextureArguments", "screenRect",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, screenRect)},
        {"InternalDrawTextureArguments", "texture",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, texture)},
        {"InternalDrawTextureArguments", "sourceRect",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, sourceRect)},
        {"InternalDrawTextureArguments", "leftBorder",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, leftBorder)},
        {"InternalDrawTextureArguments", "rightBorder",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, rightBorder)},
        {"InternalDrawTextureArguments", "topBorder",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, topBorder)},
        {"InternalDrawTextureArguments", "bottomBorder",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, bottomBorder)},
        {"InternalDrawTextureArguments", "color",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, color)},
        {"InternalDrawTextureArguments", "mat",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawTextureArguments, material)},
        {"Internal_DrawMeshTRArguments", "properties",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, head.properties)},
        {"Internal_DrawMeshTRArguments", "material",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, head.material)},
        {"Internal_DrawMeshTRArguments", "mesh",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, head.mesh)},
        {"Internal_DrawMeshTRArguments", "camera",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, head.camera)},
        {"Internal_DrawMeshTRArguments", "layer",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, head.layer)},
        {"Internal_DrawMeshTRArguments", "submeshIndex",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, head.submeshIndex)},
        {"Internal_DrawMeshTRArguments", "rotation",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, rotation)},
        {"Internal_DrawMeshTRArguments", "position",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshTRArguments, position)},
        {"Internal_DrawMeshMatrixArguments", "properties",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, head.properties)},
        {"Internal_DrawMeshMatrixArguments", "material",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, head.material)},
        {"Internal_DrawMeshMatrixArguments", "mesh",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, head.mesh)},
        {"Internal_DrawMeshMatrixArguments", "camera",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, head.camera)},
        {"Internal_DrawMeshMatrixArguments", "layer",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, head.layer)},
        {"Internal_DrawMeshMatrixArguments", "submeshIndex",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, head.submeshIndex)},
        {"Internal_DrawMeshMatrixArguments", "matrix",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingDrawMeshMatrixArguments, matrix)},
        {"CombineInstance", "m_SubMeshIndex",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingCombineInstance, subMeshIndex)},
        {"CombineInstance", "m_Transform",
         sizeof(ScriptingObjectHeader) + offsetof(MonoLayouts::ScriptingCombineInstance, transform)},
    };

    // Returns false whatever the text, so a caller can log the problem and clear its result in one
    // assignment, ok = Mismatch(...). Assigning the result of a passing check the same way would
    // lose earlier failures, which is why ok is written only on a mismatch.
    bool Mismatch(const std::string& what)
    {
        // The finished text goes in as an argument rather than as the format, so a percent sign in
        // it is not interpreted.
        FENRA_ERROR(FormatString("Managed layout mismatch: %s", what.c_str()));
        return false;
    }
} // namespace

// Keeps going after a mismatch, so one run logs all the differences between the image and the
// mirrors. A null image gives false without a log entry.
bool MonoLayouts::VerifyEngineLayouts(MonoImage* engineImage)
{
    // Forgets the class of an earlier image first. If this verification fails, the object queries
    // then answer false and 0 instead of comparing against a stale class.
    s_EngineObjectClass = nullptr;
    if (engineImage == nullptr)
        return false;

    bool ok = true;
    // Many expected offsets add the mirror's header size, so a difference here usually brings a
    // series of field mismatches after it. This entry, logged first, points to their common cause.
    if (sizeof(MonoObject) != sizeof(ScriptingObjectHeader))
        ok = Mismatch(FormatString("the object header is %zu bytes, the mirror %zu", sizeof(MonoObject),
                                   sizeof(ScriptingObjectHeader)));

    for (const FieldOffset& expected : kFieldOffsets)
    {
        // Gives null when the image has no such class. The field lookup is then skipped, and a
        // missing class is reported with the same message as a missing field.
        MonoClass* klass = mono_class_from_name(engineImage, "FenraEngine", expected.className);
        MonoClassField* field = klass != nullptr ? mono_class_get_field_from_name(klass, expected.fieldName) : nullptr;
        if (field == nullptr)
        {
            ok = Mismatch(FormatString("FenraEngine.%s has no field %s", expected.className, expected.fieldName));
            // Without a field there is no offset to compare, so the check moves on to the next
            // entry.
            continue;
        }
        // Widened to size_t so that it compares with the table's value and fits the %zu in the
        // message.
        const size_t offset = mono_field_get_offset(field);
        if (offset != expected.offset)
            ok = Mismatch(FormatString("FenraEngine.%s:%s is at %zu, the mirror at %zu", expected.className,
                                       expected.fieldName, offset, expected.offset));
    }

    for (const ValueTypeSize& expected : kValueTypeSizes)
    {
        // Looked up anew, because many types in this table, such as Vector2 and Plane, have no
        // entry in the offset table.
        MonoClass* klass = mono_class_from_name(engineImage, "FenraEngine", expected.name);
        // The null test comes first, so Mono is not asked about a missing class. A class that
        // exists but is a reference type fails too: an array of it would hold pointers, not the
        // values that bindings copy or read in place.
        if (klass == nullptr || !mono_class_is_valuetype(klass))
        {
            ok = Mismatch(FormatString("FenraEngine.%s is no value type", expected.name));
            continue;
        }
        // Filled in by the call below but not compared; only the size counts.
        uint32_t alignment = 0;
        const size_t size = static_cast<size_t>(mono_class_value_size(klass, &alignment));
        if (size != expected.size)
            ok = Mismatch(
                FormatString("FenraEngine.%s is %zu bytes, the mirror %zu", expected.name, size, expected.size));
    }

    // Runs after both loops, so one mismatch anywhere leaves the class unset. The offset table has
    // entries for Object, so when ok is still true this class is known to exist in the image.
    if (ok)
        s_EngineObjectClass = mono_class_from_name(engineImage, "FenraEngine", "Object");
    return ok;
}

// Answers false for a null object, and for any object while no verification has succeeded. Callers
// can therefore pass a reference straight from a managed field without testing it first.
bool MonoLayouts::IsManagedEngineObject(MonoObject* object)
{
    if (object == nullptr || s_EngineObjectClass == nullptr)
        return false;
    MonoClass* klass = mono_object_get_class(object);
    // The last argument leaves interfaces out of the test, so only the chain of base classes
    // counts. Comparing the class itself first settles a plain Object without that walk.
    return klass == s_EngineObjectClass || mono_class_is_subclass_of(klass, s_EngineObjectClass, false);
}

// Gives 0 for null, for an object of another class and before a successful verification. A caller
// that must tell these cases from a stored ID of 0 has to ask IsManagedEngineObject itself.
int32_t MonoLayouts::GetInstanceIDOfManagedObject(MonoObject* object)
{
    // This test must come before the cast: in an object of an unrelated class, the bytes at that
    // offset belong to some other field or lie past its end.
    if (!IsManagedEngineObject(object))
        return 0;
    // The cast also holds for derived classes, because inherited fields keep their offsets and a
    // subclass adds its own after them. The offset of m_InstanceID was compared with this mirror
    // before the class was remembered.
    return reinterpret_cast<ScriptingObjectLayout*>(object)->instanceID;
}

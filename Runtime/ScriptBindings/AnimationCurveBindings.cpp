// Bindings of FenraEngine.AnimationCurve (scripting-api/animation/AnimationCurve.cs). The managed Keyframe is the
// engine's Keyframe byte for byte, so key arrays cross as one block.

#include "Runtime/Animation/AnimationCurve.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/AnimationCurveHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    /// The handle's curve, or null with the exception pending once the curve was freed.
    AnimationCurve* LiveCurveOf(MonoObject* self)
    {
        // The lookup gives null once the native curve has been released, for instance after
        // Cleanup, so a script that still holds the managed object gets an exception instead of a
        // read of freed memory.
        AnimationCurve* curve = AnimationCurveOfHandle(self);
        if (curve == nullptr)
            RaiseNullReferenceException();
        return curve;
    }

    /// The curve when the index names one of its keys; otherwise null with the exception pending.
    AnimationCurve* CurveWithKey(MonoObject* self, int32_t index)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        // The negative test has to come before the cast: -1 as an unsigned number would be
        // 4294967295. With three keys, 0 to 2 pass while -1 and 3 raise; an empty curve accepts no
        // index. A freed curve skips this test, as its own exception is already pending.
        if (curve != nullptr && (index < 0 || static_cast<uint32_t>(index) >= curve->GetKeyCount()))
        {
            RaiseIndexOutOfRangeException("%s", "");
            return nullptr;
        }
        return curve;
    }

    // Replaces all keys of the curve with those in the array. A null array counts as length 0, so
    // it empties the curve just as an empty array does.
    void SetKeysFromArray(AnimationCurve& curve, MonoArray* keys)
    {
        const size_t count = GetManagedArrayLengthOrZero(keys);
        // Element 0 has an address only when the array is not empty, hence the test. The cast
        // relies on the managed and native Keyframe having the same size and layout, so a field
        // added to one must be added to the other.
        const Keyframe* first =
            count > 0 ? reinterpret_cast<const Keyframe*>(mono_array_addr_with_size(keys, sizeof(Keyframe), 0))
                      : nullptr;
        // With no keys this is the empty range from null to null, which clears the curve.
        curve.Assign(first, first + count);
        // Scripts may pass keys in any order, and Assign takes them as they come, so the sort has
        // to follow it before the curve is evaluated.
        curve.Sort();
    }

    // The handle must be set up first, because the next step dereferences its curve without a null
    // test. Null keys leave the curve as the setup made it.
    void AnimationCurve_Init(MonoObject* self, MonoArray* keys)
    {
        InitAnimationCurveHandle(self);
        if (keys != nullptr)
            SetKeysFromArray(*AnimationCurveOfHandle(self), keys);
    }

    // From the finalizer this runs on the runtime's finalizer thread: the curve is freed on the main thread.
    void AnimationCurve_Cleanup(MonoObject* self)
    {
        ReleaseAnimationCurveHandle(self);
    }

    // The time is passed on unchanged. What happens before the first key and after the last is
    // left to the curve and its two wrap modes.
    float AnimationCurve_Evaluate(MonoObject* self, float time)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        return curve != nullptr ? curve->Evaluate(time) : 0.0f;
    }

    int32_t AnimationCurve_get_length(MonoObject* self)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        return curve != nullptr ? static_cast<int32_t>(curve->GetKeyCount()) : 0;
    }

    // Goes through the same path as Init, so the new keys are sorted here too. Passing null
    // removes all keys and raises nothing.
    void AnimationCurve_SetKeys(MonoObject* self, MonoArray* keys)
    {
        if (AnimationCurve* curve = LiveCurveOf(self))
            SetKeysFromArray(*curve, keys);
    }

    MonoArray* AnimationCurve_GetKeys(MonoObject* self)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        if (curve == nullptr)
            return nullptr;
        // Keyframe is looked up in the same image as the curve's own class, so no global class
        // table is needed. It does require both classes to stay in one assembly and Keyframe to
        // stay in the FenraEngine namespace.
        MonoClass* keyframeClass =
            mono_class_from_name(mono_class_get_image(mono_object_get_class(self)), "FenraEngine", "Keyframe");
        return CreateScriptingArrayCopy(curve->GetKeys().data(), curve->GetKeyCount(), keyframeClass);
    }

    // Returns the key by value. For a bad index or a freed curve, a default Keyframe fills the
    // return slot while the exception is pending.
    Keyframe AnimationCurve_GetKey_Internal(MonoObject* self, int32_t index)
    {
        AnimationCurve* curve = CurveWithKey(self, index);
        return curve != nullptr ? curve->GetKey(static_cast<uint32_t>(index)) : Keyframe();
    }

    // Takes only a time and a value, so the tangents are worked out by the helper. The variant
    // below takes a whole Keyframe and keeps the tangents the script chose.
    int32_t AnimationCurve_AddKey(MonoObject* self, float time, float value)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        return curve != nullptr ? AddKeyWithSmoothTangents(*curve, time, value) : -1;
    }

    int32_t AnimationCurve_INTERNAL_CALL_AddKey_Internal(MonoObject* self, Keyframe* key)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        // The -1 here stands for a freed curve. The index that comes back otherwise is the one the
        // curve reports, so callers should use it and not assume the key went to the end.
        return curve != nullptr ? curve->AddKey(*key) : -1;
    }

    // The old index is checked first. The result is the index MoveKey reports, which a script
    // should use from then on, since a new time can change the key's place among the others.
    int32_t AnimationCurve_INTERNAL_CALL_MoveKey(MonoObject* self, int32_t index, Keyframe* key)
    {
        AnimationCurve* curve = CurveWithKey(self, index);
        return curve != nullptr ? curve->MoveKey(index, *key) : -1;
    }

    void AnimationCurve_RemoveKey(MonoObject* self, int32_t index)
    {
        // The range is half open, so one key is removed by passing its index and the next: index 2
        // becomes RemoveKeys(2, 3). The check in CurveWithKey keeps the end from going past the
        // key count.
        if (AnimationCurve* curve = CurveWithKey(self, index))
            curve->RemoveKeys(static_cast<uint32_t>(index), static_cast<uint32_t>(index) + 1);
    }

    // Recalculates the slope at one key only. The weight is handed on without being clamped here.
    void AnimationCurve_SmoothTangents(MonoObject* self, int32_t index, float weight)
    {
        if (AnimationCurve* curve = CurveWithKey(self, index))
            RecalculateSplineSlope(*curve, index, weight);
    }

    // The pre and post wrap modes map to the curve's behaviour before its first key and after its
    // last. Default is returned for a freed curve, together with the exception.
    WrapMode AnimationCurve_get_preWrapMode(MonoObject* self)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        return curve != nullptr ? curve->GetPreInfinity() : WrapMode::Default;
    }

    void AnimationCurve_set_preWrapMode(MonoObject* self, WrapMode mode)
    {
        if (AnimationCurve* curve = LiveCurveOf(self))
            curve->SetPreInfinity(mode);
    }

    WrapMode AnimationCurve_get_postWrapMode(MonoObject* self)
    {
        AnimationCurve* curve = LiveCurveOf(self);
        return curve != nullptr ? curve->GetPostInfinity() : WrapMode::Default;
    }

    void AnimationCurve_set_postWrapMode(MonoObject* self, WrapMode mode)
    {
        if (AnimationCurve* curve = LiveCurveOf(self))
            curve->SetPostInfinity(mode);
    }
} // namespace

// Init and Cleanup are registered under their own names, not as a constructor and finalizer, so
// the managed class has to call them itself at the start and end of its life.
void RegisterAnimationCurveBindings()
{
    InternalCalls::Register("FenraEngine.AnimationCurve::Init", AnimationCurve_Init);
    InternalCalls::Register("FenraEngine.AnimationCurve::Cleanup", AnimationCurve_Cleanup);
    InternalCalls::Register("FenraEngine.AnimationCurve::Evaluate", AnimationCurve_Evaluate);
    InternalCalls::Register("FenraEngine.AnimationCurve::get_length", AnimationCurve_get_length);
    InternalCalls::Register("FenraEngine.AnimationCurve::SetKeys", AnimationCurve_SetKeys);
    InternalCalls::Register("FenraEngine.AnimationCurve::GetKeys", AnimationCurve_GetKeys);
    InternalCalls::Register("FenraEngine.AnimationCurve::GetKey_Internal", AnimationCurve_GetKey_Internal);
    InternalCalls::Register("FenraEngine.AnimationCurve::AddKey", AnimationCurve_AddKey);
    InternalCalls::Register("FenraEngine.AnimationCurve::INTERNAL_CALL_AddKey_Internal",
                            AnimationCurve_INTERNAL_CALL_AddKey_Internal);
    InternalCalls::Register("FenraEngine.AnimationCurve::INTERNAL_CALL_MoveKey", AnimationCurve_INTERNAL_CALL_MoveKey);
    InternalCalls::Register("FenraEngine.AnimationCurve::RemoveKey", AnimationCurve_RemoveKey);
    InternalCalls::Register("FenraEngine.AnimationCurve::SmoothTangents", AnimationCurve_SmoothTangents);
    InternalCalls::Register("FenraEngine.AnimationCurve::get_preWrapMode", AnimationCurve_get_preWrapMode);
    InternalCalls::Register("FenraEngine.AnimationCurve::set_preWrapMode", AnimationCurve_set_preWrapMode);
    InternalCalls::Register("FenraEngine.AnimationCurve::get_postWrapMode", AnimationCurve_get_postWrapMode);
    InternalCalls::Register("FenraEngine.AnimationCurve::set_postWrapMode", AnimationCurve_set_postWrapMode);
}

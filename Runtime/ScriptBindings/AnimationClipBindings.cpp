// Bindings of FenraEngine.AnimationClip and FenraEngine.AnimationEvent (scripting-api/animation/AnimationClip.cs).
//
// An event handle either owns its record (made by a script, source 1) or points at the event the engine is
// delivering to a handler (source 0): that one is read-only and loses its record when the handler returns.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvent.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Mono/MonoExportUtility.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/AnimationCurveHandle.h"
#include "Runtime/Scripting/AnimationEventHandle.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    // The class ID that SetCurve compares against to decide whether a curve also needs a script
    // ID. Many script classes can share 114, so the script asset's instance ID goes with it to
    // tell them apart; for any other class ID the script ID stays 0.
    constexpr int32_t kScriptComponentClassID = 114;

    // Turns a managed wrapper into its clip for the calls below. Raising leaves the exception
    // pending and does not leave the native function, so a caller has to test the result for null
    // before using it.
    AnimationClip* Resolve(MonoObject* self)
    {
        auto* clip = ManagedWrapperToObjectOfClass<AnimationClip>(self);
        if (clip == nullptr)
            RaiseNullReferenceException(self);
        return clip;
    }

    // [SECTION] FenraEngine.AnimationClip

    void AnimationClip_ctor(MonoObject* self)
    {
        // If creation fails the wrapper stays unconnected, so a later call through it ends in the
        // exception that Resolve raises.
        auto* clip = static_cast<AnimationClip*>(Object::CreateByClassID(AnimationClip::kClassID));
        if (clip == nullptr)
            return;
        // The order matters: the clip is reset before the wrapper can reach it, and AfterLoad runs
        // last, on a clip that is both reset and connected.
        clip->Reset();
        ConnectManagedWrapper(self, clip);
        clip->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    // The second value of the range is returned as it is, without subtracting the first. A clip
    // whose range is (0.5, 2.0) therefore reports a length of 2.0, not 1.5.
    float AnimationClip_get_length(MonoObject* self)
    {
        AnimationClip* clip = Resolve(self);
        return clip != nullptr ? clip->GetRange().second : 0.0f;
    }

    float AnimationClip_get_frameRate(MonoObject* self)
    {
        // The 0 returned for a missing clip is only a filler, because the exception raised by
        // Resolve is already pending when the call returns.
        AnimationClip* clip = Resolve(self);
        return clip != nullptr ? clip->GetSampleRate() : 0.0f;
    }

    // The wrap mode crosses in both directions as a plain 32-bit integer. Neither this getter nor
    // the setter checks its range, so any limit on the value has to come from the clip or the
    // managed side.
    int32_t AnimationClip_get_wrapMode(MonoObject* self)
    {
        AnimationClip* clip = Resolve(self);
        return clip != nullptr ? clip->GetWrapMode() : 0;
    }

    void AnimationClip_set_wrapMode(MonoObject* self, int32_t mode)
    {
        if (AnimationClip* clip = Resolve(self))
            clip->SetWrapMode(mode);
    }

    // The result goes out through a pointer instead of a return value. When the clip is missing,
    // *bounds is left untouched, so the caller's struct keeps whatever it held before.
    void AnimationClip_INTERNAL_get_localBounds(MonoObject* self, AABB* bounds)
    {
        if (AnimationClip* clip = Resolve(self))
            *bounds = clip->GetBounds();
    }

    // The box is read through the pointer only after the clip has been found, and it is handed on
    // without checking its extents.
    void AnimationClip_INTERNAL_set_localBounds(MonoObject* self, AABB* bounds)
    {
        if (AnimationClip* clip = Resolve(self))
            clip->SetBounds(*bounds);
    }

    // Builds the key of a curve from four parts: path, class ID, script ID and attribute name. The
    // managed type supplies the two IDs, and the curve itself may be null.
    void AnimationClip_SetCurve(MonoObject* self, MonoString* path, MonoReflectionType* type, MonoString* attribute,
                                MonoObject* curve)
    {
        // The type is resolved before the clip, so a null or unusable type is what gets reported
        // even when the clip is missing as well.
        MonoClass* klass = ManagedTypeToClass(type);
        if (klass == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        const int32_t classID = ClassIDForScriptClass(klass);
        // Stays 0 for classes other than script components, and also for a script component whose
        // asset is not found. Two such scripts with the same path and attribute would therefore
        // share one key.
        int32_t scriptID = 0;
        if (classID == kScriptComponentClassID)
        {
            // Without its script asset the curve still goes in, keyed without a script.
            if (MonoScript* script = FindMonoScriptForClass(klass))
                scriptID = script->GetInstanceID();
            else
                FENRA_LOG_AT(LogMode::Error, "Runtime/ExportGenerated/iPhonePlayer-armv7/Animations", 160,
                             "The script class couldn't be found", 0);
        }
        // By now a missing script may already have been logged, so that message can appear even
        // though the call then stops here without changing anything.
        AnimationClip* clip = Resolve(self);
        if (clip == nullptr)
            return;
        // A null curve is a valid argument, unlike a null type: it reaches the clip as a null
        // pointer and raises nothing here.
        const AnimationCurve* native = curve != nullptr ? AnimationCurveOfHandle(curve) : nullptr;
        clip->SetCurve(MonoStringToStd(path), classID, scriptID, MonoStringToStd(attribute), native);
    }

    void AnimationClip_INTERNAL_CALL_ClearCurves(MonoObject* self)
    {
        if (AnimationClip* clip = Resolve(self))
            clip->ClearCurves();
    }

    // Works on the curves already in the clip, so a script that adds rotation curves has to call
    // this after its SetCurve calls, not before them.
    void AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity(MonoObject* self)
    {
        if (AnimationClip* clip = Resolve(self))
            clip->EnsureQuaternionContinuity();
    }

    // Accepts both kinds of event handle, because the source is not looked at: a handler may pass
    // on the event it is being sent, as long as it has not returned yet.
    void AnimationClip_AddEvent(MonoObject* self, MonoObject* event)
    {
        AnimationClip* clip = Resolve(self);
        if (clip == nullptr)
            return;
        // A null event and a handle whose record is gone both end up as a null record, so they
        // share one exception text.
        const AnimationEvent* record = event != nullptr ? AsManagedAnimationEvent(event)->event : nullptr;
        if (record == nullptr)
        {
            RaiseNullReferenceExceptionFormat("%s", "Animation Event is out of scope");
            return;
        }
        // The record is passed by reference and this call does not clear or change the handle,
        // which stays responsible for its own record.
        clip->AddEvent(*record);
    }

    // [SECTION] FenraEngine.AnimationEvent

    /// The handle's record, or null with "out of scope" pending.
    AnimationEvent* EventOf(MonoObject* self)
    {
        // The null test on self comes first because the handle's fields are read straight from the
        // object's memory.
        AnimationEvent* record = self != nullptr ? AsManagedAnimationEvent(self)->event : nullptr;
        if (record == nullptr)
            RaiseNullReferenceExceptionFormat("%s", "Animation Event is out of scope");
        return record;
    }

    /// The record a setter may write: only a script's own event.
    AnimationEvent* WritableEventOf(MonoObject* self)
    {
        // The source is tested before the record. Writing to an engine-made event after its
        // handler has returned therefore reports that it may not be modified, not that it is out
        // of scope. A null self skips this test and gets the out of scope exception from EventOf.
        if (self != nullptr && AsManagedAnimationEvent(self)->source != kAnimationEventFromScript)
        {
            RaiseFenraException("AnimationEvents sent by an Animation Event callback may not modify the "
                                "AnimationEvent data");
            return nullptr;
        }
        return EventOf(self);
    }

    // Gives the handle a record of its own and marks it as script-made. Both fields are needed:
    // the source is what lets the setters write and what makes Destroy free the record.
    void AnimationEvent_ctor(MonoObject* self)
    {
        AsManagedAnimationEvent(self)->event = new AnimationEvent();
        AsManagedAnimationEvent(self)->source = kAnimationEventFromScript;
    }

    // Has the void pointer signature that the release queue calls. The cast back to AnimationEvent
    // is required, since deleting through a void pointer would not run the destructor that frees
    // the record's members.
    void DeleteEventRecord(void* record)
    {
        delete static_cast<AnimationEvent*>(record);
    }

    // Only a script's own event owns its record; an engine-made one points into the event being delivered.
    // From the finalizer the record is freed on the main thread.
    void AnimationEvent_Destroy(MonoObject* self)
    {
        ManagedAnimationEvent* handle = AsManagedAnimationEvent(self);
        AnimationEvent* record = handle->event;
        // The pointer is cleared before the record is released, so a second Destroy on the same
        // handle finds null and does nothing, and later getters report out of scope instead of
        // reading freed memory.
        handle->event = nullptr;
        if (record != nullptr && handle->source == kAnimationEventFromScript)
            ManagedReleaseQueue::Release(&DeleteEventRecord, record);
    }

    // Also serves as the getter of stringParameter, so both managed properties read the same
    // field.
    MonoString* AnimationEvent_get_data(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? MonoStringNewFromStd(record->data) : nullptr;
    }

    void AnimationEvent_set_data(MonoObject* self, MonoString* value)
    {
        // The right-hand side is evaluated only when the record may be written, so a refused write
        // does not convert the string at all. The other setters follow the same pattern.
        if (AnimationEvent* record = WritableEventOf(self))
            record->data = MonoStringToStd(value);
    }

    MonoString* AnimationEvent_get_functionName(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? MonoStringNewFromStd(record->functionName) : nullptr;
    }

    void AnimationEvent_set_functionName(MonoObject* self, MonoString* value)
    {
        if (AnimationEvent* record = WritableEventOf(self))
            record->functionName = MonoStringToStd(value);
    }

    // A missing record gives 0.0, which is also a legal parameter value; the pending exception is
    // what tells the two apart.
    float AnimationEvent_get_floatParameter(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? record->floatParameter : 0.0f;
    }

    void AnimationEvent_set_floatParameter(MonoObject* self, float value)
    {
        if (AnimationEvent* record = WritableEventOf(self))
            record->floatParameter = value;
    }

    int32_t AnimationEvent_get_intParameter(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? record->intParameter : 0;
    }

    void AnimationEvent_set_intParameter(MonoObject* self, int32_t value)
    {
        if (AnimationEvent* record = WritableEventOf(self))
            record->intParameter = value;
    }

    float AnimationEvent_get_time(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? record->time : 0.0f;
    }

    // Changes the time in this record only. The clip is not told, so nothing here puts events that
    // were added earlier back in order.
    void AnimationEvent_set_time(MonoObject* self, float value)
    {
        if (AnimationEvent* record = WritableEventOf(self))
            record->time = value;
    }

    int32_t AnimationEvent_get_messageOptions(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? record->messageOptions : 0;
    }

    void AnimationEvent_set_messageOptions(MonoObject* self, int32_t value)
    {
        if (AnimationEvent* record = WritableEventOf(self))
            record->messageOptions = value;
    }

    MonoObject* AnimationEvent_get_objectReferenceParameter(MonoObject* self)
    {
        // The reference is turned into an instance ID first and the wrapper is looked up from
        // that, so the record does not have to hold a managed object.
        AnimationEvent* record = EventOf(self);
        return record != nullptr ? InstanceIDToManagedWrapper(record->objectReferenceParameter.GetInstanceID())
                                 : nullptr;
    }

    // The wrapper is converted to its native object before it is stored, so what the record refers
    // to is the engine object and not the script's wrapper.
    void AnimationEvent_set_objectReferenceParameter(MonoObject* self, MonoObject* value)
    {
        if (AnimationEvent* record = WritableEventOf(self))
            record->objectReferenceParameter = ManagedWrapperToObject(value);
    }

    MonoObject* AnimationEvent_get_animationState(MonoObject* self)
    {
        AnimationEvent* record = EventOf(self);
        MonoManager* manager = GetMonoManagerPtr();
        // Three cases return null but only the first raises: EventOf has already reported a
        // missing record, while an event without a sending state, or a missing manager, gives a
        // quiet null.
        if (record == nullptr || record->stateSender == nullptr || manager == nullptr)
            return nullptr;
        AnimationState* state = record->stateSender;
        // The state supplies its own handle slot along with the class to wrap it in, so the
        // managed handle is tied to this state and not to the event.
        return NativeRefToManagedObject(state, state->GetManagedHandleSlot(),
                                        manager->GetCommonClasses().animationState);
    }
} // namespace

// Ties each managed method to its function by a string of namespace, class and method name. The
// strings have to match the managed declarations exactly, so a method renamed there has to be
// renamed here too.
void RegisterAnimationClipBindings()
{
    InternalCalls::Register("FenraEngine.AnimationClip::.ctor", AnimationClip_ctor);
    InternalCalls::Register("FenraEngine.AnimationClip::get_length", AnimationClip_get_length);
    InternalCalls::Register("FenraEngine.AnimationClip::get_frameRate", AnimationClip_get_frameRate);
    InternalCalls::Register("FenraEngine.AnimationClip::get_wrapMode", AnimationClip_get_wrapMode);
    InternalCalls::Register("FenraEngine.AnimationClip::set_wrapMode", AnimationClip_set_wrapMode);
    InternalCalls::Register("FenraEngine.AnimationClip::INTERNAL_get_localBounds",
                            AnimationClip_INTERNAL_get_localBounds);
    InternalCalls::Register("FenraEngine.AnimationClip::INTERNAL_set_localBounds",
                            AnimationClip_INTERNAL_set_localBounds);
    InternalCalls::Register("FenraEngine.AnimationClip::SetCurve", AnimationClip_SetCurve);
    InternalCalls::Register("FenraEngine.AnimationClip::INTERNAL_CALL_ClearCurves",
                            AnimationClip_INTERNAL_CALL_ClearCurves);
    InternalCalls::Register("FenraEngine.AnimationClip::INTERNAL_CALL_EnsureQuaternionContinuity",
                            AnimationClip_INTERNAL_CALL_EnsureQuaternionContinuity);
    InternalCalls::Register("FenraEngine.AnimationClip::AddEvent", AnimationClip_AddEvent);

    InternalCalls::Register("FenraEngine.AnimationEvent::.ctor", AnimationEvent_ctor);
    InternalCalls::Register("FenraEngine.AnimationEvent::Destroy", AnimationEvent_Destroy);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_data", AnimationEvent_get_data);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_data", AnimationEvent_set_data);
    // The stringParameter and data properties share one pair of functions, so a value set through
    // either name is read back through the other.
    InternalCalls::Register("FenraEngine.AnimationEvent::get_stringParameter", AnimationEvent_get_data);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_stringParameter", AnimationEvent_set_data);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_functionName", AnimationEvent_get_functionName);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_functionName", AnimationEvent_set_functionName);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_floatParameter", AnimationEvent_get_floatParameter);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_floatParameter", AnimationEvent_set_floatParameter);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_intParameter", AnimationEvent_get_intParameter);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_intParameter", AnimationEvent_set_intParameter);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_time", AnimationEvent_get_time);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_time", AnimationEvent_set_time);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_messageOptions", AnimationEvent_get_messageOptions);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_messageOptions", AnimationEvent_set_messageOptions);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_objectReferenceParameter",
                            AnimationEvent_get_objectReferenceParameter);
    InternalCalls::Register("FenraEngine.AnimationEvent::set_objectReferenceParameter",
                            AnimationEvent_set_objectReferenceParameter);
    InternalCalls::Register("FenraEngine.AnimationEvent::get_animationState", AnimationEvent_get_animationState);
}

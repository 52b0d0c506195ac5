// Bindings of FenraEngine.Animation and FenraEngine.AnimationState (scripting-api/animation/Animation.cs). A state
// is no engine object: its managed handle is made on first demand and kept by the state, which clears it when it
// is deleted, so a handle that outlives its state raises the null-reference exception.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Turns a managed Animation into its native component, or raises the null-reference exception
    // when there is none behind it. Callers still test the result and return a neutral value (0,
    // null or nothing), so no binding relies on the raise to leave the function. A new binding
    // should keep that pattern.
    Animation* Resolve(MonoObject* self)
    {
        auto* animation = ManagedWrapperToObjectOfClass<Animation>(self);
        if (animation == nullptr)
            RaiseNullReferenceException(self);
        return animation;
    }

    // Reads the native pointer straight out of the managed handle, without the class lookup that
    // Resolve uses for engine objects. The object passed in must therefore really be an
    // AnimationState handle: any other layout would be read as if it held a state pointer.
    AnimationState* ResolveState(MonoObject* self)
    {
        auto* state =
            self != nullptr
                ? static_cast<AnimationState*>(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr)
                : nullptr;
        // Covers two cases at once: a null handle, and a handle whose state has been deleted and
        // whose pointer was cleared.
        if (state == nullptr)
            RaiseNullReferenceException();
        return state;
    }

    // Wraps a state for the scripts. A null state becomes a null object without an exception, so
    // the callers can pass on lookup results as they come.
    MonoObject* StateToManaged(AnimationState* state)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (state == nullptr || manager == nullptr)
            return nullptr;
        // The state's own handle slot is passed along, so that repeated calls for one state give
        // the scripts the same object and comparisons between them hold.
        return NativeRefToManagedObject(state, state->GetManagedHandleSlot(),
                                        manager->GetCommonClasses().animationState);
    }

    // [SECTION] FenraEngine.Animation

    MonoObject* Animation_get_clip(MonoObject* self)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr ? ObjectToManagedWrapper(animation->GetDefaultClip()) : nullptr;
    }

    // Unlike AddClip and RemoveClip, this does not raise for a clip that fails to resolve: null is
    // passed on, which lets scripts clear the default clip.
    void Animation_set_clip(MonoObject* self, MonoObject* clip)
    {
        if (Animation* animation = Resolve(self))
            animation->SetDefaultClip(ManagedWrapperToObjectOfClass<AnimationClip>(clip));
    }

    // A getter and a setter over one value of the resolved object; `Type` is the managed value's native form.
#define FENRA_ANIMATION_PROPERTY(Target, resolve, Type, name, getter, setter)                                          \
    Type Target##_get_##name(MonoObject* self)                                                                         \
    {                                                                                                                  \
        auto* target = resolve(self);                                                                                  \
        return target != nullptr ? static_cast<Type>(target->getter()) : Type{};                                       \
    }                                                                                                                  \
    void Target##_set_##name(MonoObject* self, Type value)                                                             \
    {                                                                                                                  \
        if (auto* target = resolve(self))                                                                              \
            target->setter(value);                                                                                     \
    }

    // Each use makes a get and a set function, here Animation_get_playAutomatically and
    // Animation_set_playAutomatically, whose names RegisterAnimationBindings spells out. When the
    // target is missing, the getter returns a zero value of its type and the setter does nothing.
    // Values are handed to the native setter as they arrive, so any range check has to happen
    // there.
    FENRA_ANIMATION_PROPERTY(Animation, Resolve, ScriptingBool, playAutomatically, GetPlayAutomatically,
                             SetPlayAutomatically)
    FENRA_ANIMATION_PROPERTY(Animation, Resolve, int32_t, wrapMode, GetWrapMode, SetWrapMode)
    FENRA_ANIMATION_PROPERTY(Animation, Resolve, ScriptingBool, animatePhysics, GetAnimatePhysics, SetAnimatePhysics)
    FENRA_ANIMATION_PROPERTY(Animation, Resolve, int32_t, cullingType, GetCullingType, SetCullingType)

    ScriptingBool Animation_get_isPlaying(MonoObject* self)
    {
        Animation* animation = Resolve(self);
        // The conditional applies to the whole "and" expression, so a missing component and one
        // that plays nothing both give 0.
        return animation != nullptr && animation->IsPlayingAny() ? 1 : 0;
    }

    // A yes-or-no view of the culling type, with no storage of its own. It is 1 for
    // kCullBasedOnRenderers alone; every other culling type reads as 0.
    ScriptingBool Animation_get_animateOnlyIfVisible(MonoObject* self)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr && animation->GetCullingType() == Animation::kCullBasedOnRenderers ? 1 : 0;
    }

    // Overwrites the culling type with one of two values. Reading 0 and writing it back is
    // therefore not always neutral: a component with a third culling type would end up at
    // kCullAlwaysAnimate.
    void Animation_set_animateOnlyIfVisible(MonoObject* self, ScriptingBool value)
    {
        if (Animation* animation = Resolve(self))
            animation->SetCullingType(value != 0 ? Animation::kCullBasedOnRenderers : Animation::kCullAlwaysAnimate);
    }

    // The box travels through a pointer supplied by the managed side instead of a return value. If
    // the component is missing, the target is left unwritten.
    void Animation_INTERNAL_get_localBounds(MonoObject* self, AABB* bounds)
    {
        if (Animation* animation = Resolve(self))
            *bounds = animation->GetLocalBounds();
    }

    // Stores the box as the user bounds, while the getter reads the local bounds; the two meet
    // only inside Animation. The pointer must refer to a valid box.
    void Animation_INTERNAL_set_localBounds(MonoObject* self, AABB* bounds)
    {
        if (Animation* animation = Resolve(self))
            animation->SetUserBounds(*bounds);
    }

    void Animation_INTERNAL_CALL_Stop(MonoObject* self)
    {
        if (Animation* animation = Resolve(self))
            animation->Stop();
    }

    // The name is converted only once the component has resolved, so a dead component costs no
    // string work. The other bindings that take a name do the same.
    void Animation_Internal_StopByName(MonoObject* self, MonoString* name)
    {
        if (Animation* animation = Resolve(self))
            animation->StopByName(MonoStringToStd(name));
    }

    void Animation_INTERNAL_CALL_Rewind(MonoObject* self)
    {
        if (Animation* animation = Resolve(self))
            animation->Rewind();
    }

    void Animation_Internal_RewindByName(MonoObject* self, MonoString* name)
    {
        if (Animation* animation = Resolve(self))
            animation->RewindByName(MonoStringToStd(name));
    }

    void Animation_INTERNAL_CALL_Sample(MonoObject* self)
    {
        if (Animation* animation = Resolve(self))
            animation->SampleNow();
    }

    // The mode is passed on as a plain number. A result of 0 means either that Animation::Play
    // returned false or that the component was missing; only the second case raises an exception.
    ScriptingBool Animation_Play(MonoObject* self, MonoString* name, int32_t mode)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr && animation->Play(MonoStringToStd(name), mode) ? 1 : 0;
    }

    ScriptingBool Animation_PlayDefaultAnimation(MonoObject* self, int32_t mode)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr && animation->PlayDefaultAnimation(mode) ? 1 : 0;
    }

    // Fade length and mode go to the component unchanged. There is no result, so a script learns
    // nothing here about whether the name was found.
    void Animation_CrossFade(MonoObject* self, MonoString* name, float fadeLength, int32_t mode)
    {
        if (Animation* animation = Resolve(self))
            animation->CrossFade(MonoStringToStd(name), fadeLength, mode);
    }

    void Animation_Blend(MonoObject* self, MonoString* name, float targetWeight, float fadeLength)
    {
        if (Animation* animation = Resolve(self))
            animation->Blend(MonoStringToStd(name), targetWeight, fadeLength);
    }

    // Returns the state that the component queued, so the script can adjust it before it plays. If
    // the component returns no state, the script gets null and no exception.
    MonoObject* Animation_CrossFadeQueued(MonoObject* self, MonoString* name, float fadeLength, int32_t queue,
                                          int32_t mode)
    {
        Animation* animation = Resolve(self);
        if (animation == nullptr)
            return nullptr;
        return StateToManaged(animation->CrossFadeQueued(MonoStringToStd(name), fadeLength, queue, mode));
    }

    // Queued play is a queued cross-fade with a fade length of 0. Calling the binding, not the
    // component, leaves the resolving and the wrapping of the state in one place.
    MonoObject* Animation_PlayQueued(MonoObject* self, MonoString* name, int32_t queue, int32_t mode)
    {
        return Animation_CrossFadeQueued(self, name, 0.0f, queue, mode);
    }

    ScriptingBool Animation_IsPlaying(MonoObject* self, MonoString* name)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr && animation->IsPlaying(MonoStringToStd(name)) ? 1 : 0;
    }

    void Animation_INTERNAL_CALL_SyncLayer(MonoObject* self, int32_t layer)
    {
        if (Animation* animation = Resolve(self))
            animation->SyncLayer(layer);
    }

    // Needs two live objects. The component is resolved first, so when both are missing the
    // exception concerns the component and the clip is never looked at.
    void Animation_AddClip(MonoObject* self, MonoObject* clip, MonoString* newName, int32_t firstFrame,
                           int32_t lastFrame, ScriptingBool addLoopFrame)
    {
        Animation* animation = Resolve(self);
        if (animation == nullptr)
            return;
        auto* nativeClip = ManagedWrapperToObjectOfClass<AnimationClip>(clip);
        if (nativeClip == nullptr)
        {
            // The clip is passed to the raise, so the exception is about the argument and not the
            // component. The return matters as well, because the call below dereferences the clip.
            RaiseNullReferenceException(clip);
            return;
        }
        animation->AddClip(*nativeClip, MonoStringToStd(newName), firstFrame, lastFrame, addLoopFrame != 0);
    }

    // Removes by clip object and raises when that clip is missing, as AddClip does. RemoveClip2 is
    // the variant by name and needs no live clip.
    void Animation_RemoveClip(MonoObject* self, MonoObject* clip)
    {
        Animation* animation = Resolve(self);
        if (animation == nullptr)
            return;
        auto* nativeClip = ManagedWrapperToObjectOfClass<AnimationClip>(clip);
        if (nativeClip == nullptr)
        {
            RaiseNullReferenceException(clip);
            return;
        }
        animation->RemoveClip(*nativeClip);
    }

    void Animation_RemoveClip2(MonoObject* self, MonoString* name)
    {
        if (Animation* animation = Resolve(self))
            animation->RemoveClipByName(MonoStringToStd(name));
    }

    int32_t Animation_GetClipCount(MonoObject* self)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr ? animation->GetClipCount() : 0;
    }

    // The upper limit for GetStateAtIndex: with a count of 3, the valid indices are 0 to 2.
    int32_t Animation_GetStateCount(MonoObject* self)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr ? animation->GetStateCount() : 0;
    }

    // Looking up a name that has no state is not an error: a null state passes through
    // StateToManaged and reaches the script as null.
    MonoObject* Animation_GetState(MonoObject* self, MonoString* name)
    {
        Animation* animation = Resolve(self);
        return animation != nullptr ? StateToManaged(animation->GetState(MonoStringToStd(name))) : nullptr;
    }

    // Unlike the lookup by name, a wrong index raises an exception, because scripts are expected
    // to stay below the state count.
    MonoObject* Animation_GetStateAtIndex(MonoObject* self, int32_t index)
    {
        Animation* animation = Resolve(self);
        if (animation == nullptr)
            return nullptr;
        // A reference to the component's own list, not a copy, so it must not be kept beyond this
        // call or used after states are added or removed.
        const std::vector<AnimationState*>& states = animation->GetStates();
        // The sign is tested before the cast, so only non-negative values are converted to the
        // unsigned size. With 3 states, index 2 passes while 3 and -1 raise.
        if (index < 0 || static_cast<size_t>(index) >= states.size())
        {
            RaiseFenraException("Animation State out of bounds!");
            return nullptr;
        }
        return StateToManaged(states[static_cast<size_t>(index)]);
    }

    // [SECTION] FenraEngine.AnimationState

    FENRA_ANIMATION_PROPERTY(AnimationState, ResolveState, ScriptingBool, enabled, GetEnabled, SetEnabled)
    FENRA_ANIMATION_PROPERTY(AnimationState, ResolveState, float, weight, GetWeight, SetWeight)
    FENRA_ANIMATION_PROPERTY(AnimationState, ResolveState, int32_t, wrapMode, GetWrapMode, SetWrapMode)
    FENRA_ANIMATION_PROPERTY(AnimationState, ResolveState, float, speed, GetSpeed, SetSpeed)
    FENRA_ANIMATION_PROPERTY(AnimationState, ResolveState, int32_t, layer, GetLayer, SetLayerAndResort)

    float AnimationState_get_time(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        // The state keeps its time as a double, but scripts see a float. The loss grows with the
        // value: around 100000 seconds, neighbouring floats are already about 0.008 seconds apart.
        return state != nullptr ? static_cast<float>(state->GetTime()) : 0.0f;
    }

    void AnimationState_set_time(MonoObject* self, float time)
    {
        if (AnimationState* state = ResolveState(self))
            state->SetTime(static_cast<double>(time));
    }

    float AnimationState_get_normalizedTime(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        return state != nullptr ? state->GetNormalizedTime() : 0.0f;
    }

    void AnimationState_set_normalizedTime(MonoObject* self, float time)
    {
        // Normalized time counts clip lengths: 0.5 on a clip of 4 seconds sets the time to 2, and
        // 1.25 sets it to 5. Nothing is wrapped or clamped here, so values above 1 or below 0
        // reach SetTime as later or negative times.
        if (AnimationState* state = ResolveState(self))
            state->SetTime(static_cast<double>(time * state->GetClipLength()));
    }

    float AnimationState_get_normalizedSpeed(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        return state != nullptr ? state->GetNormalizedSpeed() : 0.0f;
    }

    // Normalized speed is in clip lengths per second. On a clip of 4 seconds, 0.5 becomes a speed
    // of 2, which plays the clip once in 2 seconds. The result goes through SetSpeedDirect,
    // whereas the plain speed property uses SetSpeed.
    void AnimationState_set_normalizedSpeed(MonoObject* self, float speed)
    {
        if (AnimationState* state = ResolveState(self))
            state->SetSpeedDirect(speed * state->GetClipLength());
    }

    float AnimationState_get_length(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        return state != nullptr ? state->GetClipLength() : 0.0f;
    }

    // The clip is an engine object, so it is wrapped by ObjectToManagedWrapper and not by
    // StateToManaged, which serves states alone.
    MonoObject* AnimationState_get_clip(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        return state != nullptr ? ObjectToManagedWrapper(state->GetClip()) : nullptr;
    }

    // Makes a managed string from the native name on each call, so scripts that read it every
    // frame produce garbage for the collector.
    MonoString* AnimationState_get_name(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        return state != nullptr ? MonoStringNewFromStd(state->GetName()) : nullptr;
    }

    void AnimationState_set_name(MonoObject* self, MonoString* name)
    {
        if (AnimationState* state = ResolveState(self))
            state->SetName(MonoStringToStd(name));
    }

    // Returns the enum as its plain number. A missing state gives 0 as well, but then the
    // exception has been raised.
    int32_t AnimationState_get_blendMode(MonoObject* self)
    {
        AnimationState* state = ResolveState(self);
        return state != nullptr ? static_cast<int32_t>(state->GetBlendMode()) : 0;
    }

    // The number is cast without a check, so the caller must pass one of the values of
    // AnimationBlendMode.
    void AnimationState_set_blendMode(MonoObject* self, int32_t mode)
    {
        if (AnimationState* state = ResolveState(self))
            state->SetBlendMode(static_cast<AnimationBlendMode>(mode));
    }

#undef FENRA_ANIMATION_PROPERTY

    // Needs a live state and a live transform, resolved in that order; a missing transform raises
    // and leaves the state unchanged. Any recursive value other than 0 counts as true.
    void AnimationState_AddMixingTransform(MonoObject* self, MonoObject* mix, ScriptingBool recursive)
    {
        AnimationState* state = ResolveState(self);
        if (state == nullptr)
            return;
        auto* transform = ManagedWrapperToObjectOfClass<Transform>(mix);
        if (transform == nullptr)
        {
            RaiseNullReferenceException(mix);
            return;
        }
        state->AddMixingTransform(*transform, recursive != 0);
    }

    // Takes no recursive flag, unlike its counterpart: only the given transform is named to the
    // state, whatever flag it was added with.
    void AnimationState_RemoveMixingTransform(MonoObject* self, MonoObject* mix)
    {
        AnimationState* state = ResolveState(self);
        if (state == nullptr)
            return;
        auto* transform = ManagedWrapperToObjectOfClass<Transform>(mix);
        if (transform == nullptr)
        {
            RaiseNullReferenceException(mix);
            return;
        }
        state->RemoveMixingTransform(*transform);
    }
} // namespace

// Ties each managed method to its native function by a "Namespace.Class::method" name. The name
// must match the managed declaration exactly, and the function's parameters must match the managed
// ones in order and size, with the object itself first, because the string says nothing about
// them. This has to run before a script calls any of these methods.
void RegisterAnimationBindings()
{
    InternalCalls::Register("FenraEngine.Animation::get_clip", Animation_get_clip);
    InternalCalls::Register("FenraEngine.Animation::set_clip", Animation_set_clip);
    InternalCalls::Register("FenraEngine.Animation::get_playAutomatically", Animation_get_playAutomatically);
    InternalCalls::Register("FenraEngine.Animation::set_playAutomatically", Animation_set_playAutomatically);
    InternalCalls::Register("FenraEngine.Animation::get_wrapMode", Animation_get_wrapMode);
    InternalCalls::Register("FenraEngine.Animation::set_wrapMode", Animation_set_wrapMode);
    // Registered without a setter, because whether something plays follows from the play and stop
    // calls.
    InternalCalls::Register("FenraEngine.Animation::get_isPlaying", Animation_get_isPlaying);
    InternalCalls::Register("FenraEngine.Animation::get_animatePhysics", Animation_get_animatePhysics);
    InternalCalls::Register("FenraEngine.Animation::set_animatePhysics", Animation_set_animatePhysics);
    InternalCalls::Register("FenraEngine.Animation::get_animateOnlyIfVisible", Animation_get_animateOnlyIfVisible);
    InternalCalls::Register("FenraEngine.Animation::set_animateOnlyIfVisible", Animation_set_animateOnlyIfVisible);
    InternalCalls::Register("FenraEngine.Animation::get_cullingType", Animation_get_cullingType);
    InternalCalls::Register("FenraEngine.Animation::set_cullingType", Animation_set_cullingType);
    InternalCalls::Register("FenraEngine.Animation::INTERNAL_get_localBounds", Animation_INTERNAL_get_localBounds);
    InternalCalls::Register("FenraEngine.Animation::INTERNAL_set_localBounds", Animation_INTERNAL_set_localBounds);
    InternalCalls::Register("FenraEngine.Animation::INTERNAL_CALL_Stop", Animation_INTERNAL_CALL_Stop);
    InternalCalls::Register("FenraEngine.Animation::Internal_StopByName", Animation_Internal_StopByName);
    InternalCalls::Register("FenraEngine.Animation::INTERNAL_CALL_Rewind", Animation_INTERNAL_CALL_Rewind);
    InternalCalls::Register("FenraEngine.Animation::Internal_RewindByName", Animation_Internal_RewindByName);
    InternalCalls::Register("FenraEngine.Animation::INTERNAL_CALL_Sample", Animation_INTERNAL_CALL_Sample);
    InternalCalls::Register("FenraEngine.Animation::Play", Animation_Play);
    InternalCalls::Register("FenraEngine.Animation::PlayDefaultAnimation", Animation_PlayDefaultAnimation);
    InternalCalls::Register("FenraEngine.Animation::CrossFade", Animation_CrossFade);
    InternalCalls::Register("FenraEngine.Animation::Blend", Animation_Blend);
    InternalCalls::Register("FenraEngine.Animation::CrossFadeQueued", Animation_CrossFadeQueued);
    InternalCalls::Register("FenraEngine.Animation::PlayQueued", Animation_PlayQueued);
    InternalCalls::Register("FenraEngine.Animation::IsPlaying", Animation_IsPlaying);
    InternalCalls::Register("FenraEngine.Animation::INTERNAL_CALL_SyncLayer", Animation_INTERNAL_CALL_SyncLayer);
    InternalCalls::Register("FenraEngine.Animation::AddClip", Animation_AddClip);
    InternalCalls::Register("FenraEngine.Animation::RemoveClip", Animation_RemoveClip);
    InternalCalls::Register("FenraEngine.Animation::RemoveClip2", Animation_RemoveClip2);
    InternalCalls::Register("FenraEngine.Animation::GetClipCount", Animation_GetClipCount);
    InternalCalls::Register("FenraEngine.Animation::GetStateCount", Animation_GetStateCount);
    InternalCalls::Register("FenraEngine.Animation::GetState", Animation_GetState);
    InternalCalls::Register("FenraEngine.Animation::GetStateAtIndex", Animation_GetStateAtIndex);

    // From here on the first argument is a state handle, not a component. A function that uses
    // ResolveState must stay under this class name, or it would read its pointer from the wrong
    // kind of object.
    InternalCalls::Register("FenraEngine.AnimationState::get_enabled", AnimationState_get_enabled);
    InternalCalls::Register("FenraEngine.AnimationState::set_enabled", AnimationState_set_enabled);
    InternalCalls::Register("FenraEngine.AnimationState::get_weight", AnimationState_get_weight);
    InternalCalls::Register("FenraEngine.AnimationState::set_weight", AnimationState_set_weight);
    InternalCalls::Register("FenraEngine.AnimationState::get_wrapMode", AnimationState_get_wrapMode);
    InternalCalls::Register("FenraEngine.AnimationState::set_wrapMode", AnimationState_set_wrapMode);
    InternalCalls::Register("FenraEngine.AnimationState::get_time", AnimationState_get_time);
    InternalCalls::Register("FenraEngine.AnimationState::set_time", AnimationState_set_time);
    InternalCalls::Register("FenraEngine.AnimationState::get_normalizedTime", AnimationState_get_normalizedTime);
    InternalCalls::Register("FenraEngine.AnimationState::set_normalizedTime", AnimationState_set_normalizedTime);
    InternalCalls::Register("FenraEngine.AnimationState::get_speed", AnimationState_get_speed);
    InternalCalls::Register("FenraEngine.AnimationState::set_speed", AnimationState_set_speed);
    InternalCalls::Register("FenraEngine.AnimationState::get_normalizedSpeed", AnimationState_get_normalizedSpeed);
    InternalCalls::Register("FenraEngine.AnimationState::set_normalizedSpeed", AnimationState_set_normalizedSpeed);
    // Length and clip have getters only: both belong to the clip the state was made for and cannot
    // be changed through the state.
    InternalCalls::Register("FenraEngine.AnimationState::get_length", AnimationState_get_length);
    InternalCalls::Register("FenraEngine.AnimationState::get_layer", AnimationState_get_layer);
    InternalCalls::Register("FenraEngine.AnimationState::set_layer", AnimationState_set_layer);
    InternalCalls::Register("FenraEngine.AnimationState::get_clip", AnimationState_get_clip);
    InternalCalls::Register("FenraEngine.AnimationState::get_name", AnimationState_get_name);
    InternalCalls::Register("FenraEngine.AnimationState::set_name", AnimationState_set_name);
    InternalCalls::Register("FenraEngine.AnimationState::get_blendMode", AnimationState_get_blendMode);
    InternalCalls::Register("FenraEngine.AnimationState::set_blendMode", AnimationState_set_blendMode);
    InternalCalls::Register("FenraEngine.AnimationState::AddMixingTransform", AnimationState_AddMixingTransform);
    InternalCalls::Register("FenraEngine.AnimationState::RemoveMixingTransform", AnimationState_RemoveMixingTransform);
}

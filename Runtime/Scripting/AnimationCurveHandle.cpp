#include "Runtime/Scripting/AnimationCurveHandle.h"

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoLayouts.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"

namespace
{
    void*& CurveSlot(MonoObject* handle)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr;
    }

    void DeleteCurve(void* curve)
    {
        delete static_cast<AnimationCurve*>(curve);
    }
} // namespace

AnimationCurve* AnimationCurveOfHandle(MonoObject* handle)
{
    return handle != nullptr ? static_cast<AnimationCurve*>(CurveSlot(handle)) : nullptr;
}

MonoObject* CreateAnimationCurveHandle()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().animationCurve : nullptr;
    MonoObject* handle = klass != nullptr ? mono_object_new(mono_domain_get(), klass) : nullptr;
    if (handle != nullptr)
        CurveSlot(handle) = new AnimationCurve();
    return handle;
}

void InitAnimationCurveHandle(MonoObject* handle)
{
    ReleaseAnimationCurveHandle(handle);
    CurveSlot(handle) = new AnimationCurve();
}

void ReleaseAnimationCurveHandle(MonoObject* handle)
{
    AnimationCurve* curve = AnimationCurveOfHandle(handle);
    if (curve == nullptr)
        return;
    CurveSlot(handle) = nullptr;
    // The finalizer thread gives the curve back through the main thread, which may be reading it right now.
    ManagedReleaseQueue::Release(&DeleteCurve, curve);
}

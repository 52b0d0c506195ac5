/*
 * Creates, finds and releases the native curve whose pointer sits in a managed handle. Init
 * releases before it creates, and a release empties the handle at once but leaves the delete to
 * the queue.
 */
#include "Runtime/Scripting/AnimationCurveHandle.h"

#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"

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

void InitAnimationCurveHandle(MonoObject* handle)
{
    // Storing over a held curve would lose it; on an empty handle this does nothing.
    ReleaseAnimationCurveHandle(handle);
    CurveSlot(handle) = new AnimationCurve();
}

void ReleaseAnimationCurveHandle(MonoObject* handle)
{
    AnimationCurve* curve = AnimationCurveOfHandle(handle);
    if (curve == nullptr)
        return;
    // Cleared first, so a repeated release cannot queue the same curve twice.
    CurveSlot(handle) = nullptr;
    // The finalizer thread gives the curve back through the main thread, which may be reading it right now.
    ManagedReleaseQueue::Release(&DeleteCurve, curve);
}

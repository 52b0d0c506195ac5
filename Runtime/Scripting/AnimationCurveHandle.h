#pragma once
// Managed curves (FenraEngine.AnimationCurve, scripting-api/animation/AnimationCurve.cs): the handle's m_Ptr owns
// one native AnimationCurve from Init until Cleanup, which the finalizer runs. Stored script fields of curve type
// are read and written through the native curve of their handle.

#include "Runtime/Animation/AnimationCurve.h"

typedef struct _MonoObject MonoObject;

/// The handle's curve; null for a null handle or one whose curve was freed.
AnimationCurve* AnimationCurveOfHandle(MonoObject* handle);
/// Gives the handle a new empty curve; the one it had is released first.
void InitAnimationCurveHandle(MonoObject* handle);
/// Clears the handle and frees its curve (on the main thread, also when asked from the finalizer).
void ReleaseAnimationCurveHandle(MonoObject* handle);

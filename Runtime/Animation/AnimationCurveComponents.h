#pragma once
// Vector and rotation curves built one component at a time from float curves, as clips receive them from
// scripts ("m_LocalPosition.x", "m_LocalRotation.w", ...), and keeping a rotation curve on one hemisphere.

#include "Runtime/Animation/AnimationCurve.h"

/// Merges a float curve into one component (0..3) of a rotation curve: the rotation curve gains a key at each
/// of the float curve's times it lacks (interpolated on its own segments), then every key's component takes the
/// float curve's value and slopes there. Component 0 also takes the float curve's wrap modes.
void SetQuaternionCurveComponent(const AnimationCurve& curve, int component, AnimationCurveQuat& rotation);
/// The same for one component (0..2) of a vector curve.
void SetVector3CurveComponent(const AnimationCurve& curve, int component, AnimationCurveVec3& vector);

/// Negates the keys that lie on the other hemisphere than the key before them (the first key is compared with
/// the last), so that evaluation never takes the long way round, then smooths every slope (bias 0).
void EnsureQuaternionContinuity(AnimationCurveQuat& rotation);

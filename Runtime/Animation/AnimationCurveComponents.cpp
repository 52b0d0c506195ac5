/*
 * Builds vector and rotation keys out of separate float curves in two passes, and puts the signs
 * of rotation keys in order. The first pass gives the target the source's key times; the second
 * samples the source at each target key, so the two curves may start with different keys. An empty
 * target skips both and copies the source's keys directly. The merge writes into the target's key
 * array in place, so it drops the target's caches after the last write.
 */
#include "Runtime/Animation/AnimationCurveComponents.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
    /// Key times closer than this are one time when a component is merged in.
    constexpr float kMergeTolerance = 0.000002f;

    template <class T> float& Component(T& value, int i)
    {
        return value[i];
    }

    /// The left key of the segment holding the time, clamped to the first and the last segment: the curves'
    /// own key search, from no hint.
    template <class T> int ClampedSegment(const AnimationCurveTpl<T>& curve, float time)
    {
        int lhs = 0;
        int rhs = 0;
        curve.FindIndexForSampling(typename AnimationCurveTpl<T>::Cache(), time, lhs, rhs);
        // Needs at least two keys: with one, the upper bound would be -1, below the lower bound 0,
        // which std::clamp does not allow. Both callers check the count first.
        return std::clamp(lhs, 0, static_cast<int>(curve.GetKeyCount()) - 2);
    }

    /// The float curve's value and slopes at a time: a key's own within the tolerance, else interpolated.
    Keyframe SampleForMerge(const AnimationCurve& curve, float time)
    {
        const AnimationCurve::KeyArray& keys = curve.GetKeys();
        // Merging an empty source therefore sets the component and its slopes to 0 at the target's
        // existing keys.
        if (keys.empty())
            return Keyframe{time, 0.0f, 0.0f, 0.0f};
        if (keys.size() == 1)
            return Keyframe{time, keys[0].value, 0.0f, 0.0f};
        const int lhs = ClampedSegment(curve, time);
        const Keyframe& left = keys[static_cast<uint32_t>(lhs)];
        const Keyframe& right = keys[static_cast<uint32_t>(lhs + 1)];
        // A match returns the stored key, which keeps different in and out slopes apart;
        // interpolating would give both the same derivative. The returned time may be slightly off
        // the requested one, but the caller reads only value and slopes.
        if (std::fabs(time - left.time) <= kMergeTolerance)
            return left;
        if (std::fabs(time - right.time) <= kMergeTolerance)
            return right;
        return InterpolateKeyframe(left, right, time);
    }

    // The primary template has no body, so only the two key kinds specialised below can be merged.
    template <class T>
    KeyframeTpl<T> InterpolateOnSegment(const KeyframeTpl<T>& lhs, const KeyframeTpl<T>& rhs, float time);
    template <> Vector3Keyframe InterpolateOnSegment(const Vector3Keyframe& lhs, const Vector3Keyframe& rhs, float time)
    {
        return InterpolateVector3Keyframe(lhs, rhs, time);
    }
    template <>
    QuaternionKeyframe InterpolateOnSegment(const QuaternionKeyframe& lhs, const QuaternionKeyframe& rhs, float time)
    {
        return InterpolateQuaternionKeyframe(lhs, rhs, time);
    }

    template <class T, int kCount>
    void SetCurveComponent(const AnimationCurve& curve, int component, AnimationCurveTpl<T>& target)
    {
        using Key = KeyframeTpl<T>;
        if (component < 0 || component >= kCount)
            return;
        if (component == 0)
        {
            target.SetPreInfinity(curve.GetPreInfinity());
            target.SetPostInfinity(curve.GetPostInfinity());
        }

        const AnimationCurve::KeyArray& source = curve.GetKeys();
        // The reference sees the insertions made below, so each source key is matched against the
        // keys added for earlier ones too.
        typename AnimationCurveTpl<T>::KeyArray& keys = target.GetKeys();
        if (keys.empty())
        {
            // Every other component starts at 0, not at the identity: the caller sets them all.
            std::vector<Key> fresh;
            fresh.reserve(source.size());
            for (const Keyframe& key : source)
            {
                Key made;
                made.time = key.time;
                for (int i = 0; i < kCount; ++i)
                    Component(made.value, i) = Component(made.inSlope, i) = Component(made.outSlope, i) = 0.0f;
                Component(made.value, component) = key.value;
                Component(made.inSlope, component) = key.inSlope;
                Component(made.outSlope, component) = key.outSlope;
                fresh.push_back(made);
            }
            target.Assign(fresh.data(), fresh.data() + fresh.size());
            return;
        }

        for (const Keyframe& key : source)
        {
            // A single key offers no segment to interpolate on, so its values are repeated at the
            // new time. AddKey refuses an exactly equal time; the target then still has one key
            // and the next source key takes this branch again.
            if (keys.size() < 2)
            {
                Key copy = keys[0];
                copy.time = key.time;
                target.AddKey(copy);
                continue;
            }
            const int lhs = ClampedSegment(target, key.time);
            const Key& left = keys[static_cast<uint32_t>(lhs)];
            const Key& right = keys[static_cast<uint32_t>(lhs + 1)];
            if (std::fabs(key.time - left.time) <= kMergeTolerance ||
                std::fabs(key.time - right.time) <= kMergeTolerance)
                continue;
            // Held in a local because AddKey changes the array that left and right refer to. The
            // value made here for the merged component is provisional: the loop below overwrites
            // it.
            const Key made = InterpolateOnSegment(left, right, key.time);
            target.AddKey(made);
        }

        for (Key& key : keys)
        {
            const Keyframe sample = SampleForMerge(curve, key.time);
            Component(key.value, component) = sample.value;
            Component(key.inSlope, component) = sample.inSlope;
            Component(key.outSlope, component) = sample.outSlope;
        }
        target.InvalidateCache();
    }
} // namespace

void SetQuaternionCurveComponent(const AnimationCurve& curve, int component, AnimationCurveQuat& rotation)
{
    SetCurveComponent<Quaternionf, 4>(curve, component, rotation);
}

void SetVector3CurveComponent(const AnimationCurve& curve, int component, AnimationCurveVec3& vector)
{
    SetCurveComponent<Vector3f, 3>(curve, component, vector);
}

void EnsureQuaternionContinuity(AnimationCurveQuat& rotation)
{
    const uint32_t count = rotation.GetKeyCount();
    if (count < 2)
        return;
    AnimationCurveQuat::KeyArray& keys = rotation.GetKeys();
    Quaternionf reference = keys[count - 1].value;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (Dot(reference, keys[i].value) < 0.0f)
            keys[i].value = -keys[i].value;
        // Taken after the possible flip, so that a sign change carries forward: w values 1, -1, 1
        // become 1, 1, 1, while comparing with the old second key would flip the third.
        reference = keys[i].value;
    }
    // Runs after all flips because a slope depends on the neighbours' values. The flips left the
    // old slopes as they were, so each has to be recomputed.
    for (uint32_t i = 0; i < count; ++i)
        RecalculateQuaternionSplineSlope(rotation, static_cast<int>(i), 0.0f);
}

/*
 * Evaluates keyframed curves of floats, vectors and rotations, and edits their keys. Sampling
 * tries a cached span first; on a miss it finds the segment around the time, turns it into a cubic
 * and caches that, so steady playback mostly costs one polynomial. The searches assume keys sorted
 * by time, which AddKey and Sort keep up. A cached cubic is a copy of the key data, so code that
 * changes keys has to call InvalidateCache afterwards. The free functions below split each key
 * into float components, run one shared rule on each and write the results back.
 */
#include "Runtime/Animation/AnimationCurve.h"

#include "Runtime/Math/FloatMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
    /// Keys closer than this still make a segment this wide, so its cubic never divides by zero.
    constexpr float kMinSegmentWidth = 0.0001f;
    /// Times closer than this count as the same time when keys are moved or slopes are taken.
    constexpr float kTimeTolerance = 0.00001f;
    /// How far before the first key a constant span starts when a time before the keys fills a cache.
    constexpr float kSpanBeforeKeys = 1000.0f;

    /// The scalar components of a curve value: curves work on each component alone.
    template <class T> struct CurveComponents
    {
        // Derived from the size, so T must hold nothing but floats: three give 3, a rotation's
        // four give 4, which also turns on kStepsTogether below.
        static constexpr int kCount = sizeof(T) / sizeof(float);
        static float& Get(T& value, int i) { return value[i]; }
        static float Get(const T& value, int i) { return value[i]; }
        /// A rotation is one value: a step in any component holds all four.
        static constexpr bool kStepsTogether = kCount == 4;
    };
    // A plain float has no operator[], so it needs its own access; the component index is ignored.
    template <> struct CurveComponents<float>
    {
        static constexpr int kCount = 1;
        static float& Get(float& value, int) { return value; }
        static float Get(const float& value, int) { return value; }
        static constexpr bool kStepsTogether = false;
    };

    // Writes each component explicitly, so the result is zero whatever T's default constructor
    // sets.
    template <class T> T ZeroValue()
    {
        T value{};
        for (int i = 0; i < CurveComponents<T>::kCount; ++i)
            CurveComponents<T>::Get(value, i) = 0.0f;
        return value;
    }

    /// A slope of +infinity on either end of a segment holds its left value (negative infinity is no step).
    bool IsStep(float outSlope, float inSlope)
    {
        return outSlope == kInfinity || inSlope == kInfinity;
    }

    template <class Key> bool KeyTimeLess(const Key& lhs, const Key& rhs)
    {
        // A strict weak order even over NaN times (they sort last), so sorting damaged keys stays in bounds.
        return lhs.time < rhs.time || (std::isnan(rhs.time) && !std::isnan(lhs.time));
    }

    /// The number of keys whose time is not greater than time.
    template <class Key> int CountKeysUpTo(const Key* keys, int count, float time)
    {
        // A key exactly at the time is counted, so the result minus one is the key that starts the
        // segment. With keys at 0, 1 and 2, time 1 gives 2 and so key 1; time -1 gives 0, and
        // callers must clamp the resulting -1.
        const Key* found =
            std::upper_bound(keys, keys + count, time, [](float t, const Key& key) { return t < key.time; });
        return static_cast<int>(found - keys);
    }

    /// The cubic Hermite value of the segment at s in [0, 1] of its width dx.
    float HermiteValue(const Keyframe& lhs, const Keyframe& rhs, float s, float dx)
    {
        // An infinite slope must not reach the products below, where infinity times a zero weight
        // is NaN.
        if (dx == 0.0f || IsStep(lhs.outSlope, rhs.inSlope))
            return lhs.value;
        // Slopes are in value per second; multiplying by the width converts them to the unit
        // interval that s runs over.
        const float m1 = lhs.outSlope * dx;
        const float m2 = rhs.inSlope * dx;
        const float s2 = s * s;
        const float s3 = s2 * s;
        // The weights make the curve hit both keys: at s = 0 only lhs.value counts, at s = 1 only
        // rhs.value. At s = 0.5 the values weigh 0.5 each and the scaled slopes 0.125 and -0.125.
        return lhs.value * (2.0f * s3 - 3.0f * s2 + 1.0f) + m1 * (s3 - 2.0f * s2 + s) + m2 * (s3 - s2) +
               rhs.value * (-2.0f * s3 + 3.0f * s2);
    }

    /// The slope at an inner key: the slopes from prev and to next weighted by bias; a neighbour at (nearly)
    /// the key's own time gives slope 0 on its side.
    float InnerSlope(const Keyframe& prev, const Keyframe& key, const Keyframe& next, float bias)
    {
        const float dtIn = key.time - prev.time;
        const float dtOut = next.time - key.time;
        const float in = std::fabs(dtIn) > kTimeTolerance ? (key.value - prev.value) / dtIn : 0.0f;
        const float out = std::fabs(dtOut) > kTimeTolerance ? (next.value - key.value) / dtOut : 0.0f;
        // Bias 0 averages both sides, 1 takes only the incoming slope and -1 only the outgoing
        // one. Slopes 2 and 4 with bias 0 give 3. A side that was set to 0 keeps its weight, so 0
        // and 4 give 2.
        return in * (bias + 1.0f) * 0.5f + out * (1.0f - bias) * 0.5f;
    }

    /// round(time * rate), halves up; NaN gives frame 0 and times beyond the int range its ends.
    int FrameOfTime(float time, float sampleRate)
    {
        // Halves go up for negative times too: 2.5 becomes 3 and -2.5 becomes -2.
        const double frame = std::floor(static_cast<double>(time * sampleRate) + 0.5);
        if (std::isnan(frame))
            return 0;
        // Converting a double outside the int range is undefined behaviour, so the clamp has to
        // come before the cast.
        return static_cast<int>(std::clamp(frame, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
    }

} // namespace

template <class T> void AnimationCurveTpl<T>::Sort()
{
    // std::sort is not stable: keys that share a time may change places.
    std::sort(m_Curve.begin(), m_Curve.end(), KeyTimeLess<KeyframeType>);
    InvalidateCache();
}

template <class T> std::pair<float, float> AnimationCurveTpl<T>::GetRange() const
{
    // An empty curve gives an inverted range, so merging it into another range by min and max
    // changes nothing.
    if (m_Curve.empty())
        return {kInfinity, -kInfinity};
    return {m_Curve[0].time, m_Curve.back().time};
}

template <class T> int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    InvalidateCache();
    // Finds the first key that is not earlier than the new one. If that key is not later either,
    // the times are equal and the new key is refused with -1, which keeps times unique.
    const KeyframeType* found = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                                 [](const KeyframeType& k, float t) { return k.time < t; });
    if (found != m_Curve.end() && !(key.time < found->time))
        return -1;
    // Taken before the insertion, which may move the keys and leave found pointing at the old
    // place.
    const int index = static_cast<int>(found - m_Curve.begin());
    return m_Curve.insert(found, key) ? index : -1;
}

template <class T> void AnimationCurveTpl<T>::RemoveKeys(uint32_t first, uint32_t last)
{
    // Removes the half-open range [first, last) and cuts it to the keys there are: with 3 keys, 1
    // to 10 removes keys 1 and 2. An empty or reversed range removes nothing.
    last = std::min(last, m_Curve.size());
    if (first < last)
        m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

template <class T> int AnimationCurveTpl<T>::FindIndex(float time) const
{
    const int count = static_cast<int>(m_Curve.size());
    // Times on the first or last key count as outside too. With keys at 0, 1 and 2, times 0 and 2
    // give -1, while time 1 gives segment 1.
    if (count == 0 || time <= m_Curve[0].time || time >= m_Curve.back().time)
        return -1;
    return std::clamp(CountKeysUpTo(m_Curve.data(), count, time) - 1, 0, std::max(count - 2, 0));
}

template <class T> int AnimationCurveTpl<T>::MoveKey(int index, const KeyframeType& key)
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_Curve.size())
        return -1;
    // Copied before the removal, because both the neighbour check and the way back need the old
    // key.
    const KeyframeType old = m_Curve[static_cast<uint32_t>(index)];
    RemoveKeys(static_cast<uint32_t>(index), static_cast<uint32_t>(index) + 1);

    // A key dragged onto a neighbour's time keeps its own time, so it neither merges with nor jumps over it.
    KeyframeType moved = key;
    // The key is already out, so this searches the remaining keys and cannot find the moved key
    // itself. A time at or beyond their ends gives -1 and skips the neighbour check.
    const int segment = FindIndex(moved.time);
    if (segment >= 0)
    {
        const int last = static_cast<int>(m_Curve.size()) - 1;
        const auto closeTo = [&](int k)
        { return std::fabs(moved.time - m_Curve[static_cast<uint32_t>(std::min(k, last))].time) < kTimeTolerance; };
        // With keys at 0, 1 and 2, moving the middle one to 1.999995 finds segment 0 between the
        // remaining keys. Key 1 of those, at time 2, is within the tolerance, so the key stays at
        // time 1 but still takes its new value and slopes.
        if ((segment > 0 && closeTo(segment - 1)) || closeTo(segment) ||
            (segment + 1 <= last && closeTo(segment + 1)) || closeTo(last))
            moved.time = old.time;
    }

    const int result = AddKey(moved);
    if (result < 0)
    {
        // The time is taken by another key: the key goes back where it was, rather than being lost.
        m_Curve.insert(m_Curve.begin() + index, old);
        InvalidateCache();
    }
    // The index may differ from the one passed in, since the key can pass its neighbours. When the
    // new time is taken the result is -1, although the old key is back in the curve.
    return result;
}

// Finds the keys around the time, trying the segments near the cached index before a binary
// search. It only reads the cache, and it needs at least one key, or rhs would be -1.
template <class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const
{
    const int count = static_cast<int>(m_Curve.size());
    const KeyframeType* keys = m_Curve.data();
    int hint = cache.index;
    // A hint outside the keys (keys changed behind the cache's back) only costs the binary search.
    if (hint >= 0 && hint < count)
    {
        if (time > keys[hint].time)
        {
            // Tries the hinted segment and the two after it. Each failed test proves that the time
            // is not before that key, so the next success has the right left key without comparing
            // it again.
            for (int step = 0; step < 3; ++step)
            {
                if (hint + step + 1 < count && time < keys[hint + step + 1].time)
                {
                    lhs = hint + step;
                    rhs = std::min(lhs + 1, count - 1);
                    return;
                }
            }
        }
        else
        {
            // Walks back over the hinted key and the two before it. The first step can only match
            // a time equal to the hinted key's.
            for (int step = 0; step < 3 && hint >= 0; ++step, --hint)
            {
                if (time >= keys[hint].time)
                {
                    lhs = hint;
                    rhs = std::min(hint + 1, count - 1);
                    return;
                }
            }
        }
    }
    // At or after the last key both indices are the last key, and before the first key both are 0.
    // Callers then get a segment of zero width.
    const int upTo = CountKeysUpTo(keys, count, time);
    lhs = std::max(upTo - 1, 0);
    rhs = std::min(upTo, count - 1);
}

// Turns a segment into a*x^3 + b*x^2 + c*x + d, with x in seconds since the left key. From 0 to 1
// in one second with flat slopes, a = -2, b = 3 and c = d = 0, so x = 0.5 gives -0.25 + 0.75 =
// 0.5.
template <class T> void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    using C = CurveComponents<T>;
    const KeyframeType& left = m_Curve[static_cast<uint32_t>(lhs)];
    const KeyframeType& right = m_Curve[static_cast<uint32_t>(rhs)];
    cache.index = lhs;
    // The span uses the real key times, not the widened dx. If both indices name one key the span
    // is empty, so it never counts as a cache hit and the next call searches again.
    cache.time = left.time + timeOffset;
    cache.timeEnd = right.time + timeOffset;

    float dx = right.time - left.time;
    if (dx < kMinSegmentWidth)
        dx = kMinSegmentWidth;
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;

    // Collected over all components first, because a step in the last one must also hold the first
    // when components step together.
    bool anyStep = false;
    for (int i = 0; i < C::kCount; ++i)
        anyStep = anyStep || IsStep(C::Get(left.outSlope, i), C::Get(right.inSlope, i));

    for (int i = 0; i < C::kCount; ++i)
    {
        const float value = C::Get(left.value, i);
        const float m1 = C::Get(left.outSlope, i);
        const float m2 = C::Get(right.inSlope, i);
        const float dy = C::Get(right.value, i) - value;
        // A held component gets only its constant term; an infinite slope in the other
        // coefficients would turn the result into NaN or infinity.
        const bool step = C::kStepsTogether ? anyStep : IsStep(m1, m2);
        C::Get(cache.coeff[0], i) = step ? 0.0f : (m1 * dx + m2 * dx - 2.0f * dy) / dx3;
        C::Get(cache.coeff[1], i) = step ? 0.0f : (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
        C::Get(cache.coeff[2], i) = step ? 0.0f : m1;
        C::Get(cache.coeff[3], i) = value;
    }
}

template <class T> T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float time)
{
    // Measured from the cached start, which includes any repetition offset, so callers pass the
    // unwrapped time. Nothing here checks that the time lies in the span.
    const float x = time - cache.time;
    return ((cache.coeff[0] * x + cache.coeff[1]) * x + cache.coeff[2]) * x + cache.coeff[3];
}

// Makes the cached cubic a constant. The index is left alone, so the next search still starts near
// the last segment used.
template <class T> void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, float start, float end, const T& value)
{
    // A span from -infinity would make every later time x = +infinity, and 0 * infinity is NaN.
    cache.time = std::max(start, std::numeric_limits<float>::lowest());
    cache.timeEnd = end;
    cache.coeff[0] = cache.coeff[1] = cache.coeff[2] = ZeroValue<T>();
    cache.coeff[3] = value;
}

template <class T> T AnimationCurveTpl<T>::EvaluateClamp(float time)
{
    // The span is half open: a time exactly on the next key misses and moves the cache on to the
    // segment starting there.
    if (m_ClampCache.time <= time && time < m_ClampCache.timeEnd)
        return EvaluateCache(m_ClampCache, time);
    const uint32_t count = m_Curve.size();
    if (count == 0)
        return ZeroValue<T>();
    if (count == 1)
        return m_Curve[0].value;

    // Outside the keys the constant is returned as it is: the cubic would turn an infinite time into NaN.
    const KeyframeType& first = m_Curve[0];
    const KeyframeType& last = m_Curve.back();
    if (time > last.time)
    {
        // The span has no end, so later finite times hit the cache. An infinite time fails the
        // strict comparison, comes back here and gets the same value.
        SetConstantCache(m_ClampCache, last.time, kInfinity, last.value);
        return last.value;
    }
    if (time < first.time)
    {
        // Starts the span before the asked time, so playing backwards hits it too. With the first
        // key at 0, time -5 caches -1005 to 0.
        SetConstantCache(m_ClampCache, time - kSpanBeforeKeys, first.time, first.value);
        return first.value;
    }
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_ClampCache, time, lhs, rhs);
    CalculateCacheData(m_ClampCache, lhs, rhs, 0.0f);
    return EvaluateCache(m_ClampCache, time);
}

template <> float AnimationCurveTpl<float>::Evaluate(float time)
{
    if (m_Cache.time <= time && time < m_Cache.timeEnd)
        return EvaluateCache(m_Cache, time);
    const uint32_t count = m_Curve.size();
    if (count == 0)
        return 0.0f;
    if (count == 1)
        return m_Curve[0].value;

    const Keyframe& first = m_Curve[0];
    const Keyframe& last = m_Curve.back();
    float wrapped = time;
    float offset = 0.0f;
    // The last key's time already counts as outside, unlike in EvaluateClamp, so a repeating curve
    // is back at its first key there.
    if (time >= last.time || time < first.time)
    {
        const CurveWrapMode mode = time >= last.time ? m_PostInfinity : m_PreInfinity;
        if (mode == CurveWrapMode::Clamp)
        {
            if (time >= last.time)
            {
                SetConstantCache(m_Cache, last.time, kInfinity, last.value);
                return last.value;
            }
            SetConstantCache(m_Cache, time - kSpanBeforeKeys, first.time, first.value);
            return first.value;
        }
        // A ping-pong curve runs backwards in every other repetition, which a segment merely
        // shifted in time cannot express, so it is evaluated without filling the cache.
        if (mode != CurveWrapMode::Repeat)
            return EvaluateWithoutCache(time, mode);
        // The cache takes the segment shifted into this repetition, so later times of it hit the cache.
        wrapped = first.time + Repeat(time - first.time, last.time - first.time);
        // With keys at 0, 1 and 2, time 5 wraps to 1 with offset 4. The segment from 1 to 2 is
        // then cached as 5 to 6, where time 5 and those just after it fall.
        offset = time - wrapped;
    }
    int lhs = 0;
    int rhs = 0;
    // The search takes the wrapped time because keys are unshifted, while EvaluateCache below
    // takes the original time because the cached span is shifted.
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    CalculateCacheData(m_Cache, lhs, rhs, offset);
    return EvaluateCache(m_Cache, time);
}

// Needs at least one key, which Evaluate has checked before calling. The cache serves only as a
// search hint and stays unchanged.
template <> float AnimationCurveTpl<float>::EvaluateWithoutCache(float time, CurveWrapMode mode) const
{
    const float first = m_Curve[0].time;
    const float last = m_Curve.back().time;
    float wrapped = time;
    // The last key's own time is not wrapped here and gives the last value. For ping-pong over
    // keys from 0 to 2, time 3 folds back to 1.
    if (time < first || time > last)
    {
        if (mode == CurveWrapMode::Clamp)
            wrapped = time < first ? first : last;
        else if (mode == CurveWrapMode::PingPong)
            wrapped = first + PingPong(time - first, last - first);
        else
            wrapped = first + Repeat(time - first, last - first);
    }
    int lhs = 0;
    int rhs = 0;
    FindIndexForSampling(m_Cache, wrapped, lhs, rhs);
    const Keyframe& left = m_Curve[static_cast<uint32_t>(lhs)];
    const Keyframe& right = m_Curve[static_cast<uint32_t>(rhs)];
    const float dx = right.time - left.time;
    // On the last key both indices are equal and dx is 0; s is then set to 0 rather than divided,
    // and HermiteValue returns the key's value.
    return HermiteValue(left, right, dx != 0.0f ? (wrapped - left.time) / dx : 0.0f, dx);
}

// The member templates are defined in this source, so a further value type needs its own
// instantiation here to link.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;

// [SECTION] Key editing, one rule for every kind of curve: vectors and rotations run the float rule on each
// component.

namespace
{
    template <class T> using Key = KeyframeTpl<T>;

    /// Component i of a key as a float key.
    template <class T> Keyframe ComponentKey(const Key<T>& key, int i)
    {
        using C = CurveComponents<T>;
        return Keyframe{key.time, C::Get(key.value, i), C::Get(key.inSlope, i), C::Get(key.outSlope, i)};
    }

    // Leaves the time alone; the caller sets it once for all components.
    template <class T> void SetComponentKey(Key<T>& key, int i, const Keyframe& component)
    {
        using C = CurveComponents<T>;
        C::Get(key.value, i) = component.value;
        C::Get(key.inSlope, i) = component.inSlope;
        C::Get(key.outSlope, i) = component.outSlope;
    }

    template <class T> Key<T> InterpolateKeyframeTpl(const Key<T>& lhs, const Key<T>& rhs, float time)
    {
        using C = CurveComponents<T>;
        Key<T> result;
        result.time = time;
        bool anyStep = false;
        for (int i = 0; i < C::kCount; ++i)
        {
            const Keyframe left = ComponentKey(lhs, i);
            const Keyframe right = ComponentKey(rhs, i);
            anyStep = anyStep || IsStep(left.outSlope, right.inSlope);
            SetComponentKey(result, i, InterpolateKeyframe(left, right, time));
        }
        // A rotation steps as one value: interpolating some components and holding others is no rotation.
        const float s = (time - lhs.time) / (rhs.time - lhs.time);
        // Inside the segment only the value is replaced. The slopes stay as computed for each
        // component, and one infinite slope is enough for CalculateCacheData to hold the whole
        // rotation. Outside the segment the components already hold the nearer key's value.
        if (C::kStepsTogether && anyStep && s >= -0.00001f && s <= 1.00001f)
            result.value = lhs.value;
        return result;
    }

    /// A key at the time on the segment that holds it (the first or last segment beyond the keys).
    template <class T> Key<T> InterpolateCurveAt(const GrowableArray<Key<T>>& keys, float time)
    {
        const int count = static_cast<int>(keys.size());
        // Needs two keys, or the clamp's upper bound falls below its lower one. With keys at 0, 1
        // and 2, time 5 is clamped to segment 1, where InterpolateKeyframe holds the end value
        // with flat slopes.
        const int lhs = std::clamp(CountKeysUpTo(keys.data(), count, time) - 1, 0, count - 2);
        return InterpolateKeyframeTpl(keys[static_cast<uint32_t>(lhs)], keys[static_cast<uint32_t>(lhs + 1)], time);
    }

    template <class T> void SetBothSlopes(AnimationCurveTpl<T>& curve, int index, int component, float slope)
    {
        Key<T>& key = curve.GetKeys()[static_cast<uint32_t>(index)];
        CurveComponents<T>::Get(key.inSlope, component) = slope;
        CurveComponents<T>::Get(key.outSlope, component) = slope;
        // The key was changed through GetKeys, behind the curve's back, so a cached cubic could
        // still hold the old slopes.
        curve.InvalidateCache();
    }

    template <class T> void RecalculateSplineSlopeTpl(AnimationCurveTpl<T>& curve, int index, float bias)
    {
        const int count = static_cast<int>(curve.GetKeyCount());
        if (count < 2 || index < 0 || index >= count)
            return;
        const auto key = [&](int k, int i) { return ComponentKey(curve.GetKey(static_cast<uint32_t>(k)), i); };
        for (int i = 0; i < CurveComponents<T>::kCount; ++i)
        {
            float slope;
            // An end key has one neighbour, so it takes the straight slope to that one and the
            // bias has no effect.
            if (index == 0)
                slope = (key(1, i).value - key(0, i).value) / (key(1, i).time - key(0, i).time);
            else if (index == count - 1)
                slope = (key(index, i).value - key(index - 1, i).value) / (key(index, i).time - key(index - 1, i).time);
            else
                slope = InnerSlope(key(index - 1, i), key(index, i), key(index + 1, i), bias);
            SetBothSlopes(curve, index, i, slope);
        }
    }

    template <class T> void RecalculateSplineSlopeLoopTpl(AnimationCurveTpl<T>& curve, int index, float bias)
    {
        const int count = static_cast<int>(curve.GetKeyCount());
        if (count < 2 || index < 0 || index >= count)
            return;
        // The first and the last key are one point of the loop: both look back to the key before the last.
        const bool end = index == 0 || index == count - 1;
        const int prev = end ? count - 2 : index - 1;
        // With four keys, index 0 and index 3 both use keys 2 and 1 as neighbours; an inner key
        // uses those next to it.
        const int next = end ? 1 : index + 1;
        const auto key = [&](int k, int i) { return ComponentKey(curve.GetKey(static_cast<uint32_t>(k)), i); };
        for (int i = 0; i < CurveComponents<T>::kCount; ++i)
            SetBothSlopes(curve, index, i, InnerSlope(key(prev, i), key(index, i), key(next, i), bias));
    }

    // Keeps the frames from startFrame to endFrame and moves them to start at time 0. When nothing
    // is left the curve is emptied and the result is false.
    template <class T> bool ClipCurveTpl(AnimationCurveTpl<T>& curve, int startFrame, int endFrame, float sampleRate)
    {
        const GrowableArray<Key<T>>& keys = curve.GetKeys();
        const int count = static_cast<int>(keys.size());
        const auto removeAll = [&]()
        {
            curve.Assign(nullptr, nullptr);
            return false;
        };
        if (count < 2)
            return removeAll();

        const int firstFrame = FrameOfTime(keys[0].time, sampleRate);
        const int lastFrame = FrameOfTime(keys.back().time, sampleRate);
        // Limits the range to the curve's own frames. For a curve over frames 0 to 30, asking for
        // 10 to 50 keeps 10 to 30, while 40 to 50 collapses to 30 on both ends and is removed
        // below.
        const int start = std::min(std::max(startFrame, firstFrame), lastFrame);
        const int end = std::min(std::max(endFrame, firstFrame), lastFrame);
        // A range that ends before it starts holds no frames either.
        if (start >= end)
            return removeAll();

        const float startTime = static_cast<float>(start) / sampleRate;
        const float endTime = static_cast<float>(end) / sampleRate;
        const auto frameOf = [&](const Key<T>& key) { return FrameOfTime(key.time, sampleRate); };

        // Collected separately, since keys, startKey and endKey all refer to the curve's own
        // storage until Assign replaces it.
        std::vector<Key<T>> clipped;
        clipped.reserve(keys.size() + 2);
        // The first key that rounds to the start frame is used as it is; without one, a key is
        // interpolated there so the shape survives the cut.
        const Key<T>* startKey =
            std::find_if(keys.begin(), keys.end(), [&](const Key<T>& key) { return frameOf(key) == start; });
        clipped.push_back(startKey != keys.end() ? *startKey : InterpolateCurveAt(keys, startTime));
        for (const Key<T>& key : keys)
        {
            const int frame = frameOf(key);
            // Strict on both sides: the border frames get exactly one key each, from the code
            // before and after this loop.
            if (frame > start && frame < end)
                clipped.push_back(key);
        }
        const Key<T>* endKey = keys.end();
        // Searched from the back, so of several keys on the end frame the last one is taken, as
        // the first one is on the start frame.
        for (const Key<T>* key = keys.end(); key != keys.begin();)
        {
            if (frameOf(*--key) == end)
            {
                endKey = key;
                break;
            }
        }
        clipped.push_back(endKey != keys.end() ? *endKey : InterpolateCurveAt(keys, endTime));

        // A key taken over keeps its distance from the frame. At 30 frames per second a key at
        // 0.34 rounds to frame 10, whose time is 0.3333, so it ends up near 0.0067 and not at 0.
        for (Key<T>& key : clipped)
            key.time -= startTime;
        curve.Assign(clipped.data(), clipped.data() + clipped.size());
        return true;
    }

    template <class T> void AddLoopingKeyTpl(AnimationCurveTpl<T>& curve, int frame, float sampleRate)
    {
        if (curve.GetKeyCount() < 2)
            return;
        const Key<T> first = curve.GetKey(0);
        // Repeats the first value at the frame's time, so the loop closes without a jump. If a key
        // is already at that time, AddKey refuses the new one and the existing key keeps its
        // value.
        curve.AddKey(Key<T>{static_cast<float>(frame) / sampleRate, first.value, first.outSlope, first.outSlope});
        RecalculateSplineSlopeLoopTpl(curve, 0, 0.0f);
        RecalculateSplineSlopeLoopTpl(curve, static_cast<int>(curve.GetKeyCount()) - 1, 0.0f);
    }
} // namespace

int AddKeyWithSmoothTangents(AnimationCurve& curve, float time, float value)
{
    const int index = curve.AddKey(Keyframe{time, value, 0.0f, 0.0f});
    // The time is taken: the curve's keys and slopes are unchanged.
    if (index == -1)
        return -1;
    // The new key is now a neighbour of the keys on both sides, so their slopes have to follow as
    // well as its own. In a curve of one key the slopes stay 0.
    if (index > 0)
        RecalculateSplineSlope(curve, index - 1, 0.0f);
    RecalculateSplineSlope(curve, index, 0.0f);
    if (static_cast<uint32_t>(index) + 1 < curve.GetKeyCount())
        RecalculateSplineSlope(curve, index + 1, 0.0f);
    return index;
}

void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias)
{
    RecalculateSplineSlopeTpl(curve, index, bias);
}

void RecalculateSplineSlopeLoop(AnimationCurve& curve, int index, float bias)
{
    RecalculateSplineSlopeLoopTpl(curve, index, bias);
}

void RecalculateQuaternionSplineSlope(AnimationCurveQuat& curve, int index, float bias)
{
    RecalculateSplineSlopeTpl(curve, index, bias);
}

void RecalculateQuaternionSplineSlopeLoop(AnimationCurveQuat& curve, int index, float bias)
{
    RecalculateSplineSlopeLoopTpl(curve, index, bias);
}

void RecalculateVector3SplineSlopeLoop(AnimationCurveVec3& curve, int index, float bias)
{
    RecalculateSplineSlopeLoopTpl(curve, index, bias);
}

Keyframe InterpolateKeyframe(const Keyframe& lhs, const Keyframe& rhs, float time)
{
    const float dx = rhs.time - lhs.time;
    const float s = (time - lhs.time) / dx;
    // Beyond the segment, apart from a small rounding margin, the nearer key's value is held with
    // flat slopes.
    if (s < -0.00001f)
        return Keyframe{time, lhs.value, 0.0f, 0.0f};
    if (s > 1.00001f)
        return Keyframe{time, rhs.value, 0.0f, 0.0f};

    // The derivative of the Hermite segment at s, in value per second.
    float slope = 5729578.0f;
    // A segment no wider than this keeps the fixed slope above, because dividing by its width
    // would blow up.
    if (dx > 0.00000017453293f)
    {
        const float s2 = s * s;
        // At s = 0 this comes to lhs.outSlope and at s = 1 to rhs.inSlope, so a key inserted on
        // the segment keeps its shape.
        slope = (lhs.value * (6.0f * s2 - 6.0f * s) + dx * lhs.outSlope * (3.0f * s2 - 4.0f * s + 1.0f) +
                 dx * rhs.inSlope * (3.0f * s2 - 2.0f * s) + rhs.value * (-6.0f * s2 + 6.0f * s)) /
                dx;
    }
    // Comes after the derivative to replace whatever the infinite slopes made of it. Infinity on
    // both sides makes the new key hold its value on either half, as the whole segment did.
    if (IsStep(lhs.outSlope, rhs.inSlope))
        slope = kInfinity;
    return Keyframe{time, HermiteValue(lhs, rhs, s, dx), slope, slope};
}

Vector3Keyframe InterpolateVector3Keyframe(const Vector3Keyframe& lhs, const Vector3Keyframe& rhs, float time)
{
    return InterpolateKeyframeTpl(lhs, rhs, time);
}

QuaternionKeyframe InterpolateQuaternionKeyframe(const QuaternionKeyframe& lhs, const QuaternionKeyframe& rhs,
                                                 float time)
{
    return InterpolateKeyframeTpl(lhs, rhs, time);
}

bool ClipAnimationCurve(AnimationCurve& curve, int startFrame, int endFrame, float sampleRate)
{
    return ClipCurveTpl(curve, startFrame, endFrame, sampleRate);
}

bool ClipVector3Curve(AnimationCurveVec3& curve, int startFrame, int endFrame, float sampleRate)
{
    return ClipCurveTpl(curve, startFrame, endFrame, sampleRate);
}

bool ClipQuaternionCurve(AnimationCurveQuat& curve, int startFrame, int endFrame, float sampleRate)
{
    return ClipCurveTpl(curve, startFrame, endFrame, sampleRate);
}

void AddLoopingKey(AnimationCurve& curve, int frame, float sampleRate)
{
    AddLoopingKeyTpl(curve, frame, sampleRate);
}

void AddVector3LoopingKey(AnimationCurveVec3& curve, int frame, float sampleRate)
{
    AddLoopingKeyTpl(curve, frame, sampleRate);
}

void AddQuaternionLoopingKey(AnimationCurveQuat& curve, int frame, float sampleRate)
{
    AddLoopingKeyTpl(curve, frame, sampleRate);
}

void EnsureLoopContinuity(AnimationCurveQuat& curve)
{
    const uint32_t count = curve.GetKeyCount();
    if (count < 2)
        return;
    QuaternionKeyframe& last = curve.GetKeys()[count - 1];
    // A quaternion and its negation are the same rotation, but interpolating towards the negated
    // one takes the long way round. After (0, 0, 0, 1), a last key of (0, 0, 0, -1) has dot
    // product -1 and becomes (0, 0, 0, 1).
    if (Dot(last.value, curve.GetKey(count - 2).value) < 0.0f)
        last.value = Quaternionf(-last.value.x, -last.value.y, -last.value.z, -last.value.w);
    // Must follow the flip, as the slope is computed from the values. It also invalidates the
    // cache after the direct write to the key.
    RecalculateQuaternionSplineSlopeLoop(curve, static_cast<int>(count) - 1, 0.0f);
}

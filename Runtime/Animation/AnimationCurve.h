#pragma once
// Keyframed curves: a key array kept ascending by time, joined by cubic Hermite segments, and the wrap modes
// before the first and after the last key.
//
// One layout serves float, Vector3f and Quaternionf keys; the key search, the segment caches and the minimum
// segment width are shared by every kind (AnimationCurve.cpp). Evaluation fills one of two segment caches, so
// that sampling the same segment again costs one polynomial; every change of the keys or wrap modes must
// invalidate both.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/GrowableArray.h"

#include <cstdint>
#include <limits>
#include <utility>

/// How a curve continues outside its keys, as curves store it ("m_PreInfinity", "m_PostInfinity"). Stored files
/// may hold other values; evaluation treats every value above Clamp like Repeat.
enum class CurveWrapMode : int32_t
{
    PingPong = 0,
    Repeat = 1,
    Clamp = 2,
};
constexpr CurveWrapMode kDefaultCurveWrapMode = CurveWrapMode::Clamp;

/// How clips, states and scripts name the continuation past the end.
enum class WrapMode : int32_t
{
    Default = 0,
    Once = 1,
    Loop = 2,
    PingPong = 4,
    ClampForever = 8,
};

/// Loop repeats, PingPong bounces, every other mode clamps.
constexpr CurveWrapMode WrapModeToInternal(WrapMode mode)
{
    return mode == WrapMode::Loop ? CurveWrapMode::Repeat
                                  : (mode == WrapMode::PingPong ? CurveWrapMode::PingPong : CurveWrapMode::Clamp);
}

/// Clamping (and any unknown stored code) reads back as ClampForever.
constexpr WrapMode InternalToWrapMode(CurveWrapMode mode)
{
    return mode == CurveWrapMode::Repeat
               ? WrapMode::Loop
               : (mode == CurveWrapMode::PingPong ? WrapMode::PingPong : WrapMode::ClampForever);
}

template <class T> struct KeyframeTpl
{
    float time = 0.0f;
    T value{};
    T inSlope{};
    T outSlope{};

    static const char* GetTypeString() { return "Keyframe"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
        transfer.Transfer(inSlope, "inSlope");
        transfer.Transfer(outSlope, "outSlope");
    }
};

using Keyframe = KeyframeTpl<float>;
using Vector3Keyframe = KeyframeTpl<Vector3f>;
using QuaternionKeyframe = KeyframeTpl<Quaternionf>;

// Key arrays are read as one block of key size times count bytes: the memory image is the stored form. Scripts
// see float keys as four floats too.
static_assert(sizeof(Keyframe) == 16);
static_assert(sizeof(Vector3Keyframe) == 40);
static_assert(sizeof(QuaternionKeyframe) == 52);

template <class T> class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using KeyArray = GrowableArray<KeyframeType>;

    /// One segment, or one constant span outside the keys, as a cubic in the time since `time`:
    /// ((coeff[0] * x + coeff[1]) * x + coeff[2]) * x + coeff[3]. It answers for times in [time, timeEnd);
    /// a start of +infinity marks it empty. `index` is the segment's left key, the hint of the next search.
    struct Cache
    {
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = std::numeric_limits<float>::infinity();
        int32_t index = 0;
        T coeff[4] = {};
    };

    KeyArray& GetKeys() { return m_Curve; }
    const KeyArray& GetKeys() const { return m_Curve; }
    uint32_t GetKeyCount() const { return m_Curve.size(); }
    const KeyframeType& GetKey(uint32_t index) const { return m_Curve[index]; }

    /// Replaces the keys as given; Sort orders them. The caches are invalidated.
    void Assign(const KeyframeType* first, const KeyframeType* last)
    {
        m_Curve.assign(first, last);
        InvalidateCache();
    }
    /// Orders the keys by ascending time; keys of equal times keep no particular order, NaN times go last.
    void Sort();

    /// The value at a time, with the wrap modes applied outside the keys. 0 without keys.
    T Evaluate(float time);
    /// The value at a time, holding the first or last key's value outside the keys whatever the wrap modes.
    T EvaluateClamp(float time);
    /// First and last key time; (+infinity, -infinity) without keys.
    std::pair<float, float> GetRange() const;

    /// Inserts the key at its time; its index, or -1 (nothing inserted) when a key has exactly that time.
    int AddKey(const KeyframeType& key);
    /// Removes the keys [first, last).
    void RemoveKeys(uint32_t first, uint32_t last);
    /// Replaces key `index` by `key`, possibly at another time. A time within 0.00001 of a neighbour's snaps back
    /// to the old key's time. The new index, or -1 with the curve unchanged when the key cannot be placed.
    int MoveKey(int index, const KeyframeType& key);
    /// The left key of the segment holding the time, in 0..n-2; -1 when the time is not strictly inside the keys.
    int FindIndex(float time) const;

    /// The segment [lhs, rhs] to sample at a time, searched near the cache's segment first.
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    /// Fills the cache with segment [lhs, rhs], shifted in time by timeOffset.
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;

    CurveWrapMode GetPreInfinityInternal() const { return m_PreInfinity; }
    CurveWrapMode GetPostInfinityInternal() const { return m_PostInfinity; }
    void SetPreInfinityInternal(CurveWrapMode mode)
    {
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinityInternal(CurveWrapMode mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }
    WrapMode GetPreInfinity() const { return InternalToWrapMode(m_PreInfinity); }
    WrapMode GetPostInfinity() const { return InternalToWrapMode(m_PostInfinity); }
    void SetPreInfinity(WrapMode mode) { SetPreInfinityInternal(WrapModeToInternal(mode)); }
    void SetPostInfinity(WrapMode mode) { SetPostInfinityInternal(WrapModeToInternal(mode)); }

    void InvalidateCache()
    {
        m_Cache = Cache();
        m_ClampCache = Cache();
    }
    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }
    Cache& GetCache() { return m_Cache; }
    Cache& GetClampCache() { return m_ClampCache; }

    static const char* GetTypeString() { return "AnimationCurve"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Curve, "m_Curve", 0x0001);
        transfer.Transfer(m_PreInfinity, "m_PreInfinity", 0x0001);
        transfer.Transfer(m_PostInfinity, "m_PostInfinity", 0x0001);
        if (transfer.IsReading())
            InvalidateCache();
    }

private:
    /// The value of the cache's cubic at a time.
    static T EvaluateCache(const Cache& cache, float time);
    /// A constant span [start, end) holding value.
    static void SetConstantCache(Cache& cache, float start, float end, const T& value);
    /// Evaluation without the cache, for ping-pong and unknown wrap codes.
    T EvaluateWithoutCache(float time, CurveWrapMode mode) const;

    KeyArray m_Curve;
    CurveWrapMode m_PreInfinity = kDefaultCurveWrapMode;
    CurveWrapMode m_PostInfinity = kDefaultCurveWrapMode;
    Cache m_Cache;
    Cache m_ClampCache;
};

// Only float curves apply their wrap modes; vector and rotation curves are sampled clamped.
template <> float AnimationCurveTpl<float>::Evaluate(float time);
template <> float AnimationCurveTpl<float>::EvaluateWithoutCache(float time, CurveWrapMode mode) const;

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

// Key editing of float curves, used by scripts and when clips are cut to a frame range or given a loop frame.

/// Adds a key with smoothed slopes and smooths its neighbours (bias 0); its index, or -1 when the time exists.
int AddKeyWithSmoothTangents(AnimationCurve& curve, float time, float value);
/// Both slopes of the key become the mean of the slopes to its neighbours weighted by bias: 1 takes the slope
/// from the left only, -1 the slope to the right only. Nothing with fewer than two keys or an index outside them.
void RecalculateSplineSlope(AnimationCurve& curve, int index, float bias);
/// As RecalculateSplineSlope for a looping curve: the first and the last key take key n-2 as their left
/// neighbour and key 1 as their right one.
void RecalculateSplineSlopeLoop(AnimationCurve& curve, int index, float bias);
/// Cuts the curve to the frames [startFrame, endFrame] at the sample rate, moved to start at 0; boundary frames
/// without a key get one interpolated on the curve. False, with every key removed, when fewer than two keys or
/// no frames remain.
bool ClipAnimationCurve(AnimationCurve& curve, int startFrame, int endFrame, float sampleRate);
/// Appends a copy of the first key at a frame and smooths both ends around the loop (two keys or more).
void AddLoopingKey(AnimationCurve& curve, int frame, float sampleRate);
/// A key on the segment [lhs, rhs] at a time: the segment's value with both slopes its derivative there.
Keyframe InterpolateKeyframe(const Keyframe& lhs, const Keyframe& rhs, float time);

// The same editing for vector and rotation curves, component by component. A rotation steps as one value: where
// any component holds, all four hold.

void RecalculateQuaternionSplineSlope(AnimationCurveQuat& curve, int index, float bias);
void RecalculateQuaternionSplineSlopeLoop(AnimationCurveQuat& curve, int index, float bias);
void RecalculateVector3SplineSlopeLoop(AnimationCurveVec3& curve, int index, float bias);
Vector3Keyframe InterpolateVector3Keyframe(const Vector3Keyframe& lhs, const Vector3Keyframe& rhs, float time);
QuaternionKeyframe InterpolateQuaternionKeyframe(const QuaternionKeyframe& lhs, const QuaternionKeyframe& rhs,
                                                 float time);
bool ClipVector3Curve(AnimationCurveVec3& curve, int startFrame, int endFrame, float sampleRate);
bool ClipQuaternionCurve(AnimationCurveQuat& curve, int startFrame, int endFrame, float sampleRate);
void AddVector3LoopingKey(AnimationCurveVec3& curve, int frame, float sampleRate);
void AddQuaternionLoopingKey(AnimationCurveQuat& curve, int frame, float sampleRate);
/// The last key of a looping rotation turns onto the hemisphere of the key before it, and is smoothed around
/// the loop (two keys or more).
void EnsureLoopContinuity(AnimationCurveQuat& curve);

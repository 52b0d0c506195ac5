#pragma once
// Keyframed curves as they are stored: a key array and the wrap modes before the first and after the last key.
//
// One layout serves float, Vector3f and Quaternionf keys. Evaluation is the animation system's; it keeps two
// caches here, which every change of the keys or wrap modes must invalidate.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/GrowableArray.h"

#include <cstdint>
#include <limits>

/// How a curve continues outside its keys; the values are the animation system's. Stored as an "int".
enum class CurveWrapMode : int32_t
{
};
constexpr CurveWrapMode kDefaultCurveWrapMode{2};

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

// Key arrays are read as one block of key size times count bytes: the memory image is the stored form.
static_assert(sizeof(Keyframe) == 16);
static_assert(sizeof(Vector3Keyframe) == 40);
static_assert(sizeof(QuaternionKeyframe) == 52);

template <class T> class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using KeyArray = GrowableArray<KeyframeType>;

    /// The time span a cached evaluation segment covers; +infinity at both ends means empty.
    struct Cache
    {
        float time = std::numeric_limits<float>::infinity();
        float timeEnd = std::numeric_limits<float>::infinity();
    };

    KeyArray& GetKeys() { return m_Curve; }
    const KeyArray& GetKeys() const { return m_Curve; }
    uint32_t GetKeyCount() const { return m_Curve.size(); }
    const KeyframeType& GetKey(uint32_t index) const { return m_Curve[index]; }

    /// Replaces the keys; the caches are invalidated.
    void Assign(const KeyframeType* first, const KeyframeType* last)
    {
        m_Curve.assign(first, last);
        InvalidateCache();
    }

    CurveWrapMode GetPreInfinity() const { return m_PreInfinity; }
    CurveWrapMode GetPostInfinity() const { return m_PostInfinity; }
    void SetPreInfinity(CurveWrapMode mode)
    {
        m_PreInfinity = mode;
        InvalidateCache();
    }
    void SetPostInfinity(CurveWrapMode mode)
    {
        m_PostInfinity = mode;
        InvalidateCache();
    }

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
    KeyArray m_Curve;
    CurveWrapMode m_PreInfinity = kDefaultCurveWrapMode;
    CurveWrapMode m_PostInfinity = kDefaultCurveWrapMode;
    Cache m_Cache;
    Cache m_ClampCache;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVec3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuat = AnimationCurveTpl<Quaternionf>;

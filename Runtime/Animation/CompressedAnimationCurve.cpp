/*
 * Packs the keys of a rotation curve into three bit vectors and unpacks them into keys again. The
 * number of stored times is the key count; both ValidateAfterRead and DecompressRotationCurve
 * measure the slopes against it. No flag records the slope layout: it is told from the count, 4 or
 * 8 floats per key, so packing and unpacking must agree on the order. Times, values and slopes
 * lose precision, while wrap modes and path are copied as they are.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <vector>

namespace
{
    constexpr int32_t kSlopeBits = 6;

    // Hundredths of a second since the curve's start, truncated; times that cannot be counted give 0 or the
    // largest count rather than an undefined conversion.
    uint32_t Hundredths(float seconds)
    {
        const float scaled = seconds * 100.0f;
        // Written as a negation so that NaN, for which the comparison is false, also gives 0.
        if (!(scaled > 0.0f))
            return 0;
        // 2^32 is exact as a float, whereas UINT32_MAX would round up to it.
        if (scaled >= 4294967296.0f)
            return UINT32_MAX;
        return static_cast<uint32_t>(scaled);
    }

    // Compares by value, so a NaN slope never agrees with itself, while 0 agrees with -0.
    bool SameSlopes(const QuaternionKeyframe& key)
    {
        return key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y && key.inSlope.z == key.outSlope.z &&
               key.inSlope.w == key.outSlope.w;
    }

    void AppendComponents(std::vector<float>& out, const Quaternionf& q)
    {
        out.insert(out.end(), {q.x, q.y, q.z, q.w});
    }
} // namespace

void CompressedAnimationCurve::CompressRotationCurve(const QuaternionCurve& curve)
{
    const AnimationCurveQuat::KeyArray& keys = curve.curve.GetKeys();
    const uint32_t count = keys.size();

    // Starting from 0 shifts only curves with a negative time: a single key at 2 s is still stored
    // as 200.
    float earliest = 0.0f;
    for (const QuaternionKeyframe& key : keys)
        earliest = std::min(earliest, key.time);
    std::vector<uint32_t> times(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each time is truncated before the difference is taken, so truncation losses do not add
        // up from key to key.
        const uint32_t hundredths = Hundredths(keys[i].time - earliest);
        // Unsigned differences: the running sum gives every time back, even for keys out of order.
        times[i] = hundredths - previous;
        previous = hundredths;
    }
    m_Times.StoreIntegerItems(times.data(), count);

    std::vector<Quaternionf> values(count);
    for (uint32_t i = 0; i < count; ++i)
        values[i] = keys[i].value;
    m_Values.StoreRotationItems(values.data(), count);

    // One differing key makes the whole curve store 8 floats per key; with no keys this is true
    // and no slopes are stored.
    const bool inEqualsOut = std::all_of(keys.begin(), keys.end(), SameSlopes);
    std::vector<float> slopes;
    slopes.reserve(size_t(count) * (inEqualsOut ? 4 : 8));
    for (const QuaternionKeyframe& key : keys)
        AppendComponents(slopes, key.inSlope);
    if (!inEqualsOut)
    {
        for (const QuaternionKeyframe& key : keys)
            AppendComponents(slopes, key.outSlope);
    }
    m_Slopes.StoreFloatItems(slopes.data(), static_cast<uint32_t>(slopes.size()), kSlopeBits, false);

    m_PreInfinity = curve.curve.GetPreInfinityInternal();
    m_PostInfinity = curve.curve.GetPostInfinityInternal();
    m_Path = curve.path;
}

void CompressedAnimationCurve::DecompressRotationCurve(QuaternionCurve& curve) const
{
    const uint32_t count = m_Times.GetNumItems();
    std::vector<uint32_t> times(count);
    m_Times.LoadIntegerItems(times.data());
    // A vector that was never checked may hold fewer values than keys: those keys keep the identity.
    std::vector<Quaternionf> values(std::max(count, m_Values.GetNumItems()));
    m_Values.LoadRotationItems(values.data());

    const uint64_t slopeCount = m_Slopes.GetNumItems();
    // The products are 64-bit because 536870912 keys times 8 would wrap to 0 in 32 bits.
    const bool separateOutSlopes = slopeCount == uint64_t(count) * 8;
    const bool hasSlopes = separateOutSlopes || slopeCount == uint64_t(count) * 4;
    std::vector<float> slopes(hasSlopes ? slopeCount : 0);
    if (hasSlopes)
        m_Slopes.LoadFloatItems(slopes.data());

    std::vector<QuaternionKeyframe> keys(count);
    uint32_t sum = 0;
    for (uint32_t k = 0; k < count; ++k)
    {
        QuaternionKeyframe& key = keys[k];
        // Wrapping undoes a negative step: counts 50 then 20 are stored as 50 and 2^32 - 30, which
        // sum to 20 again.
        sum += times[k];
        key.time = static_cast<float>(sum * 0.01);
        key.value = values[k];
        if (hasSlopes)
        {
            const float* in = &slopes[size_t(k) * 4];
            key.inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
            // With 3 keys, key 1 takes its in-slopes from floats 4 to 7 and its out-slopes from 16
            // to 19.
            const float* out = separateOutSlopes ? &slopes[size_t(count) * 4 + size_t(k) * 4] : in;
            key.outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
        }
        else
        {
            key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
    curve.curve.Assign(keys.data(), keys.data() + keys.size());
    curve.curve.SetPreInfinityInternal(m_PreInfinity);
    curve.curve.SetPostInfinityInternal(m_PostInfinity);
    curve.path = m_Path;
}

bool CompressedAnimationCurve::ValidateAfterRead()
{
    bool unchanged = m_Times.ValidateAfterRead();
    // The call stands before && so that this vector is checked even when an earlier one had to
    // change.
    unchanged = m_Values.ValidateAfterRead() && unchanged;
    unchanged = m_Slopes.ValidateAfterRead() && unchanged;

    // Read only after the vectors' own checks, since those can empty the times.
    const uint32_t count = m_Times.GetNumItems();
    if (m_Values.GetNumItems() != count)
    {
        FENRA_ERROR(FormatString("CompressedAnimationCurve '%s': %u key times but %u key values; the curve is read "
                                 "without keys",
                                 m_Path.c_str(), count, m_Values.GetNumItems()));
        m_Times = PackedIntegerVector();
        m_Values = PackedRotationVector();
        m_Slopes = PackedFloatVector();
        return false;
    }
    const uint64_t slopeCount = m_Slopes.GetNumItems();
    if (slopeCount != uint64_t(count) * 4 && slopeCount != uint64_t(count) * 8)
    {
        FENRA_ERROR(FormatString("CompressedAnimationCurve '%s': %u slope values for %u keys; the slopes are read "
                                 "as zero",
                                 m_Path.c_str(), static_cast<uint32_t>(slopeCount), count));
        m_Slopes = PackedFloatVector();
        return false;
    }
    return unchanged;
}

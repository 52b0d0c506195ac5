// The reference results of the managed math members, for the managed sweep tests: each formula evaluated the way
// the managed types promise to (float operands, each stored value computed in double and rounded to float once),
// written here from the formulas and not from the managed code. The test hands in a member's name, its inputs as
// a flat float array (count records of the member's input width) and an output array, which this fills.

#include "tests/managed/MathReference.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>

namespace
{
    using Reference = void (*)(const float* in, float* out);

    // One row of the table: how many floats a record takes and gives, and the function that turns
    // one record into its result. NativeHooks_MathReference checks both widths against the
    // caller's before it calls the function, so the function itself trusts its pointers.
    struct Member
    {
        // This is also the stride through the input array: with 6 inputs, record 2 starts at float
        // 12.
        int inputs;
        int outputs;
        // A plain function pointer, so a table entry can be a lambda only as long as it captures
        // nothing.
        Reference reference;
    };

    // [SECTION] Building blocks

    double D(float value)
    {
        // Widening to double is exact, so D changes no value; it only makes the arithmetic around
        // it run in double.
        return value;
    }

    // The one place where precision is lost. Each F in a formula marks a value that the managed
    // code stores as a float, so adding, dropping or moving one can change the last bit of the
    // result and make the sweep disagree.
    float F(double value)
    {
        return static_cast<float>(value);
    }

    // memcpy carries the pattern over unchanged; reading the integer through a float pointer would
    // break the aliasing rules.
    float FromBits(int32_t bits)
    {
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }

    // The inverse of FromBits. Besides the hashes, the Color32 members use it to get at integers
    // that travel in float slots.
    int32_t Bits(float value)
    {
        int32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return bits;
    }

    // Truth values leave through the same float array as everything else, as exactly 1 or 0.
    float Bool(bool value)
    {
        return value ? 1.0f : 0.0f;
    }

    // The base library's float hash: the zeros hash as 0, every NaN as the same value.
    int32_t FloatHash(float value)
    {
        // Subtracting 1 unsigned lets one comparison catch both special cases: 0 wraps to
        // 0xFFFFFFFF and -0 becomes 0x7FFFFFFF, both at or above the limit once the sign is masked
        // off, as is a NaN such as 0x7FC00000. Infinity, 0x7F800000, becomes 0x7F7FFFFF and stays
        // below. The mask then leaves 0 for the zeros and 0x7F800000 for the NaNs.
        int32_t bits = Bits(value);
        if (((static_cast<uint32_t>(bits) - 1u) & 0x7FFFFFFFu) >= 0x7F800000u)
            bits &= 0x7F800000;
        return bits;
    }

    // Shifting as unsigned drops the high bits quietly, where a signed left shift of a negative or
    // overflowing value was undefined before C++20. The right shifts in the hash functions stay
    // signed, so they copy the sign bit down.
    int32_t ShiftLeft(int32_t value, int by)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(value) << by);
    }

    // The hash goes out as a bit pattern, not as a number: converting it to float would round away
    // the low bits of large values. The receiver has to compare bits too, since some hashes read
    // as NaN and a NaN is unequal to itself.
    float HashOut(int32_t hash)
    {
        return FromBits(hash);
    }

    // Bare aggregates without operators, so that each formula has to spell out where it rounds.
    struct V2
    {
        float x, y;
    };
    struct V3
    {
        float x, y, z;
    };
    struct V4
    {
        float x, y, z, w;
    };

    // The L functions read consecutive floats from the given position and the S functions write
    // them back. Neither knows the record's width, so the offsets in a table entry must stay
    // inside the widths it declares.
    V2 L2(const float* p)
    {
        return {p[0], p[1]};
    }
    V3 L3(const float* p)
    {
        return {p[0], p[1], p[2]};
    }
    V4 L4(const float* p)
    {
        return {p[0], p[1], p[2], p[3]};
    }
    // Values are passed by copy, so writing to an array that was read a moment ago does no harm.
    void S2(float* p, V2 v)
    {
        p[0] = v.x;
        p[1] = v.y;
    }
    void S3(float* p, V3 v)
    {
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
    }
    void S4(float* p, V4 v)
    {
        p[0] = v.x;
        p[1] = v.y;
        p[2] = v.z;
        p[3] = v.w;
    }

    // 180 / pi, rounded to float; the products with it are formed in double and rounded
    // afterwards.
    constexpr float kRad2Deg = 57.2957802f;
    // Compared with a squared distance, so vectors less than about 1e-05 apart count as equal.
    constexpr float kEqualSqr = 9.99999944e-11f;
    // Vectors of this length or shorter normalise to zero instead of being divided by a tiny
    // number.
    constexpr float kNormalizeLength = 1e-05f;
    // The smallest positive float. A sum of squares is below it only when it is exactly 0.
    constexpr float kSmallest = 1.401298e-45f;

    // [SECTION] Mathf

    float Clamp(float v, float lo, float hi)
    {
        // The lower bound is tested first, so with the bounds crossed, Clamp(5, 10, 0) gives 10. A
        // NaN fails both comparisons and comes back unchanged.
        return v < lo ? lo : (v > hi ? hi : v);
    }
    // The JIT converts a double to a 32-bit unsigned through a 64-bit truncation: NaN and values out of its range
    // give the processor's "indefinite" integer, and the low 32 bits are kept. Written out, since in C++ the plain
    // conversion of such values is undefined.
    uint32_t TruncateAsTheJitDoes(double v)
    {
        // The limit is 2 to the 63rd, which is one past the largest 64-bit integer; hence >= at
        // the top, while at the bottom -2 to the 63rd itself still fits and only smaller values
        // are refused.
        constexpr double kLimit = 9223372036854775808.0;
        const int64_t whole = (std::isnan(v) || v >= kLimit || v < -kLimit) ? std::numeric_limits<int64_t>::min()
                                                                            : static_cast<int64_t>(v);
        // The "indefinite" integer has its low 32 bits clear, so NaN and out-of-range values end
        // as 0, while -1.0 ends as 0xFFFFFFFF.
        return static_cast<uint32_t>(static_cast<uint64_t>(whole));
    }

    float Clamp01(float v)
    {
        // A NaN passes through here as well, which is why the colour conversions further down have
        // to deal with it.
        return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    }
    float Min(float a, float b)
    {
        // The second operand wins whenever the comparison fails, so the order of arguments matters
        // for NaN: Min(NaN, 1) is 1 but Min(1, NaN) is NaN. QuaternionAngle depends on this order.
        return a < b ? a : b;
    }
    float Max(float a, float b)
    {
        // As in Min, ties and NaN comparisons give the second operand.
        return a > b ? a : b;
    }
    float Abs(float v)
    {
        return F(std::fabs(D(v)));
    }
    float Sqrt(float v)
    {
        return F(std::sqrt(D(v)));
    }
    float Acos(float v)
    {
        return F(std::acos(D(v)));
    }
    float Floor(float v)
    {
        return F(std::floor(D(v)));
    }
    float Sign(float v)
    {
        // Zero of either sign counts as positive and gives 1; a NaN fails the comparison and gives
        // -1.
        return v >= 0.0f ? 1.0f : -1.0f;
    }
    float Pow(float a, float b)
    {
        return F(std::pow(D(a), D(b)));
    }
    float Repeat(float t, float length)
    {
        // The quotient is rounded to float before the floor, and the floor is what folds negative
        // values upward: Repeat(-90, 360) has quotient -0.25, floor -1 and result 270. A tiny
        // negative t gives the length itself, since 360 - 1e-10 rounds to 360. A length of 0 gives
        // NaN.
        return F(D(t) - D(Floor(F(D(t) / D(length)))) * D(length));
    }
    // The signed shortest turn from current to target. From 350 to 10 the difference -340 wraps to
    // 20; from 10 to 350 it wraps to 340 and then becomes -20. Exactly 180 is left positive.
    float DeltaAngle(float current, float target)
    {
        float d = Repeat(F(D(target) - D(current)), 360.0f);
        if (d > 180.0f)
            d = F(D(d) - 360.0);
        return d;
    }
    float MoveTowards(float current, float target, float maxDelta)
    {
        // Within reach the target itself is returned, so the value lands on it exactly. A negative
        // maxDelta does not pass this test and moves away from the target: from 0 toward 10 by -3
        // gives -3.
        if (Abs(F(D(target) - D(current))) <= maxDelta)
            return target;
        return F(D(current) + D(Sign(F(D(target) - D(current)))) * D(maxDelta));
    }
    bool Approximately(float a, float b)
    {
        // The tolerance is a millionth of the larger magnitude, but at least eight times the
        // smallest float. Against 0 the relative part cannot help, as it is a millionth of the
        // very value tested, so only a handful of the smallest floats count as near 0.
        // Plane.Raycast compares with 0 this way.
        return Abs(F(D(b) - D(a))) < Max(F(D(1e-06f) * D(Max(Abs(a), Abs(b)))), F(D(kSmallest) * 8.0));
    }
    double LogOfBase(double a, double base)
    {
        // The order of these checks decides which NaN comes back and must stay ahead of the
        // logarithms.
        if (std::isnan(a))
            return a;
        if (std::isnan(base))
            return base;
        // The logarithm of 1 is 0, so without this test the division would give an infinity for
        // most values.
        if (base == 1.0)
            return NAN;
        // A base of 0 or infinity would otherwise divide by an infinite logarithm and give a
        // plausible 0. A value of exactly 1 is let through and does give 0.
        if (a != 1.0 && (base == 0.0 || base == INFINITY))
            return NAN;
        return std::log(a) / std::log(base);
    }
    double SmoothingFactor(float x)
    {
        return 1.0 / (1.0 + D(x) + D(0.48f) * D(x) * D(x) + D(0.235f) * D(x) * D(x) * D(x));
    }
    // in: current, target, velocity, smoothTime, maxSpeed, deltaTime; out: result, velocity.
    void SmoothDamp(const float* in, float* out)
    {
        float current = in[0], target = in[1], velocity = in[2], smoothTime = in[3], maxSpeed = in[4], dt = in[5];
        // The lower bound keeps omega finite: a smoothTime of 0 is treated as 0.0001, which makes
        // omega 20000.
        smoothTime = Max(0.0001f, smoothTime);
        const float omega = F(2.0 / D(smoothTime));
        const float x = F(D(omega) * D(dt));
        const float e = F(SmoothingFactor(x));
        float change = F(D(current) - D(target));
        // The caller's target is kept because target is moved below, and the overshoot test needs
        // the real one.
        const float originalTo = target;
        const float maxChange = F(D(maxSpeed) * D(smoothTime));
        // Limiting the remaining distance is what limits the speed. With current 0, target 10,
        // smoothTime 1 and maxSpeed 5, the change of -10 is cut to -5.
        change = Clamp(change, F(-D(maxChange)), maxChange);
        // The target is pulled in to match the limited change, to 5 in that example, so that the
        // step below heads for a point within reach.
        target = F(D(current) - D(change));
        // temp must be computed from the old velocity, before the next line replaces it; the
        // output then uses the same temp.
        const float temp = F((D(velocity) + D(omega) * D(change)) * D(dt));
        velocity = F((D(velocity) - D(omega) * D(temp)) * D(e));
        float output = F(D(target) + (D(change) + D(temp)) * D(e));
        // Both sides are true when a rising value has passed its target, and both false when a
        // falling one has reached or passed it. From 0 toward 10, an output of 10.1 is caught and
        // 9 is not; from 10 toward 0, -0.1 is caught and 0.1 is not.
        if ((D(originalTo) - D(current) > 0.0) == (output > originalTo))
        {
            output = originalTo;
            // The output was set to the target just above, so the difference is 0: the velocity
            // ends as 0, or as NaN when deltaTime is 0.
            velocity = F((D(output) - D(originalTo)) / D(dt));
        }
        out[0] = output;
        out[1] = velocity;
    }

    // [SECTION] Vectors

    float Dot3(V3 a, V3 b)
    {
        // The three products and their sum stay in double and are rounded once at the end;
        // rounding each product would give other last bits.
        return F(D(a.x) * D(b.x) + D(a.y) * D(b.y) + D(a.z) * D(b.z));
    }
    V3 Sub3(V3 a, V3 b)
    {
        return {F(D(a.x) - D(b.x)), F(D(a.y) - D(b.y)), F(D(a.z) - D(b.z))};
    }
    V3 Add3(V3 a, V3 b)
    {
        return {F(D(a.x) + D(b.x)), F(D(a.y) + D(b.y)), F(D(a.z) + D(b.z))};
    }
    V3 Mul3(V3 a, float d)
    {
        return {F(D(a.x) * D(d)), F(D(a.y) * D(d)), F(D(a.z) * D(d))};
    }
    V3 Div3(V3 a, float d)
    {
        return {F(D(a.x) / D(d)), F(D(a.y) / D(d)), F(D(a.z) / D(d))};
    }
    float Length3(V3 a)
    {
        // The squared length is rounded to float before the root is taken. A component beyond
        // about 1.8e19 therefore overflows to infinity here although its length would fit in a
        // float.
        return Sqrt(Dot3(a, a));
    }
    V3 Normalize3(V3 a)
    {
        const float m = Length3(a);
        // A length that is NaN fails the comparison too, so such a vector becomes zero. An
        // overflowed length is infinite, and dividing finite components by it gives zeros as well.
        return m > kNormalizeLength ? Div3(a, m) : V3{0.0f, 0.0f, 0.0f};
    }
    V3 ClampMagnitude3(V3 v, float maxLength)
    {
        // The squared length is a rounded float, but the limit's square is kept in double. (3, 4,
        // 0) with limit 2.5 compares 25 with 6.25 and becomes (0.6, 0.8, 0) times 2.5, which is
        // (1.5, 2, 0). A vector within the limit is returned untouched, not rescaled.
        if (D(Dot3(v, v)) > D(maxLength) * D(maxLength))
            return Mul3(Normalize3(v), maxLength);
        return v;
    }
    V3 Project3(V3 v, V3 n)
    {
        const float sqr = Dot3(n, n);
        // True just for a squared length of 0, where the division below would give NaN.
        if (sqr < kSmallest)
            return {0.0f, 0.0f, 0.0f};
        // The multiplication comes before the division and each is rounded, so swapping them could
        // change the last bit.
        return Div3(Mul3(n, Dot3(v, n)), sqr);
    }
    float Angle3(V3 a, V3 b)
    {
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives
        // NaN; the clamp prevents that. A zero vector stays zero when normalised, so its angle to
        // anything finite is 90 degrees.
        return F(D(Acos(Clamp(Dot3(Normalize3(a), Normalize3(b)), -1.0f, 1.0f))) * D(kRad2Deg));
    }
    int32_t Hash3(V3 a)
    {
        // The shifts make the order of components count: (1, 0, 0) hashes to 0x3F800000, (0, 1, 0)
        // to 0xFE000000 and (0, 0, 1) to 0x0FE00000.
        return FloatHash(a.x) ^ ShiftLeft(FloatHash(a.y), 2) ^ (FloatHash(a.z) >> 2);
    }
    bool Same(float a, float b)
    {
        // Exact equality for the Equals member, with NaN equal to NaN, unlike the tolerant == of
        // Vector3.Equal. Together with FloatHash this keeps equal values on equal hashes: both
        // zeros match, and so do all NaNs.
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    V3 MoveTowards3(V3 current, V3 target, float step)
    {
        const V3 diff = Sub3(target, current);
        const float m = Length3(diff);
        // The test for 0 matters when step is negative: the first comparison then fails, and a
        // zero difference would be divided by a zero length.
        if (m <= step || m == 0.0f)
            return target;
        return Add3(current, Mul3(Div3(diff, m), step));
    }
    // in: current, target, velocity, smoothTime, maxSpeed, deltaTime; out: result, velocity.
    void SmoothDamp3(const float* in, float* out)
    {
        // The same steps as in SmoothDamp, but not the same roundings: here each vector operation
        // rounds its result, so the scalar function cannot simply be run once per component.
        const V3 current = L3(in);
        V3 target = L3(in + 3);
        V3 velocity = L3(in + 6);
        float smoothTime = in[9];
        const float maxSpeed = in[10];
        const float dt = in[11];
        smoothTime = Max(0.0001f, smoothTime);
        const float omega = F(2.0 / D(smoothTime));
        const float x = F(D(omega) * D(dt));
        const float e = F(SmoothingFactor(x));
        V3 change = Sub3(current, target);
        const V3 originalTo = target;
        const float maxChange = F(D(maxSpeed) * D(smoothTime));
        // The limit applies to the length of the change and not to each component, so the
        // direction of travel is kept.
        change = ClampMagnitude3(change, maxChange);
        target = Sub3(current, change);
        // The product of change and omega is rounded before it is added to the velocity; the
        // scalar version leaves that sum in double.
        const V3 temp = Mul3(Add3(velocity, Mul3(change, omega)), dt);
        velocity = Mul3(Sub3(velocity, Mul3(temp, omega)), e);
        V3 output = Add3(target, Mul3(Add3(change, temp), e));
        // The product is positive when the output lies beyond the target as seen from the start.
        // Landing exactly on the target gives 0 and skips the block, where the scalar test would
        // enter it.
        if (Dot3(Sub3(originalTo, current), Sub3(output, originalTo)) > 0.0f)
        {
            output = originalTo;
            // As in the scalar version, output already equals originalTo here, so this is a zero
            // vector divided by the step.
            velocity = Div3(Sub3(output, originalTo), dt);
        }
        S3(out, output);
        S3(out + 3, velocity);
    }

    float Dot2(V2 a, V2 b)
    {
        return F(D(a.x) * D(b.x) + D(a.y) * D(b.y));
    }
    V2 Sub2(V2 a, V2 b)
    {
        return {F(D(a.x) - D(b.x)), F(D(a.y) - D(b.y))};
    }
    V2 Div2(V2 a, float d)
    {
        return {F(D(a.x) / D(d)), F(D(a.y) / D(d))};
    }
    V2 Mul2(V2 a, float d)
    {
        return {F(D(a.x) * D(d)), F(D(a.y) * D(d))};
    }
    V2 Normalize2(V2 a)
    {
        const float m = Sqrt(Dot2(a, a));
        // Uses the same threshold and zero result as Normalize3.
        return m > kNormalizeLength ? Div2(a, m) : V2{0.0f, 0.0f};
    }

    float Dot4(V4 a, V4 b)
    {
        // Serves vectors, colours and quaternions alike; all four products share one rounding.
        return F(D(a.x) * D(b.x) + D(a.y) * D(b.y) + D(a.z) * D(b.z) + D(a.w) * D(b.w));
    }
    V4 Sub4(V4 a, V4 b)
    {
        return {F(D(a.x) - D(b.x)), F(D(a.y) - D(b.y)), F(D(a.z) - D(b.z)), F(D(a.w) - D(b.w))};
    }
    V4 Add4(V4 a, V4 b)
    {
        return {F(D(a.x) + D(b.x)), F(D(a.y) + D(b.y)), F(D(a.z) + D(b.z)), F(D(a.w) + D(b.w))};
    }
    V4 Mul4(V4 a, float d)
    {
        return {F(D(a.x) * D(d)), F(D(a.y) * D(d)), F(D(a.z) * D(d)), F(D(a.w) * D(d))};
    }
    V4 Div4(V4 a, float d)
    {
        return {F(D(a.x) / D(d)), F(D(a.y) / D(d)), F(D(a.z) / D(d)), F(D(a.w) / D(d))};
    }
    // Vector2.Lerp and Vector3.Lerp come here too, padded with zeros that they drop afterwards.
    V4 Lerp4(V4 a, V4 b, float t)
    {
        // Limits t to 0..1, but t = 1 is not a special case: going from 1e30 to 1, the difference
        // swallows the 1 and the result is 0.
        t = Clamp01(t);
        return {F(D(a.x) + (D(b.x) - D(a.x)) * D(t)), F(D(a.y) + (D(b.y) - D(a.y)) * D(t)),
                F(D(a.z) + (D(b.z) - D(a.z)) * D(t)), F(D(a.w) + (D(b.w) - D(a.w)) * D(t))};
    }
    int32_t Hash4(V4 a)
    {
        // The first three terms match Hash3; w comes in shifted right by 1. Rect.GetHashCode takes
        // its fields in another order and so cannot use this.
        return FloatHash(a.x) ^ ShiftLeft(FloatHash(a.y), 2) ^ (FloatHash(a.z) >> 2) ^ (FloatHash(a.w) >> 1);
    }
    bool Equal4(V4 a, V4 b)
    {
        // The differences are rounded before they are squared. A vector with a NaN or infinite
        // component is not equal even to itself, as its difference contains NaN.
        return Dot4(Sub4(a, b), Sub4(a, b)) < kEqualSqr;
    }

    // [SECTION] Quaternion

    float QuaternionAngle(V4 a, V4 b)
    {
        // Abs makes q and -q, which are the same rotation, zero degrees apart. Min caps a rounded
        // dot product that exceeds 1, and because of its operand order turns a NaN into 1, so the
        // angle is then 0. A dot product of 0.7071 is a half angle of 45 degrees and gives 90.
        return F(D(Acos(Min(Abs(Dot4(a, b)), 1.0f))) * 2.0 * D(kRad2Deg));
    }
    V3 Rotate(V4 q, V3 p)
    {
        // The doubled components and the nine products are each rounded to float, as stored
        // intermediates; only the final sums run in double throughout. The quaternion is taken to
        // be of unit length and is not normalised. With q = (0, 0, 0.7071, 0.7071), zz and wz are
        // about 1, so (1, 0, 0) turns to about (0, 1, 0).
        const float x2 = F(D(q.x) * 2.0), y2 = F(D(q.y) * 2.0), z2 = F(D(q.z) * 2.0);
        const double xx = F(D(q.x) * x2), yy = F(D(q.y) * y2), zz = F(D(q.z) * z2);
        const double xy = F(D(q.x) * y2), xz = F(D(q.x) * z2), yz = F(D(q.y) * z2);
        const double wx = F(D(q.w) * x2), wy = F(D(q.w) * y2), wz = F(D(q.w) * z2);
        return {F((1.0 - (yy + zz)) * p.x + (xy - wz) * p.y + (xz + wy) * p.z),
                F((xy + wz) * p.x + (1.0 - (xx + zz)) * p.y + (yz - wx) * p.z),
                F((xz - wy) * p.x + (yz + wx) * p.y + (1.0 - (xx + yy)) * p.z)};
    }

    // [SECTION] Matrix, bounds and plane

    float Element(const float* m, int row, int column)
    {
        // Matrices lie column by column: row 1 of column 3 is element 13.
        return m[row + column * 4];
    }
    float Row3(const float* m, int row, V3 v)
    {
        // The point's w is taken as 1, so the fourth column is added as it stands.
        return F(D(Element(m, row, 0)) * D(v.x) + D(Element(m, row, 1)) * D(v.y) + D(Element(m, row, 2)) * D(v.z) +
                 D(Element(m, row, 3)));
    }
    V3 Min3(V3 a, V3 b)
    {
        return {Min(a.x, b.x), Min(a.y, b.y), Min(a.z, b.z)};
    }
    V3 Max3(V3 a, V3 b)
    {
        return {Max(a.x, b.x), Max(a.y, b.y), Max(a.z, b.z)};
    }
    // A box as centre (out[0..2]) and extents (out[3..5]).
    void SetMinMax(float* box, V3 lo, V3 hi)
    {
        // The extents are rounded first and the centre is built from them, rather than from the
        // mean of the corners, which may round differently. For lo 1 and hi 4 they are 1.5 and
        // 2.5. Crossed corners are not corrected and give negative extents.
        const V3 extents = Mul3(Sub3(hi, lo), 0.5f);
        S3(box + 3, extents);
        S3(box, Add3(lo, extents));
    }
    void Encapsulate(float* box, V3 point)
    {
        // The box is updated in place, so its old centre and extents are copied out before
        // SetMinMax overwrites them. A box of centre 0 and extent 1 that takes in a point at 3
        // spans -1 to 3, giving centre 1 and extent 2.
        const V3 center = L3(box), extents = L3(box + 3);
        SetMinMax(box, Min3(Sub3(center, extents), point), Max3(Add3(center, extents), point));
    }
    float PlaneDistance(const float* plane, V3 point)
    {
        // The plane is four floats, normal then distance. The dot product is rounded before the
        // distance is added, so there are two roundings.
        return F(D(Dot3(L3(plane), point)) + D(plane[3]));
    }

    // Every member the sweep covers, by the name the managed side uses.
    const std::map<std::string, Member>& Members()
    {
        // Built on the first call and kept for the life of the process, so references to its
        // entries stay valid. The widths are written by hand and must cover the highest index each
        // function uses. A name entered twice would silently keep its first entry.
        static const std::map<std::string, Member> s_Members = {
            // Mathf
            {"Mathf.Sin", {1, 1, [](const float* i, float* o) { o[0] = F(std::sin(D(i[0]))); }}},
            {"Mathf.Cos", {1, 1, [](const float* i, float* o) { o[0] = F(std::cos(D(i[0]))); }}},
            {"Mathf.Tan", {1, 1, [](const float* i, float* o) { o[0] = F(std::tan(D(i[0]))); }}},
            {"Mathf.Asin", {1, 1, [](const float* i, float* o) { o[0] = F(std::asin(D(i[0]))); }}},
            {"Mathf.Acos", {1, 1, [](const float* i, float* o) { o[0] = F(std::acos(D(i[0]))); }}},
            {"Mathf.Atan", {1, 1, [](const float* i, float* o) { o[0] = F(std::atan(D(i[0]))); }}},
            {"Mathf.Atan2", {2, 1, [](const float* i, float* o) { o[0] = F(std::atan2(D(i[0]), D(i[1]))); }}},
            {"Mathf.Sqrt", {1, 1, [](const float* i, float* o) { o[0] = Sqrt(i[0]); }}},
            {"Mathf.Abs", {1, 1, [](const float* i, float* o) { o[0] = Abs(i[0]); }}},
            {"Mathf.Min", {2, 1, [](const float* i, float* o) { o[0] = Min(i[0], i[1]); }}},
            {"Mathf.Max", {2, 1, [](const float* i, float* o) { o[0] = Max(i[0], i[1]); }}},
            {"Mathf.Pow", {2, 1, [](const float* i, float* o) { o[0] = Pow(i[0], i[1]); }}},
            {"Mathf.Exp", {1, 1, [](const float* i, float* o) { o[0] = F(std::exp(D(i[0]))); }}},
            {"Mathf.Log", {1, 1, [](const float* i, float* o) { o[0] = F(std::log(D(i[0]))); }}},
            {"Mathf.LogBase", {2, 1, [](const float* i, float* o) { o[0] = F(LogOfBase(D(i[0]), D(i[1]))); }}},
            {"Mathf.Log10", {1, 1, [](const float* i, float* o) { o[0] = F(std::log10(D(i[0]))); }}},
            {"Mathf.Ceil", {1, 1, [](const float* i, float* o) { o[0] = F(std::ceil(D(i[0]))); }}},
            {"Mathf.Floor", {1, 1, [](const float* i, float* o) { o[0] = Floor(i[0]); }}},
            {"Mathf.Round", {1, 1, [](const float* i, float* o) { o[0] = F(std::nearbyint(D(i[0]))); }}},
            {"Mathf.Sign", {1, 1, [](const float* i, float* o) { o[0] = Sign(i[0]); }}},
            {"Mathf.Clamp", {3, 1, [](const float* i, float* o) { o[0] = Clamp(i[0], i[1], i[2]); }}},
            {"Mathf.Clamp01", {1, 1, [](const float* i, float* o) { o[0] = Clamp01(i[0]); }}},
            {"Mathf.Lerp",
             {3, 1, [](const float* i, float* o) { o[0] = F(D(i[0]) + (D(i[1]) - D(i[0])) * D(Clamp01(i[2]))); }}},
            {"Mathf.LerpAngle",
             {3, 1,
              [](const float* i, float* o)
              {
                  // The difference is wrapped to the shortest turn, but the result is not wrapped
                  // again: halfway from 350 to 10 is 360, not 0.
                  float d = Repeat(F(D(i[1]) - D(i[0])), 360.0f);
                  if (d > 180.0f)
                      d = F(D(d) - 360.0);
                  o[0] = F(D(i[0]) + D(d) * D(Clamp01(i[2])));
              }}},
            {"Mathf.MoveTowards", {3, 1, [](const float* i, float* o) { o[0] = MoveTowards(i[0], i[1], i[2]); }}},
            {"Mathf.MoveTowardsAngle",
             {3, 1,
              [](const float* i, float* o)
              { o[0] = MoveTowards(i[0], F(D(i[0]) + D(DeltaAngle(i[0], i[1]))), i[2]); }}},
            {"Mathf.SmoothStep",
             {3, 1,
              [](const float* i, float* o)
              {
                  const double t = Clamp01(i[2]);
                  // The weight is rounded to float before the blend. At t = 0.25 it is -0.03125 +
                  // 0.1875 = 0.15625, so from 0 to 10 the result is 1.5625.
                  const float s = F(-2.0 * t * t * t + 3.0 * t * t);
                  o[0] = F(D(i[1]) * D(s) + D(i[0]) * (1.0 - D(s)));
              }}},
            {"Mathf.Gamma",
             {3, 1,
              [](const float* i, float* o)
              {
                  // The curve is applied to the magnitude and the sign is put back at the end,
                  // since a negative base with a fractional exponent would give NaN. For -0.25
                  // with maximum 1 and gamma 0.5, the result is -0.5.
                  const bool negative = i[0] < 0.0f;
                  const float a = Abs(i[0]);
                  if (a > i[1])
                  {
                      // Magnitudes above the maximum come back unchanged.
                      o[0] = negative ? -a : a;
                      return;
                  }
                  const float r = F(D(Pow(F(D(a) / D(i[1])), i[2])) * D(i[1]));
                  o[0] = negative ? -r : r;
              }}},
            {"Mathf.Approximately", {2, 1, [](const float* i, float* o) { o[0] = Bool(Approximately(i[0], i[1])); }}},
            {"Mathf.SmoothDamp", {6, 2, SmoothDamp}},
            {"Mathf.SmoothDampAngle",
             {6, 2,
              [](const float* i, float* o)
              {
                  // The target is replaced by the equivalent angle nearest to the current one, so
                  // 350 heading for 10 is damped toward 370 and turns the short way. The record is
                  // copied because the input is read-only.
                  float in[6] = {i[0], F(D(i[0]) + D(DeltaAngle(i[0], i[1]))), i[2], i[3], i[4], i[5]};
                  SmoothDamp(in, o);
              }}},
            {"Mathf.Repeat", {2, 1, [](const float* i, float* o) { o[0] = Repeat(i[0], i[1]); }}},
            {"Mathf.PingPong",
             {2, 1,
              [](const float* i, float* o)
              {
                  // Folds the value into one up-and-down cycle of twice the length, then measures
                  // from the peak: with length 3, the value 4 stays 4 and gives 3 - |4 - 3| = 2.
                  const float t = Repeat(i[0], F(D(i[1]) * 2.0));
                  o[0] = F(D(i[1]) - D(Abs(F(D(t) - D(i[1])))));
              }}},
            {"Mathf.InverseLerp",
             {3, 1,
              [](const float* i, float* o)
              {
                  // Three cases: a rising range, a falling one, and equal or NaN ends, which give
                  // 0 instead of a division by zero. In the falling range from 10 to 0, the value
                  // 2.5 gives 1 - 2.5 / 10 = 0.75.
                  const float from = i[0], to = i[1], value = i[2];
                  if (from < to)
                      o[0] = value < from ? 0.0f : (value > to ? 1.0f : F((D(value) - D(from)) / (D(to) - D(from))));
                  else if (from > to)
                      o[0] =
                          value < to ? 1.0f : (value > from ? 0.0f : F(1.0 - (D(value) - D(to)) / (D(from) - D(to))));
                  else
                      o[0] = 0.0f;
              }}},
            {"Mathf.DeltaAngle", {2, 1, [](const float* i, float* o) { o[0] = DeltaAngle(i[0], i[1]); }}},

            // Vector3
            {"Vector3.Add", {6, 3, [](const float* i, float* o) { S3(o, Add3(L3(i), L3(i + 3))); }}},
            {"Vector3.Subtract", {6, 3, [](const float* i, float* o) { S3(o, Sub3(L3(i), L3(i + 3))); }}},
            {"Vector3.Negate",
             {3, 3,
              [](const float* i, float* o) {
                  // Unary minus flips the sign of a zero as well; subtracting from 0 would turn 0
                  // into 0 rather than -0.
                  S3(o, {-i[0], -i[1], -i[2]});
              }}},
            {"Vector3.MultiplyByFloat", {4, 3, [](const float* i, float* o) { S3(o, Mul3(L3(i), i[3])); }}},
            {"Vector3.FloatTimes", {4, 3, [](const float* i, float* o) { S3(o, Mul3(L3(i + 1), i[0])); }}},
            {"Vector3.Divide", {4, 3, [](const float* i, float* o) { S3(o, Div3(L3(i), i[3])); }}},
            {"Vector3.Equal",
             {6, 1,
              [](const float* i, float* o)
              {
                  const V3 d = Sub3(L3(i), L3(i + 3));
                  o[0] = Bool(Dot3(d, d) < kEqualSqr);
              }}},
            {"Vector3.NotEqual",
             {6, 1,
              [](const float* i, float* o)
              {
                  const V3 d = Sub3(L3(i), L3(i + 3));
                  // Written with >= and not as the negation of Vector3.Equal: when the distance is
                  // NaN, both members give 0.
                  o[0] = Bool(Dot3(d, d) >= kEqualSqr);
              }}},
            {"Vector3.Dot", {6, 1, [](const float* i, float* o) { o[0] = Dot3(L3(i), L3(i + 3)); }}},
            {"Vector3.Cross",
             {6, 3,
              [](const float* i, float* o)
              {
                  const V3 a = L3(i), b = L3(i + 3);
                  S3(o, {F(D(a.y) * D(b.z) - D(a.z) * D(b.y)), F(D(a.z) * D(b.x) - D(a.x) * D(b.z)),
                         F(D(a.x) * D(b.y) - D(a.y) * D(b.x))});
              }}},
            {"Vector3.Scale",
             {6, 3,
              [](const float* i, float* o) {
                  S3(o, {F(D(i[0]) * D(i[3])), F(D(i[1]) * D(i[4])), F(D(i[2]) * D(i[5]))});
              }}},
            {"Vector3.SqrMagnitude", {3, 1, [](const float* i, float* o) { o[0] = Dot3(L3(i), L3(i)); }}},
            {"Vector3.Magnitude", {3, 1, [](const float* i, float* o) { o[0] = Length3(L3(i)); }}},
            {"Vector3.Distance", {6, 1, [](const float* i, float* o) { o[0] = Length3(Sub3(L3(i), L3(i + 3))); }}},
            {"Vector3.Min", {6, 3, [](const float* i, float* o) { S3(o, Min3(L3(i), L3(i + 3))); }}},
            {"Vector3.Max", {6, 3, [](const float* i, float* o) { S3(o, Max3(L3(i), L3(i + 3))); }}},
            {"Vector3.Normalize", {3, 3, [](const float* i, float* o) { S3(o, Normalize3(L3(i))); }}},
            {"Vector3.Angle", {6, 1, [](const float* i, float* o) { o[0] = Angle3(L3(i), L3(i + 3)); }}},
            {"Vector3.AngleRad",
             {6, 1,
              [](const float* i, float* o)
              { o[0] = Acos(Clamp(Dot3(Normalize3(L3(i)), Normalize3(L3(i + 3))), -1.0f, 1.0f)); }}},
            {"Vector3.ClampMagnitude", {4, 3, [](const float* i, float* o) { S3(o, ClampMagnitude3(L3(i), i[3])); }}},
            {"Vector3.Project", {6, 3, [](const float* i, float* o) { S3(o, Project3(L3(i), L3(i + 3))); }}},
            {"Vector3.Exclude",
             {6, 3, [](const float* i, float* o) { S3(o, Sub3(L3(i + 3), Project3(L3(i + 3), L3(i)))); }}},
            {"Vector3.Reflect",
             {6, 3,
              [](const float* i, float* o)
              {
                  // The record holds the direction first and the normal second. For (1, -1, 0)
                  // against (0, 1, 0) the dot product is -1, the factor 2 and the result (1, 1,
                  // 0). The normal is used at the length it comes in.
                  const float r = F(-2.0 * D(Dot3(L3(i + 3), L3(i))));
                  S3(o, Add3(Mul3(L3(i + 3), r), L3(i)));
              }}},
            {"Vector3.Lerp",
             {7, 3,
              [](const float* i, float* o)
              {
                  const V4 r = Lerp4({i[0], i[1], i[2], 0.0f}, {i[3], i[4], i[5], 0.0f}, i[6]);
                  S3(o, {r.x, r.y, r.z});
              }}},
            {"Vector3.MoveTowards",
             {7, 3, [](const float* i, float* o) { S3(o, MoveTowards3(L3(i), L3(i + 3), i[6])); }}},
            {"Vector3.SmoothDamp", {12, 6, SmoothDamp3}},
            {"Vector3.GetHashCode", {3, 1, [](const float* i, float* o) { o[0] = HashOut(Hash3(L3(i))); }}},
            {"Vector3.Equals",
             {6, 1,
              [](const float* i, float* o) { o[0] = Bool(Same(i[0], i[3]) && Same(i[1], i[4]) && Same(i[2], i[5])); }}},

            // Vector2
            {"Vector2.Add",
             {4, 2, [](const float* i, float* o) { S2(o, {F(D(i[0]) + D(i[2])), F(D(i[1]) + D(i[3]))}); }}},
            {"Vector2.Subtract", {4, 2, [](const float* i, float* o) { S2(o, Sub2(L2(i), L2(i + 2))); }}},
            {"Vector2.MultiplyByFloat", {3, 2, [](const float* i, float* o) { S2(o, Mul2(L2(i), i[2])); }}},
            {"Vector2.Divide", {3, 2, [](const float* i, float* o) { S2(o, Div2(L2(i), i[2])); }}},
            {"Vector2.Equal",
             {4, 1,
              [](const float* i, float* o)
              {
                  const V2 d = Sub2(L2(i), L2(i + 2));
                  o[0] = Bool(Dot2(d, d) < kEqualSqr);
              }}},
            {"Vector2.Dot", {4, 1, [](const float* i, float* o) { o[0] = Dot2(L2(i), L2(i + 2)); }}},
            {"Vector2.Magnitude", {2, 1, [](const float* i, float* o) { o[0] = Sqrt(Dot2(L2(i), L2(i))); }}},
            {"Vector2.Distance",
             {4, 1,
              [](const float* i, float* o)
              {
                  const V2 d = Sub2(L2(i), L2(i + 2));
                  o[0] = Sqrt(Dot2(d, d));
              }}},
            {"Vector2.Normalize", {2, 2, [](const float* i, float* o) { S2(o, Normalize2(L2(i))); }}},
            {"Vector2.Angle",
             {4, 1,
              [](const float* i, float* o)
              { o[0] = F(D(Acos(Clamp(Dot2(Normalize2(L2(i)), Normalize2(L2(i + 2))), -1.0f, 1.0f))) * D(kRad2Deg)); }}},
            {"Vector2.ClampMagnitude",
             {3, 2,
              [](const float* i, float* o)
              {
                  const V2 v = L2(i);
                  // As in ClampMagnitude3, the limit is squared in double and not rounded.
                  if (D(Dot2(v, v)) > D(i[2]) * D(i[2]))
                      S2(o, Mul2(Normalize2(v), i[2]));
                  else
                      S2(o, v);
              }}},
            {"Vector2.Lerp",
             {5, 2,
              [](const float* i, float* o)
              {
                  const V4 r = Lerp4({i[0], i[1], 0.0f, 0.0f}, {i[2], i[3], 0.0f, 0.0f}, i[4]);
                  S2(o, {r.x, r.y});
              }}},
            {"Vector2.MoveTowards",
             {5, 2,
              [](const float* i, float* o)
              {
                  const V2 current = L2(i), target = L2(i + 2);
                  const V2 diff = Sub2(target, current);
                  const float m = Sqrt(Dot2(diff, diff));
                  // Follows MoveTowards3: the target is returned exactly when within reach, and a
                  // zero difference is kept away from the division.
                  if (m <= i[4] || m == 0.0f)
                      S2(o, target);
                  else
                  {
                      const V2 step = Mul2(Div2(diff, m), i[4]);
                      S2(o, {F(D(current.x) + D(step.x)), F(D(current.y) + D(step.y))});
                  }
              }}},
            {"Vector2.GetHashCode",
             {2, 1, [](const float* i, float* o) { o[0] = HashOut(FloatHash(i[0]) ^ ShiftLeft(FloatHash(i[1]), 2)); }}},

            // Vector4
            {"Vector4.Add", {8, 4, [](const float* i, float* o) { S4(o, Add4(L4(i), L4(i + 4))); }}},
            {"Vector4.Subtract", {8, 4, [](const float* i, float* o) { S4(o, Sub4(L4(i), L4(i + 4))); }}},
            {"Vector4.MultiplyByFloat", {5, 4, [](const float* i, float* o) { S4(o, Mul4(L4(i), i[4])); }}},
            {"Vector4.Divide", {5, 4, [](const float* i, float* o) { S4(o, Div4(L4(i), i[4])); }}},
            {"Vector4.Equal", {8, 1, [](const float* i, float* o) { o[0] = Bool(Equal4(L4(i), L4(i + 4))); }}},
            {"Vector4.Dot", {8, 1, [](const float* i, float* o) { o[0] = Dot4(L4(i), L4(i + 4)); }}},
            {"Vector4.Magnitude", {4, 1, [](const float* i, float* o) { o[0] = Sqrt(Dot4(L4(i), L4(i))); }}},
            {"Vector4.Distance",
             {8, 1,
              [](const float* i, float* o)
              {
                  const V4 d = Sub4(L4(i), L4(i + 4));
                  o[0] = Sqrt(Dot4(d, d));
              }}},
            {"Vector4.Normalize",
             {4, 4,
              [](const float* i, float* o)
              {
                  const V4 a = L4(i);
                  const float m = Sqrt(Dot4(a, a));
                  S4(o, m > kNormalizeLength ? Div4(a, m) : V4{0.0f, 0.0f, 0.0f, 0.0f});
              }}},
            {"Vector4.Project",
             {8, 4,
              [](const float* i, float* o)
              { S4(o, Div4(Mul4(L4(i + 4), Dot4(L4(i), L4(i + 4))), Dot4(L4(i + 4), L4(i + 4)))); }}},
            {"Vector4.Lerp", {9, 4, [](const float* i, float* o) { S4(o, Lerp4(L4(i), L4(i + 4), i[8])); }}},
            {"Vector4.MoveTowards",
             {9, 4,
              [](const float* i, float* o)
              {
                  const V4 current = L4(i), target = L4(i + 4);
                  const V4 diff = Sub4(target, current);
                  const float m = Sqrt(Dot4(diff, diff));
                  if (m <= i[8] || m == 0.0f)
                      S4(o, target);
                  else
                      S4(o, Add4(current, Mul4(Div4(diff, m), i[8])));
              }}},
            {"Vector4.GetHashCode", {4, 1, [](const float* i, float* o) { o[0] = HashOut(Hash4(L4(i))); }}},

            // Quaternion
            {"Quaternion.Multiply",
             {8, 4,
              [](const float* i, float* o)
              {
                  const V4 a = L4(i), b = L4(i + 4);
                  // The product is not commutative: rotating by the result is the same as rotating
                  // by b first and then by a. Each component is a four-term sum rounded once.
                  S4(o, {F(D(a.w) * D(b.x) + D(a.x) * D(b.w) + D(a.y) * D(b.z) - D(a.z) * D(b.y)),
                         F(D(a.w) * D(b.y) + D(a.y) * D(b.w) + D(a.z) * D(b.x) - D(a.x) * D(b.z)),
                         F(D(a.w) * D(b.z) + D(a.z) * D(b.w) + D(a.x) * D(b.y) - D(a.y) * D(b.x)),
                         F(D(a.w) * D(b.w) - D(a.x) * D(b.x) - D(a.y) * D(b.y) - D(a.z) * D(b.z))});
              }}},
            {"Quaternion.RotatePoint", {7, 3, [](const float* i, float* o) { S3(o, Rotate(L4(i), L3(i + 4))); }}},
            {"Quaternion.Dot", {8, 1, [](const float* i, float* o) { o[0] = Dot4(L4(i), L4(i + 4)); }}},
            {"Quaternion.Angle", {8, 1, [](const float* i, float* o) { o[0] = QuaternionAngle(L4(i), L4(i + 4)); }}},
            {"Quaternion.Equal",
             {8, 1, [](const float* i, float* o) { o[0] = Bool(Dot4(L4(i), L4(i + 4)) > 0.999998987f); }}},
            {"Quaternion.NotEqual",
             {8, 1, [](const float* i, float* o) { o[0] = Bool(Dot4(L4(i), L4(i + 4)) <= 0.999998987f); }}},
            {"Quaternion.RotateTowards",
             {9, 4,
              [](const float* i, float* o)
              {
                  const V4 from = L4(i), to = L4(i + 4);
                  const float angle = QuaternionAngle(from, to);
                  // Equal rotations would divide the step by 0 below. This includes from = -to,
                  // whose angle is also 0, and then the output carries the signs of to.
                  if (angle == 0.0f)
                  {
                      S4(o, to);
                      return;
                  }
                  // The share of the way to go: a step of 30 degrees over an angle of 90 gives one
                  // third. It is capped at 1 so as not to pass the target, but a negative step
                  // stays negative.
                  const float t = Min(1.0f, F(D(i[8]) / D(angle)));
                  // The interpolation itself is the engine's Slerp and not a formula written here,
                  // so this entry checks the managed side's angle and step around it rather than
                  // Slerp independently.
                  const Quaternionf r =
                      Slerp(Quaternionf(from.x, from.y, from.z, from.w), Quaternionf(to.x, to.y, to.z, to.w), t);
                  S4(o, {r.x, r.y, r.z, r.w});
              }}},
            {"Quaternion.GetHashCode", {4, 1, [](const float* i, float* o) { o[0] = HashOut(Hash4(L4(i))); }}},

            // Colours
            {"Color.Multiply",
             {8, 4,
              [](const float* i, float* o)
              { S4(o, {F(D(i[0]) * D(i[4])), F(D(i[1]) * D(i[5])), F(D(i[2]) * D(i[6])), F(D(i[3]) * D(i[7]))}); }}},
            {"Color.Lerp", {9, 4, [](const float* i, float* o) { S4(o, Lerp4(L4(i), L4(i + 4), i[8])); }}},
            {"Color.Equal", {8, 1, [](const float* i, float* o) { o[0] = Bool(Equal4(L4(i), L4(i + 4))); }}},
            {"Color.Grayscale",
             {4, 1,
              [](const float* i, float* o)
              { o[0] = F(D(0.299f) * D(i[0]) + D(0.587f) * D(i[1]) + D(0.114f) * D(i[2])); }}},
            {"Color.GetHashCode", {4, 1, [](const float* i, float* o) { o[0] = HashOut(Hash4(L4(i))); }}},
            {"Color.ToColor32",
             {4, 4,
              [](const float* i, float* o)
              {
                  for (int c = 0; c < 4; ++c)
                  {
                      const double v = D(Clamp01(i[c])) * 255.0;
                      // The fraction is cut off, not rounded: 0.5 gives 127.5 and so 127. NaN
                      // survives Clamp01 and is handled apart, as converting it to an integer is
                      // undefined in C++.
                      o[c] = std::isnan(v) ? 0.0f : static_cast<float>(static_cast<uint8_t>(static_cast<uint32_t>(v)));
                  }
              }}},
            // The bytes come from the low 8 bits of each input's pattern.
            {"Color32.ToColor",
             {4, 4,
              [](const float* i, float* o)
              {
                  // The byte is divided in double and rounded once; byte 51 gives the float
                  // nearest to 0.2.
                  for (int c = 0; c < 4; ++c)
                      o[c] = F(D(static_cast<float>(Bits(i[c]) & 255)) / 255.0);
              }}},
            {"Color32.Lerp",
             {9, 4,
              [](const float* i, float* o)
              {
                  const double t = Clamp01(i[8]);
                  for (int c = 0; c < 4; ++c)
                  {
                      // The difference is taken between ints and may be negative: from 200 to 100
                      // at 0.25 gives 200 - 25 = 175.
                      const int a = Bits(i[c]) & 255, b = Bits(i[c + 4]) & 255;
                      const double v = D(static_cast<float>(a)) + D(static_cast<float>(b - a)) * t;
                      // With t between 0 and 1 the value lies between two bytes and is merely
                      // truncated. A NaN t passes Clamp01 and makes the value NaN, which ends as
                      // byte 0.
                      o[c] = static_cast<float>(static_cast<uint8_t>(TruncateAsTheJitDoes(v)));
                  }
              }}},

            // Rect: in x, y, width, height
            {"Rect.MinMaxRect",
             {4, 4, [](const float* i, float* o) { S4(o, {i[0], i[1], F(D(i[2]) - D(i[0])), F(D(i[3]) - D(i[1]))}); }}},
            {"Rect.SetXMin",
             {5, 4,
              [](const float* i, float* o)
              {
                  // The right edge is held while the left one moves, and it is rounded to float
                  // before the new width is taken. With x 1 and width 4, a new minimum of 2 leaves
                  // width 3; a minimum beyond the right edge gives a negative width.
                  const float right = F(D(i[0]) + D(i[2]));
                  S4(o, {i[4], i[1], F(D(right) - D(i[4])), i[3]});
              }}},
            {"Rect.SetYMax", {5, 4, [](const float* i, float* o) { S4(o, {i[0], i[1], i[2], F(D(i[4]) - D(i[1]))}); }}},
            {"Rect.Contains",
             {6, 1,
              [](const float* i, float* o)
              {
                  const float px = i[4], py = i[5];
                  // The low edges belong to the rectangle and the high ones do not, so
                  // neighbouring rectangles do not share a point. With a zero or negative width or
                  // height it contains nothing.
                  o[0] = Bool(px >= i[0] && px < F(D(i[0]) + D(i[2])) && py >= i[1] && py < F(D(i[1]) + D(i[3])));
              }}},
            {"Rect.Equal",
             {8, 1,
              [](const float* i, float* o)
              { o[0] = Bool(i[0] == i[4] && i[1] == i[5] && i[2] == i[6] && i[3] == i[7]); }}},
            {"Rect.GetHashCode",
             {4, 1,
              [](const float* i, float* o)
              {
                  // The order is x, width, y, height, not the order in which the record stores
                  // them.
                  o[0] = HashOut(FloatHash(i[0]) ^ ShiftLeft(FloatHash(i[2]), 2) ^ (FloatHash(i[1]) >> 2) ^
                                 (FloatHash(i[3]) >> 1));
              }}},

            // Matrix4x4: in column by column
            {"Matrix4x4.Multiply",
             {32, 16,
              [](const float* i, float* o)
              {
                  for (int r = 0; r < 4; ++r)
                      for (int c = 0; c < 4; ++c)
                      {
                          // The sum of the four products is kept in double across the loop and
                          // rounded once per element. The left matrix is the first 16 floats, the
                          // right one the next 16.
                          double sum = 0.0;
                          for (int k = 0; k < 4; ++k)
                              sum += D(Element(i, r, k)) * D(Element(i + 16, k, c));
                          o[r + c * 4] = F(sum);
                      }
              }}},
            {"Matrix4x4.MultiplyVector4",
             {20, 4,
              [](const float* i, float* o)
              {
                  for (int r = 0; r < 4; ++r)
                      o[r] = F(D(Element(i, r, 0)) * D(i[16]) + D(Element(i, r, 1)) * D(i[17]) +
                               D(Element(i, r, 2)) * D(i[18]) + D(Element(i, r, 3)) * D(i[19]));
              }}},
            {"Matrix4x4.MultiplyPoint",
             {19, 3,
              [](const float* i, float* o)
              {
                  const V3 v = L3(i + 16);
                  const float x = Row3(i, 0, v), y = Row3(i, 1, v), z = Row3(i, 2, v), w = Row3(i, 3, v);
                  // The reciprocal is rounded and then multiplied in, which can differ in the last
                  // bit from dividing each component by w. A w of 0 gives an infinite factor.
                  const float inverse = F(1.0 / D(w));
                  S3(o, Mul3({x, y, z}, inverse));
              }}},
            {"Matrix4x4.MultiplyVector",
             {19, 3,
              [](const float* i, float* o)
              {
                  const V3 v = L3(i + 16);
                  // The fourth column and row are left out, so a direction is turned and scaled
                  // but not moved.
                  for (int r = 0; r < 3; ++r)
                      o[r] =
                          F(D(Element(i, r, 0)) * D(v.x) + D(Element(i, r, 1)) * D(v.y) + D(Element(i, r, 2)) * D(v.z));
              }}},
            {"Matrix4x4.Equal",
             {32, 1,
              [](const float* i, float* o)
              {
                  bool equal = true;
                  // The tolerance applies to each column on its own, and the loop stops at the
                  // first column that differs.
                  for (int c = 0; c < 4 && equal; ++c)
                      equal = Equal4(L4(i + c * 4), L4(i + 16 + c * 4));
                  o[0] = Bool(equal);
              }}},
            {"Matrix4x4.GetHashCode",
             {16, 1,
              [](const float* i, float* o)
              {
                  // Each column is hashed with Hash4, and the four hashes are combined with the
                  // same shifts again.
                  o[0] = HashOut(Hash4(L4(i)) ^ ShiftLeft(Hash4(L4(i + 4)), 2) ^ (Hash4(L4(i + 8)) >> 2) ^
                                 (Hash4(L4(i + 12)) >> 1));
              }}},

            // Bounds: in centre, extents
            {"Bounds.Construct",
             {6, 6,
              [](const float* i, float* o)
              {
                  S3(o, L3(i));
                  // Here the second triple is the full size, not the extents: a size of (2, 4, 6)
                  // is stored as (1, 2, 3).
                  S3(o + 3, Mul3(L3(i + 3), 0.5f));
              }}},
            {"Bounds.SetMin",
             {9, 6, [](const float* i, float* o) { SetMinMax(o, L3(i + 6), Add3(L3(i), L3(i + 3))); }}},
            {"Bounds.EncapsulatePoint",
             {9, 6,
              [](const float* i, float* o)
              {
                  // Encapsulate grows a box in place, so the output has to hold the starting box
                  // first.
                  std::memcpy(o, i, 6 * sizeof(float));
                  Encapsulate(o, L3(i + 6));
              }}},
            {"Bounds.EncapsulateBounds",
             {12, 6,
              [](const float* i, float* o)
              {
                  std::memcpy(o, i, 6 * sizeof(float));
                  // Taking in the other box's two opposite corners covers the whole of it. Each
                  // call rounds the centre and extents anew, so the order of the two can show in
                  // the last bit.
                  Encapsulate(o, Sub3(L3(i + 6), L3(i + 9)));
                  Encapsulate(o, Add3(L3(i + 6), L3(i + 9)));
              }}},
            {"Bounds.Expand",
             {7, 6,
              [](const float* i, float* o)
              {
                  // The amount is the growth of the whole size, so half of it goes to each side:
                  // an amount of 2 adds 1 to the extents.
                  const float half = F(D(i[6]) * 0.5);
                  S3(o, L3(i));
                  S3(o + 3, Add3(L3(i + 3), {half, half, half}));
              }}},
            {"Bounds.Intersects",
             {12, 1,
              [](const float* i, float* o)
              {
                  const V3 lo = Sub3(L3(i), L3(i + 3)), hi = Add3(L3(i), L3(i + 3));
                  const V3 otherLo = Sub3(L3(i + 6), L3(i + 9)), otherHi = Add3(L3(i + 6), L3(i + 9));
                  // Boxes that merely touch count as intersecting, since both comparisons on each
                  // axis include equality.
                  o[0] = Bool(lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y &&
                              lo.z <= otherHi.z && hi.z >= otherLo.z);
              }}},
            {"Bounds.GetHashCode",
             {6, 1, [](const float* i, float* o) { o[0] = HashOut(Hash3(L3(i)) ^ ShiftLeft(Hash3(L3(i + 3)), 2)); }}},

            // Ray and Plane
            {"Ray.GetPoint",
             {7, 3, [](const float* i, float* o) { S3(o, Add3(L3(i), Mul3(Normalize3(L3(i + 3)), i[6]))); }}},
            {"Plane.FromNormalAndPoint",
             {6, 4,
              [](const float* i, float* o)
              {
                  S3(o, Normalize3(L3(i)));
                  o[3] = -Dot3(L3(i), L3(i + 3));
              }}},
            {"Plane.FromThreePoints",
             {9, 4,
              [](const float* i, float* o)
              {
                  // The normal is the cross product of the edges from the first point, so the
                  // order of the points sets the side it faces: (0, 0, 0), (1, 0, 0), (0, 1, 0)
                  // gives (0, 0, 1). Points on one line give a zero normal.
                  const V3 a = L3(i), b = Sub3(L3(i + 3), a), c = Sub3(L3(i + 6), a);
                  const V3 normal =
                      Normalize3({F(D(b.y) * D(c.z) - D(b.z) * D(c.y)), F(D(b.z) * D(c.x) - D(b.x) * D(c.z)),
                                  F(D(b.x) * D(c.y) - D(b.y) * D(c.x))});
                  S3(o, normal);
                  o[3] = -Dot3(normal, a);
              }}},
            {"Plane.GetDistanceToPoint", {7, 1, [](const float* i, float* o) { o[0] = PlaneDistance(i, L3(i + 4)); }}},
            {"Plane.SameSide",
             {10, 1,
              [](const float* i, float* o)
              {
                  const float d0 = PlaneDistance(i, L3(i + 4)), d1 = PlaneDistance(i, L3(i + 7));
                  // A point exactly on the plane is on neither side, so it gives 0 even when
                  // compared with itself.
                  o[0] = Bool((d0 > 0.0f && d1 > 0.0f) || (d0 < 0.0f && d1 < 0.0f));
              }}},
            // in: plane (normal, distance) as stored, ray origin, ray direction (normalised by the ray)
            {"Plane.Raycast",
             {10, 2,
              [](const float* i, float* o)
              {
                  const V3 normal = L3(i), origin = L3(i + 4), direction = Normalize3(L3(i + 7));
                  const float a = Dot3(direction, normal);
                  // Solves for the distance along the ray. From (0, 5, 0) straight down onto the
                  // plane with normal (0, 1, 0) and distance 0, a is -1, b is -5 and the distance
                  // is 5.
                  const float b = F(D(-Dot3(origin, normal)) - D(i[3]));
                  // A ray parallel to the plane would divide by 0; it reports no hit at distance
                  // 0.
                  if (Approximately(a, 0.0f))
                  {
                      o[0] = 0.0f;
                      o[1] = 0.0f;
                      return;
                  }
                  const float enter = F(D(b) / D(a));
                  o[0] = Bool(enter > 0.0f);
                  // The distance is given even without a hit: a plane behind the origin yields 0
                  // and a negative distance.
                  o[1] = enter;
              }}},
        };
        return s_Members;
    }

    // Fills output with the reference results of count records of the member; raises when the member is unknown
    // or its widths differ from what the caller assumes.
    void NativeHooks_MathReference(MonoString* name, int32_t inputs, int32_t outputs, MonoArray* input,
                                   MonoArray* output, int32_t count)
    {
        const std::string member = MonoStringToStd(name);
        const auto found = Members().find(member);
        if (found == Members().end())
        {
            RaiseFenraException("No reference for %s", member.c_str());
            return;
        }
        const Member& m = found->second;
        // The null tests must come before the lengths are read, and the test for a negative count
        // before the casts, which would turn it into a huge number. The products are formed in
        // pointer width so that they do not overflow 32 bits. Arrays longer than needed are
        // accepted.
        if (m.inputs != inputs || m.outputs != outputs || input == nullptr || output == nullptr || count < 0 ||
            mono_array_length(input) < static_cast<uintptr_t>(count) * static_cast<uintptr_t>(inputs) ||
            mono_array_length(output) < static_cast<uintptr_t>(count) * static_cast<uintptr_t>(outputs))
        {
            // All of these failures share one message, so a null or short array is also reported
            // by the member's expected widths.
            RaiseFenraException("%s takes %d floats and gives %d", member.c_str(), m.inputs, m.outputs);
            return;
        }
        // Only the lengths have been checked, not the element type, so the caller must pass two
        // float arrays.
        const float* in = reinterpret_cast<const float*>(mono_array_addr_with_size(input, sizeof(float), 0));
        float* out = reinterpret_cast<float*>(mono_array_addr_with_size(output, sizeof(float), 0));
        // Records lie back to back, each side with its own stride: for Vector3.Dot, record 3 reads
        // from float 18 and writes float 3. A count of 0 leaves the output as it was.
        for (int32_t k = 0; k < count; ++k)
            m.reference(in + k * inputs, out + k * outputs);
    }
} // namespace

// Has to run before managed code calls the hook. The registered name must keep matching the
// managed class and method.
void RegisterMathReferenceHooks()
{
    InternalCalls::Register("FenraEngineTests.NativeHooks::MathReference", NativeHooks_MathReference);
}

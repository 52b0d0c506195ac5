// Float curves come from asset files (clips, audio roll-offs, script fields) and scripts edit them. Input: the
// stored curve (key count, keys, the two wrap codes), then edit commands of 6 bytes each: an operation, an index
// and a float. Whatever the keys hold (NaN, infinities, times out of order), evaluating and editing must stay
// inside the keys, and the edits must keep what they promise.
#include "Runtime/Animation/AnimationCurve.h"

#include "tests/TransferStandIn.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
    constexpr size_t kCommandSize = 6;
    // Each command is followed by a full round of samples, so the cap bounds the time one input
    // can take.
    constexpr size_t kMaxCommands = 48;

    // Traps in every build, unlike assert, which NDEBUG removes, so the fuzzer sees a broken
    // promise as a crash.
    void Require(bool condition)
    {
        if (!condition)
            __builtin_trap();
    }

    std::vector<Keyframe> KeysOf(const AnimationCurve& curve)
    {
        return std::vector<Keyframe>(curve.GetKeys().begin(), curve.GetKeys().end());
    }

    // Compares bytes, because keys holding NaN would differ from themselves as floats. The empty
    // case is settled first, since data() may then be null.
    bool SameKeys(const AnimationCurve& curve, const std::vector<Keyframe>& keys)
    {
        return curve.GetKeyCount() == keys.size() &&
               (keys.empty() || std::memcmp(curve.GetKeys().data(), keys.data(), keys.size() * sizeof(Keyframe)) == 0);
    }

    /// Samples the curve across and around its keys; an empty curve is 0 and a one-key curve its key everywhere.
    void Sample(AnimationCurve& curve, float extra)
    {
        // An empty curve has the range infinity to -infinity, so the times below become infinities
        // and NaN; a curve without keys must still give 0 for them.
        const std::pair<float, float> range = curve.GetRange();
        const float length = range.second - range.first;
        // Besides the ends and the inside, two times lie more than one length outside, which
        // exercises the wrap modes: for keys from 0 to 4 they are -6 and 13.
        const float times[] = {range.first,
                               range.second,
                               0.5f * (range.first + range.second),
                               range.first + 0.3f * length,
                               range.first - 1.5f * length,
                               range.second + 2.25f * length,
                               extra,
                               -extra};
        for (float t : times)
        {
            const float value = curve.Evaluate(t);
            const float clamped = curve.EvaluateClamp(t);
            if (curve.GetKeyCount() == 0)
                Require(value == 0.0f && clamped == 0.0f);
            if (curve.GetKeyCount() == 1)
            {
                const float key = curve.GetKey(0).value;
                // A stored NaN value never equals itself, so it is accepted separately.
                Require((value == key && clamped == key) || std::isnan(key));
            }
        }
    }

    void Apply(AnimationCurve& curve, uint8_t op, uint8_t indexByte, float number, int32_t bits)
    {
        const uint32_t count = curve.GetKeyCount();
        // Reaches one step beyond the keys on either side. With 3 keys the remainder is 0 to 3,
        // and a set top bit takes off 1, so byte 0x80 gives -1. Without keys the index is the byte
        // less 1.
        const int index = count > 0 ? int(indexByte % (count + 1)) - (indexByte & 0x80 ? 1 : 0) : int(indexByte) - 1;
        switch (op % 10)
        {
            case 0:
            {
                const int added = curve.AddKey({number, float(indexByte), 0.5f, -0.5f});
                // A refused key must leave the count alone, and an accepted one must raise it by
                // exactly one.
                Require(added == -1 ? curve.GetKeyCount() == count : curve.GetKeyCount() == count + 1);
                // The stored time is compared by its bits, so that an accepted NaN also passes.
                if (added >= 0)
                    Require(std::memcmp(&curve.GetKey(uint32_t(added)).time, &number, sizeof(float)) == 0);
                break;
            }
            case 1:
                // The bounds are unsigned, so -1 is raised to 0 before the cast; otherwise it
                // would become a huge start whose end wraps to 0.
                curve.RemoveKeys(uint32_t(index < 0 ? 0 : index), uint32_t(index < 0 ? 0 : index) + 1);
                break;
            case 2:
            {
                const std::vector<Keyframe> before = KeysOf(curve);
                // The number is also used as the in slope, so NaN and infinities get into the
                // slopes as well as the times.
                const int moved = curve.MoveKey(index, {number, 1.0f, number, 0.0f});
                // A key that cannot be placed stays where it was: nothing is lost.
                if (moved == -1)
                    Require(SameKeys(curve, before));
                else
                    Require(curve.GetKeyCount() == count && uint32_t(moved) < count);
                break;
            }
            case 3:
                AddKeyWithSmoothTangents(curve, number, number * 0.5f);
                break;
            case 4:
                // The number serves as the bias without any limit, and the index may lie outside
                // the keys.
                RecalculateSplineSlope(curve, index, number);
                RecalculateSplineSlopeLoop(curve, index, number);
                break;
            case 5:
                // The low four bits go through the conversion from WrapMode, while the high four
                // are stored raw, so codes above the named ones are reached as well.
                curve.SetPreInfinity(WrapMode{indexByte & 15});
                curve.SetPostInfinityInternal(CurveWrapMode{int32_t(indexByte >> 4)});
                break;
            case 6:
                // The start lies between -64 and 191. The remainder keeps the sign of the bits, so
                // the end lies between -4095 and 4095, and backward and empty ranges occur too.
                ClipAnimationCurve(curve, int(indexByte) - 64, bits % 4096, 10.0f);
                break;
            case 7:
                // Frames 0 to 255 at 30 per second give 0 s to 8.5 s, which can fall before or on
                // existing keys.
                AddLoopingKey(curve, int(indexByte), 30.0f);
                break;
            case 8:
            {
                curve.Sort();
                // Written as a negated less-than, so a pair with a NaN passes and only a definite
                // step backwards fails.
                for (uint32_t i = 1; i < curve.GetKeyCount(); ++i)
                    Require(!(curve.GetKey(i).time < curve.GetKey(i - 1).time));
                break;
            }
            default:
                // Needs two adjacent keys. The sign test matters: -1 cast to unsigned plus 1 wraps
                // to 0, which would pass the count test.
                if (count >= 2 && index >= 0 && uint32_t(index) + 1 < count)
                    InterpolateKeyframe(curve.GetKey(uint32_t(index)), curve.GetKey(uint32_t(index) + 1), number);
                break;
        }
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ByteReadTransfer reader(std::vector<uint8_t>(data, data + size));
    AnimationCurve curve;
    reader.Transfer(curve, "Base");
    // Samples the curve as it was loaded, before any edit or sort, so the keys may still be out of
    // order.
    Sample(curve, 1.0f);

    // The reader's position is limited to the input size, so the commands start inside the data or
    // not at all.
    size_t at = std::min(reader.GetPosition(), size);
    for (size_t n = 0; n < kMaxCommands && at + kCommandSize <= size; ++n, at += kCommandSize)
    {
        float number;
        int32_t bits;
        // The same four bytes are read as a float and as an integer. Copying them avoids an
        // unaligned read, as commands may start at any offset.
        std::memcpy(&number, data + at + 2, sizeof(number));
        std::memcpy(&bits, data + at + 2, sizeof(bits));
        Apply(curve, data[at], data[at + 1], number, bits);
        Sample(curve, number);
    }
    return 0;
}

// Compressed rotation curves come from animation clips in asset files. Input: the stored record. Whatever it
// holds, reading must leave a record that decompresses without touching memory outside its vectors, into exactly
// as many keys as it has key times.
#include "Runtime/Animation/CompressedAnimationCurve.h"

#include "tests/TransferStandIn.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CompressedAnimationCurve compressed;
    ByteReadTransfer reader(std::vector<uint8_t>(data, data + size));
    reader.Transfer(compressed, "Base");

    const uint32_t keys = compressed.GetTimes().GetNumItems();
    if (compressed.GetValues().GetNumItems() != keys)
        __builtin_trap(); // values that do not match the times must have been dropped
    const uint64_t slopes = compressed.GetSlopes().GetNumItems();
    if (slopes != 0 && slopes != uint64_t(keys) * 4 && slopes != uint64_t(keys) * 8)
        __builtin_trap(); // so must a slope count that is neither 4 nor 8 per key

    QuaternionCurve curve;
    compressed.DecompressRotationCurve(curve);
    if (curve.curve.GetKeyCount() != keys)
        __builtin_trap();
    for (uint32_t k = 0; k < curve.curve.GetKeyCount(); ++k)
    {
        const Quaternionf& q = curve.curve.GetKey(k).value;
        // Every decoded rotation component lies in [-1, 1], whatever the bits said.
        for (int c = 0; c < 4; ++c)
        {
            if (!(std::fabs(q[c]) <= 1.0f))
                __builtin_trap();
        }
    }
    return 0;
}

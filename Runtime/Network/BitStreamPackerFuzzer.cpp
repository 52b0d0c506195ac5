// The state packer's read paths over any bits and any previous state: the first byte says how many of the
// following bytes are the previous state, the rest is the stream. Each input is read plainly and delta-coded
// with one call of every kind. The new state always holds exactly one entry per call, and once a read fails
// the ok flag stays clear.

#include "Runtime/Network/BitStreamPacker.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
    size_t PackerFuzzReadAll(BitStreamPacker& packer)
    {
        bool b = false;
        char c = 0;
        int16_t s = 0;
        int32_t i = 0;
        float f = 0;
        Vector3f v(0, 0, 0);
        Quaternionf q(0, 0, 0, 1);
        NetworkViewID id;
        std::string text;
        size_t expected = 0;
        bool failed = false;
        auto check = [&](size_t entryBytes)
        {
            expected += entryBytes;
            if (failed && packer.IsOk())
                std::abort();
            failed = failed || !packer.IsOk();
        };
        packer.SerializeBool(b);
        check(1);
        packer.SerializeChar(c);
        check(1);
        packer.SerializeShort(s);
        check(2);
        packer.SerializeInt(i);
        check(4);
        packer.SerializeFloat(f, 0.01f);
        check(4);
        packer.SerializeVector3(v, 0.01f);
        check(12);
        packer.SerializeQuaternion(q, 0.01f);
        check(16);
        packer.SerializeViewID(id);
        check(BitStreamPacker::kViewIDEntryBytes);
        packer.SerializeString(text);
        check(BitStreamPacker::StringEntryBytes(text));
        return expected;
    }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t previousSize = data[0] < size - 1 ? data[0] : size - 1;
    const uint8_t* previous = data + 1;
    const uint8_t* bits = data + 1 + previousSize;
    const size_t bitBytes = size - 1 - previousSize;

    NetworkKit::BitStream plainStream(bits, bitBytes);
    BitStreamPacker plain(plainStream, true);
    PackerFuzzReadAll(plain);

    NetworkKit::BitStream deltaStream(bits, bitBytes);
    std::vector<uint8_t> newState(previousSize, 0);
    BitStreamPacker delta(deltaStream, &newState, previous, previousSize, true);
    const size_t expected = PackerFuzzReadAll(delta);
    // The buffer starts as large as the previous state and is overwritten from the start.
    if (newState.size() != (expected > previousSize ? expected : previousSize))
        std::abort();
    return 0;
}

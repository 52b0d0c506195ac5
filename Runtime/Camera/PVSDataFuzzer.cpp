// Precomputed visibility comes from level files. Input: one stored stream. Whatever it holds, decoding reads
// nothing past it, and every query of what it accepted stays inside the structure.
#include "Runtime/Camera/PVSData.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A few bytes may claim the largest matrix, whose allocation and fill cost far more than the decoding it
    // exercises; a smaller ceiling keeps every path, the refusal of an oversized matrix among them.
    constexpr uint64_t kFuzzMatrixBits = uint64_t(1) << 16;
    PVSData pvs;
    std::string error;
    if (!pvs.Decode(data, size, error, kFuzzMatrixBits))
        return 0;
    std::vector<uint32_t> visible;
    const Vector3f points[3] = {{0, 0, 0}, {-1e30f, 3, 7}, {5, -5, 0.5f}};
    for (const Vector3f& point : points)
    {
        const int cell = pvs.GetCellIndex(point);
        pvs.GetVisibleObjects(cell, visible);
        for (uint32_t object = 0; object < 4; ++object)
            (void)pvs.IsVisible(object, static_cast<uint32_t>(cell));
        (void)pvs.IsBoxVisible(cell, point - Vector3f(1, 1, 1), point + Vector3f(1, 1, 1));
    }
    return 0;
}

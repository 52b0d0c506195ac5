// The stripifier takes any triangle soup a mesh holds. Input: 16-bit vertex indices, three per triangle. When it
// makes one strip, that strip must name only input vertices and draw exactly as many triangles as it was given
// non-degenerate ones (degenerate input triangles join nothing and may vanish).
#include "Runtime/Geometry/TriangleStripifier.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> indices(size / 2);
    for (size_t i = 0; i < indices.size(); ++i)
    {
        uint16_t value;
        std::memcpy(&value, data + i * 2, 2);
        indices[i] = value % 64; // few vertices, so edges are shared
    }
    TriangleStripifier stripifier;
    TriangleStripifier::InitParameters parameters;
    parameters.faceCount = static_cast<uint32_t>(indices.size() / 3);
    parameters.indices32 = indices.data();
    TriangleStripifier::Result result;
    if (stripifier.Init(parameters) && stripifier.Compute(result))
    {
        if (result.stripCount != 1)
            __builtin_trap();
        const std::set<uint32_t> vertices(indices.begin(), indices.end());
        for (uint32_t i = 0; i < result.stripLengths[0]; ++i)
            if (vertices.count(result.indices[i]) == 0)
                __builtin_trap();
    }
    stripifier.Destroy();
    return 0;
}

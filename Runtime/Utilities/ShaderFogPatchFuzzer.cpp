// Shader texts come from asset files. Input: one byte of fog mode, then the vertex text, a zero byte and the
// fragment text.
#include "Runtime/Utilities/ShaderFogPatch.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int fogMode = data[0] % 5;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    const void* zero = std::memchr(text, 0, length);
    const size_t vertexLength = zero != nullptr ? static_cast<const char*>(zero) - text : length;

    const std::string vertexIn(text, vertexLength);
    const std::string fragmentIn =
        vertexLength < length ? std::string(text + vertexLength + 1, length - vertexLength - 1) : std::string();
    std::string vertex = vertexIn;
    std::string fragment = fragmentIn;
    if (!PatchShaderFog(vertex, fragment, fogMode))
    {
        if (vertex != vertexIn || fragment != fragmentIn)
            __builtin_trap(); // a refused patch must leave both texts as they were
        return 0;
    }
    if (vertex.size() <= vertexIn.size() || fragment.find("lowp vec4 _patchFragColor;") == std::string::npos)
        __builtin_trap();
    return 0;
}

// The combiner words in a key come from shader assets. Input: the bytes of a key.
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FixedFunctionKey key;
    std::memcpy(&key, data, size < sizeof(key) ? size : sizeof(key));
    const std::string vertex = GenerateVertexShaderGLES20(key);
    const std::string fragment = GenerateFragmentShaderGLES20(key);
    // Whatever the words say, each text is one main function.
    if (vertex.find("\nvoid main()\n{\n") == std::string::npos ||
        fragment.find("\nvoid main()\n{\n") == std::string::npos)
        __builtin_trap();
    if (vertex.back() != '\n' || fragment.compare(fragment.size() - 2, 2, "}\n") != 0)
        __builtin_trap();
    return 0;
}

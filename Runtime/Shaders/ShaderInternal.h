#pragma once
// Shader internals that tests reach.

namespace ShaderInternal
{
    /// Starts the shader library and compiles `source` as the default parsed shader, unless one exists. The first
    /// shader constructed does this with the built-in source. Without a device nothing can run, so nothing is
    /// compiled and the default parsed shader has no subshaders.
    void InitializeDefaultParsedShader(const char* source);
} // namespace ShaderInternal

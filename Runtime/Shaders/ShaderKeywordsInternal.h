#pragma once
// Internals of the keyword table: the shader library's shutdown and the tests reach these.

namespace ShaderKeywordsInternal
{
    /// Empties the table (the built-ins return on next use) and clears the global set.
    void Reset();
} // namespace ShaderKeywordsInternal

#pragma once
// Internals of the keyword table that tests reach; no engine code calls these.

namespace ShaderKeywordsInternal
{
    /// Empties the table (the built-ins return on next use) and clears the global set.
    void Reset();
} // namespace ShaderKeywordsInternal

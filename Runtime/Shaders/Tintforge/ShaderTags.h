#pragma once
// Tag keys and values of subshaders and passes ("Queue" = "Transparent") as small integers. One registry serves
// the whole process: names compare without regard to letter case, a new name takes the next id (counting from 0
// in order of first use) and keeps the spelling it was first registered with. Shader parsing runs on one thread
// at a time, and so do the lookups; the registry takes no lock.

#include <map>
#include <string>

namespace Tintforge
{
    /// Tag id of a key to tag id of its value.
    using ShaderTagMap = std::map<int, int>;

    namespace ShaderTags
    {
        /// The id of a name, registering it when new.
        int GetTagId(const std::string& name);
        /// The name as first registered, or "<unknown tag>".
        const std::string& GetTagName(int id);
        /// Forgets every name; ids count from 0 again. Engine shutdown.
        void Clear();
    } // namespace ShaderTags

    /// Adds the pairs of `from` whose keys `into` does not have yet: existing keys keep their values.
    void MergeTagsKeepingExisting(ShaderTagMap& into, const ShaderTagMap& from);
} // namespace Tintforge

/*
 * Maps tag names to small integers and back through one registry created on first use. An id is
 * the position of its name in the vector, while the map finds that id by the upper-cased name, so
 * the two containers must grow and be cleared together.
 */
#include "Runtime/Shaders/Tintforge/ShaderTags.h"

#include <cctype>
#include <unordered_map>
#include <vector>

namespace Tintforge
{
    namespace
    {
        struct TagRegistry
        {
            /// By id, as first spelt.
            std::vector<std::string> names;
            /// Upper-cased name to id.
            std::unordered_map<std::string, int> ids;
        };

        TagRegistry& GetRegistry()
        {
            static TagRegistry registry;
            return registry;
        }

        std::string UpperCase(const std::string& name)
        {
            // Works on a copy, since GetTagId still needs the original spelling. The cast to
            // unsigned char keeps negative char values out of std::toupper, where they are
            // undefined.
            std::string upper = name;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        }
    } // namespace

    int ShaderTags::GetTagId(const std::string& name)
    {
        TagRegistry& registry = GetRegistry();
        // The vector's size before the push is the new name's index. With an empty registry
        // "Queue" gets 0; "QUEUE" then finds the same key, adds nothing and also returns 0.
        const auto inserted = registry.ids.try_emplace(UpperCase(name), static_cast<int>(registry.names.size()));
        if (inserted.second)
            registry.names.push_back(name);
        return inserted.first->second;
    }

    const std::string& ShaderTags::GetTagName(int id)
    {
        static const std::string unknown = "<unknown tag>";
        const TagRegistry& registry = GetRegistry();
        if (id < 0 || id >= static_cast<int>(registry.names.size()))
            return unknown;
        // The reference points into the vector, so it holds only until another name is registered
        // or Clear runs.
        return registry.names[id];
    }

    void ShaderTags::Clear()
    {
        TagRegistry& registry = GetRegistry();
        registry.names.clear();
        registry.ids.clear();
    }

    void MergeTagsKeepingExisting(ShaderTagMap& into, const ShaderTagMap& from)
    {
        for (const auto& pair : from)
            into.insert(pair);
    }
} // namespace Tintforge

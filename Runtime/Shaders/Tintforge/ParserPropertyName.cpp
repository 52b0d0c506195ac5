#include "Runtime/Shaders/Tintforge/ParserPropertyName.h"

#include <map>

namespace Tintforge
{
    // Stands in for the engine's property-name registry until it exists.
    int32_t ParserPropertyName(const std::string& name)
    {
        static std::map<std::string, int32_t> names;
        return names.try_emplace(name, static_cast<int32_t>(names.size())).first->second;
    }
} // namespace Tintforge

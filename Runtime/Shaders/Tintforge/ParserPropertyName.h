#pragma once
// The shader property index the parse tree stores for a property name.

#include <cstdint>
#include <string>

namespace Tintforge
{
    int32_t ParserPropertyName(const std::string& name);
} // namespace Tintforge

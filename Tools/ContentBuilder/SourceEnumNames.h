#pragma once
// The names a source may give a whole-number field instead of its number: `m_Type: Directional` for a light,
// `m_ClearFlags: SolidColor` for a camera, a script's enum field by its managed names. The names of the engine's
// classes are those of the scripting interface's enums (a test holds the two together); a script's come from
// its enum types when the catalog lays the script out. Numbers still build.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ClassLayout;

struct EnumNames
{
    /// The managed enum the names are of ("LightType").
    std::string typeName;
    /// Name and value, in declaration order; two names may share a value.
    std::vector<std::pair<std::string, int64_t>> values;

    bool Find(const std::string& name, int64_t& value) const;
    /// The first name of a value; null when it has none.
    const std::string* NameOf(int64_t value) const;
    /// "Spot, Directional, Point" for messages.
    std::string List() const;
};

struct EngineEnumField
{
    const char* className;
    /// Dotted below the object's root ("m_Shadows.m_Type").
    const char* fieldPath;
    EnumNames names;
};

/// Every field of the engine's classes that takes names.
const std::vector<EngineEnumField>& EngineEnumFields();

/// The names a field of an object of that layout takes; null when it takes none.
const EnumNames* FindEnumNames(const ClassLayout& layout, const std::string& fieldPath);

/*
 * Turns keyword names into bit indices and keeps the global mask that those indices address.
 * Enabling and disabling both go through the name table, so even disabling an unknown name
 * registers it. Indices hold until Reset, which drops table and mask together because old bits
 * would mean nothing in a new table.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Shaders/ShaderKeywordsInternal.h"

#include <map>
#include <memory>

namespace
{
    // The position here becomes the index, so the order must match the BuiltinShaderKeyword
    // constants.
    const char* const s_BuiltinKeywords[BuiltinShaderKeyword::Count] = {
        "SPOT",         "DIRECTIONAL",  "DIRECTIONAL_COOKIE",    "POINT",
        "POINT_COOKIE", "SHADOWS_OFF",  "SHADOWS_DEPTH",         "SHADOWS_SCREEN",
        "SHADOWS_CUBE", "SHADOWS_SOFT", "SHADOWS_SPLIT_SPHERES", "SHADOWS_NATIVE",
        "LIGHTMAP_OFF", "LIGHTMAP_ON",  "VERTEXLIGHT_ON",        "SOFTPARTICLES_ON",
    };

    using KeywordTable = std::map<std::string, int>;

    std::unique_ptr<KeywordTable>& GetTableSlot()
    {
        static std::unique_ptr<KeywordTable> s_Table;
        return s_Table;
    }

    KeywordTable& GetTable()
    {
        std::unique_ptr<KeywordTable>& table = GetTableSlot();
        if (table == nullptr)
        {
            table = std::make_unique<KeywordTable>();
            for (int i = 0; i < BuiltinShaderKeyword::Count; ++i)
                table->emplace(s_BuiltinKeywords[i], i);
        }
        return *table;
    }

    ShaderKeywordSet s_GlobalKeywords;
} // namespace

int GetShaderKeyword(const std::string& name)
{
    KeywordTable& table = GetTable();
    auto found = table.find(name);
    if (found != table.end())
        return found->second;
    // Names are not removed singly, so the size is the next free index: 16 after the built-ins.
    const int count = static_cast<int>(table.size());
    // A full table returns 31 without storing the name.
    if (count >= kMaxShaderKeywordNames)
        return kMaxShaderKeywordNames;
    table.emplace(name, count);
    return count;
}

int GetShaderKeywordCount()
{
    return static_cast<int>(GetTable().size());
}

ShaderKeywordSet& GetGlobalShaderKeywords()
{
    return s_GlobalKeywords;
}

void EnableShaderKeyword(const std::string& name)
{
    s_GlobalKeywords.Enable(GetShaderKeyword(name));
}

void DisableShaderKeyword(const std::string& name)
{
    s_GlobalKeywords.Disable(GetShaderKeyword(name));
}

void ShaderKeywordsInternal::Reset()
{
    GetTableSlot().reset();
    s_GlobalKeywords.SetMask(0);
}

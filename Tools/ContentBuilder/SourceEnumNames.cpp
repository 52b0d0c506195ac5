/*
 * Maps the names of enum constants to their numbers and back, and finds which names a given field
 * accepts. EngineEnumFields holds a fixed table for engine classes, built on its first call and
 * shared from then on. FindEnumNames strips list indices from the field's path, then asks the
 * script names stored in the class layout before that table, and hands out a pointer into one of
 * the two.
 */
#include "Tools/ContentBuilder/SourceEnumNames.h"

#include "Tools/ContentBuilder/ClassCatalog.h"

#include <cctype>

bool EnumNames::Find(const std::string& name, int64_t& value) const
{
    // A linear scan that compares case-sensitively; on a miss the caller's value is left as it
    // was.
    for (const auto& [known, number] : values)
    {
        if (known == name)
        {
            value = number;
            return true;
        }
    }
    return false;
}

const std::string* EnumNames::NameOf(int64_t value) const
{
    // The scan stops at the first match in declaration order: for CameraClearFlags the value 2
    // gives SolidColor, not Color, which shares it.
    for (const auto& [name, number] : values)
    {
        if (number == value)
            return &name;
    }
    return nullptr;
}

std::string EnumNames::List() const
{
    std::string text;
    for (const auto& [name, number] : values)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

const std::vector<EngineEnumField>& EngineEnumFields()
{
    // The shared name sets are statics declared ahead of s_Fields, because its initializer copies
    // them into several entries.
    static const EnumNames kWrapMode = {
        "WrapMode", {{"Default", 0}, {"Once", 1}, {"Loop", 2}, {"PingPong", 4}, {"ClampForever", 8}}};
    static const EnumNames kFilterMode = {"FilterMode", {{"Point", 0}, {"Bilinear", 1}, {"Trilinear", 2}}};
    static const EnumNames kTextureWrapMode = {"TextureWrapMode", {{"Repeat", 0}, {"Clamp", 1}}};
    static const std::vector<EngineEnumField> s_Fields = {
        {"Light", "m_Type", {"LightType", {{"Spot", 0}, {"Directional", 1}, {"Point", 2}}}},
        {"Light", "m_Shadows.m_Type", {"LightShadows", {{"None", 0}, {"Hard", 1}, {"Soft", 2}}}},
        {"Light", "m_RenderMode", {"LightRenderMode", {{"Auto", 0}, {"ForcePixel", 1}, {"ForceVertex", 2}}}},
        {"Camera",
         "m_ClearFlags",
         {"CameraClearFlags", {{"Skybox", 1}, {"SolidColor", 2}, {"Color", 2}, {"Depth", 3}, {"Nothing", 4}}}},
        {"AudioSource", "rolloffMode", {"AudioRolloffMode", {{"Logarithmic", 0}, {"Linear", 1}, {"Custom", 2}}}},
        {"Rigidbody",
         "m_Interpolate",
         {"RigidbodyInterpolation", {{"None", 0}, {"Interpolate", 1}, {"Extrapolate", 2}}}},
        {"Rigidbody",
         "m_CollisionDetection",
         {"CollisionDetectionMode", {{"Discrete", 0}, {"Continuous", 1}, {"ContinuousDynamic", 2}}}},
        {"AnimationClip", "m_WrapMode", kWrapMode},
        {"Animation", "m_WrapMode", kWrapMode},
        {"Texture2D", "m_TextureSettings.m_FilterMode", kFilterMode},
        {"Texture2D", "m_TextureSettings.m_WrapMode", kTextureWrapMode},
        {"Cubemap", "m_TextureSettings.m_FilterMode", kFilterMode},
        {"Cubemap", "m_TextureSettings.m_WrapMode", kTextureWrapMode},
        {"RenderTexture", "m_TextureSettings.m_FilterMode", kFilterMode},
        {"RenderTexture", "m_TextureSettings.m_WrapMode", kTextureWrapMode},
    };
    return s_Fields;
}

namespace
{
    /// "kinds[3]" as "kinds[]": every element of a list takes the same names.
    std::string WithoutIndices(const std::string& fieldPath)
    {
        std::string path;
        path.reserve(fieldPath.size());
        for (size_t i = 0; i < fieldPath.size(); i++)
        {
            path += fieldPath[i];
            if (fieldPath[i] != '[')
                continue;
            size_t close = i + 1;
            while (close < fieldPath.size() && std::isdigit(static_cast<unsigned char>(fieldPath[close])))
                close++;
            // Stops one short of the ']' so that the loop's i++ lands on it and the bracket is
            // copied: "kinds[12].a" becomes "kinds[].a". Brackets around something other than
            // digits stay as they are.
            if (close < fieldPath.size() && fieldPath[close] == ']')
                i = close - 1;
        }
        return path;
    }
} // namespace

const EnumNames* FindEnumNames(const ClassLayout& layout, const std::string& fieldPath)
{
    const std::string path = fieldPath.find('[') == std::string::npos ? fieldPath : WithoutIndices(fieldPath);
    // Script keys are matched in their index-free form, and the pointer stays good just as long as
    // the layout keeps its map entry.
    if (const auto found = layout.scriptEnumNames.find(path); found != layout.scriptEnumNames.end())
        return &found->second;
    for (const EngineEnumField& field : EngineEnumFields())
    {
        if (layout.className == field.className && path == field.fieldPath)
            return &field.names;
    }
    return nullptr;
}

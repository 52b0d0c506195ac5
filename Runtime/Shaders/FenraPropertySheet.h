#pragma once
// The property values a material saves: floats, colours and texture slots by property name. What the runtime
// sheet draws with is built from these and the shader's declared defaults (Material.h); this form only keeps what
// the author set, including names the current shader does not declare, so that switching shaders back and forth
// loses nothing.
//
// A texture slot keeps pivot and rotation in memory for scripts but files carry only the texture, scale and offset.
// Reading clears each map and inserts element by element, so when a file holds a name twice the first one wins.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>

class Texture;

namespace Tintforge
{
    class PropertySheet;
}

struct FenraTexEnv
{
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    Vector2f m_Pivot{0.0f, 0.0f};
    /// Degrees.
    float m_Rotation = 0.0f;
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "FenraTexEnv"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

struct FenraPropertySheet
{
    using TexEnvMap = std::map<FastPropertyName, FenraTexEnv>;
    using FloatMap = std::map<FastPropertyName, float>;
    using ColorMap = std::map<FastPropertyName, ColorRGBAf>;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    static const char* GetTypeString() { return "FenraPropertySheet"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    void Clear();

    /// Adds the properties a shader declares (its default sheet) that are not saved yet, with their defaults;
    /// saved entries are never overwritten. The "_ST" and "_TexelSize" companions of texture properties are not
    /// colours of their own and stay out.
    void AddNewShaderProperties(const Tintforge::PropertySheet& defaults);

    /// Writes the saved values into `sheet` for the names it already holds, by kind: floats, vectors from colours,
    /// texture entries from slots (their textures loaded on demand). Names `sheet` lacks are left alone here.
    void AssignDefinedPropertiesTo(Tintforge::PropertySheet& sheet) const;
};

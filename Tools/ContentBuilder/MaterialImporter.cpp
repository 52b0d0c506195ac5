// The material importer: a material's shader and saved property values, written in place by property name.
//
//     - class: Material
//       id: 3
//       m_Name: "Tinted"
//       import:
//         shader: "Fenra/Tint"             # the name the shader's text declares; or give m_Shader as a reference
//         _Color: [0.5, 1, 1, 1]           # a colour: four numbers
//         _Cutoff: 0.5                     # a float
//         _MainTex: {texture: "Textures.yaml:1", scale: [1, 1], offset: [0, 0]}   # a texture slot
//
// The kind of each property comes from how its value is written, not from the shader: a material keeps saved
// values its shader does not declare, as the engine does, so that another shader can use them later. A shader
// named here is looked up among the build's shaders once every source is read (DataFolderBuilder).

#include "Tools/ContentBuilder/AssetImporter.h"

#include <yaml-cpp/yaml.h>

#include <string>

namespace
{
    const char* const kSavedTexEnvs = "m_SavedProperties.m_TexEnvs";
    const char* const kSavedFloats = "m_SavedProperties.m_Floats";
    const char* const kSavedColors = "m_SavedProperties.m_Colors";

    YAML::Node Pair(const std::string& name, const YAML::Node& value)
    {
        YAML::Node pair(YAML::NodeType::Map);
        pair["first"]["name"] = name;
        pair["second"] = value;
        return pair;
    }

    YAML::Node Colour(const YAML::Node& list)
    {
        YAML::Node colour(YAML::NodeType::Map);
        colour["r"] = list[0];
        colour["g"] = list[1];
        colour["b"] = list[2];
        colour["a"] = list[3];
        return colour;
    }

    class MaterialReader
    {
    public:
        explicit MaterialReader(ImportRequest& request) : m_Request(request) {}

        bool Read(const YAML::Node& map)
        {
            if (!map.IsMap())
            {
                m_Request.Error("a material's import is a map of its shader and its properties by name");
                return false;
            }
            for (const auto& entry : map)
            {
                if (!entry.first.IsScalar())
                {
                    m_Request.Error("a property name must be plain text");
                    continue;
                }
                const std::string key = entry.first.Scalar();
                if (key == "shader")
                    ReadShaderName(entry.second);
                else
                    ReadProperty(key, entry.second);
            }
            if (m_Request.Failed())
                return false;
            return m_Request.SetFieldFromSource(kSavedTexEnvs, m_TexEnvs) &&
                   m_Request.SetFieldFromSource(kSavedFloats, m_Floats) &&
                   m_Request.SetFieldFromSource(kSavedColors, m_Colors);
        }

    private:
        void ReadShaderName(const YAML::Node& node)
        {
            if (!node.IsScalar() || node.Scalar().empty())
            {
                m_Request.Error("'shader' names the shader by the name its text declares");
                return;
            }
            const int index = m_Request.Layout().root.FindField("m_Shader");
            if (index >= 0 && m_Request.Fields().items[static_cast<size_t>(index)].line != 0)
            {
                m_Request.Error("the material gives m_Shader already; name its shader in one place");
                return;
            }
            FieldValue* shader = m_Request.Field("m_Shader", FieldShape::Reference);
            if (shader == nullptr)
                return;
            // Stays a name until the build has read every shader.
            shader->isName = true;
            shader->isNamedReference = false;
            shader->text = node.Scalar();
        }

        void ReadProperty(const std::string& name, const YAML::Node& value)
        {
            if (value.IsScalar())
                m_Floats.push_back(Pair(name, value));
            else if (value.IsSequence() && value.size() == 4)
                m_Colors.push_back(Pair(name, Colour(value)));
            else if (value.IsMap() && value["texture"])
                ReadTexture(name, value);
            else
                m_Request.Error("the property '" + name +
                                "' is neither a float, a colour [r, g, b, a] nor a texture {texture: ...}");
        }

        void ReadTexture(const std::string& name, const YAML::Node& value)
        {
            YAML::Node slot(YAML::NodeType::Map);
            slot["m_Texture"] = value["texture"];
            for (const auto& entry : value)
            {
                const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
                if (key == "texture")
                    continue;
                const char* field = key == "scale" ? "m_Scale" : key == "offset" ? "m_Offset" : nullptr;
                if (field == nullptr || !entry.second.IsSequence() || entry.second.size() != 2)
                {
                    m_Request.Error("the texture property '" + name +
                                    "' takes texture, scale: [x, y] and offset: [x, y]" +
                                    (field == nullptr ? ", not '" + key + "'" : std::string()));
                    return;
                }
                slot[field]["x"] = entry.second[0];
                slot[field]["y"] = entry.second[1];
            }
            if (!slot["m_Scale"])
            {
                slot["m_Scale"]["x"] = 1;
                slot["m_Scale"]["y"] = 1;
            }
            if (!slot["m_Offset"])
            {
                slot["m_Offset"]["x"] = 0;
                slot["m_Offset"]["y"] = 0;
            }
            m_TexEnvs.push_back(Pair(name, slot));
        }

        ImportRequest& m_Request;
        YAML::Node m_TexEnvs{YAML::NodeType::Sequence};
        YAML::Node m_Floats{YAML::NodeType::Sequence};
        YAML::Node m_Colors{YAML::NodeType::Sequence};
    };
} // namespace

bool ImportMaterial(ImportRequest& request)
{
    if (!request.InPlace())
    {
        request.Error(
            "a material is written in place (import: {shader: ..., <property>: <value>}), not read from a file");
        return false;
    }
    YAML::Node map;
    try
    {
        map = YAML::Load(std::string(request.bytes.begin(), request.bytes.end()));
    }
    catch (const YAML::Exception& exception)
    {
        request.Error("unreadable YAML: " + exception.msg);
        return false;
    }
    return MaterialReader(request).Read(map);
}

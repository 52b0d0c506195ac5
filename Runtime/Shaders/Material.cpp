/*
 * Keeps a material's properties in two forms: the saved values, and a runtime sheet that passes
 * draw with. The sheet is a copy of the shader's defaults with the saved values laid over it; it
 * is dropped after loading and built when next needed. Setters make sure the sheet exists, update
 * a saved entry if there is one, and then write to the sheet. The shader link enters the material
 * among its shader's users and also holds the render queue.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"

FENRA_IMPLEMENT_CLASS(Material)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Material)

namespace
{
    constexpr int32_t kMaterialClassID = 21;
    constexpr const char* kDefaultMaterialFile = "Default-Diffuse.mat";
    constexpr HideFlags kEngineMadeHideFlags = 13;

    /// The declared defaults a material starts from; a shader still waiting for its parse has none yet and
    /// counts as the default shader, whose sheet is empty.
    const Tintforge::PropertySheet& DefaultsOf(Shader& shader)
    {
        // Returned by reference, so it has to outlive the call. It is used only when the default
        // shader has no declared properties either.
        static const Tintforge::PropertySheet s_Empty;
        const Tintforge::PropertySheet* defaults = shader.GetDefaultProperties();
        if (defaults == nullptr)
            defaults = Shader::GetDefault()->GetDefaultProperties();
        return defaults != nullptr ? *defaults : s_Empty;
    }

    int32_t QueueOf(Shader& shader)
    {
        return shader.GetRenderQueue();
    }
} // namespace

Material::Material(BaseAllocator* allocator, ObjectCreationMode mode) : NamedObject(allocator, mode) {}

Material::~Material() = default;

// [SECTION] Lifecycle

void Material::Reset()
{
    Super::Reset();
    DropPropertySheet();
    m_SavedProperties.Clear();
    // GetShader falls back to the default shader, so a material without one gets that shader's
    // properties. This must come before the rebuild, which lays the saved values over the sheet.
    m_SavedProperties.AddNewShaderProperties(DefaultsOf(*GetShader()));
    RebuildPropertySheet();
}

void Material::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Loading may have replaced the shader and the saved values an existing sheet was built from.
    // It is not rebuilt here but by the next call that needs it.
    DropPropertySheet();
}

size_t Material::GetMemoryUsage() const
{
    size_t bytes = sizeof(*this);
    if (m_Properties != nullptr)
    {
        bytes += sizeof(Tintforge::PropertySheet);
        // An estimate from names and values alone, 8 bytes for a float entry; the containers' own
        // overhead is not counted.
        bytes += m_Properties->GetFloats().size() * (sizeof(FastPropertyName) + sizeof(float));
        bytes += m_Properties->GetVectors().size() * (sizeof(FastPropertyName) + sizeof(Vector4f));
        bytes += m_Properties->GetMatrices().size() * (sizeof(FastPropertyName) + sizeof(Matrix4x4f));
        bytes += m_Properties->GetTexEnvs().size() * (sizeof(Tintforge::TexEnvEntry) + sizeof(Tintforge::TexEnv));
    }
    return bytes;
}

// A queue set by script sits in the same link and has to outlast this call, because
// RebuildPropertySheet checks for it right afterwards.
void Material::DropPropertySheet()
{
    m_Properties.reset();
    m_ShaderLink.Unlink();
}

void Material::RebuildPropertySheet()
{
    DropPropertySheet();
    Shader& shader = *GetShader();
    if (!HasScriptRenderQueue())
        m_ShaderLink.renderQueue = QueueOf(shader);
    // A copy, because the defaults belong to the shader while the next line changes the sheet.
    // With a default _Shininess of 0.1 and a saved 0.9, the sheet ends up with 0.9.
    m_Properties = std::make_unique<Tintforge::PropertySheet>(DefaultsOf(shader));
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    // Asks for the material's own shader, so a material that merely falls back to the default
    // shader is not entered among that shader's users.
    if (Shader* own = GetLoadableShader())
        own->AddMaterialUser(m_ShaderLink);
}

// [SECTION] Making materials

Material* Material::CreateEmpty(HideFlags hideFlags)
{
    auto* material = static_cast<Material*>(Object::CreateByClassID(kClassID));
    if (material == nullptr)
        return nullptr;
    // Reset fills the saved values from the default shader and builds a sheet; AfterLoad then
    // drops that sheet. The new material therefore has saved values but no sheet yet.
    material->Reset();
    material->AfterLoad(AfterLoadMode::CreatedOrCopied);
    material->SetHideFlags(hideFlags);
    return material;
}

Material* Material::CreateMaterialFromShader(Shader* shader, HideFlags hideFlags)
{
    Material* material = CreateEmpty(hideFlags);
    if (material == nullptr)
        return nullptr;
    material->m_Shader = shader;
    // Read back through GetShader, so a null argument gives a material named after the default
    // shader, with its properties.
    Shader& used = *material->GetShader();
    material->SetName(used.GetName());
    // CreateEmpty has already put in the default shader's properties. AddNewShaderProperties only
    // adds, so without this they would remain beside those of the given shader.
    material->m_SavedProperties.Clear();
    material->m_SavedProperties.AddNewShaderProperties(DefaultsOf(used));
    material->RebuildPropertySheet();
    return material;
}

Material* Material::CreateMaterialCopy(const Material& source, HideFlags hideFlags)
{
    Material* material = CreateEmpty(hideFlags);
    if (material == nullptr)
        return nullptr;
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->m_SavedProperties = source.m_SavedProperties;
    // Rebuilt from the saved values, so anything that exists only in the source's sheet, such as a
    // matrix, is not carried over. InstantiateForOwner copies the sheet and does keep it.
    material->RebuildPropertySheet();
    return material;
}

Material* Material::InstantiateForOwner(Material* material, Object* owner)
{
    if (material == nullptr)
    {
        material =
            static_cast<Material*>(GetBuiltinResourceManager().GetResource(kMaterialClassID, kDefaultMaterialFile));
        // Built-in resources without the default material still give the owner something to draw with.
        if (material == nullptr)
            material = GetMissingMaterial();
        if (material == nullptr)
            return nullptr;
    }
    const int32_t ownerID = owner != nullptr ? owner->GetInstanceID() : 0;
    // An instance passed in again by its owner comes back unchanged, so repeated calls do not pile
    // up copies. A null owner counts as ID 0.
    if (material->m_Owner == ownerID)
        return material;

    Material* instance = CreateEmpty(0);
    if (instance == nullptr)
        return nullptr;
    instance->SetName((std::string(material->GetName()) + " (Instance)").c_str());
    instance->m_Shader = material->m_Shader;
    instance->m_Owner = ownerID;
    instance->DropPropertySheet();
    // Copying the sheet keeps values that have no saved entry. If the source has no sheet yet, the
    // instance has none either and builds its own when needed.
    if (material->m_Properties != nullptr)
        instance->m_Properties = std::make_unique<Tintforge::PropertySheet>(*material->m_Properties);
    // Copied with its marker bit, so a queue set by script still counts as one in the instance.
    instance->m_ShaderLink.renderQueue = material->m_ShaderLink.renderQueue;
    instance->m_SavedProperties = material->m_SavedProperties;
    if (Shader* shader = instance->GetLoadableShader())
        shader->AddMaterialUser(instance->m_ShaderLink);
    return instance;
}

Material* CreateMaterialFromShaderText(const std::string& text, HideFlags hideFlags)
{
    auto* shader = static_cast<Shader*>(Object::CreateByClassID(Shader::kClassID));
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(text);
    // The text has to be set before this, and this has to precede the material, which takes its
    // name and default properties from the shader.
    shader->AfterLoad(AfterLoadMode::CreatedOrCopied);
    return Material::CreateMaterialFromShader(shader, hideFlags);
}

Material* GetMissingMaterial()
{
    // Kept by instance ID: whoever destroys it gets a new one on the next request instead of a dangling one.
    static PPtr<Material> s_Missing;
    Material* missing = s_Missing.Get();
    if (missing == nullptr)
    {
        missing = Material::CreateEmpty(kEngineMadeHideFlags);
        // A failed creation stores null here, so the next request tries again.
        s_Missing = missing;
    }
    return missing;
}

// [SECTION] Shader

Shader* Material::GetLoadableShader() const
{
    return m_Shader.Get();
}

// For callers that need some shader in any case. Code that must know whether the material has one
// of its own asks GetLoadableShader.
Shader* Material::GetShader() const
{
    Shader* shader = GetLoadableShader();
    return shader != nullptr ? shader : Shader::GetDefault();
}

void Material::SetShader(Shader* shader)
{
    m_ShaderLink.Unlink();
    m_Shader = shader;
    if (shader == nullptr)
    {
        // Clearing the shader leaves the saved values and any existing sheet alone; only a queue
        // that was not set by script moves to the default shader's.
        if (!HasScriptRenderQueue())
            m_ShaderLink.renderQueue = QueueOf(*Shader::GetDefault());
        return;
    }
    // Names the new shader shares with the saved values keep what was saved: a _Shininess of 0.9
    // stays 0.9 whatever the new default is. Missing names must be added before the rebuild reads
    // the saved maps.
    m_SavedProperties.AddNewShaderProperties(DefaultsOf(*shader));
    RebuildPropertySheet();
}

std::string Material::GetShaderDependency(const std::string& dependencyName) const
{
    Shader* shader = GetLoadableShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return std::string();
    // The first exact match wins. An empty string is the answer both for an unknown name and for a
    // shader without a parsed form.
    for (const auto& [name, shaderName] : shader->GetParsedShader()->GetDependencies())
    {
        if (name == dependencyName)
            return shaderName;
    }
    return std::string();
}

std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const
{
    Shader* shader = GetLoadableShader();
    if (shader == nullptr || shader->GetParsedShader() == nullptr)
        return defaultValue;
    // Tag names and values are handled as IDs: the name is turned into one on the way in, and the
    // value's ID back into text on the way out. A negative result selects defaultValue.
    const int value = shader->GetParsedShader()->GetTag(Tintforge::ShaderTags::GetTagId(tag), currentSubShaderOnly);
    return value >= 0 ? Tintforge::ShaderTags::GetTagName(value) : defaultValue;
}

// [SECTION] Properties

Tintforge::PropertySheet& Material::GetProperties()
{
    BuildPropertiesIfNeeded();
    return *m_Properties;
}

void Material::SetFloat(FastPropertyName name, float value)
{
    BuildPropertiesIfNeeded();
    // A name without a saved entry changes the sheet alone, so its value lasts only until the
    // sheet is dropped. The colour and texture setters follow the same pattern.
    const auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    m_Properties->SetFloat(name, value);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    m_Properties->SetVector(name, color.r, color.g, color.b, color.a);
}

void Material::SetColorIndexed(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_Colors.find(name);
    // The indexing counts on r, g, b and a lying next to each other as floats: component 2 writes
    // b. The range check above keeps it inside the colour.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    m_Properties->SetVectorComponent(name, component, value);
}

void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    BuildPropertiesIfNeeded();
    // Matrices have no saved form, so this value is gone once the sheet is rebuilt.
    m_Properties->SetMatrix(name, matrix);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = texture;
    m_Properties->SetTexture(name, texture);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    m_Properties->SetTextureScale(name, scale.x, scale.y);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    m_Properties->SetTextureOffset(name, offset.x, offset.y);
}

void Material::SetTextureRotation(FastPropertyName name, float degrees)
{
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Rotation = degrees;
    m_Properties->SetTextureRotation(name, degrees);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    BuildPropertiesIfNeeded();
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // Components 0 and 1 are the scale's x and y, 2 and 3 the offset's. For component 3 the
        // first test picks m_Offset, and 3 % 2 = 1 picks y.
        Vector2f& pair = component < 2 ? saved->second.m_Scale : saved->second.m_Offset;
        (component % 2 == 0 ? pair.x : pair.y) = value;
    }
    m_Properties->SetTextureScaleOffsetComponent(name, component, value);
}

float Material::GetFloat(FastPropertyName name)
{
    return GetProperties().GetFloat(name);
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    const Vector4f& v = *GetProperties().GetVector(name);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

Matrix4x4f Material::GetMatrix(FastPropertyName name)
{
    const Matrix4x4f* matrix = GetProperties().GetMatrix(name);
    return matrix != nullptr ? *matrix : Matrix4x4f();
}

bool Material::HasProperty(FastPropertyName name)
{
    return GetProperties().HasProperty(name);
}

// Reads the saved slot and not the sheet, so it can be const and builds nothing. A name without a
// saved slot gives null.
Texture* Material::GetTexture(FastPropertyName name) const
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Get() : nullptr;
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    const Tintforge::TexEnv* env = GetProperties().GetTexEnv(name);
    return env != nullptr ? Vector2f(env->GetScaleX(), env->GetScaleY()) : Vector2f(1.0f, 1.0f);
}

Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    const Tintforge::TexEnv* env = GetProperties().GetTexEnv(name);
    return env != nullptr ? Vector2f(env->GetOffsetX(), env->GetOffsetY()) : Vector2f(0.0f, 0.0f);
}

Vector2f Material::GetTexturePivot(FastPropertyName name)
{
    const Tintforge::TexEnv* env = GetProperties().GetTexEnv(name);
    return env != nullptr ? Vector2f(env->GetPivotX(), env->GetPivotY()) : Vector2f(0.0f, 0.0f);
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    // Without this, dropping the sheet below would destroy the very one about to be copied.
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    DropPropertySheet();
    // Builds the other material's sheet first if it has none, which is why the parameter is not
    // const. The shader is not copied: queue and user link still come from this material's own.
    m_Properties = std::make_unique<Tintforge::PropertySheet>(other.GetProperties());
    if (!HasScriptRenderQueue())
        m_ShaderLink.renderQueue = QueueOf(*GetShader());
    if (Shader* own = GetLoadableShader())
        own->AddMaterialUser(m_ShaderLink);
}

// [SECTION] Queue

int32_t Material::GetRenderQueue()
{
    // A queue that comes from the shader enters the link when the sheet is built, so the link must
    // not be read earlier. The mask then removes the marker bit: 3000 set by script is returned as
    // 3000.
    BuildPropertiesIfNeeded();
    return static_cast<int32_t>(static_cast<uint32_t>(m_ShaderLink.renderQueue) & ~kScriptQueueBit);
}

void Material::SetScriptRenderQueue(int32_t queue)
{
    // The marker bit shares the integer with the queue and tells later rebuilds and shader changes
    // to leave the value alone.
    m_ShaderLink.renderQueue = static_cast<int32_t>(static_cast<uint32_t>(queue) | kScriptQueueBit);
}

// [SECTION] Passes

int Material::GetPassCount()
{
    // Counts sub-shader 0, the one SetPass uses, so count and pass index refer to the same list.
    return GetShader()->GetPassCount(0);
}

const Tintforge::ChannelBindings* Material::SetPass(int passIndex)
{
    return SetPassWithShader(passIndex, GetShader(), 0);
}

const Tintforge::ChannelBindings* Material::SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex)
{
    if (shader == nullptr)
        return nullptr;
    // The shader passed in may differ from the material's own; the values still come from this
    // material's sheet.
    BuildPropertiesIfNeeded();
    return shader->SetPass(subShaderIndex, passIndex, m_Properties.get());
}

void MaterialPropertyBlock::ApplyToMaterial(const MaterialPropertyBlock& block, Material& material)
{
    // The block's values go into the runtime sheet only. The saved values stay as they were, and a
    // rebuild of the sheet brings them back.
    block.ApplyToSheet(material.GetProperties());
}

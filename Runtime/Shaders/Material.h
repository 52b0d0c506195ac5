#pragma once
// Material: a shader and the property values it draws with. Render loops, renderers, GUI and image-effect code
// ask a material to apply one pass of its shader before they draw.
//
// Two property stores, on purpose:
// - the saved properties (FenraPropertySheet) are what the author set; they are stored in files and survive
//   shader changes, including values the current shader does not declare;
// - the runtime sheet is what passes read: a copy of the shader's declared defaults with the saved values laid
//   over them for the names the shader declares. It is built on first use and rebuilt by a shader change; values
//   set at run time for names that are not saved live only in it and go with the next rebuild.
//
// The render queue follows the shader's unless a script set it: bit 31 marks a script-set queue, which survives
// shader changes. The material links itself into its shader's list of users while it has a runtime sheet, so the
// shader can hand it a new queue when its LOD changes (the queue lives in that link). Main thread only, but materials
// are read on the loading thread like every object: nothing here runs until first use.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Shaders/FenraPropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ChannelBindings.h"

#include <cstdint>
#include <memory>
#include <string>

class Texture;

namespace Tintforge
{
    class PropertySheet;
} // namespace Tintforge

class Material : public NamedObject
{
    FENRA_OBJECT(Material, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The queue after construction, and of a shader without a "Queue" tag.
    static constexpr int32_t kDefaultQueue = 2000;
    /// Set in the stored queue when a script chose it.
    static constexpr uint32_t kScriptQueueBit = 0x80000000u;

    Material(BaseAllocator* allocator, ObjectCreationMode mode);
    ~Material() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(3);
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }

    void Reset() override;
    void AfterLoad(AfterLoadMode mode) override;
    size_t GetMemoryUsage() const override;

    // [SECTION] Making materials at run time (hide flags as given; each gets a fresh instance ID)

    /// A material without a shader: a fresh instance ID, reset, after-load for a creation, the hide flags.
    static Material* CreateEmpty(HideFlags hideFlags);
    /// Named as the shader, saving its defaults.
    static Material* CreateMaterialFromShader(Shader* shader, HideFlags hideFlags);
    /// Name, shader and saved properties of the source; not its queue or owner.
    static Material* CreateMaterialCopy(const Material& source, HideFlags hideFlags);
    /// The material an owner (a renderer) draws with once a script asks for its own: the owner's instance made
    /// on the first call and returned afterwards. A null material stands for the built-in "Default-Diffuse.mat",
    /// or for the missing material when the built-in resources lack it.
    static Material* InstantiateForOwner(Material* material, Object* owner);

    // [SECTION] Shader

    /// The referenced shader, or the default shader when there is none or it cannot be loaded.
    Shader* GetShader() const;
    const PPtr<Shader>& GetShaderPPtr() const { return m_Shader; }
    /// Saves the new shader's defaults for names not saved yet and rebuilds the runtime sheet. Null clears the
    /// reference and, unless a script set the queue, takes the default shader's queue.
    void SetShader(Shader* shader);
    /// The shader name the shader declares for a dependency ("BillboardShader"); empty when the material has no
    /// loadable shader of its own or the shader declares no such dependency.
    std::string GetShaderDependency(const std::string& dependencyName) const;
    /// The value of a tag of the shader (of its first subshader only, when asked); `defaultValue` when the
    /// material has no loadable shader of its own or the tag is absent.
    std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const;

    // [SECTION] Properties (each builds the runtime sheet first when there is none)

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    /// One channel (0..3) of a colour.
    void SetColorIndexed(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScale(FastPropertyName name, const Vector2f& scale);
    void SetTextureOffset(FastPropertyName name, const Vector2f& offset);
    void SetTextureRotation(FastPropertyName name, float degrees);
    /// Component 0 scale x, 1 scale y, 2 offset x, 3 offset y.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);

    float GetFloat(FastPropertyName name);
    /// (0, 0, 0, 0) when absent.
    ColorRGBAf GetColor(FastPropertyName name);
    /// The identity when absent.
    Matrix4x4f GetMatrix(FastPropertyName name);
    bool HasProperty(FastPropertyName name);
    /// The saved slot's texture: null when the slot or its texture is absent, even when a default texture draws.
    Texture* GetTexture(FastPropertyName name) const;
    /// (1, 1), (0, 0) and (0, 0) when the runtime sheet has no such texture.
    Vector2f GetTextureScale(FastPropertyName name);
    Vector2f GetTextureOffset(FastPropertyName name);
    Vector2f GetTexturePivot(FastPropertyName name);

    /// The saved properties and the runtime sheet become copies of the other's; the queue follows this
    /// material's own shader unless a script set it.
    void CopyPropertiesFromMaterial(Material& other);

    const FenraPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    FenraPropertySheet& GetWritableSavedProperties() { return m_SavedProperties; }
    /// Built when there is none.
    Tintforge::PropertySheet& GetProperties();
    /// Null until first use.
    const Tintforge::PropertySheet* GetPropertiesIfBuilt() const { return m_Properties.get(); }
    bool HasPropertySheet() const { return m_Properties != nullptr; }

    // [SECTION] Queue and owner

    /// Builds the runtime sheet first (so a shader-derived queue is current); bit 31 dropped.
    int32_t GetRenderQueue();
    /// As a script sets it: the value stays across shader changes.
    void SetScriptRenderQueue(int32_t queue);
    bool HasScriptRenderQueue() const
    {
        return (static_cast<uint32_t>(m_ShaderLink.renderQueue) & kScriptQueueBit) != 0;
    }
    /// The stored word, bit 31 included.
    int32_t GetRawRenderQueue() const { return m_ShaderLink.renderQueue; }
    int32_t GetOwner() const { return m_Owner; }

    // [SECTION] Passes

    /// Of the first subshader of the shader's parsed form.
    int GetPassCount();
    /// Applies a pass of the first subshader with the runtime sheet; the channels to feed, or null (grab pass,
    /// a pass that cannot run, an index out of range).
    const Tintforge::ChannelBindings* SetPass(int passIndex);
    /// The same for a subshader a render loop chose of a shader of its choice (a replacement shader).
    const Tintforge::ChannelBindings* SetPassWithShader(int passIndex, Shader* shader, int subShaderIndex);

private:
    void BuildPropertiesIfNeeded()
    {
        if (m_Properties == nullptr)
            RebuildPropertySheet();
    }
    void RebuildPropertySheet();
    void DropPropertySheet();
    /// The referenced shader when it loads; no default.
    Shader* GetLoadableShader() const;

    PPtr<Shader> m_Shader;
    std::unique_ptr<Tintforge::PropertySheet> m_Properties;
    int32_t m_Owner = 0;
    FenraPropertySheet m_SavedProperties;
    /// Membership in the shader's list of users, and the render queue the shader keeps current through it.
    ShaderUserLink m_ShaderLink;
};

/// A shader made from source text and a material on it.
Material* CreateMaterialFromShaderText(const std::string& text, HideFlags hideFlags);
/// The material for empty material slots: made once per process, no shader (so it draws with the default one),
/// hide flags 13.
Material* GetMissingMaterial();

#pragma once
// Shader: a text asset whose text is shader source. Whenever the text arrives (loading, a script, the built-in
// resources) it is compiled into a Tintforge::IntShader and prepared for drawing. A shader that cannot be
// compiled, or has nothing that runs on this device, draws with the one shared default parsed shader: a single
// pass of constant magenta without culling.
//
// The shader answers what materials and render loops ask of it (its passes, which pass casts shadows, its render
// queue and LOD limit), keeps the links of the materials that draw with it so that a queue change reaches them,
// and shows the shaders it uses to the reference-remapping pass so that they stay loaded with it.
//
// Main thread, except construction and the after-read hook on the loading thread, which only let go of the
// default parsed shader; the main thread's AfterLoad parses.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tintforge
{
    class IntShader;
    class Pass;
    class PropertySheet;
} // namespace Tintforge
class ChannelAssigns;
class Shader;

/// A material's membership in its shader's list of users; the material embeds it. When the shader's selection
/// changes its queue, the shader writes the queue into every linked material whose queue a script did not set.
class ShaderUserLink
{
public:
    ShaderUserLink() = default;
    ~ShaderUserLink() { Unlink(); }
    ShaderUserLink(const ShaderUserLink&) = delete;
    ShaderUserLink& operator=(const ShaderUserLink&) = delete;

    /// Leaves the shader's list; nothing when not linked.
    void Unlink();
    bool IsLinked() const { return m_Shader != nullptr; }
    Shader* GetShader() const { return m_Shader; }

    /// Bit 31 set: a script chose the low 31 bits and they stay. Clear: the value follows the shader.
    int32_t renderQueue = 2000;
    static constexpr int32_t kSetByScript = static_cast<int32_t>(0x80000000u);

private:
    friend class Shader;
    Shader* m_Shader = nullptr;
};

class Shader : public TextAsset
{
    FENRA_OBJECT(Shader, TextAsset)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The first shader ever constructed starts the shader library and compiles the default parsed shader.
    Shader(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Deletes the parsed shader unless it is the default one, leaves the shader-name map when the shader is not
    /// stored in a file, and unlinks its materials.
    ~Shader() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            // Computed references, not stored: the shaders this one uses and its fallback. The remapper may read
            // them; what it writes back does not reach the parsed shader.
            std::vector<PPtr<Shader>> used = GetUsedShaderReferences();
            transfer.Transfer(used, "usedScriptsPPtrHack");
            if (HasFallbackName())
            {
                PPtr<Shader> fallback = FindFallbackShader();
                transfer.Transfer(fallback, "m_Fallback");
            }
        }
    }

    // [SECTION] Text

    using TextAsset::SetScript;
    /// Stores the text, compiles it and sets it up; true when the result is not the default parsed shader.
    bool SetScript(const std::string& text) override;
    void AfterLoad(AfterLoadMode mode) override;
    /// On the loading thread: a shader still on the default lets go of it, and the main thread parses.
    void AfterLoadThreaded() override;
    /// The name written after "Shader" in the source, not the stored asset name.
    const char* GetName() const override { return m_ShaderName.c_str(); }
    std::string GetScriptClassName() const override { return m_ShaderName; }

    /// Compiles the text and installs the result (or the default parsed shader).
    void ParseAndSetup(const std::string& text);
    /// Selection per lighting path, queue and projector flag, then the shadow passes.
    void PostParseSetup();

    // [SECTION] Queries

    /// Null only while a parse is pending.
    Tintforge::IntShader* GetParsedShader() const { return m_ParsedShader; }
    bool IsSupported() const;
    bool NeedsParsing() const { return m_NeedsParsing; }
    /// Set while this shader's own text is being compiled; lookups then find nothing.
    bool IsBeingParsed() const { return m_BeingParsed; }
    Tintforge::Pass* GetShadowCasterPass() const { return m_ShadowCasterPass; }
    Tintforge::Pass* GetShadowCollectorPass() const { return m_ShadowCollectorPass; }
    /// The parsed shader's; 2000 while a parse is pending.
    int GetRenderQueue() const;
    int GetSubShaderCount() const;
    /// The number of passes that draw in a subshader; 0 outside the list.
    int GetPassCount(int subShader) const;
    /// Index of the first subshader whose tag `tag` has the value `value` (tag ids); -1 when none.
    int GetSubShaderWithTagValue(int tag, int value) const;
    /// The parsed shader's declared property defaults; null while a parse is pending.
    const Tintforge::PropertySheet* GetDefaultProperties() const;

    /// Applies a pass of a subshader with the sheet; the channels the renderer must feed, or null when the pass
    /// does not exist, grabs the screen or cannot run.
    const ChannelAssigns* SetPass(int subShader, int pass, const Tintforge::PropertySheet* sheet);

    // [SECTION] Materials and LOD

    void AddMaterialUser(ShaderUserLink& link);
    size_t GetMaterialUserCount() const { return m_MaterialUsers.size(); }

    /// The parsed shader's own limit; -1 follows the global one.
    int GetMaximumLOD() const;
    void SetMaximumLOD(int lod);
    static int GetGlobalMaximumLOD();
    /// Every loaded shader selects again and passes its queue to its materials.
    static void SetGlobalMaximumLOD(int lod);

    // [SECTION] The whole set of shaders

    /// The default shader object (hide flags 13), made on the first call.
    static Shader* GetDefault();
    /// Whether the shader holds the one default parsed shader.
    static bool IsDefaultParsedShader(const Tintforge::IntShader* parsed);
    static void DeleteAllParsedShaders();
    static void ReparseAllShaders();
    /// Drops every parsed shader and parses all again: the device does this when it reloads its resources.
    static void ReloadAllShaders();
    /// Engine shutdown: deletes the default parsed shader and shuts the shader library down.
    static void ShutdownShaders();
    /// How deep compiles are nested now (a "UsePass" or "Fallback" lookup may parse another shader).
    static int GetParseDepth();

    /// The built-in source of the default parsed shader.
    static const char* const kDefaultShaderSource;

private:
    friend class ShaderUserLink;
    void DeleteOwnParsedShader();
    void FindShadowPasses();
    void PassQueueToMaterials();
    bool HasFallbackName() const;
    Shader* FindFallbackShader() const;
    std::vector<PPtr<Shader>> GetUsedShaderReferences() const;

    Tintforge::IntShader* m_ParsedShader = nullptr;
    Tintforge::Pass* m_ShadowCasterPass = nullptr;
    Tintforge::Pass* m_ShadowCollectorPass = nullptr;
    std::vector<ShaderUserLink*> m_MaterialUsers;
    std::string m_ShaderName;
    bool m_NeedsParsing = false;
    bool m_BeingParsed = false;
};

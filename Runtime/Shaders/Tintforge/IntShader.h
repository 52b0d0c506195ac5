#pragma once
// The runtime form of one compiled shader: its subshaders (alternative ways to draw, each with its passes, tags
// and LOD), the defaults of its properties, and what it uses of other shaders. After every compile and every LOD
// change the shader picks, for each lighting path, the subshader the render loops draw with, and reads its render
// queue and projector flag from the first subshader's tags.
//
// Subshaders own one reference of each of their passes; fallback copies and "UsePass" share passes with the
// shader that built them. Main thread only.

#include "Runtime/Shaders/Tintforge/ChannelBindings.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tintforge
{
    class Pass;
    class PropertySheet;

    /// Lighting paths, with their bit in a subshader's lighting-path mask.
    namespace LightingPath
    {
        constexpr int Vertex = 0;
        constexpr int VertexLightmapped = 1;
        constexpr int Forward = 2;
        constexpr int Deferred = 3;
        constexpr int Count = 4;

        constexpr int Bit(int path)
        {
            return 1 << path;
        }
    } // namespace LightingPath

    class SubShader
    {
    public:
        SubShader() = default;
        /// Releases one reference of every pass.
        ~SubShader();
        SubShader(const SubShader&) = delete;
        SubShader& operator=(const SubShader&) = delete;

        /// Shares the passes (one more reference each) and copies tags, channels and LOD; the pass count is the
        /// list's length and the lighting-path mask and forward-add flags start cleared.
        std::unique_ptr<SubShader> Clone() const;

        /// Takes over one reference of the pass; the count grows by one.
        void AppendPass(Pass* pass);
        /// The pass goes first and gains a reference; the count grows by one.
        void InsertPassAtFront(Pass* pass);
        /// Appends to target, in order, every pass of this subshader whose name equals `name` exactly, each with
        /// one more reference. Returns how many were appended.
        int AppendPassesNamed(const std::string& name, SubShader& target) const;

        /// Whether the subshader can run with the sheet. A shadow pass that cannot run stays but stops counting;
        /// a "VertexLMRGBM" pass that cannot run is removed; any other such pass makes the subshader unusable.
        bool ValidatePasses(const PropertySheet* sheet);
        /// The lighting-path mask and forward-add flags from the passes' light modes.
        void ComputeLightingPaths();
        /// The merge of the passes' channel needs.
        void ComputeChannels(const PropertySheet* sheet);

        const std::vector<Pass*>& GetPasses() const { return m_Passes; }
        Pass* GetPass(int index) const { return m_Passes[static_cast<size_t>(index)]; }
        /// The passes that count for drawing; shadow passes that cannot run are in the list but not counted.
        int GetPassCount() const { return m_PassCount; }
        ShaderTagMap& GetTags() { return m_Tags; }
        const ShaderTagMap& GetTags() const { return m_Tags; }
        const ChannelBindings& GetChannels() const { return m_Channels; }
        int GetLOD() const { return m_LOD; }
        void SetLOD(int lod) { m_LOD = lod; }
        int GetLightingPathMask() const { return m_LightingPathMask; }
        bool HasForwardAdd() const { return m_HasForwardAdd; }
        bool HasForwardAddShadows() const { return m_ForwardAddShadows; }
        bool HasOnlyShadowPasses() const { return m_OnlyShadowPasses; }

    private:
        std::vector<Pass*> m_Passes;
        int m_PassCount = 0;
        ShaderTagMap m_Tags;
        ChannelBindings m_Channels;
        int m_LOD = 0;
        int m_LightingPathMask = 0;
        bool m_HasForwardAdd = false;
        bool m_ForwardAddShadows = false;
        bool m_OnlyShadowPasses = false;
    };

    /// Finds a shader by name for "Fallback", "UsePass" and "Dependency": its parsed form (parsing it first when
    /// it must) and its instance ID; null and 0 when there is none.
    using ShaderLookupFunction = class IntShader* (*)(const std::string& name, int32_t& instanceID);
    /// Null finds nothing, which is what a compile without an installed lookup sees.
    void SetShaderLookupFunction(ShaderLookupFunction function);
    IntShader* LookupShaderForParser(const std::string& name, int32_t& instanceID);

    class IntShader
    {
    public:
        using SubShaders = std::vector<std::unique_ptr<SubShader>>;
        /// (dependency name, shader name).
        using Dependencies = std::vector<std::pair<std::string, std::string>>;

        IntShader();
        ~IntShader();
        IntShader(const IntShader&) = delete;
        IntShader& operator=(const IntShader&) = delete;

        /// Selection per lighting path, render queue and projector flag.
        void PostParse();
        /// Stores a different value and selects again; the same value changes nothing.
        void SetMaximumLOD(int lod);
        int GetMaximumLOD() const { return m_MaximumLOD; }

        /// The value id of a tag, -1 when absent: of the first subshader only, or else of the first subshader
        /// that has it.
        int GetTag(int tagId, bool currentSubShaderOnly) const;

        /// Appends copies of the fallback shader's subshaders; `shaderName` names this shader in the message
        /// printed when the fallback is missing.
        void AddFallback(const std::string& shaderName);
        /// Records the dependencies, then drops the subshaders that cannot run and computes the channels of
        /// the rest.
        void ResolveDependencies(const std::string& shaderName);

        SubShaders& GetSubShaders() { return m_SubShaders; }
        const SubShaders& GetSubShaders() const { return m_SubShaders; }
        int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
        SubShader& GetSubShader(int index) const { return *m_SubShaders[static_cast<size_t>(index)]; }
        /// The subshader drawn on a lighting path, -1 for none.
        int GetBestSubShader(int path) const { return m_Best[path]; }
        int GetRenderQueue() const { return m_RenderQueue; }
        bool GetIgnoreProjector() const { return m_IgnoreProjector; }

        PropertySheet* GetDefaultProperties() const { return m_DefaultProperties.get(); }
        void SetDefaultProperties(std::unique_ptr<PropertySheet> sheet);
        const std::string& GetFallbackName() const { return m_FallbackName; }
        void SetFallbackName(std::string name) { m_FallbackName = std::move(name); }
        Dependencies& GetDependencies() { return m_Dependencies; }
        const Dependencies& GetDependencies() const { return m_Dependencies; }
        /// Instance IDs of the shaders this one uses, in the order it met them.
        const std::vector<int32_t>& GetUsedShaders() const { return m_UsedShaders; }
        void AddUsedShader(int32_t instanceID);

    private:
        SubShaders m_SubShaders;
        int m_Best[LightingPath::Count] = {-1, -1, -1, -1};
        int m_RenderQueue = 2000;
        int m_MaximumLOD = -1;
        bool m_IgnoreProjector = false;
        std::unique_ptr<PropertySheet> m_DefaultProperties;
        std::string m_FallbackName;
        Dependencies m_Dependencies;
        std::vector<int32_t> m_UsedShaders;
    };

    /// "Transparent+1" and friends: a queue name (any case) alone or followed by a signed offset.
    bool ParseQueueName(const std::string& text, int& queue);
} // namespace Tintforge

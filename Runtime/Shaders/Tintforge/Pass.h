#pragma once
// One drawing step of a subshader. A normal pass is a state block, up to eight fixed-function texture stages,
// optional vertex and fragment program sets and the vertex channels it reads; a grab pass copies the screen into
// a pooled render texture and publishes it as a global texture (GrabPass.h). Tags name the pass's light mode and
// the render options it requires.
//
// Passes are shared by reference count between the subshader that built them and every subshader that uses them
// ("UsePass", fallback copies). The texture combiners are the device's, made by the first support check and kept
// until the pass goes. Main thread only.

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/ChannelBindings.h"
#include "Runtime/Shaders/Tintforge/ShaderState.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"
#include "Runtime/Shaders/Tintforge/TextureStage.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextureCombiners;

namespace Tintforge
{
    class PropertySheet;

    enum class PassKind : int
    {
        Normal = 0,
        /// Never built; cannot run.
        Unusable = 1,
        Grab = 2,
    };

    /// Light modes of the "LightMode" tag, by code.
    namespace LightMode
    {
        constexpr int Always = 0;
        constexpr int Vertex = 1;
        constexpr int VertexLM = 2;
        constexpr int VertexLMRGBM = 3;
        constexpr int ForwardBase = 4;
        constexpr int ForwardAdd = 5;
        constexpr int PrepassBase = 6;
        constexpr int PrepassFinal = 7;
        constexpr int ShadowCaster = 8;
        constexpr int ShadowCollector = 9;
        constexpr int Count = 10;
    } // namespace LightMode

    /// The tag value of a light mode ("ALWAYS" ... "SHADOWCOLLECTOR"); "" outside the codes.
    const char* GetLightModeName(int lightMode);

    /// Bits of the render options a pass requires ("RequireOptions" tag).
    namespace PassOption
    {
        constexpr int SoftVegetation = 1 << 0;
    } // namespace PassOption

    constexpr int kMaxPassTextureStages = 8;

    class Pass
    {
    public:
        /// Reference count 1, default state, no stages.
        explicit Pass(PassKind kind);
        Pass(const Pass&) = delete;
        Pass& operator=(const Pass&) = delete;

        void Retain() { ++m_ReferenceCount; }
        /// The last release deletes the pass and the device's combiners.
        void Release();
        int GetReferenceCount() const { return m_ReferenceCount; }

        PassKind GetKind() const { return m_Kind; }
        ShaderState& GetState() { return m_State; }
        const ShaderState& GetState() const { return m_State; }
        ChannelBindings& GetChannels() { return m_Channels; }
        const ChannelBindings& GetChannels() const { return m_Channels; }

        /// Replaces the stages (at most eight are kept); combiners made for the old ones are deleted.
        void SetTextureStages(const std::vector<TextureStage>& stages);
        int GetStageCount() const { return static_cast<int>(m_Stages.size()); }
        const TextureStage* GetStages() const { return m_Stages.data(); }
        /// Null until a support check made them, or when the device could not.
        TextureCombiners* GetCombiners() const { return m_Combiners; }

        /// Upper case, for "UsePass".
        const std::string& GetName() const { return m_Name; }
        void SetName(const std::string& name) { m_Name = name; }
        ShaderTagMap& GetTags() { return m_Tags; }
        const ShaderTagMap& GetTags() const { return m_Tags; }
        /// The texture a grab pass fills; invalid means the global "_GrabTexture".
        FastPropertyName GetGrabTextureName() const { return m_GrabTextureName; }
        void SetGrabTextureName(FastPropertyName name) { m_GrabTextureName = name; }

        /// Light mode and required options from the tags; returns the light mode. An unknown light mode is
        /// reported and counts as "ALWAYS"; without a tag the mode is "VERTEX" when lit, else "ALWAYS".
        int ParseTags();
        int GetLightMode() const { return m_LightModeAndOptions >> 16; }
        int GetRequiredOptions() const { return m_LightModeAndOptions & 0xFFFF; }
        /// Light mode x 65536 + option bits.
        int GetLightModeAndOptions() const { return m_LightModeAndOptions; }

        /// Whether the pass can run on this device with the sheet's textures. The first check of a normal pass
        /// makes its texture combiners.
        bool IsSupported(const PropertySheet* sheet);
        /// The pass's channel needs (derived from its state and stages unless a binding block wrote them),
        /// merged into the subshader's table.
        void ComputeChannels(const PropertySheet* sheet, ChannelBindings& subShaderChannels);

    private:
        ~Pass();
        void DeleteCombiners();

        int m_ReferenceCount = 1;
        ShaderState m_State;
        ChannelBindings m_Channels;
        PassKind m_Kind;
        std::vector<TextureStage> m_Stages;
        TextureCombiners* m_Combiners = nullptr;
        std::string m_Name;
        int m_LightModeAndOptions = 0;
        ShaderTagMap m_Tags;
        FastPropertyName m_GrabTextureName;
    };

    /// Hands the pass to the device with the material's sheet and returns the channels the renderer must feed;
    /// null for a grab pass (which grabs instead) and for a pass that cannot run.
    const ChannelBindings* ApplyPass(Pass& pass, const PropertySheet* sheet);
} // namespace Tintforge

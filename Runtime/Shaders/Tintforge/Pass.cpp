/*
 * Prepares a pass for drawing and hands it to the device. The state, stages and tags are filled in
 * first; ParseTags then packs the light mode and options, IsSupported has the device build texture
 * combiners from the stages, and ComputeChannels works out which mesh data the pass reads.
 * ApplyPass finally sets the state and those combiners and returns the channels. The combiners
 * depend on the stage array, so replacing the stages discards them and another support check has
 * to rebuild them.
 */
#include "Runtime/Shaders/Tintforge/Pass.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/Tintforge/GrabPass.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Utilities/Log.h"

#include <strings.h>

namespace Tintforge
{
    namespace
    {
        // Indexed by light mode code, so the order must follow the LightMode constants. ParseTags
        // compares against every entry, and a missing one would be a null pointer there.
        const char* const kLightModeNames[LightMode::Count] = {
            "ALWAYS",     "VERTEX",      "VERTEXLM",     "VERTEXLMRGBM", "FORWARDBASE",
            "FORWARDADD", "PREPASSBASE", "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR",
        };

        std::string ToUpper(std::string text)
        {
            for (char& c : text)
            {
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            }
            return text;
        }

        /// The value of a tag, or null when the pass has none.
        const std::string* FindTag(const ShaderTagMap& tags, const char* key)
        {
            // Tag values are stored as ids too, so the value found has to be turned back into
            // text.
            const auto found = tags.find(ShaderTags::GetTagId(key));
            return found != tags.end() ? &ShaderTags::GetTagName(found->second) : nullptr;
        }

        /// What a unit needs of the mesh for its texture-coordinate generation mode: normals for the
        /// reflection-like modes, nothing for object-linear coordinates, its own texture coordinates otherwise.
        void AddTexGenNeeds(ChannelBindings& channels, int texGen, int unit)
        {
            switch (texGen)
            {
                case static_cast<int>(TexGenMode::SphereMap):
                case static_cast<int>(TexGenMode::CubeReflect):
                case static_cast<int>(TexGenMode::CubeNormal):
                    channels.Bind(ShaderChannel::Normal, VertexComponent::Normal);
                    break;
                case static_cast<int>(TexGenMode::Object):
                    break;
                default:
                    // Stages stop at eight, but a fragment program's texture list may be longer;
                    // without this check the cast would run past the last coordinate target. Unit
                    // 3 gives TexCoord0 + 3, still fed from the mesh's first coordinate set.
                    if (unit < kMaxPassTextureStages)
                        channels.Bind(
                            ShaderChannel::TexCoord0,
                            static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + unit));
                    break;
            }
        }

        int TexGenOf(const PropertySheet* sheet, int32_t name)
        {
            int dimension = -1;
            int texGen = -1;
            PropertySheet::GetTexEnvDimensionAndTexGen(sheet, name, dimension, texGen);
            return texGen;
        }
    } // namespace

    const char* GetLightModeName(int lightMode)
    {
        return lightMode >= 0 && lightMode < LightMode::Count ? kLightModeNames[lightMode] : "";
    }

    Pass::Pass(PassKind kind) : m_Kind(kind) {}

    Pass::~Pass()
    {
        DeleteCombiners();
    }

    void Pass::Release()
    {
        // The count is not atomic, and the pass may be gone on return, so a caller must not touch
        // it after giving up its reference.
        if (--m_ReferenceCount == 0)
            delete this;
    }

    void Pass::DeleteCombiners()
    {
        if (m_Combiners == nullptr)
            return;
        // Combiners are freed through the device while there is one; at shutdown the pass may
        // outlive it and then deletes them directly.
        if (GfxDevice* device = GetGfxDevicePointer())
            device->DeleteTextureCombiners(m_Combiners);
        else
            delete m_Combiners;
        // Null makes the next IsSupported build new combiners and keeps the destructor from
        // freeing these again.
        m_Combiners = nullptr;
    }

    void Pass::SetTextureStages(const std::vector<TextureStage>& stages)
    {
        // The combiners point into the stage array.
        DeleteCombiners();
        // The size test comes before the addition because begin() + 8 would be out of range for a
        // shorter list. Of ten stages, the first eight stay.
        m_Stages.assign(stages.begin(),
                        stages.size() > kMaxPassTextureStages ? stages.begin() + kMaxPassTextureStages : stages.end());
    }

    int Pass::ParseTags()
    {
        int lightMode = LightMode::Always;
        if (const std::string* value = FindTag(m_Tags, "LIGHTMODE"))
        {
            bool matched = false;
            for (int mode = 0; mode < LightMode::Count && !matched; ++mode)
            {
                if (strcasecmp(value->c_str(), kLightModeNames[mode]) == 0)
                {
                    lightMode = mode;
                    matched = true;
                }
            }
            // The mode is still Always here, even for a lit pass: lighting decides only when the
            // tag is absent.
            if (!matched)
                FENRA_LOG_AT(LogMode::Error, "External/tintforge/Library/pass", 446, "Invalid lightMode: " + *value, 0);
        }
        else if (m_State.lighting)
        {
            lightMode = LightMode::Vertex;
        }

        int options = 0;
        if (const std::string* value = FindTag(m_Tags, "REQUIREOPTIONS"))
        {
            // A substring test, so the option is also found in a value that lists several.
            if (ToUpper(*value).find("SOFTVEGETATION") != std::string::npos)
                options |= PassOption::SoftVegetation;
        }
        // ForwardAdd with soft vegetation gives 5 * 65536 + 1 = 327681; shifting right by 16
        // returns 5 and the low 16 bits return 1. Option bits must therefore stay below 65536.
        m_LightModeAndOptions = lightMode * 65536 + options;
        return lightMode;
    }

    bool Pass::IsSupported(const PropertySheet* sheet)
    {
        if (m_Kind == PassKind::Grab)
            return RenderTexture::IsEnabled() && gGraphicsCaps.npotLevel > 0;
        if (m_Kind != PassKind::Normal)
            return false;
        if (!m_State.CanRun())
            return false;
        // Existing combiners settle the answer without looking at the sheet again. A failed
        // creation leaves null, so the next check tries once more.
        if (m_Combiners != nullptr)
            return true;
        GfxDevice* device = GetGfxDevicePointer();
        if (device == nullptr)
            return false;
        // Vertex colour can come from lighting, a vertex program, a bound colour channel or colour
        // material. The last is tested by itself because ComputeChannels, which binds the colour
        // channel for it, may not have run yet.
        const bool perVertexColor = m_State.lighting || m_State.HasVertexPrograms() ||
                                    m_Channels.GetSourceForTarget(VertexComponent::Color) != ShaderChannel::None ||
                                    m_State.colorMaterial != 0;
        m_Combiners = device->CreateTextureCombiners(GetStageCount(), m_Stages.data(), sheet, perVertexColor,
                                                     m_State.separateSpecular);
        return m_Combiners != nullptr;
    }

    void Pass::ComputeChannels(const PropertySheet* sheet, ChannelBindings& subShaderChannels)
    {
        // Derived channels fill the map as well, so a second call takes this branch and does not
        // derive them again.
        if (m_Channels.GetTargetMap() != 0)
        {
            // A binding block wrote the channels. "TexCoord" stands for every unit that reads plain coordinates;
            // with a vertex program it means nothing.
            bool feedsUnits = true;
            if (!m_State.HasVertexPrograms())
            {
                const ShaderChannel source = m_Channels.GetSourceForTarget(VertexComponent::TexCoord);
                if (source == ShaderChannel::None)
                {
                    feedsUnits = false;
                }
                else
                {
                    for (int i = 0; i < GetStageCount(); ++i)
                    {
                        const TexEnv* env = sheet != nullptr ? sheet->GetTexEnv(m_Stages[i].texture) : nullptr;
                        // With plain coordinates on stages 0 and 2 and a sphere map on stage 1,
                        // the source is bound to TexCoord0 and TexCoord0 + 2 only.
                        if (env != nullptr && env->GetTexGen() == 0)
                            m_Channels.Bind(
                                source, static_cast<VertexComponent>(static_cast<int>(VertexComponent::TexCoord0) + i));
                    }
                }
            }
            // Must happen before the merge below, or the placeholder target would reach the
            // subshader's table.
            if (feedsUnits)
                m_Channels.Unbind(VertexComponent::TexCoord);
        }
        else
        {
            m_Channels.Bind(ShaderChannel::Vertex, VertexComponent::Vertex);
            if (m_State.lighting)
                m_Channels.Bind(ShaderChannel::Normal, VertexComponent::Normal);
            if (m_State.colorMaterial != 0)
                m_Channels.Bind(ShaderChannel::Color, VertexComponent::Color);
            for (int i = 0; i < GetStageCount(); ++i)
                AddTexGenNeeds(m_Channels, TexGenOf(sheet, m_Stages[i].texture.index), i);
            ProgramSet* fragment = m_State.GetProgramSet(ProgramSlot::Fragment);
            // Without a vertex program, coordinates come from the fixed-function vertex stage, so
            // the textures the fragment programs sample determine what the mesh must supply.
            if (fragment != nullptr && !m_State.HasVertexPrograms())
            {
                // Needs are gathered over all programs of the set, so the channels suffice
                // whichever of them is used.
                for (int p = 0; p < fragment->GetProgramCount(); ++p)
                {
                    const GpuProgramParameters* params = fragment->GetProgram(p)->GetParams();
                    if (params == nullptr)
                        continue;
                    const auto& textures = params->GetTextureParams();
                    // The position in the parameter list serves as the unit number.
                    for (size_t i = 0; i < textures.size(); ++i)
                        AddTexGenNeeds(m_Channels, TexGenOf(sheet, textures[i].property), static_cast<int>(i));
                }
            }
        }
        subShaderChannels.Merge(m_Channels);
    }

    const ChannelBindings* ApplyPass(Pass& pass, const PropertySheet* sheet)
    {
        GfxDevice* device = GetGfxDevicePointer();
        if (device == nullptr)
            return nullptr;
        switch (pass.GetKind())
        {
            case PassKind::Grab:
                ApplyGrabPass(pass);
                return nullptr;
            case PassKind::Normal:
                break;
            default:
                return nullptr;
        }
        // The state goes first, so the shader check below sees the device as this pass has set it.
        pass.GetState().Apply(sheet);
        // Without combiners (the device could not make them) no stage is bound: such a pass is only ever kept
        // for shadows, which draw without textures.
        if (!device->IsShaderActive() && pass.GetCombiners() != nullptr)
            device->SetTextureCombiners(pass.GetCombiners(), sheet);
        // Points into the pass, so it is valid only while the pass lives.
        return &pass.GetChannels();
    }
} // namespace Tintforge

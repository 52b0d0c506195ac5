/*
 * Judges whether the device can draw a pass's fixed-function state, and hands that state to the
 * device for a draw. Literals and property references stay unresolved in the state and are read
 * through the sheet given to Apply, so one state can serve different sheets. The program slots
 * hold counted references, taken in SetProgramSet and given back there or in the destructor. A
 * file-wide function pointer supplies the scene's fog mode, asked for at each Apply of a state
 * whose own mode is -1.
 */
#include "Runtime/Shaders/Tintforge/ShaderState.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

namespace Tintforge
{
    namespace
    {
        int NoSceneFog()
        {
            return 0;
        }

        SceneFogModeFunction s_SceneFogMode = &NoSceneFog;

        ColorRGBAf ResolveColor(const VectorRef& value, const PropertySheet* sheet)
        {
            const Vector4f v = ResolveVector(value, sheet);
            return ColorRGBAf(v.x, v.y, v.z, v.w);
        }
    } // namespace

    void SetSceneFogModeFunction(SceneFogModeFunction function)
    {
        // Null puts NoSceneFog back, so the pointer is never null and GetSceneFogMode calls it
        // without a test.
        s_SceneFogMode = function != nullptr ? function : &NoSceneFog;
    }

    SceneFogModeFunction GetSceneFogModeFunction()
    {
        return s_SceneFogMode;
    }

    int GetSceneFogMode()
    {
        return s_SceneFogMode();
    }

    ShaderState::~ShaderState()
    {
        for (ProgramSet*& set : programs)
        {
            if (set != nullptr)
                set->Release();
            set = nullptr;
        }
    }

    void ShaderState::SetProgramSet(int slot, ProgramSet* set)
    {
        if (slot < 0 || slot >= ProgramSlot::Count)
            return;
        // Retain comes before Release: when the slot already holds this same set, releasing first
        // could drop its last reference.
        if (set != nullptr)
            set->Retain();
        if (programs[slot] != nullptr)
            programs[slot]->Release();
        programs[slot] = set;
    }

    bool ShaderState::CanRun() const
    {
        if (hasUnusableProgram)
            return false;
        // A state without a blend object is judged by a default-constructed GfxBlendState.
        const GfxBlendState blend = blendState != nullptr ? blendState->sourceState : GfxBlendState();
        // Only a factor that reads its own side's colour needs the capability: SrcColor as the
        // source factor does, SrcColor as the destination factor does not.
        const bool sourceReadsSource =
            blend.srcBlend == BlendMode::SrcColor || blend.srcBlend == BlendMode::OneMinusSrcColor;
        const bool destinationReadsDestination =
            blend.dstBlend == BlendMode::DstColor || blend.dstBlend == BlendMode::OneMinusDstColor;
        if ((sourceReadsSource || destinationReadsDestination) && !gGraphicsCaps.hasBlendFactorsInAllPositions)
            return false;
        if (gGraphicsCaps.hasSeparateAlphaBlend)
            return true;
        // Without separate alpha blending, both alpha factors must repeat the colour factors; one
        // differing pair is enough to refuse the state.
        return blend.srcBlendAlpha == blend.srcBlend && blend.dstBlendAlpha == blend.dstBlend;
    }

    void ShaderState::Apply(const PropertySheet* sheet) const
    {
        GfxDevice& device = GetGfxDevice();

        // The scene may answer 0 as well, so a state with mode -1 can still end in DisableFog.
        const int mode = fogMode == -1 ? GetSceneFogMode() : fogMode;
        if (mode != 0)
            device.EnableFog(static_cast<FogMode>(mode), ResolveColor(fogColor, sheet), ResolveFloat(fogStart, sheet),
                             ResolveFloat(fogEnd, sheet), ResolveFloat(fogDensity, sheet));
        else
            device.DisableFog();

        // One mask picks both variants, so vertex and fragment programs are chosen for the same
        // keywords. An empty slot passes a null program.
        const uint32_t keywords = GetGlobalShaderKeywords().GetMask();
        ProgramSet* vertexSet = programs[ProgramSlot::Vertex];
        ProgramSet* fragmentSet = programs[ProgramSlot::Fragment];
        GpuProgram* vertex = vertexSet != nullptr ? vertexSet->SelectVariant(keywords) : nullptr;
        GpuProgram* fragment = fragmentSet != nullptr ? fragmentSet->SelectVariant(keywords) : nullptr;
        device.SetShaders(vertex, fragment, sheet);

        device.SetFFLighting(lighting, separateSpecular, static_cast<ColorMaterialMode>(colorMaterial));
        if (lighting || vertexSet != nullptr)
            device.SetMaterial(ResolveColor(ambient, sheet), ResolveColor(diffuse, sheet),
                               ResolveColor(specular, sheet), ResolveColor(emission, sheet),
                               ResolveFloat(shininess, sheet));
        device.SetColor(ResolveColor(color, sheet));

        device.SetBlendState(blendState, ResolveFloat(alphaReference, sheet));
        device.SetDepthState(depthState);
        device.SetRasterState(rasterState);
    }
} // namespace Tintforge

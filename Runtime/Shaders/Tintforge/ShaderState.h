#pragma once
// The fixed-function state block of a pass: device state objects made once when the shader is compiled, values
// that are literals or material properties (resolved against the material's sheet at every apply), fog, lighting
// and the pass's program sets. Applying it hands everything to the device in one fixed order; the device skips
// what is already current. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/Tintforge/ParserProgram.h"
#include "Runtime/Shaders/Tintforge/ShaderPropertyRefs.h"

namespace Tintforge
{
    class PropertySheet;
    class ProgramSet;

    class ShaderState
    {
    public:
        ShaderState() = default;
        /// Releases the program sets.
        ~ShaderState();
        ShaderState(const ShaderState&) = delete;
        ShaderState& operator=(const ShaderState&) = delete;

        /// Holds one more reference of `set` (null empties the slot) and lets go of the one it had.
        void SetProgramSet(int slot, ProgramSet* set);
        ProgramSet* GetProgramSet(int slot) const { return programs[slot]; }
        bool HasVertexPrograms() const { return programs[ProgramSlot::Vertex] != nullptr; }
        bool HasFragmentPrograms() const { return programs[ProgramSlot::Fragment] != nullptr; }

        /// Whether the device can draw the state: no unusable program, blend factors the device allows where
        /// they stand, and separate alpha factors only on devices that have them.
        bool CanRun() const;

        /// Fog, programs, lighting, material (only when lit or with vertex programs), colour, blend, depth and
        /// raster state, in this order.
        void Apply(const PropertySheet* sheet) const;

        const DeviceBlendState* blendState = nullptr;
        const DeviceDepthState* depthState = nullptr;
        const DeviceRasterState* rasterState = nullptr;
        FloatRef alphaReference = FloatRef::Literal(0);
        FloatRef shininess = FloatRef::Literal(0);
        bool lighting = false;
        bool alphaToMask = false;
        VectorRef color = VectorRef::Literal(0, 0, 0, 1);
        VectorRef diffuse = VectorRef::Literal(0, 0, 0, 1);
        VectorRef ambient = VectorRef::Literal(0, 0, 0, 1);
        VectorRef specular = VectorRef::Literal(0, 0, 0, 1);
        VectorRef emission = VectorRef::Literal(0, 0, 0, 1);
        bool separateSpecular = false;
        FloatRef fogStart = FloatRef::Literal(0);
        FloatRef fogEnd = FloatRef::Literal(1);
        FloatRef fogDensity = FloatRef::Literal(1);
        VectorRef fogColor = VectorRef::Literal(0, 0, 0, 0);
        /// -1 the scene's fog mode, 0 off, 1 linear, 2 exp, 3 exp2.
        int fogMode = 0;
        /// 0 off, 1 emission, 2 ambient and diffuse.
        int colorMaterial = 0;
        /// One reference each; slot 0 is never filled.
        ProgramSet* programs[ProgramSlot::Count] = {};
        /// A program of the pass could not be made for this device.
        bool hasUnusableProgram = false;
    };

    /// The scene's fog mode (0 while fog is off), which states with fog mode -1 use. The scene's render settings
    /// install it; without them there is no fog.
    using SceneFogModeFunction = int (*)();
    void SetSceneFogModeFunction(SceneFogModeFunction function);
    SceneFogModeFunction GetSceneFogModeFunction();
    int GetSceneFogMode();
} // namespace Tintforge

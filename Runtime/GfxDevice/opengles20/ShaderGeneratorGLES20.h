#pragma once
// Programs that stand in for the fixed-function pipeline on OpenGL ES 2.0.
//
// The device condenses the fixed-function state of a draw (lighting with up to four lights, colour material,
// fog, alpha test, up to eight texture stages with their combiner words and texture-coordinate generation) into a
// FixedFunctionKey, and a GLSL vertex and fragment shader are written for it. Programs are cached by the whole
// key, vertex shaders by the part of the key they depend on and fragment shaders by theirs, so a state
// combination is generated once and a new mix of known parts only links. The caches live as long as the device.
// Main thread only.

#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include <cstdint>
#include <string>

struct FixedFunctionStateGLES20;

struct FixedFunctionKey
{
    static constexpr int kMaxUnits = 8;

    /// Per unit; all ones when unset.
    uint32_t colorCombiners[kMaxUnits];
    uint32_t alphaCombiners[kMaxUnits];
    /// The unit samples a cube map.
    uint8_t cubeFlags[kMaxUnits];
    /// TexGenMode per unit.
    int32_t texGenModes[kMaxUnits];
    int32_t unitCount;
    uint8_t lighting;
    uint8_t separateSpecular;
    uint8_t allLightsDirectional;
    /// With mixed light types raised to a multiple of 4.
    uint8_t lightCount;
    /// FogMode; 0 when fog is off or unset.
    uint8_t fogMode;
    /// CompareFunction; 0 when there is no test (off, unset or "always"). "Never" stays and discards every
    /// fragment.
    uint8_t alphaTest;
    /// The draw has no vertex colours: the constant colour stands in.
    uint8_t constantColor;
    uint8_t colorMaterialAmbientAndDiffuse;
    uint8_t colorMaterialEmission;
    /// Always 0.
    uint8_t reserved;

    FixedFunctionKey() { Reset(); }
    /// No units, no lighting, separate specular on, every combiner word all ones.
    void Reset();
};
static_assert(sizeof(FixedFunctionKey) == 120, "keys are compared as records of this size");

/// Fills the key from the device's recorded state.
void FillFixedFunctionKey(const FixedFunctionStateGLES20& state, FixedFunctionKey& key, FogMode fogMode);

std::string GenerateVertexShaderGLES20(const FixedFunctionKey& key);
std::string GenerateFragmentShaderGLES20(const FixedFunctionKey& key);

/// The program for a key, generated, compiled and linked on first request. A program that failed to compile or
/// link has name 0.
GLES20LinkedProgram& GetFixedFunctionProgram(const FixedFunctionKey& key);

/// How often each part was generated since start.
struct FixedFunctionGeneratorStats
{
    int vertexShaders = 0;
    int fragmentShaders = 0;
    int programs = 0;
};
FixedFunctionGeneratorStats GetFixedFunctionGeneratorStats();

/// Empties the three caches. With deleteNames the shaders and programs are deleted from the current context;
/// without, their names are only forgotten (the context that had them is gone).
void ClearFixedFunctionProgramsGLES20(bool deleteNames);

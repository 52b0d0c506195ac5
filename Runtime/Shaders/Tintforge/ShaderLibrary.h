#pragma once
// The shader library's global state: the global property sheet (values every material can read), the global
// maximum shader LOD, and one default texture environment per dimension code, which answers texture lookups that
// find nothing else. Start-up also connects the library to the graphics device's program getters
// (ShaderPropertyAccess.h). Main thread only.

#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Tintforge/ShaderPropertyRefs.h"

#include <cstdint>

namespace Tintforge
{
    class PropertySheet;
    class TexEnv;

    /// Once; a second call does nothing. Installs the program getters and the texture-stage routine the device
    /// calls.
    void InitializeShaderLibrary();
    /// Deletes the global sheet and the default environments, frees the property names, the tag names and the
    /// shader keywords, and disconnects the program getters and the texture-stage routine.
    void CleanupShaderLibrary();
    bool IsShaderLibraryInitialized();

    /// Null before start-up.
    PropertySheet* GetGlobalProperties();
    /// The default environment of a dimension code (0 to 5; anything else gives the "any" one). Starts the
    /// library when it has not started.
    TexEnv& GetDefaultTexEnv(int dimension);
    /// The environment of built-in texture `index` ("white" 0 ... "fenra_LightmapInd" 10) of the current device:
    /// a new device starts with environments that bind nothing. Null without a device or outside 0..10.
    TexEnv* GetBuiltinTexEnv(int index);

    /// A value written as literals or as property names, read through the program getters.
    float ResolveFloat(const FloatRef& value, const PropertySheet* sheet);
    Vector4f ResolveVector(const VectorRef& value, const PropertySheet* sheet);

    /// What a fixed-function texture stage binds on its unit: its texture property's environment for any
    /// dimension, with the stage's texture-matrix property (when it names one, not -1) written into it (the
    /// environment keeps it), prepared and handed to the device.
    void BindTextureStage(int unit, int32_t textureName, int32_t matrixName, const PropertySheet* sheet);

    int32_t GetGlobalMaximumShaderLOD();
    void SetGlobalMaximumShaderLOD(int32_t lod);
} // namespace Tintforge

/*
 * Maps shader parameter names to fixed indices and back through constant tables scanned from the
 * front. In the vector and matrix tables the alias names follow the values, and a parallel target
 * array turns an alias position into the index of the value it stands for. The finders share
 * FindName for the scan and, except for the device matrices, Report for the optional output.
 * Device matrix names have their own table, and a match there fills an entry of the caller's table
 * instead.
 */
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <cstring>

namespace
{
    // No aliases here: "gray" and "grey" are separate values, 3 and 4. The array takes its size
    // from the constant, so a missing name would leave a null entry that FindName would hand to
    // strcmp.
    const char* const s_TextureNames[kBuiltinTextureCount] = {
        "white",
        "black",
        "red",
        "gray",
        "grey",
        "grayscaleRamp",
        "greyscaleRamp",
        "bump",
        "lightmap",
        "fenra_Lightmap",
        "fenra_LightmapInd",
    };

    // Each position up to 90 is the index of a stored vector, so named ones have to match
    // BuiltinVector, as "_glesFFColor" does at 74. A name inserted in the middle would shift all
    // later ones.
    const char* const s_VectorNames[] = {
        "fenra_LightColor0",
        "fenra_LightColor1",
        "fenra_LightColor2",
        "fenra_LightColor3",
        "fenra_LightPosition0",
        "fenra_LightPosition1",
        "fenra_LightPosition2",
        "fenra_LightPosition3",
        "glstate_light0_spotDirection",
        "glstate_light1_spotDirection",
        "glstate_light2_spotDirection",
        "glstate_light3_spotDirection",
        "fenra_LightAtten0",
        "fenra_LightAtten1",
        "fenra_LightAtten2",
        "fenra_LightAtten3",
        "glstate_lightmodel_ambient",
        "_WorldSpaceLightPos0",
        "_LightColor0",
        "_WorldSpaceCameraPos",
        "_ProjectionParams",
        "_ScreenParams",
        "_ZBufferParams",
        "_LightPositionRange",
        "fenra_Ambient",
        "fenra_LightmapFade",
        "_ShadowOffsets0",
        "_ShadowOffsets1",
        "_ShadowOffsets2",
        "_ShadowOffsets3",
        "_LightShadowData",
        "fenra_LightShadowBias",
        "_LightSplitsNear",
        "_LightSplitsFar",
        "fenra_ShadowSplitSpheres0",
        "fenra_ShadowSplitSpheres1",
        "fenra_ShadowSplitSpheres2",
        "fenra_ShadowSplitSpheres3",
        "fenra_ShadowSplitSqRadii",
        "fenra_ShadowFadeCenterAndType",
        "fenra_Scale",
        "fenra_SHAr",
        "fenra_SHAg",
        "fenra_SHAb",
        "fenra_SHBr",
        "fenra_SHBg",
        "fenra_SHBb",
        "fenra_SHC",
        "_Time",
        "_SinTime",
        "_CosTime",
        "_PiTime",
        "fenra_4LightPosX0",
        "fenra_4LightPosY0",
        "fenra_4LightPosZ0",
        "fenra_4LightAtten0",
        "fenra_LightmapST",
        "fenra_FogStart",
        "fenra_FogEnd",
        "fenra_FogDensity",
        "fenra_FogColor",
        "white_TexelSize",
        "black_TexelSize",
        "red_TexelSize",
        "gray_TexelSize",
        "grey_TexelSize",
        "grayscaleRamp_TexelSize",
        "greyscaleRamp_TexelSize",
        "bump_TexelSize",
        "lightmap_TexelSize",
        "fenra_Lightmap_TexelSize",
        "fenra_LightmapInd_TexelSize",
        "_LightTextureB0_TexelSize",
        "_GUIClipTexture_TexelSize",
        "_glesFFColor",
        "_glesTextureEnvColor0",
        "_glesTextureEnvColor1",
        "_glesTextureEnvColor2",
        "_glesTextureEnvColor3",
        "_glesTextureEnvColor4",
        "_glesTextureEnvColor5",
        "_glesTextureEnvColor6",
        "_glesTextureEnvColor7",
        "_glesFrontMaterial.emission",
        "_glesFrontMaterial.ambient",
        "_glesFrontMaterial.diffuse",
        "_glesFrontMaterial.specular",
        "_glesFrontMaterial.shininess",
        "_glesAlphaTestReference",
        "_glesFogColor",
        "_glesFogParams",
        // Aliases from here on.
        "glstate_light0_diffuse",
        "glstate_light1_diffuse",
        "glstate_light2_diffuse",
        "glstate_light3_diffuse",
        "glstate_light0_position",
        "glstate_light1_position",
        "glstate_light2_position",
        "glstate_light3_position",
        "glstate_light0_attenuation",
        "glstate_light1_attenuation",
        "glstate_light2_attenuation",
        "glstate_light3_attenuation",
    };
    constexpr int kVectorCount = static_cast<int>(BuiltinVector::Count);
    constexpr int kVectorNameCount = sizeof(s_VectorNames) / sizeof(s_VectorNames[0]);
    // Holds the table at 91 values plus 12 aliases. It checks the count only, so two swapped names
    // would still compile.
    static_assert(kVectorNameCount == kVectorCount + 12);
    // Entry k belongs to the alias at 91 + k: "glstate_light0_attenuation" sits at 99, so entry 8
    // gives 12. Targets 8 to 11 don't occur because the spot directions have no alias.
    const int s_VectorAliasTargets[] = {0, 1, 2, 3, 4, 5, 6, 7, 12, 13, 14, 15};

    const char* const s_MatrixNames[] = {
        "_WorldToCamera",
        "_CameraToWorld",
        "_World2Shadow",
        "_World2Shadow1",
        "_World2Shadow2",
        "_World2Shadow3",
        "fenra_LightmapMatrix",
        "_Projector",
        "_ProjectorDistance",
        "_ProjectorClip",
        "_GUIClipTextureMatrix",
        "_LightMatrix0",
        // Aliases.
        "fenra_World2Shadow",
        "fenra_World2Shadow0",
        "fenra_World2Shadow1",
        "fenra_World2Shadow2",
        "fenra_World2Shadow3",
    };
    constexpr int kMatrixCount = static_cast<int>(BuiltinMatrix::Count);
    constexpr int kMatrixNameCount = sizeof(s_MatrixNames) / sizeof(s_MatrixNames[0]);
    static_assert(kMatrixNameCount == kMatrixCount + 5);
    // The first two aliases, without and with the 0, both stand for "_World2Shadow" at 2.
    const int s_MatrixAliasTargets[] = {2, 2, 3, 4, 5};

    // Kept in DeviceMatrix order, because FindDeviceMatrix uses the position to pick the table
    // entry.
    const char* const s_DeviceMatrixNames[] = {
        "glstate_matrix_mvp",
        "glstate_matrix_modelview0",
        "_Object2World",
        "glstate_matrix_projection",
        "_World2Object",
        "glstate_matrix_transpose_modelview0",
        "glstate_matrix_invtrans_modelview0",
        "glstate_matrix_texture0",
        "glstate_matrix_texture1",
        "glstate_matrix_texture2",
        "glstate_matrix_texture3",
        "glstate_matrix_texture4",
        "glstate_matrix_texture5",
        "glstate_matrix_texture6",
        "glstate_matrix_texture7",
        "_glesNormalMatrix",
    };
    constexpr int kDeviceMatrixCount = static_cast<int>(DeviceMatrix::Count);
    static_assert(sizeof(s_DeviceMatrixNames) / sizeof(s_DeviceMatrixNames[0]) == kDeviceMatrixCount);

    int FindName(const char* const* names, int count, const char* name)
    {
        // strcmp needs a real string, so a null name counts as not found.
        if (name == nullptr)
            return -1;
        for (int i = 0; i < count; ++i)
        {
            if (std::strcmp(names[i], name) == 0)
                return i;
        }
        return -1;
    }

    // Both ends are checked, so a caller can walk the indices upwards until it gets null.
    const char* NameAt(const char* const* names, int count, int index)
    {
        return index >= 0 && index < count ? names[index] : nullptr;
    }

    // Leaves outIndex untouched on failure, so a caller's preset value survives a miss.
    bool Report(int index, int* outIndex)
    {
        if (index < 0)
            return false;
        if (outIndex != nullptr)
            *outIndex = index;
        return true;
    }
} // namespace

const char* GetBuiltinTextureName(int index)
{
    return NameAt(s_TextureNames, kBuiltinTextureCount, index);
}

// Positions 91 to 102 give alias text, and looking that text up returns a different index: 95 is
// "glstate_light0_position", which FindBuiltinVector resolves to 4.
const char* GetBuiltinVectorName(int index)
{
    return NameAt(s_VectorNames, kVectorNameCount, index);
}

const char* GetBuiltinMatrixName(int index)
{
    return NameAt(s_MatrixNames, kMatrixNameCount, index);
}

const char* GetDeviceMatrixName(int index)
{
    return NameAt(s_DeviceMatrixNames, kDeviceMatrixCount, index);
}

// Counts the 103 names and not the 91 values, so it isn't a bound for indexing stored vectors.
int GetBuiltinVectorNameCount()
{
    return kVectorNameCount;
}

int GetBuiltinMatrixNameCount()
{
    return kMatrixNameCount;
}

bool FindBuiltinTexture(const char* name, int* outIndex)
{
    return Report(FindName(s_TextureNames, kBuiltinTextureCount, name), outIndex);
}

bool FindBuiltinVector(const char* name, int* outIndex)
{
    int index = FindName(s_VectorNames, kVectorNameCount, name);
    // A miss is -1 and skips this branch, leaving Report to turn it into false.
    if (index >= kVectorCount)
        index = s_VectorAliasTargets[index - kVectorCount];
    return Report(index, outIndex);
}

bool FindBuiltinMatrix(const char* name, int* outIndex)
{
    int index = FindName(s_MatrixNames, kMatrixNameCount, name);
    // Position 16, "fenra_World2Shadow3", uses entry 4 of the targets, which is 5.
    if (index >= kMatrixCount)
        index = s_MatrixAliasTargets[index - kMatrixCount];
    return Report(index, outIndex);
}

// A miss leaves the table as it was, and a repeated name overwrites its earlier entry. The record
// of uploaded values is not touched in either case.
bool FindDeviceMatrix(DeviceMatrixParamTable& table, const char* name, int location, int rows, int columns)
{
    const int index = FindName(s_DeviceMatrixNames, kDeviceMatrixCount, name);
    if (index < 0)
        return false;
    DeviceMatrixParam& param = table.params[index];
    // The casts narrow, so the location has to fit 16 signed bits, and rows and columns 8 unsigned
    // bits each.
    param.location = static_cast<int16_t>(location);
    param.rows = static_cast<uint8_t>(rows);
    param.columns = static_cast<uint8_t>(columns);
    return true;
}

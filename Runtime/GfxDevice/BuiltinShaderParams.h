#pragma once
// Names of the values the engine supplies to shaders, in their fixed order. The order is the storage order of
// the device's built-in values and the numbering generated programs use, so indices never change.
//
// Lookups are exact and case-sensitive, in table order; the first match wins. Alias names resolve to the index
// of the value they stand for.

#include <cstdint>

enum class BuiltinVector : int
{
    LightColor0 = 0,         // 0..3: colour times intensity of light i
    LightPosition0 = 4,      // 4..7: eye-space position (w 0 for directional lights)
    LightSpotDirection0 = 8, // 8..11
    LightAtten0 = 12,        // 12..15
    LightModelAmbient = 16,
    Scale = 40,
    FFColor = 74,
    FFTextureEnvColor0 = 75, // 75..82
    FFMaterialEmission = 83,
    FFMaterialAmbient = 84,
    FFMaterialDiffuse = 85,
    FFMaterialSpecular = 86,
    FFMaterialShininess = 87,
    FFAlphaTestReference = 88,
    FFFogColor = 89,
    FFFogParams = 90,
    Count = 91
};

enum class BuiltinMatrix : int
{
    WorldToCamera = 0,
    CameraToWorld = 1,
    World2Shadow = 2,
    LightMatrix0 = 11,
    Count = 12
};

constexpr int kBuiltinTextureCount = 11;

/// The matrices the device computes for every GLSL program and uploads itself.
enum class DeviceMatrix : int
{
    MVP = 0,
    ModelView = 1,
    Object2World = 2,
    Projection = 3,
    World2Object = 4,
    TransposeModelView = 5,
    InverseTransposeModelView = 6,
    Texture0 = 7, // 7..14
    NormalMatrix = 15,
    Count = 16
};

/// Where one program keeps each device matrix: a uniform location (-1 when the program does not use it) and its
/// shape.
struct DeviceMatrixParam
{
    int16_t location = -1;
    uint8_t rows = 0;
    uint8_t columns = 0;
};

/// The device matrices one program last received, so a matrix that did not change is not uploaded again. The
/// values are those of one program name in one context: for any other (a recreated context, a name the API gave
/// again) they mean nothing, and the device forgets them before it compares.
struct DeviceMatrixUploads
{
    uint32_t program = 0;
    uint32_t contextGeneration = 0;
    /// Bit per device matrix whose value below is what the program holds.
    uint32_t known = 0;
    float values[static_cast<int>(DeviceMatrix::Count)][16] = {};
};

struct DeviceMatrixParamTable
{
    DeviceMatrixParam params[static_cast<int>(DeviceMatrix::Count)];
    /// Written by the device as it uploads; the table is otherwise fixed when its program is linked.
    mutable DeviceMatrixUploads uploaded;
};

/// The name at a table position; null outside the table. Vector and matrix positions past the values are the
/// alias names.
const char* GetBuiltinTextureName(int index);
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetDeviceMatrixName(int index);

/// Total names of each table, aliases included.
int GetBuiltinVectorNameCount();
int GetBuiltinMatrixNameCount();

/// True when the name is built in; outIndex (optional) receives the value index.
bool FindBuiltinTexture(const char* name, int* outIndex = nullptr);
bool FindBuiltinVector(const char* name, int* outIndex = nullptr);
bool FindBuiltinMatrix(const char* name, int* outIndex = nullptr);
/// When name is one of the device matrices, its entry in the table receives location, rows and columns.
bool FindDeviceMatrix(DeviceMatrixParamTable& table, const char* name, int location, int rows, int columns);

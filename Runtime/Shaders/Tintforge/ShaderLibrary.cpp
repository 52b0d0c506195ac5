/*
 * Owns the shader library's shared objects and forms the bridge over which the graphics device
 * reads shader values. Initialization creates the sheet and the default environments, then
 * installs functions that look a property up by sheet and name. Textures go through one path: find
 * the environment, let it fill a TexEnvData for the given sheet, and pass that to a texture unit.
 * Cleanup cuts the device off before it deletes what those functions read. The built-in textures'
 * environments follow the device's serial instead of this start and stop.
 */
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywordsInternal.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"
#include "Runtime/Shaders/Tintforge/TextureStage.h"

#include <limits>

namespace Tintforge
{
    namespace
    {
        bool s_Initialized = false;
        PropertySheet* s_GlobalProperties = nullptr;
        TexEnv* s_DefaultTexEnvs[TexDim::Count] = {};
        // The built-in textures' environments and the device they belong to. Never freed at exit: textures
        // still alive then unlink their users on their own schedule.
        TexEnv* s_BuiltinTexEnvs = nullptr;
        uint64_t s_BuiltinTexEnvsDevice = 0;
        int32_t s_MaximumShaderLOD = std::numeric_limits<int32_t>::max();

        // What the device's program code calls; the sheets answer by address, the device takes copies.
        float ProgramFloat(const PropertySheet* sheet, int32_t name)
        {
            return PropertySheet::GetFloatForProgram(sheet, name);
        }
        Vector4f ProgramVector(const PropertySheet* sheet, int32_t name)
        {
            return *PropertySheet::GetVectorForProgram(sheet, name);
        }
        Matrix4x4f ProgramMatrix(const PropertySheet* sheet, int32_t name)
        {
            return *PropertySheet::GetMatrixForProgram(sheet, name);
        }
        void ApplyProgramTexture(const PropertySheet* sheet, int32_t name, int unit)
        {
            TexEnv* env = PropertySheet::GetTexEnvForProgram(sheet, name, TexDim::Any);
            TexEnvData data;
            env->PrepareData(name, sheet, data);
            ApplyTexEnvData(unit, data);
        }
        const PropertySheet* GlobalSheet()
        {
            return s_GlobalProperties;
        }

        // Binding the texture happens here as a side effect, while the combiners and the constant
        // color go back to the caller as values.
        TextureStageValues ApplyTextureStage(const TextureStage* stages, int stageIndex, const PropertySheet* sheet)
        {
            const TextureStage& stage = stages[stageIndex];
            BindTextureStage(stageIndex, stage.texture.index, stage.matrix.index, sheet);
            TextureStageValues values;
            values.colorCombiner = stage.colorCombiner;
            values.alphaCombiner = stage.alphaCombiner;
            if (stage.hasConstantColor)
            {
                // Resolved each time the stage is applied, so a color that names a property
                // follows the sheet passed in.
                const Vector4f color = ResolveVector(stage.constantColor, sheet);
                values.constantColor = ColorRGBAf(color.x, color.y, color.z, color.w);
            }
            return values;
        }

        // Reads the same stage without binding anything; the dimension keeps its default when no
        // environment is found.
        TextureStageDescription DescribeTextureStage(const TextureStage* stages, int stageIndex,
                                                     const PropertySheet* sheet)
        {
            const TextureStage& stage = stages[stageIndex];
            TextureStageDescription description;
            description.colorCombiner = stage.colorCombiner;
            description.alphaCombiner = stage.alphaCombiner;
            if (const TexEnv* env = PropertySheet::GetTexEnvForProgram(sheet, stage.texture.index, TexDim::Any))
                description.textureDimension = env->GetDimension();
            return description;
        }
    } // namespace

    void InitializeShaderLibrary()
    {
        if (s_Initialized)
            return;
        // Set before the work below, so a nested call, as through GetDefaultTexEnv, returns at
        // once.
        s_Initialized = true;
        s_GlobalProperties = new PropertySheet();
        // Cleanup leaves the limit as it was, so a restart lifts it here.
        s_MaximumShaderLOD = std::numeric_limits<int32_t>::max();
        for (int dimension = 0; dimension < TexDim::Count; ++dimension)
        {
            TexEnv* env = new TexEnv();
            env->SetDimension(dimension);
            env->SetDeclaredDimension(dimension);
            s_DefaultTexEnvs[dimension] = env;
        }

        // Installed last, once the sheet and the environments these functions depend on exist.
        ShaderPropertyAccess access;
        access.propertyIndex = &FastPropertyName::IndexOf;
        access.getFloat = &ProgramFloat;
        access.getVector = &ProgramVector;
        access.getMatrix = &ProgramMatrix;
        access.applyTexture = &ApplyProgramTexture;
        access.getGlobalSheet = &GlobalSheet;
        SetShaderPropertyAccess(access);
        SetApplyTextureStageFunction(&ApplyTextureStage);
        SetDescribeTextureStageFunction(&DescribeTextureStage);
    }

    void CleanupShaderLibrary()
    {
        if (!s_Initialized)
            return;
        // The device must lose these functions before the sheet and the environments go, or a late
        // call would read freed memory.
        SetShaderPropertyAccess(ShaderPropertyAccess());
        SetApplyTextureStageFunction(nullptr);
        SetDescribeTextureStageFunction(nullptr);
        delete s_GlobalProperties;
        s_GlobalProperties = nullptr;
        // Deleting an environment unlinks it from its texture.
        for (TexEnv*& env : s_DefaultTexEnvs)
        {
            delete env;
            env = nullptr;
        }
        CleanupPropertyNameRegistry();
        ShaderTags::Clear();
        ShaderKeywordsInternal::Reset();
        // Lets a later InitializeShaderLibrary build everything again. The built-in textures'
        // environments are left alone.
        s_Initialized = false;
    }

    bool IsShaderLibraryInitialized()
    {
        return s_Initialized;
    }

    PropertySheet* GetGlobalProperties()
    {
        return s_GlobalProperties;
    }

    TexEnv& GetDefaultTexEnv(int dimension)
    {
        InitializeShaderLibrary();
        // Codes such as -1 or TexDim::Count fall back to the "any" environment, so the index stays
        // within the array.
        if (dimension < 0 || dimension >= TexDim::Count)
            dimension = TexDim::Any;
        return *s_DefaultTexEnvs[dimension];
    }

    TexEnv* GetBuiltinTexEnv(int index)
    {
        GfxDevice* device = GetGfxDevicePointer();
        if (device == nullptr || index < 0 || index >= kBuiltinTextureCount)
            return nullptr;
        // A changed serial means another device: the whole array is replaced, so pointers returned
        // for the former device dangle and must not be kept across a device change. On the first
        // allocation delete[] gets null, which does nothing.
        if (s_BuiltinTexEnvsDevice != device->GetSerial())
        {
            delete[] s_BuiltinTexEnvs;
            s_BuiltinTexEnvs = new TexEnv[kBuiltinTextureCount];
            s_BuiltinTexEnvsDevice = device->GetSerial();
        }
        return &s_BuiltinTexEnvs[index];
    }

    float ResolveFloat(const FloatRef& value, const PropertySheet* sheet)
    {
        return value.IsLiteral() ? value.value : PropertySheet::GetFloatForProgram(sheet, value.property);
    }

    Vector4f ResolveVector(const VectorRef& value, const PropertySheet* sheet)
    {
        // A property supplies the whole vector; otherwise each component is resolved by itself.
        // Components 1, a property holding 0.5, 0 and 1 give (1, 0.5, 0, 1).
        if (value.IsProperty())
            return *PropertySheet::GetVectorForProgram(sheet, value.property);
        return Vector4f(ResolveFloat(value.components[0], sheet), ResolveFloat(value.components[1], sheet),
                        ResolveFloat(value.components[2], sheet), ResolveFloat(value.components[3], sheet));
    }

    void BindTextureStage(int unit, int32_t textureName, int32_t matrixName, const PropertySheet* sheet)
    {
        TexEnv* env = PropertySheet::GetTexEnvForProgram(sheet, textureName, TexDim::Any);
        // Comes before PrepareData so that the environment already carries the stage's matrix name
        // when it is prepared. With kNone, a name written by an earlier stage stays in the
        // environment.
        if (matrixName != ShaderPropertyIndex::kNone)
            env->SetMatrixName(matrixName);
        TexEnvData data;
        env->PrepareData(textureName, sheet, data);
        ApplyTexEnvData(unit, data);
    }

    int32_t GetGlobalMaximumShaderLOD()
    {
        return s_MaximumShaderLOD;
    }

    void SetGlobalMaximumShaderLOD(int32_t lod)
    {
        s_MaximumShaderLOD = lod;
    }
} // namespace Tintforge

// Does nothing without a device or for an index out of range, since GetBuiltinTexEnv then returns
// null.
void BindBuiltinTexEnv(int index, Texture* texture, Vector4f* texelSize)
{
    if (Tintforge::TexEnv* env = Tintforge::GetBuiltinTexEnv(index))
        env->SetTextureWithCheck(texture, texelSize);
}

void ClearBuiltinTexEnv(int index)
{
    // Takes the texture out but keeps the environment itself, so pointers to it stay valid.
    if (Tintforge::TexEnv* env = Tintforge::GetBuiltinTexEnv(index))
        env->AssignTexture(0, Tintforge::TexDim::None, nullptr, nullptr);
}

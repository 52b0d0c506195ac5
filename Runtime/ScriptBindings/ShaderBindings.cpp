// Bindings of FenraEngine.Shader (scripting-api/rendering/Shader.cs): finding shaders, their support and level of
// detail, and the global shader state (global properties, keywords, the global level of detail).

#include "Runtime/Camera/ShaderWarmup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingPropertyName.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include <cstdint>

namespace
{
    /// The shader behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    Shader* Resolve(MonoObject* self)
    {
        // The bindings that take a shader handle share this lookup. Execution goes on after the
        // raise, so each of them tests the result for null before using it.
        Shader* shader = ManagedWrapperToObjectOfClass<Shader>(self);
        if (shader == nullptr)
            RaiseNullReferenceException(self);
        return shader;
    }

    /// The global sheet with the interned name; null when the name raised or the shader library has not started.
    Tintforge::PropertySheet* GlobalSheetWithName(MonoString* name, FastPropertyName& property)
    {
        // The name is interned before the sheet is looked up, so the caller's property is filled
        // in even when null comes back. An invalid one skips the lookup.
        property = ScriptingStringToPropertyName(name);
        return property.IsValid() ? Tintforge::GetGlobalProperties() : nullptr;
    }

    MonoObject* Shader_Find(MonoString* name)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        // Without a mapper the answer is null and the managed name is not converted at all.
        return mapper != nullptr ? ObjectToManagedWrapper(mapper->FindShader(MonoStringToStd(name))) : nullptr;
    }

    // Asks the built-in resource manager by class ID and name, where Shader_Find goes through the
    // script mapper.
    MonoObject* Shader_FindBuiltin(MonoString* name)
    {
        return ObjectToManagedWrapper(GetBuiltinResourceManager().GetResource(Shader::kClassID, MonoStringToStd(name)));
    }

    ScriptingBool Shader_get_isSupported(MonoObject* self)
    {
        Shader* shader = Resolve(self);
        // The conjunction binds before the conditional, so a null shader short-circuits to 0 and
        // IsSupported is not called on it.
        return shader != nullptr && shader->IsSupported() ? 1 : 0;
    }

    // After a failed lookup the exception is already raised; 0 just gives the native function a
    // value to return.
    int32_t Shader_get_maximumLOD(MonoObject* self)
    {
        Shader* shader = Resolve(self);
        return shader != nullptr ? shader->GetMaximumLOD() : 0;
    }

    void Shader_set_maximumLOD(MonoObject* self, int32_t lod)
    {
        // The declaration in the condition doubles as the null test, so a failed lookup leaves
        // nothing to set.
        if (Shader* shader = Resolve(self))
            shader->SetMaximumLOD(lod);
    }

    void Shader_WarmupAllShaders()
    {
        WarmupAllShaders();
    }

    // Takes no handle: the limit is static on Shader, so there is nothing to resolve and no
    // exception to raise.
    int32_t Shader_get_globalMaximumLOD()
    {
        return Shader::GetGlobalMaximumLOD();
    }

    void Shader_set_globalMaximumLOD(int32_t lod)
    {
        Shader::SetGlobalMaximumLOD(lod);
    }

    int32_t Shader_get_renderQueue(MonoObject* self)
    {
        Shader* shader = Resolve(self);
        return shader != nullptr ? shader->GetRenderQueue() : 0;
    }

    // Uses the same conversion as the global setters, so a script's ID is the index those setters
    // work with. The index is returned without a validity test, as there is no sheet access to
    // guard.
    int32_t Shader_PropertyToID(MonoString* name)
    {
        return ScriptingStringToPropertyName(name).index;
    }

    // A keyword past the mask's 32 bits changes nothing.
    void Shader_EnableKeyword(MonoString* keyword)
    {
        GetGlobalShaderKeywords().Enable(GetShaderKeyword(MonoStringToStd(keyword)));
    }

    // Goes through the same GetShaderKeyword lookup as enabling, so one name reaches the same
    // keyword in both directions.
    void Shader_DisableKeyword(MonoString* keyword)
    {
        GetGlobalShaderKeywords().Disable(GetShaderKeyword(MonoStringToStd(keyword)));
    }

    void Shader_SetGlobalFloat(MonoString* name, float value)
    {
        FastPropertyName property;
        if (Tintforge::PropertySheet* sheet = GlobalSheetWithName(name, property))
            sheet->SetFloat(property, value);
    }

    // The colour arrives by pointer and is stored as a plain vector: red 1, green 0.5, blue 0,
    // alpha 1 becomes (1, 0.5, 0, 1), with no conversion here.
    void Shader_INTERNAL_CALL_SetGlobalColor(MonoString* name, const ColorRGBAf* color)
    {
        FastPropertyName property;
        if (Tintforge::PropertySheet* sheet = GlobalSheetWithName(name, property))
            sheet->SetVector(property, color->r, color->g, color->b, color->a);
    }

    void Shader_INTERNAL_CALL_SetGlobalMatrix(MonoString* name, const Matrix4x4f* matrix)
    {
        FastPropertyName property;
        if (Tintforge::PropertySheet* sheet = GlobalSheetWithName(name, property))
            sheet->SetMatrix(property, *matrix);
    }

    // Unlike material textures, a global texture must exist.
    void Shader_SetGlobalTexture(MonoString* name, MonoObject* textureHandle)
    {
        // The texture is checked before the name, so a call with both bad reports the texture and
        // leaves the name uninterned.
        Texture* texture = ManagedWrapperToObjectOfClass<Texture>(textureHandle);
        if (texture == nullptr)
        {
            RaiseNullReferenceException(textureHandle);
            return;
        }
        FastPropertyName property;
        if (Tintforge::PropertySheet* sheet = GlobalSheetWithName(name, property))
            sheet->SetTexture(property, texture);
    }

    // The two texture-environment settings change an environment the global sheet already holds: a name without
    // a global texture has none to change, and nothing happens.
    void Shader_SetGlobalTexGenMode(MonoString* name, int32_t mode)
    {
        FastPropertyName property;
        Tintforge::PropertySheet* sheet = GlobalSheetWithName(name, property);
        // The sheet must be tested before GetTexEnv is called on it; the conditional folds both
        // missing cases into one null environment.
        if (Tintforge::TexEnv* environment = sheet != nullptr ? sheet->GetTexEnv(property) : nullptr)
            environment->SetTexGen(mode);
    }

    void Shader_SetGlobalTextureMatrixName(MonoString* name, MonoString* matrixName)
    {
        FastPropertyName property;
        Tintforge::PropertySheet* sheet = GlobalSheetWithName(name, property);
        Tintforge::TexEnv* environment = sheet != nullptr ? sheet->GetTexEnv(property) : nullptr;
        if (environment == nullptr)
            return;
        // Interned after the environment is known to exist, so a call for a name without a texture
        // neither interns nor complains about the matrix name.
        const FastPropertyName matrix = ScriptingStringToPropertyName(matrixName);
        // An invalid matrix name leaves the environment with the matrix name it had.
        if (matrix.IsValid())
            environment->SetMatrixName(matrix.index);
    }
} // namespace

// The text before the colons is the managed class with its namespace, the text after them the
// method, so renaming either on the managed side means changing the string too.
void RegisterShaderBindings()
{
    InternalCalls::Register("FenraEngine.Shader::Find", Shader_Find);
    InternalCalls::Register("FenraEngine.Shader::FindBuiltin", Shader_FindBuiltin);
    InternalCalls::Register("FenraEngine.Shader::get_isSupported", Shader_get_isSupported);
    InternalCalls::Register("FenraEngine.Shader::get_maximumLOD", Shader_get_maximumLOD);
    InternalCalls::Register("FenraEngine.Shader::set_maximumLOD", Shader_set_maximumLOD);
    InternalCalls::Register("FenraEngine.Shader::get_globalMaximumLOD", Shader_get_globalMaximumLOD);
    InternalCalls::Register("FenraEngine.Shader::set_globalMaximumLOD", Shader_set_globalMaximumLOD);
    InternalCalls::Register("FenraEngine.Shader::WarmupAllShaders", Shader_WarmupAllShaders);
    InternalCalls::Register("FenraEngine.Shader::get_renderQueue", Shader_get_renderQueue);
    InternalCalls::Register("FenraEngine.Shader::PropertyToID", Shader_PropertyToID);
    InternalCalls::Register("FenraEngine.Shader::EnableKeyword", Shader_EnableKeyword);
    InternalCalls::Register("FenraEngine.Shader::DisableKeyword", Shader_DisableKeyword);
    InternalCalls::Register("FenraEngine.Shader::SetGlobalFloat", Shader_SetGlobalFloat);
    InternalCalls::Register("FenraEngine.Shader::INTERNAL_CALL_SetGlobalColor", Shader_INTERNAL_CALL_SetGlobalColor);
    InternalCalls::Register("FenraEngine.Shader::INTERNAL_CALL_SetGlobalMatrix", Shader_INTERNAL_CALL_SetGlobalMatrix);
    InternalCalls::Register("FenraEngine.Shader::SetGlobalTexture", Shader_SetGlobalTexture);
    InternalCalls::Register("FenraEngine.Shader::SetGlobalTexGenMode", Shader_SetGlobalTexGenMode);
    InternalCalls::Register("FenraEngine.Shader::SetGlobalTextureMatrixName", Shader_SetGlobalTextureMatrixName);
}

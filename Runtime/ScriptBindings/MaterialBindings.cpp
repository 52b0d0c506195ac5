// Bindings of FenraEngine.Material and FenraEngine.ProceduralMaterial (scripting-api/rendering/Material.cs):
// materials made by scripts, their properties by name, passes, render queue, tags and interpolation.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/LevelState.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptPassState.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingPropertyName.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstdint>

namespace
{
    /// The material behind the handle; a null or destroyed one raises the null-reference exception and gives null.
    Material* Resolve(MonoObject* self)
    {
        Material* material = ManagedWrapperToObjectOfClass<Material>(self);
        // The raise does not end the function: null is still returned, so each caller has to stop
        // on null itself.
        if (material == nullptr)
            RaiseNullReferenceException(self);
        return material;
    }

    /// The material and the interned name; null when either raised.
    Material* ResolveWithName(MonoObject* self, MonoString* name, FastPropertyName& property)
    {
        // The handle is tested before the name, so a dead material raises only for itself and the
        // name is never converted.
        Material* material = Resolve(self);
        if (material == nullptr)
            return nullptr;
        // The output is written even when the name turns out invalid, so callers may use it only
        // when the returned material is not null. No raise is needed here for a bad name, since
        // the conversion has already done it.
        property = ScriptingStringToPropertyName(name);
        return property.IsValid() ? material : nullptr;
    }

    /// A material made for a script lives as long as the script keeps it, across level loads too.
    void Adopt(MonoObject* managed, Material* material)
    {
        // Creation may have failed; the managed object is then left unconnected.
        if (material == nullptr)
            return;
        DontDestroyOnLoadWhilePlaying(material);
        // From here on Resolve finds this material through the managed object.
        ConnectManagedWrapper(managed, material);
    }

    // [SECTION] Making materials

    void Material_Internal_CreateWithString(MonoObject* managed, MonoString* contents)
    {
        Material* material = CreateMaterialFromShaderText(MonoStringToStd(contents), 0);
        // Creation from text can give null, so the shader is looked up only behind this test;
        // Adopt makes the same test for itself.
        if (material != nullptr)
        {
            // The shader came into being together with the material and needs the same mark.
            // Without it a level load could remove the shader while the material that uses it
            // stays.
            if (Shader* shader = material->GetShaderPPtr().Get())
                DontDestroyOnLoadWhilePlaying(shader);
        }
        Adopt(managed, material);
    }

    void Material_Internal_CreateWithShader(MonoObject* managed, MonoObject* shaderHandle)
    {
        Shader* shader = ManagedWrapperToObjectOfClass<Shader>(shaderHandle);
        if (shader == nullptr)
        {
            // The raise names the shader handle, not the new material. Returning here leaves the
            // managed material without a native one.
            RaiseNullReferenceException(shaderHandle);
            return;
        }
        Adopt(managed, Material::CreateMaterialFromShader(shader, 0));
    }

    void Material_Internal_CreateWithMaterial(MonoObject* managed, MonoObject* sourceHandle)
    {
        Material* source = ManagedWrapperToObjectOfClass<Material>(sourceHandle);
        // The copy below dereferences the source, so a null or destroyed one has to be turned away
        // first.
        if (source == nullptr)
        {
            RaiseNullReferenceException(sourceHandle);
            return;
        }
        Adopt(managed, Material::CreateMaterialCopy(*source, 0));
    }

    // [SECTION] Shader, queue and tags

    MonoObject* Material_get_shader(MonoObject* self)
    {
        Material* material = Resolve(self);
        // The shader goes back as its managed wrapper, never as a native pointer.
        return material != nullptr ? ObjectToManagedWrapper(material->GetShader()) : nullptr;
    }

    // A null or destroyed shader clears the reference.
    void Material_set_shader(MonoObject* self, MonoObject* shader)
    {
        if (Material* material = Resolve(self))
            material->SetShader(ManagedWrapperToObjectOfClass<Shader>(shader));
    }

    int32_t Material_get_renderQueue(MonoObject* self)
    {
        Material* material = Resolve(self);
        // The 0 only fills the return value when the handle was dead; the script sees the
        // exception instead.
        return material != nullptr ? material->GetRenderQueue() : 0;
    }

    void Material_set_renderQueue(MonoObject* self, int32_t queue)
    {
        if (Material* material = Resolve(self))
            material->SetScriptRenderQueue(queue);
    }

    // Searching the fallbacks means looking past the current subshader.
    MonoString* Material_GetTag(MonoObject* self, MonoString* tag, ScriptingBool searchFallbacks,
                                MonoString* defaultValue)
    {
        Material* material = Resolve(self);
        if (material == nullptr)
            return nullptr;
        // The flag is turned round on the way: the native parameter asks for the current subshader
        // alone, the script's asks for the fallbacks too. So searchFallbacks 1 is passed as false,
        // and 0 as true.
        return MonoStringNewFromStd(
            material->GetTag(MonoStringToStd(tag), searchFallbacks == 0, MonoStringToStd(defaultValue)));
    }

    // [SECTION] Properties by name

    ScriptingBool Material_HasProperty(MonoObject* self, MonoString* name)
    {
        FastPropertyName property;
        Material* material = ResolveWithName(self, name, property);
        // The answer is 0 for a property the material lacks and also when the handle or name
        // raised; only the raised exception tells the two apart.
        return material != nullptr && material->HasProperty(property) ? 1 : 0;
    }

    float Material_GetFloat(MonoObject* self, MonoString* name)
    {
        // Each property function below follows the same pattern: an empty name on the stack is
        // filled by ResolveWithName, and the material is touched only if that call returned one. A
        // getter otherwise returns a neutral value beside the exception.
        FastPropertyName property;
        Material* material = ResolveWithName(self, name, property);
        return material != nullptr ? material->GetFloat(property) : 0.0f;
    }

    void Material_SetFloat(MonoObject* self, MonoString* name, float value)
    {
        FastPropertyName property;
        if (Material* material = ResolveWithName(self, name, property))
            material->SetFloat(property, value);
    }

    ColorRGBAf Material_GetColor(MonoObject* self, MonoString* name)
    {
        FastPropertyName property;
        Material* material = ResolveWithName(self, name, property);
        // All four channels are zero on failure, alpha included.
        return material != nullptr ? material->GetColor(property) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    void Material_INTERNAL_CALL_SetColor(MonoObject* self, MonoString* name, const ColorRGBAf* color)
    {
        FastPropertyName property;
        // The colour comes by address and is read only after both handle and name have passed.
        if (Material* material = ResolveWithName(self, name, property))
            material->SetColor(property, *color);
    }

    Matrix4x4f Material_GetMatrix(MonoObject* self, MonoString* name)
    {
        FastPropertyName property;
        Material* material = ResolveWithName(self, name, property);
        return material != nullptr ? material->GetMatrix(property) : Matrix4x4f();
    }

    void Material_INTERNAL_CALL_SetMatrix(MonoObject* self, MonoString* name, const Matrix4x4f* matrix)
    {
        FastPropertyName property;
        if (Material* material = ResolveWithName(self, name, property))
            material->SetMatrix(property, *matrix);
    }

    MonoObject* Material_GetTexture(MonoObject* self, MonoString* name)
    {
        FastPropertyName property;
        Material* material = ResolveWithName(self, name, property);
        // The texture is turned into its managed wrapper before it is returned, as in get_shader.
        return material != nullptr ? ObjectToManagedWrapper(material->GetTexture(property)) : nullptr;
    }

    // A null or destroyed texture assigns none.
    void Material_SetTexture(MonoObject* self, MonoString* name, MonoObject* texture)
    {
        FastPropertyName property;
        if (Material* material = ResolveWithName(self, name, property))
            material->SetTexture(property, ManagedWrapperToObjectOfClass<Texture>(texture));
    }

    // One body serves texture offset, scale and pivot. The member pointer is a template argument,
    // so each instantiation is an ordinary function with its own address, which is what
    // registration needs.
    template <Vector2f (Material::*Getter)(FastPropertyName)>
    void GetPlacement(MonoObject* self, MonoString* name, Vector2f* output)
    {
        FastPropertyName property;
        // On failure the output is not written, so the caller's vector keeps the value it had.
        if (Material* material = ResolveWithName(self, name, property))
            *output = (material->*Getter)(property);
    }

    // The counterpart for writing, instantiated for offset and scale; the pivot is registered with
    // a getter only.
    template <void (Material::*Setter)(FastPropertyName, const Vector2f&)>
    void SetPlacement(MonoObject* self, MonoString* name, const Vector2f* value)
    {
        FastPropertyName property;
        if (Material* material = ResolveWithName(self, name, property))
            (material->*Setter)(property, *value);
    }

    // [SECTION] Passes and interpolation

    int32_t Material_get_passCount(MonoObject* self)
    {
        Material* material = Resolve(self);
        return material != nullptr ? material->GetPassCount() : 0;
    }

    // Makes a pass current for script drawing and notes it in ScriptPassState: first the shader,
    // then the channels SetPass returns. The result is 1 only if SetPass gave channels.
    ScriptingBool Material_SetPass(MonoObject* self, int32_t pass)
    {
        Material* material = Resolve(self);
        if (material == nullptr)
            return 0;
        const int passCount = material->GetPassCount();
        // Valid passes run from 0 to passCount - 1. With two passes, 0 and 1 go on, while -1 and 2
        // are logged and answered with 0. This is an error message, not an exception, and the
        // recorded state stays as it was.
        if (pass < 0 || pass >= passCount)
        {
            FENRA_ERROR(
                FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                             pass, material->GetName(), passCount));
            return 0;
        }
        ScriptPassState::RecordShader(material->GetShaderPPtr());
        const ChannelAssigns* channels = material->SetPass(pass);
        // Recorded before the null test, so a pass that could not be set is passed on as null too
        // and does not go unreported to ScriptPassState.
        ScriptPassState::RecordChannels(channels);
        return channels != nullptr ? 1 : 0;
    }

    void Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
    {
        // Each handle is resolved only if the one before it was live, so at most one exception is
        // raised. A non-null end material therefore proves that all three are valid, and one test
        // is enough.
        Material* target = Resolve(self);
        Material* from = target != nullptr ? Resolve(start) : nullptr;
        Material* to = from != nullptr ? Resolve(end) : nullptr;
        if (to == nullptr)
            return;
        // Only the property sheets are blended; no shader is assigned to the target. The factor is
        // held to 0 through 1, so 1.5 acts as 1 and -0.2 as 0, and values are never extrapolated.
        target->GetProperties().Lerp(from->GetProperties(), to->GetProperties(), std::clamp(t, 0.0f, 1.0f));
    }

    void Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* other)
    {
        Material* source = ManagedWrapperToObjectOfClass<Material>(other);
        // Unlike the other functions, a null source is logged here and not raised. It is also
        // tested before the target, so with both missing the script gets the message and no
        // exception.
        if (source == nullptr)
        {
            FENRA_ERROR("Trying to copy properties from null material.");
            return;
        }
        if (Material* material = Resolve(self))
            material->CopyPropertiesFromMaterial(*source);
    }

    // Materials of this player never rebuild their textures.
    void ProceduralMaterial_StopRebuilds() {}
} // namespace

void RegisterMaterialBindings()
{
    // The text is the key by which Mono finds the function. A changed managed name or signature
    // has to be followed here, since nothing in this table checks the two against each other.
    InternalCalls::Register("FenraEngine.Material::Internal_CreateWithString", Material_Internal_CreateWithString);
    InternalCalls::Register("FenraEngine.Material::Internal_CreateWithShader", Material_Internal_CreateWithShader);
    InternalCalls::Register("FenraEngine.Material::Internal_CreateWithMaterial", Material_Internal_CreateWithMaterial);
    InternalCalls::Register("FenraEngine.Material::get_shader", Material_get_shader);
    InternalCalls::Register("FenraEngine.Material::set_shader", Material_set_shader);
    InternalCalls::Register("FenraEngine.Material::get_renderQueue", Material_get_renderQueue);
    InternalCalls::Register("FenraEngine.Material::set_renderQueue", Material_set_renderQueue);
    InternalCalls::Register("FenraEngine.Material::GetTag", Material_GetTag);
    InternalCalls::Register("FenraEngine.Material::HasProperty", Material_HasProperty);
    InternalCalls::Register("FenraEngine.Material::GetFloat", Material_GetFloat);
    InternalCalls::Register("FenraEngine.Material::SetFloat", Material_SetFloat);
    InternalCalls::Register("FenraEngine.Material::GetColor", Material_GetColor);
    InternalCalls::Register("FenraEngine.Material::INTERNAL_CALL_SetColor", Material_INTERNAL_CALL_SetColor);
    InternalCalls::Register("FenraEngine.Material::GetMatrix", Material_GetMatrix);
    InternalCalls::Register("FenraEngine.Material::INTERNAL_CALL_SetMatrix", Material_INTERNAL_CALL_SetMatrix);
    InternalCalls::Register("FenraEngine.Material::GetTexture", Material_GetTexture);
    InternalCalls::Register("FenraEngine.Material::SetTexture", Material_SetTexture);
    // The placement functions have no names of their own: the accessor given as template argument
    // decides which of the three vectors is read or written.
    InternalCalls::Register("FenraEngine.Material::Internal_GetTextureOffset",
                            GetPlacement<&Material::GetTextureOffset>);
    InternalCalls::Register("FenraEngine.Material::Internal_GetTextureScale", GetPlacement<&Material::GetTextureScale>);
    InternalCalls::Register("FenraEngine.Material::Internal_GetTexturePivot", GetPlacement<&Material::GetTexturePivot>);
    InternalCalls::Register("FenraEngine.Material::INTERNAL_CALL_SetTextureOffset",
                            SetPlacement<&Material::SetTextureOffset>);
    InternalCalls::Register("FenraEngine.Material::INTERNAL_CALL_SetTextureScale",
                            SetPlacement<&Material::SetTextureScale>);
    InternalCalls::Register("FenraEngine.Material::get_passCount", Material_get_passCount);
    InternalCalls::Register("FenraEngine.Material::SetPass", Material_SetPass);
    InternalCalls::Register("FenraEngine.Material::Lerp", Material_Lerp);
    InternalCalls::Register("FenraEngine.Material::CopyPropertiesFromMaterial", Material_CopyPropertiesFromMaterial);
    // The function does nothing but must still be registered, because Mono throws on a call to an
    // internal method it cannot find.
    InternalCalls::Register("FenraEngine.ProceduralMaterial::StopRebuilds", ProceduralMaterial_StopRebuilds);
}

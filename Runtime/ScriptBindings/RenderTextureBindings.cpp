// Bindings of FenraEngine.RenderTexture (scripting-api/rendering/RenderTexture.cs): render textures made by scripts,
// their size, formats and surfaces, the active target, the pool of temporary ones, and the switch for them all.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>
#include <string>

namespace
{
    // Turns a managed handle into the native texture. After raising the exception it still
    // returns, with null, so every caller that uses the result has to test it first. It is also
    // the handle check given to the Get and Set templates at registration.
    RenderTexture* Resolve(MonoObject* self)
    {
        RenderTexture* texture = ManagedWrapperToObjectOfClass<RenderTexture>(self);
        if (texture == nullptr)
            RaiseNullReferenceException(self);
        return texture;
    }

    // Made by a script: the size decides whether it counts as power-of-two when its surfaces are made.
    void RenderTexture_Internal_CreateRenderTexture(MonoObject* mono)
    {
        // The object is made by class ID and comes back as the base type; the static cast holds
        // because the ID is RenderTexture's own.
        auto* texture = static_cast<RenderTexture*>(Object::CreateByClassID(RenderTexture::kClassID));
        if (texture == nullptr)
            return;
        // The order matters: the script flag is set before Reset and AfterLoad run, and the
        // managed wrapper is connected before AfterLoad, so the last step works on a texture that
        // already has its defaults and its wrapper.
        texture->SetCreatedFromScript(true);
        texture->Reset();
        ConnectManagedWrapper(mono, texture);
        texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    // Shared body for yes-or-no queries that are handed over as a member pointer. A null or
    // destroyed handle raises through Resolve and answers 0.
    ScriptingBool RenderTexture_get_bool(MonoObject* self, bool (RenderTexture::*getter)() const)
    {
        RenderTexture* texture = Resolve(self);
        return texture != nullptr && (texture->*getter)() ? 1 : 0;
    }

    // The texture stores a depth format, not a bit count, so the number is derived from the
    // format. What a script reads back is the count for the stored format and need not equal the
    // number it set.
    int32_t RenderTexture_get_depth(MonoObject* self)
    {
        RenderTexture* texture = Resolve(self);
        return texture != nullptr ? RenderTexture::BitsFromDepthFormat(texture->GetDepthFormat()) : 0;
    }

    void RenderTexture_set_depth(MonoObject* self, int32_t bits)
    {
        if (RenderTexture* texture = Resolve(self))
            texture->SetDepthFormat(RenderTexture::DepthFormatFromBits(bits));
    }

    // Whether a texture counts as power-of-two is decided when its surfaces are made.
    void RenderTexture_set_isPowerOfTwo(MonoObject* self, ScriptingBool)
    {
        // The call is made just for its check: the flag is ignored, but a null or destroyed
        // texture still raises as it does for the other properties.
        Resolve(self);
    }

    // Without a device there are no surfaces to make: the texture stays uncreated.
    ScriptingBool RenderTexture_INTERNAL_CALL_Create(MonoObject* self)
    {
        RenderTexture* texture = Resolve(self);
        if (texture == nullptr)
            return 0;
        // Success needs both: Create has to report it, and the texture has to say afterwards that
        // its surfaces exist.
        return texture->Create() && texture->IsCreated() ? 1 : 0;
    }

    void RenderTexture_INTERNAL_CALL_Release(MonoObject* self)
    {
        if (RenderTexture* texture = Resolve(self))
            texture->Release();
    }

    ScriptingBool RenderTexture_INTERNAL_CALL_IsCreated(MonoObject* self)
    {
        return RenderTexture_get_bool(self, &RenderTexture::IsCreated);
    }

    // Validates the handle and leaves the surfaces as they are, so a script must not count on the
    // contents being gone.
    void RenderTexture_INTERNAL_CALL_DiscardContents(MonoObject* self)
    {
        Resolve(self);
    }

    // Neither ES device samples with a half-texel offset, and then the texture is not even looked at.
    void RenderTexture_Internal_GetTexelOffset(MonoObject* texture, Vector2f* offset)
    {
        *offset = Vector2f(0.0f, 0.0f);
        // The zero offset is written before this test, so the caller gets a defined value on the
        // early return and also when the handle turns out to be null.
        if (!GetGfxDevice().UsesHalfTexelOffset())
            return;
        // Half a texel along each axis: if GetTexelSizeX gives 1/256, the x offset is 1/512.
        if (RenderTexture* resolved = Resolve(texture))
            *offset = Vector2f(resolved->GetTexelSizeX() * 0.5f, resolved->GetTexelSizeY() * 0.5f);
    }

    void RenderTexture_SetGlobalShaderProperty(MonoObject* self, MonoString* name)
    {
        // The texture is checked before the name, so when both are null the exception is the one
        // for the texture.
        RenderTexture* texture = Resolve(self);
        if (texture == nullptr)
            return;
        if (name == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        // The temporary string lives until the end of this full expression, which keeps the c_str
        // pointer valid while the property name is built and used. Splitting the line without
        // keeping the string in a variable would leave the pointer dangling.
        texture->SetGlobalShaderProperty(FastPropertyName(MonoStringToStd(name).c_str()));
    }

    MonoObject* RenderTexture_get_active()
    {
        return ObjectToManagedWrapper(RenderTexture::GetActive());
    }

    // Null, or a destroyed texture, is the screen.
    void RenderTexture_set_active(MonoObject* texture)
    {
        // Uses the plain conversion and not Resolve, since null has a meaning here and must not
        // raise.
        RenderTexture::SetActive(ManagedWrapperToObjectOfClass<RenderTexture>(texture), -1, 0);
    }

    ScriptingBool RenderTexture_get_enabled()
    {
        return RenderTexture::IsEnabled() ? 1 : 0;
    }

    // The switch is static: it belongs to the class and takes no texture, so it applies to render
    // textures as a whole.
    void RenderTexture_set_enabled(ScriptingBool enabled)
    {
        RenderTexture::SetEnabled(enabled != 0);
    }

    // The pool is made on first use.
    RenderBufferManager& Pool()
    {
        // This runs on every access, ahead of the getter, so the pool's set-up has to tolerate
        // being repeated.
        InitRenderBufferManager();
        return GetRenderBufferManager();
    }

    // Takes a texture from the pool. The depth goes through the same bits-to-format conversion as
    // set_depth, while the size and color format are passed on unchecked. A script hands the
    // texture back with ReleaseTemporary.
    MonoObject* RenderTexture_GetTemporary(int32_t width, int32_t height, int32_t depthBits, int32_t format)
    {
        RenderTexture* texture =
            Pool().GetTempBuffer(width, height, RenderTexture::DepthFormatFromBits(depthBits), format, false, false);
        return ObjectToManagedWrapper(texture);
    }

    void RenderTexture_ReleaseTemporary(MonoObject* texture)
    {
        // A null or destroyed texture is ignored without an exception, and the pool is not
        // touched, so it is not created just to release nothing.
        if (RenderTexture* resolved = ManagedWrapperToObjectOfClass<RenderTexture>(texture))
            Pool().ReleaseTempBuffer(resolved);
    }
} // namespace

// Plain properties are bound through the Get and Set templates, built from Resolve and a member
// function. Functions written by hand are used where a value needs converting, an argument is
// ignored or there is no texture handle to resolve.
void RegisterRenderTextureBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    using R = RenderTexture;
    Register("FenraEngine.RenderTexture::Internal_CreateRenderTexture", RenderTexture_Internal_CreateRenderTexture);
    Register("FenraEngine.RenderTexture::Internal_GetWidth", Get<Resolve, &R::GetWidth>);
    Register("FenraEngine.RenderTexture::Internal_SetWidth", Set<Resolve, &R::SetWidth>);
    Register("FenraEngine.RenderTexture::Internal_GetHeight", Get<Resolve, &R::GetHeight>);
    Register("FenraEngine.RenderTexture::Internal_SetHeight", Set<Resolve, &R::SetHeight>);
    Register("FenraEngine.RenderTexture::get_depth", RenderTexture_get_depth);
    Register("FenraEngine.RenderTexture::set_depth", RenderTexture_set_depth);
    Register("FenraEngine.RenderTexture::get_format", Get<Resolve, &R::GetColorFormat>);
    Register("FenraEngine.RenderTexture::set_format", Set<Resolve, &R::SetColorFormat>);
    // The getter asks the texture itself, while the setter on the next line leaves it unchanged,
    // so writing the property does not alter what is read here.
    Register("FenraEngine.RenderTexture::get_isPowerOfTwo", Get<Resolve, &R::IsPowerOfTwo>);
    Register("FenraEngine.RenderTexture::set_isPowerOfTwo", RenderTexture_set_isPowerOfTwo);
    Register("FenraEngine.RenderTexture::get_isCubemap", Get<Resolve, &R::IsCubemap>);
    Register("FenraEngine.RenderTexture::set_isCubemap", Set<Resolve, &R::SetCubemap>);
    Register("FenraEngine.RenderTexture::get_useMipMap", Get<Resolve, &R::GetMipMap>);
    Register("FenraEngine.RenderTexture::set_useMipMap", Set<Resolve, &R::SetMipMap>);
    Register("FenraEngine.RenderTexture::INTERNAL_CALL_Create", RenderTexture_INTERNAL_CALL_Create);
    Register("FenraEngine.RenderTexture::INTERNAL_CALL_Release", RenderTexture_INTERNAL_CALL_Release);
    Register("FenraEngine.RenderTexture::INTERNAL_CALL_IsCreated", RenderTexture_INTERNAL_CALL_IsCreated);
    Register("FenraEngine.RenderTexture::INTERNAL_CALL_DiscardContents", RenderTexture_INTERNAL_CALL_DiscardContents);
    Register("FenraEngine.RenderTexture::Internal_GetTexelOffset", RenderTexture_Internal_GetTexelOffset);
    Register("FenraEngine.RenderTexture::SetGlobalShaderProperty", RenderTexture_SetGlobalShaderProperty);
    Register("FenraEngine.RenderTexture::get_active", RenderTexture_get_active);
    Register("FenraEngine.RenderTexture::set_active", RenderTexture_set_active);
    Register("FenraEngine.RenderTexture::get_enabled", RenderTexture_get_enabled);
    Register("FenraEngine.RenderTexture::set_enabled", RenderTexture_set_enabled);
    Register("FenraEngine.RenderTexture::GetTemporary", RenderTexture_GetTemporary);
    Register("FenraEngine.RenderTexture::ReleaseTemporary", RenderTexture_ReleaseTemporary);
}

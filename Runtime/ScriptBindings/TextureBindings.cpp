// Bindings of FenraEngine.Texture (scripting-api/rendering/Texture.cs): sizes and sampling settings shared by every
// texture class, and the process-wide texture limits.

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>

namespace
{
    // Every instance binding of this file turns its script handle into the engine texture here. A
    // handle that does not resolve raises the exception and still comes back as null, so a caller
    // has to test the result before using it. Get and Set also take this function as a template
    // argument, so a change of its signature reaches the registrations at the end of the file.
    Texture* Resolve(MonoObject* self)
    {
        Texture* texture = ManagedWrapperToObjectOfClass<Texture>(self);
        if (texture == nullptr)
            RaiseNullReferenceException(self);
        return texture;
    }

    int32_t Texture_Internal_GetWidth(MonoObject* texture)
    {
        Texture* resolved = Resolve(texture);
        // The 0 only fills the return value after a failed Resolve, which has raised the exception
        // by then; without the test the null texture would be dereferenced.
        return resolved != nullptr ? resolved->GetDataWidth() : 0;
    }

    int32_t Texture_Internal_GetHeight(MonoObject* texture)
    {
        Texture* resolved = Resolve(texture);
        return resolved != nullptr ? resolved->GetDataHeight() : 0;
    }

    void Texture_Internal_GetTexelSize(MonoObject* texture, Vector2f* size)
    {
        // On a failed handle nothing is written, so size keeps whatever the caller had put there.
        if (Texture* resolved = Resolve(texture))
            *size = Vector2f(resolved->GetTexelSizeX(), resolved->GetTexelSizeY());
    }

    int32_t Texture_GetNativeTextureID(MonoObject* self)
    {
        Texture* texture = Resolve(self);
        // The cast fixes the result at the 32-bit integer this binding returns, whatever type the
        // texture uses for its ID.
        return texture != nullptr ? static_cast<int32_t>(texture->GetNativeTextureID()) : 0;
    }

    // The setting belongs to the class and not to one texture, so there is no handle to resolve
    // and no null path here.
    int32_t Texture_get_anisotropicFiltering()
    {
        return Texture::GetAnisoFilteringMode();
    }

    void Texture_set_anisotropicFiltering(int32_t mode)
    {
        // The integer is handed on as it came; nothing on this side limits it to known modes.
        Texture::SetAnisoFilteringMode(mode);
    }

    int32_t Texture_get_masterTextureLimit()
    {
        return Texture::GetMasterTextureLimit();
    }

    // Every texture is uploaded again at the new limit.
    void Texture_set_masterTextureLimit(int32_t limit)
    {
        Texture::SetMasterTextureLimit(limit, true);
    }
} // namespace

void RegisterTextureBindings()
{
    using InternalCalls::Register;
    using PropertyAccessors::Get;
    using PropertyAccessors::Set;
    using T = Texture;
    Register("FenraEngine.Texture::Internal_GetWidth", Texture_Internal_GetWidth);
    Register("FenraEngine.Texture::Internal_GetHeight", Texture_Internal_GetHeight);
    Register("FenraEngine.Texture::Internal_GetTexelSize", Texture_Internal_GetTexelSize);
    Register("FenraEngine.Texture::GetNativeTextureID", Texture_GetNativeTextureID);
    // Get and Set build these bindings at compile time from Resolve and a member function, so the
    // plain per-texture properties need no function of their own above.
    Register("FenraEngine.Texture::get_filterMode", Get<Resolve, &T::GetFilterMode>);
    Register("FenraEngine.Texture::set_filterMode", Set<Resolve, &T::SetFilterMode>);
    Register("FenraEngine.Texture::get_anisoLevel", Get<Resolve, &T::GetAnisoLevel>);
    Register("FenraEngine.Texture::set_anisoLevel", Set<Resolve, &T::SetAnisoLevel>);
    Register("FenraEngine.Texture::get_mipMapBias", Get<Resolve, &T::GetMipMapBias>);
    Register("FenraEngine.Texture::set_mipMapBias", Set<Resolve, &T::SetMipMapBias>);
    Register("FenraEngine.Texture::get_wrapMode", Get<Resolve, &T::GetWrapMode>);
    Register("FenraEngine.Texture::set_wrapMode", Set<Resolve, &T::SetWrapMode>);
    // These four are static properties without a handle, which Resolve would need, so they use the
    // hand-written functions.
    Register("FenraEngine.Texture::get_anisotropicFiltering", Texture_get_anisotropicFiltering);
    Register("FenraEngine.Texture::set_anisotropicFiltering", Texture_set_anisotropicFiltering);
    Register("FenraEngine.Texture::get_masterTextureLimit", Texture_get_masterTextureLimit);
    Register("FenraEngine.Texture::set_masterTextureLimit", Texture_set_masterTextureLimit);
}

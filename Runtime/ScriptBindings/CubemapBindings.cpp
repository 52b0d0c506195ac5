// Bindings of FenraEngine.Cubemap (scripting-api/rendering/Cubemap.cs): six-face textures made and written by
// scripts. Unlike a 2D texture's, the faces' pixels are reached without the readable guards; the engine checks the
// face, the level and the array's length itself.

#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace
{
    // Passed to InitTexture as the image count, so one texture object holds all the faces of the
    // cube.
    constexpr int kFaceCount = 6;

    // Turns a script handle into its cubemap. On a dead handle the exception is raised and null
    // returned, so each caller checks for null and ends with a neutral value.
    Cubemap* Resolve(MonoObject* self)
    {
        Cubemap* cubemap = ManagedWrapperToObjectOfClass<Cubemap>(self);
        if (cubemap == nullptr)
            RaiseNullReferenceException(self);
        return cubemap;
    }

    /// The side of a face's level.
    int FaceSide(const Cubemap& cubemap, int32_t mipLevel)
    {
        // Each level halves the side, and max keeps it at 1 or more: with width 64, level 3 gives
        // 8 and level 9 gives 1. The clamp keeps the shift count between 0 and 31, since shifting
        // an int by a negative count or by 32 is undefined; level -2 is thus measured as level 0.
        return std::max(1, cubemap.GetDataWidth() >> std::clamp(mipLevel, 0, 31));
    }

    // Builds the texture completely before connecting it to the managed object, so a failed
    // creation never leaves a script holding a destroyed texture. Size serves as both width and
    // height, because cube faces are square.
    void Cubemap_Internal_Create(MonoObject* mono, int32_t size, int32_t format, ScriptingBool mipMap)
    {
        auto* cubemap = static_cast<Cubemap*>(Object::CreateByClassID(Cubemap::kClassID));
        if (cubemap == nullptr)
            return;
        cubemap->Reset();
        if (!cubemap->InitTexture(size, size, format, mipMap != 0 ? Texture2D::kMipMapFlag : 0, kFaceCount))
        {
            // No wrapper owns the texture yet, so it must be destroyed here, and before the raise
            // in case control does not come back.
            DestroyObjectImmediate(cubemap);
            RaiseFenraException("Failed to create texture because of invalid parameters.");
            return;
        }
        ConnectManagedWrapper(mono, cubemap);
        // Runs last, once the pixels are set up and the wrapper is connected.
        cubemap->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    int32_t Cubemap_get_format(MonoObject* self)
    {
        Cubemap* cubemap = Resolve(self);
        return cubemap != nullptr ? cubemap->GetTextureFormat() : 0;
    }

    ColorRGBAf Cubemap_GetPixel(MonoObject* self, int32_t face, int32_t x, int32_t y)
    {
        Cubemap* cubemap = Resolve(self);
        return cubemap != nullptr ? cubemap->GetPixel(face, x, y) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // The colour arrives by pointer and is read only after the handle has resolved.
    void Cubemap_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t face, int32_t x, int32_t y, const ColorRGBAf* color)
    {
        if (Cubemap* cubemap = Resolve(self))
            cubemap->SetPixel(face, x, y, *color);
    }

    // Allocates an array for the whole level and lets the engine write straight into it. With
    // width 64 and level 2 the side is 16, so the script gets 256 colours.
    MonoArray* Cubemap_GetPixels(MonoObject* self, int32_t face, int32_t mipLevel)
    {
        Cubemap* cubemap = Resolve(self);
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* colorClass = manager != nullptr ? manager->GetCommonClasses().color : nullptr;
        if (cubemap == nullptr || colorClass == nullptr)
            return nullptr;
        const int side = FaceSide(*cubemap, mipLevel);
        MonoArray* colors = CreateScriptingArray(colorClass, static_cast<size_t>(side) * static_cast<size_t>(side));
        // The original level is passed on, not the clamped one, so the engine's own check still
        // sees a bad value. The array is returned whatever that check decides.
        if (colors != nullptr)
            cubemap->GetPixels(0, 0, side, side, mipLevel,
                               reinterpret_cast<ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0)),
                               face);
        return colors;
    }

    void Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int32_t face, int32_t mipLevel)
    {
        Cubemap* cubemap = Resolve(self);
        if (cubemap == nullptr)
            return;
        const size_t length = GetManagedArrayLengthOrZero(colors);
        // Element 0 is addressed only when there is one; a null or empty array becomes a null
        // source with length 0.
        const auto* source =
            length > 0 ? reinterpret_cast<const ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0))
                       : nullptr;
        const int side = FaceSide(*cubemap, mipLevel);
        // Capping the length at 2147483647 keeps the cast from wrapping to a negative count:
        // 3000000000 would otherwise turn into -1294967296.
        cubemap->SetPixels(0, 0, side, side, source,
                           static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max())), mipLevel, face);
    }

    // The flag picks between two engine calls: nonzero runs Apply, zero runs ApplyKeepingMipMaps.
    void Cubemap_Apply(MonoObject* self, ScriptingBool updateMipMaps)
    {
        Cubemap* cubemap = Resolve(self);
        if (cubemap == nullptr)
            return;
        if (updateMipMaps != 0)
            cubemap->Apply();
        else
            cubemap->ApplyKeepingMipMaps();
    }
} // namespace

// Each name must match its managed declaration exactly, including the INTERNAL_CALL_ prefix of
// SetPixel, whose colour is passed by pointer.
void RegisterCubemapBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.Cubemap::Internal_Create", Cubemap_Internal_Create);
    Register("FenraEngine.Cubemap::get_format", Cubemap_get_format);
    Register("FenraEngine.Cubemap::GetPixel", Cubemap_GetPixel);
    Register("FenraEngine.Cubemap::INTERNAL_CALL_SetPixel", Cubemap_INTERNAL_CALL_SetPixel);
    Register("FenraEngine.Cubemap::GetPixels", Cubemap_GetPixels);
    Register("FenraEngine.Cubemap::SetPixels", Cubemap_SetPixels);
    Register("FenraEngine.Cubemap::Apply", Cubemap_Apply);
}

// Bindings of FenraEngine.Texture2D (scripting-api/rendering/Texture2D.cs): creating textures from scripts, pixel
// access, upload, resizing, atlases, screen read-back and image files. Two guards stand before pixel access: the
// texture must keep its pixels in memory (readable), and members that hand pixels to the script also need read
// permission, which a texture from a download without it lacks.
//
// Pixel arrays come from scripts, so their lengths are checked here against what the engine will read from them:
// a short or null array raises instead of being read past its end.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Mono/MonoCommonClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScreenReadPermission.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

// Managed array memory and struct pointers are reinterpreted as these types below. With another
// size, every element after the first would be read or written at the wrong offset, so the build
// stops instead.
static_assert(sizeof(ColorRGBAf) == 16 && sizeof(ColorRGBA32) == 4 && sizeof(Rectf) == 16, "managed mirrors");

namespace
{
    /// A class the script manager looked up, or null before it loaded the engine assembly.
    MonoClass* CommonClass(MonoClass* CommonMonoClasses::*slot)
    {
        // The slot is a pointer to a member, so the caller names which class it wants and the
        // lookup is made anew on each call. Nothing is cached, and a call made too early does not
        // fix a null for later ones.
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->GetCommonClasses().*slot : nullptr;
    }

    /// A new array of that class's elements; null without the class.
    MonoArray* NewArray(MonoClass* CommonMonoClasses::*slot, size_t length)
    {
        // A null class is passed on as a null array, which callers must test before taking an
        // element address.
        MonoClass* klass = CommonClass(slot);
        return klass != nullptr ? CreateScriptingArray(klass, length) : nullptr;
    }

    // Shared by SetPixels and SetPixels32, so that both report a short array in the same words.
    constexpr const char* kShortArray = "Array size must be at least width*height";

    // The first of three guards that build on each other: live object, then readable, then read
    // permission. Each later guard tests only a non-null result of the one before, so a call
    // raises at most one exception here.
    Texture2D* Resolve(MonoObject* self)
    {
        Texture2D* texture = ManagedWrapperToObjectOfClass<Texture2D>(self);
        if (texture == nullptr)
            RaiseNullReferenceException(self);
        return texture;
    }

    /// The texture when its pixels may be changed by scripts; otherwise null with the exception pending.
    Texture2D* ResolveReadable(MonoObject* self)
    {
        // A null from Resolve already has its exception pending and is passed through without a
        // second one.
        Texture2D* texture = Resolve(self);
        if (texture != nullptr && !texture->IsReadable())
        {
            RaiseFenraException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. "
                                "You can make the texture readable in the Texture Import Settings.",
                                texture->GetName());
            return nullptr;
        }
        return texture;
    }

    /// The same, and the script must be allowed to see the pixels.
    Texture2D* ResolveReadAllowed(MonoObject* self)
    {
        // Readability is tested first, so a texture that fails both tests reports the unreadable
        // memory and not the missing permission. Functions that only write pixels stop at
        // ResolveReadable, as they reveal nothing to the script.
        Texture2D* texture = ResolveReadable(self);
        if (texture != nullptr && !texture->IsReadAllowed())
        {
            RaiseSecurityException("No read access to the texture data: %s", texture->GetName());
            return nullptr;
        }
        return texture;
    }

    bool IsValidMipLevel(const Texture2D& texture, int32_t mipLevel)
    {
        // With three levels, 0 to 2 pass. A bad level is logged against the texture and raises
        // nothing, so the script carries on after the call.
        if (mipLevel >= 0 && mipLevel < texture.GetMipmapCount())
            return true;
        FENRA_ERROR_OBJECT("Invalid mip level", texture.GetInstanceID());
        return false;
    }

    int LevelSide(int side, int32_t mipLevel)
    {
        // Each level halves the side, rounding down, and never goes below 1: a side of 20 gives 5
        // at level 2, 2 at level 3 and 1 at level 5. The clamp is needed because shifting an int
        // by a negative amount or by 32 and more is undefined, and GetPixels32 calls this before
        // it checks the level.
        return std::max(1, side >> std::clamp(mipLevel, 0, 31));
    }

    // Made with its own instance ID; a refused size or format destroys it again and raises.
    void Texture2D_Internal_Create(MonoObject* mono, int32_t width, int32_t height, int32_t format,
                                   ScriptingBool mipMap)
    {
        auto* texture = static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID));
        if (texture == nullptr)
            return;
        texture->Reset();
        if (!texture->InitTexture(width, height, format, mipMap != 0 ? Texture2D::kMipMapFlag : 0, 1))
        {
            // The wrapper is not connected yet at this point, so destroying the texture cannot
            // leave the managed object tied to a dead native one.
            DestroyObjectImmediate(texture);
            RaiseFenraException("Failed to create texture because of invalid parameters.");
            return;
        }
        // Connected only after the size and format were accepted, and before AfterLoad, so the
        // texture already has its wrapper when that step runs.
        ConnectManagedWrapper(mono, texture);
        texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    }

    // Needs no readable pixels, only a live texture. The 0 is a filler beside the pending
    // exception.
    int32_t Texture2D_get_format(MonoObject* self)
    {
        Texture2D* texture = Resolve(self);
        return texture != nullptr ? texture->GetTextureFormat() : 0;
    }

    int32_t Texture2D_get_mipmapCount(MonoObject* self)
    {
        Texture2D* texture = Resolve(self);
        return texture != nullptr ? texture->GetMipmapCount() : 0;
    }

    // Reads level 0 only. The result is returned by value, so a refused call has to give some
    // colour, and transparent black accompanies the exception.
    ColorRGBAf Texture2D_GetPixel(MonoObject* self, int32_t x, int32_t y)
    {
        Texture2D* texture = ResolveReadAllowed(self);
        return texture != nullptr ? texture->GetPixel(0, x, y) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    ColorRGBAf Texture2D_GetPixelBilinear(MonoObject* self, float u, float v)
    {
        Texture2D* texture = ResolveReadAllowed(self);
        return texture != nullptr ? texture->GetPixelBilinear(0, u, v) : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }

    // The colour arrives by pointer and is read only once the texture has passed the guard.
    // Writing needs no read permission.
    void Texture2D_INTERNAL_CALL_SetPixel(MonoObject* self, int32_t x, int32_t y, const ColorRGBAf* color)
    {
        if (Texture2D* texture = ResolveReadable(self))
            texture->SetPixel(0, x, y, *color);
    }

    // Null when the block has more pixels than an array can hold; nothing is allocated then.
    MonoArray* Texture2D_GetPixels(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                   int32_t mipLevel)
    {
        Texture2D* texture = ResolveReadAllowed(self);
        if (texture == nullptr)
            return nullptr;
        // Multiplied in 64 bits because 65536 by 65536 is 4294967296, which would wrap to 0 in 32
        // bits and pass for an empty block. Here it exceeds 2147483647 and gives null. One
        // negative side makes the count negative and also gives null, in both cases without an
        // exception.
        const int64_t count = static_cast<int64_t>(width) * height;
        if (count < 0 || count > std::numeric_limits<int32_t>::max())
            return nullptr;
        MonoArray* colors = NewArray(&CommonMonoClasses::color, static_cast<size_t>(count));
        // An empty block returns the empty array at once, since there is no element 0 whose
        // address could be taken below.
        if (colors == nullptr || count == 0)
            return colors;
        // The engine writes straight into the managed array's memory, with no buffer in between.
        auto* out = reinterpret_cast<ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0));
        texture->GetPixels(x, y, width, height, mipLevel, out, 0);
        return colors;
    }

    // The level is checked first, then the array against the block; the block against the level is the
    // engine's check ("Texture rectangle is out of bounds").
    void Texture2D_SetPixels(MonoObject* self, int32_t x, int32_t y, int32_t width, int32_t height, MonoArray* colors,
                             int32_t mipLevel)
    {
        Texture2D* texture = ResolveReadable(self);
        if (texture == nullptr || !IsValidMipLevel(*texture, mipLevel))
            return;
        // A null array counts as length 0 here, which lets the tests below treat it much like an
        // empty one.
        const size_t length = GetManagedArrayLengthOrZero(colors);
        // A 4 by 4 block needs 16 colours, so an array of 15 raises. The product is formed in 64
        // bits so that a huge block cannot wrap to a small number. When a side is zero or negative
        // this test is skipped and the size goes on to the engine.
        if (width > 0 && height > 0 && (colors == nullptr || length < static_cast<uint64_t>(width) * height))
        {
            RaiseFenraException("%s", kShortArray);
            return;
        }
        // Element 0 exists only in an array that is not empty; otherwise the engine is given null
        // together with a count of 0.
        const auto* source =
            length > 0 ? reinterpret_cast<const ColorRGBAf*>(mono_array_addr_with_size(colors, sizeof(ColorRGBAf), 0))
                       : nullptr;
        // The engine takes an int count. A length of 3000000000 is cut to 2147483647, where a bare
        // cast would turn it negative.
        const int count = static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max()));
        texture->SetPixels(x, y, width, height, source, count, mipLevel, 0);
    }

    MonoArray* Texture2D_GetPixels32(MonoObject* self, int32_t mipLevel)
    {
        Texture2D* texture = ResolveReadAllowed(self);
        if (texture == nullptr)
            return nullptr;
        // The sides come from the texture's data size, reduced to the requested level: 64 by 32 at
        // level 1 gives 32 by 16, or 512 colours.
        const size_t width = static_cast<size_t>(LevelSide(texture->GetDataWidth(), mipLevel));
        const size_t height = static_cast<size_t>(LevelSide(texture->GetDataHeight(), mipLevel));
        MonoArray* colors = NewArray(&CommonMonoClasses::color32, width * height);
        // The array is made before the level is checked, so a bad level is logged and still
        // returns an array, left unfilled. Its size follows the clamped shift: level -1 gives the
        // size of level 0, and level 40 on a 64 by 64 texture gives one element.
        if (colors == nullptr || !IsValidMipLevel(*texture, mipLevel))
            return colors;
        texture->GetPixels32(mipLevel,
                             reinterpret_cast<ColorRGBA32*>(mono_array_addr_with_size(colors, sizeof(ColorRGBA32), 0)));
        return colors;
    }

    // A whole level: the array must cover it.
    void Texture2D_SetPixels32(MonoObject* self, MonoArray* colors, int32_t mipLevel)
    {
        Texture2D* texture = ResolveReadable(self);
        if (texture == nullptr || !IsValidMipLevel(*texture, mipLevel))
            return;
        // Worked out only after the level has passed the check, with the same rule that
        // GetPixels32 uses, so an array read from a level fits when written back to it.
        const size_t needed = static_cast<size_t>(LevelSide(texture->GetDataWidth(), mipLevel)) *
                              static_cast<size_t>(LevelSide(texture->GetDataHeight(), mipLevel));
        const size_t length = GetManagedArrayLengthOrZero(colors);
        // Each side is at least 1, so at least one colour is needed and an empty array raises as
        // well. That is why element 0 can be addressed below without another test, unlike in
        // SetPixels.
        if (colors == nullptr || length < needed)
        {
            RaiseFenraException("%s", kShortArray);
            return;
        }
        // The stride of 4 is the size of ColorRGBA32, held by the assertion at the top. Extra
        // colours are allowed, and the count is cut to the int range as in SetPixels.
        texture->SetPixels32(reinterpret_cast<const ColorRGBA32*>(mono_array_addr_with_size(colors, 4, 0)),
                             static_cast<int>(std::min<size_t>(length, std::numeric_limits<int>::max())), mipLevel);
    }

    // Requires readable pixels but no read permission, as nothing is handed back to the script.
    void Texture2D_Apply(MonoObject* self, ScriptingBool updateMipMaps, ScriptingBool makeNoLongerReadable)
    {
        if (Texture2D* texture = ResolveReadable(self))
            texture->ApplyFromScript(updateMipMaps != 0, makeNoLongerReadable != 0);
    }

    ScriptingBool Texture2D_INTERNAL_CALL_Resize(MonoObject* self, int32_t width, int32_t height, int32_t format,
                                                 ScriptingBool mipMap)
    {
        // Takes a new format as well as a size and asks only for a live texture, whereas the width
        // and height form below also demands readable pixels.
        Texture2D* texture = Resolve(self);
        return texture != nullptr && texture->Resize(width, height, format, mipMap != 0) ? 1 : 0;
    }

    ScriptingBool Texture2D_Internal_ResizeWH(MonoObject* self, int32_t width, int32_t height)
    {
        Texture2D* texture = ResolveReadable(self);
        // Passes the current format and mipmap setting back in, so only the size changes. The
        // conditional applies to the whole && expression: a refused texture and a failed resize
        // both give 0.
        return texture != nullptr && texture->Resize(width, height, texture->GetTextureFormat(), texture->HasMipMap())
                   ? 1
                   : 0;
    }

    // No device here compresses at run time.
    void Texture2D_INTERNAL_CALL_Compress(MonoObject* self, ScriptingBool)
    {
        // Called only for its exception, so that a dead handle raises here as it does in the other
        // members; the result is not needed.
        Resolve(self);
    }

    void Texture2D_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf* source, int32_t destX, int32_t destY,
                                            ScriptingBool recalculateMipMaps)
    {
        Texture2D* texture = ResolveReadable(self);
        if (texture == nullptr)
            return;
        // Tested after the texture, so an unreadable target is reported first. The permission
        // concerns the screen's content and is separate from the read permission of the target
        // texture.
        if (!IsScreenReadAllowed())
        {
            RaiseSecurityException("Reading from the screen is not allowed when you have used a downloaded texture "
                                   "without proper crossdomain.xml authorization");
            return;
        }
        // Asked of the device on each call and passed along, so that the read can account for the
        // orientation in use at that moment.
        const bool flipped = GetGfxDevice().IsProjectionFlipped();
        // The casts drop the fraction toward zero: an x of 10.9 reads from column 10, and a width
        // of 99.9 covers 99 pixels.
        texture->ReadPixels(0, static_cast<int>(source->x), static_cast<int>(source->y),
                            static_cast<int>(source->width), static_cast<int>(source->height), destX, destY, flipped,
                            recalculateMipMaps != 0);
    }

    // No readable guard: decoding replaces the pixels whatever the texture was.
    ScriptingBool Texture2D_LoadImage(MonoObject* self, MonoArray* data)
    {
        Texture2D* texture = Resolve(self);
        if (texture == nullptr)
            return 0;
        // Null and empty data both become a null pointer with length 0, and the result of
        // LoadImage decides what the script is told.
        const size_t length = GetManagedArrayLengthOrZero(data);
        const auto* bytes =
            length > 0 ? reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(data, 1, 0)) : nullptr;
        // Read before decoding, so the choice rests on the format the texture had when the call
        // came in.
        const TextureFormat format = texture->GetTextureFormat();
        // A range test on the enumeration's numeric values: any format numbered between DXT1 and
        // DXT5 counts too, so renumbering the formats would change which textures ask for
        // compression.
        const bool compress = format >= TexFormat::DXT1 && format <= TexFormat::DXT5;
        return texture->LoadImage(bytes, length, compress) ? 1 : 0;
    }

    MonoArray* Texture2D_EncodeToPNG(MonoObject* self)
    {
        // The encoded file carries the pixels themselves, so it needs the same permission as
        // GetPixels.
        Texture2D* texture = ResolveReadAllowed(self);
        if (texture == nullptr)
            return nullptr;
        std::vector<uint8_t> png;
        if (!texture->EncodeToPNG(png))
            return nullptr;
        // The vector ends with this function, so the script receives a managed copy. A failed
        // encode has already returned null, with no exception raised here.
        return CreateScriptingArrayCopy(png.data(), png.size(), mono_get_byte_class());
    }

    // Null, destroyed and unreadable inputs take no place (the engine logs the unreadable ones).
    MonoArray* Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int32_t padding, int32_t maximumSize,
                                      ScriptingBool makeNoLongerReadable)
    {
        // A null array counts as 0, so the loop below never reads from it.
        const size_t count = GetManagedArrayLengthOrZero(textures);
        // One slot is kept for each input, including those that resolve to null, so that indices
        // stay aligned: with a null in the middle of three textures, the third one's rectangle is
        // still at index 2.
        std::vector<Texture2D*> inputs(count);
        for (size_t i = 0; i < count; ++i)
            inputs[i] = ManagedWrapperToObjectOfClass<Texture2D>(mono_array_get(textures, MonoObject*, i));
        // Allocated before any packing, so a missing class ends the call before the atlas is
        // changed.
        MonoArray* places = NewArray(&CommonMonoClasses::rect, count);
        Texture2D* atlas = Resolve(self);
        if (atlas == nullptr || places == nullptr)
            return nullptr;
        std::vector<Rectf> rectangles(count);
        // Fills the native rectangles first. On failure the managed array is dropped and the
        // script gets null, never a partly written result.
        if (!PackTextureAtlasFromScript(*atlas, maximumSize, static_cast<int>(count), inputs.data(), rectangles.data(),
                                        padding, makeNoLongerReadable != 0))
            return nullptr;
        // Copied element by element into managed memory. A rectangle holds only numbers and no
        // object references, so a plain store is enough and the collector needs no notice.
        for (size_t i = 0; i < count; ++i)
            *reinterpret_cast<Rectf*>(mono_array_addr_with_size(places, sizeof(Rectf), i)) = rectangles[i];
        return places;
    }
} // namespace

// Ties each managed name to its function. The name carries no parameter list, so a changed
// signature here must be matched by hand in the managed declaration.
void RegisterTexture2DBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.Texture2D::Internal_Create", Texture2D_Internal_Create);
    Register("FenraEngine.Texture2D::get_format", Texture2D_get_format);
    Register("FenraEngine.Texture2D::get_mipmapCount", Texture2D_get_mipmapCount);
    Register("FenraEngine.Texture2D::GetPixel", Texture2D_GetPixel);
    Register("FenraEngine.Texture2D::GetPixelBilinear", Texture2D_GetPixelBilinear);
    Register("FenraEngine.Texture2D::INTERNAL_CALL_SetPixel", Texture2D_INTERNAL_CALL_SetPixel);
    Register("FenraEngine.Texture2D::GetPixels", Texture2D_GetPixels);
    Register("FenraEngine.Texture2D::SetPixels", Texture2D_SetPixels);
    Register("FenraEngine.Texture2D::GetPixels32", Texture2D_GetPixels32);
    Register("FenraEngine.Texture2D::SetPixels32", Texture2D_SetPixels32);
    Register("FenraEngine.Texture2D::Apply", Texture2D_Apply);
    // The two resize entries are separate functions with different guards, so a change to one does
    // not carry over to the other.
    Register("FenraEngine.Texture2D::INTERNAL_CALL_Resize", Texture2D_INTERNAL_CALL_Resize);
    Register("FenraEngine.Texture2D::Internal_ResizeWH", Texture2D_Internal_ResizeWH);
    Register("FenraEngine.Texture2D::INTERNAL_CALL_Compress", Texture2D_INTERNAL_CALL_Compress);
    Register("FenraEngine.Texture2D::INTERNAL_CALL_ReadPixels", Texture2D_INTERNAL_CALL_ReadPixels);
    Register("FenraEngine.Texture2D::LoadImage", Texture2D_LoadImage);
    Register("FenraEngine.Texture2D::EncodeToPNG", Texture2D_EncodeToPNG);
    Register("FenraEngine.Texture2D::PackTextures", Texture2D_PackTextures);
}

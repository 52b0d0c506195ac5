/*
 * Creates small textures in code, fills them through per-pixel generator callbacks and binds a
 * fixed set of them as the built-in shader textures. Initialization makes the textures, records
 * their instance IDs and native IDs in file-level state, then binds them on the device. The
 * getters read only that state, so they give null or 0 before initialization and after cleanup.
 * Cleanup undoes the bindings, deletes what was made and resets the state, after which
 * initialization can run again. The creation functions can also be called on their own, and a
 * texture made that way is not tracked for cleanup.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Vector3.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    // Run-time textures are hidden, not saved and not unloaded with a scene.
    constexpr HideFlags kGeneratedHideFlags = 13;
    constexpr int32_t kWrapClamp = 1;

    bool s_Initialized = false;
    int32_t s_WhiteInstanceID = 0;
    int32_t s_HaloInstanceID = 0;
    int32_t s_AttenuationInstanceID = 0;
    // Indexed by dimension code; 0 means that no default texture exists for that code.
    TextureID s_DefaultTextureIDs[kTextureDimensionCodeCount] = {};
    TextureID s_BlackTextureID = 0;
    // Holds IDs rather than pointers, so cleanup can look each object up again and skip one that
    // has already gone.
    std::vector<int32_t> s_MadeInstanceIDs;

    // Takes the result of InitTexture, which the caller has already run. A texture that failed to
    // initialize is deleted here, so callers only have to return null and must not touch the
    // pointer again.
    template <class Made> Made* Prepare(Made* texture, bool initialized)
    {
        if (texture == nullptr)
            return nullptr;
        if (!initialized)
        {
            Object::DeleteWithAllocator(texture);
            return nullptr;
        }
        return texture;
    }

    // Pixel is the type the generator writes through, while the step between pixels comes from the
    // format. The two have to agree: a uint16_t generator needs a format of two bytes per pixel,
    // or neighbouring writes overlap or leave gaps.
    template <class Pixel, class Generator>
    Texture2D* CreateFilledTexture2D(int width, int height, TextureFormat format, Generator generator, bool mipMaps)
    {
        Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::CreatedOrCopied);
        if (texture == nullptr)
            return nullptr;
        texture->SetHideFlags(kGeneratedHideFlags);
        if (!Prepare(texture, texture->InitTexture(width, height, format, mipMaps ? Texture2D::kMipMapFlag : 0, 1)))
            return nullptr;
        texture->GetSettings().m_Aniso = 0;
        const int bytesPerPixel = GetBytesFromTextureFormat(format);
        uint8_t* data = texture->GetRawImageData();
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                uint8_t* pixel = data + (static_cast<size_t>(y) * width + x) * bytesPerPixel;
                generator(texture, reinterpret_cast<Pixel*>(pixel), x, y, width, height);
            }
        }
        // The loops fill only the first width x height pixels, the base level, so a texture
        // created with a mip chain takes the other upload path.
        if (mipMaps)
            texture->Apply();
        else
            texture->ApplyKeepingMipMaps();
        return texture;
    }

    void SetRGBA(uint8_t* pixel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
    {
        pixel[0] = r;
        pixel[1] = g;
        pixel[2] = b;
        pixel[3] = a;
    }

    void Bump(Texture*, uint8_t* pixel, int, int, int, int)
    {
        SetRGBA(pixel, 127, 127, 255, 127);
    }
    void White(Texture*, uint8_t* pixel, int, int, int, int)
    {
        SetRGBA(pixel, 255, 255, 255, 255);
    }
    void Black(Texture*, uint8_t* pixel, int, int, int, int)
    {
        SetRGBA(pixel, 0, 0, 0, 0);
    }
    void Red(Texture*, uint8_t* pixel, int, int, int, int)
    {
        SetRGBA(pixel, 255, 0, 0, 0);
    }
    void Gray(Texture*, uint8_t* pixel, int, int, int, int)
    {
        SetRGBA(pixel, 127, 127, 127, 127);
    }
    void Ramp(Texture*, uint8_t* pixel, int x, int, int, int)
    {
        // The column is the value itself, so a width of 256 covers 0 to 255 exactly once; a wider
        // texture would wrap back to 0.
        const uint8_t value = static_cast<uint8_t>(x);
        SetRGBA(pixel, value, value, value, value);
    }
    void DefaultGray(Texture*, uint8_t* pixel, int, int, int, int)
    {
        SetRGBA(pixel, 128, 128, 128, 128);
    }
    void DefaultGrayCube(Texture*, uint8_t* pixel, const Vector3f&)
    {
        SetRGBA(pixel, 128, 128, 128, 128);
    }
    void DefaultGray3D(Texture*, uint8_t* pixel, int, int, int, int, int, int)
    {
        SetRGBA(pixel, 128, 128, 128, 128);
    }

    // Falls off with the squared distance from texel (width / 2, height / 2) and is 0 from the
    // unit circle outwards. At 64 x 64, texel (32, 32) gives 255, (48, 32) has d = 0.25 and gives
    // 191, and (0, 32) has d = 1 and gives 0. Both sizes must be at least 2, since half of each is
    // a divisor.
    void Halo(Texture*, uint8_t* pixel, int x, int y, int width, int height)
    {
        const int centerX = width / 2;
        const int centerY = height / 2;
        const float ex = static_cast<float>(x - centerX) / static_cast<float>(centerX);
        const float ey = static_cast<float>(y - centerY) / static_cast<float>(centerY);
        const float d = ex * ex + ey * ey;
        *pixel = d > 1.0f ? 0 : static_cast<uint8_t>(std::floor((1.0f - d) * 255.0f + 0.5f));
    }

    // Dividing by the width rather than width - 1 means the last texel stays just below 1: column
    // 1023 of 1024 samples 1023 / 1024.
    float AttenuationAt(int x, int width)
    {
        return LightAttenuationForRangeOne(static_cast<float>(x) / static_cast<float>(width));
    }
    // Adding 0.5 before the floor rounds to nearest: column 512 of 1024 has u = 0.5, a value of 1
    // / 13.5, and stores 19. The 16-bit variant stores 4854 for the same column.
    void Attenuation8(Texture*, uint8_t* pixel, int x, int, int width, int)
    {
        *pixel = static_cast<uint8_t>(std::floor(AttenuationAt(x, width) * 255.0f + 0.5f));
    }
    void Attenuation16(Texture*, uint16_t* pixel, int x, int, int width, int)
    {
        *pixel = static_cast<uint16_t>(std::floor(AttenuationAt(x, width) * 65535.0f + 0.5f));
    }

    TextureID IDOf(const Texture* texture)
    {
        return texture != nullptr ? texture->GetNativeTextureID() : 0;
    }

    // Instance ID 0 stands for a texture that was not made. Looking the object up on each call
    // avoids keeping a raw pointer beyond the object's life.
    Texture2D* Resolve(int32_t instanceID)
    {
        return instanceID != 0 ? PPtr<Texture2D>::FromInstanceID(instanceID).Get() : nullptr;
    }

    // Registers a texture for deletion by CleanupBuiltinTextures and passes it through. Null
    // passes unregistered, so a failed creation can be handed straight in.
    template <class Made> Made* Keep(Made* texture)
    {
        if (texture != nullptr)
            s_MadeInstanceIDs.push_back(texture->GetInstanceID());
        return texture;
    }

    Texture2D* MakeClamped(Texture2D* texture)
    {
        if (texture != nullptr)
            texture->SetWrapMode(kWrapClamp);
        return texture;
    }
} // namespace

Texture2D* CreateGeneratedTexture2D(int width, int height, TextureFormat format, TextureGenerator2D generator,
                                    bool mipMaps)
{
    return CreateFilledTexture2D<uint8_t>(width, height, format, generator, mipMaps);
}

// The format must use two bytes per pixel, because the generator stores a whole uint16_t at each
// step.
Texture2D* CreateGeneratedTexture2D16(int width, int height, TextureFormat format, TextureGenerator16 generator,
                                      bool mipMaps)
{
    return CreateFilledTexture2D<uint16_t>(width, height, format, generator, mipMaps);
}

// Maps a texel to a point on the cube of half-size 1, not normalized. The coordinates run from -1
// up to 1 - 2 / size: with size 4, x = 3 gives s = 0.5, and with size 1 both s and t are -1. Faces
// 0 to 5 are +X, -X, +Y, -Y, +Z and -Z; any other number is treated as face 5.
Vector3f CubemapTexelDirection(int face, int x, int y, int size)
{
    const float s = 2.0f * static_cast<float>(x) / static_cast<float>(size) - 1.0f;
    const float t = 2.0f * static_cast<float>(y) / static_cast<float>(size) - 1.0f;
    switch (face)
    {
        case 0:
            return Vector3f(1.0f, -t, -s);
        case 1:
            return Vector3f(-1.0f, -t, s);
        case 2:
            return Vector3f(s, 1.0f, t);
        case 3:
            return Vector3f(s, -1.0f, -t);
        case 4:
            return Vector3f(s, -t, 1.0f);
        default:
            return Vector3f(-s, -t, -1.0f);
    }
}

Cubemap* CreateGeneratedCubemap(int size, TextureFormat format, TextureGeneratorCube generator)
{
    Cubemap* texture = CreateCubemapInstance(AfterLoadMode::CreatedOrCopied);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGeneratedHideFlags);
    if (!Prepare(texture, texture->InitTexture(size, size, format, 0, 6)))
        return nullptr;
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    uint8_t* data = texture->GetRawImageData();
    for (int face = 0; face < 6; ++face)
    {
        // Faces lie one after another, each a complete image size apart, so the offset comes from
        // the texture and not from size * size.
        uint8_t* faceData = data + static_cast<size_t>(face) * texture->GetCompleteImageSize();
        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
                generator(texture, faceData + (static_cast<size_t>(y) * size + x) * bytesPerPixel,
                          CubemapTexelDirection(face, x, y, size));
        }
    }
    texture->ApplyKeepingMipMaps();
    texture->SetWrapMode(kWrapClamp);
    texture->ApplySettings();
    return texture;
}

Texture3D* CreateGeneratedTexture3D(int width, int height, int depth, TextureFormat format,
                                    TextureGenerator3D generator)
{
    Texture3D* texture = CreateTexture3DInstance(AfterLoadMode::CreatedOrCopied);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGeneratedHideFlags);
    if (!Prepare(texture, texture->InitTexture(width, height, format, 0, depth)))
        return nullptr;
    const int bytesPerPixel = GetBytesFromTextureFormat(format);
    uint8_t* data = texture->GetRawImageData();
    for (int z = 0; z < depth; ++z)
    {
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                // Slices follow each other, rows within a slice: in a 4 x 4 x 4 texture, x = 3, y
                // = 2, z = 1 is pixel (1 * 4 + 2) * 4 + 3 = 27.
                const size_t at = (static_cast<size_t>(z) * height + y) * width + x;
                generator(texture, data + at * bytesPerPixel, x, y, z, width, height, depth);
            }
        }
    }
    texture->ApplyKeepingMipMaps();
    return texture;
}

// Gives 1 at u = 0 and 0 beyond 1. The reciprocal curve alone would still be 1 / 26 at u = 1, so
// from about 0.64 on it is multiplied by a factor that drops linearly from 1 to 0. At u = 0.82 the
// curve gives about 0.0465, the factor is 0.5 and the result about 0.023.
float LightAttenuationForRangeOne(float u)
{
    constexpr float kFadeStart = 0.64000005f;
    constexpr float kFadeLength = -0.35999995f;
    if (u > 1.0f)
        return 0.0f;
    float value = 1.0f / (1.0f + 25.0f * u);
    if (u >= kFadeStart)
        value *= (u - kFadeStart) / kFadeLength + 1.0f;
    return value;
}

void InitializeBuiltinTextures()
{
    if (s_Initialized)
        return;
    // Set before any texture is made, so later calls do nothing, even if a creation failed, until
    // cleanup resets it.
    s_Initialized = true;

    Texture2D* bump = Keep(CreateGeneratedTexture2D(4, 4, TexFormat::RGBA32, &Bump, false));
    Texture2D* white = Keep(CreateGeneratedTexture2D(4, 4, TexFormat::RGBA32, &White, false));
    Texture2D* black = Keep(CreateGeneratedTexture2D(4, 4, TexFormat::RGBA32, &Black, false));
    Texture2D* red = Keep(CreateGeneratedTexture2D(4, 4, TexFormat::RGBA32, &Red, true));
    Texture2D* gray = Keep(CreateGeneratedTexture2D(4, 4, TexFormat::RGBA32, &Gray, false));
    Texture2D* ramp = Keep(MakeClamped(CreateGeneratedTexture2D(256, 2, TexFormat::RGBA32, &Ramp, false)));
    Texture2D* halo = Keep(MakeClamped(CreateGeneratedTexture2D(64, 64, TexFormat::Alpha8, &Halo, false)));
    // The 16-bit format is preferred because the tail of the curve is tiny: column 1000 stores 168
    // in 16 bits but only 1 in 8 bits.
    Texture2D* attenuation = gGraphicsCaps.textureFormatSupported[TexFormat::Alpha16]
                                 ? CreateGeneratedTexture2D16(1024, 1, TexFormat::Alpha16, &Attenuation16, false)
                                 : CreateGeneratedTexture2D(1024, 1, TexFormat::Alpha8, &Attenuation8, false);
    Keep(MakeClamped(attenuation));
    Texture2D* defaultGray = Keep(CreateGeneratedTexture2D(16, 16, TexFormat::RGBA32, &DefaultGray, false));
    // Without support for a dimension its texture stays null, and its default ID below becomes 0.
    Texture3D* default3D = gGraphicsCaps.has3DTextures
                               ? Keep(CreateGeneratedTexture3D(1, 1, 1, TexFormat::RGBA32, &DefaultGray3D))
                               : nullptr;
    Cubemap* defaultCube =
        gGraphicsCaps.hasCubemaps ? Keep(CreateGeneratedCubemap(1, TexFormat::RGBA32, &DefaultGrayCube)) : nullptr;

    s_WhiteInstanceID = white != nullptr ? white->GetInstanceID() : 0;
    s_HaloInstanceID = halo != nullptr ? halo->GetInstanceID() : 0;
    s_AttenuationInstanceID = attenuation != nullptr ? attenuation->GetInstanceID() : 0;
    s_BlackTextureID = IDOf(black);
    s_DefaultTextureIDs[static_cast<int>(TextureDimension::Tex2D)] = IDOf(defaultGray);
    s_DefaultTextureIDs[static_cast<int>(TextureDimension::Tex3D)] = IDOf(default3D);
    s_DefaultTextureIDs[static_cast<int>(TextureDimension::Cube)] = IDOf(defaultCube);
    // The code for any dimension shares the 2D default.
    s_DefaultTextureIDs[kAnyTextureDimensionCode] = IDOf(defaultGray);

    // The built-in texture properties in their index order; each also gets its texel-size vector.
    Texture2D* const properties[kBuiltinTextureCount] = {white, black, red,   gray,  gray, ramp,
                                                         ramp,  bump,  black, black, black};
    GfxDevice* device = GetGfxDevicePointer();
    // With no device the textures and recorded IDs remain in place; only the binding is left out.
    if (device == nullptr)
        return;
    BuiltinShaderParamValues& values = device->GetBuiltinParamValues();
    constexpr int kFirstTexelSizeVector = 61;
    // A property's position in the table selects both its binding and its vector, so entries
    // cannot be reordered freely: bump, at index 7, uses vector 61 + 7 = 68.
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        BindBuiltinTexEnv(i, properties[i], &values.GetVectorAddress(kFirstTexelSizeVector + i));
}

void CleanupBuiltinTextures()
{
    // Bindings are cleared first, so that none still refers to a texture when the loop below
    // deletes it.
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        ClearBuiltinTexEnv(i);
    for (int32_t instanceID : s_MadeInstanceIDs)
    {
        if (Object* object = PPtr<Object>::FromInstanceID(instanceID).Get())
            Object::DeleteWithAllocator(object);
    }
    s_MadeInstanceIDs.clear();
    s_WhiteInstanceID = 0;
    s_HaloInstanceID = 0;
    s_AttenuationInstanceID = 0;
    s_BlackTextureID = 0;
    std::memset(s_DefaultTextureIDs, 0, sizeof(s_DefaultTextureIDs));
    s_Initialized = false;
}

Texture2D* GetBuiltinWhiteTexture()
{
    return Resolve(s_WhiteInstanceID);
}

Texture2D* GetBuiltinHaloTexture()
{
    return Resolve(s_HaloInstanceID);
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return Resolve(s_AttenuationInstanceID);
}

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    // The range check lets callers pass any integer; codes outside the table give 0, like a
    // dimension without a default.
    return dimension >= 0 && dimension < kTextureDimensionCodeCount ? s_DefaultTextureIDs[dimension] : 0;
}

TextureID GetBlackTextureID()
{
    return s_BlackTextureID;
}

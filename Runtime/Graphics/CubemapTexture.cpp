/*
 * Sets up square textures of six faces on top of Texture2D and hands their stored pixels to the
 * graphics device. InitTexture checks the sides and fixes the image count at 6, whatever the
 * caller passes. UploadTexture checks the stored shape again before sending it, then updates the
 * sampler settings and marks the texture uploaded.
 */
#include "Runtime/Graphics/CubemapTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/TextureUploadPixels.h"
#include "Runtime/Utilities/Log.h"

FENRA_IMPLEMENT_CLASS(Cubemap)

namespace
{
    bool IsPowerOfTwoSide(int side)
    {
        // A power of two has a single bit set, so clearing the lowest one leaves 0: 64 & 63 is 0,
        // but 96 & 95 is 64. The mask alone would let 0 through.
        return side > 0 && (side & (side - 1)) == 0;
    }
} // namespace

Cubemap* CreateCubemapInstance(AfterLoadMode mode)
{
    Cubemap* cubemap = static_cast<Cubemap*>(Object::CreateByClassID(Cubemap::kClassID));
    if (cubemap == nullptr)
        return nullptr;
    cubemap->Reset();
    cubemap->AfterLoad(mode);
    return cubemap;
}

bool Cubemap::InitTexture(int width, int height, TextureFormat format, int flags, int)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height))
    {
        FENRA_ERROR_OBJECT("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    if (width != height)
    {
        FENRA_ERROR_OBJECT("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, 6);
}

void Cubemap::UploadTexture(bool reload)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr || !gGraphicsCaps.hasCubemaps || m_TexData == nullptr)
        return;
    // The device reads six faces of m_CompleteImageSize bytes: anything else would read past the data.
    if (GetGLWidth() != GetGLHeight() || m_ImageCount != 6)
    {
        FENRA_ERROR_OBJECT("GetGLWidth() != GetGLHeight() || m_ImageCount != 6", GetInstanceID());
        return;
    }
    UploadTextureCubePixels(*device, m_TexID, m_TexData, m_CompleteImageSize, GetGLWidth(), m_TextureFormat,
                            GetGLMipmapCount());
    (void)reload;
    // Clamp is stored before ApplySettings runs, so that call already finds it in the settings.
    m_TextureSettings.m_WrapMode = static_cast<int32_t>(TextureWrapMode::Clamp);
    ApplySettings();
    SetUploaded();
}

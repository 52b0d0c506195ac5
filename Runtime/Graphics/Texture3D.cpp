/*
 * Builds volume textures on top of the 2D texture's storage. Creation turns down a bad side before
 * the 2D code sets anything up, the mip count takes the depth into account as well as the width
 * and height, and the upload hands all slices to the device in one call before the settings are
 * applied and the texture is marked as uploaded.
 */
#include "Runtime/Graphics/Texture3D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Log.h"

FENRA_IMPLEMENT_CLASS(Texture3D)

namespace
{
    bool IsPowerOfTwoSide(int side)
    {
        // A power of two has a single bit set, so clearing its lowest bit leaves zero: 8 & 7 is 0,
        // while 6 & 5 is 4. Zero would pass that test too, hence the sign check.
        return side > 0 && (side & (side - 1)) == 0;
    }
} // namespace

Texture3D* CreateTexture3DInstance(AfterLoadMode mode)
{
    Texture3D* texture = static_cast<Texture3D*>(Object::CreateByClassID(Texture3D::kClassID));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->AfterLoad(mode);
    return texture;
}

bool Texture3D::InitTexture(int width, int height, TextureFormat format, int flags, int depth)
{
    if (!IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height) || !IsPowerOfTwoSide(depth))
    {
        FENRA_ERROR_OBJECT("Texture has non-power of two size", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, height, format, flags, depth);
}

int Texture3D::GetMipmapCount() const
{
    return m_MipMap ? CalculateMipMapCount(GetGLWidth(), GetGLHeight(), m_ImageCount) : 1;
}

void Texture3D::UploadTexture(bool reload)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr || m_TexData == nullptr)
        return;
    device->UploadTexture3D(m_TexID, m_TexData, GetGLWidth(), GetGLHeight(), m_ImageCount, m_TextureFormat,
                            GetMipmapCount(), reload ? 1u : 0u);
    ApplySettings();
    SetUploaded();
}

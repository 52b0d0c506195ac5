/*
 * Reads a texture's stored fields and puts its baked bytes on the graphics device. Transfer fills
 * the fields, AfterLoad resolves the material and calls UploadBakedData, and Reload goes to the
 * same function, so both paths share one upload. BakedDataIsWhole stands between the stored
 * parameters and the device. The flag m_Uploaded links the steps: it is set after an upload and
 * decides whether the next upload or the destructor has a device texture to delete.
 */
#include "Runtime/Shaders/ProceduralTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureUploadPixels.h"
#include "Runtime/Shaders/ProceduralMaterial.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

FENRA_IMPLEMENT_CLASS(ProceduralTexture)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ProceduralTexture)

namespace
{
    /// The upload creates the device texture rather than replacing levels of one.
    constexpr uint32_t kFirstUploadFlag = 1;
} // namespace

ProceduralTexture::ProceduralTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Texture(allocator, mode) {}

ProceduralTexture::~ProceduralTexture()
{
    if (m_Uploaded)
    {
        if (GfxDevice* device = GetGfxDevicePointer())
            device->DeleteTexture(m_TexID);
    }
}

template <class TransferFunction> void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Testing before the transfer makes a write store 0 or 1; the same test after it covers the
    // value a read has just brought in, so a stored 7 becomes 0.
    if (m_Format < 0 || m_Format > 1)
        m_Format = 0;
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    transfer.Transfer(m_SubstanceTextureUID, "m_SubstanceTextureUID");
    transfer.Transfer(m_Type, "Type");
    transfer.Transfer(m_AlphaSource, "AlphaSource");
    transfer.Transfer(m_Format, "Format");
    if (m_Format < 0 || m_Format > 1)
        m_Format = 0;
    transfer.Transfer(m_TextureParameters, "m_TextureParameters");
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_BakedData, "m_BakedData");
    // The byte array can have any length, so the stream is aligned again before the integers that
    // follow.
    transfer.Align();
    transfer.Transfer(m_BakedParameters, "m_BakedParameters");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    if constexpr (TransferFunction::IsReading())
        m_TextureParameters.width = 0;
}

void ProceduralTexture::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Dereferencing loads the material from its file when it is not in memory.
    m_SubstanceMaterial.Get();
    UploadBakedData();
}

bool ProceduralTexture::BakedDataIsWhole() const
{
    const TextureParameters& baked = m_BakedParameters;
    const bool sides = baked.width > 0 && baked.height > 0 && baked.width <= Texture2D::kMaxSide &&
                       baked.height <= Texture2D::kMaxSide;
    // The short circuit keeps CalculateMipMapCount from seeing sides outside 1 to kMaxSide. A 2 x
    // 2 image has two levels, 2 x 2 and 1 x 1, so 3 is refused.
    if (!sides || !IsValidTextureFormat(baked.textureFormat) || baked.mipLevels < 1 ||
        baked.mipLevels > CalculateMipMapCount(baked.width, baked.height, 1))
    {
        FENRA_ERROR_OBJECT(FormatString("Procedural texture '%s' has invalid baked parameters (%d x %d, format %d, "
                                        "%d mip levels); it shows no baked pixels",
                                        GetName(), baked.width, baked.height, baked.textureFormat, baked.mipLevels),
                           GetInstanceID());
        return false;
    }
    // The offset just past the last level is the size of the whole chain: 2 x 2 RGBA32 with two
    // levels needs 16 + 4 = 20 bytes.
    const int64_t needed = CalculateMipMapOffset(baked.width, baked.height, baked.textureFormat, baked.mipLevels);
    if (needed > static_cast<int64_t>(m_BakedData.size()))
    {
        FENRA_ERROR_OBJECT(FormatString("Procedural texture '%s' has %zu bytes of baked data where its %d x %d "
                                        "format %d chain of %d mip levels needs %lld; it shows no baked pixels",
                                        GetName(), m_BakedData.size(), baked.width, baked.height, baked.textureFormat,
                                        baked.mipLevels, static_cast<long long>(needed)),
                           GetInstanceID());
        return false;
    }
    return true;
}

void ProceduralTexture::UploadBakedData()
{
    if (m_BakedParameters.width == 0)
        return;
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    if (m_Uploaded)
    {
        // The old texture goes before the data is checked, so refused data leaves no stale pixels
        // on the device, and the cleared flag keeps the destructor from deleting the ID a second
        // time.
        device->DeleteTexture(m_TexID);
        m_Uploaded = false;
    }
    if (!BakedDataIsWhole())
        return;
    UploadTexture2DPixels(*device, m_TexID, TextureDimension::Tex2D, m_BakedData.data(), m_BakedParameters.width,
                          m_BakedParameters.height, m_BakedParameters.textureFormat, m_BakedParameters.mipLevels,
                          kFirstUploadFlag, GetMasterTextureLimit());
    m_Uploaded = true;
    m_TextureSettings.Apply(m_TexID, TextureDimension::Tex2D, m_BakedParameters.mipLevels != 1);
}

#pragma once
// ProceduralTexture: a texture a procedural material produced. Nothing here generates pixels: the texture shows
// the pixels baked into its file (m_BakedData, laid out as m_BakedParameters says), uploaded under its own device
// texture ID when it loads and again whenever the device is reset. Its own parameters (m_TextureParameters) are
// kept as stored, except that a loaded texture reports a data width of 0 until something sets it.
//
// Baked data that is shorter than its parameters' mip chain, or parameters with an invalid format or sides, are
// reported once per upload and leave the texture without device pixels. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <vector>

class ProceduralMaterial;

struct TextureParameters
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t mipLevels = 0;
    TextureFormat textureFormat = 0;

    static const char* GetTypeString() { return "TextureParameters"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
        transfer.Transfer(mipLevels, "mipLevels");
        transfer.Transfer(textureFormat, "textureFormat");
    }
};

class ProceduralTexture : public Texture
{
    FENRA_OBJECT(ProceduralTexture, Texture)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    ProceduralTexture(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Deletes the device texture once the baked pixels were uploaded.
    ~ProceduralTexture() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    /// Loads the producing material when it is not in memory yet, then uploads the baked pixels.
    void AfterLoad(AfterLoadMode mode) override;

    // [SECTION] Texture

    TextureDimension GetDimension() const override { return TextureDimension::Tex2D; }
    /// The baked pixels are for the device only.
    bool ExtractImage(ImageReference&, int) const override { return false; }
    int GetDataWidth() const override { return m_TextureParameters.width; }
    int GetDataHeight() const override { return m_TextureParameters.height; }
    bool HasMipMap() const override { return m_TextureParameters.mipLevels != 1; }
    void Reload() override { UploadBakedData(); }

    /// Nothing without baked pixels (a baked width of 0); otherwise replaces the device texture by the baked
    /// pixels when they are whole.
    void UploadBakedData();
    bool IsUploaded() const { return m_Uploaded; }

    // [SECTION] Fields

    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    uint64_t m_SubstanceTextureUID = 0;
    int32_t m_Type = 0;
    int32_t m_AlphaSource = 0;
    /// 0 or 1; any other stored value reads and writes as 0.
    int32_t m_Format = 0;
    TextureParameters m_TextureParameters;
    TextureParameters m_BakedParameters;
    std::vector<uint8_t> m_BakedData;

private:
    /// Whether the baked parameters describe a chain the baked data holds; logs why not.
    bool BakedDataIsWhole() const;

    bool m_Uploaded = false;
};

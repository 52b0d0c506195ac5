#pragma once
// Texture2D: a texture that holds its pixels in memory, loaded from object files or made at run time. The data is
// m_ImageCount images of m_CompleteImageSize bytes each (with their mip chains when m_MipMap is set), followed by
// a pixel of slack for uncompressed formats.
//
// A texture whose sides are not powers of two exists on the device twice: resampled to the next power-of-two size
// under the texture ID (what materials bind), and padded into that size under a second ID (what exact-pixel
// drawing binds through GetTextureID), its unused columns and rows repeating the last used ones.
//
// Stored data is outside input: after a read the format, sides, image size, image count and byte count are
// checked against each other, and a texture that fails keeps no data and uploads nothing. New data is
// zero-filled. Everything runs on the main thread except AfterLoadThreaded, which only appends to the pending
// list that ProcessPendingUploads empties.

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class Mutex;

class Texture2D : public Texture
{
    FENRA_OBJECT(Texture2D, Texture)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The InitTexture flag bits.
    static constexpr int kMipMapFlag = 1 << 0;
    /// Keeps the current device textures (the atlas packer re-initialises a texture in place).
    static constexpr int kKeepDeviceTexturesFlag = 1 << 2;
    /// The largest side InitTexture accepts.
    static constexpr int kMaxSide = 10000;
    /// Pending uploads larger than this keep the pending-list mutex through their uploads.
    static constexpr int64_t kUnlockedUploadBatchBytes = 524288;

    Texture2D(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Leaves the pending list, frees the data and deletes both device textures.
    ~Texture2D() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(AfterLoadMode mode) override;
    /// Loading thread: queues the texture for ProcessPendingUploads, then sleeps 1 ms.
    void AfterLoadThreaded() override;

    // [SECTION] Texture

    TextureDimension GetDimension() const override { return static_cast<TextureDimension>(m_TextureDimension); }
    bool ExtractImage(ImageReference& destination, int imageIndex) const override;
    /// The padded copy's name once it exists, else the texture ID.
    TextureID GetTextureID() const override { return m_PaddedUploaded ? m_PaddedTexID : m_TexID; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_GLWidth; }
    int GetGLHeight() const override { return m_GLHeight; }
    bool HasMipMap() const override { return m_MipMap; }
    /// Both device textures, then the users' mip bias.
    void ApplySettings() override;
    /// Uploads again from the data in memory, or, when it was freed after upload, reads the file again keeping
    /// the settings changed at run time. Nothing after Apply made the texture unreadable.
    void Reload() override;

    // [SECTION] Texture2D

    virtual void UploadTexture(bool reload);
    /// A new, zero-filled image set; false, with the texture left as it was, for a side outside 0..10000, an
    /// invalid format or a size that does not fit in 32 bits.
    virtual bool InitTexture(int width, int height, TextureFormat format, int flags, int imageCount);
    /// Rebuilds the mip chain, then uploads.
    void Apply();
    /// Uploads keeping the mip chain as it is.
    void ApplyKeepingMipMaps();
    /// The script form: make-unreadable frees the pixels after this upload and for good.
    void ApplyFromScript(bool updateMipMaps, bool makeUnreadable);

    /// A new, undefined-free image of that size; the old pixels are lost. Refused for unreadable textures and
    /// compressed formats.
    bool Resize(int width, int height, TextureFormat format, bool mipMap);
    void RebuildMipMaps();
    /// Frees the data and deletes both device textures (their names stay owned and are reused).
    void Unload();

    /// A view of one level of one image; false without data, for a compressed format or an index out of range.
    bool GetImageReference(ImageReference& image, int imageIndex, int mipLevel) const;

    // [SECTION] Image files (ImageFileCodecs.cpp)

    /// Decodes JPEG or PNG bytes into image 0 (JPEG tried first), then rebuilds the mip chain and uploads. A PNG
    /// makes the texture ARGB32, a JPEG RGB24; its mip flag is kept. Bytes neither decoder takes install the 8 x 8
    /// fallback picture (RGB24, no mip chain) and return false. compress asks for DXT, which no device here offers
    /// at run time, so it changes nothing.
    bool LoadImage(const uint8_t* data, size_t size, bool compress = false);

    // [SECTION] Pixel access (Texture2DPixels.cpp). Changes stay in memory until Apply.

    /// True when the pixels are in memory; otherwise reports why not (no data, or not readable).
    bool CheckHasPixelData() const;
    /// Top level of an image; white without data or for an image that does not exist.
    ColorRGBAf GetPixel(int image, int x, int y) const;
    ColorRGBAf GetPixelBilinear(int image, float u, float v) const;
    void SetPixel(int image, int x, int y, const ColorRGBAf& color);
    /// width x height colours of a level of an image into colors; a zero width or height is a success at once.
    bool GetPixels(int x, int y, int width, int height, int mipLevel, ColorRGBAf* colors, int image) const;
    void SetPixels(int x, int y, int width, int height, const ColorRGBAf* colors, int colorCount, int mipLevel,
                   int image);
    /// The whole of a level of image 0 as 32-bit colours, compressed formats decoded; colors must hold the
    /// level's width x height.
    bool GetPixels32(int mipLevel, ColorRGBA32* colors) const;
    /// colorCount must cover the level; compressed formats take nothing.
    void SetPixels32(const ColorRGBA32* colors, int colorCount, int mipLevel);
    /// Copies a rectangle of the current target (the back buffer, at window coordinates) into the top level of
    /// an image at (destX, destY); ARGB32 and RGB24 only. Nothing is uploaded.
    void ReadPixels(int image, int x, int y, int width, int height, int destX, int destY, bool flipped,
                    bool recalculateMipMaps);
    /// The top level of image 0 as a PNG; ARGB32 and RGB24 only.
    bool EncodeToPNG(std::vector<uint8_t>& out) const;

    /// Levels of the data: the full chain with m_MipMap, else 1.
    virtual int GetMipmapCount() const;
    /// Levels on the device: the same on the device size.
    int GetGLMipmapCount() const;

    /// Main thread: uploads what the loading thread queued.
    static void ProcessPendingUploads();
    /// The mutex that guards the pending list, and the list's length (for the loading thread's tests).
    static Mutex& GetPendingUploadMutex();
    static size_t GetPendingUploadCount();

    TextureFormat GetTextureFormat() const { return m_TextureFormat; }
    int GetImageCount() const { return m_ImageCount; }
    int GetCompleteImageSize() const { return m_CompleteImageSize; }
    const uint8_t* GetRawImageData() const { return m_TexData; }
    uint8_t* GetRawImageData() { return m_TexData; }
    bool IsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    bool IsReadAllowed() const { return m_ReadAllowed; }
    void SetReadAllowed(bool allowed) { m_ReadAllowed = allowed; }
    bool IsUploaded() const { return m_TextureUploaded; }
    bool HasPaddedCopy() const { return m_PaddedUploaded; }
    bool IsPowerOfTwoSized() const { return m_PowerOfTwo; }

protected:
    /// The image counts a stored texture of this class may have.
    virtual bool IsValidStoredImageCount(int count) const { return count == 1; }
    void DeleteDeviceTextures();
    void SetUploaded() { m_TextureUploaded = true; }

    uint8_t* m_TexData = nullptr;
    /// Bytes allocated for m_TexData, slack included.
    size_t m_TexDataBytes = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TextureFormat m_TextureFormat = TexFormat::ARGB32;
    int32_t m_CompleteImageSize = 0;
    TextureID m_PaddedTexID = 0;
    int32_t m_ImageCount = 0;
    int32_t m_TextureDimension = 0;
    int32_t m_GLWidth = 0;
    int32_t m_GLHeight = 0;
    bool m_MipMap = false;
    bool m_PowerOfTwo = true;
    bool m_TextureUploaded = false;
    bool m_PaddedUploaded = false;
    bool m_IsReadable = true;
    bool m_ReadAllowed = true;
    bool m_IsUnreloadable = false;

private:
    /// The read pass: frees the old data and returns a buffer for `bytes` stored bytes (plus slack), or null.
    uint8_t* PrepareReadBuffer(uint32_t bytes);
    /// The read pass, after the bytes: checks the fields against each other and against the bytes read.
    void FinishRead(uint32_t bytes);
    /// Device size and texel size from the sides.
    void UpdateDeviceSize();
    uint32_t StoredImageDataBytes() const;
};

template <class TransferFunction> void Texture2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Width, "m_Width", 16);
    transfer.Transfer(m_Height, "m_Height", 16);
    transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize", 16);
    transfer.Transfer(m_TextureFormat, "m_TextureFormat", 1);
    transfer.Transfer(m_MipMap, "m_MipMap", 16);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Transfer(m_ReadAllowed, "m_ReadAllowed", 16);
    transfer.Align();
    transfer.Transfer(m_ImageCount, "m_ImageCount", 16);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", 1);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");

    uint32_t bytes = transfer.IsReading() ? 0 : StoredImageDataBytes();
    transfer.TransferTypeless(bytes, "image data", 1);
    if (transfer.IsReading())
    {
        uint8_t* buffer = PrepareReadBuffer(bytes);
        transfer.TransferTypelessData(bytes, buffer);
        FinishRead(buffer != nullptr ? bytes : 0);
    }
    else
    {
        transfer.TransferTypelessData(bytes, m_TexData);
    }
}

/// A new texture from the default allocator with a new instance ID, reset and woken with AfterLoad (mode).
Texture2D* CreateTexture2DInstance(AfterLoadMode mode);

/*
 * Holds a texture's pixels in one zero-filled block, image after image with each image's mip
 * levels together, and turns them into device textures. Pixels arrive either through InitTexture
 * or through PrepareReadBuffer followed by FinishRead, and UploadTexture sends them on. Sides that
 * are not powers of two give two device textures, one resampled and one padded. An unreadable
 * texture loses its pixels after the upload, so Reload has to go back to the file for them.
 * Textures loaded on another thread wait in a mutex-guarded queue until ProcessPendingUploads
 * takes them.
 */
#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CompressedImageBlocks.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureUploadPixels.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

FENRA_IMPLEMENT_CLASS(Texture2D)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Texture2D)

namespace
{
    // The loading thread appends, the main thread takes the whole list; one mutex guards it.
    Mutex s_PendingMutex;
    std::vector<Texture2D*> s_PendingUploads;

    constexpr uint32_t kFirstUploadFlag = 1;

    // Index of the highest set bit, found by counting shifts: 8 passes through 4, 2, 1 and 0 and
    // gives 3. Zero gives 0 instead of -1.
    int HighestBit(uint32_t value)
    {
        int bit = -1;
        while (value != 0)
        {
            value >>= 1;
            ++bit;
        }
        return std::max(bit, 0);
    }

    int LevelSide(int side, int level)
    {
        // Halving rounds down, and the clamp keeps a side at 1 once it runs out: side 100 at level
        // 3 is 12, and at level 7 it is 1 instead of 0.
        return std::max(side >> level, 1);
    }

    /// The data level whose size best matches a destination level: how many halvings apart their power-of-two
    /// sizes are.
    int ChooseMipLevel(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight)
    {
        // For a 100 x 50 source and a 32 x 32 destination the rounded sides are 128 x 64, so dw is
        // 7 - 5 = 2, dh is 6 - 5 = 1 and level 2 is chosen. The larger distance wins, so the other
        // side may end up below the destination's. A destination larger than the source gives
        // negative distances and level 0.
        const int dw = HighestBit(NextPowerOfTwo(static_cast<uint32_t>(sourceWidth))) -
                       HighestBit(NextPowerOfTwo(static_cast<uint32_t>(destinationWidth)));
        const int dh = HighestBit(NextPowerOfTwo(static_cast<uint32_t>(sourceHeight))) -
                       HighestBit(NextPowerOfTwo(static_cast<uint32_t>(destinationHeight)));
        return std::max({0, dw, dh});
    }

    int64_t ImageBytes(int width, int height, TextureFormat format, bool mipMap)
    {
        return mipMap ? CalculateImageMipMapSize(width, height, format) : CalculateImageSize(width, height, format);
    }

    bool IsSideInRange(int width, int height)
    {
        // The unsigned cast turns a negative width into a huge value, so one comparison refuses
        // both ends; the height is tested against each end. Zero passes for both sides.
        return static_cast<uint32_t>(width) <= static_cast<uint32_t>(Texture2D::kMaxSide) && height >= 0 &&
               height <= Texture2D::kMaxSide;
    }

    /// One level of a stored image as RGBA32 pixels (decoded when compressed, converted otherwise).
    bool LevelToRGBA32(TextureFormat format, const uint8_t* data, size_t bytes, int width, int height, Image& out)
    {
        if (IsCompressedTextureFormat(format))
        {
            // The decoder sets its own output size, which can differ from the level's, so the
            // level is decoded into a separate image and then clipped to width x height.
            int decodedWidth = 0;
            int decodedHeight = 0;
            GetDecompressionDestinationSize(format, width, height, decodedWidth, decodedHeight);
            if (decodedWidth <= 0 || decodedHeight <= 0)
                return false;
            // Has to outlive the decompression call, as the source pointer may lead into it.
            std::vector<uint8_t> padding;
            size_t paddedBytes = 0;
            const uint8_t* source = PadCompressedLevel(format, width, height, data, bytes, padding, paddedBytes);
            Image decoded(decodedWidth, decodedHeight, TexFormat::RGBA32);
            if (decoded.GetImageData() == nullptr ||
                !DecompressTextureLevel(format, width, height, source, paddedBytes, decodedWidth, decodedHeight,
                                        decoded.GetImageData()))
                return false;
            out = Image(width, height, TexFormat::RGBA32);
            out.BlitImage(decoded.ClipImage(0, 0, width, height));
            return out.GetImageData() != nullptr;
        }
        // The cast is there because ImageReference takes a writable pointer; here the reference
        // serves as the source of the blit.
        const ImageReference source(width, height, GetRowBytesFromWidthAndFormat(width, format), format,
                                    const_cast<uint8_t*>(data));
        out = Image(width, height, TexFormat::RGBA32);
        out.BlitImage(source);
        return source.GetImageData() != nullptr && out.GetImageData() != nullptr;
    }

    /// The two device images of a texture whose sides are not powers of two: "tex.scaled" resampled in the
    /// texture's format (RGBA32 for compressed ones), "tex.padded" with the data copied into the corner.
    struct NonPowerOfTwoUpload
    {
        std::vector<uint8_t> scaled;
        std::vector<uint8_t> padded;
        TextureFormat scaledFormat = 0;
    };
} // namespace

Texture2D* CreateTexture2DInstance(AfterLoadMode mode)
{
    Texture2D* texture = static_cast<Texture2D*>(Object::CreateByClassID(Texture2D::kClassID));
    if (texture == nullptr)
        return nullptr;
    // Reset and AfterLoad stand in for the steps a stored object goes through. A new texture has
    // no pixels, so AfterLoad uploads nothing, and InitTexture still has to give it a size and a
    // buffer.
    texture->Reset();
    texture->AfterLoad(mode);
    return texture;
}

Texture2D::Texture2D(BaseAllocator* allocator, ObjectCreationMode mode)
    : Texture(allocator, mode), m_PaddedTexID(CreateTextureIDIfDevice())
{
}

Texture2D::~Texture2D()
{
    {
        // A texture destroyed before the main thread took it must not stay behind as a dangling entry.
        MutexAutoLock lock(s_PendingMutex);
        s_PendingUploads.erase(std::remove(s_PendingUploads.begin(), s_PendingUploads.end(), this),
                               s_PendingUploads.end());
    }
    // The base destructor just unlinks users, so the pixels and both device textures have to go
    // here.
    Unload();
}

// [SECTION] Data

uint32_t Texture2D::StoredImageDataBytes() const
{
    // Gives 0 unless the buffer holds all images plus the slack of one format unit that both
    // allocation paths add. One 64 x 64 RGBA32 image without mip levels takes 16384 bytes, so the
    // buffer must have at least 16388. The product is formed in 64 bits so that it cannot wrap
    // before the comparison.
    if (m_TexData == nullptr || m_CompleteImageSize <= 0 || m_ImageCount <= 0)
        return 0;
    const uint64_t bytes = static_cast<uint64_t>(m_CompleteImageSize) * static_cast<uint64_t>(m_ImageCount);
    return bytes + GetBytesFromTextureFormat(m_TextureFormat) <= m_TexDataBytes ? static_cast<uint32_t>(bytes) : 0;
}

// Derives the device size from the data size: 100 x 64 becomes 128 x 64, clears m_PowerOfTwo and
// gives texel sizes of 1/128 and 1/64. FinishRead calls this before it has checked the stored
// size, hence the clamps against negative sides and division by zero.
void Texture2D::UpdateDeviceSize()
{
    m_GLWidth = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(std::max(m_Width, 0))));
    m_GLHeight = static_cast<int32_t>(NextPowerOfTwo(static_cast<uint32_t>(std::max(m_Height, 0))));
    m_PowerOfTwo = m_GLWidth == m_Width && m_GLHeight == m_Height;
    SetTexelSize(1.0f / static_cast<float>(std::max(m_GLWidth, 1)), 1.0f / static_cast<float>(std::max(m_GLHeight, 1)));
}

// The slack depends on m_TextureFormat, so the format must be set before this call. Any earlier
// pixels and device textures are dropped. The result is null when the allocation fails; otherwise
// the caller fills the buffer and ends with FinishRead.
uint8_t* Texture2D::PrepareReadBuffer(uint32_t bytes)
{
    Unload();
    const size_t slack = static_cast<size_t>(std::max(GetBytesFromTextureFormat(m_TextureFormat), 0));
    m_TexData = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes) + slack, 1));
    m_TexDataBytes = m_TexData != nullptr ? static_cast<size_t>(bytes) + slack : 0;
    return m_TexData;
}

void Texture2D::FinishRead(uint32_t bytes)
{
    // Nothing else checks stored settings before they reach the device.
    m_TextureSettings.Validate();
    UpdateDeviceSize();
    const std::string& className = Object::ClassIDToString(GetDynamicClassID());
    std::string problem;
    // The order of the tests matters: format and sides are checked before ImageBytes computes with
    // them, and the image count before it is multiplied. More bytes than the images need are
    // accepted, fewer are not.
    if (bytes == 0 && m_CompleteImageSize == 0 && m_ImageCount == 0)
        problem.clear(); // a texture stored before it had any image: it keeps none
    else if (!IsValidTextureFormat(m_TextureFormat))
        problem = "its format " + std::to_string(m_TextureFormat) + " is invalid";
    else if (!IsSideInRange(m_Width, m_Height))
        problem = "its size " + std::to_string(m_Width) + " x " + std::to_string(m_Height) + " is out of range";
    else if (m_CompleteImageSize != ImageBytes(m_Width, m_Height, m_TextureFormat, m_MipMap))
        problem = "its image size " + std::to_string(m_CompleteImageSize) + " does not match its size and format";
    else if (!IsValidStoredImageCount(m_ImageCount))
        problem = "its image count " + std::to_string(m_ImageCount) + " is not valid for a " + className;
    else if (static_cast<uint64_t>(bytes) <
             static_cast<uint64_t>(m_CompleteImageSize) * static_cast<uint64_t>(m_ImageCount))
        problem = "it holds " + std::to_string(bytes) + " bytes of image data, fewer than its images need";
    // Going on from here means either a problem or zero bytes. In the second case the buffer holds
    // nothing but slack, and freeing it lets the null tests on m_TexData elsewhere see a texture
    // without data.
    if (problem.empty() && bytes > 0)
        return;
    if (!problem.empty())
    {
        FENRA_ERROR_OBJECT(className + " '" + GetName() + "' has no usable image data: " + problem, GetInstanceID());
        // Without data it holds no images: a stored count of millions must not make every walk over them spin.
        m_ImageCount = 0;
    }
    std::free(m_TexData);
    m_TexData = nullptr;
    m_TexDataBytes = 0;
}

// Leaves size, format and image count alone; PrepareReadBuffer still needs the format right after
// this call.
void Texture2D::Unload()
{
    std::free(m_TexData);
    m_TexData = nullptr;
    m_TexDataBytes = 0;
    DeleteDeviceTextures();
}

void Texture2D::DeleteDeviceTextures()
{
    GfxDevice* device = GetGfxDevicePointer();
    if (m_TextureUploaded && device != nullptr)
        device->DeleteTexture(m_TexID);
    // Cleared even without a device. The texture names are kept, and the cleared flag makes the
    // next upload under this name count as a first one.
    m_TextureUploaded = false;
    if (m_PaddedUploaded && device != nullptr)
        device->DeleteTexture(m_PaddedTexID);
    m_PaddedUploaded = false;
}

bool Texture2D::InitTexture(int width, int height, TextureFormat format, int flags, int imageCount)
{
    if (!IsSideInRange(width, height))
    {
        FENRA_ERROR_OBJECT("Texture has out of range widht / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        FENRA_ERROR_OBJECT("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Checked before anything is released, so that a refused size leaves the texture as it was.
    const bool mipMap = (flags & kMipMapFlag) != 0;
    const int64_t imageBytes = ImageBytes(width, height, format, mipMap);
    const int64_t slack = GetBytesFromTextureFormat(format);
    // A negative image count becomes -1 here and is refused below. Two 64 x 64 RGBA32 images
    // without mip levels give 2 * 16384 = 32768, plus 4 bytes of slack. The limits below keep
    // m_CompleteImageSize and the whole allocation within a signed 32-bit value.
    const int64_t total = imageCount >= 0 ? imageBytes * imageCount : -1;
    if (total < 0 || imageBytes > std::numeric_limits<int32_t>::max() ||
        total + slack > std::numeric_limits<int32_t>::max())
    {
        FENRA_ERROR_OBJECT("Texture has out of range widht / height", GetInstanceID());
        return false;
    }

    std::free(m_TexData);
    m_TexData = nullptr;
    m_TexDataBytes = 0;
    // When the device textures are kept, their uploaded flags stay set too, so the next upload is
    // sent as an update and not as a first upload.
    if ((flags & kKeepDeviceTexturesFlag) == 0)
        DeleteDeviceTextures();

    m_Width = width;
    m_Height = height;
    m_TextureFormat = format;
    m_TextureDimension = static_cast<int32_t>(TextureDimension::Tex2D);
    m_MipMap = mipMap;
    m_ImageCount = imageCount;
    m_CompleteImageSize = static_cast<int32_t>(imageBytes);
    // Zero-filled: a texture made by script is uploaded, and readable, before anything is written into it.
    m_TexData = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(total + slack), 1));
    m_TexDataBytes = m_TexData != nullptr ? static_cast<size_t>(total + slack) : 0;
    UpdateDeviceSize();
    // False here means the allocation failed; by then the fields already describe the new size and
    // the old pixels are gone.
    return m_TexData != nullptr;
}

// Does not rescale: InitTexture replaces the old pixels with one zero-filled image and deletes the
// device textures, so the caller has to write new pixels and apply them.
bool Texture2D::Resize(int width, int height, TextureFormat format, bool mipMap)
{
    if (!m_IsReadable)
    {
        FENRA_ERROR_OBJECT("Texture is not readable.", GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        FENRA_ERROR_OBJECT("Can't resize to a compressed texture format", GetInstanceID());
        return false;
    }
    return InitTexture(width, height, format, mipMap ? kMipMapFlag : 0, 1);
}

void Texture2D::RebuildMipMaps()
{
    if (m_TexData == nullptr || !m_MipMap)
        return;
    if (IsCompressedTextureFormat(m_TextureFormat))
    {
        FENRA_ERROR_OBJECT("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Works in place on each image's own mip chain. The cast makes the offset a size_t product,
    // because image times m_CompleteImageSize could exceed an int.
    for (int image = 0; image < m_ImageCount; ++image)
        CreateMipMaps(m_TexData + static_cast<size_t>(image) * m_CompleteImageSize, m_Width, m_Height,
                      GetBytesFromTextureFormat(m_TextureFormat), m_TextureFormat);
}

int Texture2D::GetMipmapCount() const
{
    return m_MipMap ? CalculateMipMapCount(m_Width, m_Height, 1) : 1;
}

// Can exceed GetMipmapCount: 100 x 100 pixels halve to 1 in 7 levels, while the 128 x 128 device
// texture has 8. UploadTexture therefore limits the data level it picks.
int Texture2D::GetGLMipmapCount() const
{
    return m_MipMap ? CalculateMipMapCount(m_GLWidth, m_GLHeight, 1) : 1;
}

// The result points into m_TexData and is no copy, so it is valid until the buffer is freed by
// InitTexture, Unload or the upload of an unreadable texture. Compressed formats are refused,
// since their blocks cannot be addressed as rows of pixels.
bool Texture2D::GetImageReference(ImageReference& image, int imageIndex, int mipLevel) const
{
    if (m_TexData == nullptr || IsCompressedTextureFormat(m_TextureFormat) || imageIndex < 0 ||
        imageIndex >= m_ImageCount || mipLevel < 0 || mipLevel >= Texture2D::GetMipmapCount())
        return false;
    uint8_t* level = m_TexData + static_cast<size_t>(imageIndex) * m_CompleteImageSize +
                     CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, mipLevel);
    const int width = LevelSide(m_Width, mipLevel);
    image = ImageReference(width, LevelSide(m_Height, mipLevel), GetRowBytesFromWidthAndFormat(width, m_TextureFormat),
                           m_TextureFormat, level);
    return true;
}

bool Texture2D::ExtractImage(ImageReference& destination, int imageIndex) const
{
    if (m_TexData == nullptr)
    {
        FENRA_ERROR_OBJECT("Texture is not accessible.", GetInstanceID());
        return false;
    }
    if (imageIndex < 0 || imageIndex >= m_ImageCount || m_Width <= 0 || m_Height <= 0)
        return false;
    // The level nearest the destination's size, so that a small destination is not filtered from a large level.
    const int level = std::min(ChooseMipLevel(m_Width, m_Height, destination.GetWidth(), destination.GetHeight()),
                               Texture2D::GetMipmapCount() - 1);
    const int width = LevelSide(m_Width, level);
    const int height = LevelSide(m_Height, level);
    const uint8_t* data = m_TexData + static_cast<size_t>(imageIndex) * m_CompleteImageSize +
                          CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, level);
    Image pixels;
    if (!LevelToRGBA32(m_TextureFormat, data, CalculateImageSize(width, height, m_TextureFormat), width, height,
                       pixels))
        return false;
    destination.BlitImage(pixels, ImageBlitMode::Filtered);
    return true;
}

// [SECTION] Upload

void Texture2D::UploadTexture(bool reload)
{
    GfxDevice* device = GetGfxDevicePointer();
    if (device == nullptr)
        return;
    if (m_TexData == nullptr)
    {
        FENRA_ERROR_OBJECT("No Texture memory available to upload", GetInstanceID());
        return;
    }
    if (m_TextureDimension == 1)
        m_TextureDimension = static_cast<int32_t>(TextureDimension::Tex2D);

    const int glMipCount = GetGLMipmapCount();
    // With power-of-two sides these keep pointing at the stored data and nothing is copied.
    const uint8_t* mainData = m_TexData;
    const uint8_t* paddedData = m_TexData;
    TextureFormat mainFormat = m_TextureFormat;
    int uploadWidth = m_Width;
    int uploadHeight = m_Height;
    // Declared outside the branch because the upload calls further down read from its buffers.
    NonPowerOfTwoUpload npot;
    if (m_PowerOfTwo)
    {
        SetTexelSize(1.0f / static_cast<float>(std::max(m_Width, 1)), 1.0f / static_cast<float>(std::max(m_Height, 1)));
    }
    else
    {
        const bool compressed = IsCompressedTextureFormat(m_TextureFormat);
        // Compressed blocks cannot be filtered directly, so the resampled image falls back to
        // RGBA32. The padded one keeps the texture's format, as its blocks are copied without
        // decoding.
        npot.scaledFormat = compressed ? TexFormat::RGBA32 : m_TextureFormat;
        const int64_t scaledImage = ImageBytes(m_GLWidth, m_GLHeight, npot.scaledFormat, m_MipMap);
        const int64_t paddedImage = ImageBytes(m_GLWidth, m_GLHeight, m_TextureFormat, m_MipMap);
        npot.scaled.assign(static_cast<size_t>(scaledImage * m_ImageCount), 0);
        npot.padded.assign(static_cast<size_t>(paddedImage * m_ImageCount), 0);
        const int dataMipCount = Texture2D::GetMipmapCount();
        for (int image = 0; image < m_ImageCount; ++image)
        {
            const uint8_t* imageData = m_TexData + static_cast<size_t>(image) * m_CompleteImageSize;
            for (int level = 0; level < glMipCount; ++level)
            {
                const int width = LevelSide(m_GLWidth, level);
                const int height = LevelSide(m_GLHeight, level);
                // For 100 x 60 data on a 128 x 64 device texture, device level 2 is 32 x 16 and
                // picks data level 2, which is 25 x 15. Device level 7 would ask for data level 7,
                // but the data ends at level 6, so that one is used again.
                const int chosen =
                    std::min(ChooseMipLevel(m_Width, m_Height, width, height), std::max(dataMipCount - 1, 0));
                const int sourceWidth = LevelSide(m_Width, chosen);
                const int sourceHeight = LevelSide(m_Height, chosen);
                const uint8_t* source = imageData + CalculateMipMapOffset(m_Width, m_Height, m_TextureFormat, chosen);
                const size_t sourceBytes =
                    static_cast<size_t>(CalculateImageSize(sourceWidth, sourceHeight, m_TextureFormat));

                uint8_t* scaled = npot.scaled.data() + static_cast<size_t>(image * scaledImage) +
                                  CalculateMipMapOffset(m_GLWidth, m_GLHeight, npot.scaledFormat, level);
                ImageReference scaledLevel(width, height, GetRowBytesFromWidthAndFormat(width, npot.scaledFormat),
                                           npot.scaledFormat, scaled);
                if (compressed)
                {
                    // If decoding fails, this level keeps the zeros it was filled with and the
                    // upload goes on.
                    Image decoded;
                    if (LevelToRGBA32(m_TextureFormat, source, sourceBytes, sourceWidth, sourceHeight, decoded))
                        scaledLevel.BlitImage(decoded, ImageBlitMode::Filtered);
                }
                else
                {
                    const ImageReference sourceLevel(sourceWidth, sourceHeight,
                                                     GetRowBytesFromWidthAndFormat(sourceWidth, m_TextureFormat),
                                                     m_TextureFormat, const_cast<uint8_t*>(source));
                    scaledLevel.BlitImage(sourceLevel, ImageBlitMode::Filtered);
                }

                uint8_t* padded = npot.padded.data() + static_cast<size_t>(image * paddedImage) +
                                  CalculateMipMapOffset(m_GLWidth, m_GLHeight, m_TextureFormat, level);
                if (compressed)
                {
                    CopyCompressedImageToPadded(m_TextureFormat, source, sourceBytes, sourceWidth, sourceHeight, padded,
                                                width, height, true);
                }
                else
                {
                    // The strides differ, so rows are copied one by one: 25 RGBA32 pixels take 100
                    // bytes, while a padded row of 32 takes 128. The minimums keep the copy inside
                    // both images.
                    const int sourceRow = GetRowBytesFromWidthAndFormat(sourceWidth, m_TextureFormat);
                    const int paddedRow = GetRowBytesFromWidthAndFormat(width, m_TextureFormat);
                    const int rows = std::min(sourceHeight, height);
                    for (int row = 0; row < rows; ++row)
                        std::memcpy(padded + static_cast<size_t>(row) * paddedRow,
                                    source + static_cast<size_t>(row) * sourceRow,
                                    static_cast<size_t>(std::min(sourceRow, paddedRow)));
                    ImageReference paddedLevel(width, height, paddedRow, m_TextureFormat, padded);
                    // Everything beyond the copied part is still zero. Passing the size of that
                    // part lets PadImage fill the rest, for 25 x 15 in 32 x 16 the last 7 columns
                    // and the last row.
                    PadImage(paddedLevel, std::min(sourceWidth, width), rows);
                }
            }
        }
        mainData = npot.scaled.data();
        paddedData = npot.padded.data();
        mainFormat = npot.scaledFormat;
        uploadWidth = m_GLWidth;
        uploadHeight = m_GLHeight;
    }

    const TextureDimension dimension = GetDimension();
    const uint32_t mainFlags = reload || !m_TextureUploaded ? kFirstUploadFlag : 0;
    UploadTexture2DPixels(*device, m_TexID, dimension, mainData, uploadWidth, uploadHeight, mainFormat, glMipCount,
                          mainFlags, GetMasterTextureLimit());
    m_TextureSettings.Apply(m_TexID, dimension, m_MipMap);
    m_TextureUploaded = true;

    if (!m_PowerOfTwo)
    {
        // Worked out before m_PaddedUploaded is set; the other way round, a first upload would go
        // out as an update.
        const uint32_t paddedFlags = reload || !m_PaddedUploaded ? kFirstUploadFlag : 0;
        m_PaddedUploaded = true;
        // The padded pixels go to the name that drawing binds, while m_TexID holds the resampled
        // ones.
        UploadTexture2DPixels(*device, GetTextureID(), dimension, paddedData, m_GLWidth, m_GLHeight, m_TextureFormat,
                              glMipCount, paddedFlags, GetMasterTextureLimit());
        m_TextureSettings.Apply(GetTextureID(), dimension, m_MipMap);
    }

    // Has to follow both uploads, since with power-of-two sides they read straight from this
    // buffer. A zero m_CompleteImageSize also makes StoredImageDataBytes report nothing and adds
    // nothing to a pending batch's total.
    if (!m_IsReadable)
    {
        std::free(m_TexData);
        m_TexData = nullptr;
        m_TexDataBytes = 0;
        m_CompleteImageSize = 0;
    }
}

// Replaces the base version because there may be two device textures, and both need the same
// settings. The users must still be told the mip bias here, as the base version is not called.
void Texture2D::ApplySettings()
{
    const TextureDimension dimension = GetDimension();
    m_TextureSettings.Apply(m_TexID, dimension, m_MipMap);
    if (m_PaddedUploaded)
        m_TextureSettings.Apply(GetTextureID(), dimension, m_MipMap);
    NotifyMipBiasChanged();
}

void Texture2D::Apply()
{
    // Must come first, or the device would get the new top level together with outdated smaller
    // ones.
    RebuildMipMaps();
    UploadTexture(false);
}

void Texture2D::ApplyKeepingMipMaps()
{
    UploadTexture(false);
}

void Texture2D::ApplyFromScript(bool updateMipMaps, bool makeUnreadable)
{
    // Set before the upload, because UploadTexture looks at m_IsReadable to decide whether to free
    // the pixels. Pixels written by script cannot be read back from a file, so Reload is told to
    // leave this texture alone.
    if (makeUnreadable)
    {
        m_IsReadable = false;
        m_IsUnreloadable = true;
    }
    // Compressed textures take the other branch even when mip levels were asked for, which avoids
    // the error RebuildMipMaps reports for them.
    if (!IsCompressedTextureFormat(m_TextureFormat) && updateMipMaps)
        Apply();
    else
        ApplyKeepingMipMaps();
}

void Texture2D::Reload()
{
    if (m_IsUnreloadable)
        return;
    if (m_TexData != nullptr || m_IsReadable)
    {
        // Clears both uploaded flags, so the pixels in memory are sent as first uploads.
        DeleteDeviceTextures();
        UploadTexture(true);
        return;
    }
    // The pixels were freed after the upload: read the file again (which uploads), keeping the settings that
    // may have changed at run time.
    const GLTextureSettings kept = m_TextureSettings;
    if (PersistentManager* manager = GetPersistentManagerPtr())
        manager->ReloadFromDisk(this);
    // Reading the file has replaced the settings and uploaded with the stored ones, so the kept
    // ones must be put back and applied once more.
    m_TextureSettings = kept;
    ApplySettings();
}

// [SECTION] Loading

void Texture2D::AfterLoad(AfterLoadMode mode)
{
    // A texture already uploaded by ProcessPendingUploads leaves through one of the two returns
    // below: an unreadable one has lost its pixels by then, and a readable one still has
    // m_TextureUploaded set.
    Super::AfterLoad(mode);
    // Nothing to upload without data: a texture made without pixels, or one whose stored data was refused
    // (which has said so already).
    if (m_TexData == nullptr)
        return;
    // Integrated from the loading thread: the pending-upload step may have been first.
    if ((static_cast<int32_t>(mode) & 2) != 0 && m_TextureUploaded)
        return;
    UploadTexture(false);
}

void Texture2D::AfterLoadThreaded()
{
    {
        // The lock covers just the append and is released before the sleep, so the main thread can
        // take the queue during that pause.
        MutexAutoLock lock(s_PendingMutex);
        s_PendingUploads.push_back(this);
    }
    Thread::Sleep(0.001);
}

void Texture2D::ProcessPendingUploads()
{
    s_PendingMutex.Lock();
    std::vector<Texture2D*> uploads;
    // Swapping empties the shared list in one step. From then on the destructor can no longer
    // remove an entry of this batch, so its textures must stay alive until the loop ends.
    uploads.swap(s_PendingUploads);
    int64_t total = 0;
    for (const Texture2D* texture : uploads)
        total += texture->m_CompleteImageSize;
    // Small batches let the loading thread go on at once; large ones hold it back while they upload.
    const bool unlockFirst = total <= kUnlockedUploadBatchBytes;
    if (unlockFirst)
        s_PendingMutex.Unlock();
    for (Texture2D* texture : uploads)
    {
        // Data may be missing because FinishRead refused it or because an earlier upload freed it;
        // UploadTexture would report an error for either.
        if (texture->m_TexData != nullptr)
            texture->UploadTexture(false);
    }
    if (!unlockFirst)
        s_PendingMutex.Unlock();
}

// While a caller holds this mutex, no texture can be added to the queue or taken from it.
Mutex& Texture2D::GetPendingUploadMutex()
{
    return s_PendingMutex;
}

size_t Texture2D::GetPendingUploadCount()
{
    // Counts textures still waiting. A batch that ProcessPendingUploads has swapped out is no
    // longer included, even while it is being uploaded.
    MutexAutoLock lock(s_PendingMutex);
    return s_PendingUploads.size();
}

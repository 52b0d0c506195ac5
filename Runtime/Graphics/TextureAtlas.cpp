/*
 * Packs several 2D textures into one and reports where each landed in texture coordinates.
 * Repeated pointers are first folded into one entry each; Pack then picks image sizes, a fill mode
 * and an atlas size by trying to insert the images, largest first, into a tree of free rectangles.
 * A failed try rebuilds the tree for a larger atlas or smaller images. The atlas is set up once a
 * layout has been found, then filled by copying compressed blocks or by resampling. Rectangles are
 * computed from the finished atlas's size, and the optional upload comes last.
 */
#include "Runtime/Graphics/TextureAtlas.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/CompressedImageBlocks.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/PowerOfTwo.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
    constexpr int kMaxShrinkings = 100;

    // A node is a free leaf, a used leaf or a parent. Insert sets both children together, so
    // testing left alone tells a parent from a leaf. Parents own their children, and dropping the
    // root frees the whole tree.
    struct PackNode
    {
        PackNode(float x, float y, float width, float height) : x(x), y(y), width(width), height(height) {}

        float x, y, width, height;
        bool used = false;
        std::unique_ptr<PackNode> left;
        std::unique_ptr<PackNode> right;
    };

    // Adding 3 and clearing the low two bits rounds up: 13 becomes 16, and 12 stays 12.
    int RaiseToMultipleOf4(int value)
    {
        return (value + 3) & ~3;
    }

    /// The leaf the image of w x h takes, or null when it does not fit below node.
    PackNode* Insert(PackNode& node, int w, int h, int padding, bool align)
    {
        // A parent holds no image itself. The left side is tried first, so the tight remainder
        // beside earlier images fills up before the larger free area on the right.
        if (node.left != nullptr)
        {
            if (PackNode* placed = Insert(*node.left, w, h, padding, align))
                return placed;
            return Insert(*node.right, w, h, padding, align);
        }
        const float p = static_cast<float>(padding);
        const float roomX = node.width - static_cast<float>(w);
        const float roomY = node.height - static_cast<float>(h);
        // The padding is counted once per axis: a 64 wide image with padding 1 needs a node at
        // least 65 wide.
        if (node.used || static_cast<float>(w) > node.width - p || static_cast<float>(h) > node.height - p)
            return nullptr;
        // A node that fits closely is taken whole, since a split would leave only slivers. With
        // alignment, less than a 4 x 4 block left over on both axes counts as close too.
        if ((roomX <= 2.0f * p && roomY <= 2.0f * p) || (align && roomX < 4.0f && roomY < 4.0f))
        {
            node.used = true;
            return &node;
        }
        // The cut goes across the axis with more room, which keeps the larger leftover in one
        // piece. A 16 x 16 image in a free 64 x 32 node without padding has 48 and 16 to spare, so
        // the node is cut at x = 16.
        if (roomX > roomY)
        {
            // With alignment the right part starts on a block boundary, as block copies need: 16
            // plus padding 1 gives 17, raised to 20. The left part stays 17 wide, and the columns
            // between belong to neither.
            int split = static_cast<int>(static_cast<float>(w) + p);
            if (align)
                split = RaiseToMultipleOf4(split);
            node.left = std::make_unique<PackNode>(node.x, node.y, static_cast<float>(w) + p, node.height);
            node.right = std::make_unique<PackNode>(node.x + static_cast<float>(split), node.y,
                                                    node.width - static_cast<float>(split), node.height);
        }
        else
        {
            int split = static_cast<int>(static_cast<float>(h) + p);
            if (align)
                split = RaiseToMultipleOf4(split);
            node.left = std::make_unique<PackNode>(node.x, node.y, node.width, static_cast<float>(h) + p);
            node.right = std::make_unique<PackNode>(node.x, node.y + static_cast<float>(split), node.width,
                                                    node.height - static_cast<float>(split));
        }
        // The left part now exceeds the image by just the padding on the cut axis. The recursion
        // therefore either takes it or cuts the other axis once more and takes the result.
        return Insert(*node.left, w, h, padding, align);
    }

    enum class FillMode
    {
        CopyDXT1,
        CopyDXT5,
        Resample,
    };

    struct Packed
    {
        Texture2D* texture = nullptr;
        int width = 0;
        int height = 0;
        int x = 0;
        int y = 0;
    };

    /// Copies a compressed texture's levels into the atlas at block (x / 4, y / 4).
    void CopyBlocks(Texture2D& atlas, const Packed& image, TextureFormat atlasFormat)
    {
        const Texture2D& texture = *image.texture;
        const TextureFormat format = texture.GetTextureFormat();
        const uint8_t* source = texture.GetRawImageData();
        uint8_t* destination = atlas.GetRawImageData();
        if (source == nullptr || destination == nullptr)
            return;
        // The copy can go no deeper than the shorter of the two mip chains.
        const int levels = std::min(texture.GetMipmapCount(), atlas.GetMipmapCount());
        int width = texture.GetDataWidth();
        int height = texture.GetDataHeight();
        int atlasWidth = atlas.GetDataWidth();
        int atlasHeight = atlas.GetDataHeight();
        int x = image.x;
        int y = image.y;
        int nodeWidth = image.width;
        int nodeHeight = image.height;
        for (int level = 0; level < levels; ++level)
        {
            const uint8_t* levelSource =
                source + CalculateMipMapOffset(texture.GetDataWidth(), texture.GetDataHeight(), format, level);
            uint8_t* levelDestination =
                destination + CalculateMipMapOffset(atlas.GetDataWidth(), atlas.GetDataHeight(), atlasFormat, level);
            const int blocksPerRow = (atlasWidth + 3) / 4;
            // A DXT1 block takes 8 bytes and a DXT5 block 16. For x = 8, y = 4 in a 16 wide DXT1
            // atlas, the block index is 1 * 4 + 2 = 6, and the copy starts 48 bytes into the
            // level.
            const int blockBytes = atlasFormat == TexFormat::DXT1 ? 8 : 16;
            uint8_t* at = levelDestination + (static_cast<size_t>(y / 4) * static_cast<size_t>(blocksPerRow) +
                                              static_cast<size_t>(x / 4)) *
                                                 static_cast<size_t>(blockBytes);
            // The copy starts at the node's block; destination rows are the atlas level's rows.
            if (format == atlasFormat)
            {
                const size_t bytes = GetCompressedBlockLevelBytes(format, width, height);
                CopyCompressedImageToPadded(format, levelSource, bytes, width, height, at, atlasWidth, atlasHeight - y,
                                            false);
            }
            else
            {
                // DXT1 blocks into a DXT5 atlas: each gets an opaque alpha block.
                ExpandDXT1ToDXT5Blocks(levelSource, width, height, at, atlasWidth);
            }
            // Sizes stop at 4 because a level smaller than a block still occupies a whole one.
            width = std::max(width / 2, 4);
            height = std::max(height / 2, 4);
            atlasWidth = std::max(atlasWidth / 2, 4);
            atlasHeight = std::max(atlasHeight / 2, 4);
            x /= 2;
            y /= 2;
            nodeWidth /= 2;
            nodeHeight /= 2;
            // Blocks cannot be placed at a finer step than 4 pixels. A 16 x 16 image at x = 8 is
            // copied at 8 and then at 4; the next level would start at 2, so the loop ends there.
            if (x % 4 != 0 || y % 4 != 0 || nodeWidth < 4 || nodeHeight < 4)
                break;
        }
    }

    void Resample(Texture2D& atlas, const Packed& image)
    {
        ImageReference top;
        if (!atlas.GetImageReference(top, 0, 0))
            return;
        // The clipped reference covers just this image's place in the atlas, so a blit into it
        // writes straight into the atlas and leaves the neighbours alone.
        ImageReference place = top.ClipImage(image.x, image.y, image.width, image.height);
        const Texture2D& texture = *image.texture;
        ImageReference source;
        if (!IsCompressedTextureFormat(texture.GetTextureFormat()) && texture.GetImageReference(source, 0, 0))
        {
            place.BlitImage(source, ImageBlitMode::Filtered);
            return;
        }
        // Compressed, or without pixels: the texture's own extraction (zero-filled when it has none).
        Image extracted(image.width, image.height, TexFormat::RGBA32);
        texture.ExtractImage(extracted, 0);
        // The extraction was already made at the target size, so this blit has only the pixel
        // format left to convert.
        place.BlitImage(extracted, ImageBlitMode::Convert);
    }

    bool Pack(Texture2D& atlas, int maximum, std::vector<Packed>& images, int padding, bool keepDeviceTextures)
    {
        maximum = std::max(maximum, 8);
        FillMode mode = FillMode::CopyDXT1;
        bool anyMipMaps = false;
        bool allMipMaps = true;
        for (Packed& image : images)
        {
            const Texture2D& texture = *image.texture;
            image.width = texture.GetDataWidth();
            image.height = texture.GetDataHeight();
            bool halved = false;
            // Each axis is halved by itself, so the proportions can change: with a maximum of 256,
            // a 300 x 100 image becomes 150 x 100.
            while (image.width > maximum && image.width > 4)
            {
                image.width /= 2;
                halved = true;
            }
            while (image.height > maximum && image.height > 4)
            {
                image.height /= 2;
                halved = true;
            }
            const TextureFormat format = texture.GetTextureFormat();
            // Resample sticks once chosen, because the DXT5 step applies only while the mode is
            // still CopyDXT1. One halved or other-format input therefore decides for the whole
            // atlas, whatever the input order.
            if (halved || (format != TexFormat::DXT1 && format != TexFormat::DXT5))
                mode = FillMode::Resample;
            else if (format == TexFormat::DXT5 && mode == FillMode::CopyDXT1)
                mode = FillMode::CopyDXT5;
            anyMipMaps |= texture.HasMipMap();
            allMipMaps &= texture.HasMipMap();
        }
        // An atlas has one mip setting for all images, and block copies cannot supply levels that
        // some inputs lack.
        if (anyMipMaps && !allMipMaps)
            mode = FillMode::Resample;

        std::vector<Packed*> order;
        for (Packed& image : images)
            order.push_back(&image);
        // Large images go first, while the free space is still in big pieces. The pointers are
        // sorted rather than the images, because the caller finds its results by index in the
        // images vector. Equal areas may come out in either order.
        std::sort(order.begin(), order.end(),
                  [](const Packed* a, const Packed* b) { return a->width * a->height > b->width * b->height; });

        int64_t total = 0;
        for (const Packed& image : images)
            total += static_cast<int64_t>(image.width) * image.height;
        // The first guess is about square and just holds the total area. Two 64 x 64 images give
        // 8192 pixels: the root, cut to 90, rises to 128, and 8192 / 128 gives a height of 64.
        int width = std::min(
            maximum, static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(std::sqrt(static_cast<double>(total))))));
        width = std::max(width, 1);
        int height = std::min(maximum, static_cast<int>(NextPowerOfTwo(static_cast<uint32_t>(total / width))));
        height = std::max(height, 1);

        int shrinkings = 0;
        for (;;)
        {
            // Each try starts from an empty tree, and places written by a failed try are
            // overwritten. Alignment is read again here because shrinking may have changed the
            // mode.
            PackNode root(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
            const bool align = mode != FillMode::Resample;
            bool allFit = true;
            for (Packed* image : order)
            {
                const PackNode* node = Insert(root, image->width, image->height, padding, align);
                if (node == nullptr)
                {
                    allFit = false;
                    break;
                }
                image->x = static_cast<int>(node->x);
                image->y = static_cast<int>(node->y);
            }
            if (allFit)
                break;
            if (width < maximum)
            {
                // The smaller side doubles, and the height goes first when both are equal: 64 x 64
                // grows to 64 x 128, then 128 x 128. Once the height is at the maximum, the width
                // grows.
                if (height == maximum || width < height)
                    width *= 2;
                else
                    height *= 2;
            }
            else if (height < maximum)
                height *= 2;
            else
            {
                // Images with a side of 4 or less no longer shrink, so without this limit the loop
                // might not end. Returning here comes before InitTexture, which leaves the atlas
                // untouched.
                if (++shrinkings > kMaxShrinkings)
                    return false;
                for (Packed& image : images)
                {
                    // All images shrink together from their current size, not from the original:
                    // 64 goes to 48, 36, then 27.
                    if (image.width > 4 && image.height > 4)
                    {
                        image.width = 3 * image.width / 4;
                        image.height = 3 * image.height / 4;
                    }
                }
                // Scaled images can no longer be copied as blocks, so the next try also drops the
                // alignment.
                mode = FillMode::Resample;
            }
        }

        const int flags =
            (anyMipMaps ? Texture2D::kMipMapFlag : 0) | (keepDeviceTextures ? Texture2D::kKeepDeviceTexturesFlag : 0);
        const TextureFormat atlasFormat = mode == FillMode::CopyDXT1   ? TextureFormat(TexFormat::DXT1)
                                          : mode == FillMode::CopyDXT5 ? TextureFormat(TexFormat::DXT5)
                                                                       : TextureFormat(TexFormat::ARGB32);
        if (!atlas.InitTexture(width, height, atlasFormat, flags, 1))
            return false;
        if (mode == FillMode::Resample)
        {
            // Padding and free space are covered by no image, so the top level is cleared to
            // transparent black before the images are drawn.
            ImageReference top;
            if (atlas.GetImageReference(top, 0, 0))
                top.ClearImage(ColorRGBA32(0, 0, 0, 0));
            for (const Packed& image : images)
                Resample(atlas, image);
        }
        else
        {
            for (const Packed& image : images)
                CopyBlocks(atlas, image, atlasFormat);
        }
        return true;
    }
} // namespace

bool PackTextureAtlas(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures, Rectf* rectangles,
                      int padding, bool upload, bool makeUnreadable)
{
    maximumSize = std::min(maximumSize, gGraphicsCaps.maxTextureSize);
    std::vector<Packed> distinct;
    // Maps each input to its entry in distinct; -1 stays for null inputs, which later get an empty
    // rectangle.
    std::vector<int> placeOf(static_cast<size_t>(std::max(count, 0)), -1);
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        if (texture == nullptr)
            continue;
        const auto earlier = std::find_if(distinct.begin(), distinct.end(),
                                          [texture](const Packed& packed) { return packed.texture == texture; });
        if (earlier != distinct.end())
        {
            placeOf[static_cast<size_t>(i)] = static_cast<int>(earlier - distinct.begin());
            continue;
        }
        placeOf[static_cast<size_t>(i)] = static_cast<int>(distinct.size());
        distinct.push_back(Packed{texture});
    }
    // With no textures at all, packing is skipped and the atlas keeps its contents. The last
    // argument asks for the device textures to be kept exactly when nothing will be uploaded.
    if (!distinct.empty() && !Pack(atlas, maximumSize, distinct, padding, !upload))
        return false;

    const float atlasWidth = static_cast<float>(std::max(atlas.GetDataWidth(), 1));
    const float atlasHeight = static_cast<float>(std::max(atlas.GetDataHeight(), 1));
    for (int i = 0; i < count; ++i)
    {
        const int place = placeOf[static_cast<size_t>(i)];
        if (place < 0)
        {
            rectangles[i] = Rectf(0, 0, 0, 0);
            continue;
        }
        // The rectangle spans the image's final size without its padding. Repeated inputs read the
        // same entry and so get equal rectangles.
        const Packed& packed = distinct[static_cast<size_t>(place)];
        const float x0 = static_cast<float>(packed.x) / atlasWidth;
        const float y0 = static_cast<float>(packed.y) / atlasHeight;
        const float x1 = static_cast<float>(packed.x + packed.width) / atlasWidth;
        const float y1 = static_cast<float>(packed.y + packed.height) / atlasHeight;
        rectangles[i] = Rectf(x0, y0, x1 - x0, y1 - y0);
    }
    if (upload)
    {
        // Resampling fills just the top level, so the smaller ones are built from it here. Block
        // copies bring their own levels.
        if (!IsCompressedTextureFormat(atlas.GetTextureFormat()))
            atlas.RebuildMipMaps();
        // The flag is set before AfterLoad so that the load step already sees it.
        if (makeUnreadable)
            atlas.SetIsReadable(false);
        atlas.AfterLoad(AfterLoadMode::Default);
    }
    return true;
}

bool PackTextureAtlasFromScript(Texture2D& atlas, int maximumSize, int count, Texture2D* const* textures,
                                Rectf* rectangles, int padding, bool makeUnreadable)
{
    std::vector<Texture2D*> readable(textures, textures + std::max(count, 0));
    // Iterating by reference nulls entries of the local copy, so the caller's array is unchanged
    // and the rectangles keep their indices.
    for (Texture2D*& texture : readable)
    {
        if (texture != nullptr && !texture->IsReadable())
        {
            FENRA_ERROR_OBJECT("Texture atlas needs textures to have Readable flag set!", texture->GetInstanceID());
            texture = nullptr;
        }
    }
    return PackTextureAtlas(atlas, maximumSize, count, readable.data(), rectangles, padding, true, makeUnreadable);
}

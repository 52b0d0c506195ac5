/*
 * Keeps the ground layers of a terrain as weight textures, four layers to a texture, bakes them
 * into one base map on the CPU and makes the materials that draw them. New layers or resolutions
 * rebuild the base map at once, whereas edited weights mark it dirty until
 * RecalculateBasemapIfDirty runs. The bake sets up a fixed-point sampler for each layer and sums
 * texel times weight row by row. The material set reads layers, weights and base map from the
 * terrain data and gives each group of four layers a material. Both sides count tiles with the
 * same helper, so baked and drawn tiling agree.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    // Set on the base map and the generated materials; the alpha textures are created without it.
    constexpr HideFlags kGeneratedHideFlags = 13;
    constexpr int kClampWrapMode = 1;

    // The setters clamp with this, and RecalculateBasemap clamps again on use, so a resolution
    // that reached the members another way is bounded too.
    int32_t ClampResolution(int32_t resolution)
    {
        return std::clamp(resolution, SplatDatabase::kMinResolution, SplatDatabase::kMaxResolution);
    }

    // Object id for error messages; a database without an owner reports under 0.
    int32_t OwnerID(const TerrainData* owner)
    {
        return owner != nullptr ? owner->GetInstanceID() : 0;
    }

    void ReportMissingAlphaTexture(int32_t index, const TerrainData* owner)
    {
        char message[64];
        std::snprintf(message, sizeof(message), "splatdatabase alphamap %d is null", index);
        FENRA_ERROR_OBJECT(message, OwnerID(owner));
    }

    /// A 16.16 fixed-point step or start from a real value: wrapped into 32 bits, so a huge tile count gives a
    /// defined position that the texture mask then wraps.
    uint32_t ToFixed(double value)
    {
        // Infinity and NaN have no remainder to wrap, so they become position 0.
        if (!std::isfinite(value))
            return 0;
        // fmod keeps the sign, so a negative position gets 2^32 added: -65536, one texel to the
        // left, becomes 4294901760, which the mask of a 4-texel texture (0x3FFFF) turns into
        // 0x30000, texel 3.
        const double wrapped = std::fmod(value, 4294967296.0);
        const double positive = wrapped < 0.0 ? wrapped + 4294967296.0 : wrapped;
        // A tiny negative value plus 2^32 can round to 2^32 itself, which does not fit 32 bits;
        // going through 64 bits turns it into 0 instead of undefined behaviour.
        return static_cast<uint32_t>(static_cast<uint64_t>(positive));
    }

    /// One layer's texels and its walk over them in 16.16 fixed point.
    struct SplatSampler
    {
        std::vector<ColorRGBA32> texels;
        int32_t width = 1;
        // Masks are (size << 16) - 1 and wrap a position at the texture's edge for power-of-two
        // sizes. Left at 0, together with the steps, they hold the walk on texel 0, which the
        // one-texel fallback relies on.
        uint32_t maskX = 0, maskZ = 0;
        uint32_t stepX = 0, stepZ = 0;
        uint32_t startX = 0;
        uint32_t row = 0, column = 0;
        // Points into this sampler's own texels, so it would not follow a copy of the sampler.
        // BeginRow sets it anew for each base-map row.
        const ColorRGBA32* rowTexels = nullptr;

        // Starts half a step in, so that a pixel takes the texel under its centre. It reads row
        // but does not advance it; the caller does that after finishing the line.
        void BeginRow()
        {
            column = (startX + stepX / 2) & maskX;
            rowTexels = texels.data() + static_cast<size_t>(row >> 16) * width;
        }
    };

    /// Tiles over a terrain side: a tile size or side that is not positive, or a count that is not finite, is
    /// one tile (there is nothing sensible to repeat).
    double TilesOver(float side, float tileSize)
    {
        // Written as negated comparisons so that NaN is caught as well.
        if (!(side > 0.0f) || !(tileSize > 0.0f))
            return 1.0;
        const double tiles = static_cast<double>(side) / tileSize;
        return std::isfinite(tiles) && tiles > 0.0 ? tiles : 1.0;
    }

    // Picks the mip whose texels come closest to base-map pixels, reads it, and turns tile size
    // and offset into fixed-point steps and starts. Example used below: a side of 512 with tile
    // size 16 has 32 tiles, so at resolution 1024 a tile covers 32 pixels.
    void SetupSampler(SplatSampler& sampler, Texture2D* texture, const SplatPrototype& splat, const Vector3f& size,
                      int32_t resolution, const TerrainData* owner, int32_t layer)
    {
        if (texture == nullptr || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        {
            if (texture == nullptr)
            {
                char message[64];
                std::snprintf(message, sizeof(message), "Terrain splat %d is null.", layer);
                FENRA_ERROR_OBJECT(message, OwnerID(owner));
            }
            // One white texel stands in, so the layer still shows its weight, as plain white. An
            // empty texture gets the same without a message.
            sampler.texels.assign(1, ColorRGBA32(255, 255, 255, 255));
            sampler.width = 1;
            sampler.rowTexels = sampler.texels.data();
            return;
        }
        const double tilesX = TilesOver(size.x, splat.tileSize.x);
        const double tilesZ = TilesOver(size.z, splat.tileSize.y);
        const int64_t px = std::max<int64_t>(static_cast<int64_t>(resolution / tilesX), 1);
        const int64_t pz = std::max<int64_t>(static_cast<int64_t>(resolution / tilesZ), 1);
        // Texels for each base-map pixel of a tile. A 256 x 256 texture over 32 x 32 pixels gives
        // 65536 / 1024 = 64.
        const int64_t ratio =
            static_cast<int64_t>(texture->GetDataWidth()) * texture->GetDataHeight() / std::max<int64_t>(px * pz, 1);
        // Half the logarithm, because the ratio counts both directions: 64 gives level 3, where
        // 256 >> 3 = 32 texels meet 32 pixels. A ratio of 0 means a texture coarser than the base
        // map; it takes level 0 and avoids the logarithm of 0.
        int level = ratio > 0 ? static_cast<int>(0.5 * std::log2(static_cast<double>(ratio))) : 0;
        level = std::clamp(level, 0, std::max(texture->GetMipmapCount() - 1, 0));
        const int block = std::max(GetDecompressionBlockSize(texture->GetTextureFormat()), 1);
        // A mip narrower than a decompression block still gets a whole block of room: 256 >> 7 = 2
        // becomes 4 for a block size of 4.
        const int32_t w = std::max(texture->GetDataWidth() >> level, block);
        const int32_t h = std::max(texture->GetDataHeight() >> level, block);
        sampler.texels.assign(static_cast<size_t>(w) * h, ColorRGBA32(0, 0, 0, 0));
        if (!texture->GetPixels32(level, sampler.texels.data()))
        {
            // Cleared again because a failed read may have written part of the buffer; black
            // texels add nothing to the sums.
            std::fill(sampler.texels.begin(), sampler.texels.end(), ColorRGBA32(0, 0, 0, 0));
            FENRA_ERROR_OBJECT("Failed to get pixels of splat texture", OwnerID(owner));
        }
        sampler.width = w;
        sampler.maskX = (static_cast<uint32_t>(w) << 16) - 1;
        sampler.maskZ = (static_cast<uint32_t>(h) << 16) - 1;
        // Texels to move for each base-map pixel: 32 * 32 / 1024 = 1, stored as 65536.
        sampler.stepX = ToFixed(w * tilesX / resolution * 65536.0);
        sampler.stepZ = ToFixed(h * tilesZ / resolution * 65536.0);
        const double offsetX = size.x > 0.0f ? splat.tileOffset.x / size.x : 0.0;
        const double offsetZ = size.z > 0.0f ? splat.tileOffset.y / size.z : 0.0;
        // Offset in tiles times texels a tile: an offset of 4 on the side of 512 is 4 / 512 * 32 =
        // 0.25 tile, or 8 of 32 texels.
        sampler.startX = ToFixed(offsetX * tilesX * w * 65536.0);
        const uint32_t startZ = ToFixed(offsetZ * tilesZ * h * 65536.0);
        // Half a step in, as BeginRow does for columns. From here on the position is carried from
        // one base-map row to the next.
        sampler.row = (startZ + sampler.stepZ / 2) & sampler.maskZ;
    }
} // namespace

// Destroys the base map alone, which this object generated; the alpha textures are not touched
// here.
SplatDatabase::~SplatDatabase()
{
    if (m_Basemap != nullptr)
        DestroyObjectImmediate(m_Basemap);
}

// Null stands both for an index outside the list and for an entry whose texture is gone; callers
// have to test for it.
Texture2D* SplatDatabase::GetAlphaTexture(int32_t index) const
{
    if (index < 0 || index >= GetAlphaTextureCount())
        return nullptr;
    return m_AlphaTextures[index].Get();
}

void SplatDatabase::FillAlphaTexture(Texture2D& texture, bool first) const
{
    const int32_t r = m_AlphamapResolution;
    if (!texture.Resize(r, r, TexFormat::ARGB32, true))
    {
        FENRA_ERROR_OBJECT("Unable to retrieve image reference", texture.GetInstanceID());
        return;
    }
    // The first texture gives layer 0 full weight in red and the others start at zero, so fresh
    // weights add up to one layer covering the whole terrain.
    const std::vector<ColorRGBA32> pixels(static_cast<size_t>(r) * r,
                                          first ? ColorRGBA32(255, 0, 0, 0) : ColorRGBA32(0, 0, 0, 0));
    texture.SetPixels32(pixels.data(), static_cast<int>(pixels.size()), 0);
    texture.Apply();
}

// The fill comes after the wrap mode and may fail with a logged error; the texture is returned
// even then. Null means that no texture could be created.
Texture2D* SplatDatabase::CreateAlphaTexture(bool first, size_t number)
{
    Texture2D* texture = CreateTexture2DInstance(AfterLoadMode::Default);
    if (texture == nullptr)
        return nullptr;
    texture->SetWrapMode(kClampWrapMode);
    FillAlphaTexture(*texture, first);
    char name[32];
    std::snprintf(name, sizeof(name), "SplatAlpha %u", static_cast<unsigned>(number));
    texture->SetName(name);
    return texture;
}

// Keeps the weights of the textures that stay, adds default ones or destroys the surplus at the
// end, then bakes at once.
void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& splats)
{
    // Rounds up to whole textures: 4 layers need 1, 5 need 2, none need 0.
    const size_t needed = (splats.size() + 3) / 4;
    while (m_AlphaTextures.size() < needed)
    {
        const bool first = m_AlphaTextures.empty();
        // A null result is stored too, so the list still grows and the loop ends; later readers
        // report the gap and skip it.
        m_AlphaTextures.emplace_back(CreateAlphaTexture(first, m_AlphaTextures.size()));
    }
    while (m_AlphaTextures.size() > needed)
    {
        // The texture is destroyed before its entry is popped, since the entry is the way to reach
        // it.
        if (Texture2D* surplus = m_AlphaTextures.back().Get())
            DestroyObjectImmediate(surplus);
        m_AlphaTextures.pop_back();
    }
    // The layers must be in place before the bake, which takes their count and tiling from here.
    m_Splats = splats;
    RecalculateBasemap(true);
}

// The map holds the layers of a cell side by side: layer k of cell (col, row) is at (row * width +
// col) * layers + k. The part outside the alpha map is ignored.
void SplatDatabase::SetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, const float* map)
{
    const int32_t layers = GetLayerCount();
    const int32_t r = m_AlphamapResolution;
    // Clip to the alpha map, keeping the map's own stride.
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    // Summed in 64 bits, so that a large x + width cannot overflow before it is cut to the
    // resolution.
    const int32_t x1 = std::min<int64_t>(int64_t(x) + width, r), y1 = std::min<int64_t>(int64_t(y) + height, r);
    if (map == nullptr || layers == 0 || x1 <= x0 || y1 <= y0)
    {
        m_BasemapDirty = true;
        return;
    }
    const int32_t w = x1 - x0, h = y1 - y0;
    std::vector<ColorRGBAf> block(static_cast<size_t>(w) * h);
    for (int32_t i = 0; i < GetAlphaTextureCount(); ++i)
    {
        Texture2D* texture = GetAlphaTexture(i);
        if (texture == nullptr)
        {
            ReportMissingAlphaTexture(i, m_Owner);
            continue;
        }
        // Layers held by this texture: with 5 layers texture 0 has 4 and texture 1 has 5 - 4 = 1.
        const int32_t channels = std::min(4, layers - 4 * i);
        for (int32_t row = 0; row < h; ++row)
            for (int32_t col = 0; col < w; ++col)
            {
                // Index in the caller's map, not in the clipped block: for x = -2 and width 4, x0
                // is 0 and the first column read is 2.
                const size_t cell = static_cast<size_t>(row + y0 - y) * width + (col + x0 - x);
                ColorRGBAf& out = block[static_cast<size_t>(row) * w + col];
                // The block is reused for each texture, so the cell is reset first; otherwise
                // channels without a layer would carry weights of the previous texture.
                out = ColorRGBAf();
                float* channel = out.GetPtr();
                for (int32_t k = 0; k < channels; ++k)
                    channel[k] = map[cell * layers + 4 * i + k];
            }
        texture->SetPixels(x0, y0, w, h, block.data(), static_cast<int>(block.size()), 0, 0);
        texture->Apply();
    }
    // The bake is put off, so a run of brush strokes costs one rebuild when
    // RecalculateBasemapIfDirty is called.
    m_BasemapDirty = true;
}

void SplatDatabase::GetAlphamaps(int32_t x, int32_t y, int32_t width, int32_t height, float* map) const
{
    const int32_t layers = GetLayerCount();
    if (map == nullptr || width <= 0 || height <= 0 || layers == 0)
        return;
    // Zeros first: cells outside the alpha map, missing textures and failed reads then report
    // weight 0 instead of leaving the caller's memory as it was.
    std::fill(map, map + static_cast<size_t>(width) * height * layers, 0.0f);
    const int32_t r = m_AlphamapResolution;
    const int32_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int32_t x1 = std::min<int64_t>(int64_t(x) + width, r), y1 = std::min<int64_t>(int64_t(y) + height, r);
    if (x1 <= x0 || y1 <= y0)
        return;
    const int32_t w = x1 - x0, h = y1 - y0;
    std::vector<ColorRGBAf> block(static_cast<size_t>(w) * h);
    for (int32_t i = 0; i < GetAlphaTextureCount(); ++i)
    {
        Texture2D* texture = GetAlphaTexture(i);
        if (texture == nullptr)
        {
            ReportMissingAlphaTexture(i, m_Owner);
            continue;
        }
        if (!texture->GetPixels(x0, y0, w, h, 0, block.data(), 0))
            continue;
        const int32_t channels = std::min(4, layers - 4 * i);
        for (int32_t row = 0; row < h; ++row)
            for (int32_t col = 0; col < w; ++col)
            {
                const size_t cell = static_cast<size_t>(row + y0 - y) * width + (col + x0 - x);
                const float* channel = block[static_cast<size_t>(row) * w + col].GetPtr();
                for (int32_t k = 0; k < channels; ++k)
                    map[cell * layers + 4 * i + k] = channel[k];
            }
    }
}

// Discards the painted weights: each texture is refilled at the new size, with layer 0 covering
// the terrain again. The member is set first because FillAlphaTexture takes its size from it.
void SplatDatabase::SetAlphamapResolution(int32_t resolution)
{
    m_AlphamapResolution = ClampResolution(resolution);
    for (int32_t i = 0; i < GetAlphaTextureCount(); ++i)
        if (Texture2D* texture = GetAlphaTexture(i))
            FillAlphaTexture(*texture, i == 0);
    RecalculateBasemap(true);
}

void SplatDatabase::SetBaseMapResolution(int32_t resolution)
{
    m_BaseMapResolution = ClampResolution(resolution);
    RecalculateBasemap(true);
}

// Brings the texture to the right size and format, blends the layers into its raw pixels, rebuilds
// the mips and, if asked, uploads. The early returns leave the dirty flag as it was, so a dirty
// map is tried again later.
void SplatDatabase::RecalculateBasemap(bool upload)
{
    const int32_t R = ClampResolution(m_BaseMapResolution);
    if (m_Basemap == nullptr)
    {
        m_Basemap = CreateTexture2DInstance(AfterLoadMode::Default);
        if (m_Basemap == nullptr)
            return;
        m_Basemap->SetHideFlags(kGeneratedHideFlags);
        m_Basemap->SetWrapMode(kClampWrapMode);
        m_Basemap->SetName("BaseMap");
    }
    // Allocates again only when size, format, mips or pixel memory do not fit, so repeated bakes
    // reuse the same storage.
    if (m_Basemap->GetDataWidth() != R || m_Basemap->GetDataHeight() != R ||
        m_Basemap->GetTextureFormat() != TexFormat::RGBA32 || !m_Basemap->HasMipMap() ||
        m_Basemap->GetRawImageData() == nullptr)
        m_Basemap->InitTexture(R, R, TexFormat::RGBA32, Texture2D::kMipMapFlag, 1);
    uint8_t* out = m_Basemap->GetRawImageData();
    if (out == nullptr)
        return;
    const int32_t layers = GetLayerCount();
    // Without layers the map is plain white with alpha 255, whereas blended pixels below get alpha
    // 0.
    if (layers == 0)
        std::fill(out, out + static_cast<size_t>(R) * R * 4, uint8_t(255));
    else
    {
        // The terrain's size turns tile sizes into tile counts; without an owner the terrain
        // counts as 1 x 1.
        const Vector3f size = m_Owner != nullptr ? m_Owner->GetHeightmap().GetSize() : Vector3f(1.0f, 1.0f, 1.0f);
        std::vector<SplatSampler> samplers(layers);
        for (int32_t j = 0; j < layers; ++j)
            SetupSampler(samplers[j], m_Splats[j].texture.Get(), m_Splats[j], size, R, m_Owner, j);

        // The weights as the alpha textures hold them, alphaRes square each (layer 4i + k in byte k of texture i's
        // cells); a texture of another size is read at clamped coordinates, a missing one weighs nothing.
        const int32_t alphaRes = ClampResolution(m_AlphamapResolution);
        const size_t cells = static_cast<size_t>(alphaRes) * alphaRes;
        std::vector<std::vector<ColorRGBA32>> alphaPixels(NeededAlphaTextures());
        for (int32_t i = 0; i < NeededAlphaTextures(); ++i)
        {
            std::vector<ColorRGBA32>& weightsOf = alphaPixels[i];
            Texture2D* texture = GetAlphaTexture(i);
            if (texture == nullptr)
                ReportMissingAlphaTexture(i, m_Owner);
            const int32_t tw = texture != nullptr ? texture->GetDataWidth() : 0;
            const int32_t th = texture != nullptr ? texture->GetDataHeight() : 0;
            std::vector<ColorRGBA32> pixels(static_cast<size_t>(std::max(tw, 0)) * std::max(th, 0));
            // A missing texture has sides of 0 and stops at the first test, so the null pointer is
            // not used for the read.
            if (tw <= 0 || th <= 0 || !texture->GetPixels32(0, pixels.data()))
            {
                weightsOf.assign(cells, ColorRGBA32(0, 0, 0, 0));
                continue;
            }
            if (tw == alphaRes && th == alphaRes)
            {
                weightsOf.swap(pixels);
                continue;
            }
            weightsOf.resize(cells);
            for (int32_t row = 0; row < alphaRes; ++row)
                for (int32_t col = 0; col < alphaRes; ++col)
                    weightsOf[static_cast<size_t>(row) * alphaRes + col] =
                        pixels[static_cast<size_t>(std::min(row, th - 1)) * tw + std::min(col, tw - 1)];
        }

        // Layer by layer along each row into per-channel sums: each layer's walk stays in registers, and a
        // channel saturates on its own instead of carrying into the next.
        const int64_t alphaStep = (static_cast<int64_t>(alphaRes) << 16) / R;
        std::vector<uint32_t> alphaOffsets(R);
        // Worked out once for all rows, in bytes: a cell has four weights, so cell 1 starts at
        // byte 4.
        for (int32_t x = 0; x < R; ++x)
            alphaOffsets[x] = static_cast<uint32_t>(((x * alphaStep) >> 16) * 4);
        std::vector<uint32_t> sums(static_cast<size_t>(R) * 3);
        for (int32_t y = 0; y < R; ++y)
        {
            const int64_t alphaRow = (y * alphaStep) >> 16;
            const size_t rowStart = static_cast<size_t>(alphaRow) * alphaRes;
            std::fill(sums.begin(), sums.end(), 0u);
            for (int32_t j = 0; j < layers; ++j)
            {
                SplatSampler& s = samplers[j];
                s.BeginRow();
                const ColorRGBA32* texels = s.rowTexels;
                // Points at the layer's own byte in the row's first cell: layer 5 is byte 1 of
                // texture 1. The offsets then step over whole cells.
                const uint8_t* w = reinterpret_cast<const uint8_t*>(alphaPixels[j / 4].data() + rowStart) + (j % 4);
                uint32_t column = s.column;
                const uint32_t step = s.stepX, mask = s.maskX;
                uint32_t* sum = sums.data();
                for (int32_t x = 0; x < R; ++x, sum += 3)
                {
                    const ColorRGBA32& t = texels[column >> 16];
                    const uint32_t weight = w[alphaOffsets[x]];
                    // Shifting by 8 divides by 256, not 255: 200 * 128 gives 100, and full white
                    // at full weight gives 254.
                    sum[0] += (t.r * weight) >> 8;
                    sum[1] += (t.g * weight) >> 8;
                    sum[2] += (t.b * weight) >> 8;
                    column = (column + step) & mask;
                }
                // Each layer steps its own row once a line, so the lines have to be walked in
                // order from the top.
                s.row = (s.row + s.stepZ) & s.maskZ;
            }
            uint8_t* pixel = out + static_cast<size_t>(y) * R * 4;
            const uint32_t* sum = sums.data();
            for (int32_t x = 0; x < R; ++x, pixel += 4, sum += 3)
            {
                // Weights may add up to more than one layer: 254 + 254 = 508 is cut to 255 here
                // instead of wrapping around in the byte.
                pixel[0] = static_cast<uint8_t>(std::min(sum[0], 255u));
                pixel[1] = static_cast<uint8_t>(std::min(sum[1], 255u));
                pixel[2] = static_cast<uint8_t>(std::min(sum[2], 255u));
                pixel[3] = 0;
            }
        }
    }
    // The smaller mips are made from the level just written, so this has to come after the blend
    // and before the upload.
    m_Basemap->RebuildMipMaps();
    if (upload)
        UploadBasemap();
    m_BasemapDirty = false;
}

// Returns whether a bake was started, so a caller can tell that the base map may have changed.
bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BasemapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

// Does nothing until a bake has created the base map. Flags and wrap mode are set again before
// AfterLoad runs on the texture.
void SplatDatabase::UploadBasemap()
{
    if (m_Basemap == nullptr)
        return;
    m_Basemap->SetHideFlags(kGeneratedHideFlags);
    m_Basemap->SetWrapMode(kClampWrapMode);
    m_Basemap->AfterLoad(AfterLoadMode::Default);
}

void SplatDatabase::CreateMissingAlphaTextures()
{
    // Growing adds null entries, which the loop then fills with default textures; entries that
    // still have a texture keep their weights.
    m_AlphaTextures.resize(NeededAlphaTextures());
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
        if (m_AlphaTextures[i].Get() == nullptr)
            m_AlphaTextures[i] = PPtr<Texture2D>(CreateAlphaTexture(i == 0, m_AlphaTextures.size()));
    m_BasemapDirty = true;
}

// [SECTION] SplatMaterialSet

namespace
{
    // Built on first call and then kept, so the name is turned into a property once and not at
    // static initialization.
    const FastPropertyName& MainTexName()
    {
        static const FastPropertyName name("_MainTex");
        return name;
    }
    const FastPropertyName& ControlName()
    {
        static const FastPropertyName name("_Control");
        return name;
    }
    // The index is the layer's place in its group, 0 ... 3, and is not checked.
    const FastPropertyName& SplatName(int index)
    {
        static const FastPropertyName names[4] = {FastPropertyName("_Splat0"), FastPropertyName("_Splat1"),
                                                  FastPropertyName("_Splat2"), FastPropertyName("_Splat3")};
        return names[index];
    }

    // Null when there is no script mapper to ask.
    Shader* FindShaderNamed(const char* name)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        return mapper != nullptr ? mapper->FindShader(name) : nullptr;
    }
} // namespace

// Keeps the pointer without owning it; null is allowed and the methods test for it. Shaders are
// looked up at the first request for a material.
SplatMaterialSet::SplatMaterialSet(TerrainData* terrainData) : m_TerrainData(terrainData) {}

SplatMaterialSet::~SplatMaterialSet()
{
    Cleanup();
}

// Destroys the materials but keeps the shaders, so the next request makes new materials without
// another lookup.
void SplatMaterialSet::Cleanup()
{
    for (Material*& material : m_SplatMaterials)
    {
        if (material != nullptr)
            DestroyObjectImmediate(material);
        material = nullptr;
    }
    m_SplatMaterials.clear();
    if (m_BasemapMaterial != nullptr)
        DestroyObjectImmediate(m_BasemapMaterial);
    m_BasemapMaterial = nullptr;
}

void SplatMaterialSet::LoadShaders()
{
    // The diffuse shader doubles as the mark of a finished lookup: until it is found, each call
    // asks for all three again.
    if (m_DiffuseShader != nullptr)
        return;
    m_DiffuseShader = FindShaderNamed("Diffuse");
    m_FirstPassShader = FindShaderNamed("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    m_AddPassShader = FindShaderNamed("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
}

// Makes the missing materials and sets textures and tiling anew on each call, so changes of the
// layers arrive without a rebuild. Use the first count entries: the list is not shortened when
// layers are removed, and later ones may be null or stale.
const std::vector<Material*>& SplatMaterialSet::GetSplatMaterials(int& count)
{
    LoadShaders();
    SplatDatabase* splats = m_TerrainData != nullptr ? &m_TerrainData->GetSplatDatabase() : nullptr;
    const int n = splats != nullptr ? splats->GetLayerCount() : 0;
    const Vector3f size = m_TerrainData != nullptr ? m_TerrainData->GetHeightmap().GetSize() : Vector3f::one;
    // At least one group even without layers: 0 to 4 layers give 1, 5 give 2.
    const int groups = (std::max(n, 1) + 3) / 4;
    if (static_cast<int>(m_SplatMaterials.size()) < groups)
        m_SplatMaterials.resize(groups, nullptr);
    count = 0;
    for (int g = 0; g < groups; ++g)
    {
        Material*& material = m_SplatMaterials[g];
        if (material == nullptr)
        {
            // The first group uses the first-pass shader and later groups the add-pass one.
            Shader* shader = g == 0 ? m_FirstPassShader : m_AddPassShader;
            material = Material::CreateMaterialFromShader(shader, kGeneratedHideFlags);
            if (material == nullptr)
                break;
            // Queues rise with the group number, so that the first pass is drawn before those that
            // add to it.
            material->SetScriptRenderQueue(material->GetShader()->GetRenderQueue() + g);
        }
        count = g + 1;
        if (material->HasProperty(MainTexName()))
            material->SetTexture(MainTexName(), splats != nullptr ? splats->GetBasemap() : nullptr);
        // A shader that cannot draw four splats (a fallback) shows the base map instead.
        if (material->GetTag("SplatCount", true, std::string()) != "4")
            break;
        material->SetTexture(ControlName(), n > 0 && splats != nullptr ? splats->GetAlphaTexture(g) : nullptr);
        for (int k = 0; k < 4; ++k)
        {
            const int i = 4 * g + k;
            // Without layers the limit is 1, so the loop clears the first splat slot and then
            // stops. With 5 layers, group 1 handles layer 4 and stops at k = 1.
            if (i >= std::max(n, 1))
                break;
            if (i >= n)
            {
                material->SetTexture(SplatName(k), nullptr);
                continue;
            }
            const SplatPrototype& splat = splats->GetSplatPrototypes()[i];
            const float tilesX = static_cast<float>(TilesOver(size.x, splat.tileSize.x));
            const float tilesZ = static_cast<float>(TilesOver(size.z, splat.tileSize.y));
            material->SetTexture(SplatName(k), splat.texture.Get());
            material->SetTextureScale(SplatName(k), Vector2f(tilesX, tilesZ));
            const float offsetX = size.x > 0.0f ? splat.tileOffset.x / size.x : 0.0f;
            const float offsetZ = size.z > 0.0f ? splat.tileOffset.y / size.z : 0.0f;
            // In tiles, matching the bake's start: an offset of 4 on a side of 512 with 32 tiles
            // gives 0.25.
            material->SetTextureOffset(SplatName(k), Vector2f(tilesX * offsetX, tilesZ * offsetZ));
        }
    }
    return m_SplatMaterials;
}

Material* SplatMaterialSet::GetBasemapMaterial()
{
    LoadShaders();
    // A material without a main texture is not reused: it may have been made before the base map
    // existed, or have lost it since, and is replaced below.
    if (m_BasemapMaterial != nullptr && m_BasemapMaterial->GetTexture(MainTexName()) != nullptr)
        return m_BasemapMaterial;
    if (m_BasemapMaterial != nullptr)
        DestroyObjectImmediate(m_BasemapMaterial);
    m_BasemapMaterial = Material::CreateMaterialFromShader(m_DiffuseShader, kGeneratedHideFlags);
    // The base map is set as it stands and may still be null, in which case the next call makes
    // the material again.
    if (m_BasemapMaterial != nullptr && m_TerrainData != nullptr)
        m_BasemapMaterial->SetTexture(MainTexName(), m_TerrainData->GetSplatDatabase().GetBasemap());
    return m_BasemapMaterial;
}

/*
 * Keeps the terrain's detail objects as counts on a square grid of patches and turns the detail
 * prototypes into geometry that shares one atlas texture. A patch lists the layers it holds, and
 * block k of its counts, one byte per sample and row by row, belongs to entry k of that list, so
 * both must grow and shrink together. Painting and reading walk the same clipped patch rectangles.
 * Painting sets dirty flags that last until the terrain's users have been told. A refresh rebuilds
 * the prototypes from their sources and then points their texture coordinates into the atlas.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstdint>

namespace
{
    constexpr HideFlags kGeneratedHideFlags = 13;
    constexpr int kClampWrapMode = 1;
    constexpr int kMaxAtlasSize = 2048;
    constexpr const char* kIndexOutOfBounds = "Detail index out of bounds in DetailDatabase.SetLayers";
    constexpr const char* kZeroResolution = "Terrain has zero detail resolution";

    void ClearGeometry(DetailPrototype& prototype)
    {
        prototype.vertices.clear();
        prototype.normals.clear();
        prototype.uvs.clear();
        prototype.colors.clear();
        prototype.triangles.clear();
    }

    // A quad one unit wide and high, standing on its base and centred in x. Corners run bottom
    // left, top left, top right, bottom right. Normals stay empty, so LayerDraws turns this quad
    // down for kVertexLitMesh, where the counts of normals and vertices must match.
    void MakeQuad(DetailPrototype& prototype)
    {
        prototype.vertices = {Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(-0.5f, 1.0f, 0.0f), Vector3f(0.5f, 1.0f, 0.0f),
                              Vector3f(0.5f, 0.0f, 0.0f)};
        prototype.uvs = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f), Vector2f(1.0f, 0.0f)};
        // The bottom is darker and does not wave (alpha 0); the shaders read the alpha as the wave weight.
        prototype.colors = {ColorRGBA32(160, 160, 160, 0), ColorRGBA32(255, 255, 255, 255),
                            ColorRGBA32(255, 255, 255, 255), ColorRGBA32(160, 160, 160, 0)};
        prototype.triangles = {0, 1, 2, 2, 3, 0};
    }

    /// The prototype object's mesh and main texture; false leaves the geometry to be cleared.
    bool ExtractMesh(DetailPrototype& prototype, Texture2D*& texture)
    {
        // The checks come before the first write to the prototype or to texture, so a failed call
        // leaves both as they were.
        Fenra::GameObject* object = prototype.prototype.Get();
        if (object == nullptr)
            return false;
        auto* renderer = static_cast<Renderer*>(object->FindComponentByClassID(Renderer::kClassID));
        auto* filter = static_cast<MeshFilter*>(object->FindComponentByClassID(MeshFilter::kClassID));
        if (renderer == nullptr || renderer->GetMaterialCount() != 1 || filter == nullptr)
            return false;
        Material* material = renderer->GetMaterial(0).Get();
        Mesh* mesh = filter->GetSharedMesh();
        if (material == nullptr || mesh == nullptr)
            return false;
        const std::vector<Vector3f>& vertices = mesh->GetVertices();
        const size_t count = vertices.size();
        // Every index must fit 16 bits and address a vertex.
        std::vector<uint32_t> triangles;
        mesh->GetTriangles(triangles);
        // At 65535 vertices the highest index is 65534, which still fits. Texture coordinates are
        // required per vertex because they are later moved into the atlas; colours and normals
        // have defaults below.
        if (count == 0 || count > 65535 || mesh->GetUV().size() != count || triangles.empty())
            return false;
        for (uint32_t index : triangles)
            if (index >= count)
                return false;
        prototype.vertices = vertices;
        prototype.uvs = mesh->GetUV();
        prototype.colors = mesh->GetColors().size() == count
                               ? mesh->GetColors()
                               : std::vector<ColorRGBA32>(count, ColorRGBA32(255, 255, 255, 255));
        prototype.normals = mesh->GetNormals().size() == count
                                ? mesh->GetNormals()
                                : std::vector<Vector3f>(count, Vector3f(0.0f, 1.0f, 0.0f));
        prototype.triangles.assign(triangles.begin(), triangles.end());
        Texture* main = material->GetTexture(FastPropertyName("_MainTex"));
        // A main texture of another kind is passed on as null and the mesh is still accepted, so
        // the list given to the atlas packer can hold nulls.
        texture = main != nullptr && main->IsDerivedFrom<Texture2D>() ? static_cast<Texture2D*>(main) : nullptr;
        return true;
    }
} // namespace

// One patch's share of a rectangle: begin and end are local samples, end excluded, and origin plus
// local gives the cell in the caller's map. The origin is negative when the patch starts before
// the rectangle, but the sum stays inside the map for samples in range.
struct DetailDatabase::PatchRange
{
    int32_t px, py;
    int32_t beginX, endX, beginY, endY;
    /// The sample of local (0, 0) relative to the rectangle's origin.
    int64_t originX, originY;
};

DetailDatabase::~DetailDatabase()
{
    if (m_AtlasTexture != nullptr)
        DestroyObjectImmediate(m_AtlasTexture);
}

// Painted densities are lost, since the patch list is rebuilt empty. The samples are clamped first
// so that the division cannot be by zero. A remainder is dropped: 100 samples at 8 per patch give
// 12 patches covering 96.
void DetailDatabase::SetDetailResolution(int32_t resolution, int32_t resolutionPerPatch)
{
    m_PatchSamples = std::clamp(resolutionPerPatch, kMinPatchSamples, kMaxPatchSamples);
    m_PatchCount = std::clamp(std::max(resolution, 0) / m_PatchSamples, 0, kMaxPatchCount);
    m_Patches.assign(static_cast<size_t>(m_PatchCount) * m_PatchCount, DetailPatch());
}

// Calls visit with the non-empty part of the rectangle in each patch it touches, row by row. Needs
// at least one patch, as the clamp to n - 1 has no valid range otherwise; the callers check that
// first. The rectangle may start at negative coordinates or run past the grid.
template <class Visit>
void DetailDatabase::ForEachPatchInRect(int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                        Visit&& visit) const
{
    const int64_t s = m_PatchSamples;
    const int64_t n = m_PatchCount;
    const int64_t x0 = xBase, y0 = yBase, x1 = x0 + width, y1 = y0 + height;
    // x1 is exclusive yet divided as it is, so a rectangle ending on a patch border also picks the
    // next patch, where its range is empty and the test before visit drops it. With 8 samples, x
    // from 0 to 8 picks patches 0 and 1, and patch 1 gets begin 0 and end 0.
    const int64_t pxBegin = std::clamp<int64_t>(x0 / s, 0, n - 1), pxEnd = std::clamp<int64_t>(x1 / s, 0, n - 1);
    const int64_t pyBegin = std::clamp<int64_t>(y0 / s, 0, n - 1), pyEnd = std::clamp<int64_t>(y1 / s, 0, n - 1);
    for (int64_t py = pyBegin; py <= pyEnd; ++py)
        for (int64_t px = pxBegin; px <= pxEnd; ++px)
        {
            // A begin clamped to s (not s - 1) keeps a rectangle beyond the grid from touching its last column.
            PatchRange range;
            range.px = static_cast<int32_t>(px);
            range.py = static_cast<int32_t>(py);
            range.beginX = static_cast<int32_t>(std::clamp<int64_t>(x0 - px * s, 0, s));
            range.endX = static_cast<int32_t>(std::clamp<int64_t>(x1 - px * s, 0, s));
            range.beginY = static_cast<int32_t>(std::clamp<int64_t>(y0 - py * s, 0, s));
            range.endY = static_cast<int32_t>(std::clamp<int64_t>(y1 - py * s, 0, s));
            // For a rectangle starting at x = -2, patch 0 gets origin 2: local sample 0 reads map
            // column 2, past the two columns that lie off the grid.
            range.originX = px * s - x0;
            range.originY = py * s - y0;
            if (range.beginX < range.endX && range.beginY < range.endY)
                visit(range);
        }
}

// Writes one layer's counts from a row-major map of width by height cells, clamped to 0 to 255.
// Changed patches are marked dirty, the users are told, and then the flags are cleared, so a user
// has to act on them during the notice.
void DetailDatabase::SetLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                              const int32_t* map)
{
    if (layer < 0 || layer >= static_cast<int32_t>(m_DetailPrototypes.size()))
    {
        FENRA_ERROR(kIndexOutOfBounds);
        return;
    }
    if (m_PatchCount == 0)
    {
        FENRA_ERROR(kZeroResolution);
        return;
    }
    if (map == nullptr)
        return;
    const size_t s = static_cast<size_t>(m_PatchSamples);
    const size_t block = s * s;
    ForEachPatchInRect(xBase, yBase, width, height,
                       [&](const PatchRange& r)
                       {
                           DetailPatch& patch = m_Patches[static_cast<size_t>(r.py) * m_PatchCount + r.px];
                           auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), layer);
                           const size_t k = static_cast<size_t>(found - patch.layerIndices.begin());
                           if (found == patch.layerIndices.end())
                           {
                               patch.layerIndices.push_back(static_cast<uint8_t>(layer));
                               patch.numberOfObjects.resize(patch.layerIndices.size() * block, 0);
                           }
                           // Taken after the resize, which may move the buffer.
                           uint8_t* counts = patch.numberOfObjects.data() + k * block;
                           for (int32_t ly = r.beginY; ly < r.endY; ++ly)
                               for (int32_t lx = r.beginX; lx < r.endX; ++lx)
                               {
                                   const int64_t cell = (r.originY + ly) * width + (r.originX + lx);
                                   const auto value = static_cast<uint8_t>(std::clamp(map[cell], 0, 255));
                                   uint8_t& stored = counts[static_cast<size_t>(ly) * s + lx];
                                   if (stored != value)
                                   {
                                       stored = value;
                                       patch.dirty = true;
                                   }
                               }
                           // A layer with no objects left is removed with its block, which lets
                           // IsPatchEmpty look at the layer list alone. The whole block is
                           // checked, as samples outside the rectangle may still hold counts.
                           if (std::all_of(counts, counts + block, [](uint8_t c) { return c == 0; }))
                           {
                               patch.layerIndices.erase(patch.layerIndices.begin() + static_cast<ptrdiff_t>(k));
                               patch.numberOfObjects.erase(
                                   patch.numberOfObjects.begin() + static_cast<ptrdiff_t>(k * block),
                                   patch.numberOfObjects.begin() + static_cast<ptrdiff_t>((k + 1) * block));
                           }
                       });
    // The order matters: users can read the dirty flags during UpdateUsers, and clearing them
    // first would hide the change.
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainChangedFlags::kDetailsChanged);
    ResetDirtyDetails();
}

// Cells outside the grid, and cells in patches without the layer, are not written, so the caller
// must fill the map beforehand to get zeros there.
void DetailDatabase::GetLayer(int32_t xBase, int32_t yBase, int32_t width, int32_t height, int32_t layer,
                              int32_t* map) const
{
    if (layer < 0 || layer >= static_cast<int32_t>(m_DetailPrototypes.size()))
    {
        FENRA_ERROR(kIndexOutOfBounds);
        return;
    }
    if (m_PatchCount == 0)
    {
        FENRA_ERROR(kZeroResolution);
        return;
    }
    if (map == nullptr)
        return;
    const size_t s = static_cast<size_t>(m_PatchSamples);
    ForEachPatchInRect(xBase, yBase, width, height,
                       [&](const PatchRange& r)
                       {
                           const DetailPatch& patch = m_Patches[static_cast<size_t>(r.py) * m_PatchCount + r.px];
                           auto found = std::find(patch.layerIndices.begin(), patch.layerIndices.end(), layer);
                           if (found == patch.layerIndices.end())
                               return;
                           const size_t k = static_cast<size_t>(found - patch.layerIndices.begin());
                           const uint8_t* counts = patch.numberOfObjects.data() + k * s * s;
                           for (int32_t ly = r.beginY; ly < r.endY; ++ly)
                               for (int32_t lx = r.beginX; lx < r.endX; ++lx)
                                   map[(r.originY + ly) * width + (r.originX + lx)] =
                                       counts[static_cast<size_t>(ly) * s + lx];
                       });
}

// Counts the layers present in the touched patches and writes their indices in ascending order.
// Presence is per patch, so a layer may be listed though its samples inside the rectangle are
// zero. A null layers just counts; otherwise it needs room for one entry per prototype.
int32_t DetailDatabase::GetSupportedLayers(int32_t xBase, int32_t yBase, int32_t width, int32_t height,
                                           int32_t* layers) const
{
    if (m_PatchCount == 0)
    {
        FENRA_ERROR(kZeroResolution);
        return 0;
    }
    const size_t prototypes = m_DetailPrototypes.size();
    std::vector<bool> present(prototypes, false);
    ForEachPatchInRect(xBase, yBase, width, height,
                       [&](const PatchRange& r)
                       {
                           // Patches can hold indices past the end of the prototype list, as
                           // SetDetailPrototypes does not touch them; those are passed over.
                           for (uint8_t index : m_Patches[static_cast<size_t>(r.py) * m_PatchCount + r.px].layerIndices)
                               if (index < prototypes)
                                   present[index] = true;
                       });
    int32_t count = 0;
    for (size_t i = 0; i < prototypes; ++i)
        if (present[i])
        {
            if (layers != nullptr)
                layers[count] = static_cast<int32_t>(i);
            ++count;
        }
    return count;
}

bool DetailDatabase::IsPatchDirty(int32_t px, int32_t py) const
{
    if (px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount)
        return false;
    return m_Patches[static_cast<size_t>(py) * m_PatchCount + px].dirty;
}

bool DetailDatabase::IsPatchEmpty(int32_t px, int32_t py) const
{
    if (px < 0 || py < 0 || px >= m_PatchCount || py >= m_PatchCount)
        return true;
    return m_Patches[static_cast<size_t>(py) * m_PatchCount + px].layerIndices.empty();
}

void DetailDatabase::ResetDirtyDetails()
{
    for (DetailPatch& patch : m_Patches)
        patch.dirty = false;
}

// Brings the patches into the shape that the other methods index without checks: a full grid, one
// full block per layer and layer indices below the prototype count. The prototypes must be in
// place first, or layers would be dropped against an empty list. Repairs are reported once,
// however many there are.
void DetailDatabase::ValidateAfterRead()
{
    bool repaired = false;
    const int32_t samples = std::clamp(m_PatchSamples, kMinPatchSamples, kMaxPatchSamples);
    const int32_t count = std::clamp(m_PatchCount, 0, kMaxPatchCount);
    if (samples != m_PatchSamples || count != m_PatchCount ||
        m_Patches.size() != static_cast<size_t>(count) * static_cast<size_t>(count))
    {
        // A grid that does not match its patch list cannot be trusted sample by sample: start empty.
        m_PatchSamples = samples;
        m_PatchCount = count;
        m_Patches.assign(static_cast<size_t>(count) * count, DetailPatch());
        repaired = true;
    }
    const size_t block = static_cast<size_t>(m_PatchSamples) * m_PatchSamples;
    const size_t prototypes = m_DetailPrototypes.size();
    for (DetailPatch& patch : m_Patches)
    {
        patch.dirty = false;
        // Resized before layers are dropped, so the block of each listed layer exists when it is
        // erased. With 64 samples, two layers and 74 counts, 54 zeros are added.
        if (patch.numberOfObjects.size() != patch.layerIndices.size() * block)
        {
            patch.numberOfObjects.resize(patch.layerIndices.size() * block, 0);
            repaired = true;
        }
        // Backwards, so erasing entry k does not shift the entries still to be visited.
        for (size_t k = patch.layerIndices.size(); k-- > 0;)
            if (patch.layerIndices[k] >= prototypes)
            {
                patch.layerIndices.erase(patch.layerIndices.begin() + static_cast<ptrdiff_t>(k));
                patch.numberOfObjects.erase(patch.numberOfObjects.begin() + static_cast<ptrdiff_t>(k * block),
                                            patch.numberOfObjects.begin() + static_cast<ptrdiff_t>((k + 1) * block));
                repaired = true;
            }
    }
    if (repaired)
        FENRA_ERROR_OBJECT("The terrain's detail patches were inconsistent and have been repaired",
                           m_Owner != nullptr ? m_Owner->GetInstanceID() : 0);
}

void DetailDatabase::SetDetailPrototypes(const std::vector<DetailPrototype>& prototypes)
{
    m_DetailPrototypes = prototypes;
    RefreshPrototypes();
    if (m_Owner != nullptr)
        m_Owner->UpdateUsers(TerrainChangedFlags::kRefreshAll);
}

void DetailDatabase::RemoveDetailPrototype(int32_t)
{
    FENRA_ERROR("only implemented in editor");
}

// Rebuilds the geometry from its source before packing, which matters because the texture
// coordinates are rewritten in place below: starting from old ones would map them into the atlas
// twice.
void DetailDatabase::RefreshPrototypes()
{
    const size_t count = m_DetailPrototypes.size();
    std::vector<Texture2D*> textures(count, nullptr);
    for (size_t i = 0; i < count; ++i)
    {
        DetailPrototype& prototype = m_DetailPrototypes[i];
        ClearGeometry(prototype);
        if (prototype.usePrototypeMesh == 0)
        {
            Texture2D* texture = prototype.prototypeTexture.Get();
            if (texture != nullptr)
            {
                MakeQuad(prototype);
                textures[i] = texture;
            }
        }
        else if (!ExtractMesh(prototype, textures[i]))
        {
            ClearGeometry(prototype);
            textures[i] = nullptr;
        }
    }
    if (m_AtlasTexture == nullptr)
    {
        m_AtlasTexture = CreateTexture2DInstance(AfterLoadMode::CreatedOrCopied);
        if (m_AtlasTexture != nullptr)
        {
            m_AtlasTexture->SetHideFlags(kGeneratedHideFlags);
            m_AtlasTexture->InitTexture(2, 2, TexFormat::ARGB32, Texture2D::kMipMapFlag, 1);
            m_AtlasTexture->SetWrapMode(kClampWrapMode);
        }
    }
    if (m_AtlasTexture != nullptr && count != 0)
    {
        std::vector<Rectf> rectangles(count);
        PackTextureAtlas(*m_AtlasTexture, kMaxAtlasSize, static_cast<int>(count), textures.data(), rectangles.data(), 0,
                         true, false);
        for (size_t i = 0; i < count; ++i)
        {
            const Rectf& r = rectangles[i];
            // Maps the unit square onto the prototype's rectangle: for x = 0.5 and width 0.25, a u
            // of 1 becomes 0.75.
            for (Vector2f& uv : m_DetailPrototypes[i].uvs)
                uv = Vector2f(r.x + r.width * uv.x, r.y + r.height * uv.y);
        }
    }
    m_PrototypesDirty = false;
}

// Tells whether a layer contributes to the mesh of one render mode. Prototypes whose geometry was
// cleared have no vertices and draw in no mode.
bool DetailDatabase::LayerDraws(int32_t prototypeIndex, int32_t renderMode) const
{
    if (prototypeIndex < 0 || prototypeIndex >= static_cast<int32_t>(m_DetailPrototypes.size()))
        return false;
    const DetailPrototype& p = m_DetailPrototypes[static_cast<size_t>(prototypeIndex)];
    if (p.renderMode != renderMode || p.vertices.empty())
        return false;
    // The corner table of mode 0 has four entries; mode 1 lights with the prototype's own normals.
    if (renderMode == kWavingBillboard && p.vertices.size() != 4)
        return false;
    if (renderMode == kVertexLitMesh && p.normals.size() != p.vertices.size())
        return false;
    return true;
}

/*
 * Selects, balances and draws the quad tree of patches of one terrain tile. RenderStep1 marks each
 * patch split, drawn or hidden by its error and distance, RenderStep2 splits coarse patches next
 * to much finer ones, and RenderStep3 compares each state with the previous frame's to create,
 * keep or destroy meshes before drawing. Steps 2 and 3 read the states of linked tiles, so every
 * tile must finish one step before any starts the next. Meshes belong to the patches and are
 * released by hand, never by the vector.
 */
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainPatchMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr HideFlags kPatchMeshHideFlags = 4;
    constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

    // Zero inside the box, else the squared distance to its nearest point: x = 20 against a box
    // ending at 16, with y and z within it, gives 16.
    float SqrDistanceToBox(const Vector3f& p, const AABB& box)
    {
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        float d = 0.0f;
        const float px[3] = {p.x, p.y, p.z}, l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
        for (int i = 0; i < 3; ++i)
        {
            const float excess = px[i] < l[i] ? l[i] - px[i] : (px[i] > h[i] ? px[i] - h[i] : 0.0f);
            d += excess * excess;
        }
        return d;
    }
} // namespace

TerrainRenderer::TerrainRenderer(TerrainData* terrainData, const Vector3f& position, int32_t lightmapIndex)
    : m_Position(position), m_TerrainData(terrainData), m_BuiltTerrainData(terrainData), m_LightmapIndex(lightmapIndex)
{
    m_SplatMaterials = std::make_unique<SplatMaterialSet>(terrainData);
    BuildPatches();
}

TerrainRenderer::~TerrainRenderer()
{
    // Cleanup still calls into the material set, so it has to run before the set is released.
    Cleanup();
    m_SplatMaterials.reset();
    for (Patch& patch : m_Patches)
        DestroyPatchMesh(patch);
}

TerrainData* TerrainRenderer::GetTerrainData() const
{
    return m_TerrainData.Get();
}

void TerrainRenderer::SetTerrainData(TerrainData* terrainData)
{
    m_TerrainData = PPtr<TerrainData>(terrainData);
}

void TerrainRenderer::SetNeighbors(TerrainRenderer* left, TerrainRenderer* top, TerrainRenderer* right,
                                   TerrainRenderer* bottom)
{
    // These are plain pointers that the destructor does not clear in the other tiles, so the
    // caller must relink the neighbours of a tile before it goes away. Each side is set on its
    // own; linking A to B does not link B to A.
    m_Left = left;
    m_Top = top;
    m_Right = right;
    m_Bottom = bottom;
}

// [SECTION] Patch array

int32_t TerrainRenderer::PatchIndex(int32_t x, int32_t y, int32_t level) const
{
    if (level < 0 || level > m_Levels)
        return -1;
    // Levels lie one after another, finest first, each row by row. With m_Levels = 2 the offsets
    // are 0, 16, 20, 21, so patch (1, 0) of level 1 is 16 + 1 = 17 and the root is 20, the last
    // entry.
    const int32_t side = 1 << (m_Levels - level);
    if (x < 0 || y < 0 || x >= side || y >= side)
        return -1;
    return m_LevelOffsets[level] + x + y * side;
}

int32_t TerrainRenderer::ParentIndex(int32_t index) const
{
    const Patch& p = m_Patches[index];
    return p.level >= m_Levels ? -1 : PatchIndex(p.x / 2, p.y / 2, p.level + 1);
}

int32_t TerrainRenderer::ChildIndex(int32_t index, int child) const
{
    // Bit 0 of child steps in x, bit 1 in y: child 3 of patch (1, 0) is (3, 1) one level finer.
    // Callers must not ask at level 0, where the result is -1.
    const Patch& p = m_Patches[index];
    return PatchIndex(2 * p.x + (child & 1), 2 * p.y + (child >> 1), p.level - 1);
}

void TerrainRenderer::BuildPatches()
{
    TerrainData* data = m_BuiltTerrainData.Get();
    m_Levels = data != nullptr ? std::clamp(data->GetHeightmap().GetLevels(), 0, Heightmap::kMaxLevels) : 0;
    // One entry per level plus a final one holding the total: for m_Levels = 2 that is 16 + 4 + 1
    // = 21 patches. Without terrain data a single level 0 patch remains, which is also the root.
    m_LevelOffsets.assign(m_Levels + 2, 0);
    for (int32_t k = 0; k <= m_Levels; ++k)
    {
        const int32_t side = 1 << (m_Levels - k);
        m_LevelOffsets[k + 1] = m_LevelOffsets[k] + side * side;
    }
    const size_t count = static_cast<size_t>(m_LevelOffsets[m_Levels + 1]);
    // A patch does not destroy its mesh when it leaves the vector, so those about to be cut off
    // are released first.
    for (size_t i = count; i < m_Patches.size(); ++i)
        DestroyPatchMesh(m_Patches[i]);
    m_Patches.resize(count);
    for (int32_t k = 0; k <= m_Levels; ++k)
    {
        const int32_t side = 1 << (m_Levels - k);
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x)
            {
                Patch& patch = m_Patches[PatchIndex(x, y, k)];
                patch.x = x;
                patch.y = y;
                patch.level = k;
            }
    }
    ReloadPrecomputedError();
    ReloadBounds();
}

void TerrainRenderer::ReloadBounds()
{
    TerrainData* data = m_BuiltTerrainData.Get();
    for (Patch& patch : m_Patches)
    {
        patch.bounds = data != nullptr ? data->GetHeightmap().GetPatchBounds(patch.x, patch.y, patch.level) : AABB();
        // The heightmap gives bounds relative to the tile; the camera distance tests need them in
        // world space.
        patch.bounds.m_Center += m_Position;
    }
}

void TerrainRenderer::ReloadPrecomputedError()
{
    TerrainData* data = m_BuiltTerrainData.Get();
    for (Patch& patch : m_Patches)
        patch.error = data != nullptr ? data->GetHeightmap().GetPatchError(patch.x, patch.y, patch.level) : 0.0f;
}

void TerrainRenderer::Cleanup()
{
    for (Patch& patch : m_Patches)
    {
        DestroyPatchMesh(patch);
        // Both states go back to hidden along with the meshes, so that the next RenderPass creates
        // meshes instead of looking for old ones. Clearing m_Selected keeps steps 2 and 3 idle
        // until the next RenderStep1.
        patch.state = kHidden;
        patch.previousState = kHidden;
        patch.edgeMask = -1;
    }
    if (m_SplatMaterials != nullptr)
        m_SplatMaterials->Cleanup();
    m_Selected = false;
}

void TerrainRenderer::ReloadAll()
{
    Cleanup();
    m_BuiltTerrainData = m_TerrainData;
    m_SplatMaterials = std::make_unique<SplatMaterialSet>(m_BuiltTerrainData.Get());
    BuildPatches();
}

// [SECTION] Neighbours

TerrainRenderer::PatchRef TerrainRenderer::GetPatch(int32_t x, int32_t y, int32_t level)
{
    TerrainRenderer* r = this;
    // At most one border is crossed per axis; neighbours of another resolution do not line up and count as
    // absent.
    for (int crossings = 0; crossings < 3; ++crossings)
    {
        if (level < 0 || level > r->m_Levels)
            return {nullptr, -1};
        const int32_t side = 1 << (r->m_Levels - level);
        if (x >= 0 && x < side && y >= 0 && y < side)
            return {r, r->PatchIndex(x, y, level)};
        TerrainRenderer* next = nullptr;
        // Stepping over a border continues on the facing side of the next tile: with side = 4, x =
        // -1 becomes 3 in the left tile. Three turns allow one crossing per axis and then the
        // lookup.
        if (x == -1 && r->m_Left != nullptr)
        {
            next = r->m_Left;
            x = side - 1;
        }
        else if (x == side && r->m_Right != nullptr)
        {
            next = r->m_Right;
            x = 0;
        }
        else if (y == side && r->m_Top != nullptr)
        {
            next = r->m_Top;
            y = 0;
        }
        else if (y == -1 && r->m_Bottom != nullptr)
        {
            next = r->m_Bottom;
            y = side - 1;
        }
        // The wrapped coordinate was computed with this tile's side, so it only fits a tile with
        // the same number of levels.
        if (next == nullptr || next->m_Levels != r->m_Levels || next->m_Patches.empty())
            return {nullptr, -1};
        r = next;
    }
    return {nullptr, -1};
}

TerrainRenderer::PatchRef TerrainRenderer::GetNeighbor(int32_t index, int direction)
{
    const Patch& p = m_Patches[index];
    // The order left, right, top, bottom is that of the edge mask bits, since ComputeEdgeMask uses
    // the direction as the bit number.
    static constexpr int kDx[4] = {-1, 1, 0, 0};
    static constexpr int kDy[4] = {0, 0, 1, -1};
    return GetPatch(p.x + kDx[direction], p.y + kDy[direction], p.level);
}

int32_t TerrainRenderer::ComputeEdgeMask(int32_t index) const
{
    int32_t mask = 0;
    for (int d = 0; d < 4; ++d)
    {
        // A hidden neighbour at this level means a coarser patch covers that ground, so the bit
        // stays clear and this side is stitched. A split neighbour is finer and does the stitching
        // itself, and a missing one needs none. If only the right and bottom neighbours are
        // hidden, the mask is 1 + 4 = 5. One level of difference is all the stitching can bridge,
        // so this holds only after RenderStep2.
        const PatchRef n = const_cast<TerrainRenderer*>(this)->GetNeighbor(index, d);
        if (n.renderer == nullptr || n.renderer->m_Patches[n.index].state != kHidden)
            mask |= 1 << d;
    }
    return mask;
}

// [SECTION] Step 1: level selection

void TerrainRenderer::RenderStep1(const Camera& camera, int32_t maxLodLevel, float pixelError, float basemapDistance)
{
    if (m_Patches.empty())
        return;
    const float t = std::tan(camera.GetFov() * 0.5f * kDegreesToRadians);
    const float n = camera.GetNear();
    const float h = camera.GetPixelRect().height;
    // Near cancels out, leaving height / (2 * tan(fov / 2) * pixelError). With a 90 degree field
    // of view, 1000 pixels and an allowed error of 5 the factor is 100, so a patch with error 0.5
    // splits up to 50 units away.
    m_ErrorFactor = (n / std::abs(n * t)) / (2.0f * pixelError / h);
    m_CameraPosition = camera.GetPosition();
    // Below 0 there are no patches to descend to, above the root nothing to draw.
    m_MaxLodLevel = std::clamp(maxLodLevel, 0, m_Levels);
    m_BasemapDistanceSqr = basemapDistance * basemapDistance;
    m_Selected = true;
    Select(static_cast<int32_t>(m_Patches.size()) - 1);
}

void TerrainRenderer::HideDescendants(int32_t index)
{
    if (m_Patches[index].level == 0)
        return;
    for (int c = 0; c < 4; ++c)
    {
        const int32_t child = ChildIndex(index, c);
        // Below a hidden patch everything is already hidden, so the walk stops here. MarkDrawn
        // keeps this rule by hiding the whole subtree of each patch it draws.
        if (m_Patches[child].state == kHidden)
            continue;
        m_Patches[child].state = kHidden;
        HideDescendants(child);
    }
}

void TerrainRenderer::MarkDrawn(int32_t index)
{
    Patch& p = m_Patches[index];
    p.state = kDrawn;
    p.near = SqrDistanceToBox(m_CameraPosition, p.bounds) < m_BasemapDistanceSqr;
    HideDescendants(index);
}

void TerrainRenderer::Select(int32_t index)
{
    Patch& p = m_Patches[index];
    const float d2 = SqrDistanceToBox(m_CameraPosition, p.bounds);
    const float projected = m_ErrorFactor * p.error;
    // Compared squared to avoid a root. A camera inside the box has distance 0 and an infinite
    // error gives an infinite reach, so both split down to m_MaxLodLevel. That limit is at least
    // 0, so level 0 always ends the descent.
    if (d2 > projected * projected || p.level <= m_MaxLodLevel)
    {
        MarkDrawn(index);
        return;
    }
    p.state = kSplit;
    for (int c = 0; c < 4; ++c)
        Select(ChildIndex(index, c));
}

// [SECTION] Step 2: at most one level between drawn neighbours

void TerrainRenderer::RenderStep2()
{
    if (!m_Patches.empty() && m_Selected)
        ConstrainNeighbors(static_cast<int32_t>(m_Patches.size()) - 1);
}

void TerrainRenderer::ConstrainNeighbors(int32_t index)
{
    const Patch& p = m_Patches[index];
    if (p.state == kSplit)
    {
        // Patches that a forced split creates behind this walk need no second visit, since
        // ForceSplit applies the constraint to them itself.
        for (int c = 0; c < 4; ++c)
            ConstrainNeighbors(ChildIndex(index, c));
    }
    else if (p.state == kDrawn)
        ApplyConstraintTo(index);
}

void TerrainRenderer::ApplyConstraintTo(int32_t index)
{
    for (int d = 0; d < 4; ++d)
    {
        const PatchRef n = GetNeighbor(index, d);
        if (n.renderer == nullptr || n.renderer->m_Patches[n.index].state != kHidden)
            continue;
        // A hidden neighbour alone is one level coarser and allowed; a hidden parent too means two
        // or more. Beside a drawn level 0 patch, a drawn level 2 patch leaves both hidden, so it
        // is split until the level 1 patch is drawn.
        const int32_t parent = n.renderer->ParentIndex(n.index);
        if (parent >= 0 && n.renderer->m_Patches[parent].state == kHidden)
            n.renderer->ForceSplit(parent);
    }
}

void TerrainRenderer::ForceSplit(int32_t index)
{
    // Makes the given patch drawn by splitting its parent. If the parent is hidden as well, it is
    // made drawn first, so splitting starts at the drawn ancestor and moves down one level at a
    // time.
    const int32_t parent = ParentIndex(index);
    // A tile that selected nothing for this camera has no drawn ancestor to split: stop at its root.
    if (parent < 0)
        return;
    if (m_Patches[parent].state == kHidden)
        ForceSplit(parent);
    // The parent may still be hidden, when its tile has no selection, or already split by a
    // constraint applied during the recursion. Neither leaves anything to split.
    if (m_Patches[parent].state != kDrawn)
        return;
    m_Patches[parent].state = kSplit;
    for (int c = 0; c < 4; ++c)
        MarkDrawn(ChildIndex(parent, c));
    // The new patches are finer than the one they replace, so their own neighbours may now be too
    // coarse. The constraint therefore spreads outwards, into other tiles too, and ends because it
    // only ever splits.
    for (int c = 0; c < 4; ++c)
        ApplyConstraintTo(ChildIndex(parent, c));
}

// [SECTION] Step 3: meshes and drawing

void TerrainRenderer::RenderStep3(Camera& camera, int32_t layer, bool castShadows)
{
    // Cleared before the early return, so the inspection methods report nothing drawn when there
    // was no selection.
    m_DrawnPatches.clear();
    m_NearPatchCount = 0;
    if (m_Patches.empty() || !m_Selected)
        return;
    m_Camera = &camera;
    m_Layer = layer;
    m_CastShadows = castShadows;
    m_SplatMaterialList = &m_SplatMaterials->GetSplatMaterials(m_SplatMaterialCount);
    m_BasemapMaterial = m_SplatMaterials->GetBasemapMaterial();
    RenderPass(static_cast<int32_t>(m_Patches.size()) - 1);
    // A selection is drawn once; another draw needs RenderStep1 again. The patch states stay,
    // because tiles drawn later still read them for their edge masks.
    m_Selected = false;
}

void TerrainRenderer::ReleaseChildren(int32_t index)
{
    if (m_Patches[index].level == 0)
        return;
    for (int c = 0; c < 4; ++c)
        ReleaseSubtree(ChildIndex(index, c));
}

void TerrainRenderer::ReleaseSubtree(int32_t index)
{
    Patch& p = m_Patches[index];
    // The walk follows previousState, because that tells where the last frame left meshes; state
    // already describes the new frame. It ends at patches that were hidden before.
    if (p.previousState == kDrawn)
        DestroyPatchMesh(p);
    else if (p.previousState == kSplit)
        ReleaseChildren(index);
    p.previousState = kHidden;
}

void TerrainRenderer::RenderPass(int32_t index)
{
    Patch& p = m_Patches[index];
    const int8_t state = p.state;
    const int8_t previous = p.previousState;
    if (state == kDrawn)
    {
        const int32_t mask = ComputeEdgeMask(index);
        TerrainData* data = m_BuiltTerrainData.Get();
        if (previous == kDrawn && p.mesh != nullptr)
        {
            // An infinite error marks heights that changed without being measured again, so the
            // vertices are refilled on every draw. With a finite error a kept mesh keeps its old
            // vertices.
            if (std::isinf(p.error) && data != nullptr)
            {
                UpdatePatchMesh(data->GetHeightmap(), *p.mesh, p.x, p.y, p.level, CollectNeighbors());
            }
            if (mask != p.edgeMask)
            {
                UpdatePatchIndices(*p.mesh, mask);
                p.edgeMask = mask;
            }
        }
        else
            CreatePatchMesh(p, mask);
        DrawPatch(p);
        m_DrawnPatches.push_back(index);
        m_NearPatchCount += p.near ? 1 : 0;
        // The patch now covers ground its descendants drew last frame, so their meshes are
        // released. The opposite case below drops the patch's own mesh before visiting its
        // children.
        if (previous == kSplit)
            ReleaseChildren(index);
    }
    else if (state == kSplit)
    {
        if (previous == kDrawn)
            DestroyPatchMesh(p);
        for (int c = 0; c < 4; ++c)
            RenderPass(ChildIndex(index, c));
    }
    else
    {
        if (previous == kSplit)
            ReleaseChildren(index);
        else if (previous == kDrawn)
            DestroyPatchMesh(p);
    }
    // Written last, since the branches above and ReleaseChildren depend on the old value.
    p.previousState = state;
}

HeightmapNeighbors TerrainRenderer::CollectNeighbors() const
{
    const auto heightmapOf = [](const TerrainRenderer* r) -> const Heightmap*
    {
        // Uses the data a neighbour was built from, not one set but not yet reloaded, so border
        // normals agree with what that tile draws.
        TerrainData* d = r != nullptr ? r->m_BuiltTerrainData.Get() : nullptr;
        return d != nullptr ? &d->GetHeightmap() : nullptr;
    };
    HeightmapNeighbors neighbors;
    neighbors.left = heightmapOf(m_Left);
    neighbors.right = heightmapOf(m_Right);
    neighbors.bottom = heightmapOf(m_Bottom);
    neighbors.top = heightmapOf(m_Top);
    return neighbors;
}

void TerrainRenderer::DestroyPatchMesh(Patch& patch)
{
    if (patch.mesh != nullptr)
        DestroyObjectImmediate(patch.mesh);
    // Cleared so that a second call does nothing, which CreatePatchMesh and Cleanup rely on.
    patch.mesh = nullptr;
}

void TerrainRenderer::CreatePatchMesh(Patch& patch, int32_t edgeMask)
{
    DestroyPatchMesh(patch);
    TerrainData* data = m_BuiltTerrainData.Get();
    if (data == nullptr)
        return;
    // If no mesh can be made, patch.mesh stays null: DrawPatch skips the patch, and the next
    // RenderPass that draws it tries again because it also tests the pointer.
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
    if (mesh == nullptr)
        return;
    mesh->Reset();
    mesh->AfterLoad(AfterLoadMode::CreatedOrCopied);
    mesh->SetHideFlags(kPatchMeshHideFlags);
    UpdatePatchMesh(data->GetHeightmap(), *mesh, patch.x, patch.y, patch.level, CollectNeighbors());
    // The index upload is told not to compute bounds, so they have to be set explicitly
    // afterwards.
    UpdatePatchIndices(*mesh, edgeMask);
    // Relative to the tile: the patch is drawn with the tile's translation.
    mesh->SetBounds(data->GetHeightmap().GetPatchBounds(patch.x, patch.y, patch.level));
    patch.mesh = mesh;
    patch.edgeMask = edgeMask;
    ++m_MeshesCreated;
}

void TerrainRenderer::DrawPatch(const Patch& patch)
{
    if (patch.mesh == nullptr || m_Camera == nullptr)
        return;
    Matrix4x4f matrix;
    // Vertices are already relative to the tile and scaled, so all patches share this one
    // translation.
    matrix.SetTranslate(m_Position);
    const auto emit = [&](Material* material)
    {
        MeshIntermediateRenderer* renderer =
            MeshIntermediateRenderer::Create(matrix, patch.mesh, material, m_Layer, m_CastShadows, true, 0);
        if (renderer == nullptr)
            return;
        // Read at draw time, so a new lightmap index shows at the next RenderStep3 without
        // rebuilding meshes.
        renderer->SetLightmapIndex(m_LightmapIndex);
        AddIntermediateRenderer(renderer, m_Camera);
    };
    if (patch.near && m_SplatMaterialList != nullptr)
    {
        // One renderer per splat material over the same mesh: two materials draw a near patch
        // twice, while a far patch is drawn once with the base map.
        for (int i = 0; i < m_SplatMaterialCount; ++i)
            emit((*m_SplatMaterialList)[i]);
    }
    else
        emit(m_BasemapMaterial);
}

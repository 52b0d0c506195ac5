/*
 * Draws a terrain tile's detail objects from a cache of meshes held per render mode and patch.
 * Render works in three passes over m_PatchMeshes: it visits the patches near the camera, building
 * and testing their entries, then queues the entries found visible, then removes those it did not
 * visit. The passes are tied together by m_FrameCount, which a visit stamps into lastUsed. The
 * reload methods only remove entries, and the next Render builds them again. Entries hold their
 * meshes by raw pointer, so they must leave a map through RemoveEntry.
 */
#include "Runtime/Terrain/DetailRenderer.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr HideFlags kMaterialHideFlags = 13;
    constexpr float kCutoff = 0.375f;
    constexpr const char* kShaderNames[DetailRenderer::kModeCount] = {
        "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
        "Hidden/TerrainEngine/Details/Vertexlit",
        "Hidden/TerrainEngine/Details/WavingDoublePass",
    };

    // A map node is the tree's links and colour and the entry. 40 bytes hold one with 32-bit pointers; with
    // wider ones the element grows to the node, so that every node still comes from the pool.
    constexpr size_t kCacheNodeBytes =
        std::max<size_t>(40, 4 * sizeof(void*) + sizeof(std::pair<const int32_t, DetailRenderer::PatchMesh>));
    constexpr size_t kCacheBlockBytes = 32768;

    MemoryPool& CachePool()
    {
        // Created on the first call and shared by the maps of all renderers, so its block count
        // covers them together.
        static MemoryPool pool(false, "mempoolalloc", kCacheNodeBytes, kCacheBlockBytes);
        return pool;
    }

    struct ShaderNames
    {
        FastPropertyName maxDistanceSqr{"_maxDistanceSqr"};
        FastPropertyName cameraPosition{"_CameraPosition"};
        FastPropertyName waveAndDistance{"_WaveAndDistance"};
        FastPropertyName wavingTint{"_WavingTint"};
        FastPropertyName cameraRight{"_CameraRight"};
        FastPropertyName cameraUp{"_CameraUp"};
        FastPropertyName mainTex{"_MainTex"};
        FastPropertyName cutoff{"_Cutoff"};
    };

    const ShaderNames& Names()
    {
        static const ShaderNames names;
        return names;
    }

    // Sums the squares of how far p lies outside the box on each axis, so a point inside or on the
    // surface gives 0. For a box spanning 8..16 in x and z, a point at x = 5, z = 20 and a height
    // within the box gives 3 * 3 + 4 * 4 = 25.
    float SqrDistanceToBox(const Vector3f& p, const AABB& box)
    {
        const Vector3f lo = box.GetMin(), hi = box.GetMax();
        const float px[3] = {p.x, p.y, p.z}, l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
        float d = 0.0f;
        for (int i = 0; i < 3; ++i)
        {
            const float excess = px[i] < l[i] ? l[i] - px[i] : (px[i] > h[i] ? px[i] - h[i] : 0.0f);
            d += excess * excess;
        }
        return d;
    }
} // namespace

const MemoryPool& DetailRenderer::GetCachePool()
{
    return CachePool();
}

DetailRenderer::DetailRenderer(TerrainData* terrainData, const Vector3f& position, int32_t lightmapIndex)
    : m_TerrainData(terrainData), m_LightmapIndex(static_cast<uint8_t>(lightmapIndex & 0xFF)),
      m_PatchMeshes{PatchMap(PatchMap::allocator_type(CachePool())), PatchMap(PatchMap::allocator_type(CachePool())),
                    PatchMap(PatchMap::allocator_type(CachePool()))},
      m_Position(position)
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        Shader* shader = mapper != nullptr ? mapper->FindShader(kShaderNames[mode]) : nullptr;
        Material* material = Material::CreateMaterialFromShader(shader, kMaterialHideFlags);
        // A slot can stay null, so GetMaterial may return null even for a valid mode.
        if (material != nullptr)
            material->SetFloat(Names().cutoff, kCutoff);
        m_Materials[mode] = PPtr<Material>(material);
    }
}

DetailRenderer::~DetailRenderer()
{
    for (PPtr<Material>& material : m_Materials)
    {
        if (Material* m = material.Get())
            DestroyObjectImmediate(m);
        material = PPtr<Material>();
    }
    // The maps' own destructors would free the nodes but not the meshes the entries point to.
    ClearAll();
}

Material* DetailRenderer::GetMaterial(int mode) const
{
    return mode >= 0 && mode < kModeCount ? m_Materials[mode].Get() : nullptr;
}

// Destroys the mesh before its only owner, the entry, goes. The iterator is invalid afterwards, so
// a caller that walks the map must have taken the next one first.
void DetailRenderer::RemoveEntry(PatchMap& map, PatchMap::iterator it)
{
    if (it->second.mesh != nullptr)
        DestroyObjectImmediate(it->second.mesh);
    map.erase(it);
}

void DetailRenderer::ClearAll()
{
    for (PatchMap& map : m_PatchMeshes)
        while (!map.empty())
            RemoveEntry(map, map.begin());
}

void DetailRenderer::ReloadAllDetails()
{
    ClearAll();
}

void DetailRenderer::ReloadDirtyDetails()
{
    TerrainData* data = m_TerrainData.Get();
    if (data == nullptr)
        return;
    // The dirty marks are only read here, so this has to run before the database resets them.
    const DetailDatabase& details = data->GetDetailDatabase();
    for (PatchMap& map : m_PatchMeshes)
        for (auto it = map.begin(); it != map.end();)
        {
            auto next = std::next(it);
            if (details.IsPatchDirty(it->second.x, it->second.z))
                RemoveEntry(map, it);
            it = next;
        }
}

void DetailRenderer::AdvanceWaveTime(bool playing, float deltaTime)
{
    TerrainData* data = m_TerrainData.Get();
    // A strength of 0.5 over 4 seconds moves the phase by 0.5 * 4 * 0.05 = 0.1.
    if (playing && data != nullptr)
        m_WaveTime += data->GetDetailDatabase().GetWavingGrassStrength() * deltaTime * 0.05f;
}

void DetailRenderer::Render(Camera& camera, float viewDistance, int32_t layer, float density)
{
    // Reset ahead of the early returns, so a Render that draws nothing also reports zero.
    m_QueuedRenderers = 0;
    m_VisitedPatches = 0;
    // Written as a comparison so that not-a-number counts as nothing.
    density = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    TimeManager* time = GetTimeManagerPtr();
    AdvanceWaveTime(IsApplicationPlaying(), time != nullptr ? time->GetDeltaTime() : 0.0f);
    // Raised before any visit: the first Render stamps 1, which tells its entries from the default
    // lastUsed of 0.
    ++m_FrameCount;

    TerrainData* data = m_TerrainData.Get();
    if (data == nullptr)
        return;
    m_TerrainSize = data->GetHeightmap().GetSize();
    DetailDatabase& details = data->GetDetailDatabase();
    const int32_t n = details.GetPatchCount();
    // Leaving here skips the removal pass, so cached entries stay. It also keeps the clamps below
    // from getting an upper bound of -1 under a lower bound of 0.
    if (n == 0)
        return;

    details.UpdateDetailPrototypesIfDirty();
    for (const PPtr<Material>& material : m_Materials)
        if (Material* m = material.Get(); m != nullptr && m->HasProperty(Names().mainTex))
            m->SetTexture(Names().mainTex, details.GetAtlasTexture());

    // The rectangle of patches within reach of the camera, clamped to the grid.
    const Vector3f c = camera.GetPosition() - m_Position;
    const float nx = static_cast<float>(n) / m_TerrainSize.x, nz = static_cast<float>(n) / m_TerrainSize.z;
    // Converting a float outside the integer's range is undefined, so the value is limited first.
    // Infinity and not-a-number, as from a terrain size of 0, become 0.
    const auto toIndex = [](float value) -> int64_t
    { return std::isfinite(value) ? static_cast<int64_t>(std::clamp(value, -1.0e9f, 1.0e9f)) : 0; };
    // Rounds to the nearest patch border rather than down to the camera's patch. With 8 patches
    // over 64 m, x = 28 gives 28 * 0.125 + 0.5 = 4, although the camera is in patch 3. The extra 1
    // in the reach below makes up for this: a view distance of 0 covers 3..5.
    const int64_t cx = toIndex(std::floor(c.x * nx + 0.5f)), cz = toIndex(std::floor(c.z * nz + 0.5f));
    const int64_t rx = toIndex(std::ceil(viewDistance * nx)) + 1, rz = toIndex(std::ceil(viewDistance * nz)) + 1;
    // Both ends are clamped, so a camera far outside still visits at least one border patch, and
    // the distance test decides whether it is drawn.
    const int32_t x0 = static_cast<int32_t>(std::clamp<int64_t>(cx - rx, 0, n - 1));
    const int32_t x1 = static_cast<int32_t>(std::clamp<int64_t>(cx + rx, 0, n - 1));
    const int32_t z0 = static_cast<int32_t>(std::clamp<int64_t>(cz - rz, 0, n - 1));
    const int32_t z1 = static_cast<int32_t>(std::clamp<int64_t>(cz + rz, 0, n - 1));

    Plane planes[FrustumPlane::kCount];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);
    Material* billboardMaterial = m_Materials[0].Get();
    // Without support the visits start at mode 1, so older billboard entries keep an old lastUsed
    // and the last pass removes them.
    const bool billboardsSupported = billboardMaterial != nullptr && billboardMaterial->GetShader() != nullptr &&
                                     billboardMaterial->GetShader()->IsSupported();
    const float maxDistanceSqr = viewDistance * viewDistance;

    for (int32_t z = z0; z <= z1; ++z)
        for (int32_t x = x0; x <= x1; ++x)
        {
            ++m_VisitedPatches;
            if (details.IsPatchEmpty(x, z))
                continue;
            for (int mode = billboardsSupported ? 0 : 1; mode < kModeCount; ++mode)
            {
                // Inserts a default entry when the key is new; patch (3, 3) of an 8 x 8 grid has
                // key 3 + 3 * 8 = 27.
                PatchMesh& entry = m_PatchMeshes[mode][x + z * n];
                // Tests built rather than mesh, because a null mesh is also a valid result and
                // would otherwise be requested again on every visit.
                if (!entry.built)
                {
                    entry.mesh = details.CreatePatchMesh(x, z, m_TerrainSize, mode, density);
                    entry.x = x;
                    entry.z = z;
                    entry.built = true;
                    entry.empty = entry.mesh == nullptr;
                    m_MeshesBuilt += entry.empty ? 0 : 1;
                }
                // Stamped before the tests below, so an entry that is empty, too far or outside
                // the frustum still stays cached.
                entry.lastUsed = m_FrameCount;
                entry.visible = false;
                if (entry.empty)
                    continue;
                AABB bounds = entry.mesh->GetBounds();
                // Both c and the mesh bounds are relative to the terrain here. The frustum planes
                // are in world space, so the bounds are moved only after this test.
                if (SqrDistanceToBox(c, bounds) > maxDistanceSqr)
                    continue;
                bounds.m_Center += m_Position;
                entry.visible = AABBIntersectsFrustum(bounds, planes);
            }
        }

    // Billboards turn toward the camera within its own plane: its up without the part along its view.
    Fenra::GameObject* cameraObject = camera.GetGameObject();
    const Transform* transform = cameraObject != nullptr ? cameraObject->GetComponent<Transform>() : nullptr;
    Vector3f up(0.0f, 1.0f, 0.0f), back(0.0f, 0.0f, -1.0f);
    if (transform != nullptr)
    {
        // World up is taken into camera space, loses its depth part and is turned back. For a
        // camera pitched down by 30 degrees this gives (0, 0.866, 0.5) after normalizing. Looking
        // straight up or down leaves no length, hence the fallback vector.
        Vector3f localUp = transform->InverseTransformDirection(Vector3f(0.0f, 1.0f, 0.0f));
        localUp.z = 0.0f;
        up = NormalizeSafe(transform->TransformDirection(localUp), Vector3f(0.0f, 1.0f, 0.0f));
        back = transform->TransformDirection(Vector3f(0.0f, 0.0f, -1.0f));
    }
    // The operand order sets the sign: back (0, 0, -1) and up (0, 1, 0) give right (1, 0, 0), and
    // swapping them would mirror the billboards.
    const Vector3f right = NormalizeSafe(Cross(back, up), Vector3f(1.0f, 0.0f, 0.0f));

    const ColorRGBAf& tint = details.GetWavingGrassTint();
    Matrix4x4f matrix;
    matrix.SetTranslate(m_Position);
    for (int mode = 0; mode < kModeCount; ++mode)
    {
        const float amount = mode == DetailDatabase::kVertexLitMesh ? 0.0f : details.GetWavingGrassAmount() * 6.0f;
        MaterialPropertyBlock block;
        block.AddFloat(Names().maxDistanceSqr, maxDistanceSqr);
        // The camera position is relative to the terrain, like the mesh vertices. The fourth value
        // is the reciprocal of the squared distance, 1 / 2500 for 50 m, with 0 standing in when
        // the view distance is 0.
        block.AddVector(Names().cameraPosition,
                        Vector4f(c.x, c.y, c.z, maxDistanceSqr > 0.0f ? 1.0f / maxDistanceSqr : 0.0f));
        block.AddVector(Names().waveAndDistance,
                        Vector4f(m_WaveTime, details.GetWavingGrassSpeed() * 0.4f, amount, maxDistanceSqr));
        block.AddVector(Names().wavingTint, Vector4f(tint.r, tint.g, tint.b, tint.a));
        block.AddVector(Names().cameraRight, Vector4f(right.x, right.y, right.z, 0.0f));
        block.AddVector(Names().cameraUp, Vector4f(up.x, up.y, up.z, 0.0f));
        for (const auto& [key, entry] : m_PatchMeshes[mode])
        {
            // An entry this frame did not visit still holds the flag of its last visit: it is dropped below.
            if (!entry.visible || entry.lastUsed != m_FrameCount)
                continue;
            MeshIntermediateRenderer* renderer =
                MeshIntermediateRenderer::Create(matrix, entry.mesh, m_Materials[mode], layer, false, true, 0);
            if (renderer == nullptr)
                continue;
            renderer->SetPropertyBlock(block);
            renderer->SetLightmapIndex(m_LightmapIndex);
            AddIntermediateRenderer(renderer, &camera);
            ++m_QueuedRenderers;
        }
    }

    // Patches out of reach, emptied, or of a mode this device does not draw.
    for (PatchMap& map : m_PatchMeshes)
        for (auto it = map.begin(); it != map.end();)
        {
            auto next = std::next(it);
            // Queued entries carry the current frame count, so this never destroys a mesh that was
            // just queued.
            if (it->second.lastUsed < m_FrameCount)
                RemoveEntry(map, it);
            it = next;
        }
}

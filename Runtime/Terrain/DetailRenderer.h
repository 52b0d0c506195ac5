#pragma once
// DetailRenderer: draws the detail objects of one terrain tile (grass billboards, lit meshes, grass meshes) for
// one camera. The detail database cuts the terrain into a square grid of patches and builds one mesh per patch and
// render mode on request; this renderer visits the patches within reach of the camera, keeps their meshes while
// they stay in reach, tests each against the view distance and the frustum and queues the visible ones on the
// camera as one-frame renderers. The per-camera wave and distance values go into one property block per mode, so
// the three materials themselves never change between cameras.
//
// One renderer per terrain and camera, owned by the managed terrain component through its handle. Main thread
// only, inside a cull.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/MemoryPoolAllocator.h"

#include <cstdint>
#include <map>

class Camera;
class Material;
class Mesh;
class TerrainData;

class DetailRenderer
{
public:
    static constexpr int kModeCount = 3;

    /// The cached mesh of one patch in one mode.
    struct PatchMesh
    {
        /// Null when the patch has no objects of this mode.
        Mesh* mesh = nullptr;
        bool visible = false;
        bool empty = false;
        /// The mesh was requested once already.
        bool built = false;
        /// The frame count of the last Render that visited the patch.
        int32_t lastUsed = 0;
        int32_t x = 0;
        int32_t z = 0;
    };
    /// Keyed by x + z * patch count; the nodes come from one process-wide pool.
    using PatchMap =
        std::map<int32_t, PatchMesh, std::less<int32_t>, MemoryPoolAllocator<std::pair<const int32_t, PatchMesh>>>;

    DetailRenderer(TerrainData* terrainData, const Vector3f& position, int32_t lightmapIndex);
    /// Destroys the materials and every cached mesh.
    ~DetailRenderer();
    DetailRenderer(const DetailRenderer&) = delete;
    DetailRenderer& operator=(const DetailRenderer&) = delete;

    /// Visits the patches within reach, builds what they lack, and queues the visible ones on the camera. density
    /// is clamped to 0..1 and only reaches meshes built from now on.
    void Render(Camera& camera, float viewDistance, int32_t layer, float density);
    /// Drops the cached meshes of every patch the detail database marks dirty.
    void ReloadDirtyDetails();
    /// Drops every cached mesh.
    void ReloadAllDetails();

    /// The 8-bit index: -1 reads back as 255.
    int32_t GetLightmapIndex() const { return m_LightmapIndex; }
    void SetLightmapIndex(int32_t index) { m_LightmapIndex = static_cast<uint8_t>(index & 0xFF); }

    /// Advances the waving phase by the frame's time, only while the application plays.
    void AdvanceWaveTime(bool playing, float deltaTime);

    // [SECTION] Inspection (tests, probes, the benchmark)

    const PatchMap& GetPatchMeshes(int mode) const { return m_PatchMeshes[mode]; }
    /// The pool every renderer's cache nodes come from.
    static const MemoryPool& GetCachePool();
    Material* GetMaterial(int mode) const;
    float GetWaveTime() const { return m_WaveTime; }
    int32_t GetFrameCount() const { return m_FrameCount; }
    /// Meshes the database built for this renderer since construction.
    int32_t GetMeshesBuilt() const { return m_MeshesBuilt; }
    /// One-frame renderers the last Render queued on its camera.
    int32_t GetQueuedRendererCount() const { return m_QueuedRenderers; }
    /// Patches the last Render visited: the rectangle around the camera, clamped to the grid.
    int32_t GetVisitedPatchCount() const { return m_VisitedPatches; }

private:
    void RemoveEntry(PatchMap& map, PatchMap::iterator it);
    void ClearAll();

    PPtr<Material> m_Materials[kModeCount];
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_TerrainSize = Vector3f::zero;
    uint8_t m_LightmapIndex = 0xFF;
    PatchMap m_PatchMeshes[kModeCount];
    Vector3f m_Position;
    int32_t m_FrameCount = 0;
    float m_WaveTime = 0.0f;

    int32_t m_MeshesBuilt = 0;
    int32_t m_QueuedRenderers = 0;
    int32_t m_VisitedPatches = 0;
};

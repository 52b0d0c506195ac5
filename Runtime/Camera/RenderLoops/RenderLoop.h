#pragma once
// The render loop of one camera: it turns the camera's visible list into render objects (one per visible renderer
// and material), splits them at render queue 2500 into an opaque and a transparent list, and draws each list
// with the loop of the camera's rendering path, the skybox between the two. Both lists keep their storage from
// frame to frame; nothing is allocated per object once they have grown. Main thread only.
//
// Objects that are not renderers but draw inside a camera's frame (`Renderable`s registered with the render
// manager by queue) are called among the render objects: each exactly once per list, just before the first pass
// of a higher queue than its own, or after the last pass.
//
// The forward loop draws the forward path, the vertex-lit loop the vertex-lit one.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Renderable.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ForwardRenderLoop;
class Material;
class Mesh;
class RenderTexture;
class Shader;
class VertexLitRenderLoop;
struct LitObject;
struct SceneSlot;

/// Render queues up to this one draw with the opaque list, the ones after it with the transparent list.
constexpr int32_t kLastOpaqueRenderQueue = 2500;
/// The end of the transparent list's queue range.
constexpr int32_t kRenderQueueRangeEnd = 5000;

/// One visible renderer with one of its materials.
struct RenderObjectEntry
{
    Material* material = nullptr;
    /// The material's queue in full: script-set queues may lie far above 32,767.
    int32_t queue = 0;
    uint16_t subsetIndex = 0;
    int32_t materialIndex = 0;
    /// 0 when the renderer is not part of a static batch.
    int32_t staticBatchIndex = 0;
    /// Grows towards the camera: minus the squared distance to the bounds' centre (perspective), or the
    /// view-space z of the centre (orthographic).
    float distance = 0.0f;
    /// Minus the view-space z of the centre: positive in front of the camera.
    float viewDepth = 0.0f;
    SceneSlot* slot = nullptr;
    Shader* shader = nullptr;

    // What the loops read of the renderer, taken once when the list is made: by the time a loop reaches an
    // object, thousands of renderers later, the renderer itself has left the cache.
    BaseRenderer* renderer = nullptr;
    /// What a mesh renderer draws (MeshRenderer::GetMeshForRendering); null for every other kind.
    Mesh* mesh = nullptr;
    Vector4f lightmapTilingOffset;
    /// -1 for no lightmap.
    int16_t lightmapIndex = -1;
    uint8_t layer = 0;
    bool meshRenderer = false;
    /// The renderer has overrides to lay over its material (BaseRenderer::HasCustomProperties).
    bool customProperties = false;

    /// BaseRenderer::IsLightmapped: the index names a lightmap.
    bool IsLightmapped() const { return lightmapIndex >= 0 && lightmapIndex < kLightmapIndexLimit; }
};

using RenderObjectList = std::vector<RenderObjectEntry>;

/// One pass of one render object, as the loops sort and draw them.
struct RenderPassRecord
{
    static constexpr uint32_t kFirstPass = 1u << 24;
    static constexpr uint32_t kMultiPass = 1u << 25;

    static RenderPassRecord Make(int objectIndex, int passIndex, int lightMode, bool first, bool multi)
    {
        return {objectIndex, static_cast<uint32_t>(passIndex & 0xFF) | (static_cast<uint32_t>(lightMode & 0xFF) << 8) |
                                 (first ? kFirstPass : 0u) | (multi ? kMultiPass : 0u)};
    }
    int PassIndex() const { return static_cast<int>(key & 0xFF); }
    int LightMode() const { return static_cast<int>((key >> 8) & 0xFF); }
    bool IsFirst() const { return (key & kFirstPass) != 0; }
    bool IsMulti() const { return (key & kMultiPass) != 0; }
    bool operator==(const RenderPassRecord&) const = default;

    int objectIndex;
    uint32_t key;
};

/// Sorts the passes of a list: the opaque order (queue, first passes first, static batch, material, pass, nearest
/// first) or the transparent one (queue, farthest first, then the same keys); the object index makes it total.
void SortRenderPasses(const RenderObjectList& objects, std::vector<RenderPassRecord>& passes, bool opaque);

/// SortRenderPasses with the last order of each kind kept: when a list's passes are the ones sorted last time
/// (the same objects in the same culling order) and that order still holds for their current keys, it is taken
/// again after one check of each neighbouring pair, in place of a sort. The order is total, so the result is the
/// one a sort gives. A still camera over a still scene sorts only when something moves.
class RenderPassSorter
{
public:
    void Sort(const RenderObjectList& objects, std::vector<RenderPassRecord>& passes, bool opaque);

private:
    struct LastOrder
    {
        std::vector<RenderPassRecord> unsorted;
        std::vector<RenderPassRecord> sorted;
    };
    // Each loop sorts its opaque list and its transparent one every frame.
    LastOrder m_Last[2];
};

struct RenderLoop
{
    explicit RenderLoop(Camera& owner);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    /// Renderables up to and including the queue, unless skipped; after a flush of whatever the loop held back.
    void RenderRenderablesUpTo(int32_t queue);
    /// The renderables of the queue range not called yet.
    void RenderRemainingRenderables();
    /// Starts the renderable walk of a list drawn over [start, end).
    void BeginQueueRange(int32_t start, int32_t end);
    /// After the camera's frame: the loop's temporary textures and the material system's grab textures go back
    /// to the render-buffer pool.
    void CleanupAfterRendering();

    Camera* camera;
    Matrix4x4f viewMatrix;
    Vector3f cameraPosition;
    bool orthographic = false;
    bool skipRenderables = false;
    int32_t queueRangeStart = 0;
    int32_t queueRangeEnd = kLastOpaqueRenderQueue + 1;
    RenderObjectList opaque;
    RenderObjectList transparent;
    std::unique_ptr<ForwardRenderLoop> forward;
    std::unique_ptr<VertexLitRenderLoop> vertexLit;
    /// Render textures borrowed from the pool for the camera's current frame.
    static constexpr int kMaxTemporaryTextures = 8;
    RenderTexture* temporaryTextures[kMaxTemporaryTextures] = {};
    int temporaryTextureCount = 0;

private:
    // Position in the render manager's custom render objects.
    size_t m_NextRenderable = 0;
};

/// The render options the current quality level enables (none without quality settings).
int GetQualityRenderOptions();
/// A visible renderer as the light selection sees it.
LitObject MakeLitObject(const SceneSlot& slot, int layer, bool lightmapped);

RenderLoop* CreateRenderLoop(Camera& camera);
void DeleteRenderLoop(RenderLoop* loop);

/// Builds the render objects of the visible list and draws them on the path.
void RunRenderLoop(Camera& camera, RenderLoop& loop, RenderingPath path, const std::vector<SceneSlot*>& visible,
                   bool skipRenderables);

/// Draws the visible renderers with a replacement shader: for each renderer and material the subshader of the
/// replacement whose value of the tag matches the material's (the first when the tag is empty); pairs without
/// a match are skipped. Sorted by subshader, then nearest first.
void RenderSceneWithReplacement(const std::vector<SceneSlot*>& visible, Shader* replacementShader,
                                const std::string& replacementTag);

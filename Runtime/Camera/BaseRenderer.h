#pragma once
// BaseRenderer: the part of every renderer that culling and the render loops see. Component renderers (Renderer
// and its subclasses) and the camera's one-frame renderers implement it.
//
// A renderer's scene node is linked into the culling scene while the renderer is registered there; it is visible
// while the node has a scene slot (some camera sees it). Lightmap indices: 255 means none and reads as -1; a
// renderer counts as lightmapped when its index is below 254.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

class ChannelAssigns;
class Material;

/// What kind of renderer a BaseRenderer is; set once by the constructor. No class uses 3.
enum class RendererType : uint8_t
{
    Mesh = 1,
    SkinnedMesh = 2,
    Particle = 4,
    Trail = 5,
    Line = 6,
    Intermediate = 7,
};

/// The lightmap index that means "no lightmap".
constexpr uint8_t kNoLightmapIndex = 255;
/// Indices below this one name a lightmap; 254 and 255 do not.
constexpr int32_t kLightmapIndexLimit = 254;

class BaseRenderer
{
public:
    explicit BaseRenderer(RendererType type);
    /// Unlinks the scene node (without telling the scene: the owner removes itself from the scene first).
    virtual ~BaseRenderer();
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // [SECTION] What culling and the render loops ask (the order of this table is the interface's order)

    /// Draws one sub-mesh with the vertex channels the active pass reads.
    virtual void Render(int subsetIndex, const ChannelAssigns& channels) = 0;
    /// Applies per-renderer material overrides before a pass; true when it did.
    virtual bool ApplyCustomProperties(int materialIndex) { return false; }
    virtual void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const = 0;
    /// The world matrix of the scene slot and the inverse of the rendering transform's rotation-translation
    /// matrix. Only asked of visible renderers.
    virtual void GetVisibleMatrixAndInverse(Matrix4x4f& world, Matrix4x4f& inverse) const = 0;
    virtual void GetVisibleWorldMatrix(Matrix4x4f& world) const = 0;
    virtual void GetWorldAABB(AABB& bounds) = 0;
    virtual void GetLocalAABB(AABB& bounds) = 0;
    /// Fills the slot: flag 4 the matrix, uniform scale and transform type; flag 8 the bounds.
    virtual void UpdateTransformInfo(SceneSlot& slot, int flags) = 0;
    virtual void RendererBecameVisible() = 0;
    virtual void RendererBecameInvisible() = 0;
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    /// The entry at index, unchecked.
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    /// The sub-mesh that material draws.
    virtual int GetSubsetIndex(int materialIndex) const = 0;
    /// Asks the cache for the lists the two above read when they are held apart from the renderer, for a loop
    /// over many renderers that reads them a few renderers later.
    virtual void PrefetchMaterialLists() const {}
    /// 0 when the renderer is not part of a static batch.
    virtual int GetStaticBatchIndex() const { return 0; }
    /// Whether ApplyCustomProperties has overrides to lay over a material. They go into the material's own
    /// values, which the device reads when it draws: a render loop draws what it holds back before applying them.
    virtual bool HasCustomProperties() const { return false; }

    // [SECTION] Scene membership

    SceneNode& GetSceneNode() { return m_SceneNode; }
    const SceneNode& GetSceneNode() const { return m_SceneNode; }
    bool IsInScene() const { return m_SceneNode.IsInScene(); }
    bool IsVisible() const { return m_SceneNode.m_Slot != nullptr; }
    /// Leaves the culling scene (nothing when not registered); a visible renderer then becomes invisible.
    void RemoveFromScene();

    // [SECTION] Shared settings

    RendererType GetRendererType() const { return m_RendererType; }
    /// -1 for no lightmap.
    int GetLightmapIndex() const { return m_LightmapIndex == kNoLightmapIndex ? -1 : m_LightmapIndex; }
    /// Accepts -1 and 0 to 255; anything else logs and stores "none".
    void SetLightmapIndex(int index);
    bool IsLightmapped() const { return m_LightmapIndex < kLightmapIndexLimit; }
    /// Scale (x, y) and offset (z, w) of the lightmap coordinates.
    const Vector4f& GetLightmapTilingOffset() const { return m_LightmapTilingOffset; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool cast) { m_CastShadows = cast; }
    bool GetReceiveShadows() const { return m_ReceiveShadows; }
    void SetReceiveShadows(bool receive) { m_ReceiveShadows = receive; }

protected:
    SceneNode m_SceneNode;
    Vector4f m_LightmapTilingOffset{1.0f, 1.0f, 0.0f, 0.0f};
    RendererType m_RendererType;
    uint8_t m_LightmapIndex = kNoLightmapIndex;
    bool m_CastShadows = true;
    bool m_ReceiveShadows = true;
};

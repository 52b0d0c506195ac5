#pragma once
// SceneSlot: what the render loops need of one renderer while some camera sees it: its world matrix, the bounds
// it draws with, and a few flags. A slot is taken from a fixed-size pool when a renderer first comes into view
// and given back at the start of the first frame after one in which no camera saw it, so renderers entering and
// leaving view never reach the general heap. A camera's visible list is a list of slot pointers.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

class SceneNode;

namespace SceneSlotFlags
{
    /// The renderer is leaving the scene: its slot goes without "OnBecameInvisible".
    constexpr uint16_t kBeingRemoved = 2;
    /// The renderer must hand over its matrix (and scale) before the slot is drawn.
    constexpr uint16_t kDirtyMatrix = 4;
    /// ... and its bounds.
    constexpr uint16_t kDirtyBounds = 8;
    constexpr uint16_t kDirtyAll = kDirtyMatrix | kDirtyBounds;
} // namespace SceneSlotFlags

struct SceneSlot
{
    Matrix4x4f worldMatrix;
    /// 1 over the transform's uniform scale.
    float inverseScale = 1.0f;
    AABB bounds;
    SceneNode* owner = nullptr;
    uint16_t flags = 0;
    /// The low 16 bits of the frame count of the last cull that saw the renderer.
    uint16_t frame = 0;
    /// Its game object has a script that wants "OnWillRenderObject".
    uint16_t wantsWillRender = 0;
    /// The transform type reported with the matrix.
    int16_t transformType = 0;
    /// Where the renderer's whole object starts, for warming its cache lines before a loop reads them.
    const void* rendererObject = nullptr;
};

/// How many objects ahead the render loops warm a renderer: enough for its lines to arrive before it is read.
constexpr size_t kRendererPrefetchDistance = 8;

/// Asks the cache for the slot's renderer, which a loop over many objects reads a few objects later. The bytes
/// cover a mesh renderer, the common case; of a larger one the fields read first lie at its start.
inline void PrefetchSlotRenderer(const SceneSlot& slot)
{
    constexpr int kPrefetchedBytes = 384;
    const char* object = static_cast<const char*>(slot.rendererObject);
    if (object == nullptr)
        return;
    for (int offset = 0; offset < kPrefetchedBytes; offset += 64)
        __builtin_prefetch(object + offset);
}

/// A slot from the pool, default-constructed; the pool is made on first use.
SceneSlot* AllocateSceneSlot();
/// Back to the pool; null is ignored.
void FreeSceneSlot(SceneSlot* slot);
/// Slots handed out and not yet given back.
int GetSceneSlotsInUse();

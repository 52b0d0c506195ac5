#pragma once
// SceneNode: what the culling scene keeps of one renderer. The renderer owns it (inside its BaseRenderer part);
// the scene links it into its dynamic or static list while the renderer is registered and keeps its world bounds
// and layer up to date. The camera's culler gives it a SceneSlot while some camera sees the renderer.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class BaseRenderer;
struct SceneSlot;

class SceneNode
{
public:
    SceneNode() : m_Link(this) {}
    // The list link points back at this node, so a node is never copied.
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    /// Registered in the scene (in its dynamic or static list).
    bool IsInScene() const { return m_Link.IsInList(); }

    AABB m_WorldAABB;
    /// Set while the renderer is in the visible set of some camera; the renderer counts as visible exactly then.
    SceneSlot* m_Slot = nullptr;
    BaseRenderer* m_Renderer = nullptr;
    /// The game object's layer, 0..31.
    int32_t m_Layer = 0;
    ListNode<SceneNode> m_Link;
    /// Index in the precomputed-visibility object table; -1 for a renderer that is not a static one.
    int32_t m_PVSIndex = -1;
};

using SceneNodeList = List<SceneNode>;

#pragma once
// The culling walk over the scene's renderer lists, and the slot lifetimes that go with it: a renderer gets a
// scene slot (and "OnBecameVisible") when some camera first sees it, keeps it while any camera sees it in a frame,
// and loses it (with "OnBecameInvisible") at the start of the first frame after one in which no camera did.
// Main thread only.

#include <cstdint>

class SceneNode;
struct CullingParameters;
class Plane;
struct SceneSlot;

/// Connects the cullers and the scene to each other (once at start-up; tests call it too).
void InstallSceneCulling();

/// Gives back the slot of every renderer no cull saw in `frame` (the low 16 bits of the previous frame's count).
void ReleaseInvisibleSlots(int32_t frame);
/// Gives back every slot; each renderer becomes invisible.
void ReleaseAllSlots();

/// What a callback cull hands over for every renderer inside the frustum and on a layer of the mask: the node, the
/// frustum's planes, the frame, and whether the renderer is a one-frame one (it then has no slot to update).
using SceneNodeVisitor = void (*)(void* context, SceneNode& node, const Plane* planes, int32_t frame,
                                  bool intermediate);
/// The scene walk of a cull with a visitor in place of a culler: no slot is touched, no message is sent. The
/// scene's one-frame renderers and the parameters' camera ones are visited after the scene's own, as intermediate.
void CullSceneWithVisitor(CullingParameters& parameters, SceneNodeVisitor visitor, void* context);
/// The node's slot brought up to date for the frame; a renderer seen for the first time gets one (and hears
/// "OnBecameVisible"). Null when no slot is left.
SceneSlot* UpdateSceneSlot(SceneNode& node, int32_t frame);

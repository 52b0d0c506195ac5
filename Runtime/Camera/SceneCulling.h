#pragma once
// The culling walk over the scene's renderer lists, and the slot lifetimes that go with it: a renderer gets a
// scene slot (and "OnBecameVisible") when some camera first sees it, keeps it while any camera sees it in a frame,
// and loses it (with "OnBecameInvisible") at the start of the first frame after one in which no camera did.
// Main thread only.

#include <cstdint>

/// Connects the cullers and the scene to each other (once at start-up; tests call it too).
void InstallSceneCulling();

/// Gives back the slot of every renderer no cull saw in `frame` (the low 16 bits of the previous frame's count).
void ReleaseInvisibleSlots(int32_t frame);
/// Gives back every slot; each renderer becomes invisible.
void ReleaseAllSlots();

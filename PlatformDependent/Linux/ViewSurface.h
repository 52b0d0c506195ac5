#pragma once
// The view surface as the shell keeps it: sized from the window's layer and the player settings, presented
// through the layer, multisampled as the quality settings ask. The framebuffers themselves are the device's
// (ScreenSurface.h). Everything here runs with the shell's context current. Main thread only.

#include "Runtime/GfxDevice/ScreenSurface.h"

#include <cstdint>

/// Resets the record and builds the surface for the layer. False when the layer's colour storage cannot be
/// allocated ("FAILED allocating render buffer storage from gles context" is printed).
bool CreateViewSurface(ViewLayer& layer, uint32_t colorFormat, uint32_t depthFormat, int32_t sampleCount,
                       ViewSurface& surface);
/// Rebuilds the buffers for the layer's current size; false as CreateViewSurface.
bool ResizeViewSurface(ViewLayer& layer, ViewSurface& surface);
/// Resolves a multisampled frame into the layer's framebuffer, takes a waiting screenshot from the finished frame,
/// then presents it through the layer (nothing while the shell suppresses presenting) and follows the quality
/// settings' antialiasing (UpdateMultisampleCount). A failed present prints "failed to present renderbuffer
/// (%s:%i)".
void PresentViewSurface(ViewLayer& layer, ViewSurface& surface);

/// Before start-up has finished: defaultCount; afterwards the current quality level's antialiasing, 0..4.
int32_t GetAntialiasingSampleCount(int32_t defaultCount);

/// The shell's flag: presenting is suppressed while it re-renders after a rotation.
void SetSuppressPresent(bool suppress);
bool IsPresentSuppressed();

#pragma once
// Grab passes: copy what the current camera has drawn so far into a temporary render texture of the pool and
// publish it as a global texture, with a texture matrix that maps eye-linear coordinates onto the screen.
//
// The grabs of a frame are library-wide: the texture of the last unnamed grab, and one texture per named grab, so
// that passes sharing a name grab the screen once a frame. The textures are held by instance ID and go back to
// the pool when the render loop ends the frame (ReleaseGrabTextures) or before a level loads (ResetGrabTextures);
// one destroyed meanwhile is skipped. Main thread only.

#include "Runtime/Math/Matrix4x4.h"

namespace Tintforge
{
    class Pass;

    /// Grabs the screen for the pass; nothing without a current camera or when no texture can be had.
    void ApplyGrabPass(const Pass& pass);

    /// Hands every grab texture of the frame back to the pool and forgets them.
    void ReleaseGrabTextures();
    /// Before a level load. The pool outlives the level, so the textures go back to it as at the end of a frame.
    void ResetGrabTextures();

    /// How many grab textures the frame holds (the unnamed one counts when there is one).
    int GetGrabTextureCount();

    /// Maps clip space onto texture space: x, y and z halved and moved by one half.
    Matrix4x4f GetGrabTextureBias();
} // namespace Tintforge

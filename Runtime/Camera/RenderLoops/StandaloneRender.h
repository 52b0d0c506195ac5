#pragma once
// A camera rendered once on request, outside the render manager's frame: culled afresh and drawn whether or not
// it is enabled. Scripts reach it through FenraEngine.Camera's Render, RenderDontRestore and RenderWithShader;
// the terrain's tree imposter renders its atlas with it.

#include <cstdint>
#include <string>

class Camera;
class Shader;

namespace StandaloneRenderFlags
{
    /// Don't save and restore the render state around the render: the camera stays current with its target and
    /// viewport afterwards.
    constexpr int32_t kDontRestoreRenderState = 8;
} // namespace StandaloneRenderFlags

/// Renders the camera now with the flags (CameraRenderFlags, plus kDontRestoreRenderState); without a shader of
/// the call's own, the camera's own replacement shader and tag apply.
void StandaloneRender(Camera& camera, int32_t flags, Shader* shader, const std::string& tag);

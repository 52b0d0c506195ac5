#pragma once
// The billboard atlas of a terrain's tree kinds: one render texture holding a picture of every kind side by
// side, rendered with the kinds' imposter materials by a hidden orthographic camera that takes the main camera's
// pitch and yaw. The atlas is rendered again only when the main camera has turned by 0.1 degree or more, when it
// was invalidated, or when its texture lost its device surfaces; moving without turning never re-renders it.
// Without render textures or vertex programs there is no atlas (enabled is false). Main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>
#include <vector>

class Camera;
class RenderTexture;
class TreeDatabase;
struct TreePrototypeRenderData;

class TreeImposter
{
public:
    static constexpr int32_t kCellHeight = 256;
    static constexpr int32_t kMaxWidth = 2048;

    explicit TreeImposter(TreeDatabase& database);
    /// Destroys the camera's game object and the atlas at once.
    ~TreeImposter();
    TreeImposter(const TreeImposter&) = delete;
    TreeImposter& operator=(const TreeImposter&) = delete;

    /// Whether the device can render the atlas: render textures and vertex programs.
    static bool IsSupported();

    /// Brings the atlas up to date for the main camera; then makes the main camera current again.
    void UpdateImposters(Camera& mainCamera);
    /// The pitch factor and the tilt factor of the billboards, from the pitch of the last update.
    void GetBillboardParams(float& pitchFactor, float& tiltFactor) const;
    /// The next update renders again.
    void Invalidate();

    bool IsEnabled() const { return m_Enabled; }
    RenderTexture* GetTexture() const { return m_Texture; }
    Camera* GetCamera() const { return m_Camera; }
    const std::vector<Rectf>& GetRects() const { return m_Rects; }
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    float GetLastPitch() const { return m_LastPitch; }
    float GetLastYaw() const { return m_LastYaw; }
    /// How often the atlas was rendered (for tests and probes).
    int32_t GetRenderCount() const { return m_RenderCount; }

    /// The atlas layout for the kinds' aspects: each cell as wide as 256 x min(aspect, 1) plus a one-pixel gap,
    /// the atlas the power of two nearest that sum (at most 2048), the cells inset by one texel on each side.
    static int32_t LayoutAtlas(const std::vector<float>& aspects, std::vector<Rectf>& rects);
    /// 3t^2 - 2t^3 with t clamped to [0, 1].
    static float SmoothStep01(float t);
    /// The factors for a pitch in radians.
    static void BillboardParamsForPitch(float pitch, float& pitchFactor, float& tiltFactor);

private:
    void RenderPrototype(const Rectf& rect, const TreePrototypeRenderData& record);

    TreeDatabase& m_Database;
    std::vector<Rectf> m_Rects;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Texture = nullptr;
    bool m_Enabled = false;
    float m_LastPitch;
    float m_LastYaw;
    Matrix4x4f m_CameraToWorld;
    int32_t m_RenderCount = 0;
};

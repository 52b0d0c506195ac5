/*
 * Runs a camera's cull and keeps track of all cullers. Cull turns the matrix into planes, hands
 * them to the installed scene function, which calls back into AddVisible, and then sends the
 * queued will-render messages. Flushing and forgetting slots work on the same lists from outside,
 * even while those messages are being sent. The culler list, the rendering depth and the scene
 * functions are shared by the whole process.
 */
#include "Runtime/Camera/Culler.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>

namespace
{
    constexpr const char* kFlushWhileRendering =
        "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";

    int s_RenderingDepth = 0;
    CullingSceneFunctions s_Scene = {};

    std::vector<Culler*>& AllCullers()
    {
        // Built on first use, so a culler constructed during static initialization still finds the
        // list.
        static std::vector<Culler*> cullers;
        return cullers;
    }

    // A clip-space point is inside when -w <= x <= w, so row 3 plus the x row gives the left plane
    // (w + x >= 0) and row 3 minus it the right one; y and z work alike.
    Plane PlaneFromRows(const Matrix4x4f& m, int row, float sign)
    {
        Plane plane(m.Get(3, 0) + sign * m.Get(row, 0), m.Get(3, 1) + sign * m.Get(row, 1),
                    m.Get(3, 2) + sign * m.Get(row, 2), m.Get(3, 3) + sign * m.Get(row, 3));
        // Unit length makes d a world distance, which Cull relies on when it adds the layer
        // distances to the far plane's d.
        NormalizePlane(plane);
        return plane;
    }
} // namespace

void ExtractFrustumPlanes(const Matrix4x4f& worldToClip, Plane planes[FrustumPlane::kCount])
{
    planes[FrustumPlane::kLeft] = PlaneFromRows(worldToClip, 0, 1.0f);
    planes[FrustumPlane::kRight] = PlaneFromRows(worldToClip, 0, -1.0f);
    planes[FrustumPlane::kBottom] = PlaneFromRows(worldToClip, 1, 1.0f);
    planes[FrustumPlane::kTop] = PlaneFromRows(worldToClip, 1, -1.0f);
    planes[FrustumPlane::kNear] = PlaneFromRows(worldToClip, 2, 1.0f);
    planes[FrustumPlane::kFar] = PlaneFromRows(worldToClip, 2, -1.0f);
}

void BeginRenderingDepth()
{
    ++s_RenderingDepth;
}

void EndRenderingDepth()
{
    --s_RenderingDepth;
}

int GetRenderingDepth()
{
    return s_RenderingDepth;
}

Culler::Culler()
{
    AllCullers().push_back(this);
}

Culler::~Culler()
{
    std::vector<Culler*>& cullers = AllCullers();
    cullers.erase(std::remove(cullers.begin(), cullers.end(), this), cullers.end());
}

void Culler::Cull(const Vector3f& position, const Matrix4x4f& worldToClip, uint32_t cullingMask,
                  const float layerCullDistances[kCullingLayerCount], std::vector<SceneSlot*>& visibleList, bool usePVS,
                  int32_t frame, const IntermediateRendererQueue* cameraIntermediates)
{
    RenderingDepthScope depth;
    if (m_CullingInProgress)
    {
        // The running cull still owns the lists and the flag, so the refused call leaves before
        // changing either.
        FENRA_ERROR("Recursive culling with the same camera is not possible");
        return;
    }
    m_CullingInProgress = true;
    // Kept after the cull for Flush and ForgetSlot, so the caller's vector must still exist when
    // those are called.
    m_VisibleList = &visibleList;
    m_WillRenderList.clear();
    if (cullingMask != 0)
    {
        CullingParameters parameters;
        parameters.position = position;
        ExtractFrustumPlanes(worldToClip, parameters.planes);
        // With a far plane at 1000 and a layer distance of 50, the caller passes 50 - 1000 = -950
        // and the layer's d becomes 50.
        for (int layer = 0; layer < kCullingLayerCount; ++layer)
            parameters.farDistances[layer] = parameters.planes[FrustumPlane::kFar].d + layerCullDistances[layer];
        parameters.cullingMask = cullingMask;
        parameters.usePVS = usePVS;
        parameters.frame = frame;
        parameters.cameraIntermediates = cameraIntermediates;
        if (s_Scene.cullScene != nullptr)
            s_Scene.cullScene(parameters, *this);
    }
    // Handlers may cull other cameras; this culler's own list only grows during the scene walk above.
    if (s_Scene.sendWillRenderObject != nullptr)
    {
        for (size_t i = 0; i < m_WillRenderList.size(); ++i)
        {
            // Null once its renderer left the scene during an earlier handler.
            if (SceneSlot* slot = m_WillRenderList[i])
                s_Scene.sendWillRenderObject(*slot);
        }
    }
    m_WillRenderList.clear();
    m_CullingInProgress = false;
}

void Culler::AddVisible(SceneSlot& slot, bool wantsWillRender)
{
    if (wantsWillRender)
        m_WillRenderList.push_back(&slot);
    m_VisibleList->push_back(&slot);
}

void Culler::ForgetSlot(const SceneSlot& slot)
{
    // Null until the first cull. Erasing keeps the order of the remaining slots.
    if (m_VisibleList != nullptr)
        std::erase(*m_VisibleList, &slot);
    // Kept in place: the list may be being walked.
    std::replace(m_WillRenderList.begin(), m_WillRenderList.end(), const_cast<SceneSlot*>(&slot),
                 static_cast<SceneSlot*>(nullptr));
}

void Culler::Flush()
{
    if (m_VisibleList == nullptr)
        return;
    if (s_RenderingDepth > 0 && !m_VisibleList->empty())
        FENRA_ERROR(kFlushWhileRendering);
    m_VisibleList->clear();
}

void FlushAllCullers()
{
    if (s_RenderingDepth > 0)
        FENRA_ERROR(kFlushWhileRendering);
    // The lists are emptied before the scene gives its slots back, so no visible list is left
    // pointing at a released slot.
    for (Culler* culler : AllCullers())
        culler->Flush();
    if (s_Scene.releaseAllSlots != nullptr)
        s_Scene.releaseAllSlots();
}

void ForgetSlotInAllCullers(const SceneSlot& slot)
{
    for (Culler* culler : AllCullers())
        culler->ForgetSlot(slot);
}

void SetCullingSceneFunctions(const CullingSceneFunctions& functions)
{
    s_Scene = functions;
}

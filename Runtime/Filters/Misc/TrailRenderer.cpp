/*
 * Keeps a trail's points in a deque, newest first, and turns them into a strip when drawn. A
 * transform message just raises a flag; the next update ages old points out, drops a new one if
 * needed, then settles visibility and autodestruct from the count that is left. Drawing reads the
 * points without changing them, but replaces the stored bounds that updates otherwise grow.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/CloneObject.h"

#include <algorithm>
#include <cmath>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(TrailRenderer, &TrailRenderer::RegisterMessages, nullptr)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

namespace
{
    /// A negative delay: the object goes at the next delayed-call pass, whatever the clock says.
    constexpr float kDestroyAtNextPass = -100.0f;
    /// More points than this make a ribbon of three triangles at least.
    constexpr size_t kVisiblePoints = 2;
} // namespace

TrailRenderer::TrailRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, RendererType::Trail)
{
    SetVisible(false);
}

void TrailRenderer::RegisterMessages()
{
    // Keeps a repeated call from registering the handler twice.
    static bool s_Registered = false;
    if (s_Registered)
        return;
    s_Registered = true;
    MessageHandler::RegisterMessageHandler(kClassID, kTransformChanged, &TrailRenderer::OnTransformChangedMessage,
                                           MessageData::kInt);
}

void TrailRenderer::OnTransformChangedMessage(Fenra::Component* receiver, int32_t, MessageData&)
{
    // Moves are just noted here, so several in one frame lead to at most one new point.
    static_cast<TrailRenderer*>(receiver)->m_Moved = true;
}

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int key = 0; key < kStripGradientKeys - 1; ++key)
        m_Colors.m_Color[key] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[kStripGradientKeys - 1] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next update drop a point even if no transform message arrives.
    m_Moved = true;
    m_Points.clear();
}

float TrailRenderer::GetLifetime() const
{
    // Written this way round, NaN fails the test as well.
    return m_Time >= 0.0f ? m_Time : 0.0f;
}

Vector3f TrailRenderer::GetObjectPosition() const
{
    return GetTransformForRendering().GetPosition();
}

void TrailRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    const TimeManager* timeManager = GetTimeManagerPtr();
    const float now = timeManager != nullptr ? static_cast<float>(timeManager->GetCurTime()) : 0.0f;

    const float lifetime = GetLifetime();
    // The oldest point is at the back, so the loop can stop at the first one still alive. The test
    // is strict: a point from 10 with lifetime 5 survives an update at 15. Ageing runs before
    // dropping, so a new point outlives its own update even with lifetime 0.
    while (!m_Points.empty() && m_Points.back().time + lifetime < now)
        m_Points.pop_back();

    if (m_Moved)
    {
        const Vector3f position = GetObjectPosition();
        const float minDistance = m_MinVertexDistance;
        // Squared lengths avoid a root: with 0.1, a move of 0.05 gives 0.0025 against 0.01 and
        // adds nothing, while 0.2 gives 0.04 and does. The empty check must come first, as front()
        // needs a point.
        if (m_Points.empty() || SqrMagnitude(m_Points.front().position - position) > minDistance * minDistance)
            m_Points.push_front(TrailPoint{position, now});
        // The box just grows here; points that age out do not shrink it.
        MinMaxBounds box(m_Bounds);
        box.Encapsulate(m_Points.front().position);
        m_Bounds = box.ToAABB();
    }

    TransformChanged();

    if (m_Points.size() > kVisiblePoints)
    {
        SetVisible(true);
        if (m_Autodestruct != kAutodestructOff)
            m_Autodestruct = kAutodestructArmed;
    }
    else
    {
        // Destruction is delayed, so the rest of this update still runs on a living object.
        if (m_Autodestruct == kAutodestructArmed && IsApplicationPlaying() && GetGameObject() != nullptr)
            DestroyObjectDelayed(GetGameObject(), kDestroyAtNextPass);
        SetVisible(false);
    }
    // Hidden or still trails queue themselves too, since their points age without any movement.
    SetInUpdateList(true);
    m_Moved = false;
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    // A trail that outgrew one strip draws its newest part.
    const size_t count = std::min(m_Points.size(), kMaxStripPoints);
    if (count <= 1)
        return;
    StripPointScratch scratch(count);
    Vector3f* points = scratch.Data();
    for (size_t i = 0; i < count; ++i)
        points[i] = m_Points[i].position;
    // The ribbon always starts at the object, wherever it has got to since the newest point.
    points[0] = GetObjectPosition();

    MinMaxBounds drawn;
    m_Parameters.bounds = &drawn;
    m_Parameters.gradient = m_Colors.m_Color;
    const bool didDraw = DrawLineStrip(m_Parameters, points, count, channels);
    // Both pointers are cleared because m_Parameters outlives this call while the box it points to
    // does not.
    m_Parameters.bounds = nullptr;
    m_Parameters.gradient = nullptr;
    if (!didDraw)
        return;
    const float width = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    // Replaces the box rather than growing it. Widths of 0.5 and 3 widen it by 3 on every axis,
    // whichever end is wider.
    m_Bounds = AABB(drawn.GetCenter(), drawn.GetExtent() + Vector3f(width, width, width));
}

void TrailRenderer::GetWorldAABB(AABB& bounds)
{
    bounds = m_Bounds;
}

void TrailRenderer::GetLocalAABB(AABB& bounds)
{
    const Transform& transform = GetTransformForRendering();
    InverseTransformAABB(m_Bounds, transform.GetPosition(), transform.GetRotation(), bounds);
}

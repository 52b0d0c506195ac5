/*
 * Keeps a line's positions and derives its visibility and boxes from them. Edits to the points or
 * their space mark the box stale and queue the renderer, and UpdateRenderer then refreshes the box
 * and clears the mark. Render turns the positions into world points in a scratch buffer and passes
 * them with the line's parameters to DrawLineStrip, which builds and draws the strip. Stored
 * positions are never transformed in place, so switching between world and local space only
 * changes how they are read.
 */
#include "Runtime/Filters/Misc/LineRenderer.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/Log.h"

FENRA_IMPLEMENT_CLASS(LineRenderer)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)

LineRenderer::LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode)
    : Renderer(allocator, mode, RendererType::Line)
{
    // There are no positions yet; Reset, AfterLoad or SetVertexCount turns the flag on.
    SetVisible(false);
}

void LineRenderer::AfterLoad(AfterLoadMode mode)
{
    Renderer::AfterLoad(mode);
    // Loading fills the positions without going through SetVertexCount, so the flag is worked out
    // again here.
    SetVisible(m_Positions.size() >= 2);
    if ((static_cast<int32_t>(mode) & 1) == 0)
        m_BoundsDirty = true;
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_Positions = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f)};
    m_UseWorldSpace = true;
    m_Parameters.startColor = ColorRGBA32(255, 255, 255, 255);
    m_Parameters.endColor = ColorRGBA32(255, 255, 255, 255);
    SetVisible(true);
}

void LineRenderer::MarkGeometryChanged()
{
    m_BoundsDirty = true;
    SetInUpdateList(true);
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    MarkGeometryChanged();
    if (index < 0 || static_cast<size_t>(index) >= m_Positions.size())
    {
        FENRA_ERROR_OBJECT("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
        return;
    }
    m_Positions[static_cast<size_t>(index)] = position;
}

void LineRenderer::SetVertexCount(int count)
{
    MarkGeometryChanged();
    if (count < 0)
    {
        FENRA_ERROR_OBJECT("LineRenderer.SetVertexCount count must not be negative: the line is left empty",
                           GetInstanceID());
        // Must come before the cast below, which would turn -5 into an enormous size.
        count = 0;
    }
    m_Positions.resize(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    SetVisible(count >= 2);
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    MarkGeometryChanged();
}

void LineRenderer::SetWidth(float startWidth, float endWidth)
{
    m_Parameters.startWidth = startWidth;
    m_Parameters.endWidth = endWidth;
    m_BoundsDirty = true;
}

void LineRenderer::SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor)
{
    m_Parameters.startColor = ColorRGBA32::FromColorRGBAf(startColor);
    m_Parameters.endColor = ColorRGBA32::FromColorRGBAf(endColor);
}

void LineRenderer::UpdateRenderer()
{
    Renderer::UpdateRenderer();
    if (m_BoundsDirty)
    {
        TransformChanged();
        m_BoundsDirty = false;
    }
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    const size_t count = m_Positions.size();
    // Checked before the scratch is made, so an oversized line costs no allocation.
    if (count <= 1 || count > kMaxStripPoints)
        return;
    // Owns the points, so it has to live until DrawLineStrip returns.
    StripPointScratch scratch(count);
    Vector3f* points = scratch.Data();
    if (m_UseWorldSpace)
        std::copy(m_Positions.begin(), m_Positions.end(), points);
    else
    {
        const Transform& transform = GetTransformForRendering();
        for (size_t i = 0; i < count; ++i)
            points[i] = transform.TransformPoint(m_Positions[i]);
    }
    // The builder grows a box on the way; the line's bounds come from its positions, so it is not kept.
    MinMaxBounds unused(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    m_Parameters.bounds = &unused;
    m_Parameters.gradient = nullptr;
    DrawLineStrip(m_Parameters, points, count, channels);
    // The parameters outlive this call but the box does not, so the pointer must not stay behind.
    m_Parameters.bounds = nullptr;
}

AABB LineRenderer::BoundsThrough(const Matrix4x4f* matrix) const
{
    // With no positions the box below would never be grown, so a default one is returned instead.
    if (m_Positions.empty())
        return AABB();
    MinMaxBounds box;
    for (const Vector3f& position : m_Positions)
        box.Encapsulate(matrix != nullptr ? matrix->MultiplyPoint3(position) : position);
    return box.ToAABB();
}

void LineRenderer::GetWorldAABB(AABB& bounds)
{
    if (m_UseWorldSpace)
        bounds = BoundsThrough(nullptr);
    else
    {
        const Matrix4x4f localToWorld = GetTransformForRendering().GetLocalToWorldMatrix();
        bounds = BoundsThrough(&localToWorld);
    }
}

void LineRenderer::GetLocalAABB(AABB& bounds)
{
    if (m_UseWorldSpace)
    {
        const Matrix4x4f worldToLocal = GetTransformForRendering().GetWorldToLocalMatrix();
        bounds = BoundsThrough(&worldToLocal);
    }
    else
        bounds = BoundsThrough(nullptr);
}

#pragma once
// LineRenderer: draws a polyline of positions that scripts or files set as a camera-facing ribbon (LineBuilder.h),
// rebuilt every frame. The positions are world points, or points local to the game object's transform when
// m_UseWorldSpace is off.
//
// A line with fewer than two positions switches the renderer's visible flag off and stays out of the scene; one
// with more than kMaxStripPoints positions (only a damaged file can hold that many) draws nothing. The widths do
// not enter the bounds. Main thread only.

#include "Runtime/Filters/Misc/LineBuilder.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Math/Vector3.h"

#include <vector>

class LineRenderer : public Renderer
{
    FENRA_OBJECT(LineRenderer, Renderer)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    LineRenderer(BaseAllocator* allocator, ObjectCreationMode mode);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Positions, "m_Positions", 0x800);
        transfer.Transfer(m_Parameters, "m_Parameters", 0x800);
        transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
        transfer.Align();
    }

    /// Visible exactly while there are two positions or more; unless read from a file, the bounds are refreshed
    /// at the next update.
    void AfterLoad(AfterLoadMode mode) override;
    /// Positions (0, 0, 0) and (0, 0, 1) in world space, opaque white, visible; the widths stay.
    void Reset() override;

    // [SECTION] Renderer

    /// The renderer's step, then a stale scene box is refreshed.
    void UpdateRenderer() override;
    /// The subset index is ignored: a line is one strip.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    /// The box of the positions in world space.
    void GetWorldAABB(AABB& bounds) override;
    /// The box of the positions in the transform's space.
    void GetLocalAABB(AABB& bounds) override;

    // [SECTION] The line

    /// Logs "LineRenderer.SetPosition index out of bounds!" for an index outside the positions and stores nothing.
    void SetPosition(int index, const Vector3f& position);
    /// New positions are (0, 0, 0); a negative count logs an error and counts as 0.
    void SetVertexCount(int count);
    int GetVertexCount() const { return static_cast<int>(m_Positions.size()); }
    const std::vector<Vector3f>& GetPositions() const { return m_Positions; }
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetWidth(float startWidth, float endWidth);
    float GetStartWidth() const { return m_Parameters.startWidth; }
    float GetEndWidth() const { return m_Parameters.endWidth; }
    /// Each colour packed to 8 bits a channel (clamped to 0..1).
    void SetColors(const ColorRGBAf& startColor, const ColorRGBAf& endColor);
    ColorRGBA32 GetStartColor() const { return m_Parameters.startColor; }
    ColorRGBA32 GetEndColor() const { return m_Parameters.endColor; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }

private:
    /// The scene's box is stale and the renderer is queued for an update.
    void MarkGeometryChanged();
    /// The positions through the matrix, as a box.
    AABB BoundsThrough(const Matrix4x4f* matrix) const;

    bool m_BoundsDirty = false;
    bool m_UseWorldSpace = false;
    LineParameters m_Parameters;
    std::vector<Vector3f> m_Positions;
};

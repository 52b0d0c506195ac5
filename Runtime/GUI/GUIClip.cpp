/*
 * Maintains the stack of nested clip rectangles that turns absolute mouse and screen coordinates
 * into the local coordinates of the innermost GUI group, and supplies the texture and matrix that
 * cut drawing to it. InitializeGUIClip must come first; then Begin lays down a root entry, Push
 * and Pop nest inside it, and End closes the stack. Begin, Push, Pop, Reapply and SetMatrix all
 * finish in Apply, which derives the event's mouse position, the enabled flag and the visible
 * rectangle from the top entry, and on Repaint also loads the projection. Without a state, getters
 * return empty or identity values.
 */
#include "Runtime/GUI/GUIClip.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cmath>
#include <limits>

namespace
{
    // Owned here: created by InitializeGUIClip and deleted by CleanupGUIClip. It is null outside
    // that span, which is why the functions below test it.
    GUIClipState* s_State = nullptr;
    Rectf s_GUIClipRect;
    // Kept as an instance ID and resolved at each use; 0 means the texture has not been made.
    int32_t s_ClipTextureID = 0;

    // The root reaches far past any screen so that nothing a script places is cut by it.
    constexpr float kRootOrigin = -10000.0f;
    constexpr float kRootSize = 40000.0f;
    // CalculateGUIClipTextureMatrix depends on this size: its 0.0625 is one texel of 16, and its
    // 0.875 is the 14 texels inside the transparent ring.
    constexpr int kClipTextureSize = 16;

    /// Halves round up, and negative values round the same way: truncation toward zero of v + 0.5, one step
    /// lower when that is negative.
    float Nearest(float v)
    {
        float shifted = v + 0.5f;
        // Truncation moves negative values towards zero, so they need the extra step: -2.6 becomes
        // -2.1, then about -3.1, and ends at -3 instead of -2.
        if (shifted < 0.0f)
            shifted -= 0.99999994f;
        return std::trunc(shifted);
    }

    Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
    {
        Vector3f out;
        m.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0.0f), out);
        return Vector2f(out.x, out.y);
    }

    bool Contains(const Rectf& r, const Vector2f& p)
    {
        // The left and top edges belong to the rectangle, the right and bottom ones do not. A
        // point on the border of two adjacent rectangles is thus in one of them, and an empty
        // rectangle contains nothing.
        return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
    }

    void UpdateEventPosition(GUIClipState& state, const GUIClipEntry& top, InputEvent& event, int32_t type)
    {
        // Clip reads the top of the shared stack, so the entry has to be pushed before this runs.
        // The delta below is the difference of two clipped positions: corner and scroll cancel out
        // but the matrix counts, so under a scale of 2 a mouse movement of 10 gives a delta of 5.
        event.mousePosition = GUIClip::Clip(state.absoluteMousePosition);
        state.enabled = Contains(top.rect, TransformPoint(state.inverseMatrix, state.absoluteMousePosition));
        // A scroll wheel's delta is the wheel's travel, not a mouse movement.
        if (type != InputEventType::ScrollWheel)
            event.delta = event.mousePosition - GUIClip::Clip(state.absoluteLastMousePosition);
    }

    /// The viewport over the whole screen and a projection under which the entry's local coordinates land on
    /// screen pixels M x (v + scroll + corner), y down.
    void LoadClipProjection(const GUIClipState& state, const GUIClipEntry& top)
    {
        const ScreenManager* screen = GetScreenManagerPtr();
        if (screen == nullptr)
            return;
        const float screenWidth = static_cast<float>(screen->GetWidth());
        const float screenHeight = static_cast<float>(screen->GetHeight());
        // Both sizes are divisors below.
        if (screenWidth <= 0.0f || screenHeight <= 0.0f)
            return;

        const Matrix4x4f& m = state.matrix;
        const float width = Nearest(std::max(top.rect.width, 0.0f));
        const float height = Nearest(std::max(top.rect.height, 0.0f));
        const float sx = width / screenWidth;
        const float sy = height / screenHeight;
        // Subtracting the render offset moves the group relative to the target. A group at x 100
        // with a render offset of 100 has its corner at 0.
        const Vector2f corner(Nearest(top.rect.x - top.renderOffset.x), Nearest(top.rect.y - top.renderOffset.y));
        const Vector2f p = TransformPoint(m, corner);
        Matrix4x4f s;
        // Shrinks the clip rectangle's share of the screen to fit the projection below, which
        // spreads the rectangle's width over the whole viewport. On a screen 800 wide, a group at
        // x 100 with width 200 has sx 0.25: local x 0 maps to 25, which is 1/8 of 200 and so lands
        // on pixel 100.
        s.SetTRS(Vector3f(p.x * sx, p.y * sy, 0.0f), Quaternionf::identity, Vector3f(sx, sy, 1.0f));

        GLViewport(Rectf(0.0f, 0.0f, screenWidth, screenHeight));
        // Apply has to set visibleRect before calling this function, or the clip matrix would
        // still describe the previous group.
        SetGUIClipRect(state.visibleRect);

        // Starting the projection at the transformed negative scroll adds the scroll to what is
        // drawn. Top and bottom are swapped in SetOrtho to make y run downwards.
        Vector2f q = TransformPoint(m, Vector2f(-top.scrollOffset.x, -top.scrollOffset.y));
        q.x *= sx;
        q.y *= sy;
        Matrix4x4f projection;
        projection.SetOrtho(q.x, q.x + width, q.y + height, q.y, -1.0f, 100.0f);
        // Both GL devices draw without a half-texel shift, so the product goes to the device as it is.
        projection = projection * (s * m);
        GfxDevice& device = GetGfxDevice();
        device.SetProjectionMatrix(projection, false);
        device.SetViewMatrix(Matrix4x4f::identity);
    }

    // Brings everything derived from the top entry up to date and must follow any change to the
    // stack or the matrix. With an empty stack it leaves the event and the state untouched.
    void Apply(GUIClipState& state, InputEvent& event, int32_t type)
    {
        if (state.entries.empty())
            return;
        const GUIClipEntry& top = state.entries.back();
        UpdateEventPosition(state, top, event, type);
        // In local coordinates: a scroll offset of (0, -30) makes the visible part start at y 30.
        state.visibleRect = Rectf(-top.scrollOffset.x, -top.scrollOffset.y, top.rect.width, top.rect.height);
        if (type == InputEventType::Repaint)
            LoadClipProjection(state, top);
    }

    GUIClipState* State()
    {
        return s_State;
    }

    // Opaque inside, with a ring of transparent texels one wide. Points beyond the clip rectangle
    // sample that ring.
    void ClipTextureTexel(Texture*, uint8_t* pixel, int x, int y, int width, int height)
    {
        const bool border = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        *pixel = border ? 0 : 255;
    }
} // namespace

namespace GUIClip
{
    void InitializeGUIClip()
    {
        // A repeated call keeps the existing state and its stack.
        if (s_State == nullptr)
            s_State = new GUIClipState();
    }

    void CleanupGUIClip()
    {
        delete s_State;
        s_State = nullptr;
    }

    GUIClipState* GetGUIClipState()
    {
        return s_State;
    }

    void Begin(InputEvent& event, int32_t type)
    {
        GUIClipState* state = State();
        if (state == nullptr)
            return;
        // Both absolute positions are taken before Apply overwrites the event with local ones. The
        // previous position is rebuilt from the delta, so 50 with a delta of 8 gives 42.
        state->absoluteMousePosition = event.mousePosition;
        state->absoluteLastMousePosition = event.mousePosition - event.delta;
        state->entries.clear();
        state->matrix = Matrix4x4f::identity;
        state->inverseMatrix = Matrix4x4f::identity;

        GUIClipEntry root;
        root.rect = Rectf(kRootOrigin, kRootOrigin, kRootSize, kRootSize);
        // Cancels the root's far corner. With no GUI scroll, -10000 + 10000 is 0, so local
        // coordinates in the root equal absolute ones. The accumulated scroll leaves this
        // correction out.
        root.scrollOffset = state->absoluteGUIScroll - Vector2f(kRootOrigin, kRootOrigin);
        root.accumulatedScroll = state->absoluteGUIScroll;
        root.renderOffset = Vector2f(0.0f, 0.0f);
        state->entries.push_back(root);
        Apply(*state, event, type);
    }

    void End(int32_t type)
    {
        GUIClipState* state = State();
        if (state == nullptr)
            return;
        const size_t count = state->entries.size();
        // One remaining entry is the root, the balanced case. Ignored and used events may end with
        // any number of entries and are not reported.
        if (count == 1 || type == InputEventType::Ignore || type == InputEventType::Used)
        {
            if (count != 0)
                state->entries.pop_back();
            return;
        }
        // Drops a single entry after the report; what remains is cleared by the next Begin.
        if (count >= 2)
        {
            FENRA_ERROR(FormatString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they "
                                     "are balanced (type:%d)",
                                     type));
            state->entries.pop_back();
            return;
        }
        // Reached only with an empty stack, when even the root has been removed.
        FENRA_ERROR(FormatString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are "
                                 "balanced (type:%d)",
                                 type));
    }

    // An exception skips the pops that would have followed, so the stack is emptied without the
    // balance check of End.
    void EndThroughException()
    {
        if (GUIClipState* state = State())
            state->entries.clear();
    }

    // Opens a group. Despite its name, screenRect is given in the parent's local coordinates. The
    // new entry is cut to the parent's rectangle, so a child cannot show outside any of its
    // ancestors.
    void Push(InputEvent& event, int32_t type, const Rectf& screenRect, Vector2f scroll, const Vector2f& renderOffset,
              bool resetOffset)
    {
        GUIClipState* state = State();
        if (state == nullptr || state->entries.empty())
        {
            FENRA_ERROR("GUIClip pushing empty stack not allowed.");
            return;
        }
        const GUIClipEntry parent = state->entries.back();
        // Local to absolute: the parent's corner plus its scroll. With a parent at x 100 and
        // scroll -20, a child at x 10 starts at 90.
        float x = screenRect.x + parent.rect.x + parent.scrollOffset.x;
        float y = screenRect.y + parent.rect.y + parent.scrollOffset.y;
        // The far edges are fixed before the near ones are cut, so cutting the left side narrows
        // the group and does not shift its right side.
        float right = x + screenRect.width;
        float bottom = y + screenRect.height;
        // The scroll offset absorbs what is cut on the left and top, so local coordinates inside do not move.
        if (x < parent.rect.x)
        {
            scroll.x += x - parent.rect.x;
            x = parent.rect.x;
        }
        if (y < parent.rect.y)
        {
            scroll.y += y - parent.rect.y;
            y = parent.rect.y;
        }
        // The outer max keeps the size from going negative: a child starting at 500 in a parent
        // that ends at 300 gets its right edge at 500 and so width 0.
        right = std::max(std::min(right, parent.rect.GetXMax()), x);
        bottom = std::max(std::min(bottom, parent.rect.GetYMax()), y);

        GUIClipEntry entry;
        entry.rect = Rectf(x, y, right - x, bottom - y);
        entry.scrollOffset = scroll;
        entry.accumulatedScroll = parent.accumulatedScroll + scroll;
        // With resetOffset, the offset is the absolute position of the group's local origin, plus
        // what the caller adds, and LoadClipProjection subtracts it from the corner. Otherwise the
        // parent's offset is inherited, so nested groups keep drawing relative to the same origin.
        entry.renderOffset =
            resetOffset ? Vector2f(x + scroll.x + renderOffset.x, y + scroll.y + renderOffset.y) : parent.renderOffset;
        state->entries.push_back(entry);
        Apply(*state, event, type);
    }

    void Pop(InputEvent& event, int32_t type)
    {
        GUIClipState* state = State();
        // The root is not poppable here; End removes it.
        if (state == nullptr || state->entries.size() < 2)
        {
            FENRA_ERROR("Invalid GUIClip stack popping");
            return;
        }
        state->entries.pop_back();
        // The event's mouse position still belongs to the closed group and has to be recomputed
        // for its parent.
        Apply(*state, event, type);
    }

    void Reapply(InputEvent& event, int32_t type)
    {
        if (GUIClipState* state = State())
            Apply(*state, event, type);
    }

    void SetMatrix(InputEvent& event, int32_t type, const Matrix4x4f& matrix)
    {
        GUIClipState* state = State();
        if (state == nullptr)
            return;
        // Inverted into a local first, so a matrix without an inverse leaves the current pair
        // unchanged and the two always match.
        Matrix4x4f inverse;
        if (!InvertMatrix4x4_Full(matrix, inverse))
        {
            FENRA_ERROR("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                        "scale by 0 on Z-axis?");
            return;
        }
        state->matrix = matrix;
        state->inverseMatrix = inverse;
        Apply(*state, event, type);
    }

    Matrix4x4f GetMatrix()
    {
        const GUIClipState* state = State();
        return state != nullptr ? state->matrix : Matrix4x4f::identity;
    }

    // Absolute to local: the inverse matrix first, then the corner and scroll are taken off. With
    // a scale of 2 and a group at x 100 without scroll, 300 becomes 150 and then 50.
    Vector2f Clip(const Vector2f& absolute)
    {
        const GUIClipState* state = State();
        if (state == nullptr || state->entries.empty())
            return Vector2f(0.0f, 0.0f);
        const GUIClipEntry& top = state->entries.back();
        const Vector2f p = TransformPoint(state->inverseMatrix, absolute);
        return Vector2f(p.x - top.rect.x - top.scrollOffset.x, p.y - top.rect.y - top.scrollOffset.y);
    }

    Vector2f Unclip(const Vector2f& local)
    {
        const GUIClipState* state = State();
        if (state == nullptr || state->entries.empty())
            return Vector2f(0.0f, 0.0f);
        const GUIClipEntry& top = state->entries.back();
        const Vector2f p = TransformPoint(state->matrix, local);
        return Vector2f(p.x + top.rect.x + top.scrollOffset.x, p.y + top.rect.y + top.scrollOffset.y);
    }

    // The rectangle forms use the accumulated scroll one way and the entry's own scroll the other; the managed
    // GUI relies on exactly these offsets, so they are not made symmetric.
    Rectf Clip(const Rectf& absolute)
    {
        // Unlike the point form, this leaves the matrix out.
        const GUIClipState* state = State();
        if (state == nullptr || state->entries.empty())
            return Rectf();
        const GUIClipEntry& top = state->entries.back();
        return Rectf(absolute.x - top.accumulatedScroll.x - top.rect.x,
                     absolute.y - top.accumulatedScroll.y - top.rect.y, absolute.width, absolute.height);
    }

    Rectf Unclip(const Rectf& local)
    {
        const GUIClipState* state = State();
        if (state == nullptr || state->entries.empty())
            return Rectf();
        const GUIClipEntry& top = state->entries.back();
        return Rectf(local.x + top.scrollOffset.x + top.rect.x, local.y + top.scrollOffset.y + top.rect.y, local.width,
                     local.height);
    }

    Rectf GetTopmostRect()
    {
        const GUIClipState* state = State();
        return state != nullptr && !state->entries.empty() ? state->entries.back().rect : Rectf();
    }

    // Holds the value of the last Apply, so it outlives the stack that produced it.
    Rectf GetVisibleRect()
    {
        const GUIClipState* state = State();
        return state != nullptr ? state->visibleRect : Rectf();
    }

    bool GetEnabled()
    {
        const GUIClipState* state = State();
        return state != nullptr && state->enabled;
    }

    // Holds until the next Apply, which sets the flag from the mouse position again.
    void SetEnabled(bool enabled)
    {
        if (GUIClipState* state = State())
            state->enabled = enabled;
    }

    Vector2f GetAbsoluteMousePosition()
    {
        const GUIClipState* state = State();
        return state != nullptr ? state->absoluteMousePosition : Vector2f(0.0f, 0.0f);
    }

    // Events see the new position after the next Apply, for example through Reapply.
    void SetAbsoluteMousePosition(const Vector2f& position)
    {
        if (GUIClipState* state = State())
            state->absoluteMousePosition = position;
    }

    // Read only when Begin builds the root, so a change does not move groups that are already
    // open.
    void SetAbsoluteGUIScroll(const Vector2f& scroll)
    {
        if (GUIClipState* state = State())
            state->absoluteGUIScroll = scroll;
    }

    size_t GetEntryCount()
    {
        const GUIClipState* state = State();
        return state != nullptr ? state->entries.size() : 0;
    }
} // namespace GUIClip

// Maps the rectangle onto the opaque texels, 0.0625 to 0.9375. For x 100 and width 200 the scale
// is 0.004375 and the translation -0.375, so 100 lands on 0.0625 and 300 on 0.9375. Points further
// out fall on the ring or beyond the texture.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect)
{
    const float infinity = std::numeric_limits<float>::infinity();
    const float scaleX = rect.width > 0.0f ? 0.875f / rect.width : infinity;
    const float scaleY = rect.height > 0.0f ? 0.875f / rect.height : infinity;
    // An empty rectangle keeps its infinite scale, so every point lands on the transparent ring; at a corner of 0
    // the product 0 x infinity would be NaN, which no sampler promises to treat as outside.
    const float translateX = rect.x == 0.0f ? 0.0625f : 0.0625f - rect.x * scaleX;
    const float translateY = rect.y == 0.0f ? 0.0625f : 0.0625f - rect.y * scaleY;
    Matrix4x4f m;
    m.Get(0, 0) = scaleX;
    m.Get(1, 1) = scaleY;
    m.Get(2, 2) = 0.0f;
    m.SetPosition(Vector3f(translateX, translateY, 1.0f));
    return m;
}

void SetGUIClipRect(const Rectf& rect)
{
    s_GUIClipRect = rect;
    // The same property name is given to the texture environment in InitializeGUIClipTexture; that
    // shared name is what links this matrix to the texture.
    static const int matrixIndex = FastPropertyName("_GUIClipTextureMatrix").BuiltinIndex();
    GetGfxDevice().GetBuiltinParamValues().SetMatrix(matrixIndex, CalculateGUIClipTextureMatrix(rect));
}

Rectf GetGUIClipRect()
{
    return s_GUIClipRect;
}

Texture2D* GetGUIClipTexture()
{
    return s_ClipTextureID != 0 ? PPtr<Texture2D>::FromInstanceID(s_ClipTextureID).Get() : nullptr;
}

void InitializeGUIClipTexture()
{
    // Makes repeated calls harmless while the texture exists.
    if (GetGUIClipTexture() != nullptr)
        return;
    Texture2D* texture =
        CreateGeneratedTexture2D(kClipTextureSize, kClipTextureSize, TexFormat::Alpha8, ClipTextureTexel, false);
    if (texture == nullptr)
        return;
    s_ClipTextureID = texture->GetInstanceID();
    // Point sampling gives a hard clip edge, with no blend between ring and inside. Clamping
    // repeats the ring without end, whereas a repeating texture would bring the opaque middle back
    // further out.
    texture->SetFilterMode(static_cast<int32_t>(TextureFilterMode::Point));
    texture->SetWrapMode(static_cast<int32_t>(TextureWrapMode::Clamp));

    Tintforge::PropertySheet* global = Tintforge::GetGlobalProperties();
    if (global == nullptr)
        return;
    Tintforge::TexEnv* env = global->SetTexture(FastPropertyName("_GUIClipTexture"), texture);
    if (env == nullptr)
        return;
    // GUI geometry is drawn with identity world and view matrices, so eye-linear coordinates are the local GUI
    // coordinates, which the clip matrix maps onto the texture.
    env->SetMatrixName(FastPropertyName("_GUIClipTextureMatrix").index);
    env->SetTexGen(static_cast<int>(TexGenMode::EyeLinear));
}

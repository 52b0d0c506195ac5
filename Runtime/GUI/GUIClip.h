#pragma once
// The GUI clip stack: the nested rectangles (groups, scroll views, windows) the immediate-mode GUI draws and
// hit-tests in during one OnGUI pass, plus the GUI matrix scripts may set.
//
// Entries are kept in absolute GUI coordinates (screen pixels before the GUI matrix, origin top-left, y down),
// each already cut to its parent. Every change of the stack re-expresses the event's mouse position and delta in
// the topmost entry's local coordinates and records its visible rectangle; on a repaint it also loads a viewport
// and projection so local coordinates land on the right pixels, and points the clip texture's matrix at the
// visible rectangle. Clipping is done by the GUI shaders sampling that texture, never by the scissor test.
//
// One state per process, made by InitializeGUIClip at engine start and deleted by CleanupGUIClip. Failures are
// logged and leave the state as it was. Main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <vector>

struct InputEvent;
class Texture2D;

struct GUIClipEntry
{
    /// Absolute GUI coordinates, already clipped to the parent.
    Rectf rect;
    /// From the rect's corner to the local origin: local (0, 0) lies at rect.xy + scrollOffset.
    Vector2f scrollOffset;
    /// The parent's accumulated scroll plus this entry's scroll offset.
    Vector2f accumulatedScroll;
    /// Subtracted from the rect's position when the projection is built.
    Vector2f renderOffset;
};
static_assert(sizeof(GUIClipEntry) == 40, "four rectangles' worth of floats, as the managed side expects");

struct GUIClipState
{
    std::vector<GUIClipEntry> entries;
    Matrix4x4f matrix;
    Matrix4x4f inverseMatrix;
    Vector2f absoluteMousePosition;
    /// The mouse position minus the event's delta, taken at Begin.
    Vector2f absoluteLastMousePosition;
    /// Kept across passes; only SetAbsoluteGUIScroll changes it.
    Vector2f absoluteGUIScroll;
    Rectf visibleRect;
    bool enabled = false;
};

namespace GUIClip
{
    void InitializeGUIClip();
    void CleanupGUIClip();
    /// Null outside InitializeGUIClip .. CleanupGUIClip.
    GUIClipState* GetGUIClipState();

    /// "type" is the event type as the managed caller passes it (6 scroll wheel, 7 repaint, 11 ignore, 12 used).
    void Begin(InputEvent& event, int32_t type);
    void End(int32_t type);
    /// Empties the stack without messages, for a pass that ended in an exception.
    void EndThroughException();
    void Push(InputEvent& event, int32_t type, const Rectf& screenRect, Vector2f scrollOffset,
              const Vector2f& renderOffset, bool resetOffset);
    void Pop(InputEvent& event, int32_t type);
    /// Applies the topmost entry again; nothing with an empty stack.
    void Reapply(InputEvent& event, int32_t type);
    /// Refuses a matrix without an inverse.
    void SetMatrix(InputEvent& event, int32_t type, const Matrix4x4f& matrix);
    Matrix4x4f GetMatrix();

    // Conversions against the topmost entry; zero with an empty stack. The rectangle forms ignore the GUI matrix.
    Vector2f Clip(const Vector2f& absolute);
    Vector2f Unclip(const Vector2f& local);
    Rectf Clip(const Rectf& absolute);
    Rectf Unclip(const Rectf& local);

    /// The zero rectangle with an empty stack.
    Rectf GetTopmostRect();
    Rectf GetVisibleRect();
    bool GetEnabled();
    /// Overwritten by the next Apply.
    void SetEnabled(bool enabled);
    Vector2f GetAbsoluteMousePosition();
    void SetAbsoluteMousePosition(const Vector2f& position);
    /// Taken by the next Begin.
    void SetAbsoluteGUIScroll(const Vector2f& scroll);
    size_t GetEntryCount();
} // namespace GUIClip

/// Stores the rectangle the GUI draws inside (read by text drawing) and writes the device's built-in
/// "_GUIClipTextureMatrix" so the rectangle maps onto the inner 14 texels of the clip texture.
void SetGUIClipRect(const Rectf& rect);
Rectf GetGUIClipRect();
/// The texture matrix SetGUIClipRect writes, for a rectangle.
Matrix4x4f CalculateGUIClipTextureMatrix(const Rectf& rect);

/// Makes the 16x16 clip texture (transparent border, opaque inside) and binds it in the global property sheet as
/// "_GUIClipTexture" with eye-linear coordinates through "_GUIClipTextureMatrix". Later calls do nothing.
void InitializeGUIClipTexture();
/// Null until InitializeGUIClipTexture.
Texture2D* GetGUIClipTexture();

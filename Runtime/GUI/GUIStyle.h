#pragma once
// GUIStyle: one control's look as the managed GUI style hands it down, and the native measuring and drawing of a
// content (a text, an image or both) with it. A draw is a background stretched over the control with fixed-size
// borders, the content laid out inside the padding, and for text fields a cursor, a selection or a composition
// underline. Everything draws through materials whose shaders multiply by the GUI clip texture, so nothing shows
// outside the current GUI clip rectangle; text goes through the TextMeshGenerator2 cache.
//
// The layout steps are public functions returning rectangles, so that what a draw covers can be checked without a
// device. Geometry is in the local coordinates of the topmost GUI clip entry. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <vector>

class Font;
class Material;
class Shader;
class Texture;
class Texture2D;
class TextMeshGenerator2;
class UTF16String;

struct GUIStyleState
{
    PPtr<Texture2D> background;
    ColorRGBAf textColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
};

struct RectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

/// A text and an image; an empty text has length 0, the image may be null.
struct GUIContent
{
    const UTF16String* text = nullptr;
    Texture* image = nullptr;
};

class GUIStyle
{
public:
    enum StateIndex
    {
        kNormal,
        kHover,
        kActive,
        kFocused,
        kOnNormal,
        kOnHover,
        kOnActive,
        kOnFocused,
        kStateCount
    };
    enum ImagePosition
    {
        kImageLeft,
        kImageAbove,
        kImageOnly,
        kTextOnly
    };

    GUIStyleState states[kStateCount];
    RectOffset border;
    RectOffset margin;
    RectOffset padding;
    RectOffset overflow;
    PPtr<Font> font;
    int32_t alignment = 0;
    bool wordWrap = false;
    int32_t clipping = 0;
    int32_t imagePosition = kImageLeft;
    Vector2f contentOffset;
    Vector2f clipOffset;
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;

    /// Where the image and the text of a content go inside a control's rectangle; a width of 0 draws nothing.
    struct ContentLayout
    {
        Rectf image;
        Rectf text;
        /// The laid-out content, before any clipping.
        Vector2f size;
        TextMeshGenerator2* mesh = nullptr;
    };

    // Drawing; the projection and clip texture the clip stack set are used as they are.
    void Draw(const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawWithTextSelection(const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on,
                               bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCursor(const Rectf& position, const GUIContent& content, int32_t index,
                    const ColorRGBAf& cursorColor) const;

    // Measuring.
    Vector2f CalcSize(const GUIContent& content) const;
    float CalcHeight(const GUIContent& content, float width) const;
    void CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const;
    Vector2f GetCursorPixelPosition(const Rectf& position, const GUIContent& content, int32_t index) const;
    int32_t GetCursorStringIndex(const Rectf& position, const GUIContent& content, const Vector2f& point) const;
    float GetLineHeight() const;

    // The steps of a draw.
    /// The state whose background and text colour a draw uses; only states with a background qualify.
    int32_t GetStateForDraw(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    Rectf ApplyFixedSize(const Rectf& position) const;
    /// The control's rectangle: snapped by its edges, or (for text fields) each field rounded on its own.
    /// Whether every component of the rectangle is finite; scripts may hand over any float, and a draw skips a
    /// rectangle that is not.
    static bool IsDrawableRect(const Rectf& position);
    Rectf SnapForDraw(const Rectf& position) const;
    Rectf SnapForTextSelection(const Rectf& position) const;
    ContentLayout LayoutContent(const Rectf& rect, const GUIContent& content) const;
    /// The bars a cursor (first == last) or a selection covers.
    std::vector<Rectf> CursorOrSelectionBars(const Rectf& rect, const GUIContent& content, int32_t first,
                                             int32_t last) const;
    std::vector<Rectf> CompositionUnderlineBars(const Rectf& rect, const GUIContent& content, int32_t first,
                                                int32_t last) const;
    /// The text-mesh cache entry for a content laid out in rect; null for image-only styles with word wrap.
    TextMeshGenerator2* GetGenerator(const Rectf& rect, const GUIContent& content) const;
    /// The style's font, else the default one, else the built-in one; logs and gives null when there is none.
    Font* GetCurrentFont() const;

    /// Null restores the built-in font.
    static void SetDefaultFont(Font* font);
    static void SetColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor);
    static void SetEnabled(bool enabled);
    static bool GetEnabled();

private:
    void DrawBackground(const Rectf& rect, int32_t state) const;
    void DrawContent(const Rectf& rect, const GUIContent& content, int32_t state) const;
    void DrawText(const Rectf& rect, TextMeshGenerator2& mesh, const ColorRGBAf& color) const;
    void DrawCursorOrSelection(const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                               const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const;
    void DrawCompositionUnderline(const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                                  int32_t state) const;
    /// The content area of rect as cursor and selection drawing clip it; sets the clip rectangle when clipping.
    Rectf BeginSelectionClip(const Rectf& rect, bool& changed, Rectf& saved) const;
    int32_t TextLength(const GUIContent& content) const;
};

Rectf RemoveRectInsets(const Rectf& rect, const RectOffset& insets);
Rectf AddRectInsets(const Rectf& rect, const RectOffset& insets);

/// The materials the GUI draws with, made on first need (null when their shader cannot be loaded).
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
Material* GetGUIBlitMaterial();
/// Where the GUI's shaders come from, by file name; the built-in resources by default. Null restores the default.
/// Changing it forgets the materials made so far.
using GUIShaderLookup = Shader* (*)(const char* name);
void SetGUIShaderLookup(GUIShaderLookup lookup);
/// Draws the whole texture over rect as nine slices with the clip material.
void DrawGUITextureClipped(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                           const ColorRGBAf& color);

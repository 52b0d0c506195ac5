/*
 * Measures and draws GUI controls: a style turns a rectangle and a content of text and image into
 * a background, a placed text mesh and image, and cursor or selection bars. A draw call checks the
 * rectangle, rounds it to whole pixels, picks one entry of states, then draws the background and
 * the content over it. Layout and cursor queries get their text mesh from GetGenerator, so they
 * must be given the same rectangle and content for their positions to agree. Tints, the enabled
 * flag and the default font are shared between styles and have to be set before drawing.
 */
#include "Runtime/GUI/GUIStyle.h"

#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>

namespace
{
    /// Tabs in GUI text stop every 16 pixels.
    constexpr float kTabSize = 16.0f;
    /// DontSave: the GUI's materials are made at run time and never written.
    constexpr HideFlags kGUIMaterialHideFlags = 13;
    /// A wrapped text is never asked to be narrower than this when a layout looks for its minimum width.
    constexpr float kMinWrappedWidth = 32.0f;

    // White leaves the colours it is multiplied with unchanged.
    ColorRGBAf s_Color(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf s_BackgroundColor(1.0f, 1.0f, 1.0f, 1.0f);
    ColorRGBAf s_ContentColor(1.0f, 1.0f, 1.0f, 1.0f);
    bool s_Enabled = true;
    PPtr<Font> s_DefaultFont;
    // Filled by GetCurrentFont the first time neither the style nor s_DefaultFont has a font.
    PPtr<Font> s_BuiltinFont;

    // A shader name and the material GetOrCreate makes from it on first use.
    struct GUIMaterial
    {
        const char* shaderName;
        PPtr<Material> material;
    };
    GUIMaterial s_ClipMaterial{"Internal-GUITextureClip.shader", {}};
    GUIMaterial s_ClipTextMaterial{"Internal-GUITextureClipText.shader", {}};
    GUIMaterial s_BlitMaterial{"Internal-GUITextureBlit.shader", {}};

    Shader* LoadBuiltinGUIShader(const char* name)
    {
        return static_cast<Shader*>(GetBuiltinResourceManager().GetResource(Shader::kClassID, name));
    }
    // Must not be null, since GetOrCreate calls it unchecked; SetGUIShaderLookup keeps to that.
    GUIShaderLookup s_ShaderLookup = &LoadBuiltinGUIShader;

    // When the lookup finds no shader the slot stays empty: the caller gets null and the next call
    // tries again.
    Material* GetOrCreate(GUIMaterial& slot)
    {
        if (Material* material = slot.material)
            return material;
        Shader* shader = s_ShaderLookup(slot.shaderName);
        if (shader == nullptr)
            return nullptr;
        Material* material = Material::CreateMaterialFromShader(shader, kGUIMaterialHideFlags);
        slot.material = material;
        InitializeGUIClipTexture();
        return material;
    }

    // Halves go up on both sides of zero: 2.5 gives 3 and -2.5 gives -2. std::round would give -3,
    // so rounding would change direction at the screen origin.
    float Round(float v)
    {
        return std::floor(v + 0.5f);
    }
    float Clamp01(float v)
    {
        return std::min(std::max(v, 0.0f), 1.0f);
    }

    // Touches the alpha only: 0.8 becomes 0.4 while the GUI is disabled.
    ColorRGBAf HalfAlphaWhenDisabled(ColorRGBAf color)
    {
        if (!s_Enabled)
            color.a *= 0.5f;
        return color;
    }

    // Turns an alignment of 0 to 8, counted row by row from the upper left, into the share of free
    // space that goes before the content. 5 gives h 1.0 and v 0.5: right edge, middle height.
    // Values outside the range count as upper left.
    void AlignmentFactors(int32_t alignment, float& h, float& v)
    {
        static const float kFactors[9][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {1.0f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f},
                                             {1.0f, 0.5f}, {0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
        const int32_t index = alignment >= 0 && alignment < 9 ? alignment : 0;
        h = kFactors[index][0];
        v = kFactors[index][1];
    }

    void DrawBar(const Rectf& rect, const ColorRGBAf& color)
    {
        DrawGUITexture(rect, GetBuiltinWhiteTexture(), ColorRGBA32::FromColorRGBAf(color), GetGUIClipMaterial());
    }

    bool HasText(const GUIContent& content)
    {
        return content.text != nullptr && content.text->length > 0;
    }
} // namespace

// The result is not clamped: a width of 10 with insets of 6 on both sides gives -2.
Rectf RemoveRectInsets(const Rectf& rect, const RectOffset& insets)
{
    return Rectf(rect.x + insets.left, rect.y + insets.top, rect.width - insets.left - insets.right,
                 rect.height - insets.top - insets.bottom);
}

Rectf AddRectInsets(const Rectf& rect, const RectOffset& insets)
{
    return Rectf(rect.x - insets.left, rect.y - insets.top, rect.width + insets.left + insets.right,
                 rect.height + insets.top + insets.bottom);
}

Material* GetGUIClipMaterial()
{
    return GetOrCreate(s_ClipMaterial);
}
Material* GetGUIClipTextMaterial()
{
    return GetOrCreate(s_ClipTextMaterial);
}
Material* GetGUIBlitMaterial()
{
    return GetOrCreate(s_BlitMaterial);
}

// Null brings the built-in lookup back. The materials made so far are destroyed and their slots
// emptied, because they would otherwise keep the shaders of the old lookup; the next request makes
// them anew.
void SetGUIShaderLookup(GUIShaderLookup lookup)
{
    s_ShaderLookup = lookup != nullptr ? lookup : &LoadBuiltinGUIShader;
    for (GUIMaterial* slot : {&s_ClipMaterial, &s_ClipTextMaterial, &s_BlitMaterial})
    {
        if (Material* material = slot->material)
            DestroyObjectImmediate(material);
        slot->material = PPtr<Material>();
    }
}

// The borders are plain ints in the order left, right, top, bottom, so a swapped pair still
// compiles.
void DrawGUITextureClipped(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                           const ColorRGBAf& color)
{
    DrawGUITexture(rect, texture, left, right, top, bottom, ColorRGBA32::FromColorRGBAf(color), GetGUIClipMaterial());
}

// [SECTION] Global drawing state

void GUIStyle::SetDefaultFont(Font* font)
{
    s_DefaultFont = font != nullptr ? font : GetBuiltinFont();
}

// The tints hold until the next call. Backgrounds use color times backgroundColor, text and images
// color times contentColor, and cursor and selection bars color without the other two.
void GUIStyle::SetColors(const ColorRGBAf& color, const ColorRGBAf& backgroundColor, const ColorRGBAf& contentColor)
{
    s_Color = color;
    s_BackgroundColor = backgroundColor;
    s_ContentColor = contentColor;
}

// While disabled, drawing uses the normal states, halves the alpha of background, text and image,
// and leaves out the cursor, the selection and the composition underline.
void GUIStyle::SetEnabled(bool enabled)
{
    s_Enabled = enabled;
}
bool GUIStyle::GetEnabled()
{
    return s_Enabled;
}

// Tries the style's own font, then the default font, then the cached built-in one. The result can
// be null: a failed load caches nothing, so the next call loads and logs again.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* own = font)
        return own;
    if (Font* fallback = s_DefaultFont)
        return fallback;
    if (Font* builtin = s_BuiltinFont)
        return builtin;
    Font* builtin = LoadBuiltinFont("Arial.ttf");
    s_BuiltinFont = builtin;
    if (builtin == nullptr)
        FENRA_LOG("Couldn't load default font or font material!");
    return builtin;
}

// [SECTION] Layout

TextMeshGenerator2* GUIStyle::GetGenerator(const Rectf& rect, const GUIContent& content) const
{
    // A null text is handled as an empty one.
    static const UTF16String s_Empty;
    const UTF16String& text = content.text != nullptr ? *content.text : s_Empty;
    Font* current = GetCurrentFont();
    // Without wrapping the rectangle plays no part, so callers may pass any.
    if (!wordWrap)
        return TextMeshGenerator2::Get(text, current, alignment, 0.0f, kTabSize, fontSize, fontStyle);
    // Callers have to check for null because of this case.
    if (imagePosition == kImageOnly)
        return nullptr;

    const Rectf inner = RemoveRectInsets(rect, padding);
    float wrapWidth = inner.width;
    // An image on the left takes its room before the text wraps. With an inner area of 100 by 20
    // and an image of 40 by 40, the scale is min(2.5, 0.5) = 0.5, the image takes 20 and the text
    // wraps at 80.
    if (imagePosition == kImageLeft && content.image != nullptr)
    {
        const float iw = static_cast<float>(content.image->GetDataWidth());
        const float ih = static_cast<float>(content.image->GetDataHeight());
        // A side of 0 would be a division by zero in the scale.
        if (iw > 0.0f && ih > 0.0f)
            wrapWidth -= Round(Clamp01(std::min(inner.width / iw, inner.height / ih)) * iw);
    }
    // A size and style only mean something for the style's own font.
    const bool ownFont = font.Get() != nullptr;
    return TextMeshGenerator2::Get(text, current, alignment, wrapWidth, kTabSize, ownFont ? fontSize : 0,
                                   ownFont ? fontStyle : 0);
}

// Returns an index into states. A state qualifies only if it has a background, and later checks
// override earlier ones: hover, keyboard focus, then active, which also needs the pointer over the
// control. With on set, the same choice is made among the entries that start at kOnNormal.
int32_t GUIStyle::GetStateForDraw(bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const
{
    const int32_t base = on ? kOnNormal : kNormal;
    auto qualifies = [this, base](int32_t offset) { return states[base + offset].background.Get() != nullptr; };
    int32_t candidate = -1;
    if (isHover && qualifies(kHover))
        candidate = kHover;
    // Focus without a focused background borrows the hover one, even when the pointer is
    // elsewhere.
    if (hasKeyboardFocus)
    {
        if (qualifies(kFocused))
            candidate = kFocused;
        else if (qualifies(kHover))
            candidate = kHover;
    }
    if (isActive && isHover && qualifies(kActive))
        candidate = kActive;
    // Comes last so that it overrides hover, focus and active alike.
    if (!s_Enabled)
        candidate = kNormal;
    if (candidate >= 0 && qualifies(candidate))
        return base + candidate;
    // base is kOnNormal here, so this tests the background of that entry. Without one, a control
    // that is on falls back to plain kNormal, which is returned with or without a background and
    // also supplies the text colour.
    if (on && qualifies(kNormal))
        return kOnNormal;
    return kNormal;
}

// A fixed size of 0 means not fixed. The upper left corner stays, so the rectangle changes at its
// right and bottom edges.
Rectf GUIStyle::ApplyFixedSize(const Rectf& position) const
{
    Rectf rect = position;
    if (fixedWidth != 0.0f)
        rect.width = fixedWidth;
    if (fixedHeight != 0.0f)
        rect.height = fixedHeight;
    return rect;
}

// A NaN or infinity would spread through rounding and layout into each drawn rectangle, so the
// public draw methods give up on one.
bool GUIStyle::IsDrawableRect(const Rectf& position)
{
    return std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.width) &&
           std::isfinite(position.height);
}

// Rounds the edges and derives the size from them, so that neighbours still meet. x 0.4 with width
// 10.3 has edges 0 and 11, hence width 11, and a control that starts at 10.7 begins at 11 too.
Rectf GUIStyle::SnapForDraw(const Rectf& position) const
{
    const Rectf r = ApplyFixedSize(position);
    const float x0 = Round(r.x);
    const float y0 = Round(r.y);
    return Rectf(x0, y0, Round(r.x + r.width) - x0, Round(r.y + r.height) - y0);
}

// Rounds the size by itself, so it does not depend on the position: x 0.4 with width 10.3 gives
// width 10, where SnapForDraw gives 11.
Rectf GUIStyle::SnapForTextSelection(const Rectf& position) const
{
    const Rectf r = ApplyFixedSize(position);
    return Rectf(Round(r.x), Round(r.y), Round(r.width), Round(r.height));
}

// Text is measured first and keeps its size; the image shrinks into what is left and is never
// enlarged. The pair is then aligned as one block inside the padding. Text or an image without
// width gets no rectangle, which DrawContent relies on.
GUIStyle::ContentLayout GUIStyle::LayoutContent(const Rectf& rect, const GUIContent& content) const
{
    ContentLayout layout;
    const Rectf inner = RemoveRectInsets(rect, padding);
    float tw = 0.0f;
    float th = 0.0f;
    if (imagePosition != kImageOnly && HasText(content))
    {
        layout.mesh = GetGenerator(rect, content);
        if (layout.mesh != nullptr)
        {
            tw = layout.mesh->GetTextRect().width;
            th = layout.mesh->GetTextRect().height;
        }
    }
    float iw = 0.0f;
    float ih = 0.0f;
    if (content.image != nullptr && imagePosition != kTextOnly)
    {
        iw = static_cast<float>(content.image->GetDataWidth());
        ih = static_cast<float>(content.image->GetDataHeight());
    }

    // One scale for both sides keeps the proportions, apart from rounding to whole pixels.
    auto fit = [&iw, &ih](float scale)
    {
        iw = Round(scale * iw);
        ih = Round(scale * ih);
    };
    float w = 0.0f;
    float h = 0.0f;
    switch (imagePosition)
    {
        case kImageLeft:
            // iw is 0 without an image, so the test also guards the division. Inner area 100 by
            // 20, text 60 wide, image 80 by 40: min(40 / 80, 20 / 40) = 0.5 gives an image of 40
            // by 20 and w = 100. Text that fills the whole width leaves a scale of 0, and the
            // image disappears.
            if (iw > 0.0f)
                fit(Clamp01(std::min((inner.width - tw) / iw, inner.height / ih)));
            w = iw + tw;
            h = std::max(ih, th);
            break;
        case kImageAbove:
            // The text height comes off first here, as its width does for an image on the left.
            if (iw > 0.0f)
                fit(Clamp01(std::min(inner.width / iw, (inner.height - th) / ih)));
            w = std::max(iw, tw);
            h = ih + th;
            break;
        case kImageOnly:
            if (iw > 0.0f)
                fit(std::min(std::min(inner.width / iw, inner.height / ih), 1.0f));
            w = iw;
            h = ih;
            break;
        case kTextOnly:
            w = tw;
            h = th;
            break;
        default:
            break;
    }
    layout.size = Vector2f(w, h);

    float fh = 0.0f;
    float fv = 0.0f;
    AlignmentFactors(alignment, fh, fv);
    // The free space times the factor: an inner width of 100 and content 40 wide start 30 in when
    // centred. Content wider than the area makes the free space negative, so centred content
    // sticks out on both sides and right-aligned content on the left.
    const float px = Round((inner.width - w) * fh + inner.x + contentOffset.x);
    const float py = Round((inner.height - h) * fv + inner.y + contentOffset.y);
    switch (imagePosition)
    {
        case kImageLeft:
            // The lower of image and text is centred on the taller one.
            if (iw > 0.0f)
                layout.image = Rectf(px, py + (h - ih) * 0.5f, iw, ih);
            // Text after an image starts one pixel further right, so the two do not touch.
            if (tw > 0.0f)
                layout.text = Rectf(iw > 0.0f ? px + iw + 1.0f : px, py + (h - th) * 0.5f, tw, th);
            break;
        case kImageAbove:
            if (iw > 0.0f)
                layout.image = Rectf(Round(px + (w - iw) * 0.5f), py, iw, ih);
            if (tw > 0.0f)
                layout.text = Rectf(Round(px + (w - tw) * 0.5f), py + ih, tw, th);
            break;
        case kImageOnly:
            if (iw > 0.0f)
                layout.image = Rectf(Round(px + (w - iw) * 0.5f), py, iw, ih);
            break;
        case kTextOnly:
            if (tw > 0.0f)
                layout.text = Rectf(px, py, tw, th);
            break;
        default:
            break;
    }
    return layout;
}

// Also the index of the cursor position behind the last character.
int32_t GUIStyle::TextLength(const GUIContent& content) const
{
    return content.text != nullptr ? content.text->length : 0;
}

// Turns a text range, given in either order, into rectangles. An empty range gives a cursor one
// pixel wide, a range within one line gives one bar, and a longer one gives the rest of the first
// line, a block for the lines between and the start of the last line.
std::vector<Rectf> GUIStyle::CursorOrSelectionBars(const Rectf& rect, const GUIContent& content, int32_t first,
                                                   int32_t last) const
{
    std::vector<Rectf> bars;
    const float lineHeight = GetLineHeight();
    Rectf inner = RemoveRectInsets(rect, padding);
    if (clipping != 0)
    {
        IntersectRects(inner, GetGUIClipRect());
        inner.x += contentOffset.x + clipOffset.x;
        inner.y += contentOffset.y + clipOffset.y;
    }
    // GetCursorPixelPosition adds clipOffset, which is taken off again so that only contentOffset
    // remains.
    auto at = [&](int32_t index) { return GetCursorPixelPosition(rect, content, index) - clipOffset; };
    if (first == last)
    {
        Vector2f p = at(first);
        // A cursor behind the last character would fall outside the right edge. In a rectangle
        // from 0 to 50, a position of 50 becomes 49.
        if (first == TextLength(content) && p.x >= rect.x + rect.width)
            p.x -= 1.0f;
        bars.emplace_back(p.x, p.y, 1.0f, lineHeight);
        return bars;
    }
    const Vector2f a = at(std::min(first, last));
    const Vector2f b = at(std::max(first, last));
    // Both ends are on one line. From x 10 to x 30 the bar is 21 wide, as it includes the pixel
    // column of the end.
    if (a.y == b.y)
    {
        bars.emplace_back(a.x, a.y, b.x - a.x + 1.0f, lineHeight);
        return bars;
    }
    bars.emplace_back(a.x, a.y, inner.x + inner.width - a.x, lineHeight);
    bars.emplace_back(inner.x, a.y + lineHeight, inner.width, b.y - a.y - lineHeight);
    // A range that ends at the very start of a line has nothing to mark on it.
    if (b.x != inner.x)
        bars.emplace_back(inner.x, b.y, b.x - inner.x + 1.0f, lineHeight);
    return bars;
}

// Gives one thin bar for each line the range touches, with the ends in either order and placed
// like the bars of CursorOrSelectionBars.
std::vector<Rectf> GUIStyle::CompositionUnderlineBars(const Rectf& rect, const GUIContent& content, int32_t first,
                                                      int32_t last) const
{
    std::vector<Rectf> bars;
    const float lineHeight = GetLineHeight();
    Rectf inner = RemoveRectInsets(rect, padding);
    if (clipping != 0)
    {
        IntersectRects(inner, GetGUIClipRect());
        inner.x += contentOffset.x + clipOffset.x;
        inner.y += contentOffset.y + clipOffset.y;
    }
    auto at = [&](int32_t index) { return GetCursorPixelPosition(rect, content, index) - clipOffset; };
    const Vector2f a = at(std::min(first, last));
    const Vector2f b = at(std::max(first, last));
    // A line height of 20 gives the minimum of 1 pixel, 100 gives 3. The offset below puts the
    // lower edge of the bar at 95 percent of the line height.
    const float thickness = std::max(0.03f * lineHeight, 1.0f);
    const float below = 0.95f * lineHeight - thickness;
    float x = a.x;
    float y = a.y;
    // The tolerance keeps a tiny float difference in y from counting the last line twice.
    while (y < b.y - 0.01f)
    {
        bars.emplace_back(x, y + below, inner.x + inner.width - x + 1.0f, thickness);
        // Goes down in whole pixels: a line height of 15.2 moves on by 16.
        y += std::ceil(lineHeight);
        x = inner.x;
    }
    // The last line ends at the range's end instead of the right edge; for a range within one line
    // this is the only bar.
    bars.emplace_back(x, y + below, b.x - x + 1.0f, thickness);
    return bars;
}

// [SECTION] Measuring

float GUIStyle::GetLineHeight() const
{
    Font* current = GetCurrentFont();
    return current != nullptr ? current->GetLineSpacing(fontSize) : 0.0f;
}

// The size a control asks for before it has a rectangle, so the image counts in full instead of
// being shrunk as in LayoutContent. Text of 50 by 16 with a 20 by 20 image on its left and padding
// of 4 all round gives 78 by 28.
Vector2f GUIStyle::CalcSize(const GUIContent& content) const
{
    if (fixedWidth != 0.0f && fixedHeight != 0.0f)
        return Vector2f(fixedWidth, fixedHeight);
    float tw = 0.0f;
    float th = 0.0f;
    if (HasText(content) && imagePosition != kImageOnly)
    {
        if (TextMeshGenerator2* mesh = GetGenerator(Rectf(), content))
        {
            tw = mesh->GetTextRect().width;
            th = mesh->GetTextRect().height;
        }
    }
    float iw = 0.0f;
    float ih = 0.0f;
    if (content.image != nullptr && imagePosition != kTextOnly)
    {
        iw = static_cast<float>(content.image->GetDataWidth());
        ih = static_cast<float>(content.image->GetDataHeight());
    }
    Vector2f size;
    switch (imagePosition)
    {
        case kImageLeft:
            size = Vector2f(iw + tw, std::max(th, ih));
            break;
        case kImageAbove:
            size = Vector2f(std::max(tw, iw), th + ih);
            break;
        case kImageOnly:
            size = Vector2f(iw, ih);
            break;
        case kTextOnly:
            size = Vector2f(tw, th);
            break;
        default:
            break;
    }
    // An empty control is still one line high, so that empty fields keep their height.
    if (!HasText(content) && content.image == nullptr && imagePosition != kImageOnly)
        size.y = GetLineHeight();
    // A fixed side replaces the sum as a whole; padding is not added to it.
    size.x = fixedWidth != 0.0f ? fixedWidth : size.x + padding.left + padding.right;
    size.y = fixedHeight != 0.0f ? fixedHeight : size.y + padding.top + padding.bottom;
    return size;
}

// The width matters through word wrap: a narrower control gets more lines and so a taller mesh. As
// in CalcSize, the image counts with its full height.
float GUIStyle::CalcHeight(const GUIContent& content, float width) const
{
    if (fixedHeight != 0.0f)
        return fixedHeight;
    float th = 0.0f;
    // The height is still unknown, and GetGenerator uses it only to scale an image on the left.
    // 1000 leaves the limit to the width for ordinary images: at width 200 without padding, a 50
    // by 50 image keeps scale 1 and the text wraps at 150.
    if (TextMeshGenerator2* mesh = GetGenerator(Rectf(0.0f, 0.0f, width, 1000.0f), content))
        th = mesh->GetTextRect().height;
    const float ih = content.image != nullptr ? static_cast<float>(content.image->GetDataHeight()) : 0.0f;
    float height = 0.0f;
    switch (imagePosition)
    {
        case kImageLeft:
            height = std::max(ih, th);
            break;
        case kImageAbove:
            height = th + ih;
            break;
        case kImageOnly:
            height = ih;
            break;
        case kTextOnly:
            height = th;
            break;
        default:
            break;
    }
    return height + padding.top + padding.bottom;
}

// Gives a layout the range of widths to choose from. Wrapped text 200 wide may go down to 32, text
// 20 wide stays at 20, and text without wrapping has equal limits. The image and the padding are
// added afterwards.
void GUIStyle::CalcMinMaxWidth(const GUIContent& content, float& minWidth, float& maxWidth) const
{
    if (fixedWidth != 0.0f)
    {
        minWidth = maxWidth = fixedWidth;
        return;
    }
    static const UTF16String s_Empty;
    const bool ownFont = font.Get() != nullptr;
    // Asks for the mesh directly with a wrap width of 0, because GetGenerator would wrap the text
    // and the maximum is its width without wrapping.
    const TextMeshGenerator2* mesh =
        TextMeshGenerator2::Get(content.text != nullptr ? *content.text : s_Empty, GetCurrentFont(), alignment, 0.0f,
                                kTabSize, ownFont ? fontSize : 0, ownFont ? fontStyle : 0);
    const float width = mesh != nullptr ? mesh->GetTextRect().width : 0.0f;
    maxWidth = width;
    minWidth = wordWrap ? std::min(width, kMinWrappedWidth) : width;
    if (content.image != nullptr)
    {
        const float iw = static_cast<float>(content.image->GetDataWidth());
        switch (imagePosition)
        {
            case kImageAbove:
                minWidth = std::max(minWidth, iw);
                maxWidth = std::max(maxWidth, iw);
                break;
            case kImageOnly:
                minWidth = maxWidth = iw;
                break;
            case kImageLeft:
                minWidth += iw;
                maxWidth += iw;
                break;
            default:
                break;
        }
    }
    minWidth += padding.left + padding.right;
    maxWidth += padding.left + padding.right;
}

// Expects the rectangle the text was drawn in, since wrapping and alignment depend on it. Without
// a mesh the answer is the origin, with no offsets added.
Vector2f GUIStyle::GetCursorPixelPosition(const Rectf& position, const GUIContent& content, int32_t index) const
{
    const TextMeshGenerator2* mesh = GetGenerator(position, content);
    if (mesh == nullptr)
        return Vector2f(0.0f, 0.0f);
    return mesh->GetCursorPosition(RemoveRectInsets(position, padding), index) + contentOffset + clipOffset;
}

// The reverse of GetCursorPixelPosition: it takes off the two offsets that method adds, then asks
// the mesh for the index at that point. Without a mesh the answer is 0.
int32_t GUIStyle::GetCursorStringIndex(const Rectf& position, const GUIContent& content, const Vector2f& point) const
{
    const TextMeshGenerator2* mesh = GetGenerator(position, content);
    if (mesh == nullptr)
        return 0;
    return mesh->GetCursorIndex(RemoveRectInsets(position, padding), point - contentOffset - clipOffset);
}

// [SECTION] Drawing

void GUIStyle::Draw(const Rectf& position, const GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus) const
{
    if (!IsDrawableRect(position))
        return;
    const Rectf rect = SnapForDraw(position);
    const int32_t state = GetStateForDraw(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    DrawContent(rect, content, state);
}

// Cursor and selection go between the background and the content, so the text stays readable on
// top of the selection colour. They appear only with keyboard focus.
void GUIStyle::DrawWithTextSelection(const Rectf& position, const GUIContent& content, bool isHover, bool isActive,
                                     bool on, bool hasKeyboardFocus, bool drawSelectionAsComposition, int32_t first,
                                     int32_t last, const ColorRGBAf& cursorColor,
                                     const ColorRGBAf& selectionColor) const
{
    if (!IsDrawableRect(position))
        return;
    const Rectf rect = SnapForTextSelection(position);
    const int32_t state = GetStateForDraw(isHover, isActive, on, hasKeyboardFocus);
    DrawBackground(rect, state);
    if (hasKeyboardFocus)
    {
        if (drawSelectionAsComposition)
        {
            // A composition gets an underline over its range and a cursor at its end; passing last
            // twice makes the empty range that stands for a cursor.
            DrawCompositionUnderline(rect, content, first, last, state);
            DrawCursorOrSelection(rect, content, last, last, cursorColor, selectionColor);
        }
        else
            DrawCursorOrSelection(rect, content, first, last, cursorColor, selectionColor);
    }
    DrawContent(rect, content, state);
}

// Takes the rectangle as it is, without the rounding and fixed sizes of DrawWithTextSelection, so
// the caller has to pass the one the text was laid out in.
void GUIStyle::DrawCursor(const Rectf& position, const GUIContent& content, int32_t index,
                          const ColorRGBAf& cursorColor) const
{
    if (!s_Enabled || !IsDrawableRect(position))
        return;
    const float lineHeight = GetLineHeight();
    const Vector2f p = GetCursorPixelPosition(position, content, index);
    DrawBar(Rectf(p.x - clipOffset.x, p.y - clipOffset.y, 1.0f, lineHeight), cursorColor * s_Color);
}

// overflow enlarges only what is drawn, not the area of the content: a rectangle 100 wide with an
// overflow of 3 on both sides draws 106 wide.
void GUIStyle::DrawBackground(const Rectf& rect, int32_t state) const
{
    Texture2D* background = states[state].background;
    if (background == nullptr)
        return;
    DrawGUITextureClipped(AddRectInsets(rect, overflow), background, border.left, border.right, border.top,
                          border.bottom, HalfAlphaWhenDisabled(s_Color * s_BackgroundColor));
}

void GUIStyle::DrawContent(const Rectf& rect, const GUIContent& content, int32_t state) const
{
    const ContentLayout layout = LayoutContent(rect, content);
    const Rectf inner = RemoveRectInsets(rect, padding);
    const ColorRGBAf textColor = HalfAlphaWhenDisabled(states[state].textColor * s_Color * s_ContentColor);
    // Images leave out the text colour of the state.
    const ColorRGBAf imageColor = HalfAlphaWhenDisabled(s_Color * s_ContentColor);

    // Content that fits needs no clip. In an inner area of 100 by 20, text of 120 by 16 is clipped
    // because of its width alone.
    const bool clip = clipping != 0 && (layout.size.x > inner.width || layout.size.y > inner.height);
    const Rectf saved = GetGUIClipRect();
    if (clip)
    {
        Rectf area(inner.x + contentOffset.x + clipOffset.x, inner.y + contentOffset.y + clipOffset.y, inner.width,
                   inner.height);
        // Intersecting with the clip in force keeps the content inside the area of an enclosing
        // clip as well.
        IntersectRects(area, saved);
        SetGUIClipRect(area);
    }
    if (layout.mesh != nullptr && layout.text.width != 0.0f)
        DrawText(layout.text, *layout.mesh, textColor);
    // LayoutContent sets this rectangle only when there is an image, so content.image needs no
    // check of its own.
    if (layout.image.width != 0.0f)
        DrawGUITextureClipped(layout.image, content.image, 0, 0, 0, 0, imageColor);
    if (clip)
        SetGUIClipRect(saved);
}

// The material is shared by all styles, so colour and texture are set again for each text. Without
// the material nothing is drawn and the device stays untouched.
void GUIStyle::DrawText(const Rectf& rect, TextMeshGenerator2& mesh, const ColorRGBAf& color) const
{
    Material* material = GetGUIClipTextMaterial();
    if (material == nullptr)
        return;
    static const FastPropertyName s_ColorName("_Color");
    static const FastPropertyName s_MainTexName("_MainTex");
    material->GetProperties();
    material->SetColor(s_ColorName, color);

    Font* current = GetCurrentFont();
    Texture* texture = nullptr;
    if (current != nullptr)
    {
        texture = current->GetTexture();
        // A font without a texture of its own may have one in its material; the cast gives null
        // when that object is not a Material.
        if (texture == nullptr)
            if (Material* fontMaterial = dynamic_cast<Material*>(current->GetMaterial()))
                texture = fontMaterial->GetTexture(s_MainTexName);
    }
    // Set even when null, or the texture of the font drawn before would stay in the shared
    // material.
    material->SetTexture(s_MainTexName, texture);

    GfxDevice& device = GetGfxDevice();
    // These are copies because the view matrix is replaced below and both have to be put back at
    // the end.
    const Matrix4x4f savedView = *device.GetViewMatrix();
    const Matrix4x4f savedWorld = *device.GetWorldMatrix();
    const Vector2f offset = mesh.GetTextOffset(rect);
    const float cell = current != nullptr ? current->GetGridCellScale() : 1.0f;
    Matrix4x4f translate;
    translate.SetTranslate(Vector3f(offset.x, offset.y, 0.0f));
    Matrix4x4f scale;
    scale.SetScale(Vector3f(1.0f / cell, 1.0f / cell, 1.0f));
    // The scale acts before the translation, so the offset stays in pixels: with a cell scale of 2
    // and an offset of 5, a mesh x of 20 lands at 15.
    device.SetViewMatrix(translate * scale);
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ChannelAssigns* channels = material->SetPass(pass))
            mesh.Render(*channels);
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Narrows the clip for the bars if the style clips. saved is filled in either case, and a caller
// that finds changed set must put it back after drawing.
Rectf GUIStyle::BeginSelectionClip(const Rectf& rect, bool& changed, Rectf& saved) const
{
    Rectf inner = RemoveRectInsets(rect, padding);
    saved = GetGUIClipRect();
    changed = clipping != 0;
    if (changed)
    {
        IntersectRects(inner, saved);
        inner.x += contentOffset.x + clipOffset.x;
        inner.y += contentOffset.y + clipOffset.y;
        SetGUIClipRect(inner);
    }
    return inner;
}

void GUIStyle::DrawCursorOrSelection(const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                                     const ColorRGBAf& cursorColor, const ColorRGBAf& selectionColor) const
{
    if (!s_Enabled)
        return;
    // The bars must be worked out before BeginSelectionClip, because CursorOrSelectionBars reads
    // the current clip rectangle and would otherwise start from the narrowed one.
    const std::vector<Rectf> bars = CursorOrSelectionBars(rect, content, first, last);
    bool changed = false;
    Rectf saved;
    BeginSelectionClip(rect, changed, saved);
    // Equal ends mean a cursor, as in CursorOrSelectionBars.
    const ColorRGBAf color = (first == last ? cursorColor : selectionColor) * s_Color;
    for (const Rectf& bar : bars)
        DrawBar(bar, color);
    if (changed)
        SetGUIClipRect(saved);
}

void GUIStyle::DrawCompositionUnderline(const Rectf& rect, const GUIContent& content, int32_t first, int32_t last,
                                        int32_t state) const
{
    if (!s_Enabled)
        return;
    // Needs the clip from before BeginSelectionClip, just as the selection bars do.
    const std::vector<Rectf> bars = CompositionUnderlineBars(rect, content, first, last);
    bool changed = false;
    Rectf saved;
    BeginSelectionClip(rect, changed, saved);
    // The same product as the text colour in DrawContent, so the underline matches its text; the
    // halved alpha cannot apply, as a disabled GUI has returned above.
    const ColorRGBAf color = states[state].textColor * s_Color * s_ContentColor;
    for (const Rectf& bar : bars)
        DrawBar(bar, color);
    if (changed)
        SetGUIClipRect(saved);
}

/*
 * Turns UTF-16 text into quads in two passes. Generate first measures each line with GetLineWidth
 * to find the widest line and the block height, from which the anchor offset and the bounds
 * follow; then it walks the text with a pen and writes vertices and indices. Both passes share
 * GetLineWidth and GetNextTabStop, so a change to either affects measuring and drawing. Set the
 * text before sizing the buffers, because SetText may shorten it; the settings are read afresh on
 * each call.
 */
#include "Runtime/Filters/Misc/TextMeshGenerator.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Utilities/UTF8.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr uint16_t kLineFeed = 10;
    constexpr uint16_t kSpace = 32;
    constexpr uint16_t kTab = 9;

    float Snap(float value)
    {
        // Halves go up, also below zero: 2.5 becomes 3 and -2.5 becomes -2, where std::round would
        // give -3.
        return std::floor(value + 0.5f);
    }

    /// Four vertices at one point: the place a whitespace or line end takes in the vertex list.
    void EmitPoint(TextVertex*& out, float x, float y, float z, bool snap)
    {
        // Only the local copies are rounded, so the caller's pen keeps its fraction.
        if (snap)
        {
            x = Snap(x);
            y = Snap(y);
        }
        // With four vertices here too, the character at index i starts at vertex 4 * i whatever
        // precedes it.
        for (int corner = 0; corner < 4; ++corner)
            *out++ = {Vector3f(x, y, z), Vector2f(0.0f, 0.0f)};
    }
} // namespace

Font* TextMeshGenerator::GetFont() const
{
    return m_Font != nullptr ? m_Font : GetBuiltinFont();
}

void TextMeshGenerator::SetText(const std::string& text)
{
    std::vector<uint16_t> units;
    // A failed conversion discards whatever was already converted.
    if (!UTF8ToUTF16String(text, units))
        units.clear();
    SetText(std::move(units));
}

void TextMeshGenerator::SetText(std::vector<uint16_t> units, int32_t maxLength)
{
    // Clamped before the cast to size_t, where -1 would become a huge limit. At the upper bound,
    // 16384 units make 65536 vertices, the last with index 65535.
    maxLength = std::clamp(maxLength, int32_t{0}, kMaxIndexedLength);
    if (units.size() > static_cast<size_t>(maxLength))
        units.resize(static_cast<size_t>(maxLength));
    m_Text = std::move(units);
}

int16_t TextMeshGenerator::Anchor() const
{
    // The range check also keeps anchor % 3 and anchor / 3 inside the three-element shift tables
    // in Generate.
    return settings.anchor >= 0 && settings.anchor <= 8 ? settings.anchor : 0;
}

int16_t TextMeshGenerator::Alignment() const
{
    return settings.alignment >= 0 && settings.alignment <= 2 ? settings.alignment : 0;
}

float TextMeshGenerator::GetLineHeight() const
{
    const Font* font = GetFont();
    const float spacing = font != nullptr ? font->GetLineSpacing(settings.fontSize) : 0.0f;
    return settings.characterSize * settings.lineSpacing * spacing;
}

float TextMeshGenerator::GetNextTabStop(float x) const
{
    // Zero means no stops; the division below would otherwise be by zero.
    if (settings.tabSize == 0.0f)
        return x;
    // The stop after the one at or before x, for negative positions too.
    const float whole = std::floor(x / settings.tabSize);
    // With stops 4 apart, 5 goes to 8, and 8, already on a stop, goes to 12. From -1 the floor is
    // -1, so the result is 0; truncation would have given 4.
    return settings.tabSize * (whole + 1.0f);
}

float TextMeshGenerator::GetLineWidth(size_t start, size_t& next) const
{
    const size_t length = m_Text.size();
    // An empty line has width 0, and `next` steps over its line feed, so blank lines still count
    // in Generate.
    if (start >= length || m_Text[start] == kLineFeed)
    {
        next = start + 1;
        return 0.0f;
    }
    const Font* font = GetFont();
    const float size = settings.characterSize;
    // Whitespace waits here in unscaled font units and joins the total only when a visible
    // character follows. With widths 5, 2 and 5 at size 1, "A B" measures 12 but "A " stays 5.
    float pending = 0.0f;
    float total = 0.0f;
    size_t i = start;
    for (; i < length && m_Text[i] != kLineFeed; ++i)
    {
        const uint16_t c = m_Text[i];
        if (c == kSpace)
            pending += font != nullptr ? font->GetCharacterWidth(c, settings.fontSize, settings.fontStyle) : 0.0f;
        else if (c == kTab)
        {
            // The distance to the stop, in font units like the rest of the pending whitespace.
            if (size != 0.0f)
            {
                // Position from the line's start in output units. At size 2 and stops of 4, a
                // letter 5 wide ends at 10; the stop is 12, so pending grows by 2 / 2 = 1.
                const float at = total + pending * size;
                pending += (GetNextTabStop(at) - at) / size;
            }
        }
        else
        {
            const float width =
                font != nullptr ? font->GetCharacterWidth(c, settings.fontSize, settings.fontStyle) : 0.0f;
            total += (pending + width) * size;
            pending = 0.0f;
        }
    }
    // Skips the line feed, or lands one past the end on the last line; either way a `start <
    // length` loop goes on correctly.
    next = i + 1;
    return total;
}

TextMeshResult TextMeshGenerator::Generate(TextVertex* vertices, uint16_t* indices) const
{
    TextMeshResult result;
    Font* font = GetFont();
    const size_t length = m_Text.size();
    // The font receives the whole text before any width or glyph rectangle is requested.
    if (font != nullptr)
        font->CacheFontForText(m_Text.data(), static_cast<int32_t>(length));

    float widest = 0.0f;
    int32_t lines = 0;
    // After a final line feed `next` equals the length, so "AB\n" counts as one line.
    for (size_t start = 0; start < length;)
    {
        size_t next = 0;
        widest = std::max(widest, GetLineWidth(start, next));
        ++lines;
        start = next;
    }
    const float lineHeight = GetLineHeight();
    const float height = lineHeight * static_cast<float>(lines);

    const int16_t anchor = Anchor();
    const int16_t alignment = Alignment();
    const float columnShift[3] = {0.0f, -widest / 2.0f, -widest};
    const float rowShift[3] = {0.0f, height / 2.0f, height};
    // The anchor's remainder picks the column and its quotient the row: anchor 4 on a block 10 by
    // 2 gives e = -5 and h = 1.
    const float e = columnShift[anchor % 3];
    const float h = rowShift[anchor / 3];
    const float z = settings.offsetZ;

    // Lines run downwards from h, so the lower edge is h - height. The box comes from the measured
    // lines, not from the quads.
    const Vector3f low(e, h - height, z);
    const Vector3f high(e + widest, h, z);
    result.bounds = AABB((low + high) * 0.5f, (high - low) * 0.5f);
    if (font == nullptr)
        return result;

    const bool snap = settings.pixelCorrection && !font->IsGridFont();
    const float size = settings.characterSize;
    const bool kerning = font->HasKerningPairs();
    TextVertex* out = vertices;
    uint16_t* outIndex = indices;
    float x = e;
    float y = h;
    bool lineStart = true;
    for (size_t i = 0; i < length; ++i)
    {
        const uint16_t c = m_Text[i];
        // Alignment moves the pen once per line, before its first character: a line of 5 under one
        // of 10 moves 2.5 when centred and 5 when right aligned.
        if (lineStart)
        {
            size_t next = 0;
            const float lineWidth = GetLineWidth(i, next);
            if (alignment == 1)
                x += (widest - lineWidth) / 2.0f;
            else if (alignment == 2)
                x += widest - lineWidth;
        }
        lineStart = false;
        if (c == kSpace)
        {
            EmitPoint(out, x, y, z, snap);
            x += font->GetCharacterWidth(c, settings.fontSize, settings.fontStyle) * size;
        }
        else if (c == kTab)
        {
            // Stops count from the block's left edge, so the anchor does not change them. With e =
            // -5 and the pen at 0, the stop 8 lies at x = 3. Unlike a space, a tab puts its
            // vertices where the pen arrives.
            x = e + GetNextTabStop(x - e);
            EmitPoint(out, x, y, z, snap);
        }
        else if (c == kLineFeed)
        {
            y -= lineHeight;
            x = e;
            EmitPoint(out, x, y, z, snap);
            lineStart = true;
        }
        else
        {
            Rectf vert;
            Rectf uv;
            font->GetCharacterRenderInfo(c, settings.fontSize, settings.fontStyle, vert, uv);
            vert = Rectf(vert.x * size, vert.y * size, vert.width * size, vert.height * size);
            float offset = 0.0f;
            // Kerning moves the pen itself, so the rest of the line follows. The i > 0 test guards
            // the look at the previous unit.
            if (kerning && i > 0 && font->GetPairKerning(m_Text[i - 1], c, offset))
                x += size * offset;

            // Taken before the quad is written. The largest value is 16383 * 4 = 65532, so even
            // the last corner fits 16 bits.
            const uint16_t first = static_cast<uint16_t>(out - vertices);
            const float left = x + vert.x;
            const float right = x + vert.x + vert.width;
            const float bottom = y + vert.y;
            const float top = y + vert.y + vert.height;
            const TextVertex quad[4] = {
                {Vector3f(left, bottom, z), Vector2f(uv.x, uv.y + uv.height)},
                {Vector3f(right, bottom, z), Vector2f(uv.x + uv.width, uv.y + uv.height)},
                {Vector3f(right, top, z), Vector2f(uv.x + uv.width, uv.y)},
                {Vector3f(left, top, z), Vector2f(uv.x, uv.y)},
            };
            for (const TextVertex& corner : quad)
            {
                TextVertex placed = corner;
                if (snap)
                {
                    placed.position.x = Snap(placed.position.x);
                    placed.position.y = Snap(placed.position.y);
                }
                *out++ = placed;
            }
            // Two triangles sharing the diagonal from corner 0 to corner 2; a quad starting at 8
            // yields 9, 10, 8, 10, 11, 8.
            for (const uint16_t corner : {1, 2, 0, 2, 3, 0})
                *outIndex++ = static_cast<uint16_t>(first + corner);

            x += font->GetCharacterWidth(c, settings.fontSize, settings.fontStyle) * size;
            // The pen is rounded after visible characters, while spaces and tabs leave its
            // fraction in place.
            if (snap)
                x = Snap(x);
        }
    }
    result.vertexCount = static_cast<int32_t>(out - vertices);
    result.indexCount = static_cast<int32_t>(outIndex - indices);
    return result;
}

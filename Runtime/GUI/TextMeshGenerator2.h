#pragma once
// TextMeshGenerator2: the GUI's text layout in pixels, cached. One entry per distinct text, font, anchor, wrap
// width, tab size, size and style holds a ready mesh, the cursor position of every character and the size of the
// block; styles measure, draw and place cursors through it on every GUI event. An entry not used for 6 frames is
// destroyed by the player loop's per-frame collection, and a level load flushes them all.
//
// Rules:
// - Entries are never updated: any change of text or settings makes another entry.
// - Callers may not keep an entry past the current frame: the next collection or flush may destroy it.
// - Texts are laid out up to kMaxLength code units, so that 4 vertices per unit and the end stay 16-bit indices.
// - Positions are pixels with y growing downwards; glyph metrics and advances are snapped to whole pixels, spaces
//   and kerning are not.
// - Main thread only.

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <cstdint>
#include <vector>

class ChannelAssigns;
class Font;
class Mesh;

/// UTF-16 text as GUI functions receive it: borrowed or owned code units.
class UTF16String
{
public:
    UTF16String() = default;
    /// Borrows the units; the caller keeps them alive.
    UTF16String(const uint16_t* units, int32_t length);
    UTF16String(const UTF16String&) = delete;
    UTF16String& operator=(const UTF16String&) = delete;
    ~UTF16String();

    /// An owned copy; an empty source gives no characters at all.
    void CopyFrom(const UTF16String& other);

    const uint16_t* text = nullptr;
    int32_t length = 0;
    bool owns = false;

    friend bool operator==(const UTF16String& a, const UTF16String& b);
};

class TextMeshGenerator2
{
public:
    static constexpr int32_t kMaxLength = 16382;
    /// The lookup anchor that matches any.
    static constexpr int32_t kAnyAnchor = 9;
    /// Frames an entry lives unused.
    static constexpr int32_t kFramesToLive = 6;

    /// The cached layout (made on a miss). A null font is the built-in one; null when there is no font at all.
    static TextMeshGenerator2* Get(const UTF16String& text, Font* font, int32_t anchor, float wrapWidth, float tabSize,
                                   int32_t size, int32_t style);
    /// Destroys the entries unused for kFramesToLive frames or more.
    static void GarbageCollect();
    /// Destroys every entry.
    static void Flush();
    static size_t GetCacheSize();

    /// The pixel offset at which the block is drawn inside the rectangle.
    Vector2f GetTextOffset(const Rectf& rect) const;
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    int32_t GetCursorIndex(const Rectf& rect, const Vector2f& point) const;
    /// Draws the mesh with the current pass and marks the entry used.
    void Render(const ChannelAssigns& channels);

    const Rectf& GetTextRect() const { return m_TextRect; }
    Mesh* GetMesh() const { return m_Mesh; }
    const std::vector<Vector2f>& GetCursors() const { return m_Cursors; }
    int32_t GetAnchor() const { return m_Anchor; }
    int32_t GetLastUsedFrame() const { return m_LastUsedFrame; }

    ~TextMeshGenerator2();

private:
    TextMeshGenerator2(const UTF16String& text, Font& font, int32_t anchor, float wrapWidth, float tabSize,
                       int32_t size, int32_t style);
    bool Matches(int32_t fontID, int32_t anchor, float wrapWidth, float tabSize, const UTF16String& text, int32_t size,
                 int32_t style) const;
    void Generate(Font& font);
    int32_t Column() const { return m_Anchor % 3; }
    int32_t Row() const { return m_Anchor / 3; }
    /// Moves the vertices and cursor positions of characters first to last (inclusive).
    void OffsetRange(int32_t first, int32_t last, float dx, float dy);
    void AlignLine(int32_t first, int32_t last, float width);
    int32_t CompareCursor(int32_t index, const Vector2f& point, float lineHeight) const;

    float m_WrapWidth = 0.0f;
    int32_t m_Anchor = 0;
    float m_TabSize = 0.0f;
    int32_t m_FontID = 0;
    int32_t m_Size = 0;
    int32_t m_Style = 0;
    float m_LineHeight = 0.0f;
    Rectf m_TextRect;
    UTF16String m_Text;
    Mesh* m_Mesh = nullptr;
    std::vector<Vector2f> m_Cursors;
    std::vector<Vector2f> m_Positions;
    int32_t m_LastUsedFrame = 0;
    uint64_t m_Hash = 0;
};

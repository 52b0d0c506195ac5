/*
 * Looks a text up in a static cache and, on a miss, lays it out in one pass over its code units.
 * Get normalises the settings, hashes all but the anchor and returns the first matching entry, or
 * builds one whose Generate fills the cursors, the text rectangle and the mesh before it is
 * indexed. Layout treats x = 0 as the anchor's column, so GetTextOffset alone ties a block to a
 * rectangle, and the cursor queries add or subtract that offset. GarbageCollect and Flush delete
 * entries and must keep the list and the index in step.
 */
#include "Runtime/GUI/TextMeshGenerator2.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace
{
    constexpr uint16_t kLineFeed = 10;
    constexpr uint16_t kSpace = 32;
    constexpr uint16_t kTab = 9;

    // Rounds to the nearest whole pixel with halves going up, also below zero: 15.5 gives 16 and
    // -15.5 gives -15.
    float Snap(float value)
    {
        return std::floor(value + 0.5f);
    }

    // Without a time manager the frame reads 0, so GarbageCollect finds no entry old enough to
    // destroy.
    int32_t CurrentFrame()
    {
        const TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetFrameCount() : 0;
    }

    /// What a lookup can hash: everything but the anchor, which 9 leaves open.
    uint64_t HashKey(int32_t fontID, float wrapWidth, float tabSize, const UTF16String& text, int32_t size,
                     int32_t style)
    {
        uint64_t hash = 1469598103934665603ull;
        auto mix = [&hash](uint64_t value)
        {
            hash ^= value;
            hash *= 1099511628211ull;
        };
        uint32_t wrapBits = 0;
        uint32_t tabBits = 0;
        // The floats are hashed by their bits; converting them to integers would merge widths that
        // differ only in the fraction.
        std::memcpy(&wrapBits, &wrapWidth, sizeof wrapBits);
        std::memcpy(&tabBits, &tabSize, sizeof tabBits);
        mix(static_cast<uint32_t>(fontID));
        mix(wrapBits);
        mix(tabBits);
        mix(static_cast<uint32_t>(size));
        mix(static_cast<uint32_t>(style));
        mix(static_cast<uint32_t>(text.length));
        // The whole text is hashed, including units past kMaxLength, so long texts that differ
        // only after the cut get separate entries.
        for (int32_t i = 0; i < text.length; ++i)
            mix(text.text[i]);
        return hash;
    }

    /// The cache: entries in creation order, which is the order lookups see them in, with an index by key so a
    /// lookup looks only at the entries that can match.
    struct Cache
    {
        // This list owns the entries; byKey holds the same pointers, so an entry must leave both
        // before it is deleted.
        std::vector<TextMeshGenerator2*> entries;
        std::unordered_map<uint64_t, std::vector<TextMeshGenerator2*>> byKey;
    };

    Cache& GetCache()
    {
        static Cache s_Cache;
        return s_Cache;
    }

    void Unindex(Cache& cache, uint64_t hash, TextMeshGenerator2* entry)
    {
        auto bucket = cache.byKey.find(hash);
        if (bucket == cache.byKey.end())
            return;
        std::vector<TextMeshGenerator2*>& list = bucket->second;
        // std::remove keeps the order of the rest, so an any-anchor lookup still finds the oldest
        // matching entry first. An emptied bucket is dropped, or the map would grow with every
        // text ever shown.
        list.erase(std::remove(list.begin(), list.end(), entry), list.end());
        if (list.empty())
            cache.byKey.erase(bucket);
    }
} // namespace

// [SECTION] UTF16String

UTF16String::UTF16String(const uint16_t* units, int32_t count)
{
    // A null pointer or a count of zero or less leaves the defaults, so an empty string has null
    // text whatever pointer was passed.
    if (units != nullptr && count > 0)
    {
        text = units;
        length = count;
    }
}

UTF16String::~UTF16String()
{
    if (owns)
        delete[] text;
}

// The old units are released before other is read, so other must be neither this object nor a
// string that borrows its units.
void UTF16String::CopyFrom(const UTF16String& other)
{
    if (owns)
        delete[] text;
    text = nullptr;
    length = 0;
    owns = false;
    if (other.length <= 0 || other.text == nullptr)
        return;
    uint16_t* copy = new uint16_t[static_cast<size_t>(other.length)];
    std::memcpy(copy, other.text, static_cast<size_t>(other.length) * sizeof(uint16_t));
    text = copy;
    length = other.length;
    owns = true;
}

bool operator==(const UTF16String& a, const UTF16String& b)
{
    if (a.length != b.length)
        return false;
    // The lengths are equal by now, so a null text here means two empty strings, and memcmp is not
    // given a null pointer.
    if (b.text == nullptr)
        return true;
    return std::memcmp(a.text, b.text, static_cast<size_t>(a.length) * sizeof(uint16_t)) == 0;
}

// [SECTION] The cache

TextMeshGenerator2* TextMeshGenerator2::Get(const UTF16String& text, Font* font, int32_t anchor, float wrapWidth,
                                            float tabSize, int32_t size, int32_t style)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    // Recorded before size and style are zeroed, because the warning is given only further down,
    // after the lookup has missed.
    const bool overrideRequested = !font->IsDynamic() && (size != 0 || style != 0);
    if (!font->IsDynamic())
    {
        // Zeroing before the hash makes a request for size 12 share the entry of size 0 when the
        // font is not dynamic.
        size = 0;
        style = 0;
    }
    // Anchors are 0..8; anything else but "any" is taken as the first.
    if (anchor != kAnyAnchor && (anchor < 0 || anchor > 8))
        anchor = 0;

    Cache& cache = GetCache();
    const int32_t fontID = font->GetInstanceID();
    const uint64_t hash = HashKey(fontID, wrapWidth, tabSize, text, size, style);
    if (auto bucket = cache.byKey.find(hash); bucket != cache.byKey.end())
    {
        for (TextMeshGenerator2* entry : bucket->second)
        {
            if (entry->Matches(fontID, anchor, wrapWidth, tabSize, text, size, style))
            {
                entry->m_LastUsedFrame = CurrentFrame();
                return entry;
            }
        }
    }

    // Placed after the lookup, so a label drawn on every event warns when its entry is made and
    // not on each hit.
    if (overrideRequested)
        FENRA_LOG_AT(LogMode::Warning, "Runtime/GUI/TextMeshGenerator2", __LINE__,
                     "Font size and style overrides are only supported for dynamic fonts.", fontID);
    auto* entry =
        new TextMeshGenerator2(text, *font, anchor == kAnyAnchor ? 0 : anchor, wrapWidth, tabSize, size, style);
    // Kept in the entry so that GarbageCollect can find its bucket without hashing the text again.
    entry->m_Hash = hash;
    entry->Generate(*font);
    cache.entries.push_back(entry);
    cache.byKey[hash].push_back(entry);
    return entry;
}

void TextMeshGenerator2::GarbageCollect()
{
    Cache& cache = GetCache();
    const int32_t frame = CurrentFrame();
    // Walking backwards means that erasing element i shifts only entries already visited, and the
    // creation order of the rest survives.
    for (size_t i = cache.entries.size(); i-- > 0;)
    {
        TextMeshGenerator2* entry = cache.entries[i];
        // An entry last used in frame 10 has age 5 in frame 15 and stays; in frame 16 its age is 6
        // and it goes.
        if (frame - entry->m_LastUsedFrame < kFramesToLive)
            continue;
        Unindex(cache, entry->m_Hash, entry);
        cache.entries.erase(cache.entries.begin() + static_cast<std::ptrdiff_t>(i));
        delete entry;
    }
}

void TextMeshGenerator2::Flush()
{
    Cache& cache = GetCache();
    std::vector<TextMeshGenerator2*> entries;
    // The cache is emptied before the first delete, so it holds no pointer to a dying entry while
    // the destructors destroy their meshes.
    entries.swap(cache.entries);
    cache.byKey.clear();
    for (TextMeshGenerator2* entry : entries)
        delete entry;
}

size_t TextMeshGenerator2::GetCacheSize()
{
    return GetCache().entries.size();
}

TextMeshGenerator2::TextMeshGenerator2(const UTF16String& text, Font& font, int32_t anchor, float wrapWidth,
                                       float tabSize, int32_t size, int32_t style)
    : m_WrapWidth(wrapWidth), m_Anchor(anchor), m_TabSize(tabSize), m_FontID(font.GetInstanceID()), m_Size(size),
      m_Style(style)
{
    // The caller's units may only be borrowed, and the entry outlives the call, so it takes its
    // own copy.
    m_Text.CopyFrom(text);
}

TextMeshGenerator2::~TextMeshGenerator2()
{
    DestroyObjectImmediate(m_Mesh);
}

// A full comparison is needed even inside a bucket: the hash leaves out the anchor, and different
// keys may collide. The text comes last because it costs the most to compare.
bool TextMeshGenerator2::Matches(int32_t fontID, int32_t anchor, float wrapWidth, float tabSize,
                                 const UTF16String& text, int32_t size, int32_t style) const
{
    return m_FontID == fontID && (anchor == kAnyAnchor || m_Anchor == anchor) && m_WrapWidth == wrapWidth &&
           m_TabSize == tabSize && m_Size == size && m_Style == style && m_Text == text;
}

// [SECTION] Layout

void TextMeshGenerator2::OffsetRange(int32_t first, int32_t last, float dx, float dy)
{
    // Both ends are clamped to the existing cursors, and a range with last below first moves
    // nothing, as when a line breaks before its first character.
    const int32_t end = std::min(last, static_cast<int32_t>(m_Cursors.size()) - 1);
    for (int32_t i = std::max(first, 0); i <= end; ++i)
    {
        m_Cursors[static_cast<size_t>(i)] += Vector2f(dx, dy);
        for (size_t corner = 0; corner < 4; ++corner)
            m_Positions[static_cast<size_t>(i) * 4 + corner] += Vector2f(dx, dy);
    }
}

// Shifts a line laid out from x = 0 so that its centre or right edge lands there; the left column
// stays put. A centred width of 31 moves by floor(-15.5 + 0.5) = -15.
void TextMeshGenerator2::AlignLine(int32_t first, int32_t last, float width)
{
    if (Column() == 1)
        OffsetRange(first, last, std::floor(-0.5f * width + 0.5f), 0.0f);
    else if (Column() == 2)
        OffsetRange(first, last, -width, 0.0f);
}

void TextMeshGenerator2::Generate(Font& font)
{
    const int32_t length = std::min(m_Text.length, kMaxLength);
    font.CacheFontForText(m_Text.text, length);
    if (m_Mesh == nullptr)
    {
        m_Mesh = static_cast<Mesh*>(Object::CreateByClassID(Mesh::kClassID));
        if (m_Mesh != nullptr)
        {
            m_Mesh->Reset();
            m_Mesh->AfterLoad(AfterLoadMode::CreatedOrCopied);
            m_Mesh->SetHideFlags(13);
        }
    }
    else
        m_Mesh->Clear();

    // One slot more than there are characters, for the cursor after the last one. Every slot has
    // four vertices, even for spaces and line ends, so character i is found at vertex 4 * i. The
    // longest text gives 16383 * 4 = 65532 vertices, which 16-bit indices can reach.
    const size_t count = static_cast<size_t>(length) + 1;
    m_Positions.assign(count * 4, Vector2f(0.0f, 0.0f));
    std::vector<Vector2f> uvs(count * 4, Vector2f(0.0f, 0.0f));
    m_Cursors.assign(count, Vector2f(0.0f, 0.0f));
    std::vector<uint16_t> indices;
    indices.reserve(static_cast<size_t>(length) * 6);

    const float lineHeight = Snap(font.GetLineSpacing(m_Size));
    m_LineHeight = lineHeight;
    // A wrap width of zero or less means that lines end only at line feeds, though tabs still
    // advance.
    const bool wrap = m_WrapWidth > 0.0f;
    const bool kerning = font.HasKerningPairs();
    float x = 0.0f;
    float y = 0.0f;
    int32_t lineStart = 0;
    // First character after the last space or tab of the line. While it equals lineStart, the line
    // offers no place to break.
    int32_t breakIndex = 0;
    // Pen position where the last run of spaces began, which is the width the line keeps if it
    // breaks there.
    float breakX = 0.0f;
    // Pen position just after the last break, which is how far a wrapped word must move left.
    float afterBreakX = 0.0f;
    // Width up to the last glyph or tab; spaces after it wait in pending, so trailing spaces do
    // not shift a centred or right-aligned line.
    float lineWidth = 0.0f;
    float widest = 0.0f;
    float pending = 0.0f;
    // Advances of the glyphs since the last break, which become the width of the next line if the
    // word is carried over.
    float word = 0.0f;
    auto place = [this](int32_t i, float px, float py)
    {
        for (size_t corner = 0; corner < 4; ++corner)
            m_Positions[static_cast<size_t>(i) * 4 + corner] = Vector2f(px, py);
    };

    // The extra step past the end acts as a line feed, so the last line is aligned and counted
    // like the others, and an empty text still has one line.
    for (int32_t i = 0; i <= length; ++i)
    {
        m_Cursors[static_cast<size_t>(i)] = Vector2f(x, y);
        const uint16_t c = i == length ? kLineFeed : m_Text.text[i];
        if (c == kLineFeed)
        {
            place(i, x, y);
            // The range includes the line feed itself, so the cursor at the end of the line moves
            // with it.
            AlignLine(lineStart, i, lineWidth);
            widest = std::max(widest, lineWidth);
            y += lineHeight;
            x = 0.0f;
            pending = 0.0f;
            lineWidth = 0.0f;
            // breakX, afterBreakX and word may keep old values here: with no break on the new line
            // the wrap step sets them itself, and a space or tab sets them otherwise.
            lineStart = breakIndex = i + 1;
        }
        else if (c == kSpace)
        {
            place(i, x, y);
            // Only the first space of a run records where the run starts; later ones find pending
            // above zero.
            if (pending == 0.0f)
                breakX = x;
            breakIndex = i + 1;
            const float advance = font.GetCharacterWidth(c, m_Size, m_Style);
            x += advance;
            pending += advance;
            word = 0.0f;
            afterBreakX = x;
        }
        else if (c == kTab)
        {
            if (pending == 0.0f)
                breakX = x;
            float stop = x;
            if (m_TabSize != 0.0f)
            {
                // The next stop lies strictly beyond the pen: with a tab size of 16, x = 20 goes
                // to 32, and so does x = 16.
                stop = m_TabSize * (std::floor(x / m_TabSize) + 1.0f);
            }
            if (wrap && stop > m_WrapWidth)
            {
                AlignLine(lineStart, i - 1, lineWidth);
                x = lineWidth = m_TabSize;
                widest = std::max(widest, m_TabSize);
                y += lineHeight;
                lineStart = breakIndex = i + 1;
                pending = 0.0f;
            }
            else
            {
                place(i, stop, y);
                // Unlike spaces, a tab counts towards the line width at once, even when nothing
                // follows it.
                x = lineWidth = afterBreakX = stop;
                pending = word = 0.0f;
                breakIndex = i + 1;
            }
        }
        else
        {
            Rectf vert;
            Rectf uv;
            font.GetCharacterRenderInfo(c, m_Size, m_Style, vert, uv);
            vert = Rectf(Snap(vert.x), Snap(vert.y), Snap(vert.width), Snap(vert.height));
            const float advance = Snap(font.GetCharacterWidth(c, m_Size, m_Style));
            float offset = 0.0f;
            if (kerning && i > 0 && font.GetPairKerning(m_Text.text[i - 1], c, offset))
                x += offset;

            const size_t first = static_cast<size_t>(i) * 4;
            // The quad is written before the wrap test because a wrap moves the characters up to
            // and including this one. Glyph metrics grow upwards and the layout downwards, hence
            // the subtraction of vert.y.
            m_Positions[first + 0] = Vector2f(x + vert.x, y - vert.y);
            m_Positions[first + 1] = Vector2f(x + vert.x + vert.width, y - vert.y);
            m_Positions[first + 2] = Vector2f(x + vert.x + vert.width, y - (vert.y + vert.height));
            m_Positions[first + 3] = Vector2f(x + vert.x, y - (vert.y + vert.height));
            uvs[first + 0] = Vector2f(uv.x, uv.y + uv.height);
            uvs[first + 1] = Vector2f(uv.x + uv.width, uv.y + uv.height);
            uvs[first + 2] = Vector2f(uv.x + uv.width, uv.y);
            uvs[first + 3] = Vector2f(uv.x, uv.y);
            for (const uint16_t corner : {1, 2, 0, 2, 3, 0})
                indices.push_back(static_cast<uint16_t>(first + corner));

            // Strictly greater, so a glyph that ends exactly on the wrap width stays on the line.
            if (wrap && x + advance > m_WrapWidth)
            {
                if (breakIndex == lineStart)
                {
                    // One word fills the line: it breaks before this glyph.
                    word = 0.0f;
                    breakIndex = i;
                    breakX = afterBreakX = x;
                }
                // The finished line is aligned by its width without the spaces before the break,
                // and only up to the character before breakIndex, since the rest is about to move
                // down.
                AlignLine(lineStart, breakIndex - 1, breakX);
                // With advances of 10, a space of 4 and a width of 100, "AAAAAAA BBBBB" crosses at
                // the third B, as 94 + 10 > 100. breakX is 70 and afterBreakX 74, so the three B's
                // move by (-74, 12) at a line height of 12, and the pen goes from 94 to 20.
                OffsetRange(breakIndex, i, -afterBreakX, lineHeight);
                widest = std::max(widest, lineWidth);
                lineStart = breakIndex;
                x -= afterBreakX;
                y += lineHeight;
                pending = 0.0f;
                lineWidth = word;
                afterBreakX = 0.0f;
            }
            x += advance;
            // Spaces join the line width only now that a glyph follows them.
            lineWidth += pending + advance;
            word += advance;
            pending = 0.0f;
        }
    }

    // The half is rounded before it is negated, so a width of 31 gives -16 here, while AlignLine
    // moves the characters by -15.
    const float columnX[3] = {0.0f, -Snap(widest / 2.0f), -Snap(widest)};
    // y has grown by one line height per line, the closing one included, so "A" followed by a line
    // feed is two lines high.
    m_TextRect = Rectf(columnX[Column()], 0.0f, Snap(widest), y);

    // Cursors and rectangle are complete at this point, so measuring works for an entry that got
    // no mesh.
    if (m_Mesh == nullptr)
        return;
    std::vector<Vector3f> vertices(m_Positions.size());
    for (size_t i = 0; i < m_Positions.size(); ++i)
        vertices[i] = Vector3f(m_Positions[i].x, m_Positions[i].y, 0.0f);
    m_Mesh->SetVertices(vertices.data(), static_cast<int>(vertices.size()));
    m_Mesh->SetUV(uvs.data(), static_cast<int>(uvs.size()));
    m_Mesh->SetIndicesWithFlags(indices.data(), static_cast<uint32_t>(indices.size()), 0, MeshIndexFlag::kSource16Bit);
    m_Mesh->SetChannelsDirty(true, false);
}

// [SECTION] Placing

Vector2f TextMeshGenerator2::GetTextOffset(const Rectf& rect) const
{
    // Picks the rectangle's left edge, centre or right edge, matching the column that layout put
    // at x = 0. A block taller than the rectangle sticks out evenly in the middle row and above
    // the top in the bottom row.
    const float columnX[3] = {Snap(rect.x), Snap(rect.x + rect.width / 2.0f), Snap(rect.x + rect.width)};
    const float height = m_TextRect.height;
    const float rowY[3] = {Snap(rect.y), Snap((rect.y + rect.y + rect.height - height) / 2.0f),
                           Snap(rect.y + rect.height - height)};
    return Vector2f(columnX[Column()], rowY[Row()]);
}

Vector2f TextMeshGenerator2::GetCursorPosition(const Rectf& rect, int32_t index) const
{
    if (m_Cursors.empty())
        return GetTextOffset(rect);
    index = std::clamp(index, 0, static_cast<int32_t>(m_Cursors.size()) - 1);
    return m_Cursors[static_cast<size_t>(index)] + GetTextOffset(rect);
}

// Tells the binary search where the point lies: -1 for after this cursor, 1 for before it, 0 when
// this cursor is the nearest. A cursor owns the strip up to the midpoints towards its neighbours,
// within its own line's height.
int32_t TextMeshGenerator2::CompareCursor(int32_t index, const Vector2f& point, float lineHeight) const
{
    const Vector2f& position = m_Cursors[static_cast<size_t>(index)];
    if (point.y - lineHeight >= position.y)
        return -1;
    if (point.y < position.y)
        return 1;
    const int32_t last = static_cast<int32_t>(m_Cursors.size()) - 1;
    const Vector2f& next = m_Cursors[static_cast<size_t>(index == last ? index : index + 1)];
    // A neighbour on another line is replaced by a far-away x, so the last cursor of a line also
    // takes points well to the right of it.
    const float nextX = next.y == position.y ? next.x : 10000.0f;
    if (point.x > (position.x + nextX) / 2.0f)
        return -1;
    const Vector2f& previous = m_Cursors[static_cast<size_t>(index == 0 ? 0 : index - 1)];
    const float previousX = previous.y == position.y ? previous.x : -10000.0f;
    if (point.x < (position.x + previousX) / 2.0f)
        return 1;
    return 0;
}

// Relies on the cursors running in reading order, by line and then by x.
int32_t TextMeshGenerator2::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    if (m_Cursors.empty())
        return 0;
    const Vector2f local = point - GetTextOffset(rect);
    int32_t low = 0;
    int32_t high = static_cast<int32_t>(m_Cursors.size()) - 1;
    while (low <= high)
    {
        const int32_t middle = (low + high) / 2;
        const int32_t order = CompareCursor(middle, local, m_LineHeight);
        if (order == 0)
            return middle;
        if (order > 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    // The end cursors are their own neighbours, so points beyond them never compare equal. Left of
    // the first, high ends at -1 and becomes 0; right of the last, it stays on the last index.
    return std::max(high, 0);
}

void TextMeshGenerator2::Render(const ChannelAssigns& channels)
{
    // Drawing counts as use, so an entry that is drawn without a new lookup also stays alive.
    m_LastUsedFrame = CurrentFrame();
    if (m_Mesh != nullptr)
        DrawMeshSubset(channels, *m_Mesh, 0);
}

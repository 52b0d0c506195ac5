#pragma once
// TextMeshGenerator: lays a text out with a font into textured quads for 3D text and screen text: one quad per
// visible character, each line aligned inside the widest one, the block placed by its anchor around the origin,
// tab stops, pair kerning and, on request, positions rounded to whole units. It writes into buffers the caller
// provides: room for 4 vertices and 6 indices per code unit of the text.
//
// Whitespace and line feeds take 4 vertices each but no indices; their texture coordinates are zero. Anchors
// outside 0..8 and alignments outside 0..2 (scripts may pass anything) act as 0. Texts are cut to kMaxLength code
// units so that every vertex stays reachable by a 16-bit index.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class Font;

struct TextVertex
{
    Vector3f position;
    Vector2f uv;
};
static_assert(sizeof(TextVertex) == 20, "a text vertex is five floats");

struct TextMeshSettings
{
    float offsetZ = 0.0f;
    /// 0 left, 1 centre, 2 right: where each line sits inside the widest.
    int16_t alignment = 0;
    /// 0..8: upper, middle, lower row of left, centre, right columns.
    int16_t anchor = 0;
    float characterSize = 1.0f;
    float lineSpacing = 0.0f;
    /// Distance between tab stops in output units.
    float tabSize = 0.0f;
    /// Snap positions to whole units; grid fonts never snap.
    bool pixelCorrection = false;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
};

struct TextMeshResult
{
    int32_t vertexCount = 0;
    int32_t indexCount = 0;
    AABB bounds;
};

class TextMeshGenerator
{
public:
    /// 4 vertices per code unit must stay below 65536: a mesh holds at most 65535 vertices.
    static constexpr int32_t kMaxLength = 16383;
    /// Drawn straight from 16-bit indices, 65536 vertices are reachable: indices 0..65535.
    static constexpr int32_t kMaxIndexedLength = 65536 / 4;

    TextMeshSettings settings;

    /// Null means the built-in font.
    void SetFont(Font* font) { m_Font = font; }
    /// The font set, else the built-in one (null when even that cannot be loaded).
    Font* GetFont() const;
    /// From UTF-8; a text that does not convert is empty.
    void SetText(const std::string& text);
    /// Cut to maxLength code units.
    void SetText(std::vector<uint16_t> units, int32_t maxLength = kMaxLength);
    const std::vector<uint16_t>& GetText() const { return m_Text; }

    float GetLineHeight() const;
    float GetNextTabStop(float x) const;
    /// The width of the line that starts at `start`, trailing whitespace left out; `next` is where the next
    /// line starts.
    float GetLineWidth(size_t start, size_t& next) const;

    /// Fills the buffers (room for 4 vertices and 6 indices per code unit).
    TextMeshResult Generate(TextVertex* vertices, uint16_t* indices) const;

private:
    int16_t Anchor() const;
    int16_t Alignment() const;

    Font* m_Font = nullptr;
    std::vector<uint16_t> m_Text;
};

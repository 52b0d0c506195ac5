#include "Tools/ContentBuilder/PrimitiveMeshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    uint32_t AddVertex(PrimitiveGeometry& geometry, const Vector3f& position, const Vector3f& normal,
                       const Vector2f& uv)
    {
        geometry.positions.push_back(position);
        geometry.normals.push_back(normal);
        geometry.uv.push_back(uv);
        return static_cast<uint32_t>(geometry.positions.size() - 1);
    }

    /// A flat four-cornered face: corners in order around it, wound to face `normal` whichever way they run.
    void AddFlatQuad(PrimitiveGeometry& geometry, const Vector3f (&corners)[4], const Vector3f& normal)
    {
        static constexpr Vector2f kCornerUV[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        uint32_t index[4];
        for (int k = 0; k < 4; ++k)
            index[k] = AddVertex(geometry, corners[k], normal, kCornerUV[k]);
        const bool frontAsGiven = Dot(Cross(corners[1] - corners[0], corners[2] - corners[0]), normal) > 0.0f;
        if (!frontAsGiven)
            std::swap(index[1], index[3]);
        geometry.indices.insert(geometry.indices.end(), {index[0], index[1], index[2], index[0], index[2], index[3]});
    }

    /// Rows of vertices from top to bottom, `columns` + 1 each (the seam column repeated for its uv), joined into
    /// quads. Seen from outside, a column step runs towards +phi and a row step downwards, which makes (a, b, c)
    /// and (a, c, d) clockwise fronts. Triangles that collapse at a pole are left out.
    void JoinRows(PrimitiveGeometry& geometry, uint32_t first, int rows, int columns)
    {
        const uint32_t stride = static_cast<uint32_t>(columns) + 1;
        for (int row = 0; row + 1 < rows; ++row)
        {
            for (int column = 0; column < columns; ++column)
            {
                const uint32_t a = first + static_cast<uint32_t>(row) * stride + static_cast<uint32_t>(column);
                const uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
                const auto& p = geometry.positions;
                if (!(p[a] == p[b]))
                    geometry.indices.insert(geometry.indices.end(), {a, b, c});
                if (!(p[c] == p[d]))
                    geometry.indices.insert(geometry.indices.end(), {a, c, d});
            }
        }
    }

    /// A ring of the surface of revolution around y: `radius` from the axis at height `y`, with `normal`'s
    /// (horizontal length, y) as the outward normal's shape.
    void AddRing(PrimitiveGeometry& geometry, int columns, float radius, float y, float normalOut, float normalY,
                 float v)
    {
        for (int column = 0; column <= columns; ++column)
        {
            const float phi =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(column) / static_cast<float>(columns);
            const float c = column == columns ? 1.0f : std::cos(phi);
            const float s = column == columns ? 0.0f : std::sin(phi);
            AddVertex(geometry, Vector3f(radius * c, y, radius * s), Vector3f(normalOut * c, normalY, normalOut * s),
                      Vector2f(static_cast<float>(column) / static_cast<float>(columns), v));
        }
    }

    /// A flat cap at height `y` facing +y (`up`) or -y: a centre and a ring, as a fan.
    void AddCap(PrimitiveGeometry& geometry, float radius, float y, int segments, bool up)
    {
        const Vector3f normal(0, up ? 1.0f : -1.0f, 0);
        const uint32_t centre = AddVertex(geometry, Vector3f(0, y, 0), normal, Vector2f(0.5f, 0.5f));
        for (int column = 0; column < segments; ++column)
        {
            const float phi =
                2.0f * std::numbers::pi_v<float> * static_cast<float>(column) / static_cast<float>(segments);
            AddVertex(geometry, Vector3f(radius * std::cos(phi), y, radius * std::sin(phi)), normal,
                      Vector2f(0.5f + 0.5f * std::cos(phi), 0.5f + 0.5f * std::sin(phi)));
        }
        for (int column = 0; column < segments; ++column)
        {
            const uint32_t here = centre + 1 + static_cast<uint32_t>(column);
            const uint32_t next = centre + 1 + static_cast<uint32_t>((column + 1) % segments);
            if (up)
                geometry.indices.insert(geometry.indices.end(), {centre, next, here});
            else
                geometry.indices.insert(geometry.indices.end(), {centre, here, next});
        }
    }

    /// Sphere rows from the north pole (row 0) to the south pole (row `rings`), shifted up by `shift` above the
    /// equator and down by it below; a capsule repeats the equator row on both sides of its straight part.
    void AddRoundRows(PrimitiveGeometry& geometry, float radius, int segments, int rings, float shift,
                      float totalHeight)
    {
        const uint32_t first = static_cast<uint32_t>(geometry.positions.size());
        int rows = 0;
        for (int ring = 0; ring <= rings; ++ring)
        {
            const float theta = std::numbers::pi_v<float> * static_cast<float>(ring) / static_cast<float>(rings);
            const float out = ring == 0 || ring == rings ? 0.0f : std::sin(theta);
            const float up = std::cos(theta);
            const bool equator = shift > 0.0f && 2 * ring == rings;
            const int copies = equator ? 2 : 1;
            for (int copy = 0; copy < copies; ++copy)
            {
                const bool upper = equator ? copy == 0 : 2 * ring < rings;
                const float y = radius * up + (shift > 0.0f ? (upper ? shift : -shift) : 0.0f);
                AddRing(geometry, segments, radius * out, y, out, up, 0.5f + y / totalHeight);
                ++rows;
            }
        }
        JoinRows(geometry, first, rows, segments);
    }
} // namespace

PrimitiveGeometry MakeBox(const Vector3f& size)
{
    PrimitiveGeometry geometry;
    const Vector3f h = size * 0.5f;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f normal(0, 0, 0);
            normal[axis] = sign;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vector3f corners[4];
            static constexpr float kSteps[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int k = 0; k < 4; ++k)
            {
                corners[k][axis] = sign * h[axis];
                corners[k][u] = kSteps[k][0] * h[u];
                corners[k][v] = kSteps[k][1] * h[v];
            }
            AddFlatQuad(geometry, corners, normal);
        }
    }
    return geometry;
}

PrimitiveGeometry MakeQuad(float width, float height)
{
    PrimitiveGeometry geometry;
    const float x = width * 0.5f, y = height * 0.5f;
    const Vector3f corners[4] = {{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}};
    AddFlatQuad(geometry, corners, Vector3f(0, 0, -1));
    return geometry;
}

PrimitiveGeometry MakePlane(float width, float depth, int cellsX, int cellsZ)
{
    PrimitiveGeometry geometry;
    const Vector3f up(0, 1, 0);
    for (int z = 0; z <= cellsZ; ++z)
    {
        for (int x = 0; x <= cellsX; ++x)
        {
            const float u = static_cast<float>(x) / static_cast<float>(cellsX);
            const float v = static_cast<float>(z) / static_cast<float>(cellsZ);
            AddVertex(geometry, Vector3f((u - 0.5f) * width, 0, (v - 0.5f) * depth), up, Vector2f(u, v));
        }
    }
    const uint32_t stride = static_cast<uint32_t>(cellsX) + 1;
    for (uint32_t z = 0; z < static_cast<uint32_t>(cellsZ); ++z)
    {
        for (uint32_t x = 0; x < static_cast<uint32_t>(cellsX); ++x)
        {
            // Seen from above (+y) with x to the right, +z runs away from the viewer: (a, d, c) is clockwise.
            const uint32_t a = z * stride + x, b = a + 1, c = a + stride + 1, d = a + stride;
            geometry.indices.insert(geometry.indices.end(), {a, d, c, a, c, b});
        }
    }
    return geometry;
}

PrimitiveGeometry MakeCylinder(float radius, float height, int segments)
{
    PrimitiveGeometry geometry;
    const float top = height * 0.5f;
    AddRing(geometry, segments, radius, top, 1.0f, 0.0f, 1.0f);
    AddRing(geometry, segments, radius, -top, 1.0f, 0.0f, 0.0f);
    JoinRows(geometry, 0, 2, segments);
    AddCap(geometry, radius, top, segments, true);
    AddCap(geometry, radius, -top, segments, false);
    return geometry;
}

PrimitiveGeometry MakeSphere(float radius, int segments, int rings)
{
    PrimitiveGeometry geometry;
    AddRoundRows(geometry, radius, segments, rings, 0.0f, 2.0f * radius);
    return geometry;
}

PrimitiveGeometry MakeCapsule(float radius, float height, int segments, int rings)
{
    PrimitiveGeometry geometry;
    const float straight = std::max(height - 2.0f * radius, 0.0f);
    // An odd ring count has no equator row to repeat; the hemispheres need one.
    const int evenRings = rings + (rings % 2);
    AddRoundRows(geometry, radius, segments, evenRings, straight * 0.5f, straight + 2.0f * radius);
    return geometry;
}

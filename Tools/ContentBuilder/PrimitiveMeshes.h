#pragma once
// The shapes the mesh importer makes without a file: box, quad, plane grid, cylinder, sphere and capsule, centred
// on the origin. Every triangle's front is clockwise seen from outside (the engine's rule: (p1 - p0) x (p2 - p0)
// points outwards), and each vertex has the shape's outward normal and a uv in 0..1.

#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <vector>

struct PrimitiveGeometry
{
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<uint32_t> indices;
};

/// An axis-aligned box of the given side lengths, four vertices a face.
PrimitiveGeometry MakeBox(const Vector3f& size);
/// A rectangle in the xy plane facing -z (towards a camera that looks along +z).
PrimitiveGeometry MakeQuad(float width, float height);
/// A grid in the xz plane facing +y, `cellsX` by `cellsZ` cells.
PrimitiveGeometry MakePlane(float width, float depth, int cellsX, int cellsZ);
/// A cylinder along y with flat caps; the side and each cap have their own vertices.
PrimitiveGeometry MakeCylinder(float radius, float height, int segments);
/// A sphere of `segments` around y and `rings` from pole to pole.
PrimitiveGeometry MakeSphere(float radius, int segments, int rings);
/// A capsule along y: `height` end to end (at least twice the radius), hemispheres of `rings` / 2 rings each.
PrimitiveGeometry MakeCapsule(float radius, float height, int segments, int rings);

/*
 * Fills the mesh of one terrain patch in two independent halves. UpdatePatchMesh samples the
 * heightmap into positions, normals and texture coordinates, reading across tile borders for the
 * normals, and UpdatePatchIndices installs the index list of an edge mask. They are separate so
 * that a change of mask leaves the vertices alone. Both rely on the same 17 * i + j vertex order.
 */
#include "Runtime/Terrain/TerrainPatchMesh.h"

#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainIndexGenerator.h"

#include <array>
#include <cmath>

namespace
{
    /// The height in world units of a sample that may lie one step past the border: read from the neighbour
    /// there (tiles share their border samples), else clamped to the tile.
    float HeightAcrossBorder(const Heightmap& heightmap, const HeightmapNeighbors& neighbors, int32_t sx, int32_t sz)
    {
        const int32_t last = heightmap.GetWidth() - 1;
        const int32_t lastZ = heightmap.GetHeight() - 1;
        const Heightmap* source = &heightmap;
        if (sx < 0 && neighbors.left != nullptr && neighbors.left->GetWidth() == heightmap.GetWidth())
        {
            source = neighbors.left;
            // The border column is shared, so the shift is by the last index, not the width. With
            // 33 samples, -1 becomes 31 in the left tile and 33 becomes 1 in the right one. The
            // widths must match for this shift to line up.
            sx += last;
        }
        else if (sx > last && neighbors.right != nullptr && neighbors.right->GetWidth() == heightmap.GetWidth())
        {
            source = neighbors.right;
            sx -= last;
        }
        else if (sz < 0 && neighbors.bottom != nullptr && neighbors.bottom->GetHeight() == heightmap.GetHeight())
        {
            source = neighbors.bottom;
            sz += lastZ;
        }
        else if (sz > lastZ && neighbors.top != nullptr && neighbors.top->GetHeight() == heightmap.GetHeight())
        {
            source = neighbors.top;
            sz -= lastZ;
        }
        // GetHeight clamps what is still outside (a corner, or no neighbour).
        return source->GetHeight(sx, sz);
    }
} // namespace

void UpdatePatchMesh(const Heightmap& heightmap, Mesh& mesh, int32_t x, int32_t y, int32_t level,
                     const HeightmapNeighbors& neighbors)
{
    std::array<Vector3f, kTerrainPatchVertexCount> positions;
    std::array<Vector3f, kTerrainPatchVertexCount> normals;
    std::array<Vector2f, kTerrainPatchVertexCount> uvs;
    const Vector3f scale = heightmap.GetScale();
    const float invWidth = heightmap.GetWidth() > 1 ? 1.0f / (heightmap.GetWidth() - 1) : 0.0f;
    const float invHeight = heightmap.GetHeight() > 1 ? 1.0f / (heightmap.GetHeight() - 1) : 0.0f;
    const int32_t step = 1 << level;
    for (int32_t i = 0; i < kTerrainPatchSide; ++i)
        for (int32_t j = 0; j < kTerrainPatchSide; ++j)
        {
            // Neighbouring patches share their border samples: at level 2, patch 1 runs from
            // sample 64 to 128 in steps of 4.
            const int32_t sx = (16 * x + i) * step;
            const int32_t sz = (16 * y + j) * step;
            float h[3][3];
            for (int32_t dx = -1; dx <= 1; ++dx)
                for (int32_t dz = -1; dz <= 1; ++dz)
                    h[dx + 1][dz + 1] = HeightAcrossBorder(heightmap, neighbors, sx + dx, sz + dz);
            // The differences always span one sample each way, whatever the level, so a sample
            // keeps its normal when patches change level. Heights rising by 1 per sample along x
            // give gx = 4 - (-4) = 8.
            const float gx = (h[2][0] + 2.0f * h[2][1] + h[2][2]) - (h[0][0] + 2.0f * h[0][1] + h[0][2]);
            const float gz = (h[0][2] + 2.0f * h[1][2] + h[2][2]) - (h[0][0] + 2.0f * h[1][0] + h[2][0]);
            Vector3f n(scale.x != 0.0f ? -gx / scale.x : 0.0f, 5.0f, scale.z != 0.0f ? -gz / scale.z : 0.0f);
            // With y fixed at 5 the length is at least 5, so the division below never meets zero.
            const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
            n = Vector3f(n.x / length, n.y / length, n.z / length);
            const int32_t v = i * kTerrainPatchSide + j;
            positions[v] = Vector3f(sx * scale.x, h[1][1], sz * scale.z);
            normals[v] = n;
            uvs[v] = Vector2f(sx * invWidth, sz * invHeight);
        }
    mesh.SetVertices(positions.data(), kTerrainPatchVertexCount);
    mesh.SetNormals(normals.data(), kTerrainPatchVertexCount);
    mesh.SetUV(uvs.data(), kTerrainPatchVertexCount);
    mesh.SetChannelsDirty(true, false);
}

void UpdatePatchIndices(Mesh& mesh, int32_t edgeMask)
{
    const TerrainPatchIndices indices = GetTerrainPatchIndices(edgeMask);
    // The bounds are left to the caller, which knows them from the heightmap. The strip flag must
    // follow the entry, since the same indices mean other triangles when read as a list.
    uint32_t flags = MeshIndexFlag::kSource16Bit | MeshIndexFlag::kDontComputeBounds;
    if (indices.strip)
        flags |= MeshIndexFlag::kStrip;
    mesh.SetIndicesWithFlags(indices.indices, static_cast<uint32_t>(indices.count), 0, flags);
}

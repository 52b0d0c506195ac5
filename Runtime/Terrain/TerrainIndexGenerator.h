#pragma once
// The 16 index lists a terrain patch (17 x 17 vertices, vertex (i, j) numbered 17 * i + j, i along x and j along
// z) is drawn with, one per edge mask. Bit 0 is the left edge (i = 0), bit 1 the right (i = 16), bit 2 the top
// (j = 16), bit 3 the bottom (j = 0); a set bit draws that side at full resolution, a clear one skips its odd
// vertices so that it meets a neighbour one level coarser without a crack.
//
// The strips are built on first request and shared by every patch of every terrain until process exit. Main
// thread only.

#include <cstdint>
#include <vector>

/// Vertices a patch has along one side.
constexpr int kTerrainPatchSide = 17;
constexpr int kTerrainPatchVertexCount = kTerrainPatchSide * kTerrainPatchSide;

/// The triangle list of the mask's low 4 bits: stitched edges, then corners, then the inner quads, every triangle
/// wound like the inner ones.
std::vector<uint32_t> BuildTerrainPatchIndices(int edgeMask);

/// The indices of the mask's low 4 bits and their count; `strip` tells whether they form one triangle strip (the
/// usual case) or, when the strip builder could not make one strip of the list, the plain triangle list.
struct TerrainPatchIndices
{
    const uint16_t* indices;
    int count;
    bool strip;
};
TerrainPatchIndices GetTerrainPatchIndices(int edgeMask);

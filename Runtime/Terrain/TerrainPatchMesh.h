#pragma once
// Filling a terrain patch's mesh from a heightmap: the 17 x 17 vertices of patch (x, y) at a level (every
// 2^level-th sample), and the index list of an edge mask (TerrainIndexGenerator.h).

#include <cstdint>

class Heightmap;
class Mesh;

/// The heightmaps of the adjoining tiles, each null for none; samples past the tile's border are read there.
struct HeightmapNeighbors
{
    const Heightmap* left = nullptr;
    const Heightmap* right = nullptr;
    const Heightmap* bottom = nullptr;
    const Heightmap* top = nullptr;
};

/// 289 vertices relative to the tile: positions, normals from the 3 x 3 heights around each sample, and one
/// texture coordinate, the sample's place in the heightmap as 0..1.
void UpdatePatchMesh(const Heightmap& heightmap, Mesh& mesh, int32_t x, int32_t y, int32_t level,
                     const HeightmapNeighbors& neighbors);
/// Sub-mesh 0 becomes the shared indices of the mask.
void UpdatePatchIndices(Mesh& mesh, int32_t edgeMask);

#pragma once
// Two-dimensional gradient noise: improved Perlin noise in the plane z = 0, on the absolute values of the
// coordinates, so it is mirrored about both axes and repeats every 256 units.

/// About -0.69 to 0.79; 0 at every lattice point.
float PerlinNoise2D(float x, float y);

/// PerlinNoise2D moved and scaled towards 0..1: (noise + 0.69) / 1.483.
float PerlinNoiseNormalized(float x, float y);

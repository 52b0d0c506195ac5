/*
 * Computes gradient noise by hashing the four corners of the lattice cell around a point through a
 * permutation table. Each hash selects a gradient, whose value at the point's offset from that
 * corner is then blended with the others using smooth weights. The table is built at compile time
 * and never changes, so calls share no mutable state.
 */
#include "Runtime/Math/PerlinNoise.h"

#include <cmath>
#include <cstdint>

namespace
{
    // The reference permutation of 0..255, twice in a row so that indices up to 511 need no wrapping.
    constexpr uint8_t kPermutationOnce[256] = {
        151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
        8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
        117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
        71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
        55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
        18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
        124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
        28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
        129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
        242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
        181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
        67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

    struct Permutation
    {
        uint8_t p[512];
        constexpr Permutation() : p{}
        {
            for (int i = 0; i < 512; ++i)
                p[i] = kPermutationOnce[i & 255];
        }
    };
    constexpr Permutation kPermutation;

    // The curve runs from 0 to 1 with zero slope at both ends, so neighbouring cells join
    // smoothly. Fade(0.5) is 0.5 and Fade(0.25) is 0.103515625.
    float Fade(float t)
    {
        return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
    }

    float Lerp(float t, float a, float b)
    {
        return a + t * (b - a);
    }

    // The low four bits of the hash choose which offsets are used and their signs. A hash of 6
    // gives just x, while 12 gives y + x.
    float Gradient(int hash, float x, float y)
    {
        const int k = hash & 15;
        const float a = k < 8 ? x : y;
        const float b = k < 4 ? y : (k == 12 || k == 14 ? x : 0.0f);
        return ((k & 1) != 0 ? -a : a) + ((k & 2) != 0 ? -b : b);
    }

    // The lattice cell of a non-negative coordinate, modulo 256. Every float from 2^32 up is a multiple of 256, so
    // its cell is 0; NaN and infinity get cell 0 too (their fraction is NaN, which the noise passes on).
    int LatticeCell(float a)
    {
        if (!(a < 4294967296.0f))
            return 0;
        // The range check above is needed because converting a float of 2^32 or more to uint32_t
        // is undefined. A coordinate of 300.7 gives 300 & 255 = 44.
        return static_cast<int>(static_cast<uint32_t>(a) & 255u);
    }
} // namespace

float PerlinNoise2D(float x, float y)
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const int X = LatticeCell(ax);
    const int Y = LatticeCell(ay);
    const float fx = ax - std::floor(ax);
    const float fy = ay - std::floor(ay);
    const float u = Fade(fx);
    const float v = Fade(fy);

    const uint8_t* p = kPermutation.p;
    // The largest index is 255 + 255 + 1 = 511, the last table entry. In cell 255, p[X + 1] reads
    // p[256], which repeats p[0] and makes the noise wrap.
    const int A = p[X] + Y;
    const int B = p[X + 1] + Y;
    const float c00 = Gradient(p[p[A]], fx, fy);
    const float c10 = Gradient(p[p[B]], fx - 1.0f, fy);
    const float c01 = Gradient(p[p[A + 1]], fx, fy - 1.0f);
    const float c11 = Gradient(p[p[B + 1]], fx - 1.0f, fy - 1.0f);
    // Blends along x on both edges of the cell, then along y between the two results.
    return Lerp(v, Lerp(u, c00, c10), Lerp(u, c01, c11));
}

float PerlinNoiseNormalized(float x, float y)
{
    // Maps -0.69 to 0 and 0.793 to 1 without clamping.
    return (PerlinNoise2D(x, y) + 0.69f) / 1.483f;
}

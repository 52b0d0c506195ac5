#pragma once
// The hot 4x4 matrix routines of the graphics device, on raw column-major 16-float matrices.
//
// The routine names are the same on every platform: the _NEON form is the one callers use and runs on the
// processor's vector unit (SSE on x86-64), the _VFP form is its scalar twin. Both give identical results: the
// product sums column k of a times element (k, j) of b in the order k = 0, 1, 2, 3, with no fused multiply-add.
// Every routine reads all of its inputs before it writes the matching output, so out may be a or b.
// Skinning and strided vertex transforms, built on the same rules, are in SkinningRoutines.h and
// VertexTransformRoutines.h.

#include <cstddef>

#if defined(__SSE2__)
#define FENRA_MATH_SSE 1
#else
#define FENRA_MATH_SSE 0
#endif

/// Copies the 64 bytes of source into destination.
void CopyMatrix_NEON(const float* source, float* destination);

/// destination = the transpose of source.
void TransposeMatrix4x4_NEON(const float* source, float* destination);

/// out = a * b (b applied first).
void MultiplyMatrices4x4_NEON(const float* a, const float* b, float* out);
void MultiplyMatrices4x4_VFP(const float* a, const float* b, float* out);

/// out[i] = a[i] * b[i] for the count (at least 1) matrices of 16 floats each.
void MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, size_t count);
void MultiplyMatrixArray4x4_VFP(const float* a, const float* b, float* out, size_t count);
/// out[i] = base * (a[i] * b[i]). Skinning builds its bone palette with it: the renderer's world-to-local matrix
/// as base, the bones' world matrices as a and the bind poses as b.
void MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, size_t count);

/// The two forms of the general inverse behind InvertMatrix4x4_Full (Matrix4x4.h), which uses the vector form
/// where there is one. Same contract: false, with out all zeros, when a pivot is exactly 0.
bool InvertMatrix4x4_FullScalar(const float* m, float* out);
#if FENRA_MATH_SSE
bool InvertMatrix4x4_FullSSE(const float* m, float* out);
#endif

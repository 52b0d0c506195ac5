#pragma once
// The hot 4x4 matrix routines of the graphics device, on raw column-major 16-float matrices.
//
// The routine names are the same on every platform: the _NEON form is the one callers use and runs on the
// processor's vector unit (SSE on x86-64), the _VFP form is its scalar twin. Both give identical results: the
// product sums column k of a times element (k, j) of b in the order k = 0, 1, 2, 3, with no fused multiply-add.
// Every routine reads all of its inputs before it writes the matching output, so out may be a or b.

#if defined(__SSE2__)
#define FENRA_MATH_SSE 1
#else
#define FENRA_MATH_SSE 0
#endif

/// Copies the 64 bytes of source into destination.
void CopyMatrix_NEON(const float* source, float* destination);

/// out = a * b (b applied first).
void MultiplyMatrices4x4_NEON(const float* a, const float* b, float* out);
void MultiplyMatrices4x4_VFP(const float* a, const float* b, float* out);

/// The two forms of the general inverse behind InvertMatrix4x4_Full (Matrix4x4.h), which uses the vector form
/// where there is one. Same contract: false, with out all zeros, when a pivot is exactly 0.
bool InvertMatrix4x4_FullScalar(const float* m, float* out);
#if FENRA_MATH_SSE
bool InvertMatrix4x4_FullSSE(const float* m, float* out);
#endif

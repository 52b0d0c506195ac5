#pragma once
// Transforming a strided vertex stream by one matrix into packed output records.
//
// s_TransformVertices_Strided_<form>_<k>: the input positions (3 floats) start at `source` and step by `stride`
// bytes until `sourceEnd`; the normal (3 floats) sits right behind each position; the k copied 32-bit words
// (0 to 5) start at `copySource` and the tangent (4 floats) at `tangentSource`, both stepping by the same stride.
// Each vertex writes one packed record: the transformed position; for XYZN and XYZNT the normal times the upper
// 3x3; the k words unchanged; for XYZNT the tangent's xyz times the upper 3x3 and its w as it was. Record size
// 12 + 12 (normal) + 4 k + 16 (tangent). Nothing is renormalised.
//
// Every routine takes the same arguments, so all 18 vector forms sit in one table; `copySource` is not read when
// k is 0 and `tangentSource` only by XYZNT. The _NEON form is the vector one (SSE on x86-64), the _VFP form its
// scalar twin with the same results; inputs and outputs need 4-byte alignment only.

#include "Runtime/Math/Matrix4x4.h"

using TransformVerticesStridedFunc = void (*)(const void* source, const void* sourceEnd, const void* copySource,
                                              const Matrix4x4f* matrix, void* destination, int stride,
                                              const void* tangentSource);

// clang-format off
#define FENRA_TRANSFORM_ROUTINE(name)                                                                                  \
    void name##_NEON(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix,      \
                     void* destination, int stride, const void* tangentSource = nullptr);                              \
    void name##_VFP(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix,       \
                    void* destination, int stride, const void* tangentSource = nullptr);
#define FENRA_TRANSFORM_ROUTINES(form)                                                                                 \
    FENRA_TRANSFORM_ROUTINE(s_TransformVertices_Strided_##form##_0)                                                    \
    FENRA_TRANSFORM_ROUTINE(s_TransformVertices_Strided_##form##_1)                                                    \
    FENRA_TRANSFORM_ROUTINE(s_TransformVertices_Strided_##form##_2)                                                    \
    FENRA_TRANSFORM_ROUTINE(s_TransformVertices_Strided_##form##_3)                                                    \
    FENRA_TRANSFORM_ROUTINE(s_TransformVertices_Strided_##form##_4)                                                    \
    FENRA_TRANSFORM_ROUTINE(s_TransformVertices_Strided_##form##_5)
// clang-format on

FENRA_TRANSFORM_ROUTINES(XYZ)
FENRA_TRANSFORM_ROUTINES(XYZN)
FENRA_TRANSFORM_ROUTINES(XYZNT)

#undef FENRA_TRANSFORM_ROUTINES
#undef FENRA_TRANSFORM_ROUTINE

/// The vertex layouts of the strided routines, in table order.
enum class StridedVertexForm : int
{
    XYZ = 0,
    XYZN = 1,
    XYZNT = 2,
};

/// The 18 _NEON routines: XYZ_0 to XYZ_5, XYZN_0 to XYZN_5, XYZNT_0 to XYZNT_5; index form x 6 + k.
extern const TransformVerticesStridedFunc gTransformVerticesStrided_NEON[18];

/*
 * Generates the strided transform routines, a vector and a scalar one for each vertex form and
 * word count, from two function templates and a pair of macros. Each generated function forwards
 * its arguments to TransformScalar or TransformSSE, with the normal flag, tangent flag and word
 * count fixed as template arguments, so no vertex pays for a layout test at run time. The
 * templates supply a lambda that handles one vertex, and ForEachVertex moves the stream pointers
 * and calls it. OutputRecord gives both templates the same packed layout, and the vector routines
 * are collected in a table at the end.
 */
#include "Runtime/Math/VertexTransformRoutines.h"

#include "Runtime/Math/MatrixRoutines.h"
#include "Runtime/Math/VertexRoutinesInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if FENRA_MATH_SSE
#include <xmmintrin.h>
#endif

// Both forms add x, y, z and then the translation in that order, with no fused multiply-add, so they agree bit for
// bit. Everything a vertex needs is read before its record is written.

namespace
{
    // Byte layout of one packed output record: position, optional normal, copied words, optional
    // tangent. With normals, tangents and 5 words the copy starts at 24, the tangent at 24 + 20 =
    // 44, and the record is 60 bytes. Both transform templates take their offsets from here, so a
    // layout change reaches both.
    template <bool Normals, bool Tangents, int CopyWords> struct OutputRecord
    {
        static constexpr size_t kCopyOffset = Normals ? 24 : 12;
        static constexpr size_t kTangentOffset = kCopyOffset + 4 * CopyWords;
        static constexpr size_t kBytes = kTangentOffset + (Tangents ? 16 : 0);
    };

    using VertexRoutines::LoadFloat;
    using VertexRoutines::StoreFloat;

    /// Calls transformVertex(position, copied words, tangent, output record) for each vertex until the position
    /// reaches sourceEnd. The copied-word and tangent streams are stepped only when the form reads them: callers
    /// may pass null for the others.
    template <size_t RecordBytes, int CopyWords, bool Tangents, typename TransformVertex>
    inline void ForEachVertex(const void* source, const void* sourceEnd, const void* copySource, void* destination,
                              int stride, const void* tangentSource, TransformVertex transformVertex)
    {
        const uint8_t* in = static_cast<const uint8_t*>(source);
        const uint8_t* end = static_cast<const uint8_t*>(sourceEnd);
        const uint8_t* copy = static_cast<const uint8_t*>(copySource);
        const uint8_t* tangent = static_cast<const uint8_t*>(tangentSource);
        uint8_t* out = static_cast<uint8_t*>(destination);
        // A zero stride would never bring the position to sourceEnd and a negative one would move
        // away from it, so neither writes anything.
        if (stride <= 0)
            return;
        // Only the start of a vertex is compared with the end. A 96-byte range with stride 32
        // gives starts at 0, 32 and 64, so three vertices, and an empty range gives none. The
        // output moves by the record size rather than the stride, which is what packs it.
        for (; in < end; in += stride, out += RecordBytes)
        {
            // copy and tangent can be null here. The lambdas dereference them only under the same
            // CopyWords and Tangents conditions that step them below.
            transformVertex(in, copy, tangent, out);
            if constexpr (CopyWords > 0)
                copy += stride;
            if constexpr (Tangents)
                tangent += stride;
        }
    }

    template <bool Normals, bool Tangents, int CopyWords>
    void TransformScalar(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix,
                         void* destination, int stride, const void* tangentSource)
    {
        using Record = OutputRecord<Normals, Tangents, CopyWords>;
        // The matrix is column-major: its columns start at elements 0, 4 and 8, and the
        // translation at 12. Elements 3, 7, 11 and 15 are not read, so the bottom row has no
        // effect and there is no divide by w.
        const float* m = matrix->m_Data;
        // All loads finish before the first store because the output may overlap the vertex being
        // read. When XYZ_0 packs a stream of stride 32 over its own start, vertex 1 writes bytes
        // 12 to 23, which belong to vertex 0 and have already been used. Vertex 0 itself writes
        // over the position it has just loaded.
        auto transformVertex = [&](const uint8_t* in, const uint8_t* copy, const uint8_t* tangent, uint8_t* out)
        {
            const float px = LoadFloat(in), py = LoadFloat(in + 4), pz = LoadFloat(in + 8);
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            if constexpr (Normals)
            {
                nx = LoadFloat(in + 12);
                ny = LoadFloat(in + 16);
                nz = LoadFloat(in + 20);
            }
            // The words are held as integers, so any bit pattern passes through unchanged,
            // including ones that would be NaN as floats. The array keeps one unused element when
            // CopyWords is 0 because C++ has no zero-length arrays.
            uint32_t copied[CopyWords > 0 ? CopyWords : 1];
            if constexpr (CopyWords > 0)
                std::memcpy(copied, copy, 4 * CopyWords);
            float tx = 0.0f, ty = 0.0f, tz = 0.0f, tw = 0.0f;
            if constexpr (Tangents)
            {
                tx = LoadFloat(tangent);
                ty = LoadFloat(tangent + 4);
                tz = LoadFloat(tangent + 8);
                tw = LoadFloat(tangent + 12);
            }

            for (int r = 0; r < 3; ++r)
                StoreFloat(out + 4 * r, m[r] * px + m[4 + r] * py + m[8 + r] * pz + m[12 + r]);
            if constexpr (Normals)
            {
                // Directions take no translation. Their length follows the matrix: a uniform scale
                // of 2 turns a unit normal into one of length 2.
                for (int r = 0; r < 3; ++r)
                    StoreFloat(out + 12 + 4 * r, m[r] * nx + m[4 + r] * ny + m[8 + r] * nz);
            }
            if constexpr (CopyWords > 0)
                std::memcpy(out + Record::kCopyOffset, copied, 4 * CopyWords);
            if constexpr (Tangents)
            {
                for (int r = 0; r < 3; ++r)
                    StoreFloat(out + Record::kTangentOffset + 4 * r, m[r] * tx + m[4 + r] * ty + m[8 + r] * tz);
                StoreFloat(out + Record::kTangentOffset + 12, tw);
            }
        };
        ForEachVertex<Record::kBytes, CopyWords, Tangents>(source, sourceEnd, copySource, destination, stride,
                                                           tangentSource, transformVertex);
    }

#if FENRA_MATH_SSE
    // Each component is loaded singly and spread over four lanes, so exactly 12 bytes are read and
    // 4-byte alignment is enough. A four-float load could read past the end of the stream at the
    // last vertex. The sum is grouped as (x + y) + z to round like the scalar form. The fourth
    // lane comes from the matrix's bottom row and is dropped by Store3.
    inline __m128 Transform3(__m128 c0, __m128 c1, __m128 c2, const uint8_t* v)
    {
        const __m128 x = _mm_load1_ps(reinterpret_cast<const float*>(v));
        const __m128 y = _mm_load1_ps(reinterpret_cast<const float*>(v + 4));
        const __m128 z = _mm_load1_ps(reinterpret_cast<const float*>(v + 8));
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(c0, x), _mm_mul_ps(c1, y)), _mm_mul_ps(c2, z));
    }

    // Stores the x, y, z lanes of value at out without touching the 4 bytes after them.
    inline void Store3(uint8_t* out, __m128 value)
    {
        // _mm_store_ps requires a 16-byte aligned address, which a packed record cannot promise,
        // so the lanes go through this aligned array first.
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, value);
        std::memcpy(out, lanes, 12);
    }

    template <bool Normals, bool Tangents, int CopyWords>
    void TransformSSE(const void* source, const void* sourceEnd, const void* copySource, const Matrix4x4f* matrix,
                      void* destination, int stride, const void* tangentSource)
    {
        using Record = OutputRecord<Normals, Tangents, CopyWords>;
        // The matrix stays in registers for the whole stream.
        const __m128 c0 = _mm_loadu_ps(matrix->m_Data + 0);
        const __m128 c1 = _mm_loadu_ps(matrix->m_Data + 4);
        const __m128 c2 = _mm_loadu_ps(matrix->m_Data + 8);
        const __m128 c3 = _mm_loadu_ps(matrix->m_Data + 12);
        auto transformVertex = [&](const uint8_t* in, const uint8_t* copy, const uint8_t* tangent, uint8_t* out)
        {
            // The translation joins last, after the three products, and only for the position.
            // Folding it in earlier would change the rounding and break equality with the scalar
            // form.
            const __m128 position = _mm_add_ps(Transform3(c0, c1, c2, in), c3);
            // The zero is a placeholder for forms without normals, where it is never stored.
            __m128 normal = _mm_setzero_ps();
            if constexpr (Normals)
                normal = Transform3(c0, c1, c2, in + 12);
            uint32_t copied[CopyWords > 0 ? CopyWords : 1];
            if constexpr (CopyWords > 0)
                std::memcpy(copied, copy, 4 * CopyWords);
            __m128 tangentOut = _mm_setzero_ps();
            float tangentW = 0.0f;
            if constexpr (Tangents)
            {
                tangentOut = Transform3(c0, c1, c2, tangent);
                tangentW = LoadFloat(tangent + 12);
            }

            // The output is packed: a 16-byte store would run past the last record.
            Store3(out, position);
            if constexpr (Normals)
                Store3(out + 12, normal);
            if constexpr (CopyWords > 0)
                std::memcpy(out + Record::kCopyOffset, copied, 4 * CopyWords);
            if constexpr (Tangents)
            {
                Store3(out + Record::kTangentOffset, tangentOut);
                StoreFloat(out + Record::kTangentOffset + 12, tangentW);
            }
        };
        ForEachVertex<Record::kBytes, CopyWords, Tangents>(source, sourceEnd, copySource, destination, stride,
                                                           tangentSource, transformVertex);
    }
#endif
} // namespace

#if FENRA_MATH_SSE
#define FENRA_TRANSFORM_VECTOR_FORM TransformSSE
#else
// Without SSE the _NEON names run the scalar template, so the table and its callers need no change
// on such builds.
#define FENRA_TRANSFORM_VECTOR_FORM TransformScalar
#endif

// Defines the _NEON and _VFP functions for one form and word count. k is pasted into the names and
// also passed as a template argument, so it must be a plain literal: (XYZN, 3, true, false)
// defines s_TransformVertices_Strided_XYZN_3_NEON running <true, false, 3>.
#define FENRA_DEFINE_TRANSFORM_ROUTINE(form, k, normals, tangents)                                                     \
    void s_TransformVertices_Strided_##form##_##k##_NEON(const void* source, const void* sourceEnd,                    \
                                                         const void* copySource, const Matrix4x4f* matrix,             \
                                                         void* destination, int stride, const void* tangentSource)     \
    {                                                                                                                  \
        FENRA_TRANSFORM_VECTOR_FORM<normals, tangents, k>(source, sourceEnd, copySource, matrix, destination, stride,  \
                                                          tangentSource);                                              \
    }                                                                                                                  \
    void s_TransformVertices_Strided_##form##_##k##_VFP(const void* source, const void* sourceEnd,                     \
                                                        const void* copySource, const Matrix4x4f* matrix,              \
                                                        void* destination, int stride, const void* tangentSource)      \
    {                                                                                                                  \
        TransformScalar<normals, tangents, k>(source, sourceEnd, copySource, matrix, destination, stride,              \
                                              tangentSource);                                                          \
    }

// Covers word counts 0 to 5. The table index multiplies the form by 6, so adding a count means
// changing that factor, the table size and the header's declarations together.
#define FENRA_DEFINE_TRANSFORM_FORM(form, normals, tangents)                                                           \
    FENRA_DEFINE_TRANSFORM_ROUTINE(form, 0, normals, tangents)                                                         \
    FENRA_DEFINE_TRANSFORM_ROUTINE(form, 1, normals, tangents)                                                         \
    FENRA_DEFINE_TRANSFORM_ROUTINE(form, 2, normals, tangents)                                                         \
    FENRA_DEFINE_TRANSFORM_ROUTINE(form, 3, normals, tangents)                                                         \
    FENRA_DEFINE_TRANSFORM_ROUTINE(form, 4, normals, tangents)                                                         \
    FENRA_DEFINE_TRANSFORM_ROUTINE(form, 5, normals, tangents)

// The flags are not checked against the form name: a wrong pair would still compile and write a
// different record under that name. They must match the layouts the header describes.
FENRA_DEFINE_TRANSFORM_FORM(XYZ, false, false)
FENRA_DEFINE_TRANSFORM_FORM(XYZN, true, false)
FENRA_DEFINE_TRANSFORM_FORM(XYZNT, true, true)

const TransformVerticesStridedFunc gTransformVerticesStrided_NEON[18] = {
    s_TransformVertices_Strided_XYZ_0_NEON,   s_TransformVertices_Strided_XYZ_1_NEON,
    s_TransformVertices_Strided_XYZ_2_NEON,   s_TransformVertices_Strided_XYZ_3_NEON,
    s_TransformVertices_Strided_XYZ_4_NEON,   s_TransformVertices_Strided_XYZ_5_NEON,
    s_TransformVertices_Strided_XYZN_0_NEON,  s_TransformVertices_Strided_XYZN_1_NEON,
    s_TransformVertices_Strided_XYZN_2_NEON,  s_TransformVertices_Strided_XYZN_3_NEON,
    s_TransformVertices_Strided_XYZN_4_NEON,  s_TransformVertices_Strided_XYZN_5_NEON,
    s_TransformVertices_Strided_XYZNT_0_NEON, s_TransformVertices_Strided_XYZNT_1_NEON,
    s_TransformVertices_Strided_XYZNT_2_NEON, s_TransformVertices_Strided_XYZNT_3_NEON,
    s_TransformVertices_Strided_XYZNT_4_NEON, s_TransformVertices_Strided_XYZNT_5_NEON,
};

/*
 * Moves vertices by the bones that influence them: for each vertex it blends the bone matrices by
 * weight, transforms position, normal and tangent with the result, and carries the remaining words
 * over unchanged. The record layout, the bone count and the optional fields are template
 * parameters, so each combination compiles to its own loop without branches on them. ForEachRecord
 * walks the vertices and weights in step and hands each pair to a scalar or an SSE lambda. The
 * macro at the end gives every combination two entry points, one for each form.
 */
#include "Runtime/Math/SkinningRoutines.h"

#include "Runtime/Math/MatrixRoutines.h"
#include "Runtime/Math/VertexRoutinesInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if FENRA_MATH_SSE
#include <xmmintrin.h>
#endif

// Both forms add the same products in the same order (bone 0 first; x, y, z, then the translation), with no
// fused multiply-add, so they agree bit for bit. Everything a vertex needs is read before its output record is
// written, so the output may be the input itself.

namespace
{
    // Byte layout shared by input and output records: position, optional normal, copied words,
    // optional tangent with its w. With normals, tangents and 2 copied words the copy starts at
    // 24, the tangent at 24 + 8 = 32, and the record takes 48 bytes.
    template <bool Normals, bool Tangents, int CopyWords> struct SkinRecord
    {
        static constexpr size_t kNormalOffset = 12;
        static constexpr size_t kCopyOffset = Normals ? 24 : 12;
        static constexpr size_t kTangentOffset = kCopyOffset + 4 * CopyWords;
        static constexpr size_t kBytes = kTangentOffset + (Tangents ? 16 : 0);
    };

    // An end at or before begin gives 0, and a trailing partial record is dropped: 100 bytes of
    // 32-byte records count as 3.
    inline size_t RecordCount(const uint8_t* begin, const void* end, size_t recordBytes)
    {
        const ptrdiff_t bytes = static_cast<const uint8_t*>(end) - begin;
        return bytes > 0 ? static_cast<size_t>(bytes) / recordBytes : 0;
    }

    using VertexRoutines::LoadFloat;
    using VertexRoutines::StoreFloat;

    // A vertex with one bone stores just a bare bone index; there is no weight to read and the
    // bone counts in full.
    template <int Bones> constexpr size_t WeightStride()
    {
        return Bones == 1 ? sizeof(int32_t) : Bones == 2 ? sizeof(BoneInfluence2) : sizeof(BoneInfluence);
    }

    /// Calls skinVertex(input record, weight record, output record) for every record from source to sourceEnd.
    template <size_t RecordBytes, int Bones, typename SkinVertex>
    inline void ForEachRecord(const void* source, const void* sourceEnd, const void* weights, void* destination,
                              SkinVertex skinVertex)
    {
        const uint8_t* in = static_cast<const uint8_t*>(source);
        const size_t count = RecordCount(in, sourceEnd, RecordBytes);
        const uint8_t* weight = static_cast<const uint8_t*>(weights);
        uint8_t* out = static_cast<uint8_t*>(destination);
        // Only the vertex data has an end pointer, so the weights and the destination must hold at
        // least count records.
        for (size_t i = 0; i < count; ++i, in += RecordBytes, out += RecordBytes, weight += WeightStride<Bones>())
            skinVertex(in, weight, out);
    }

    // [SECTION] Scalar form

    // The 12 elements of the vertex matrix that reach the output (rows 0 to 2 of the four columns), by their
    // index in the column-major matrix.
    constexpr int kUsedElements[12] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};

    // Fills m with the weighted sum of the bone matrices. The weights are used as they come, so
    // they must add up to 1 for a plain blend. With two or four bones only the elements in
    // kUsedElements are set; m[3], m[7], m[11] and m[15] stay uninitialised and must not be read.
    template <int Bones> void BlendScalar(const Matrix4x4f* bones, const uint8_t* weights, float m[16])
    {
        if constexpr (Bones == 1)
        {
            int32_t index;
            // Weights arrive as plain bytes, and memcpy reads them without asking for any
            // alignment.
            std::memcpy(&index, weights, sizeof(index));
            std::memcpy(m, bones[index].m_Data, 16 * sizeof(float));
        }
        else if constexpr (Bones == 2)
        {
            BoneInfluence2 influence;
            std::memcpy(&influence, weights, sizeof(influence));
            const float* b0 = bones[influence.boneIndex[0]].m_Data;
            const float* b1 = bones[influence.boneIndex[1]].m_Data;
            for (int e : kUsedElements)
                m[e] = influence.weight[0] * b0[e] + influence.weight[1] * b1[e];
        }
        else
        {
            BoneInfluence influence;
            std::memcpy(&influence, weights, sizeof(influence));
            // All four indices are used even where a weight is 0, so an unused slot still needs an
            // index that lies inside the palette.
            const float* b0 = bones[influence.boneIndex[0]].m_Data;
            const float* b1 = bones[influence.boneIndex[1]].m_Data;
            const float* b2 = bones[influence.boneIndex[2]].m_Data;
            const float* b3 = bones[influence.boneIndex[3]].m_Data;
            for (int e : kUsedElements)
            {
                // Floating-point addition is not associative, so regrouping these terms could
                // change the last bit and break the match with Sum4.
                m[e] = influence.weight[0] * b0[e] + influence.weight[1] * b1[e] + influence.weight[2] * b2[e] +
                       influence.weight[3] * b3[e];
            }
        }
    }

    template <int Bones, bool Normals, bool Tangents, int CopyWords>
    void SkinScalar(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* weights,
                    void* destination)
    {
        using Record = SkinRecord<Normals, Tangents, CopyWords>;
        auto skinVertex = [bones](const uint8_t* in, const uint8_t* weight, uint8_t* out)
        {
            // Left uninitialised on purpose of BlendScalar, which sets the twelve elements read
            // below.
            float m[16];
            BlendScalar<Bones>(bones, weight, m);

            const float px = LoadFloat(in + 0), py = LoadFloat(in + 4), pz = LoadFloat(in + 8);
            float nx = 0.0f, ny = 0.0f, nz = 0.0f;
            if constexpr (Normals)
            {
                nx = LoadFloat(in + Record::kNormalOffset);
                ny = LoadFloat(in + Record::kNormalOffset + 4);
                nz = LoadFloat(in + Record::kNormalOffset + 8);
            }
            // Carried as raw words, not floats, so any bit pattern comes through unchanged.
            uint32_t copied[CopyWords];
            std::memcpy(copied, in + Record::kCopyOffset, sizeof(copied));
            float tx = 0.0f, ty = 0.0f, tz = 0.0f, tw = 0.0f;
            if constexpr (Tangents)
            {
                tx = LoadFloat(in + Record::kTangentOffset);
                ty = LoadFloat(in + Record::kTangentOffset + 4);
                tz = LoadFloat(in + Record::kTangentOffset + 8);
                tw = LoadFloat(in + Record::kTangentOffset + 12);
            }

            // Row r of the column-major matrix is m[r], m[4 + r], m[8 + r], m[12 + r]. The last of
            // these is the translation, which only the position receives.
            for (int r = 0; r < 3; ++r)
                StoreFloat(out + 4 * r, m[r] * px + m[4 + r] * py + m[8 + r] * pz + m[12 + r]);
            if constexpr (Normals)
            {
                // Directions take the same 3x3 part as the position and are not renormalised, so
                // scale in the bones, or a blend of different rotations, changes their length.
                for (int r = 0; r < 3; ++r)
                    StoreFloat(out + Record::kNormalOffset + 4 * r, m[r] * nx + m[4 + r] * ny + m[8 + r] * nz);
            }
            std::memcpy(out + Record::kCopyOffset, copied, sizeof(copied));
            if constexpr (Tangents)
            {
                for (int r = 0; r < 3; ++r)
                    StoreFloat(out + Record::kTangentOffset + 4 * r, m[r] * tx + m[4 + r] * ty + m[8 + r] * tz);
                // The tangent's w is passed through and takes no part in the transform.
                StoreFloat(out + Record::kTangentOffset + 12, tw);
            }
        };
        ForEachRecord<Record::kBytes, Bones>(source, sourceEnd, weights, destination, skinVertex);
    }

    // [SECTION] Vector form

#if FENRA_MATH_SSE
    struct Columns
    {
        __m128 c0, c1, c2, c3;
    };

    // Scales one column of a bone matrix; weight holds the same value in all four lanes. The load
    // is unaligned, so the palette needs no 16-byte alignment.
    inline __m128 WeightedColumn(const float* bone, int column, __m128 weight)
    {
        return _mm_mul_ps(weight, _mm_loadu_ps(bone + 4 * column));
    }

    // Bone order: ((bone 0 + bone 1) + bone 2) + bone 3, as the scalar form adds them.
    inline __m128 Sum4(__m128 a, __m128 b, __m128 c, __m128 d)
    {
        return _mm_add_ps(_mm_add_ps(_mm_add_ps(a, b), c), d);
    }

    // Does the work of BlendScalar a column at a time. It covers all sixteen elements, since
    // handling the fourth lane costs nothing extra.
    template <int Bones> inline Columns BlendSSE(const Matrix4x4f* bones, const uint8_t* weights)
    {
        Columns m;
        if constexpr (Bones == 1)
        {
            int32_t index;
            std::memcpy(&index, weights, sizeof(index));
            const float* b = bones[index].m_Data;
            m.c0 = _mm_loadu_ps(b + 0);
            m.c1 = _mm_loadu_ps(b + 4);
            m.c2 = _mm_loadu_ps(b + 8);
            m.c3 = _mm_loadu_ps(b + 12);
        }
        else if constexpr (Bones == 2)
        {
            BoneInfluence2 influence;
            std::memcpy(&influence, weights, sizeof(influence));
            const float* b0 = bones[influence.boneIndex[0]].m_Data;
            const float* b1 = bones[influence.boneIndex[1]].m_Data;
            // Each weight is spread over four lanes so that one multiplication scales a whole
            // column.
            const __m128 w0 = _mm_set1_ps(influence.weight[0]);
            const __m128 w1 = _mm_set1_ps(influence.weight[1]);
            m.c0 = _mm_add_ps(WeightedColumn(b0, 0, w0), WeightedColumn(b1, 0, w1));
            m.c1 = _mm_add_ps(WeightedColumn(b0, 1, w0), WeightedColumn(b1, 1, w1));
            m.c2 = _mm_add_ps(WeightedColumn(b0, 2, w0), WeightedColumn(b1, 2, w1));
            m.c3 = _mm_add_ps(WeightedColumn(b0, 3, w0), WeightedColumn(b1, 3, w1));
        }
        else
        {
            BoneInfluence influence;
            std::memcpy(&influence, weights, sizeof(influence));
            const float* b0 = bones[influence.boneIndex[0]].m_Data;
            const float* b1 = bones[influence.boneIndex[1]].m_Data;
            const float* b2 = bones[influence.boneIndex[2]].m_Data;
            const float* b3 = bones[influence.boneIndex[3]].m_Data;
            const __m128 w0 = _mm_set1_ps(influence.weight[0]);
            const __m128 w1 = _mm_set1_ps(influence.weight[1]);
            const __m128 w2 = _mm_set1_ps(influence.weight[2]);
            const __m128 w3 = _mm_set1_ps(influence.weight[3]);
            m.c0 = Sum4(WeightedColumn(b0, 0, w0), WeightedColumn(b1, 0, w1), WeightedColumn(b2, 0, w2),
                        WeightedColumn(b3, 0, w3));
            m.c1 = Sum4(WeightedColumn(b0, 1, w0), WeightedColumn(b1, 1, w1), WeightedColumn(b2, 1, w2),
                        WeightedColumn(b3, 1, w3));
            m.c2 = Sum4(WeightedColumn(b0, 2, w0), WeightedColumn(b1, 2, w1), WeightedColumn(b2, 2, w2),
                        WeightedColumn(b3, 2, w3));
            m.c3 = Sum4(WeightedColumn(b0, 3, w0), WeightedColumn(b1, 3, w1), WeightedColumn(b2, 3, w2),
                        WeightedColumn(b3, 3, w3));
        }
        return m;
    }

    // Adds c0 * x, c1 * y and c2 * z in that order, as the scalar form does. It leaves out c3, so
    // normals and tangents use it as it is, while the position adds c3 last.
    inline __m128 TransformDirection(const Columns& m, __m128 x, __m128 y, __m128 z)
    {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(m.c0, x), _mm_mul_ps(m.c1, y)), _mm_mul_ps(m.c2, z));
    }

    template <int Bones, bool Normals, bool Tangents, int CopyWords>
    void SkinSSE(const Matrix4x4f* bones, const void* source, const void* sourceEnd, const void* weights,
                 void* destination)
    {
        using Record = SkinRecord<Normals, Tangents, CopyWords>;
        // The prefetch address can lie beyond the last record; a prefetch is only a hint and does
        // not fault on such an address.
        auto skinVertex = [bones](const uint8_t* in, const uint8_t* weight, uint8_t* out)
        {
            // A few vertices ahead, so their records are in the cache by the time the loop gets there.
            _mm_prefetch(reinterpret_cast<const char*>(in + 8 * Record::kBytes), _MM_HINT_T0);
            const Columns m = BlendSSE<Bones>(bones, weight);

            // Loads one float at a time and spreads it over the lanes, so nothing beyond the field
            // is read.
            const __m128 position = TransformDirection(m, _mm_load1_ps(reinterpret_cast<const float*>(in + 0)),
                                                       _mm_load1_ps(reinterpret_cast<const float*>(in + 4)),
                                                       _mm_load1_ps(reinterpret_cast<const float*>(in + 8)));
            __m128 normal = _mm_setzero_ps();
            if constexpr (Normals)
            {
                const uint8_t* n = in + Record::kNormalOffset;
                normal = TransformDirection(m, _mm_load1_ps(reinterpret_cast<const float*>(n + 0)),
                                            _mm_load1_ps(reinterpret_cast<const float*>(n + 4)),
                                            _mm_load1_ps(reinterpret_cast<const float*>(n + 8)));
            }
            // Must be read before the stores below: when output and input are the same memory, the
            // store just ahead of these words spills over the first of them.
            uint32_t copied[CopyWords];
            std::memcpy(copied, in + Record::kCopyOffset, sizeof(copied));
            __m128 tangent = _mm_setzero_ps();
            float tangentW = 0.0f;
            if constexpr (Tangents)
            {
                const uint8_t* t = in + Record::kTangentOffset;
                tangent = TransformDirection(m, _mm_load1_ps(reinterpret_cast<const float*>(t + 0)),
                                             _mm_load1_ps(reinterpret_cast<const float*>(t + 4)),
                                             _mm_load1_ps(reinterpret_cast<const float*>(t + 8)));
                tangentW = LoadFloat(t + 12);
            }

            // Each 16-byte store spills one float into the next field, which is written after it.
            _mm_storeu_ps(reinterpret_cast<float*>(out), _mm_add_ps(position, m.c3));
            // The normal covers bytes 12 to 27, which repairs the position's spill at 12 and makes
            // a new one at 24, on the first copied word.
            if constexpr (Normals)
                _mm_storeu_ps(reinterpret_cast<float*>(out + Record::kNormalOffset), normal);
            // Overwrites the spill of the normal or, without normals, of the position. This needs
            // at least one copied word; with none, and no tangent, the spill would run into the
            // next record.
            std::memcpy(out + Record::kCopyOffset, copied, sizeof(copied));
            if constexpr (Tangents)
            {
                // The tangent field is 16 bytes long, so this store ends exactly at the end of the
                // record; its fourth lane is then replaced by the saved w.
                _mm_storeu_ps(reinterpret_cast<float*>(out + Record::kTangentOffset), tangent);
                StoreFloat(out + Record::kTangentOffset + 12, tangentW);
            }
        };
        ForEachRecord<Record::kBytes, Bones>(source, sourceEnd, weights, destination, skinVertex);
    }
#endif
} // namespace

#if FENRA_MATH_SSE
// Chosen at compile time. Without SSE both entry points of a routine run the scalar template.
#define FENRA_SKIN_VECTOR_FORM SkinSSE
#else
#define FENRA_SKIN_VECTOR_FORM SkinScalar
#endif

// Defines a pair of functions with the same signature and layout, so a caller can swap one for the
// other. The suffixes are only part of the names: the _NEON one runs the form picked above, and
// the _VFP one always runs the scalar form.
#define FENRA_DEFINE_SKIN_ROUTINE(name, bones, normals, tangents, copyWords)                                           \
    void name##_NEON(const Matrix4x4f* palette, const void* source, const void* sourceEnd, const void* weights,        \
                     void* destination)                                                                                \
    {                                                                                                                  \
        FENRA_SKIN_VECTOR_FORM<bones, normals, tangents, copyWords>(palette, source, sourceEnd, weights, destination); \
    }                                                                                                                  \
    void name##_VFP(const Matrix4x4f* palette, const void* source, const void* sourceEnd, const void* weights,         \
                    void* destination)                                                                                 \
    {                                                                                                                  \
        SkinScalar<bones, normals, tangents, copyWords>(palette, source, sourceEnd, weights, destination);             \
    }

// Arguments after the name are bone count, normals, tangents and copied words. The input must
// match the chosen layout exactly, because the record size follows from it: for 2 and 4 copied
// words it is 20 and 28 bytes with position alone, 32 and 40 with normals, 48 and 56 with normals
// and tangents. The bone count changes only the weight records.
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices, 1, true, false, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices_Copy4Ints, 1, true, false, 4)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices_NoNormals, 1, false, false, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices_NoNormals_Copy4Ints, 1, false, false, 4)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices_Tangents, 1, true, true, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices_Tangents_Copy4Ints, 1, true, true, 4)

FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones, 2, true, false, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_Copy4Ints, 2, true, false, 4)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals, 2, false, false, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_NoNormals_Copy4Ints, 2, false, false, 4)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents, 2, true, true, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices2Bones_Tangents_Copy4Ints, 2, true, true, 4)

FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones, 4, true, false, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_Copy4Ints, 4, true, false, 4)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals, 4, false, false, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_NoNormals_Copy4Ints, 4, false, false, 4)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents, 4, true, true, 2)
FENRA_DEFINE_SKIN_ROUTINE(s_SkinVertices4Bones_Tangents_Copy4Ints, 4, true, true, 4)

/*
 * Compares every strided routine with a plain reference, byte for byte, so even a last-bit
 * rounding difference fails. RandomStream and RandomMatrix build seeded input, Reference computes
 * the expected packed output, and RunRoutine calls the routine on the same input while watching
 * the space behind its last record. The list of routines follows the order of the dispatch table,
 * which lets the last test compare the two entry by entry. Further checks use small fixed input to
 * pin the record sizes.
 */
#include "Runtime/Math/VertexTransformRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
    struct TransformRoutine
    {
        const char* name;
        TransformVerticesStridedFunc vector;
        TransformVerticesStridedFunc scalar;
        StridedVertexForm form;
        int copyWords;

        bool Normals() const { return form != StridedVertexForm::XYZ; }
        bool Tangents() const { return form == StridedVertexForm::XYZNT; }
        // Counts floats, not bytes. XYZNT with 5 words gives 3 + 3 + 5 + 4 = 15 floats, or 60
        // bytes.
        int OutputFloats() const { return 3 + (Normals() ? 3 : 0) + copyWords + (Tangents() ? 4 : 0); }
    };

// Builds one entry from a single form and k, so the name, both function pointers and the word
// count cannot disagree. The name is used in failure messages and to confirm which entry an index
// reaches.
#define FENRA_TRANSFORM(form, k)                                                                                       \
    TransformRoutine                                                                                                   \
    {                                                                                                                  \
        "s_TransformVertices_Strided_" #form "_" #k, s_TransformVertices_Strided_##form##_##k##_NEON,                  \
            s_TransformVertices_Strided_##form##_##k##_VFP, StridedVertexForm::form, k                                 \
    }
#define FENRA_TRANSFORM_FORM(form)                                                                                     \
    FENRA_TRANSFORM(form, 0), FENRA_TRANSFORM(form, 1), FENRA_TRANSFORM(form, 2), FENRA_TRANSFORM(form, 3),            \
        FENRA_TRANSFORM(form, 4), FENRA_TRANSFORM(form, 5)

    // The order matters: entries are looked up by position and compared with the dispatch table,
    // so it must run by form and then by word count.
    const TransformRoutine kRoutines[] = {FENRA_TRANSFORM_FORM(XYZ), FENRA_TRANSFORM_FORM(XYZN),
                                          FENRA_TRANSFORM_FORM(XYZNT)};
#undef FENRA_TRANSFORM_FORM
#undef FENRA_TRANSFORM

    // One input vertex of 64 bytes: position, normal, five words, tangent, then 4 unused bytes.
    constexpr int kStride = 64;
    constexpr int kStrideFloats = kStride / 4;
    // Offsets are in floats. Position and normal fill slots 0 to 5, the words 6 to 10 and the
    // tangent 11 to 14, leaving slot 15 unused. These constants must move together if the layout
    // changes.
    constexpr int kCopyAt = 6;
    constexpr int kTangentAt = 11;

    std::vector<float> RandomStream(int vertexCount, uint32_t seed)
    {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> value(-50.0f, 50.0f);
        std::vector<float> stream(static_cast<size_t>(vertexCount) * kStrideFloats);
        for (size_t i = 0; i < stream.size(); ++i)
        {
            const int slot = static_cast<int>(i % kStrideFloats);
            if (slot >= kCopyAt && slot < kCopyAt + 5)
            {
                // Setting the sign and all exponent bits leaves a random mantissa: zero gives
                // negative infinity, anything else a NaN. A routine that did arithmetic on these
                // words instead of copying them could not go unnoticed easily.
                const uint32_t bits = static_cast<uint32_t>(generator()) | 0xFF800000u; // NaN and infinity patterns
                // The bits are copied in because assigning the integer would convert its numeric
                // value to a float.
                std::memcpy(&stream[i], &bits, 4);
            }
            else
            {
                stream[i] = value(generator);
            }
        }
        return stream;
    }

    Matrix4x4f RandomMatrix(uint32_t seed)
    {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> value(-3.0f, 3.0f);
        Matrix4x4f m;
        // All 16 elements are random, including the bottom row, so a routine that let that row
        // affect its output would differ from the reference.
        for (float& element : m.m_Data)
            element = value(generator);
        return m;
    }

    /// The formulas written out, one vertex at a time.
    std::vector<float> Reference(const TransformRoutine& routine, const std::vector<float>& stream, const Matrix4x4f& m)
    {
        const float* e = m.m_Data;
        const size_t count = stream.size() / kStrideFloats;
        std::vector<float> out;
        for (size_t v = 0; v < count; ++v)
        {
            const float* in = &stream[v * kStrideFloats];
            // The terms are added in the same order as in the routines. Float addition is not
            // associative, so regrouping them here would break the bitwise comparison without any
            // routine being wrong.
            for (int r = 0; r < 3; ++r)
                out.push_back(e[r] * in[0] + e[4 + r] * in[1] + e[8 + r] * in[2] + e[12 + r]);
            if (routine.Normals())
            {
                for (int r = 0; r < 3; ++r)
                    out.push_back(e[r] * in[3] + e[4 + r] * in[4] + e[8 + r] * in[5]);
            }
            for (int w = 0; w < routine.copyWords; ++w)
                out.push_back(in[kCopyAt + w]);
            if (routine.Tangents())
            {
                const float* t = in + kTangentAt;
                for (int r = 0; r < 3; ++r)
                    out.push_back(e[r] * t[0] + e[4 + r] * t[1] + e[8 + r] * t[2]);
                out.push_back(t[3]);
            }
        }
        return out;
    }

    /// Runs a routine into an output with one spare record; returns what it wrote and checks the spare stayed.
    std::vector<float> RunRoutine(TransformVerticesStridedFunc function, const TransformRoutine& routine,
                                  const std::vector<float>& stream, const Matrix4x4f& m)
    {
        const size_t count = stream.size() / kStrideFloats;
        const size_t written = count * routine.OutputFloats();
        // The spare record behind the expected output holds a marker value. A 16-byte store for a
        // final 12-byte XYZ_0 record would spill 4 bytes into it and be caught.
        std::vector<float> out(written + routine.OutputFloats(), -777.0f);
        // The end pointer is one past the last float of the whole stream. The word and tangent
        // pointers are passed for every form, including those that do not read them.
        function(stream.data(), stream.data() + stream.size(), stream.data() + kCopyAt, &m, out.data(), kStride,
                 stream.data() + kTangentAt);
        for (size_t i = written; i < out.size(); ++i)
            EXPECT_EQ(out[i], -777.0f) << routine.name << ": written past the last record";
        out.resize(written);
        return out;
    }

    bool SameVertexBits(const std::vector<float>& a, const std::vector<float>& b)
    {
        // Comparing the vectors with == would fail on identical output, since a NaN never equals
        // itself, and would also accept -0 for 0.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }
} // namespace

TEST(VertexTransformRoutines, BothFormsEqualThePlainReferenceBitForBit)
{
    const Matrix4x4f m = RandomMatrix(3);
    for (const TransformRoutine& routine : kRoutines)
    {
        // With one vertex the first record is also the last, so the spare record is tested right
        // behind it.
        for (int count : {1, 3, 29})
        {
            const std::vector<float> stream = RandomStream(count, 11 + count);
            const std::vector<float> expected = Reference(routine, stream, m);
            EXPECT_TRUE(SameVertexBits(RunRoutine(routine.vector, routine, stream, m), expected))
                << routine.name << "_NEON";
            EXPECT_TRUE(SameVertexBits(RunRoutine(routine.scalar, routine, stream, m), expected))
                << routine.name << "_VFP";
        }
    }
}

TEST(VertexTransformRoutines, OutputRecordSizes)
{
    // Three positions 32 bytes apart give 36 bytes of XYZ_0; XYZNT_5 writes 60 bytes per vertex.
    const float stream[24] = {1, 2, 3, 0, 0, 0, 0, 0, 4, 5, 6, 0, 0, 0, 0, 0, 7, 8, 9, 0, 0, 0, 0, 0};
    // The expected floats equal the input positions, so this test relies on a default-constructed
    // matrix being the identity.
    const Matrix4x4f identity;
    std::vector<uint8_t> out(40, 0xEE);
    // With k = 0 and no tangent neither extra stream is read, so both can be null; the tangent
    // pointer takes its default.
    s_TransformVertices_Strided_XYZ_0_NEON(stream, stream + 24, nullptr, &identity, out.data(), 32);
    float written[9];
    std::memcpy(written, out.data(), sizeof(written));
    EXPECT_EQ(std::vector<float>(written, written + 9), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Three records of 12 bytes end at byte 35, so byte 36 is the first that must keep its fill
    // value. A 16-byte store for the third record would cover bytes 24 to 39.
    EXPECT_EQ(out[36], 0xEE);

    // Index 17 is form 2 x 6 + 5. The name is asserted first so that a reordered list stops the
    // test here instead of measuring another routine.
    const TransformRoutine& largest = kRoutines[17];
    ASSERT_STREQ(largest.name, "s_TransformVertices_Strided_XYZNT_5");
    EXPECT_EQ(RunRoutine(largest.vector, largest, RandomStream(2, 1), identity).size() * 4, 2u * 60u);
}

TEST(VertexTransformRoutines, TheTableIsOrderedByFormThenWords)
{
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(gTransformVerticesStrided_NEON[i], kRoutines[i].vector) << kRoutines[i].name;
    // XYZN has the value 1, so the index is 1 x 6 + 3 = 9. This checks the lookup formula itself,
    // apart from the order of the local list.
    EXPECT_EQ(gTransformVerticesStrided_NEON[static_cast<int>(StridedVertexForm::XYZN) * 6 + 3],
              s_TransformVertices_Strided_XYZN_3_NEON);
}

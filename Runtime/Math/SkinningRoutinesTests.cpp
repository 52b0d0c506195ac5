/*
 * Checks the skinning routines, vector and scalar, against a slow, literal evaluation of the same
 * formulas. A table describes the record layout of each form, and that description sizes the
 * random input, steers Reference and sets the guard width in Skin. Random-input results are
 * compared by bits, not by value, so the order of the additions in Reference matters as much as
 * the formulas. The last two tests use small hand-made matrices whose results can be worked out on
 * paper.
 */
#include "Runtime/Math/SkinningRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
    // Fields are filled by position from FENRA_SKIN_FORM, so their order here must match the
    // macro's initialiser.
    struct SkinForm
    {
        const char* name;
        SkinVerticesFunc vector;
        SkinVerticesFunc scalar;
        int bones;
        bool normals;
        bool tangents;
        // Number of 32-bit words carried over unchanged between the normal (or position) and the
        // tangent.
        int copyWords;

        // The shortest record is 3 + 2 = 5 floats (no normals, two words), the longest 3 + 3 + 4 +
        // 4 = 14 (tangents, four words).
        int RecordFloats() const { return 3 + (normals ? 3 : 0) + copyWords + (tangents ? 4 : 0); }
        size_t RecordBytes() const { return static_cast<size_t>(RecordFloats()) * 4; }
        // One bone stores a bare 32-bit index; two and four bones store that many float weights
        // followed by as many indices, so 2 * 8 = 16 and 4 * 8 = 32 bytes.
        size_t WeightBytes() const { return bones == 1 ? 4 : bones == 2 ? 16 : 32; }
    };

// Stringises the base name for failure messages and pastes the two suffixes onto it, so a row
// cannot pair the vector form of one routine with the scalar form of another.
#define FENRA_SKIN_FORM(name, bones, normals, tangents, copyWords)                                                     \
    SkinForm                                                                                                           \
    {                                                                                                                  \
#name, name##_NEON, name##_VFP, bones, normals, tangents, copyWords                                            \
    }

    // The numbers and flags restate by hand what each routine does. A wrong one makes Reference
    // walk the record differently from the routine, and a routine without a row is not covered by
    // the loops below.
    const SkinForm kForms[] = {
        FENRA_SKIN_FORM(s_SkinVertices, 1, true, false, 2),
        FENRA_SKIN_FORM(s_SkinVertices_Copy4Ints, 1, true, false, 4),
        FENRA_SKIN_FORM(s_SkinVertices_NoNormals, 1, false, false, 2),
        FENRA_SKIN_FORM(s_SkinVertices_NoNormals_Copy4Ints, 1, false, false, 4),
        FENRA_SKIN_FORM(s_SkinVertices_Tangents, 1, true, true, 2),
        FENRA_SKIN_FORM(s_SkinVertices_Tangents_Copy4Ints, 1, true, true, 4),
        FENRA_SKIN_FORM(s_SkinVertices2Bones, 2, true, false, 2),
        FENRA_SKIN_FORM(s_SkinVertices2Bones_Copy4Ints, 2, true, false, 4),
        FENRA_SKIN_FORM(s_SkinVertices2Bones_NoNormals, 2, false, false, 2),
        FENRA_SKIN_FORM(s_SkinVertices2Bones_NoNormals_Copy4Ints, 2, false, false, 4),
        FENRA_SKIN_FORM(s_SkinVertices2Bones_Tangents, 2, true, true, 2),
        FENRA_SKIN_FORM(s_SkinVertices2Bones_Tangents_Copy4Ints, 2, true, true, 4),
        FENRA_SKIN_FORM(s_SkinVertices4Bones, 4, true, false, 2),
        FENRA_SKIN_FORM(s_SkinVertices4Bones_Copy4Ints, 4, true, false, 4),
        FENRA_SKIN_FORM(s_SkinVertices4Bones_NoNormals, 4, false, false, 2),
        FENRA_SKIN_FORM(s_SkinVertices4Bones_NoNormals_Copy4Ints, 4, false, false, 4),
        FENRA_SKIN_FORM(s_SkinVertices4Bones_Tangents, 4, true, true, 2),
        FENRA_SKIN_FORM(s_SkinVertices4Bones_Tangents_Copy4Ints, 4, true, true, 4),
    };
#undef FENRA_SKIN_FORM

    constexpr int kBones = 8;

    // Weights are raw bytes because their layout depends on the bone count of the form.
    struct SkinInput
    {
        std::vector<Matrix4x4f> palette = std::vector<Matrix4x4f>(kBones);
        std::vector<float> vertices;
        std::vector<uint8_t> weights;
    };

    // The same form, count and seed repeat the same data within one standard library. All draws
    // share one generator, so adding or reordering a draw changes everything drawn after it.
    SkinInput RandomInput(const SkinForm& form, int vertexCount, uint32_t seed)
    {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> value(-10.0f, 10.0f);
        std::uniform_real_distribution<float> weight(0.0f, 1.0f);
        std::uniform_int_distribution<int32_t> bone(0, kBones - 1);
        SkinInput input;
        for (Matrix4x4f& m : input.palette)
        {
            // All 16 elements are random, the bottom row included. Reference blends that row but
            // uses it in no output.
            for (float& element : m.m_Data)
                element = value(generator);
        }
        input.vertices.resize(static_cast<size_t>(vertexCount) * form.RecordFloats());
        for (size_t i = 0; i < input.vertices.size(); ++i)
            input.vertices[i] = value(generator);
        // The copied words hold arbitrary bits, NaN patterns included.
        for (int v = 0; v < vertexCount; ++v)
        {
            for (int w = 0; w < form.copyWords; ++w)
            {
                // The OR forces the exponent bits and the top and lowest mantissa bits to one, so
                // the first copied word is a NaN whatever was drawn; the other words keep the raw
                // draw.
                const uint32_t bits = static_cast<uint32_t>(generator()) | (w == 0 ? 0x7FC00001u : 0u);
                // With normals, four words and a tangent a record is 14 floats, so the first
                // copied word of vertex 1 lands at 14 + 3 + 3 = 20.
                std::memcpy(&input.vertices[v * form.RecordFloats() + 3 + (form.normals ? 3 : 0) + w], &bits, 4);
            }
        }
        input.weights.resize(static_cast<size_t>(vertexCount) * form.WeightBytes());
        for (int v = 0; v < vertexCount; ++v)
        {
            uint8_t* record = input.weights.data() + v * form.WeightBytes();
            if (form.bones == 1)
            {
                const int32_t index = bone(generator);
                std::memcpy(record, &index, 4);
                continue;
            }
            for (int k = 0; k < form.bones; ++k)
            {
                // Weights are drawn independently and do not sum to 1, so a routine that
                // normalised them would fail the comparison.
                const float w = weight(generator);
                const int32_t index = bone(generator);
                std::memcpy(record + 4 * k, &w, 4);
                // Indices start after the last weight: for two bones the weights sit at bytes 0
                // and 4 and the indices at 8 and 12; for four bones the indices start at 16.
                std::memcpy(record + 4 * form.bones + 4 * k, &index, 4);
            }
        }
        return input;
    }

    /// The plain reference: the formulas, one element at a time.
    std::vector<float> Reference(const SkinForm& form, const SkinInput& input)
    {
        const int floats = form.RecordFloats();
        const size_t count = input.vertices.size() / floats;
        std::vector<float> out(input.vertices.size());
        for (size_t v = 0; v < count; ++v)
        {
            const uint8_t* record = input.weights.data() + v * form.WeightBytes();
            float m[16];
            if (form.bones == 1)
            {
                int32_t index;
                std::memcpy(&index, record, 4);
                std::memcpy(m, input.palette[index].m_Data, sizeof(m));
            }
            else
            {
                for (int e = 0; e < 16; ++e)
                {
                    float sum = 0.0f;
                    for (int k = 0; k < form.bones; ++k)
                    {
                        float w;
                        int32_t index;
                        std::memcpy(&w, record + 4 * k, 4);
                        std::memcpy(&index, record + 4 * form.bones + 4 * k, 4);
                        const float term = w * input.palette[index].m_Data[e];
                        // The first term is assigned, not added to zero, because 0.0f + -0.0f is
                        // +0.0f and would lose the sign of a negative zero.
                        sum = k == 0 ? term : sum + term;
                    }
                    m[e] = sum;
                }
            }
            const float* in = &input.vertices[v * floats];
            float* o = &out[v * floats];
            // The matrix is column-major: r picks the row, steps of 4 pick the column, and
            // elements 12 to 14 are the translation. The sums run left to right, and regrouping
            // them could change the last bit.
            for (int r = 0; r < 3; ++r)
                o[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r];
            int at = 3;
            if (form.normals)
            {
                for (int r = 0; r < 3; ++r)
                    o[at + r] = m[r] * in[at] + m[4 + r] * in[at + 1] + m[8 + r] * in[at + 2];
                at += 3;
            }
            // Copied as bytes, so NaN payloads never pass through float arithmetic.
            std::memcpy(o + at, in + at, 4 * form.copyWords);
            at += form.copyWords;
            if (form.tangents)
            {
                for (int r = 0; r < 3; ++r)
                    o[at + r] = m[r] * in[at] + m[4 + r] * in[at + 1] + m[8 + r] * in[at + 2];
                o[at + 3] = in[at + 3];
            }
        }
        return out;
    }

    /// Skins into an output with a guard record on either side; the guards must stay untouched.
    std::vector<float> Skin(SkinVerticesFunc routine, const SkinForm& form, const SkinInput& input)
    {
        const size_t floats = input.vertices.size();
        const size_t guard = form.RecordFloats();
        // Laid out as guard, records, guard, each guard one record long. A store wider than what
        // is left of the last record would overwrite the fill value behind it.
        std::vector<float> out(floats + 2 * guard, -12345.0f);
        routine(input.palette.data(), input.vertices.data(), input.vertices.data() + floats, input.weights.data(),
                out.data() + guard);
        for (size_t i = 0; i < guard; ++i)
        {
            EXPECT_EQ(out[i], -12345.0f) << "nothing before the first record";
            EXPECT_EQ(out[guard + floats + i], -12345.0f) << "nothing after the last record";
        }
        return std::vector<float>(out.begin() + guard, out.begin() + guard + floats);
    }

    bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
    {
        // With == a NaN differs even from itself, so the copied words could never match; memcmp
        // also tells +0 from -0. The size test comes first so that memcmp stays within both
        // arrays.
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }

    // Sets only elements 12 to 14; the expected values below rely on a default-constructed matrix
    // being the identity.
    Matrix4x4f Translation(float x, float y, float z)
    {
        Matrix4x4f m;
        m.m_Data[12] = x;
        m.m_Data[13] = y;
        m.m_Data[14] = z;
        return m;
    }
} // namespace

TEST(SkinningRoutines, BothFormsEqualThePlainReferenceBitForBit)
{
    for (const SkinForm& form : kForms)
    {
        // Counts 1 and 2 are little more than the ends of a loop, while 37 is a longer run that is
        // no multiple of 2, 4 or 8.
        for (int vertexCount : {1, 2, 37})
        {
            const SkinInput input = RandomInput(form, vertexCount, 17 + vertexCount);
            const std::vector<float> expected = Reference(form, input);
            EXPECT_TRUE(SameBits(Skin(form.vector, form, input), expected)) << form.name << "_NEON, " << vertexCount;
            EXPECT_TRUE(SameBits(Skin(form.scalar, form, input), expected)) << form.name << "_VFP, " << vertexCount;
        }
    }
}

// Source and end are the same address. One real record still lies behind it, so a loop that tests
// its end too late reads valid memory and shows up as changed 7.0f values.
TEST(SkinningRoutines, AnEmptyRangeWritesNothing)
{
    for (const SkinForm& form : kForms)
    {
        const SkinInput input = RandomInput(form, 1, 3);
        std::vector<float> out(form.RecordFloats(), 7.0f);
        form.vector(input.palette.data(), input.vertices.data(), input.vertices.data(), input.weights.data(),
                    out.data());
        form.scalar(input.palette.data(), input.vertices.data(), input.vertices.data(), input.weights.data(),
                    out.data());
        EXPECT_EQ(out, std::vector<float>(form.RecordFloats(), 7.0f)) << form.name;
    }
}

TEST(SkinningRoutines, SkinningInPlaceGivesTheSameRecords)
{
    for (const SkinForm& form : kForms)
    {
        SkinInput input = RandomInput(form, 5, 23);
        // Must be computed before the call, which overwrites the vertices it reads.
        const std::vector<float> expected = Reference(form, input);
        // Works only if each part of a record is loaded before a store covers it and no store
        // reaches into a record that is still unread.
        form.vector(input.palette.data(), input.vertices.data(), input.vertices.data() + input.vertices.size(),
                    input.weights.data(), input.vertices.data());
        EXPECT_TRUE(SameBits(input.vertices, expected)) << form.name;
    }
}

TEST(SkinningRoutines, WeightsAreUsedAsStored)
{
    // One vertex at (1, 2, 3) with normal (0, 0, 1); bone 0 moves by (10, 0, 0), bone 1 by (0, 20, 0).
    const std::vector<Matrix4x4f> palette = {Translation(10, 0, 0), Translation(0, 20, 0)};
    const float vertex[8] = {1, 2, 3, 0, 0, 1, 0, 0};

    const int32_t boneZero = 0;
    float oneBone[8];
    s_SkinVertices_NEON(palette.data(), vertex, vertex + 8, &boneZero, oneBone);
    const BoneInfluence2 fullAndNothing = {{1.0f, 0.0f}, {0, 1}};
    float twoBones[8];
    // For finite matrices 1 * a + 0 * b is exactly a, so the blended matrix equals bone 0 and even
    // a byte comparison holds.
    s_SkinVertices2Bones_NEON(palette.data(), vertex, vertex + 8, &fullAndNothing, twoBones);
    EXPECT_EQ(std::memcmp(oneBone, twoBones, sizeof(oneBone)), 0) << "weights 1 and 0 are bone 0 alone";
    EXPECT_EQ(oneBone[0], 11.0f);

    // 0.5 of bone 0 plus 0.25 of bone 1, not renormalised: the result shrinks toward the origin.
    const BoneInfluence partial = {{0.5f, 0.25f, 0.0f, 0.0f}, {0, 1, 0, 1}};
    float fourBones[8];
    // The blended diagonal is 0.5 + 0.25 = 0.75 and the blended translation (5, 5, 0), so (1, 2,
    // 3) becomes (5.75, 6.5, 2.25). The two zero-weight slots still name valid bones because their
    // entries are read.
    s_SkinVertices4Bones_NEON(palette.data(), vertex, vertex + 8, &partial, fourBones);
    EXPECT_FLOAT_EQ(fourBones[0], 0.75f * 1 + 0.5f * 10);
    EXPECT_FLOAT_EQ(fourBones[1], 0.75f * 2 + 0.25f * 20);
    EXPECT_FLOAT_EQ(fourBones[2], 0.75f * 3);
    EXPECT_FLOAT_EQ(fourBones[5], 0.75f) << "the normal shrinks too";
}

TEST(SkinningRoutines, NormalsAndTangentsAreNeverNormalised)
{
    Matrix4x4f mirrorAndScale;
    mirrorAndScale.m_Data[0] = -2.0f;
    mirrorAndScale.m_Data[5] = 2.0f;
    mirrorAndScale.m_Data[10] = 2.0f;
    const std::vector<Matrix4x4f> palette = {mirrorAndScale};
    // Position, normal (0, 0.6, 0.8), two words, tangent (1, 0, 0) with handedness -1.
    const float vertex[12] = {0, 0, 0, 0, 0.6f, 0.8f, 0, 0, 1, 0, 0, -1};
    const int32_t bone = 0;
    for (SkinVerticesFunc routine : {s_SkinVertices_Tangents_NEON, s_SkinVertices_Tangents_VFP})
    {
        float out[12];
        routine(palette.data(), vertex, vertex + 12, &bone, out);
        // The normal becomes (0, 1.2, 1.6), whose length is 2; a routine that renormalised would
        // give 1.
        EXPECT_FLOAT_EQ(std::sqrt(out[3] * out[3] + out[4] * out[4] + out[5] * out[5]), 2.0f);
        EXPECT_EQ(out[8], -2.0f);
        EXPECT_EQ(out[11], -1.0f) << "the handedness passes through the mirror";
    }
}

/*
 * Checks the matrix routines against one another, starting from the scalar product. That product
 * is first compared with a plain triple loop, after which it serves as the expected value for the
 * vector, in-place and array forms. The copy and transpose are checked directly on matrices of
 * distinct values. The inverse tests are built only where the SSE form exists, and compare the two
 * forms on random and on singular input. Fixed generator seeds make a failing sample number
 * reproducible.
 */
#include "Runtime/Math/MathTestSupport.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixRoutines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
    using Routine = void (*)(const float*, const float*, float*);

    // Each call advances the caller's generator, so successive matrices differ while the whole
    // sequence depends on the seed alone.
    void RandomMatrix(std::mt19937& generator, float* m)
    {
        std::uniform_real_distribution<float> element(-100.0f, 100.0f);
        for (int i = 0; i < 16; ++i)
            m[i] = element(generator);
    }

    ::testing::AssertionResult WithinUlps(const float* actual, const float* expected, int64_t ulps)
    {
        for (int i = 0; i < 16; ++i)
        {
            // The first element beyond the limit ends the comparison, and its index and distance
            // go into the message. A limit of 0 leaves no room for rounding differences.
            if (MathTest::UlpDistance(actual[i], expected[i]) > ulps)
            {
                return ::testing::AssertionFailure()
                       << "element " << i << ": " << actual[i] << " vs " << expected[i] << " ("
                       << MathTest::UlpDistance(actual[i], expected[i]) << " ulps)";
            }
        }
        return ::testing::AssertionSuccess();
    }
} // namespace

TEST(MatrixRoutines, ScalarProductSumsColumnsInOrder)
{
    float a[16], b[16], out[16];
    std::mt19937 generator(29);
    RandomMatrix(generator, a);
    RandomMatrix(generator, b);
    MultiplyMatrices4x4_VFP(a, b, out);
    for (int column = 0; column < 4; ++column)
    {
        for (int row = 0; row < 4; ++row)
        {
            // The sum starts with the k = 0 term and adds the others one at a time. Float addition
            // is not associative, so another grouping could change the last bit and fail the exact
            // comparison below.
            float expected = a[row] * b[column * 4];
            for (int k = 1; k < 4; ++k)
                expected = expected + a[row + 4 * k] * b[column * 4 + k];
            EXPECT_EQ(out[column * 4 + row], expected) << "row " << row << ", column " << column;
        }
    }
}

TEST(MatrixRoutines, VectorProductMatchesTheScalarTwin)
{
    std::mt19937 generator(31);
    for (int n = 0; n < 1000; ++n)
    {
        float a[16], b[16], vector[16], scalar[16];
        RandomMatrix(generator, a);
        RandomMatrix(generator, b);
        MultiplyMatrices4x4_NEON(a, b, vector);
        MultiplyMatrices4x4_VFP(a, b, scalar);
        ASSERT_TRUE(WithinUlps(vector, scalar, 0)) << "sample " << n;
    }
}

TEST(MatrixRoutines, ProductMayWriteOverEitherInput)
{
    const Routine routines[] = {MultiplyMatrices4x4_NEON, MultiplyMatrices4x4_VFP};
    std::mt19937 generator(37);
    for (Routine multiply : routines)
    {
        float a[16], b[16], expected[16];
        RandomMatrix(generator, a);
        RandomMatrix(generator, b);
        // The expected product is taken into a separate array before any in-place call, so it
        // cannot suffer from an overlap.
        MultiplyMatrices4x4_VFP(a, b, expected);

        float intoA[16], intoB[16];
        // Each in-place call works on a copy, because a and b are needed intact by the later
        // calls.
        std::memcpy(intoA, a, sizeof(a));
        multiply(intoA, b, intoA);
        EXPECT_TRUE(WithinUlps(intoA, expected, 0));
        std::memcpy(intoB, b, sizeof(b));
        multiply(a, intoB, intoB);
        EXPECT_TRUE(WithinUlps(intoB, expected, 0));

        // The hardest overlap has both inputs and the output in one array. A routine that stored a
        // column before loading all of a would spoil its own remaining columns.
        float square[16], expectedSquare[16];
        MultiplyMatrices4x4_VFP(a, a, expectedSquare);
        std::memcpy(square, a, sizeof(a));
        multiply(square, square, square);
        EXPECT_TRUE(WithinUlps(square, expectedSquare, 0));
    }
}

TEST(MatrixRoutines, CopyMatrixCopiesAllSixteen)
{
    float source[16], destination[16] = {};
    // The values are distinct and non-zero, from 0.5 to 15.5, so an element left out shows up
    // against the zeroed destination.
    for (int i = 0; i < 16; ++i)
        source[i] = float(i) + 0.5f;
    CopyMatrix_NEON(source, destination);
    EXPECT_EQ(std::memcmp(source, destination, sizeof(source)), 0);
    // Source and destination may be the same array, and the contents must survive that.
    CopyMatrix_NEON(destination, destination);
    EXPECT_EQ(std::memcmp(source, destination, sizeof(source)), 0);
}

TEST(MatrixRoutines, TransposeSwapsRowsAndColumns)
{
    float m[16], transposed[16];
    for (int i = 0; i < 16; ++i)
        m[i] = float(i) * 1.5f;
    TransposeMatrix4x4_NEON(m, transposed);
    for (int row = 0; row < 4; ++row)
    {
        // For row 1 and column 0 this compares transposed[1] with m[4], which is 6. The distinct
        // inputs make any misplaced element visible.
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(transposed[column * 4 + row], m[row * 4 + column]);
    }
    TransposeMatrix4x4_NEON(transposed, transposed);
    EXPECT_EQ(std::memcmp(transposed, m, sizeof(m)), 0) << "in place, twice, gives the matrix back";
}

TEST(MatrixRoutines, ArrayProductsMatchTheSingleProduct)
{
    // Nine is not a multiple of 2, 4 or 8, so a routine working in groups of those sizes would
    // have a remainder to handle.
    constexpr size_t kCount = 9;
    std::mt19937 generator(43);
    std::vector<float> a(16 * kCount), b(16 * kCount), base(16);
    for (size_t i = 0; i < kCount; ++i)
    {
        RandomMatrix(generator, &a[16 * i]);
        RandomMatrix(generator, &b[16 * i]);
    }
    RandomMatrix(generator, base.data());

    std::vector<float> vector(16 * kCount), scalar(16 * kCount), withBase(16 * kCount);
    MultiplyMatrixArray4x4_NEON(a.data(), b.data(), vector.data(), kCount);
    MultiplyMatrixArray4x4_VFP(a.data(), b.data(), scalar.data(), kCount);
    MultiplyMatrixArrayWithBase4x4_NEON(base.data(), a.data(), b.data(), withBase.data(), kCount);
    for (size_t i = 0; i < kCount; ++i)
    {
        float single[16], product[16], based[16];
        MultiplyMatrices4x4_VFP(&a[16 * i], &b[16 * i], single);
        // memcmp compares bit patterns, which is stricter than ==: it would tell 0 from -0.
        EXPECT_EQ(std::memcmp(&vector[16 * i], single, sizeof(single)), 0) << "matrix " << i;
        EXPECT_EQ(std::memcmp(&scalar[16 * i], single, sizeof(single)), 0) << "matrix " << i;
        MultiplyMatrices4x4_VFP(&a[16 * i], &b[16 * i], product);
        // The grouping matters: (base * a) * b is equal in exact arithmetic but can round
        // differently, and the bitwise check would then fail.
        MultiplyMatrices4x4_VFP(base.data(), product, based);
        EXPECT_EQ(std::memcmp(&withBase[16 * i], based, sizeof(based)), 0) << "base x (a x b), matrix " << i;
    }

    // An identity base leaves the plain array product.
    const Matrix4x4f identity;
    std::vector<float> identityBase(16 * kCount);
    MultiplyMatrixArrayWithBase4x4_NEON(identity.m_Data, a.data(), b.data(), identityBase.data(), kCount);
    // The vectors are compared by value, so a zero whose sign changed when the identity's zero
    // terms were added still counts as equal.
    EXPECT_EQ(identityBase, vector);

    // One matrix: the same as the single product.
    float one[16], single[16];
    MultiplyMatrixArray4x4_NEON(a.data(), b.data(), one, 1);
    MultiplyMatrices4x4_NEON(a.data(), b.data(), single);
    EXPECT_EQ(std::memcmp(one, single, sizeof(one)), 0);
}

#if FENRA_MATH_SSE

TEST(MatrixRoutines, VectorInverseMatchesTheScalarTwin)
{
    std::mt19937 generator(41);
    for (int n = 0; n < 1000; ++n)
    {
        float m[16], vector[16], scalar[16];
        RandomMatrix(generator, m);
        const bool vectorResult = InvertMatrix4x4_FullSSE(m, vector);
        const bool scalarResult = InvertMatrix4x4_FullScalar(m, scalar);
        // The flags are compared with each other and not with true, so the test does not depend on
        // each random matrix being invertible.
        ASSERT_EQ(vectorResult, scalarResult);
        // Unlike the products, the inverses are allowed to differ by one unit in the last place
        // per element.
        ASSERT_TRUE(WithinUlps(vector, scalar, 1)) << "sample " << n;
    }
}

TEST(MatrixRoutines, BothInversesRejectTheSameSingularMatrices)
{
    // Rank 3 by a repeated column, and a matrix whose first pivot search finds only zeros.
    const float repeated[16] = {1, 2, 3, 4, 1, 2, 3, 4, 0, 1, 0, 0, 0, 0, 1, 1};
    const float zeroColumn[16] = {0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 0, 1};
    for (const float* m : {repeated, zeroColumn})
    {
        float vector[16], scalar[16];
        // Bytes of 0xff make every float a NaN, which compares unequal to 0. The zeros expected
        // below can therefore only come from the routine's own writes.
        std::memset(vector, 0xff, sizeof(vector));
        std::memset(scalar, 0xff, sizeof(scalar));
        EXPECT_FALSE(InvertMatrix4x4_FullSSE(m, vector));
        EXPECT_FALSE(InvertMatrix4x4_FullScalar(m, scalar));
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(vector[i], 0.0f);
            EXPECT_EQ(scalar[i], 0.0f);
        }
    }
}

#endif

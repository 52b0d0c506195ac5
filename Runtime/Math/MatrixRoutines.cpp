#include "Runtime/Math/MatrixRoutines.h"

#include <cmath>
#include <cstring>
#include <utility>

#if FENRA_MATH_SSE
#include <emmintrin.h>
#endif

void CopyMatrix_NEON(const float* source, float* destination)
{
    std::memmove(destination, source, 16 * sizeof(float));
}

void MultiplyMatrixArray4x4_VFP(const float* a, const float* b, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4_VFP(a + 16 * i, b + 16 * i, out + 16 * i);
}

void MultiplyMatrices4x4_VFP(const float* a, const float* b, float* out)
{
    float lhs[16];
    std::memcpy(lhs, a, sizeof(lhs));
    for (int column = 0; column < 4; ++column)
    {
        // Column j of b is read in full before column j of out is written, so out may be b.
        const float b0 = b[column * 4 + 0];
        const float b1 = b[column * 4 + 1];
        const float b2 = b[column * 4 + 2];
        const float b3 = b[column * 4 + 3];
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = lhs[row] * b0 + lhs[4 + row] * b1 + lhs[8 + row] * b2 + lhs[12 + row] * b3;
    }
}

#if FENRA_MATH_SSE

namespace
{
    inline __m128 CombineColumns(__m128 a0, __m128 a1, __m128 a2, __m128 a3, __m128 bj)
    {
        __m128 sum = _mm_mul_ps(a0, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(0, 0, 0, 0)));
        sum = _mm_add_ps(sum, _mm_mul_ps(a1, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(1, 1, 1, 1))));
        sum = _mm_add_ps(sum, _mm_mul_ps(a2, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(2, 2, 2, 2))));
        return _mm_add_ps(sum, _mm_mul_ps(a3, _mm_shuffle_ps(bj, bj, _MM_SHUFFLE(3, 3, 3, 3))));
    }
} // namespace

void MultiplyMatrices4x4_NEON(const float* a, const float* b, float* out)
{
    // All loads come before the first store: out may alias an input, and the compiler need not reload b.
    const __m128 a0 = _mm_loadu_ps(a + 0);
    const __m128 a1 = _mm_loadu_ps(a + 4);
    const __m128 a2 = _mm_loadu_ps(a + 8);
    const __m128 a3 = _mm_loadu_ps(a + 12);
    const __m128 b0 = _mm_loadu_ps(b + 0);
    const __m128 b1 = _mm_loadu_ps(b + 4);
    const __m128 b2 = _mm_loadu_ps(b + 8);
    const __m128 b3 = _mm_loadu_ps(b + 12);
    const __m128 out0 = CombineColumns(a0, a1, a2, a3, b0);
    const __m128 out1 = CombineColumns(a0, a1, a2, a3, b1);
    const __m128 out2 = CombineColumns(a0, a1, a2, a3, b2);
    const __m128 out3 = CombineColumns(a0, a1, a2, a3, b3);
    _mm_storeu_ps(out + 0, out0);
    _mm_storeu_ps(out + 4, out1);
    _mm_storeu_ps(out + 8, out2);
    _mm_storeu_ps(out + 12, out3);
}

void TransposeMatrix4x4_NEON(const float* source, float* destination)
{
    __m128 c0 = _mm_loadu_ps(source + 0);
    __m128 c1 = _mm_loadu_ps(source + 4);
    __m128 c2 = _mm_loadu_ps(source + 8);
    __m128 c3 = _mm_loadu_ps(source + 12);
    _MM_TRANSPOSE4_PS(c0, c1, c2, c3);
    _mm_storeu_ps(destination + 0, c0);
    _mm_storeu_ps(destination + 4, c1);
    _mm_storeu_ps(destination + 8, c2);
    _mm_storeu_ps(destination + 12, c3);
}

void MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        MultiplyMatrices4x4_NEON(a + 16 * i, b + 16 * i, out + 16 * i);
}

void MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, size_t count)
{
    // The base stays in registers for the whole array, so out may even overlap it.
    const __m128 base0 = _mm_loadu_ps(base + 0);
    const __m128 base1 = _mm_loadu_ps(base + 4);
    const __m128 base2 = _mm_loadu_ps(base + 8);
    const __m128 base3 = _mm_loadu_ps(base + 12);
    for (size_t i = 0; i < count; ++i)
    {
        const float* ai = a + 16 * i;
        const __m128 a0 = _mm_loadu_ps(ai + 0);
        const __m128 a1 = _mm_loadu_ps(ai + 4);
        const __m128 a2 = _mm_loadu_ps(ai + 8);
        const __m128 a3 = _mm_loadu_ps(ai + 12);
        const float* bi = b + 16 * i;
        const __m128 product0 = CombineColumns(a0, a1, a2, a3, _mm_loadu_ps(bi + 0));
        const __m128 product1 = CombineColumns(a0, a1, a2, a3, _mm_loadu_ps(bi + 4));
        const __m128 product2 = CombineColumns(a0, a1, a2, a3, _mm_loadu_ps(bi + 8));
        const __m128 product3 = CombineColumns(a0, a1, a2, a3, _mm_loadu_ps(bi + 12));
        float* oi = out + 16 * i;
        _mm_storeu_ps(oi + 0, CombineColumns(base0, base1, base2, base3, product0));
        _mm_storeu_ps(oi + 4, CombineColumns(base0, base1, base2, base3, product1));
        _mm_storeu_ps(oi + 8, CombineColumns(base0, base1, base2, base3, product2));
        _mm_storeu_ps(oi + 12, CombineColumns(base0, base1, base2, base3, product3));
    }
}

#else

void MultiplyMatrices4x4_NEON(const float* a, const float* b, float* out)
{
    MultiplyMatrices4x4_VFP(a, b, out);
}

void TransposeMatrix4x4_NEON(const float* source, float* destination)
{
    float copy[16];
    std::memcpy(copy, source, sizeof(copy));
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            destination[column * 4 + row] = copy[row * 4 + column];
    }
}

void MultiplyMatrixArray4x4_NEON(const float* a, const float* b, float* out, size_t count)
{
    MultiplyMatrixArray4x4_VFP(a, b, out, count);
}

void MultiplyMatrixArrayWithBase4x4_NEON(const float* base, const float* a, const float* b, float* out, size_t count)
{
    float baseCopy[16];
    std::memcpy(baseCopy, base, sizeof(baseCopy));
    for (size_t i = 0; i < count; ++i)
    {
        float product[16];
        MultiplyMatrices4x4_VFP(a + 16 * i, b + 16 * i, product);
        MultiplyMatrices4x4_VFP(baseCopy, product, out + 16 * i);
    }
}

#endif

// [SECTION] General inverse
//
// Gauss-Jordan elimination on the rows of m, each extended by the matching row of the identity. At column c the
// remaining row with the largest absolute value is the pivot; its row is scaled by the pivot's reciprocal and
// subtracted from every other row. Columns up to c are never read again after step c, so the vector form may
// update whole rows while the scalar form updates only the columns after c: every value that reaches the result
// goes through the same operations in the same order in both.

namespace
{
    void LoadAugmentedRows(const float* m, float rows[4][8])
    {
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                rows[row][column] = m[row + column * 4];
                rows[row][4 + column] = row == column ? 1.0f : 0.0f;
            }
        }
    }

    /// Moves the row at or below column with the largest absolute value in that column (the first one on ties)
    /// into place. False when that value is exactly 0: the matrix is singular.
    bool MovePivotRowIntoPlace(float rows[4][8], int column)
    {
        int pivot = column;
        float largest = std::fabs(rows[column][column]);
        for (int row = column + 1; row < 4; ++row)
        {
            const float magnitude = std::fabs(rows[row][column]);
            if (magnitude > largest)
            {
                largest = magnitude;
                pivot = row;
            }
        }
        if (rows[pivot][column] == 0.0f)
            return false;
        if (pivot != column)
            std::swap(rows[pivot], rows[column]);
        return true;
    }

    bool FailSingular(float* out)
    {
        std::memset(out, 0, 16 * sizeof(float));
        return false;
    }

    void StoreInverse(const float rows[4][8], float* out)
    {
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
                out[row + column * 4] = rows[row][4 + column];
        }
    }
} // namespace

bool InvertMatrix4x4_FullScalar(const float* m, float* out)
{
    float rows[4][8];
    LoadAugmentedRows(m, rows);

    for (int column = 0; column < 4; ++column)
    {
        if (!MovePivotRowIntoPlace(rows, column))
            return FailSingular(out);

        const float reciprocal = 1.0f / rows[column][column];
        for (int k = column + 1; k < 8; ++k)
            rows[column][k] = rows[column][k] * reciprocal;

        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            const float factor = rows[row][column];
            for (int k = column + 1; k < 8; ++k)
                rows[row][k] = rows[row][k] - factor * rows[column][k];
        }
    }

    StoreInverse(rows, out);
    return true;
}

#if FENRA_MATH_SSE

bool InvertMatrix4x4_FullSSE(const float* m, float* out)
{
    alignas(16) float rows[4][8];
    LoadAugmentedRows(m, rows);

    for (int column = 0; column < 4; ++column)
    {
        if (!MovePivotRowIntoPlace(rows, column))
            return FailSingular(out);

        const __m128 reciprocal = _mm_set1_ps(1.0f / rows[column][column]);
        const __m128 pivotLow = _mm_mul_ps(_mm_load_ps(rows[column] + 0), reciprocal);
        const __m128 pivotHigh = _mm_mul_ps(_mm_load_ps(rows[column] + 4), reciprocal);
        _mm_store_ps(rows[column] + 0, pivotLow);
        _mm_store_ps(rows[column] + 4, pivotHigh);

        for (int row = 0; row < 4; ++row)
        {
            if (row == column)
                continue;
            const __m128 factor = _mm_set1_ps(rows[row][column]);
            _mm_store_ps(rows[row] + 0, _mm_sub_ps(_mm_load_ps(rows[row] + 0), _mm_mul_ps(factor, pivotLow)));
            _mm_store_ps(rows[row] + 4, _mm_sub_ps(_mm_load_ps(rows[row] + 4), _mm_mul_ps(factor, pivotHigh)));
        }
    }

    StoreInverse(rows, out);
    return true;
}

#endif

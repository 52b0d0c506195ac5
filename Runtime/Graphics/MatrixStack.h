#pragma once
// A fixed-depth save-and-restore stack of 4x4 matrices.
//
// Push stores the matrix to restore in the current top slot and then raises the depth, so a caller restores
// with Pop followed by GetTop, which then returns exactly the matrix given to the matching Push. Overflow and
// underflow are logged and ignored: the depth never leaves 1..16, so fifteen nested saves fit.

#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    static constexpr int kMaxDepth = 16;

    MatrixStack() { Reset(); }

    /// Depth 1 with the identity in the bottom slot.
    void Reset();
    void Push(const Matrix4x4f& matrix);
    void Pop();

    Matrix4x4f& GetTop() { return m_Matrices[m_Depth - 1]; }
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kMaxDepth];
    int m_Depth;
};

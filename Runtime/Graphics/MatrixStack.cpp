/*
 * Saves and restores matrices in a fixed array; both bounds checks come before any write, so a
 * refused Push or Pop only logs.
 */
#include "Runtime/Graphics/MatrixStack.h"

#include "Runtime/Utilities/Log.h"

namespace
{
    // Scripts and tools match these entries by their reported source and line.
    constexpr const char* kLogSource = "Runtime/Graphics/MatrixStack";
    constexpr int kFullLine = 32;
    constexpr int kEmptyLine = 43;
} // namespace

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kMaxDepth)
    {
        FENRA_LOG_AT(LogMode::Error, kLogSource, kFullLine, "Matrix stack full depth reached", 0);
        return;
    }
    // The new top slot keeps its old contents until a caller writes it through GetTop.
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        FENRA_LOG_AT(LogMode::Error, kLogSource, kEmptyLine, "Matrix stack empty", 0);
        return;
    }
    --m_Depth;
}

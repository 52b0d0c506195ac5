#pragma once
// Records every call made through gGLES2 while it lives: which entry point and its first few scalar arguments
// (pointers read as 0). It swaps the table's entries for thin wrappers and restores them when destroyed.
// glGetError is left alone, so debug-build error checks do not show up in the record.
// One recorder at a time, on the thread that owns the context.

#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

struct GLES20RecordedCall
{
    static constexpr int kMaxArgs = 6;

    GLES20Function function;
    int argCount;
    double args[kMaxArgs];
};

class GLES20CallRecorder
{
public:
    GLES20CallRecorder();
    ~GLES20CallRecorder();
    GLES20CallRecorder(const GLES20CallRecorder&) = delete;
    GLES20CallRecorder& operator=(const GLES20CallRecorder&) = delete;

    void Clear() { m_Calls.clear(); }
    const std::vector<GLES20RecordedCall>& GetCalls() const { return m_Calls; }
    size_t GetTotalCount() const { return m_Calls.size(); }

    /// Calls of one entry point.
    int Count(GLES20Function function) const;
    /// Calls of one entry point whose leading arguments equal the given values.
    int Count(GLES20Function function, std::initializer_list<double> leadingArgs) const;

    /// The recorder in place, or null.
    static GLES20CallRecorder* GetActive();
    void Record(const GLES20RecordedCall& call) { m_Calls.push_back(call); }

private:
    GLES20Functions m_Saved;
    std::vector<GLES20RecordedCall> m_Calls;
};

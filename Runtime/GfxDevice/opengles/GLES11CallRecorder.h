#pragma once
// Records every call made through gGLES1 while it lives: which entry point, its first few scalar arguments
// (pointers read as 0) and the floats behind a float-array argument (16 for a matrix, else 4: the device always
// sends arrays of four). It swaps the table's entries for thin wrappers and restores them when destroyed.
// glGetError is left alone, so debug-build error checks do not show up in the record. One recorder at a time.

#include "Runtime/GfxDevice/opengles/GLES11Functions.h"

#include <cstddef>
#include <initializer_list>
#include <vector>

struct GLES11RecordedCall
{
    static constexpr int kMaxArgs = 6;
    static constexpr int kMaxFloats = 16;

    GLES11Function function;
    int argCount;
    double args[kMaxArgs];
    int floatCount;
    float floats[kMaxFloats];
};

class GLES11CallRecorder
{
public:
    GLES11CallRecorder();
    ~GLES11CallRecorder();
    GLES11CallRecorder(const GLES11CallRecorder&) = delete;
    GLES11CallRecorder& operator=(const GLES11CallRecorder&) = delete;

    void Clear() { m_Calls.clear(); }
    const std::vector<GLES11RecordedCall>& GetCalls() const { return m_Calls; }
    size_t GetTotalCount() const { return m_Calls.size(); }

    /// Calls of one entry point.
    int Count(GLES11Function function) const;
    /// Calls of one entry point whose leading arguments equal the given values.
    int Count(GLES11Function function, std::initializer_list<double> leadingArgs) const;
    /// The last call of the entry point whose leading arguments equal the given values, or null.
    const GLES11RecordedCall* FindLast(GLES11Function function, std::initializer_list<double> leadingArgs = {}) const;

    static GLES11CallRecorder* GetActive();
    void Record(const GLES11RecordedCall& call) { m_Calls.push_back(call); }

private:
    GLES11Functions m_Saved;
    std::vector<GLES11RecordedCall> m_Calls;
};

#pragma once
// The base of every GPU program a shader pass carries. The device only asks a program for its kind.

#include <cstdint>

enum class GpuProgramKind : int32_t
{
    Unknown = -1,
    /// A GLSL ES program ("!!GLES").
    GlslES = 2,
};

class GpuProgram
{
public:
    virtual ~GpuProgram() = default;

    GpuProgramKind GetKind() const { return m_Kind; }
    bool IsSupported() const { return !m_NotSupported; }

protected:
    explicit GpuProgram(GpuProgramKind kind) : m_Kind(kind) {}
    void SetNotSupported(bool notSupported) { m_NotSupported = notSupported; }

private:
    GpuProgramKind m_Kind;
    bool m_NotSupported = false;
};

#pragma once
// The ES 2.0 device's own choice of the program of each draw: the pass's GLSL program for its fog mode, or for
// fixed-function passes the program generated for the recorded state. A pass program that failed to build (and a
// generated program that failed) draws through the error program, which paints everything magenta, as the
// material system's error shader does.

#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

class GLES20ProgramProvider : public GLES20DrawProgramProvider
{
public:
    GLES20ProgramProvider() = default;
    /// Deletes the error program and every generated program: they belong to the device's context.
    ~GLES20ProgramProvider() override;

    const DeviceMatrixParamTable* ApplyForDraw(GfxDeviceGLES20& device, GpuProgram* passProgram,
                                               const Tintforge::PropertySheet* properties) override;
    /// The context was recreated: the cached names are forgotten, not deleted.
    void ForgetCachedPrograms() override;

    /// The magenta program, built on first use; 0 until then or when it cannot be built.
    GLuint GetErrorProgram() const { return m_Error.program; }
    /// Draws that went through the error program.
    int GetErrorDrawCount() const { return m_ErrorDraws; }

private:
    const DeviceMatrixParamTable* ApplyErrorProgram(GfxDeviceGLES20& device);

    GLES20LinkedProgram m_Error;
    bool m_ErrorBuilt = false;
    int m_ErrorDraws = 0;
};

/*
 * Chooses, binds and feeds the program of a draw, then returns the matrix table that belongs to
 * it. A pass program is used if it is a supported GLSL program with a name. Without a pass
 * program, a key made from the recorded fixed-function state and the fog mode finds a generated
 * one. Both routes fall back to one magenta program, built at first need and kept until the cache
 * is forgotten.
 */
#include "Runtime/GfxDevice/opengles20/GLES20ProgramProvider.h"

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/opengles20/ShaderGeneratorGLES20.h"

#include <typeinfo>

namespace
{
    const char kErrorVertexShader[] = "attribute highp vec4 _glesVertex;\n"
                                      "uniform highp mat4 glstate_matrix_mvp;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
                                      "}\n";
    const char kErrorFragmentShader[] = "void main()\n"
                                        "{\n"
                                        "    gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0);\n"
                                        "}\n";
} // namespace

GLES20ProgramProvider::~GLES20ProgramProvider()
{
    if (!AreGLES20FunctionsLoaded())
        return;
    DeleteLinkedProgramGLES20(m_Error);
    ClearFixedFunctionProgramsGLES20(true);
}

void GLES20ProgramProvider::ForgetCachedPrograms()
{
    // Assigning a fresh object drops the names without a GL delete call, since the new context may
    // use the same numbers for other objects. With m_ErrorBuilt cleared, the next failing draw
    // builds the program again.
    m_Error = GLES20LinkedProgram();
    m_ErrorBuilt = false;
    ClearFixedFunctionProgramsGLES20(false);
}

const DeviceMatrixParamTable* GLES20ProgramProvider::ApplyForDraw(GfxDeviceGLES20& device, GpuProgram* passProgram,
                                                                  const Tintforge::PropertySheet* properties)
{
    if (passProgram != nullptr)
    {
        // Nearly every draw meets the exact type, which one compare of the type records confirms; only other
        // types take the walk over the class hierarchy.
        GlslGpuProgramGLES20* glsl = typeid(*passProgram) == typeid(GlslGpuProgramGLES20)
                                         ? static_cast<GlslGpuProgramGLES20*>(passProgram)
                                         : dynamic_cast<GlslGpuProgramGLES20*>(passProgram);
        if (glsl == nullptr || !glsl->IsSupported() || glsl->GetProgramName(0) == 0)
            return ApplyErrorProgram(device);
        // The fog mode selects the variant, and the table returned must come from that same
        // variant, because uniform locations differ between linked programs.
        const int variant = glsl->ApplyForDraw(device, properties, device.GetFogParams().mode);
        return &glsl->GetVariantParams(variant).GetDeviceMatrices();
    }

    FixedFunctionKey key;
    FillFixedFunctionKey(device.GetFixedFunctionState(), key, device.GetFogParams().mode);
    GLES20LinkedProgram& generated = GetFixedFunctionProgram(key);
    if (generated.program == 0)
        return ApplyErrorProgram(device);
    device.BindProgram(generated.program);
    // This has to follow BindProgram: uniform calls write to the program in use.
    UploadProgramParameters(generated.params, generated.uploaded,
                            properties != nullptr ? properties : GetGlobalPropertySheet());
    return &generated.params.GetDeviceMatrices();
}

const DeviceMatrixParamTable* GLES20ProgramProvider::ApplyErrorProgram(GfxDeviceGLES20& device)
{
    if (!m_ErrorBuilt)
    {
        // Set before the build, so a failed compile or link is not repeated for every draw. The
        // program name then stays 0 and the caller gets null.
        m_ErrorBuilt = true;
        FENRA_GL_CHK(m_Error.vertexShader = gGLES2.CreateShader(GL_VERTEX_SHADER));
        FENRA_GL_CHK(m_Error.fragmentShader = gGLES2.CreateShader(GL_FRAGMENT_SHADER));
        if (CompileGlslShader(m_Error.vertexShader, kErrorVertexShader) &&
            CompileGlslShader(m_Error.fragmentShader, kErrorFragmentShader))
            LinkGeneratedProgramGLES20(m_Error);
    }
    ++m_ErrorDraws;
    if (m_Error.program == 0)
        return nullptr;
    device.BindProgram(m_Error.program);
    return &m_Error.params.GetDeviceMatrices();
}

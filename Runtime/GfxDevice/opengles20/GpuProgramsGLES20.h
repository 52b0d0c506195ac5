#pragma once
// GLSL ES programs on the OpenGL ES 2.0 device.
//
// A "!!GLES" program text holds both stages (GlslProgramText). The program compiles and links it once, binds the
// engine's vertex attributes by name, resolves every uniform to a shader property and, per draw, binds the variant
// for the current fog mode and uploads the values that changed since that variant's last draw (in a run whose pass
// values the device holds, GfxDevice::BeginHeldPassValues, it reads them at its first draw of the run only). Fog
// variants are built the first time a draw needs them; one that cannot be built is never tried again and the draw
// goes without fog. Compile and link errors are logged with the program text's line; such a program is not supported
// and draws through the error program.
//
// The programs generated for fixed-function state share the compile, link and upload code below.

#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/opengles20/GLES20Functions.h"

#include <string>
#include <vector>

class GfxDeviceGLES20;

/// The values a program's parameters last received, so unchanged ones are not uploaded again. They hold for the
/// context they were uploaded in only.
struct GlslUniformValues
{
    std::vector<float> values;
    std::vector<uint8_t> known;
    uint32_t contextGeneration = 0;
    /// The device's held run (GfxDevice::GetHeldPassValuesRun) in which every value was last uploaded, and the
    /// properties they were read from; 0 when that was outside a run.
    uint64_t heldRun = 0;
    const Tintforge::PropertySheet* heldProperties = nullptr;

    void Reset(const GpuProgramParameters& params);
};

/// A linked program and what the engine knows of it.
struct GLES20LinkedProgram
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLuint fragmentShader = 0;
    GpuProgramParameters params;
    GlslUniformValues uploaded;
};

class GlslGpuProgramGLES20 : public GpuProgramGL
{
public:
    /// text: the program text after its "!!GLES" prefix.
    explicit GlslGpuProgramGLES20(const std::string& text);
    ~GlslGpuProgramGLES20() override;

    void ApplyGpuProgram(const Tintforge::PropertySheet* properties) override {}
    const ChannelAssigns* GetChannels() const override { return &m_Channels; }
    const GpuProgramParameters* GetParams() const override { return &m_Variants[0].linked.params; }

    /// Binds the variant for the fog mode (building it on first use) and uploads its parameters from the sheet.
    /// Returns the variant used: the fog mode, or 0 when that variant cannot be had.
    int ApplyForDraw(GfxDeviceGLES20& device, const Tintforge::PropertySheet* properties, FogMode fogMode);

    /// 0 when the variant does not exist.
    GLuint GetProgramName(int variant) const { return m_Variants[variant].linked.program; }
    const GpuProgramParameters& GetVariantParams(int variant) const { return m_Variants[variant].linked.params; }
    bool HasVariantFailed(int variant) const { return m_Variants[variant].failed; }
    const std::string& GetVertexSource() const { return m_VertexSource; }
    const std::string& GetFragmentSource() const { return m_Source; }

    static constexpr int kVariantCount = 4;

private:
    struct Variant
    {
        GLES20LinkedProgram linked;
        GLint fogColorLocation = -1;
        GLint fogParamsLocation = -1;
        float uploadedFog[8] = {};
        bool fogUploaded = false;
        bool failed = false;
    };

    bool Create(const std::string& text);
    bool CreateFogVariant(int fogMode);
    void UploadFog(GfxDeviceGLES20& device, Variant& variant);
    void DeleteVariant(Variant& variant);

    Variant m_Variants[kVariantCount];
    ChannelAssigns m_Channels;
    std::string m_VertexSource;
    /// The context the names belong to; names of a recreated context are not deleted.
    uint32_t m_ContextGeneration = 0;
};

/// The draw's binding of a pass program on the process-wide ES 2.0 device, with its fog mode; the variant used.
int ApplyGlslProgram(GlslGpuProgramGLES20& program, const Tintforge::PropertySheet* properties);

/// A new program for the text after "!!GLES"; never null.
GpuProgram* CreateGlslGpuProgramGLES20(const std::string& text);

/// Sets the source and compiles; on failure prints the info log. logOut (optional) receives the info log.
bool CompileGlslShader(GLuint shader, const std::string& source, std::string* logOut = nullptr);

/// Links a generated program from its two compiled shaders: the engine's attribute names go to their fixed
/// locations, "u_sampler0" to "u_sampler7" to units 0 to 7, and the float, vector and matrix uniforms are
/// collected. On link failure the info log is printed and the program deleted (program 0).
bool LinkGeneratedProgramGLES20(GLES20LinkedProgram& linked);

/// Deletes the program and both shaders, and forgets their names.
void DeleteLinkedProgramGLES20(GLES20LinkedProgram& linked);

/// Uploads every vector and matrix parameter whose value changed since the last upload into this program (the
/// program must be bound), and binds texture parameter n to unit n.
void UploadProgramParameters(const GpuProgramParameters& params, GlslUniformValues& uploaded,
                             const Tintforge::PropertySheet* properties);

/// The context the device works in was recreated: names made before belong to the old one.
void MarkGLES20ContextRecreated();
uint32_t GetGLES20ContextGeneration();

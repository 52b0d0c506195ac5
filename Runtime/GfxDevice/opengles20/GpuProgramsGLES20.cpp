/*
 * Builds GLES 2.0 programs from a program text or from ready shaders, finds their uniforms and
 * sends them the values of each draw. Create compiles and links a text as variant 0; ApplyForDraw
 * picks that or a fog variant, built when a draw first needs it, binds it and then uploads, since
 * uniform calls act on the current program. CollectProgramParameters turns active uniforms into
 * parameters, and GlslUniformValues remembers what a program holds, so unchanged values are not
 * sent again. s_ContextGeneration ties GL names and remembered values to the context they belong
 * to.
 */
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GlslProgramText.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/ShaderFogPatch.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Index of this file:
// [SECTION] Tables
// [SECTION] Compiling, linking and parameters
// [SECTION] Uploads
// [SECTION] Programs from program texts

namespace
{
    // [SECTION] Tables

    const char kPrecisionDefines[] = "#define IN_HIGHP highp\n#define IN_MEDIUMP mediump\n#define IN_LOWP lowp\n";
    // Must equal the number of line breaks in kPrecisionDefines: Create passes it on as the lines
    // before the source, and a wrong count would shift the reported error lines. The fragment
    // stage adds one more for kFragmentPrecision.
    constexpr int kPrecisionDefineLines = 3;
    const char kFragmentPrecision[] = "precision mediump float;\n";
    // Size in bytes of the stack buffer that receives a uniform's name, terminator included.
    constexpr int kMaxUniformName = 1024;
    constexpr int kMaxArraySize = 99;
    // Longer logs are cut to this many bytes, terminator included.
    constexpr int kMaxInfoLog = 4096;
    // Generated programs name their samplers u_sampler0 to u_sampler7, each reading the unit of
    // its number.
    constexpr int kGeneratedSamplers = 8;

    // 2^(-density * z * log2(e)) is exp(-density * z); the square root of log2(e) serves squared fog.
    constexpr float kLog2e = 1.442695f;
    constexpr float kSqrtLog2e = 1.2011224f;

    // Goes up by one with each recreated context. Programs and uploaded values store the number
    // they were made under, and a difference tells that their GL state is gone.
    uint32_t s_ContextGeneration = 1;

    // One vertex attribute the engine knows: its name in the source, the location it is bound to,
    // and the channel that feeds the vertex component numbered target.
    struct AttributeRow
    {
        const char* name;
        int location;
        const char* channelName;
        int target;
    };
    // Targets and locations do not run in step: the unused row takes target 4 but no location, so
    // for the texture coordinate rows the target is the location plus 2. BindVertexAttributes
    // relies on that difference when it places the tangent.
    const AttributeRow s_Attributes[] = {
        {"_glesVertex", 0, "Vertex", 1},
        {"_glesColor", 1, "Color", 2},
        {"_glesNormal", 2, "Normal", 3},
        {"_gles_unused__", -1, nullptr, 4},
        {"_glesMultiTexCoord0", 3, "TexCoord", 5},
        {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
        {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
        {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
        {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
        {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
        {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
        {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
    };
    const char kTangentAttribute[] = "_glesTANGENT";

    struct BuiltinGlslName
    {
        std::string glsl;
        std::string engine;
    };

    // Uniforms of either name are registered under the engine's name, so program texts may use either.
    const std::vector<BuiltinGlslName>& GetBuiltinGlslNames()
    {
        // Built once, on the first call, and shared by all later ones; the returned reference
        // stays valid for the rest of the run.
        static const std::vector<BuiltinGlslName> names = []
        {
            std::vector<BuiltinGlslName> table = {
                {"gl_ProjectionMatrix", "glstate_matrix_projection"},
                {"_glesNormalMatrix", "_glesNormalMatrix"},
                {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
                {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
                {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
                {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
            };
            // Indexed entries are spelled out one by one because the lookup compares whole names:
            // "gl_TextureMatrix2" becomes "glstate_matrix_texture2".
            for (int i = 0; i < 8; ++i)
                table.push_back({FormatString("gl_TextureMatrix%d", i), FormatString("glstate_matrix_texture%d", i)});
            table.push_back({"_glesAlphaTestReference", "_glesAlphaTestReference"});
            for (int i = 0; i < 4; ++i)
                table.push_back(
                    {FormatString("_glesLightSource[%d].diffuse", i), FormatString("fenra_LightColor%d", i)});
            for (int i = 0; i < 4; ++i)
                table.push_back(
                    {FormatString("_glesLightSource[%d].position", i), FormatString("fenra_LightPosition%d", i)});
            for (int i = 0; i < 4; ++i)
                table.push_back({FormatString("_glesLightSource[%d].spotDirection", i),
                                 FormatString("glstate_light%d_spotDirection", i)});
            for (int i = 0; i < 4; ++i)
                table.push_back({FormatString("_glesLightSource[%d].atten", i), FormatString("fenra_LightAtten%d", i)});
            table.push_back({"_glesLightModel.ambient", "glstate_lightmodel_ambient"});
            for (const char* member : {"emission", "ambient", "diffuse", "specular", "shininess"})
            {
                const std::string name = std::string("_glesFrontMaterial.") + member;
                table.push_back({name, name});
            }
            table.push_back({"_glesFogColor", "_glesFogColor"});
            table.push_back({"_glesFogParams", "_glesFogParams"});
            table.push_back({"_glesFFColor", "_glesFFColor"});
            for (int i = 0; i < 8; ++i)
            {
                const std::string name = FormatString("_glesTextureEnvColor%d", i);
                table.push_back({name, name});
            }
            return table;
        }();
        return names;
    }

    // A name found in either column gives the engine's name, and an unknown one, such as a
    // material's own uniform, comes back unchanged. The search is linear, which is acceptable
    // because it runs when a program is linked and not per draw.
    std::string GetEngineUniformName(const std::string& name)
    {
        for (const BuiltinGlslName& entry : GetBuiltinGlslNames())
        {
            if (entry.glsl == name || entry.engine == name)
                return entry.engine;
        }
        return name;
    }

    // [SECTION] Compiling, linking and parameters

    std::string GetInfoLog(GLuint name, bool program)
    {
        GLint length = 0;
        if (program)
            FENRA_GL_CHK(gGLES2.GetProgramiv(name, GL_INFO_LOG_LENGTH, &length));
        else
            FENRA_GL_CHK(gGLES2.GetShaderiv(name, GL_INFO_LOG_LENGTH, &length));
        // The reported length counts the terminator, so 1 or less means there is no text. The
        // clamp also keeps a negative length from becoming a huge size.
        length = std::clamp(length, 0, kMaxInfoLog);
        if (length <= 1)
            return std::string();
        std::string log(static_cast<size_t>(length), '\0');
        GLsizei written = 0;
        if (program)
            FENRA_GL_CHK(gGLES2.GetProgramInfoLog(name, length, &written, log.data()));
        else
            FENRA_GL_CHK(gGLES2.GetShaderInfoLog(name, length, &written, log.data()));
        // The written count leaves out the terminator, so this trims the buffer to the text
        // itself.
        log.resize(static_cast<size_t>(std::clamp(written, 0, length)));
        return log;
    }

    void PrintInfoLog(const std::string& log)
    {
        if (!log.empty())
            PrintConsole("-------- GLSL info log: %s\n\n", log.c_str());
    }

    // Reads the source back from GL, prefix lines included, for the messages of a failed link.
    // Unlike the info log it is not capped in length.
    std::string GetShaderSource(GLuint shader)
    {
        GLint length = 0;
        FENRA_GL_CHK(gGLES2.GetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length));
        if (length <= 1)
            return std::string();
        std::string source(static_cast<size_t>(length), '\0');
        GLsizei written = 0;
        FENRA_GL_CHK(gGLES2.GetShaderSource(shader, length, &written, source.data()));
        source.resize(static_cast<size_t>(std::clamp(written, 0, length)));
        return source;
    }

    // Where in the program text the compiler found its first error, so the author can find it.
    void LogErrorLocation(const char* stage, const std::string& log, const std::vector<int>& sourceLines,
                          int linesBefore)
    {
        // Gives 0 when the log names no line of the source, for example when the error lies in the
        // prefix lines; then nothing more is reported.
        const int line = FindProgramTextLine(log, sourceLines, linesBefore);
        if (line <= 0)
            return;
        const std::string firstLine = log.substr(0, log.find('\n'));
        FENRA_ERROR(
            FormatString("GLES20: %s shader error at line %d of the program text: %s", stage, line, firstLine.c_str()));
    }

    // Stops at the count-th occurrence instead of scanning the rest. Any occurrence counts, also
    // one inside a longer name, so "_glesTANGENT" counts as "TANGENT".
    bool CountsAtLeast(const std::string& text, const char* word, int count)
    {
        int found = 0;
        for (size_t pos = text.find(word); pos != std::string::npos; pos = text.find(word, pos + 1))
        {
            if (++found >= count)
                return true;
        }
        return false;
    }

    // Binds the engine's attribute names that the vertex source uses to their locations, and records which
    // channel feeds which target.
    bool BindVertexAttributes(GLuint program, const std::string& vertexSource, ChannelAssigns& channels)
    {
        // Bindings take effect at the next link, so this has to run before LinkProgram.
        const int maxAttribs = gGraphicsCaps.gles20.maxVertexAttribs;
        for (const AttributeRow& row : s_Attributes)
        {
            // A plain text search: a name that occurs just in a comment or in an inactive
            // conditional block is bound as well.
            if (vertexSource.find(row.name) == std::string::npos)
                continue;
            // With 8 attributes the locations 0 to 7 pass, and a source that names
            // _glesMultiTexCoord5, at location 8, is refused. The unused row's location of -1
            // refuses a source that names it.
            if (row.location < 0 || row.location >= maxAttribs)
            {
                FENRA_ERROR("Shader uses too many vertex attributes for this platform");
                return false;
            }
            FENRA_GL_CHK(gGLES2.BindAttribLocation(program, row.location, row.name));
            const ShaderChannel channel =
                row.channelName != nullptr ? ShaderChannelFromName(row.channelName) : ShaderChannel::None;
            if (channel != ShaderChannel::None)
                channels.Bind(channel, static_cast<VertexComponent>(row.target));
        }
        // A tangent the source only declares is not fed.
        if (CountsAtLeast(vertexSource, "TANGENT", 2))
        {
            // The tangent takes the first of the targets 7 to 11, the rows TexCoord2 to TexCoord6,
            // that no channel feeds yet. This must follow the loop above, which claims the targets
            // of the names in use. If TexCoord2 is taken, target 8 is next and the tangent goes to
            // location 6.
            for (int target = 7; target <= 11; ++target)
            {
                if (channels.GetSourceForTarget(static_cast<VertexComponent>(target)) != ShaderChannel::None)
                    continue;
                channels.Bind(ShaderChannel::Tangent, static_cast<VertexComponent>(target));
                FENRA_GL_CHK(gGLES2.BindAttribLocation(program, target - 2, kTangentAttribute));
                break;
            }
        }
        return true;
    }

    // Turns one uniform into a parameter of the kind its type asks for. The program must be
    // current, because a sampler's unit is set right here.
    void RegisterUniform(GpuProgramParameters& params, GLenum type, GLint location, const std::string& name)
    {
        // GL gives -1 for a name that is not active, such as an array element the linker dropped;
        // there is nothing to send to.
        if (location < 0)
            return;
        const int32_t property = GetShaderPropertyIndex(name.c_str());
        switch (type)
        {
            case GL_FLOAT:
                params.AddVectorParam(location, property, 1);
                break;
            case GL_FLOAT_VEC2:
                params.AddVectorParam(location, property, 2);
                break;
            case GL_FLOAT_VEC3:
                params.AddVectorParam(location, property, 3);
                break;
            case GL_FLOAT_VEC4:
                params.AddVectorParam(location, property, 4);
                break;
            case GL_FLOAT_MAT3:
            case GL_FLOAT_MAT4:
            {
                const int size = type == GL_FLOAT_MAT3 ? 3 : 4;
                // The device computes and uploads its own matrices.
                if (!FindDeviceMatrix(params.GetDeviceMatrices(), name.c_str(), location, size, size))
                    params.AddMatrixParam(location, property, size, size);
                break;
            }
            case GL_SAMPLER_2D:
            case GL_SAMPLER_CUBE:
            {
                // The n-th sampler reads texture unit n - 1.
                const GLint unit = static_cast<GLint>(params.GetTextureParams().size());
                FENRA_GL_CHK(gGLES2.Uniform1i(location, unit));
                params.AddTextureParam(location, property,
                                       type == GL_SAMPLER_2D ? TextureDimension::Tex2D : TextureDimension::Cube);
                break;
            }
            default:
                // Other types, such as integers, booleans and 2x2 matrices, are not registered and
                // keep the value GL gave them at link.
                break;
        }
    }

    // Walks the active uniforms of a linked program. Generated programs have their samplers set by name and
    // collect no textures. The program is current meanwhile; the previous one is current again afterwards.
    void CollectProgramParameters(GLuint program, GpuProgramParameters& params, bool generated)
    {
        // A relinked program starts over: nothing of what the last link was sent is known to be held.
        params.Clear();
        GLint previous = 0;
        FENRA_GL_CHK(gGLES2.GetIntegerv(GL_CURRENT_PROGRAM, &previous));
        FENRA_GL_CHK(gGLES2.UseProgram(program));

        GLint count = 0;
        FENRA_GL_CHK(gGLES2.GetProgramiv(program, GL_ACTIVE_UNIFORMS, &count));
        for (GLint i = 0; i < count; ++i)
        {
            char buffer[kMaxUniformName] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            FENRA_GL_CHK(gGLES2.GetActiveUniform(program, static_cast<GLuint>(i), sizeof(buffer), &length, &size, &type,
                                                 buffer));
            const std::string uniform(buffer, static_cast<size_t>(std::clamp(length, 0, kMaxUniformName)));
            // The two fog uniforms are left out because UploadFog sends them through locations
            // that CreateFogVariant looks up. Names that begin with "gl_" belong to GLSL itself.
            if (uniform == "_fenra_FogParams" || uniform == "_fenra_FogColor" || uniform.compare(0, 3, "gl_") == 0)
                continue;
            const bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_CUBE;
            if (generated && sampler)
                continue;

            // Each element of an array becomes a parameter of its own. For an active uniform
            // "weights[0]" of size 3 the base is "weights", and the locations of weights[0],
            // weights[1] and weights[2] go with the properties weights0, weights1 and weights2.
            if (size >= 2)
            {
                if (size > kMaxArraySize)
                {
                    FENRA_ERROR("GLSL: array sizes larger than 99 not supported");
                    // The elements beyond the limit are not registered, so they are not sent; the
                    // program itself stays usable.
                    size = kMaxArraySize;
                }
                std::string base = uniform;
                if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
                    base.resize(base.size() - 3);
                const std::string engineBase = GetEngineUniformName(base);
                for (int element = 0; element < size; ++element)
                {
                    const std::string elementName = FormatString("%s[%d]", base.c_str(), element);
                    GLint location = -1;
                    FENRA_GL_CHK(location = gGLES2.GetUniformLocation(program, elementName.c_str()));
                    RegisterUniform(params, type, location, FormatString("%s%d", engineBase.c_str(), element));
                }
                continue;
            }
            GLint location = -1;
            FENRA_GL_CHK(location = gGLES2.GetUniformLocation(program, uniform.c_str()));
            RegisterUniform(params, type, location, GetEngineUniformName(uniform));
        }

        if (generated)
        {
            for (int unit = 0; unit < kGeneratedSamplers; ++unit)
            {
                GLint location = -1;
                FENRA_GL_CHK(location = gGLES2.GetUniformLocation(program, FormatString("u_sampler%d", unit).c_str()));
                if (location != -1)
                    FENRA_GL_CHK(gGLES2.Uniform1i(location, unit));
            }
        }
        FENRA_GL_CHK(gGLES2.UseProgram(static_cast<GLuint>(previous)));
    }

    // Shaders must be attached and attribute locations bound before this call. The status starts
    // as GL_FALSE, so a query that writes nothing counts as a failed link.
    bool LinkProgram(GLuint program)
    {
        FENRA_GL_CHK(gGLES2.LinkProgram(program));
        GLint linked = GL_FALSE;
        FENRA_GL_CHK(gGLES2.GetProgramiv(program, GL_LINK_STATUS, &linked));
        if (linked == GL_FALSE)
            PrintInfoLog(GetInfoLog(program, true));
        return linked != GL_FALSE;
    }

    // [SECTION] Uploads

    // Values are compared by their bits: a value equal to the held one but not the same (0 and -0) is sent
    // again, and a NaN the program already holds is not. Inlined where the count is a constant, the compare and
    // the copy are a few moves instead of calls.
    [[gnu::always_inline]] inline bool HeldValueChanged(float* held, bool known, const float* value, size_t count)
    {
        if (known && std::memcmp(value, held, sizeof(float) * count) == 0)
            return false;
        std::memcpy(held, value, sizeof(float) * count);
        return true;
    }

    // True (and the new value remembered) when the parameter's value differs from what the program holds.
    bool ValueChanged(GlslUniformValues& uploaded, int offset, const float* value, int count)
    {
        // A range outside the store cannot be remembered, so such a value is sent on each upload.
        // The check also guards the two accesses below.
        if (offset < 0 || offset + count > static_cast<int>(uploaded.values.size()))
            return true;
        float* held = uploaded.values.data() + offset;
        // One flag, at the parameter's first float, stands for its whole value. It is read before
        // it is set, because a first upload must go out even when the value equals the zeros that
        // Reset filled in.
        const bool known = uploaded.known[offset] != 0;
        uploaded.known[offset] = 1;
        // The constant counts let the inlined compare be built for a fixed size: scalars,
        // four-component vectors and the two matrix sizes. Counts of 2 and 3 take the default.
        switch (count)
        {
            case 1:
                return HeldValueChanged(held, known, value, 1);
            case 4:
                return HeldValueChanged(held, known, value, 4);
            case 9:
                return HeldValueChanged(held, known, value, 9);
            case 16:
                return HeldValueChanged(held, known, value, 16);
            default:
                return HeldValueChanged(held, known, value, static_cast<size_t>(count));
        }
    }

    // Every vector and matrix parameter, each sent when it differs from what the program holds.
    void UploadProgramValues(const GpuProgramParameters& params, GlslUniformValues& uploaded,
                             const Tintforge::PropertySheet* properties, const GfxDevice* device)
    {
        // Most of a draw's vectors are the device's own (lights, ambient, time): they are read from its table here,
        // without a call for each.
        const BuiltinShaderParamValues* builtins = device != nullptr ? &device->GetBuiltinParamValues() : nullptr;
        for (const GpuProgramParameters::VectorParameter& param : params.GetVectorParams())
        {
            Vector4f value;
            // The device's own value wins: the property sheet is asked only when the device's
            // table has no vector for this property, or when there is no device.
            if (const Vector4f* builtin = builtins != nullptr ? builtins->FindVector(param.property) : nullptr)
                value = *builtin;
            else if (param.dimension == 1)
                value.x = GetProgramFloat(properties, param.property);
            else
                value = GetProgramVector(properties, param.property);
            // Compares and stores just the first dimension floats, so a change in components the
            // uniform lacks sends nothing.
            if (!ValueChanged(uploaded, param.valueOffset, value.GetPtr(), param.dimension))
                continue;
            switch (param.dimension)
            {
                case 1:
                    FENRA_GL_CHK(gGLES2.Uniform1fv(param.location, 1, value.GetPtr()));
                    break;
                case 2:
                    FENRA_GL_CHK(gGLES2.Uniform2fv(param.location, 1, value.GetPtr()));
                    break;
                case 3:
                    FENRA_GL_CHK(gGLES2.Uniform3fv(param.location, 1, value.GetPtr()));
                    break;
                default:
                    FENRA_GL_CHK(gGLES2.Uniform4fv(param.location, 1, value.GetPtr()));
                    break;
            }
        }
        for (const GpuProgramParameters::MatrixParameter& param : params.GetMatrixParams())
        {
            const Matrix4x4f value = GetProgramMatrix(properties, param.property);
            if (param.rows == 3 && param.columns == 3)
            {
                // The property is a 4x4 matrix, and the uniform takes the 3x3 matrix built from
                // it, so 9 floats are compared and stored instead of 16.
                const Matrix3x3f upper(value);
                if (ValueChanged(uploaded, param.valueOffset, upper.GetPtr(), 9))
                    FENRA_GL_CHK(gGLES2.UniformMatrix3fv(param.location, 1, GL_FALSE, upper.GetPtr()));
            }
            else if (ValueChanged(uploaded, param.valueOffset, value.GetPtr(), 16))
            {
                FENRA_GL_CHK(gGLES2.UniformMatrix4fv(param.location, 1, GL_FALSE, value.GetPtr()));
            }
        }
    }
} // namespace

uint32_t GetGLES20ContextGeneration()
{
    return s_ContextGeneration;
}

// Call once for each recreated context. Nothing is visited here: UploadProgramParameters notices
// the new number at a program's next upload, and destructors compare it before they delete GL
// names.
void MarkGLES20ContextRecreated()
{
    ++s_ContextGeneration;
}

// The names are set to 0 afterwards, so a second call deletes nothing, and ApplyForDraw sees a
// program of 0 as not built. The context the names came from must be current; params and uploaded
// are left as they are.
void DeleteLinkedProgramGLES20(GLES20LinkedProgram& linked)
{
    if (linked.program != 0)
        FENRA_GL_CHK(gGLES2.DeleteProgram(linked.program));
    if (linked.vertexShader != 0)
        FENRA_GL_CHK(gGLES2.DeleteShader(linked.vertexShader));
    if (linked.fragmentShader != 0)
        FENRA_GL_CHK(gGLES2.DeleteShader(linked.fragmentShader));
    linked.program = 0;
    linked.vertexShader = 0;
    linked.fragmentShader = 0;
}

// Has to follow CollectProgramParameters, since the store is sized from the collected parameters.
// values and known get the same length, so one offset serves both, and clearing the held run makes
// the next upload go through all values.
void GlslUniformValues::Reset(const GpuProgramParameters& params)
{
    const size_t floats = static_cast<size_t>(params.GetValuesSize() / 4);
    values.assign(floats, 0.0f);
    known.assign(floats, 0);
    contextGeneration = s_ContextGeneration;
    heldRun = 0;
    heldProperties = nullptr;
}

// The null length array tells GL to read up to the terminator. The shader stays the caller's to
// delete, also after a failure, and logOut is written only when compiling fails.
bool CompileGlslShader(GLuint shader, const std::string& source, std::string* logOut)
{
    const char* text = source.c_str();
    FENRA_GL_CHK(gGLES2.ShaderSource(shader, 1, &text, nullptr));
    FENRA_GL_CHK(gGLES2.CompileShader(shader));
    GLint compiled = GL_FALSE;
    FENRA_GL_CHK(gGLES2.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled));
    if (compiled == GL_FALSE)
    {
        const std::string log = GetInfoLog(shader, false);
        PrintInfoLog(log);
        if (logOut != nullptr)
            *logOut = log;
    }
    return compiled != GL_FALSE;
}

// Expects both shaders of linked to be compiled already. On failure only the program is deleted
// and set to 0; the shaders stay with the caller.
bool LinkGeneratedProgramGLES20(GLES20LinkedProgram& linked)
{
    FENRA_GL_CHK(linked.program = gGLES2.CreateProgram());
    FENRA_GL_CHK(gGLES2.AttachShader(linked.program, linked.vertexShader));
    FENRA_GL_CHK(gGLES2.AttachShader(linked.program, linked.fragmentShader));
    // No source is searched here: GL ignores a bound name that the program does not use. Rows
    // without a location, or beyond the platform's limit, are skipped rather than refused.
    for (const AttributeRow& row : s_Attributes)
    {
        if (row.location >= 0 && row.location < gGraphicsCaps.gles20.maxVertexAttribs)
            FENRA_GL_CHK(gGLES2.BindAttribLocation(linked.program, row.location, row.name));
    }
    if (!LinkProgram(linked.program))
    {
        FENRA_GL_CHK(gGLES2.DeleteProgram(linked.program));
        linked.program = 0;
        return false;
    }
    CollectProgramParameters(linked.program, linked.params, true);
    linked.uploaded.Reset(linked.params);
    return true;
}

// The program that uploaded belongs to must be current. Values are looked up and compared first,
// and textures are applied on each call.
void UploadProgramParameters(const GpuProgramParameters& params, GlslUniformValues& uploaded,
                             const Tintforge::PropertySheet* properties)
{
    // A program that outlives its context (its owner keeps it) holds none of the values it was sent there.
    if (uploaded.contextGeneration != s_ContextGeneration)
    {
        std::fill(uploaded.known.begin(), uploaded.known.end(), 0);
        uploaded.contextGeneration = s_ContextGeneration;
        // Without this a program last used in the same run would skip its values although the new
        // context has none of them.
        uploaded.heldRun = 0;
    }
    const GfxDevice* device = GetGfxDevicePointer();
    // In a held run nothing the values come from changes: what the program received at its first draw of the
    // run it holds still. Textures are bound all the same, since another program of the run may have bound others.
    const uint64_t heldRun = device != nullptr ? device->GetHeldPassValuesRun() : 0;
    // A run of 0 means that no run is held. In run 5, a program's first draw uploads and stores 5,
    // and its next draw with the same sheet skips the values; a draw with another sheet goes
    // through them again and becomes the one remembered.
    if (heldRun == 0 || uploaded.heldRun != heldRun || uploaded.heldProperties != properties)
    {
        UploadProgramValues(params, uploaded, properties, device);
        uploaded.heldRun = heldRun;
        uploaded.heldProperties = properties;
    }
    const std::vector<GpuProgramParameters::TextureParameter>& textures = params.GetTextureParams();
    for (size_t unit = 0; unit < textures.size(); ++unit)
        ApplyProgramTexture(properties, textures[unit].property, static_cast<int>(unit));
}

// [SECTION] Programs from program texts

GlslGpuProgramGLES20::GlslGpuProgramGLES20(const std::string& text)
    : GpuProgramGL(GpuProgramKind::GlslES), m_ContextGeneration(s_ContextGeneration)
{
    // A failed text still leaves a constructed object, marked as not supported. GL names made
    // before the failure stay in variant 0 for the destructor to delete.
    if (!Create(text))
        SetNotSupported(true);
}

GlslGpuProgramGLES20::~GlslGpuProgramGLES20()
{
    // A recreated context does not know the names; another object may even have taken them.
    if (AreGLES20FunctionsLoaded() && m_ContextGeneration == s_ContextGeneration)
    {
        for (Variant& variant : m_Variants)
            DeleteVariant(variant);
    }
}

void GlslGpuProgramGLES20::DeleteVariant(Variant& variant)
{
    DeleteLinkedProgramGLES20(variant.linked);
}

bool GlslGpuProgramGLES20::Create(const std::string& text)
{
    // An empty text is valid but makes no program: variant 0 keeps a program of 0, and the empty
    // m_Source keeps ApplyForDraw from building fog variants.
    if (text.empty())
        return true;
    if (!gGraphicsCaps.hasShaders)
        return false;

    GLES20LinkedProgram& linked = m_Variants[0].linked;
    FENRA_GL_CHK(linked.program = gGLES2.CreateProgram());
    const GlslProgramText split = SplitGlslProgramText(text);

    // Comes before the link, where the locations take effect. A source that needs too many
    // attributes is given up before anything is compiled.
    if (!BindVertexAttributes(linked.program, split.vertex, m_Channels))
        return false;

    // A failed vertex shader does not end the work at once: the fragment shader is compiled too,
    // so the errors of both stages are reported together.
    bool compiled = true;
    std::string log;
    const std::string vertexSource = kPrecisionDefines + split.vertex;
    FENRA_GL_CHK(linked.vertexShader = gGLES2.CreateShader(GL_VERTEX_SHADER));
    if (!CompileGlslShader(linked.vertexShader, vertexSource, &log))
    {
        FENRA_ERROR(FormatString("GLES20: failed to compile vertex shader:\n%s\n", vertexSource.c_str()));
        LogErrorLocation("vertex", log, split.vertexLines, kPrecisionDefineLines);
        compiled = false;
    }
    const std::string fragmentSource = kPrecisionDefines + std::string(kFragmentPrecision) + split.fragment;
    FENRA_GL_CHK(linked.fragmentShader = gGLES2.CreateShader(GL_FRAGMENT_SHADER));
    if (!CompileGlslShader(linked.fragmentShader, fragmentSource, &log))
    {
        FENRA_ERROR(FormatString("GLES20: failed to compile fragment shader:\n%s\n", fragmentSource.c_str()));
        LogErrorLocation("fragment", log, split.fragmentLines, kPrecisionDefineLines + 1);
        compiled = false;
    }
    if (!compiled)
        return false;

    FENRA_GL_CHK(gGLES2.AttachShader(linked.program, linked.vertexShader));
    FENRA_GL_CHK(gGLES2.AttachShader(linked.program, linked.fragmentShader));
    if (!LinkProgram(linked.program))
    {
        PrintConsole("Vertex Shader:\n%s\n", GetShaderSource(linked.vertexShader).c_str());
        PrintConsole("Fragment Shader:\n%s\n", GetShaderSource(linked.fragmentShader).c_str());
        FENRA_ERROR("GLES20: failed to link GLSL program");
        return false;
    }
    // Kept without the prefix lines, because CreateFogVariant patches these texts and puts the
    // prefix on again. They are set only after a successful link, so a failed program has no
    // source to build variants from.
    m_VertexSource = split.vertex;
    m_Source = split.fragment;

    CollectProgramParameters(linked.program, linked.params, false);
    linked.uploaded.Reset(linked.params);
    // A program with more samplers than the platform has texture units reports failure although it
    // has linked.
    return static_cast<int>(linked.params.GetTextureParams().size()) <= gGraphicsCaps.maxTextureUnits;
}

// Builds the variant for one fog mode from copies of the stored sources. A failure sets failed,
// which ApplyForDraw checks, so a source that cannot be patched or linked is tried once and not on
// each draw; such draws use variant 0.
bool GlslGpuProgramGLES20::CreateFogVariant(int fogMode)
{
    Variant& variant = m_Variants[fogMode];
    std::string vertexText = m_VertexSource;
    std::string fragmentText = m_Source;
    if (!PatchShaderFog(vertexText, fragmentText, fogMode))
    {
        variant.failed = true;
        return false;
    }

    GLES20LinkedProgram& linked = variant.linked;
    const GLuint base = m_Variants[0].linked.program;
    FENRA_GL_CHK(linked.program = gGLES2.CreateProgram());
    bool ok = BindVertexAttributes(linked.program, vertexText, m_Channels);
    // Both shaders are created even when binding has failed. The steps that depend on ok are then
    // skipped, and DeleteVariant below removes whatever was made.
    FENRA_GL_CHK(linked.vertexShader = gGLES2.CreateShader(GL_VERTEX_SHADER));
    FENRA_GL_CHK(linked.fragmentShader = gGLES2.CreateShader(GL_FRAGMENT_SHADER));
    ok = ok && CompileGlslShader(linked.vertexShader, kPrecisionDefines + vertexText);
    ok = ok &&
         CompileGlslShader(linked.fragmentShader, kPrecisionDefines + std::string(kFragmentPrecision) + fragmentText);
    if (ok)
    {
        // The variant reads its attributes where the draws put them for variant 0.
        GLint attributes = 0;
        FENRA_GL_CHK(gGLES2.GetProgramiv(base, GL_ACTIVE_ATTRIBUTES, &attributes));
        for (GLint i = 0; i < attributes; ++i)
        {
            char name[256] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            FENRA_GL_CHK(
                gGLES2.GetActiveAttrib(base, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name));
            GLint location = -1;
            FENRA_GL_CHK(location = gGLES2.GetAttribLocation(base, name));
            // A later binding of the same name replaces the earlier one, so these locations
            // override those from BindVertexAttributes. That matters for the tangent, whose place
            // depends on which targets are already fed. The loop has to stay ahead of LinkProgram.
            if (location >= 0)
                FENRA_GL_CHK(gGLES2.BindAttribLocation(linked.program, static_cast<GLuint>(location), name));
        }
        FENRA_GL_CHK(gGLES2.AttachShader(linked.program, linked.vertexShader));
        FENRA_GL_CHK(gGLES2.AttachShader(linked.program, linked.fragmentShader));
        ok = LinkProgram(linked.program);
    }
    if (!ok)
    {
        DeleteVariant(variant);
        variant.failed = true;
        return false;
    }
    // The variant gets parameters and held values of its own, because locations belong to one
    // linked program and can differ from those of variant 0.
    CollectProgramParameters(linked.program, linked.params, false);
    linked.uploaded.Reset(linked.params);
    // A location of -1 means that the linked program does not use the uniform; UploadFog then
    // leaves it out.
    FENRA_GL_CHK(variant.fogParamsLocation = gGLES2.GetUniformLocation(linked.program, "_fenra_FogParams"));
    FENRA_GL_CHK(variant.fogColorLocation = gGLES2.GetUniformLocation(linked.program, "_fenra_FogColor"));
    return true;
}

int GlslGpuProgramGLES20::ApplyForDraw(GfxDeviceGLES20& device, const Tintforge::PropertySheet* properties,
                                       FogMode fogMode)
{
    int index = 0;
    const int mode = static_cast<int>(fogMode);
    // Mode 0, modes outside the table, variants that failed and programs without a source all stay
    // with variant 0. Otherwise the variant's index is the mode itself, and it is built here on
    // its first use.
    if (mode >= 1 && mode < kVariantCount && !m_Variants[mode].failed && !m_Source.empty())
    {
        if (m_Variants[mode].linked.program != 0 || CreateFogVariant(mode))
            index = mode;
    }
    Variant& variant = m_Variants[index];
    // Must come before both uploads, which write to the current program. Building a variant does
    // not disturb this, since it ends before the bind.
    device.BindProgram(variant.linked.program);
    UploadProgramParameters(variant.linked.params, variant.linked.uploaded, properties);
    if (index > 0)
        UploadFog(device, variant);
    return index;
}

// Sends fog color and fog parameters to the bound variant when they differ from what was last sent
// to it. The eight floats are two vectors: the color first, then the parameters.
void GlslGpuProgramGLES20::UploadFog(GfxDeviceGLES20& device, Variant& variant)
{
    const GfxFogParams& fog = device.GetFogParams();
    const float range = fog.end - fog.start;
    // Linear fog from 10 to 60 has a range of 50 and a scale of 0.02, so the last two values are
    // -0.02 and 1.2: z * -0.02 + 1.2 is 1 at z = 10, 0.5 at 35 and 0 at 60. For a range near zero,
    // or another fog mode, the scale is 0, which avoids the division and makes both values 0.
    const float scale = fog.mode == FogMode::Linear && std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
    const float values[8] = {fog.color.r,          fog.color.g, fog.color.b,    fog.color.a, fog.density * kSqrtLog2e,
                             fog.density * kLog2e, -scale,      scale * fog.end};
    // The record is kept per variant because each program holds uniforms of its own. The flag
    // covers the first call, when uploadedFog does not yet describe anything that was sent.
    if (variant.fogUploaded && std::equal(values, values + 8, variant.uploadedFog))
        return;
    std::copy(values, values + 8, variant.uploadedFog);
    variant.fogUploaded = true;
    if (variant.fogColorLocation != -1)
        FENRA_GL_CHK(gGLES2.Uniform4fv(variant.fogColorLocation, 1, values));
    if (variant.fogParamsLocation != -1)
        FENRA_GL_CHK(gGLES2.Uniform4fv(variant.fogParamsLocation, 1, values + 4));
}

int ApplyGlslProgram(GlslGpuProgramGLES20& program, const Tintforge::PropertySheet* properties)
{
    // The cast is unchecked, so this may be called only while the active device is the GLES 2.0
    // one. The mode that picks the variant comes from the same device whose fog values are then
    // uploaded.
    GfxDeviceGLES20& device = static_cast<GfxDeviceGLES20&>(GetGfxDevice());
    return program.ApplyForDraw(device, properties, device.GetFogParams().mode);
}

GpuProgram* CreateGlslGpuProgramGLES20(const std::string& text)
{
    // The caller owns the result. A text that does not compile or link still gives an object, so
    // success has to be read from its supported state and not from the pointer.
    return new GlslGpuProgramGLES20(text);
}

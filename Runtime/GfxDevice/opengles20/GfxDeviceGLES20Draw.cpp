// The draw path of the OpenGL ES 2.0 device: immediate mode, and the uniforms every draw needs.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/GfxDevice/opengles20/VBOGLES20.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace
{
    // 2^(-density * z * log2(e)) is exp(-density * z); the square root of log2(e) serves squared fog.
    constexpr float kLog2e = 1.442695f;
    // Squared, this gives kLog2e, so 2^(-(density * z * kSqrtLog2e)^2) equals exp(-(density *
    // z)^2).
    constexpr float kSqrtLog2e = 1.2011224f;

    Vector4f ToVector(const ColorRGBAf& color)
    {
        return Vector4f(color.r, color.g, color.b, color.a);
    }

    // Storage is column by column, so elements 12 to 14 are the translation. Used where a matrix
    // must turn directions, which have no position.
    void ClearTranslation(Matrix4x4f& m)
    {
        m[12] = 0.0f;
        m[13] = 0.0f;
        m[14] = 0.0f;
    }

    // Length of an axis after the transform, which is the scale along it: a column of (0, 2, 0)
    // gives 2.
    float ColumnLength(const Matrix4x4f& m, int column)
    {
        return Magnitude(Vector3f(m.Get(0, column), m.Get(1, column), m.Get(2, column)));
    }

    // Leaves the translation column and the bottom row as they are.
    void ScaleUpper3x3(Matrix4x4f& m, float scale)
    {
        for (int column = 0; column < 3; ++column)
        {
            for (int row = 0; row < 3; ++row)
                m.Get(row, column) *= scale;
        }
    }

    /// Uploads the matrix unless the program holds that value already (bit for bit: a matrix that differs in its
    /// last bit still reaches the program).
    void UploadMatrix(const DeviceMatrixParam& param, DeviceMatrix which, const Matrix4x4f& matrix,
                      DeviceMatrixUploads& uploaded)
    {
        // The enumerator's value serves both as the slot in uploaded.values and as the bit in
        // uploaded.known.
        const int index = static_cast<int>(which);
        const uint32_t bit = 1u << index;
        float* held = uploaded.values[index];
        // A 3x3 parameter gets only the rotation and scale part, and only nine floats are
        // compared, so a change of translation alone causes no upload. Every other shape takes the
        // 4x4 path.
        if (param.rows == 3 && param.columns == 3)
        {
            const Matrix3x3f upper(matrix);
            if ((uploaded.known & bit) != 0 && std::memcmp(held, upper.GetPtr(), 9 * sizeof(float)) == 0)
                return;
            std::memcpy(held, upper.GetPtr(), 9 * sizeof(float));
            // ES 2.0 accepts only GL_FALSE for the transpose argument, so the data must already be
            // in column order.
            FENRA_GL_CHK(gGLES2.UniformMatrix3fv(param.location, 1, GL_FALSE, upper.GetPtr()));
        }
        else
        {
            if ((uploaded.known & bit) != 0 && std::memcmp(held, matrix.GetPtr(), 16 * sizeof(float)) == 0)
                return;
            std::memcpy(held, matrix.GetPtr(), 16 * sizeof(float));
            FENRA_GL_CHK(gGLES2.UniformMatrix4fv(param.location, 1, GL_FALSE, matrix.GetPtr()));
        }
        // Until this bit is set the held floats mean nothing, which is why both comparisons test
        // it first.
        uploaded.known |= bit;
    }
} // namespace

// Changes the current coordinates only; vertices already in the list keep theirs.
void GfxDeviceGLES20::ImmediateTexCoordAll(float s, float t)
{
    const int units = std::min(gGraphicsCaps.maxTextureImageUnits, kImmediateTexCoordUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        m_Immediate.texCoords[unit][0] = s;
        m_Immediate.texCoords[unit][1] = t;
    }
}

// Draws the collected vertices straight from the vector's memory, then empties it. The attribute
// pointers refer to that memory, so the list must not grow or be cleared before the draw call has
// returned. An empty list returns before any API state is touched.
void GfxDeviceGLES20::ImmediateEnd()
{
    const ImmediateVertexList& vertices = m_Immediate.vertices;
    const int count = static_cast<int>(vertices.size());
    if (count == 0)
        return;

    // Client-side arrays: no buffer objects may be bound.
    ReleaseVertexArrayGLES20();
    // With a buffer bound, the API would read the pointers below, and the quad indices, as offsets
    // into that buffer. The element buffer binding belongs to the bound vertex array, so the
    // vertex array is released first.
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ARRAY_BUFFER, 0));
    FENRA_GL_CHK(gGLES2.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0));

    const GLsizei stride = sizeof(::ImmediateVertex);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(vertices.data());
    // Attribute slots are fixed: 0 position, 1 colour, 2 normal, 3 and up texture coordinates. A
    // program drawn with these vertices must use the same slots.
    FENRA_GL_CHK(gGLES2.EnableVertexAttribArray(0));
    FENRA_GL_CHK(
        gGLES2.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(::ImmediateVertex, position)));
    FENRA_GL_CHK(gGLES2.EnableVertexAttribArray(2));
    FENRA_GL_CHK(
        gGLES2.VertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(::ImmediateVertex, normal)));
    FENRA_GL_CHK(gGLES2.EnableVertexAttribArray(1));
    // GL_TRUE normalises the colour bytes, so 255 reaches the program as 1.0.
    FENRA_GL_CHK(
        gGLES2.VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(::ImmediateVertex, color)));
    const int texCoordUnits = std::min(gGraphicsCaps.maxTextureCoords, kImmediateTexCoordUnits);
    // The attribute limit counts the three slots before the coordinates: with 8 attributes, units
    // 0 to 4 fit at most.
    for (int unit = 0; unit < texCoordUnits && 3 + unit < gGraphicsCaps.gles20.maxVertexAttribs; ++unit)
    {
        FENRA_GL_CHK(gGLES2.EnableVertexAttribArray(3 + unit));
        // A unit that generates its coordinates reads them from the positions or normals, as buffers feed it.
        const uint8_t* source = base + offsetof(::ImmediateVertex, texCoords) + unit * sizeof(float) * 2;
        GLint size = 2;
        if (NeedsPositionTexGen() && UnitUsesPositionTexGen(unit))
        {
            source = base + offsetof(::ImmediateVertex, position);
            size = 3;
        }
        else if (NeedsNormalTexGen() && UnitUsesNormalTexGen(unit))
        {
            source = base + offsetof(::ImmediateVertex, normal);
            size = 3;
        }
        FENRA_GL_CHK(gGLES2.VertexAttribPointer(3 + unit, size, GL_FLOAT, GL_FALSE, stride, source));
    }
    // Every immediate vertex carries a colour. This must be recorded before BeforeDrawCall, where
    // the provider may choose a program from the fixed-function state.
    m_FF.vertexColorsActive = true;

    BeforeDrawCall(true);

    // Read after BeforeDrawCall, so the time given to the statistics covers the draw call and not
    // the program and uniform setup.
    const int64_t ticksBefore = GetGfxClockTicks();
    int primitives = 0;
    int triangles = 0;
    switch (m_Immediate.mode)
    {
        case GfxPrimitiveType::Triangles:
            FENRA_GL_CHK(gGLES2.DrawArrays(GL_TRIANGLES, 0, count));
            primitives = triangles = count / 3;
            break;
        case GfxPrimitiveType::TriangleStrip:
            FENRA_GL_CHK(gGLES2.DrawArrays(GL_TRIANGLE_STRIP, 0, count));
            // Each vertex after the second adds a triangle; the clamp keeps a single vertex from
            // counting as -1.
            primitives = triangles = std::max(count - 2, 0);
            break;
        case GfxPrimitiveType::Quads:
        {
            // Whole quads only: the index list of a trailing partial quad would point past the vertices.
            const int quads = count / 4;
            // Ten vertices make two quads, drawn as 12 indices and counted as four triangles; the
            // last two vertices are left out.
            FENRA_GL_CHK(gGLES2.DrawElements(GL_TRIANGLES, quads * 6, GL_UNSIGNED_SHORT, m_QuadIndices.data()));
            primitives = triangles = quads * 2;
            break;
        }
        case GfxPrimitiveType::Lines:
            FENRA_GL_CHK(gGLES2.DrawArrays(GL_LINES, 0, count));
            // Lines count as primitives only, so triangles stays 0.
            primitives = count / 2;
            break;
    }
    m_Stats.AddDrawCall(triangles, count, ticksBefore, GetGfxClockTicks(), primitives);

    // Arrays left enabled would still point into the vertex list at the next draw.
    DisableVertexAttributes();
    m_Immediate.vertices.clear();
}

// Brings everything the program reads up to date, in a fixed order: the world-view product, the
// built-in vectors, the program, then its matrices. The vectors come before ApplyForDraw so that
// the provider can upload them, and the matrices after it because uniform calls address the
// program bound at that moment.
void GfxDeviceGLES20::BeforeDrawCall(bool immediateMode)
{
    // Mask 3 covers the world and view bits. The projection bit stays as it is: a dirty value of 7
    // becomes 4.
    if ((m_MatrixDirty & 3) != 0)
    {
        m_WorldViewMatrix = m_ViewMatrix * m_WorldMatrix;
        m_MatrixDirty &= ~3u;
    }

    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    if (m_FF.lighting)
    {
        values.SetVector(BuiltinVector::FFMaterialEmission, ToVector(m_FF.materialEmission));
        values.SetVector(BuiltinVector::FFMaterialAmbient, ToVector(m_FF.materialAmbient));
        values.SetVector(BuiltinVector::FFMaterialDiffuse, ToVector(m_FF.materialDiffuse));
        values.SetVector(BuiltinVector::FFMaterialSpecular, ToVector(m_FF.materialSpecular));
        const float shininess = m_FF.materialShininess;
        values.SetVector(BuiltinVector::FFMaterialShininess, Vector4f(shininess, shininess, shininess, shininess));
    }

    // Relies on the enum order: modes from Linear upward count as fog. For lower modes the earlier
    // fog values simply stay in place.
    if (static_cast<int>(m_FogParams.mode) >= static_cast<int>(FogMode::Linear))
    {
        values.SetVector(BuiltinVector::FFFogColor, ToVector(m_FogParams.color));
        const float range = m_FogParams.end - m_FogParams.start;
        // Linear fog is z * params.z + params.w, that is (end - z) / (end - start). Start 10 and
        // end 110 give scale 0.01 and the pair -0.01 and 1.1, so z = 60 yields 0.5. A range near
        // zero gives scale 0 instead of a division by it.
        const float scale = m_FogParams.mode == FogMode::Linear && std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        const float density = m_FogParams.density;
        values.SetVector(BuiltinVector::FFFogParams,
                         Vector4f(density * kSqrtLog2e, density * kLog2e, -scale, scale * m_FogParams.end));
    }

    const float alphaRef = m_FF.alphaReference;
    values.SetVector(BuiltinVector::FFAlphaTestReference, Vector4f(alphaRef, alphaRef, alphaRef, alphaRef));

    if (m_PassProgram == nullptr)
    {
        values.SetVector(BuiltinVector::FFColor, ToVector(m_FF.constantColor));
        // Adding the unit to FFTextureEnvColor0 needs the enumerators of the units to be
        // consecutive.
        for (int unit = 0; unit < m_FF.unitCount; ++unit)
            values.SetVector(BuiltinVector::FFTextureEnvColor0 + unit, ToVector(m_FF.units[unit].constantColor));
    }

    // The default table stands in when there is no provider or it returns null, so
    // m_DeviceMatrixParams is never null after a draw.
    const DeviceMatrixParamTable* table = &m_DefaultDeviceMatrixParams;
    if (m_ProgramProvider != nullptr)
    {
        if (const DeviceMatrixParamTable* programTable =
                m_ProgramProvider->ApplyForDraw(*this, m_PassProgram, m_PassProperties))
            table = programTable;
    }
    m_DeviceMatrixParams = table;
    UploadDeviceMatrices(*table);
}

void GfxDeviceGLES20::ComputeTextureMatrix(int unit, Matrix4x4f& out)
{
    const TextureUnitStateGLES20& record = m_FF.units[unit];
    // Units beyond the recorded count get identity, so a program that still reads their matrix
    // does not see an old one.
    if (unit >= m_FF.unitCount)
    {
        out.SetIdentity();
        return;
    }
    switch (record.texGen)
    {
        // The coordinates arrive ready to use, so only the unit's own matrix applies.
        case TexGenMode::Unset:
        case TexGenMode::None:
        case TexGenMode::Object:
            out = record.matrix;
            break;
        case TexGenMode::SphereMap:
        {
            // Eye-space normals (-1..1) to texture space (0..1), independent of the object's scale.
            Matrix4x4f rotation = m_WorldViewMatrix;
            ClearTranslation(rotation);
            const float length = ColumnLength(m_WorldViewMatrix, 0);
            // Half the inverse scale maps a normal to -0.5..0.5, and the 0.5 offsets shift it to
            // 0..1. With an object scaled by 2 the scale is 0.25: a component of 2 becomes 0.5,
            // then 1. Only the first column is measured, so the scale is taken to be uniform.
            const float scale = length > 0.0f ? 0.5f / length : 0.0f;
            Matrix4x4f bias;
            bias[0] = scale;
            bias[5] = scale;
            bias[10] = 0.0f;
            bias[12] = 0.5f;
            bias[13] = 0.5f;
            // Applied from right to left: into eye space, into the 0..1 range, then the unit's own
            // matrix.
            out = record.matrix * bias * rotation;
            break;
        }
        case TexGenMode::EyeLinear:
            // The coordinates are object-space positions, so they are moved to eye space before
            // the unit's matrix applies.
            out = record.matrix * m_WorldViewMatrix;
            break;
        case TexGenMode::CubeReflect:
        case TexGenMode::CubeNormal:
        {
            // Turns directions into eye space with the world matrix's scale divided out; the
            // unit's own matrix takes no part. A zero-length column gives a zero 3x3 part instead
            // of a division by zero.
            out = m_WorldViewMatrix;
            const float length = ColumnLength(m_WorldMatrix, 0);
            ScaleUpper3x3(out, length > 0.0f ? 1.0f / length : 0.0f);
            ClearTranslation(out);
            break;
        }
        default:
            // The error is logged and the unit's matrix used, so out is set on every path.
            FENRA_ERROR(FormatString("Unknown TexGen mode %d", static_cast<int>(record.texGen)));
            out = record.matrix;
            break;
    }
}

// Computes and sends only the matrices whose location is not -1, which spares the inversions for
// programs that do not read them. The program that owns the table must already be bound.
void GfxDeviceGLES20::UploadDeviceMatrices(const DeviceMatrixParamTable& table)
{
    const DeviceMatrixParam* params = table.params;
    auto uses = [params](DeviceMatrix matrix) { return params[static_cast<int>(matrix)].location != -1; };
    auto param = [params](DeviceMatrix matrix) -> const DeviceMatrixParam& { return params[static_cast<int>(matrix)]; };
    const Matrix4x4f& modelView = m_WorldViewMatrix;
    const bool rescale = m_FF.normalization == NormalizationMode::Rescale;
    const float scale = m_BuiltinParamValues.GetVector(BuiltinVector::Scale).w;

    // What the table remembers holds only for the program bound now, in this context; with the shadow off every
    // matrix reaches the API, as every other state does.
    DeviceMatrixUploads& uploaded = table.uploaded;
    // A recreated context can hand out the same program name again, so the name alone cannot show
    // that the remembered values still hold.
    const uint32_t generation = GetGLES20ContextGeneration();
    const uint32_t program = m_Shadow.boundProgram >= 0 ? static_cast<uint32_t>(m_Shadow.boundProgram) : 0;
    if (!m_StateShadowing || m_Shadow.boundProgram < 0 || uploaded.program != program ||
        uploaded.contextGeneration != generation)
    {
        // Clearing the bits is enough to force each matrix out once more; the stale floats are not
        // compared while their bit is clear.
        uploaded.known = 0;
        uploaded.program = program;
        uploaded.contextGeneration = generation;
    }
    auto upload = [&](DeviceMatrix matrix, const Matrix4x4f& value)
    { UploadMatrix(param(matrix), matrix, value, uploaded); };

    if (uses(DeviceMatrix::MVP))
        upload(DeviceMatrix::MVP, m_ProjectionMatrix * modelView);
    if (uses(DeviceMatrix::ModelView))
        upload(DeviceMatrix::ModelView, modelView);
    if (uses(DeviceMatrix::Object2World))
        upload(DeviceMatrix::Object2World, m_WorldMatrix);
    if (uses(DeviceMatrix::Projection))
        upload(DeviceMatrix::Projection, m_ProjectionMatrix);
    if (uses(DeviceMatrix::World2Object))
    {
        Matrix4x4f world = m_WorldMatrix;
        // Scaling before the inversion divides the whole upper part of the inverse, and its
        // translation, by the same factor.
        if (rescale)
            ScaleUpper3x3(world, scale);
        Matrix4x4f inverse;
        InvertMatrix4x4_Full(world, inverse);
        upload(DeviceMatrix::World2Object, inverse);
    }
    if (uses(DeviceMatrix::TransposeModelView))
    {
        Matrix4x4f transposed = modelView;
        transposed.Transpose();
        upload(DeviceMatrix::TransposeModelView, transposed);
    }
    if (uses(DeviceMatrix::InverseTransposeModelView))
    {
        Matrix4x4f inverse;
        InvertMatrix4x4_Full(modelView, inverse);
        inverse.Transpose();
        upload(DeviceMatrix::InverseTransposeModelView, inverse);
    }
    if (uses(DeviceMatrix::NormalMatrix))
    {
        // This is the model-view without translation, rescaled on request, and not the inverse
        // transpose, which has its own entry above.
        Matrix4x4f normalMatrix = modelView;
        ClearTranslation(normalMatrix);
        if (rescale)
            ScaleUpper3x3(normalMatrix, scale);
        upload(DeviceMatrix::NormalMatrix, normalMatrix);
    }
    for (int unit = 0; unit < kMaxTextureUnitsGLES20; ++unit)
    {
        // Needs the enumerators from Texture0 on to be consecutive, one for each of the eight
        // units.
        const DeviceMatrix matrix = static_cast<DeviceMatrix>(static_cast<int>(DeviceMatrix::Texture0) + unit);
        if (!uses(matrix))
            continue;
        // Stored even when UploadMatrix then finds it unchanged, as GetUploadedTextureMatrix reads
        // it. Units the program does not use keep their earlier matrix.
        ComputeTextureMatrix(unit, m_UploadedTextureMatrices[unit]);
        upload(matrix, m_UploadedTextureMatrices[unit]);
    }
}

// Property sheets with a real headless OpenGL ES 2.0 device: GLSL programs drawing sheet values, built-in names
// read from the device's tables, and names of one kind used where another is expected.

#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Shaders/Tintforge/PropertySheetTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"
#include "Runtime/Shaders/Tintforge/TextureStage.h"

#include <gtest/gtest.h>

#include <string>

using Tintforge::PropertySheet;
using Tintforge::TexEnv;
namespace TexDim = Tintforge::TexDim;

namespace
{
    // Adds a running shader library to the device fixture. Tests reach the values shared by all
    // materials through m_Global and call InitializeBuiltinTextures themselves when they need it,
    // because some check the state before that call.
    class PropertySheetDeviceTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            // A skip in the base SetUp only returns from that function, so without this check the
            // set-up would go on without a device.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            Tintforge::InitializeShaderLibrary();
            m_Global = Tintforge::GetGlobalProperties();
        }

        void TearDown() override
        {
            // TearDown also runs after a skipped SetUp, when there is no device and nothing below
            // was started.
            if (m_Device != nullptr)
            {
                // Built-in textures and the library go while the device still exists, hence before
                // the base TearDown.
                CleanupBuiltinTextures();
                Tintforge::CleanupShaderLibrary();
            }
            GLES20DrawTest::TearDown();
        }

        static int32_t Index(const char* name) { return FastPropertyName(name).index; }

        /// A program text whose fragment stage is given; the tag keeps it apart in the program cache.
        static std::string ProgramText(const std::string& tag, const std::string& fragment)
        {
            // Both stages share one text and are separated by the VERTEX and FRAGMENT symbols. The
            // fragment passed in must end with a newline, because the closing #endif needs a line
            // of its own.
            return "!!GLES\n// " + tag +
                   "\n#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform mat4 glstate_matrix_mvp;\n"
                   "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n#ifdef FRAGMENT\n" +
                   fragment + "#endif\n";
        }

        // The same program fills both shader slots, since its text holds both stages. The sheet is
        // handed over again for each draw, so changes made between two calls are seen. The quad's
        // white colour has no effect, as the vertex stage reads only the position.
        void DrawWith(GpuProgram* program, const PropertySheet* sheet)
        {
            m_Device->SetShaders(program, program, sheet);
            DrawQuad(0.0f, ColorRGBAf(1, 1, 1, 1));
        }

        // Borrowed from the library; it must not be used after CleanupShaderLibrary.
        PropertySheet* m_Global = nullptr;
    };

    // Releases the program on every way out of a test, including the early return of a failed
    // ASSERT. Null is accepted, so the handle can take the creation result before it has been
    // checked.
    struct ProgramHandle
    {
        GpuProgram* program;
        explicit ProgramHandle(GpuProgram* p) : program(p) {}
        ~ProgramHandle()
        {
            if (program != nullptr)
                program->Release();
        }
    };
} // namespace

// Draws one quad per step and reads back a pixel, first for vectors and floats and then for
// samplers. Each step changes which sheet supplies a value, so the pixel shows which one was used.
TEST_F(PropertySheetDeviceTest, AGlslProgramDrawsTheValuesOfItsSheet)
{
    InitializeBuiltinTextures();
    const std::string text =
        ProgramText("sheet values", "uniform lowp vec4 _Color;\n"
                                    "uniform lowp float _Strength;\n"
                                    "uniform lowp vec4 _Tint;\n"
                                    "void main() { gl_FragColor = _Color * _Strength + _Tint; }\n");
    ProgramHandle program(CreateGpuProgram(text, nullptr));
    ASSERT_NE(program.program, nullptr);
    ASSERT_TRUE(program.program->IsSupported());

    PropertySheet material;
    material.SetVector(FastPropertyName("_Color"), 1.0f, 0.0f, 0.0f, 1.0f);
    material.SetFloat(FastPropertyName("_Strength"), 0.5f);
    m_Global->SetVector(FastPropertyName("_Tint"), 0.0f, 0.0f, 1.0f, 0.0f);
    DrawWith(program.program, &material);
    // Red times 0.5 is (0.5, 0, 0, 0.5); the global blue tint adds (0, 0, 1, 0). The sum (0.5, 0,
    // 1, 0.5) reads back as 128, 0, 255, 128.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(10, 10), Rgba(128, 0, 255, 128));

    material.SetVector(FastPropertyName("_Tint"), 0.0f, 1.0f, 0.0f, 0.5f);
    // Now (0.5, 0, 0, 0.5) plus (0, 1, 0, 0.5) gives (0.5, 1, 0, 1). Had the global tint still
    // been used, green would be 0 and blue 255.
    DrawWith(program.program, &material);
    // The sheet's _Tint hides the global one.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(10, 10), Rgba(128, 255, 0, 255));

    // A sampler reads the sheet's texture, else the global sheet's, else the default grey texture.
    const std::string sampled = ProgramText("sheet textures", "uniform sampler2D _MainTex;\nuniform sampler2D _Unset;\n"
                                                              "void main() { gl_FragColor = texture2D(_MainTex, "
                                                              "vec2(0.5)) * 0.5 + texture2D(_Unset, vec2(0.5)); }\n");
    ProgramHandle textured(CreateGpuProgram(sampled, nullptr));
    ASSERT_NE(textured.program, nullptr);
    PropertySheet plain;
    // White is set on the global sheet only, so the empty material has to fall through to it. Half
    // of white plus the default grey's 0.5 gives 1.0, thus 255.
    m_Global->SetTexture(FastPropertyName("_MainTex"), GetBuiltinWhiteTexture());
    DrawWith(textured.program, &plain);
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(10, 10), Rgba(255, 255, 255, 255));
    Texture2D* blue = CreateGeneratedTexture2D(
        2, 2, TexFormat::RGBA32,
        [](Texture*, uint8_t* pixel, int, int, int, int)
        { pixel[0] = 0, pixel[1] = 0, pixel[2] = 255, pixel[3] = 255; },
        false);
    ASSERT_NE(blue, nullptr);
    plain.SetTexture(FastPropertyName("_MainTex"), blue);
    DrawWith(textured.program, &plain);
    // Half the sheet's blue over the default grey.
    GLES20ProgramTestSupport::ExpectPixelNear(Pixel(10, 10), Rgba(128, 128, 255, 255));
    DestroyObjectImmediate(blue);
}

// The sheet stays empty throughout, so every value found comes from the device's tables or from a
// default.
TEST_F(PropertySheetDeviceTest, BuiltinNamesReadTheDeviceTablesAndOnlyMatricesAreMatrices)
{
    BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
    Matrix4x4f shadow;
    shadow.SetScale(Vector3f(4.0f, 4.0f, 4.0f));
    // Position 3 is read back below under two names, with and without the prefix. The scale of 4
    // tells this matrix from the identity, whose first element is 1, and from an untouched one,
    // whose first element is 0.
    values.SetMatrix(3, shadow);
    values.SetVector(BuiltinVector::LightColor0 + 2, Vector4f(0.25f, 0.5f, 0.75f, 1.0f));

    PropertySheet sheet;
    EXPECT_EQ(*PropertySheet::GetVectorForProgram(&sheet, Index("glstate_light2_diffuse")),
              Vector4f(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(PropertySheet::GetFloatForProgram(&sheet, Index("fenra_LightColor2")), 0.25f) << "its x";
    EXPECT_EQ((*PropertySheet::GetMatrixForProgram(&sheet, Index("fenra_World2Shadow1")))[0], 4.0f);
    EXPECT_EQ(GetProgramMatrix(&sheet, Index("_World2Shadow1"))[0], 4.0f);
    // A zero here proves the device's matrix was read, since the fallback identity would give 1.
    EXPECT_EQ((*PropertySheet::GetMatrixForProgram(&sheet, Index("_WorldToCamera")))[0], 0.0f)
        << "the device's matrices start zero";

    // Vector and texture names in a matrix slot: the identity, not an entry past the twelve matrices.
    const char* notMatrices[] = {"bump_TexelSize", "_glesFogParams", "white", "fenra_LightmapInd"};
    // Each name is tried through the sheet's getter and through GetProgramMatrix, so both ways
    // have to reject a built-in that is not a matrix.
    for (const char* name : notMatrices)
    {
        EXPECT_TRUE(PropertySheet::GetMatrixForProgram(&sheet, Index(name))->IsIdentity()) << name;
        EXPECT_TRUE(GetProgramMatrix(&sheet, Index(name)).IsIdentity()) << name << " through the device";
    }
    EXPECT_TRUE(GetProgramMatrix(&sheet, -1).IsIdentity());
    // An index with a built-in tag past its table reads the defaults too.
    const int32_t pastVectors = ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinVector, 0x3FFFFFFF);
    // The tag says built-in vector but the position is far beyond the table, so the zero vector
    // has to answer.
    EXPECT_EQ(*PropertySheet::GetVectorForProgram(&sheet, pastVectors), Vector4f());
    // The valid matrix positions are 0 to 11, which makes 12 the first one past the end.
    EXPECT_TRUE(
        PropertySheet::GetMatrixForProgram(&sheet, ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinMatrix, 12))
            ->IsIdentity());
}

// The built-in textures' environments are the library's, one set per device: a new device binds nothing.
TEST_F(GLES20DeviceTest, ANewDeviceStartsWithBuiltinTexturesBindingNothing)
{
    // Gives every environment a texture ID on the first device. Without these, the zeros expected
    // on the second device would prove nothing.
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        ASSERT_NE(Tintforge::GetBuiltinTexEnv(i), nullptr);
        EXPECT_EQ(Tintforge::GetBuiltinTexEnv(i)->GetEffectiveTextureID(), 0u) << "texture " << i;
        Tintforge::GetBuiltinTexEnv(i)->AssignTexture(m_Device->CreateTextureID(), TexDim::Tex2D, nullptr, nullptr);
    }
    // Devices are told apart by serial, because a new one may be allocated at the address of the
    // old.
    const uint64_t first = m_Device->GetSerial();
    m_Setup.Destroy();
    EXPECT_EQ(Tintforge::GetBuiltinTexEnv(0), nullptr) << "no device, no environments";
    CreateDevice(GLES20ProbeOptions());
    ASSERT_NE(m_Device->GetSerial(), first);
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        EXPECT_EQ(Tintforge::GetBuiltinTexEnv(i)->GetEffectiveTextureID(), 0u) << "texture " << i;
    // The count itself is one past the last position and must give null.
    EXPECT_EQ(Tintforge::GetBuiltinTexEnv(kBuiltinTextureCount), nullptr);
}

// Environments are compared by address, so a mere copy of the default would not pass. The names
// cover no property at all, built-in vectors and built-in matrices.
TEST_F(PropertySheetDeviceTest, NamesThatAreNotTexturesFindTheDefaultEnvironment)
{
    PropertySheet sheet;
    const int32_t notTextures[] = {-1, Index("_Time"), Index("glstate_light0_position"), Index("_Projector"),
                                   Index("fenra_World2Shadow")};
    for (int32_t name : notTextures)
    {
        for (int dimension : {TexDim::Tex2D, TexDim::Cube, TexDim::Any})
            EXPECT_EQ(PropertySheet::GetTexEnvForProgram(&sheet, name, dimension),
                      &Tintforge::GetDefaultTexEnv(dimension))
                << FastPropertyName::GetName(name) << " dimension " << dimension;
        // Both start at 0 so that the -1 values can only come from the call.
        int dimension = 0;
        int texGen = 0;
        PropertySheet::GetTexEnvDimensionAndTexGen(&sheet, name, dimension, texGen);
        EXPECT_EQ(dimension, -1) << FastPropertyName::GetName(name);
        EXPECT_EQ(texGen, -1) << FastPropertyName::GetName(name);
    }
}

TEST_F(PropertySheetDeviceTest, BuiltinTexturesAndADeclaredWhiteDefaultUseTheDeviceEnvironments)
{
    PropertySheet sheet;
    // Only declares white as the default; no texture is assigned, so the lookup has to go on to
    // the device's environment for that name.
    sheet.GetOrCreateTexEnvEntry(FastPropertyName("_MainTex"))
        .texEnv->InitFromDescription("white", "", TexDim::Tex2D, 0);
    const int32_t mainTex = Index("_MainTex");
    // Has to be checked before InitializeBuiltinTextures, which gives the white environment its
    // texture and changes the answer.
    EXPECT_EQ(PropertySheet::GetTexEnvForProgram(&sheet, mainTex, TexDim::Tex2D),
              &Tintforge::GetDefaultTexEnv(TexDim::Tex2D))
        << "while the device's white environment holds no texture";

    InitializeBuiltinTextures();
    TexEnv* white = Tintforge::GetBuiltinTexEnv(0);
    // The result is the device's own environment and not the sheet's entry, although the name was
    // found in the sheet.
    EXPECT_EQ(PropertySheet::GetTexEnvForProgram(&sheet, mainTex, TexDim::Tex2D), white);
    EXPECT_EQ(PropertySheet::GetTexEnvForProgram(&sheet, mainTex, TexDim::Any), white);
    EXPECT_EQ(PropertySheet::GetTexEnvForProgram(&sheet, mainTex, TexDim::Cube),
              &Tintforge::GetDefaultTexEnv(TexDim::Cube))
        << "a 2D texture does not serve a cube-map lookup";
    // A null sheet is enough here, as a built-in name is answered by the device. White sits at
    // position 0 and bump at 7.
    EXPECT_EQ(PropertySheet::GetTexEnvForProgram(nullptr, Index("bump"), TexDim::Tex2D),
              Tintforge::GetBuiltinTexEnv(7));

    int dimension = 0;
    int texGen = 0;
    PropertySheet::GetTexEnvDimensionAndTexGen(&sheet, Index("black"), dimension, texGen);
    EXPECT_EQ(dimension, TexDim::Tex2D) << "a built-in name reads the device's environment";
    EXPECT_EQ(texGen, 0);
}

// Binds the same environment twice, without and then with a matrix property, and reads the result
// from the device's fixed-function state.
TEST_F(PropertySheetDeviceTest, ATextureStageBindsItsEnvironmentOnItsUnit)
{
    InitializeBuiltinTextures();
    PropertySheet sheet;
    TexEnv* env = sheet.SetTexture(FastPropertyName("_MainTex"), GetBuiltinWhiteTexture());
    env->SetTexGen(3);
    // An offset of 0.5 in x lands in element 12, the x translation of a column-major matrix, so
    // the unit may no longer be marked as identity.
    sheet.SetTextureOffset(FastPropertyName("_MainTex"), 0.5f, 0.0f);
    Matrix4x4f projector;
    projector.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    sheet.SetMatrix(FastPropertyName("_Projector2"), projector);

    // A matrix name of -1 means the stage names no matrix property, so the unit's matrix comes
    // from the placement alone.
    Tintforge::BindTextureStage(1, Index("_MainTex"), -1, &sheet);
    const TextureUnitStateGLES20& unit = m_Device->GetFixedFunctionState().units[1];
    EXPECT_EQ(unit.texture, GetBuiltinWhiteTexture()->GetNativeTextureID());
    EXPECT_EQ(unit.dimension, TextureDimension::Tex2D);
    EXPECT_EQ(unit.texGen, TexGenMode::EyeLinear);
    EXPECT_FALSE(unit.identityMatrix);
    EXPECT_EQ(unit.matrix[12], 0.5f) << "the placement's offset";
    EXPECT_EQ(unit.bias, 0.0f);

    Tintforge::BindTextureStage(1, Index("_MainTex"), Index("_Projector2"), &sheet);
    // The placement leaves the scale at 1, so a 2 in the first element can only come from
    // _Projector2.
    EXPECT_EQ(m_Device->GetFixedFunctionState().units[1].matrix[0], 2.0f) << "the stage's matrix property";
    EXPECT_EQ(env->GetMatrixName(), Index("_Projector2")) << "kept by the environment";

    Tintforge::BindTextureStage(0, Index("_NotInAnySheet"), -1, &sheet);
    EXPECT_EQ(m_Device->GetFixedFunctionState().units[0].texture, GetDefaultTextureIDForDimension(TexDim::Tex2D))
        << "nothing assigned: the default grey";
}

// Goes through the device's combiner calls instead of calling BindTextureStage directly, which
// shows that the library has connected its routine to the device.
TEST_F(PropertySheetDeviceTest, TheDeviceBindsAPassesTextureStagesThroughTheLibrary)
{
    InitializeBuiltinTextures();
    PropertySheet sheet;
    sheet.SetTexture(FastPropertyName("_MainTex"), GetBuiltinWhiteTexture());
    sheet.SetVector(FastPropertyName("_Tint"), 0.25f, 0.5f, 0.75f, 1.0f);
    sheet.SetFloat(FastPropertyName("_Half"), 0.5f);

    Tintforge::TextureStage stages[2];
    // Stage 0 sets no combiners, so the defaults must reach the unit; stage 1 sets a colour
    // combiner, which must arrive unchanged.
    stages[0].texture = FastPropertyName("_MainTex");
    stages[0].constantColor = Tintforge::VectorRef::Property(Index("_Tint"));
    stages[0].hasConstantColor = true;
    stages[1].texture = FastPropertyName("_Unassigned");
    stages[1].colorCombiner = 0x01020000u;
    // Each component resolves on its own: literal 1, _Half at 0.5, literal 0, and a float no sheet
    // has, which reads as 0. The colour is therefore (1, 0.5, 0, 0).
    stages[1].constantColor = Tintforge::VectorRef::Components(
        Tintforge::FloatRef::Literal(1.0f), Tintforge::FloatRef::Property(Index("_Half")),
        Tintforge::FloatRef::Literal(0.0f), Tintforge::FloatRef::Property(Index("_NoSuchFloat")));
    stages[1].hasConstantColor = true;

    TextureCombiners* combiners = m_Device->CreateTextureCombiners(2, stages, &sheet, true, false);
    ASSERT_NE(combiners, nullptr);
    // Creating the combiners is not enough; the units checked below are read after this call has
    // applied them.
    m_Device->SetTextureCombiners(combiners, &sheet);
    const FixedFunctionStateGLES20& ff = m_Device->GetFixedFunctionState();
    EXPECT_EQ(ff.units[0].texture, GetBuiltinWhiteTexture()->GetNativeTextureID());
    EXPECT_EQ(ff.units[0].colorCombiner, Tintforge::DefaultCombiner::kColor);
    EXPECT_EQ(ff.units[0].alphaCombiner, Tintforge::DefaultCombiner::kAlpha);
    EXPECT_EQ(ff.units[0].constantColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f)) << "a vector property";
    EXPECT_EQ(ff.units[1].texture, GetDefaultTextureIDForDimension(TexDim::Tex2D));
    EXPECT_EQ(ff.units[1].colorCombiner, 0x01020000u);
    EXPECT_EQ(ff.units[1].constantColor, ColorRGBAf(1.0f, 0.5f, 0.0f, 0.0f)) << "literals and float properties";
    m_Device->DeleteTextureCombiners(combiners);

    // Run early to observe the disconnection. TearDown calls it again, so a second cleanup has to
    // be harmless.
    Tintforge::CleanupShaderLibrary();
    EXPECT_EQ(GetApplyTextureStageFunction(), nullptr) << "shutdown disconnects the routine";
}

// Texture environments without a device: the placement matrix and its identity flag, texture assignment and the
// texture's users list, the unit records and what they hand to a device's units.

#include "Runtime/Shaders/Tintforge/TexEnv.h"

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tintforge/ParserShader.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/PropertySheetTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace TexDim = Tintforge::TexDim;
using Tintforge::TexEnv;
using Tintforge::TexEnvData;

namespace
{
    // Brings the shader library up before each test body and takes it down afterwards, because the
    // tests use the library's global property sheet.
    class TexEnvTest : public ::testing::Test
    {
    protected:
        void SetUp() override { Tintforge::InitializeShaderLibrary(); }
        void TearDown() override { Tintforge::CleanupShaderLibrary(); }

        SheetTest::TextureMaker m_Textures;
    };

    /// Where the environment's matrix takes a texture coordinate.
    std::pair<float, float> Map(const Matrix4x4f& m, float u, float v)
    {
        // The matrix is read column by column: elements 0 and 1 weigh u, 4 and 5 weigh v, and 12
        // and 13 are the translation. That is the transform of (u, v, 0, 1) without a divide by w,
        // so it suits affine placements.
        return {m[0] * u + m[4] * v + m[12], m[1] * u + m[5] * v + m[13]};
    }
} // namespace

// Each row gives a placement and points whose images are worked out by hand. With scale (2, 3) and
// offset (0.5, 0.25), the point (0.25, 0.5) goes to 0.25 * 2 + 0.5 = 1 and 0.5 * 3 + 0.25 = 1.75,
// so the offset is added after scaling and is not scaled itself.
TEST_F(TexEnvTest, PlacementBuildsTheMatrixThatMovesTextureCoordinates)
{
    struct Point
    {
        float u, v, mappedU, mappedV;
    };
    struct Case
    {
        const char* what;
        std::function<void(TexEnv&)> place;
        std::vector<Point> points;
    };
    const Case cases[] = {
        {"nothing", [](TexEnv&) {}, {{0.3f, 0.7f, 0.3f, 0.7f}}},
        {"rotation 90 turns clockwise",
         [](TexEnv& env) { env.SetRotation(90.0f); },
         {{1.0f, 0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 1.0f, 0.0f}}},
        {"scale (2, 3), offset (0.5, 0.25)",
         [](TexEnv& env)
         {
             env.SetScale(2.0f, 3.0f);
             env.SetOffset(0.5f, 0.25f);
         },
         {{0.0f, 0.0f, 0.5f, 0.25f}, {1.0f, 1.0f, 2.5f, 3.25f}, {0.25f, 0.5f, 1.0f, 1.75f}}},
        {"rotation 180 about the centre",
         [](TexEnv& env)
         {
             // The pivot stays fixed: 180 degrees about (0.5, 0.5) maps (u, v) to (1 - u, 1 - v),
             // which swaps opposite corners of the unit square.
             env.SetPivot(0.5f, 0.5f);
             env.SetRotation(180.0f);
         },
         {{0.0f, 0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.5f, 0.5f, 0.5f, 0.5f}}},
        {"scale 2 about the centre",
         [](TexEnv& env)
         {
             env.SetPivot(0.5f, 0.5f);
             env.SetScale(2.0f, 2.0f);
         },
         {{0.5f, 0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 1.5f, 1.5f}}},
        {"components one by one",
         [](TexEnv& env)
         {
             // Components are numbered scale x, scale y, offset x, offset y, the layout of an _ST
             // vector. Here (1, 1) becomes 1 * 4 = 4 and 1 * 1 - 1 = 0; the two untouched
             // components keep their defaults.
             env.SetScaleOffsetComponent(0, 4.0f);
             env.SetScaleOffsetComponent(3, -1.0f);
         },
         {{1.0f, 1.0f, 4.0f, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        TexEnv env;
        c.place(env);
        for (const Point& p : c.points)
        {
            const auto [u, v] = Map(env.GetMatrix(), p.u, p.v);
            EXPECT_NEAR(u, p.mappedU, 1e-6f) << c.what << " at (" << p.u << ", " << p.v << ")";
            EXPECT_NEAR(v, p.mappedV, 1e-6f) << c.what << " at (" << p.u << ", " << p.v << ")";
        }
    }
}

// The flag is bookkeeping by the setters and not a comparison of the matrix: once a setter clears
// it, going back to neutral values leaves it cleared. A false flag therefore does not prove that
// the matrix moves coordinates.
TEST_F(TexEnvTest, TheIdentityFlagOnlyComesBackThroughAReset)
{
    TexEnv env;
    EXPECT_TRUE(env.IsIdentity());
    EXPECT_TRUE(env.GetMatrix().IsIdentity());
    EXPECT_EQ(env.GetDimension(), TexDim::None);
    EXPECT_EQ(env.GetDeclaredDimension(), TexDim::Any);
    EXPECT_EQ(env.GetMatrixName(), -1);
    EXPECT_EQ(env.GetDefaultTextureName(), -1);

    // The nearest float to 1.0000001 is about 1.00000012, still within 0.000001 of 1, so it counts
    // as no scale and 1.0 itself is stored. The pivot of 0.3 does not clear the flag either:
    // without scale or rotation it cancels out.
    env.SetScale(1.0f, 1.0000001f);
    env.SetOffset(0.0f, -0.0000005f);
    env.SetPivot(0.3f, 0.3f);
    env.SetRotation(0.0000001f);
    EXPECT_TRUE(env.IsIdentity()) << "a placement within 0.000001 of none keeps the flag";
    EXPECT_EQ(env.GetScaleY(), 1.0f) << "and is stored exactly";
    EXPECT_EQ(env.GetOffsetY(), 0.0f);

    env.SetScale(2.0f, 2.0f);
    EXPECT_FALSE(env.IsIdentity());
    env.SetScale(1.0f, 1.0f);
    EXPECT_FALSE(env.IsIdentity()) << "only a reset makes it the identity again";
    EXPECT_TRUE(env.GetMatrix().IsIdentity(1e-6f)) << "even though the matrix is";

    env.ResetMatrix();
    EXPECT_TRUE(env.IsIdentity());
    // A matrix name alone clears the flag while the placement is still neutral, because the matrix
    // then comes from a property. ResetMatrix drops the name along with the placement.
    env.SetMatrixName(FastPropertyName("_Projector").index);
    EXPECT_FALSE(env.IsIdentity());
    env.ResetMatrix();
    EXPECT_EQ(env.GetMatrixName(), -1);
    env.SetOffset(0.5f, 0.0f);
    EXPECT_FALSE(env.IsIdentity());
}

TEST_F(TexEnvTest, ADescriptionSetsTheDeclaredStateAndTheNames)
{
    TexEnv env;
    env.SetScale(3.0f, 3.0f);
    env.InitFromDescription("white", "", TexDim::Cube, 4);
    EXPECT_EQ(env.GetDefaultTextureName(), FastPropertyName("white").index);
    EXPECT_EQ(env.GetMatrixName(), -1);
    EXPECT_TRUE(env.IsIdentity());
    EXPECT_EQ(env.GetScaleX(), 1.0f) << "everything else as constructed";
    EXPECT_EQ(env.GetDimension(), TexDim::Cube);
    EXPECT_EQ(env.GetDeclaredDimension(), TexDim::Cube);
    EXPECT_EQ(env.GetTexGen(), 4);

    Tintforge::ParserTexEnv parsed;
    parsed.defaultTexture = "_Fallback";
    parsed.matrix = "_MyMatrix";
    parsed.texGen = 1;
    env.InitFromDescription(parsed);
    EXPECT_EQ(env.GetDefaultTextureName(), FastPropertyName("_Fallback").index);
    EXPECT_EQ(env.GetMatrixName(), FastPropertyName("_MyMatrix").index);
    EXPECT_FALSE(env.IsIdentity()) << "a matrix property replaces the placement";
    EXPECT_EQ(env.GetDeclaredDimension(), TexDim::Any) << "the parser's default dimension";
    EXPECT_EQ(env.GetTexGen(), 1);
}

TEST_F(TexEnvTest, AnAssignedTextureIsFollowedAndACopyFollowsItToo)
{
    auto* texture = m_Textures.Make2D(7, 8, 8);
    texture->SetTestMipBias(-0.5f);
    // Starts at nines so that a rewrite is visible. The environment keeps the pointer and writes
    // through it when the texture's UV scale changes, so the vector must outlive the link.
    Vector4f scaleOffset(9.0f, 9.0f, 9.0f, 9.0f);

    TexEnv env;
    env.SetScale(2.0f, 4.0f);
    env.SetOffset(0.25f, 0.5f);
    env.AssignTexture(7, TexDim::Tex2D, texture, &scaleOffset);
    EXPECT_EQ(env.GetExplicitTextureID(), 7u);
    EXPECT_EQ(env.GetEffectiveTextureID(), 7u);
    EXPECT_EQ(env.GetDimension(), TexDim::Tex2D);
    EXPECT_EQ(env.GetMipBias(), -0.5f) << "the texture's mip bias";
    EXPECT_EQ(env.GetLinkedTexture(), texture);

    TexEnv copy;
    copy.CopyFrom(env);
    EXPECT_EQ(copy.GetLinkedTexture(), texture) << "the copy joins the texture's users";
    EXPECT_EQ(copy.GetScaleOffsetTarget(), nullptr) << "without the source's _ST";

    // The change reaches both environments through the texture's users list. Scale (2, 4) times UV
    // scale (0.5, 0.25) gives (1, 1), and the offset is written unscaled. The copy takes the UV
    // scale for itself but has no vector to write.
    texture->SetTestUVScale(0.5f, 0.25f);
    EXPECT_EQ(scaleOffset, Vector4f(1.0f, 1.0f, 0.25f, 0.5f)) << "UV scale x placement scale, offset";
    EXPECT_EQ(copy.GetUVScaleX(), 0.5f);
    EXPECT_EQ(copy.GetUVScaleY(), 0.25f);
    texture->SetTestMipBias(1.5f);
    EXPECT_EQ(env.GetMipBias(), 1.5f);
    EXPECT_EQ(copy.GetMipBias(), 1.5f);

    // Assigning nothing unlinks the environment and puts UV scale and mip bias back to 1 and 0.
    // Were the link still there, the UV scale of 1 set below would turn the vector's scale into
    // (2, 4).
    env.AssignTexture(0, TexDim::None, nullptr, nullptr);
    EXPECT_EQ(env.GetLinkedTexture(), nullptr) << "no texture: the environment lets go";
    EXPECT_EQ(env.GetUVScaleX(), 1.0f);
    EXPECT_EQ(env.GetMipBias(), 0.0f);
    texture->SetTestUVScale(1.0f, 1.0f);
    EXPECT_EQ(scaleOffset, Vector4f(1.0f, 1.0f, 0.25f, 0.5f)) << "no longer rewritten";
}

TEST_F(TexEnvTest, WithoutATextureTheDefaultNameStandsIn)
{
    auto* fallback = m_Textures.Make2D(21, 4, 4);
    // The default name is looked up in the global sheet. The explicit ID stays 0 while the
    // effective one is 21, so an assigned texture can be told from a fallback.
    Tintforge::GetGlobalProperties()->SetTexture(FastPropertyName("_Fallback"), fallback);

    TexEnv env;
    env.InitFromDescription("_Fallback", "", TexDim::Tex2D, 0);
    env.AssignTexture(0, TexDim::None, nullptr, nullptr);
    EXPECT_EQ(env.GetExplicitTextureID(), 0u);
    EXPECT_EQ(env.GetEffectiveTextureID(), 21u) << "the global sheet's environment of the default name";

    TexEnv unnamed;
    unnamed.AssignTexture(0, TexDim::None, nullptr, nullptr);
    EXPECT_EQ(unnamed.GetEffectiveTextureID(), 0u);
}

TEST_F(TexEnvTest, SettingACubeMapOnA2DPropertyIsReportedAndKept)
{
    auto* cube = m_Textures.MakeCube(11, 4);
    auto* flat = m_Textures.Make2D(12, 4, 2);
    TexEnv env;
    env.SetDeclaredDimension(TexDim::Tex2D);
    // The recorder stays active for the whole test and its entries add up, so a size still at 1
    // further down means that the later assignments logged nothing.
    ScopedLogRecorder log;
    Vector4f texelSize;
    env.SetTextureWithCheck(cube, &texelSize);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Error assigning cubemap texture to 2D texture property: Dimensions must match");
    EXPECT_EQ(entries[0].file, "External/tintforge/Library/texenv");
    EXPECT_EQ(entries[0].line, 318);
    EXPECT_EQ(env.GetExplicitTextureID(), 11u) << "kept all the same";
    EXPECT_EQ(env.GetDimension(), TexDim::Cube);
    EXPECT_EQ(texelSize, Vector4f(0.25f, 0.25f, 4.0f, 4.0f));

    env.SetTextureWithCheck(flat, &texelSize);
    EXPECT_EQ(log.Entries().size(), 1u) << "a matching dimension is not reported";
    EXPECT_EQ(texelSize, Vector4f(0.25f, 0.5f, 4.0f, 2.0f));
    env.SetDeclaredDimension(TexDim::Any);
    env.SetTextureWithCheck(cube, nullptr);
    EXPECT_EQ(log.Entries().size(), 1u) << "a property declared any takes every dimension";
    env.SetTextureWithCheck(nullptr, nullptr);
    EXPECT_EQ(env.GetExplicitTextureID(), 0u);
    EXPECT_EQ(env.GetLinkedTexture(), nullptr);
}

TEST_F(TexEnvTest, TheUnitRecordTakesUVScaleMatrixPropertyAndPackedState)
{
    auto* padded = m_Textures.Make2D(5, 4, 4);
    padded->SetTestUVScale(0.5f, 0.5f);
    Tintforge::PropertySheet sheet;
    TexEnv* env = sheet.SetTexture(FastPropertyName("_MainTex"), padded);
    sheet.SetTextureScale(FastPropertyName("_MainTex"), 2.0f, 2.0f);
    sheet.SetTextureOffset(FastPropertyName("_MainTex"), 0.125f, 0.375f);
    env->SetTexGen(3);
    // The _ST vector and the unit matrix treat the offset differently. Here UV scale 0.5 times
    // placement scale 2 gives 1 and the offset stays (0.125, 0.375); in the matrix below the
    // offset is halved as well.
    EXPECT_EQ(*sheet.GetVector(FastPropertyName("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.125f, 0.375f));

    TexEnvData data;
    env->PrepareData(FastPropertyName("_MainTex").index, &sheet, data);
    EXPECT_EQ(data.textureID, 5u);
    EXPECT_EQ(data.propertyName, FastPropertyName("_MainTex").index);
    EXPECT_EQ(data.GetDimension(), TexDim::Tex2D);
    EXPECT_EQ(data.GetTexGen(), 3);
    EXPECT_FALSE(data.IsIdentity());
    EXPECT_FLOAT_EQ(data.matrix[0], 1.0f) << "placement scale 2 on a texture of UV scale 0.5 draws at scale 1";
    EXPECT_FLOAT_EQ(data.matrix[5], 1.0f);
    EXPECT_FLOAT_EQ(data.matrix[12], 0.0625f) << "the offset row takes the UV scale too";
    EXPECT_FLOAT_EQ(data.matrix[13], 0.1875f);

    Matrix4x4f projector;
    projector.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    sheet.SetMatrix(FastPropertyName("_ProjectorMatrix"), projector);
    TexEnv named;
    named.SetMatrixName(FastPropertyName("_ProjectorMatrix").index);
    named.PrepareData(-1, &sheet, data);
    EXPECT_EQ(data.matrix[0], 3.0f) << "the matrix property replaces the placement";
    EXPECT_FALSE(data.IsIdentity());

    // An environment starts with dimension None, and preparing it sets its own dimension to Tex2D,
    // so the call changes the environment as well as the record.
    TexEnv plain;
    plain.PrepareData(-1, &sheet, data);
    EXPECT_TRUE(data.IsIdentity());
    EXPECT_EQ(plain.GetDimension(), TexDim::Tex2D) << "nothing bound: drawn as 2D";
}

TEST_F(TexEnvTest, UnitsFromEightOnGetTextureAndBiasButNoTransform)
{
    TexEnvData data;
    data.textureID = 9;
    data.mipBias = 0.75f;
    // The dimension sits in the low four bits and the texgen value starts at bit 4; the 4 stored
    // there comes out as CubeReflect. The flag value 1 marks the transform as the identity.
    data.dimensionAndTexGen = TexDim::Cube | (4 << 4);
    data.flags = 1;
    for (int unit : {0, 7, 8, 11})
    {
        // A new recorder per unit, so kinds spells the calls of one ApplyTexEnvDataTo in order:
        // texture, transform and bias, or texture and bias from unit 8 on.
        SheetTest::UnitRecorder device;
        Tintforge::ApplyTexEnvDataTo(device, unit, data);
        std::string kinds;
        for (const SheetTest::UnitRecorder::Call& call : device.calls)
        {
            kinds += call.kind;
            EXPECT_EQ(call.unit, unit);
        }
        EXPECT_EQ(kinds, unit < 8 ? "tmb" : "tb") << "unit " << unit;
        EXPECT_EQ(device.lastTexture, 9u);
        EXPECT_EQ(device.lastDimension, TextureDimension::Cube);
        EXPECT_EQ(device.lastBias, 0.75f);
        if (unit < 8)
        {
            EXPECT_EQ(device.lastTexGen, TexGenMode::CubeReflect);
            EXPECT_TRUE(device.lastIdentity);
        }
    }
}

// Property sheets without a device: values and their fallbacks, texture entries with their companion vectors,
// the texture lookup of a pass, whole-sheet copies and blends.

#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/GfxDevice/TextureCombiners.h"
#include "Runtime/Shaders/Tintforge/PropertySheetTestSupport.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/ShaderTags.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

using Tintforge::PropertySheet;
namespace TexDim = Tintforge::TexDim;
using Tintforge::TexEnv;

namespace
{
    // Each test runs between one start-up and one shutdown of the shader library, so names and
    // global values do not carry over to the next. Sheets local to a test die at the end of its
    // body, then TearDown shuts the library down, and m_Textures goes last with the fixture.
    // Textures therefore outlive the sheets that refer to them.
    class PropertySheetTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The library must be running before the global sheet is fetched, because the getter
            // returns null once it has been shut down.
            Tintforge::InitializeShaderLibrary();
            m_Global = Tintforge::GetGlobalProperties();
        }
        // One cleanup is enough even after a repeated start-up, since a second start without a
        // shutdown in between does nothing.
        void TearDown() override { Tintforge::CleanupShaderLibrary(); }

        // Resolves the string again at each call, and equal strings give the same index as long as
        // the library keeps running. An index must not be kept across a shutdown, because
        // numbering then starts again at 0.
        static FastPropertyName Name(const char* name) { return FastPropertyName(name); }

        SheetTest::TextureMaker m_Textures;
        PropertySheet* m_Global = nullptr;
    };
} // namespace

// The static getters used for programs must give a readable default whatever they are asked: a
// sheet without the value, a null sheet, or index -1. The sheet's own getters are less uniform,
// and some of them return null.
TEST_F(PropertySheetTest, ANameNoSheetHasReadsZeroIdentityAndZero)
{
    PropertySheet sheet;
    // Making the name registers it, so this is a valid index that no sheet has a value for. Index
    // -1 below is the other case, where there is no name at all.
    const int32_t missing = Name("_Missing").index;
    for (const PropertySheet* s :
         {static_cast<const PropertySheet*>(&sheet), static_cast<const PropertySheet*>(nullptr)})
    {
        // The result is dereferenced without a check, as callers may do: the fallback is a pointer
        // to a zero vector, not null.
        EXPECT_EQ(*PropertySheet::GetVectorForProgram(s, missing), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(PropertySheet::GetMatrixForProgram(s, missing)->IsIdentity());
        EXPECT_EQ(PropertySheet::GetFloatForProgram(s, missing), 0.0f);
        EXPECT_EQ(*PropertySheet::GetVectorForProgram(s, -1), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(PropertySheet::GetMatrixForProgram(s, -1)->IsIdentity());
        EXPECT_EQ(PropertySheet::GetFloatForProgram(s, -1), 0.0f);
    }
    // On the sheet itself a missing float or vector still reads as zero, but a missing matrix or
    // texture environment is a null pointer, so callers of those two must check.
    EXPECT_EQ(sheet.GetFloat(Name("_Missing")), 0.0f);
    EXPECT_EQ(*sheet.GetVector(Name("_Missing")), Vector4f());
    EXPECT_EQ(sheet.GetMatrix(Name("_Missing")), nullptr);
    EXPECT_EQ(sheet.GetTexEnv(Name("_Missing")), nullptr);
    EXPECT_FALSE(sheet.HasProperty(Name("_Missing")));

    // The same through the device's side, as programs read them.
    EXPECT_EQ(GetProgramVector(&sheet, missing), Vector4f());
    EXPECT_TRUE(GetProgramMatrix(&sheet, missing).IsIdentity());
    EXPECT_EQ(GetProgramFloat(&sheet, missing), 0.0f);
    EXPECT_EQ(GetGlobalPropertySheet(), m_Global);
    EXPECT_EQ(GetShaderPropertyIndex("_Missing"), missing) << "the device resolves names through the registry";
}

// One name holds a float, a vector and a matrix side by side, and each kind is looked up
// separately: first in the given sheet, then in the global one.
TEST_F(PropertySheetTest, AValueInTheSheetHidesTheGlobalOne)
{
    PropertySheet sheet;
    Matrix4x4f globalMatrix;
    globalMatrix.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    Matrix4x4f ownMatrix;
    ownMatrix.SetScale(Vector3f(5.0f, 5.0f, 5.0f));
    m_Global->SetFloat(Name("_Shared"), 1.0f);
    m_Global->SetVector(Name("_Shared"), 1.0f, 2.0f, 3.0f, 4.0f);
    m_Global->SetMatrix(Name("_Shared"), globalMatrix);

    const int32_t shared = Name("_Shared").index;
    EXPECT_EQ(PropertySheet::GetFloatForProgram(&sheet, shared), 1.0f) << "the global value while S has none";
    EXPECT_EQ(*PropertySheet::GetVectorForProgram(&sheet, shared), Vector4f(1.0f, 2.0f, 3.0f, 4.0f));
    // Element 0 of a scale matrix is its x scale, so 2 means the global matrix and 5 the sheet's
    // own.
    EXPECT_EQ((*PropertySheet::GetMatrixForProgram(&sheet, shared))[0], 2.0f);

    sheet.SetFloat(Name("_Shared"), 7.0f);
    sheet.SetVector(Name("_Shared"), Vector4f(7.0f, 7.0f, 7.0f, 7.0f));
    sheet.SetMatrix(Name("_Shared"), ownMatrix);
    // The globals change after the sheet has its own values, so the checks show that the sheet
    // wins by precedence and not because it was written last. The value 100 cannot be confused
    // with the earlier 1.
    m_Global->SetFloat(Name("_Shared"), 100.0f);
    m_Global->SetVector(Name("_Shared"), 100.0f, 100.0f, 100.0f, 100.0f);
    EXPECT_EQ(PropertySheet::GetFloatForProgram(&sheet, shared), 7.0f);
    EXPECT_EQ(*PropertySheet::GetVectorForProgram(&sheet, shared), Vector4f(7.0f, 7.0f, 7.0f, 7.0f));
    EXPECT_EQ((*PropertySheet::GetMatrixForProgram(&sheet, shared))[0], 5.0f);
    EXPECT_EQ(GetProgramVector(&sheet, shared), Vector4f(7.0f, 7.0f, 7.0f, 7.0f)) << "through the device's getter";
    EXPECT_EQ(PropertySheet::GetFloatForProgram(nullptr, shared), 100.0f) << "no sheet: the global one";
}

TEST_F(PropertySheetTest, VectorComponentsAndPresence)
{
    PropertySheet sheet;
    // Writing one component of a vector that does not exist creates it with the others at zero.
    // Index 2 is z.
    sheet.SetVectorComponent(Name("_Tint"), 2, 0.5f);
    EXPECT_EQ(*sheet.GetVector(Name("_Tint")), Vector4f(0.0f, 0.0f, 0.5f, 0.0f)) << "created zero but for z";
    sheet.SetVectorComponent(Name("_Tint"), 0, 1.0f);
    EXPECT_EQ(*sheet.GetVector(Name("_Tint")), Vector4f(1.0f, 0.0f, 0.5f, 0.0f));
    // Valid indices are 0 to 3. An index of 4 is ignored and leaves the four stored components as
    // they were.
    sheet.SetVectorComponent(Name("_Tint"), 4, 9.0f);
    EXPECT_EQ(*sheet.GetVector(Name("_Tint")), Vector4f(1.0f, 0.0f, 0.5f, 0.0f)) << "no fifth component";

    sheet.SetFloat(Name("_F"), 1.0f);
    sheet.SetMatrix(Name("_M"), Matrix4x4f());
    // Creating a texture entry also creates its two companion vectors, which is why "_T_ST" and
    // "_T_TexelSize" count as present below although nothing sets them by name.
    sheet.GetOrCreateTexEnvEntry(Name("_T"));
    for (const char* name : {"_Tint", "_F", "_M", "_T", "_T_ST", "_T_TexelSize"})
        EXPECT_TRUE(sheet.HasProperty(Name(name))) << name;
}

// Follows one texture entry through assignment, placement, a change made by the texture itself,
// and removal. After each step the companion vectors must already be current, without any refresh
// call from the user.
TEST_F(PropertySheetTest, ATextureKeepsItsCompanionsCurrent)
{
    auto* texture = m_Textures.Make2D(3, 8, 4);
    PropertySheet sheet;
    // The returned environment belongs to the sheet's entry and stays the same object when the
    // texture is later replaced by null, so the test keeps using this pointer.
    TexEnv* env = sheet.SetTexture(Name("_MainTex"), texture);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(env, sheet.GetTexEnv(Name("_MainTex")));
    EXPECT_EQ(env->GetExplicitTextureID(), 3u);
    EXPECT_EQ(*sheet.GetVector(Name("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    // For the 8 x 4 texture the vector is 1/8, 1/4, 8, 4: the size of one texel in UV space, then
    // the size in texels.
    EXPECT_EQ(*sheet.GetVector(Name("_MainTex_TexelSize")), Vector4f(0.125f, 0.25f, 8.0f, 4.0f));

    sheet.SetTextureScale(Name("_MainTex"), 2.0f, 3.0f);
    sheet.SetTextureOffset(Name("_MainTex"), 0.5f, 0.25f);
    sheet.SetTextureRotation(Name("_MainTex"), 45.0f);
    EXPECT_EQ(*sheet.GetVector(Name("_MainTex_ST")), Vector4f(2.0f, 3.0f, 0.5f, 0.25f)) << "no rotation in _ST";
    // Components run scale x, scale y, offset x, offset y, so 3 is the y offset. The write must
    // reach both the vector and the environment, or the next refresh would bring the old 0.25
    // back.
    sheet.SetTextureScaleOffsetComponent(Name("_MainTex"), 3, 0.75f);
    EXPECT_EQ(sheet.GetVector(Name("_MainTex_ST"))->w, 0.75f);
    EXPECT_EQ(env->GetOffsetY(), 0.75f);

    // Nothing is called on the sheet here: the texture notifies its users. The stored scale is
    // multiplied by the texture's UV scale, 2 * 0.5 = 1 and 3 * 0.5 = 1.5, while the offsets are
    // not scaled.
    texture->SetTestUVScale(0.5f, 0.5f);
    EXPECT_EQ(*sheet.GetVector(Name("_MainTex_ST")), Vector4f(1.0f, 1.5f, 0.5f, 0.75f)) << "the texture's new scale";

    // Removing the texture also discards the placement: the scale and offset set above are gone,
    // and the texel size becomes all ones, so a shader dividing by it does not meet a zero.
    sheet.SetTexture(Name("_MainTex"), nullptr);
    EXPECT_EQ(env->GetExplicitTextureID(), 0u);
    EXPECT_EQ(env->GetDimension(), TexDim::None);
    EXPECT_EQ(*sheet.GetVector(Name("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(*sheet.GetVector(Name("_MainTex_TexelSize")), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));

    // The texture still has the UV scale of 0.5 from above, so a scale of 4 appears as 2 in the
    // vector. The rotation of 90 is kept in the environment only.
    TexEnv* placed = sheet.SetTextureWithPlacement(Name("_Detail"), texture, 4.0f, 4.0f, 0.5f, 0.5f, 0.0f, 0.0f, 90.0f);
    EXPECT_EQ(*sheet.GetVector(Name("_Detail_ST")), Vector4f(2.0f, 2.0f, 0.5f, 0.5f)) << "placed, then refreshed";
    EXPECT_EQ(placed->GetRotation(), 90.0f);
}

TEST_F(PropertySheetTest, AnExistingScaleOffsetVectorKeepsItsValueUntilATextureOrPlacementIsSet)
{
    auto* texture = m_Textures.Make2D(3, 4, 4);
    PropertySheet sheet;
    // The vector has to exist before the entry does, since the point is that creating an entry
    // fills in missing companions but does not overwrite one already there.
    sheet.SetVector(Name("_BumpMap_ST"), 3.0f, 3.0f, 0.5f, 0.5f);
    sheet.GetOrCreateTexEnvEntry(Name("_BumpMap"));
    EXPECT_EQ(*sheet.GetVector(Name("_BumpMap_ST")), Vector4f(3.0f, 3.0f, 0.5f, 0.5f));
    EXPECT_EQ(*sheet.GetVector(Name("_BumpMap_TexelSize")), Vector4f(1.0f, 1.0f, 1.0f, 1.0f)) << "the new one";
    // The environment never took over the 3, 3, 0.5, 0.5 from the vector. Assigning a texture
    // writes the environment's own scale of 1 and offset of 0 over it.
    sheet.SetTexture(Name("_BumpMap"), texture);
    EXPECT_EQ(*sheet.GetVector(Name("_BumpMap_ST")), Vector4f(1.0f, 1.0f, 0.0f, 0.0f)) << "from the environment";

    sheet.SetVector(Name("_Other_ST"), 2.0f, 2.0f, 0.0f, 0.0f);
    // There is no entry for this name yet, only the vector. Setting the offset replaces z and w
    // and leaves the scale of 2, 2 in place.
    sheet.SetTextureOffset(Name("_Other"), 0.25f, 0.0f);
    EXPECT_EQ(*sheet.GetVector(Name("_Other_ST")), Vector4f(2.0f, 2.0f, 0.25f, 0.0f)) << "only the offset half";
}

// A mismatch between the declared and the actual dimension is logged as an error but does not
// reject the texture. Both setters that take a texture make this check.
TEST_F(PropertySheetTest, A2DTextureOnACubeMapPropertyIsReportedAndUsed)
{
    auto* texture = m_Textures.Make2D(4, 4, 4);
    PropertySheet sheet;
    sheet.GetOrCreateTexEnvEntry(Name("_Cube")).texEnv->SetDeclaredDimension(TexDim::Cube);
    sheet.GetOrCreateTexEnvEntry(Name("_Placed")).texEnv->SetDeclaredDimension(TexDim::Cube);
    // Recording starts after the entries are declared, so exactly two messages are expected, one
    // for each assignment and in the order of the calls.
    ScopedLogRecorder log;
    TexEnv* env = sheet.SetTexture(Name("_Cube"), texture);
    sheet.SetTextureWithPlacement(Name("_Placed"), texture, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<RecordedLogEntry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message,
              "Error assigning 2D texture to cubemap texture property '_Cube': Dimensions must match");
    EXPECT_EQ(entries[0].file, "External/tintforge/Library/properties");
    // The file and line are fixed parts of the report and are compared exactly. They tell the two
    // setters apart: 104 for SetTexture and 154 for SetTextureWithPlacement.
    EXPECT_EQ(entries[0].line, 104);
    EXPECT_EQ(entries[0].mode, LogMode::Error);
    EXPECT_EQ(entries[1].message,
              "Error assigning 2D texture to cubemap texture property '_Placed': Dimensions must match");
    EXPECT_EQ(entries[1].line, 154);
    EXPECT_EQ(env->GetExplicitTextureID(), 4u) << "still used";
    // The environment takes its dimension from the assigned texture, not from the declaration,
    // which said cube.
    EXPECT_EQ(env->GetDimension(), TexDim::Tex2D);
}

// Checks which source answers a lookup: the sheet's own texture, the texture its entry names as
// default, the global sheet's texture, or the shared default environment. Each texture has a
// different ID, so the ID found tells which source was used.
TEST_F(PropertySheetTest, APassFindsItsTextureInFiveSteps)
{
    auto* own = m_Textures.Make2D(31, 4, 4);
    auto* standIn = m_Textures.Make2D(32, 4, 4);
    auto* shared = m_Textures.Make2D(33, 4, 4);
    auto* cube = m_Textures.MakeCube(34, 4);

    PropertySheet sheet;
    // _Own: assigned in S. _Declared: declared in S with default "_StandIn", which only the global sheet has.
    // _Shared: only the global sheet. _Empty: declared in S with no default. _CubeOnly: a cube map in S.
    sheet.SetTexture(Name("_Own"), own);
    sheet.GetOrCreateTexEnvEntry(Name("_Declared")).texEnv->InitFromDescription("_StandIn", "", TexDim::Tex2D, 0);
    sheet.GetOrCreateTexEnvEntry(Name("_Empty"));
    sheet.SetTexture(Name("_CubeOnly"), cube);
    m_Global->SetTexture(Name("_StandIn"), standIn);
    m_Global->SetTexture(Name("_Shared"), shared);
    // The global sheet gets a competing texture for "_Own", which must lose to the sheet's 31, and
    // one for "_Empty", which must win because an entry without a texture or default does not end
    // the search.
    m_Global->SetTexture(Name("_Own"), shared);
    m_Global->SetTexture(Name("_Empty"), shared);

    struct Case
    {
        const char* name;
        int dimension;
        TextureID expected; // 0: the default environment of the dimension
    };
    // The last two rows ask for a dimension that the texture found does not have. The lookup then
    // gives the default environment of the requested dimension instead of a texture of the wrong
    // kind.
    const Case cases[] = {
        {"_Own", TexDim::Any, 31},       {"_Own", TexDim::Tex2D, 31},     {"_Declared", TexDim::Any, 32},
        {"_Shared", TexDim::Tex2D, 33},  {"_Empty", TexDim::Any, 33},     {"_Nowhere", TexDim::Tex2D, 0},
        {"_CubeOnly", TexDim::Cube, 34}, {"_CubeOnly", TexDim::Tex2D, 0}, {"_Own", TexDim::Cube, 0},
    };
    for (const Case& c : cases)
    {
        TexEnv* env = PropertySheet::GetTexEnvForProgram(&sheet, Name(c.name).index, c.dimension);
        ASSERT_NE(env, nullptr) << c.name;
        if (c.expected != 0)
            EXPECT_EQ(env->GetExplicitTextureID(), c.expected) << c.name << " dimension " << c.dimension;
        else
            EXPECT_EQ(env, &Tintforge::GetDefaultTexEnv(c.dimension)) << c.name << " dimension " << c.dimension;
    }
    EXPECT_EQ(Tintforge::GetDefaultTexEnv(TexDim::Cube).GetDeclaredDimension(), TexDim::Cube);
    EXPECT_EQ(Tintforge::GetDefaultTexEnv(TexDim::Cube).GetDimension(), TexDim::Cube);

    int dimension = 0;
    int texGen = 0;
    sheet.GetTexEnv(Name("_Own"))->SetTexGen(2);
    PropertySheet::GetTexEnvDimensionAndTexGen(&sheet, Name("_Own").index, dimension, texGen);
    EXPECT_EQ(dimension, TexDim::Tex2D);
    EXPECT_EQ(texGen, 2);
    PropertySheet::GetTexEnvDimensionAndTexGen(&sheet, Name("_Shared").index, dimension, texGen);
    EXPECT_EQ(dimension, TexDim::Tex2D) << "the global sheet's";
    EXPECT_EQ(texGen, 0);
    // The earlier calls left 2D and 0 in the two variables, so reading -1 shows that the function
    // writes both outputs even when no sheet has the name.
    PropertySheet::GetTexEnvDimensionAndTexGen(&sheet, Name("_Nowhere").index, dimension, texGen);
    EXPECT_EQ(dimension, -1);
    EXPECT_EQ(texGen, -1);
}

// The names in the result are those of the first sheet. A name the second sheet lacks is blended
// towards zero: "_FromOnly" goes from 4 at weight 0 to 0 at weight 1.
TEST_F(PropertySheetTest, LerpBlendsFloatsAndVectorsOfFrom)
{
    PropertySheet from;
    PropertySheet to;
    from.SetFloat(Name("_Both"), 2.0f);
    from.SetFloat(Name("_FromOnly"), 4.0f);
    from.SetVector(Name("_Colour"), 1.0f, 0.0f, 0.0f, 1.0f);
    from.SetVector(Name("_FromVector"), 8.0f, 8.0f, 8.0f, 8.0f);
    to.SetFloat(Name("_Both"), 6.0f);
    to.SetFloat(Name("_ToOnly"), 1.0f);
    to.SetVector(Name("_Colour"), 0.0f, 1.0f, 0.0f, 0.0f);

    PropertySheet result;
    result.Lerp(from, to, 0.0f);
    EXPECT_EQ(result.GetFloat(Name("_Both")), 2.0f);
    EXPECT_EQ(result.GetFloat(Name("_FromOnly")), 4.0f);
    EXPECT_EQ(*result.GetVector(Name("_Colour")), Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    result.Lerp(from, to, 1.0f);
    EXPECT_EQ(result.GetFloat(Name("_Both")), 6.0f);
    EXPECT_EQ(result.GetFloat(Name("_FromOnly")), 0.0f) << "a name only from has goes to zero";
    EXPECT_EQ(*result.GetVector(Name("_Colour")), Vector4f(0.0f, 1.0f, 0.0f, 0.0f));
    EXPECT_EQ(*result.GetVector(Name("_FromVector")), Vector4f());
    // GetFloat would return 0 for a missing name as well, so the map itself is searched to prove
    // that no entry was made.
    EXPECT_EQ(result.GetFloats().count(Name("_ToOnly")), 0u) << "names only to has are ignored";
    // 2 + (6 - 2) * 0.25 = 3. The same result sheet is filled a third time, and its earlier values
    // do not enter the blend.
    result.Lerp(from, to, 0.25f);
    EXPECT_EQ(result.GetFloat(Name("_Both")), 3.0f);
}

// A copied sheet shares the texture with its source but not the environments, so placement can be
// changed in one without affecting the other.
TEST_F(PropertySheetTest, ACopyHasEnvironmentsOfItsOwn)
{
    auto* texture = m_Textures.Make2D(8, 4, 4);
    PropertySheet source;
    source.SetFloat(Name("_Glossiness"), 0.5f);
    source.SetTexture(Name("_MainTex"), texture);
    source.SetTextureOffset(Name("_MainTex"), 0.5f, 0.0f);

    PropertySheet copy(source);
    TexEnv* copied = copy.GetTexEnv(Name("_MainTex"));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, source.GetTexEnv(Name("_MainTex")));
    EXPECT_EQ(copied->GetExplicitTextureID(), 8u);
    EXPECT_EQ(copy.GetFloat(Name("_Glossiness")), 0.5f);
    EXPECT_EQ(*copy.GetVector(Name("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.5f, 0.0f));

    copy.SetTextureOffset(Name("_MainTex"), 0.0f, 0.75f);
    EXPECT_EQ(*copy.GetVector(Name("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.0f, 0.75f));
    EXPECT_EQ(*source.GetVector(Name("_MainTex_ST")), Vector4f(1.0f, 1.0f, 0.5f, 0.0f)) << "the source is untouched";
    EXPECT_EQ(source.GetTexEnv(Name("_MainTex"))->GetOffsetY(), 0.0f);

    // Both environments must be registered as users of the texture. If copying skipped that step,
    // only the source would see the new scale and the copy would keep the old one.
    texture->SetTestUVScale(0.5f, 0.5f);
    EXPECT_EQ(*source.GetVector(Name("_MainTex_ST")), Vector4f(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(copied->GetUVScaleX(), 0.5f) << "the copy follows the texture as well";

    PropertySheet assigned;
    // This value exists only in the target, so an assignment that merged the two sheets instead of
    // replacing the contents would leave it behind.
    assigned.SetFloat(Name("_Stale"), 1.0f);
    assigned = source;
    EXPECT_FALSE(assigned.HasProperty(Name("_Stale"))) << "assignment replaces the contents";
    EXPECT_EQ(assigned.GetTexEnv(Name("_MainTex"))->GetExplicitTextureID(), 8u);
}

TEST_F(PropertySheetTest, ShutdownDisconnectsTheProgramGettersAndStartsAgainOnce)
{
    m_Global->SetVector(Name("_Wind"), 1.0f, 1.0f, 1.0f, 1.0f);
    // "Queue" is registered first so that "Transparent" does not hold ID 0. Getting 0 for it after
    // the shutdown then shows that the tag table was emptied.
    Tintforge::ShaderTags::GetTagId("Queue");
    Tintforge::ShaderTags::GetTagId("Transparent");
    Tintforge::InitializeShaderLibrary();
    EXPECT_EQ(Tintforge::GetGlobalProperties(), m_Global) << "a second start-up does nothing";
    EXPECT_EQ(Tintforge::GetGlobalMaximumShaderLOD(), 2147483647);

    // From here on m_Global is stale: it is set only in SetUp, and the restart below does not
    // refresh it.
    Tintforge::CleanupShaderLibrary();
    EXPECT_EQ(Tintforge::GetGlobalProperties(), nullptr);
    EXPECT_EQ(GetGlobalPropertySheet(), nullptr);
    EXPECT_EQ(GetShaderPropertyIndex("_Wind"), -1) << "no registry installed";
    EXPECT_EQ(GetRegisteredPropertyNameCount(), 0) << "the names were freed";
    EXPECT_EQ(Tintforge::ShaderTags::GetTagId("Transparent"), 0) << "and the tag names";
    EXPECT_EQ(GetApplyTextureStageFunction(), nullptr);
    // Leaves the library running again for TearDown. "_Wind" is the first name asked for after
    // this, so it gets index 0.
    Tintforge::InitializeShaderLibrary();
    EXPECT_EQ(FastPropertyName("_Wind").index, 0) << "a new run of names";
}

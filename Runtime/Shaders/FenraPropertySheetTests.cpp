// The saved property values of a material: the stored layout, a round trip, duplicate names in a file, and how
// they meet a shader's defaults and a runtime sheet.

#include "Runtime/Shaders/FenraPropertySheet.h"

#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{
    // Registers the name on first use. The tests here look entries up by name and do not compare
    // index numbers, so names registered earlier by other tests make no difference.
    FastPropertyName Name(const char* name)
    {
        return FastPropertyName(name);
    }

    // The sheet is not const because its one Transfer function serves reading as well as writing.
    TypeTree TreeOf(FenraPropertySheet& sheet)
    {
        TypeTree tree;
        GenerateTypeTreeOf(sheet, FenraPropertySheet::GetTypeString(), tree, 0,
                           [&](TypeTreeTransfer& transfer) { sheet.Transfer(transfer); });
        return tree;
    }

    // Joins the children as name:type with single spaces, in stored order, so that one string
    // comparison covers names, types and order. A node with a single string child called name
    // gives "name:string".
    std::string ChildNames(const TypeTree& node)
    {
        std::string names;
        for (const TypeTree& child : node.m_Children)
            names += (names.empty() ? "" : " ") + child.m_Name + ":" + child.m_Type;
        return names;
    }

    /// The bytes of a sheet whose floats are written as a plain list, so one name can appear twice.
    struct FloatsAsList
    {
        std::vector<std::pair<FastPropertyName, float>> floats;
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            // The two empty lists keep the field order of FenraPropertySheet::Transfer, so the
            // floats lie between them, where the sheet's reader expects them. The test depends on
            // a list of pairs being stored like a map.
            std::vector<std::pair<FastPropertyName, FenraTexEnv>> texEnvs;
            std::vector<std::pair<FastPropertyName, ColorRGBAf>> colors;
            transfer.Transfer(texEnvs, "m_TexEnvs");
            transfer.Transfer(floats, "m_Floats");
            transfer.Transfer(colors, "m_Colors");
        }
    };
} // namespace

TEST(FenraPropertySheetTest, LayoutIsThreeMapsOfPairsAndASlotWithoutPivotOrRotation)
{
    // An empty sheet is enough here, because the tree describes the element type of each map even
    // when the map has no elements.
    FenraPropertySheet sheet;
    const TypeTree tree = TreeOf(sheet);
    EXPECT_EQ(tree.m_Type, "FenraPropertySheet");
    EXPECT_EQ(tree.m_Version, 2);
    EXPECT_EQ(ChildNames(tree), "m_TexEnvs:map m_Floats:map m_Colors:map");

    const TypeTree* pair = FindTypeTreeNode(tree, "m_TexEnvs.Array.data");
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_Type, "pair");
    EXPECT_EQ(ChildNames(*pair), "first:FastPropertyName second:FenraTexEnv");
    const TypeTree* slot = FindTypeTreeNode(tree, "m_TexEnvs.Array.data.second");
    ASSERT_NE(slot, nullptr);
    // Field order is part of the layout: the texture comes first although it is the last member of
    // the struct.
    EXPECT_EQ(ChildNames(*slot), "m_Texture:PPtr<Texture> m_Scale:Vector2f m_Offset:Vector2f");
    const TypeTree* name = FindTypeTreeNode(tree, "m_Floats.Array.data.first");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(ChildNames(*name), "name:string");
    const TypeTree* colour = FindTypeTreeNode(tree, "m_Colors.Array.data.second");
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->m_Type, "ColorRGBA");
}

TEST(FenraPropertySheetTest, RoundTripKeepsEveryValueAndStartsPivotAndRotationAtDefaults)
{
    FenraPropertySheet written;
    FenraTexEnv slot;
    slot.m_Scale = Vector2f(2.0f, 3.0f);
    slot.m_Offset = Vector2f(0.25f, -0.5f);
    // Pivot and rotation get values other than their defaults, so reading zeros back shows that
    // they were not carried along, and not that they happened to match.
    slot.m_Pivot = Vector2f(0.5f, 0.5f);
    slot.m_Rotation = 45.0f;
    written.m_TexEnvs[Name("_MainTex")] = slot;
    written.m_Floats[Name("_Shininess")] = 0.7f;
    written.m_Floats[Name("_Cutoff")] = 0.5f;
    written.m_Colors[Name("_Color")] = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToMemory(bytes, 0, [&](auto& transfer) { written.Transfer(transfer); }));
    FenraPropertySheet read;
    // This name is not in the file. Were it to survive the read, the comparison of the two float
    // maps below would fail.
    read.m_Floats[Name("_Stale")] = 1.0f;
    ASSERT_TRUE(ReadFromMemory(bytes, 0, [&](auto& transfer) { read.Transfer(transfer); }));

    ASSERT_EQ(read.m_TexEnvs.size(), 1u);
    const FenraTexEnv& readSlot = read.m_TexEnvs.at(Name("_MainTex"));
    EXPECT_EQ(readSlot.m_Scale, Vector2f(2.0f, 3.0f));
    EXPECT_EQ(readSlot.m_Offset, Vector2f(0.25f, -0.5f));
    EXPECT_EQ(readSlot.m_Pivot, Vector2f(0.0f, 0.0f)) << "pivot is not stored";
    EXPECT_EQ(readSlot.m_Rotation, 0.0f) << "rotation is not stored";
    EXPECT_EQ(read.m_Floats, written.m_Floats) << "reading clears the map first";
    ASSERT_EQ(read.m_Colors.size(), 1u);
    EXPECT_EQ(read.m_Colors.at(Name("_Color")), ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f));
}

TEST(FenraPropertySheetTest, ANameTwiceInAFileKeepsTheFirst)
{
    FloatsAsList list;
    // Three pairs are written and two entries come back: the second _Glossy finds its key taken,
    // so 0.75 is dropped and 0.25 stays.
    list.floats = {{Name("_Glossy"), 0.25f}, {Name("_Glossy"), 0.75f}, {Name("_Other"), 2.0f}};
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToMemory(bytes, 0, [&](auto& transfer) { list.Transfer(transfer); }));

    FenraPropertySheet read;
    ASSERT_TRUE(ReadFromMemory(bytes, 0, [&](auto& transfer) { read.Transfer(transfer); }));
    ASSERT_EQ(read.m_Floats.size(), 2u);
    EXPECT_EQ(read.m_Floats.at(Name("_Glossy")), 0.25f);
    EXPECT_EQ(read.m_Floats.at(Name("_Other")), 2.0f);
}

class FenraPropertySheetDefaultsTest : public ::testing::Test
{
protected:
    // The shader library is set up and cleaned up around each test. Sheets are locals of the test
    // body, so they are destroyed before TearDown runs.
    void SetUp() override { Tintforge::InitializeShaderLibrary(); }
    void TearDown() override { Tintforge::CleanupShaderLibrary(); }
};

// For floats, colours and textures alike, one declared name is already saved and one is missing,
// so keeping and filling are both checked for each kind.
TEST_F(FenraPropertySheetDefaultsTest, ShaderDefaultsFillOnlyMissingNamesAndLeaveCompanionsOut)
{
    Tintforge::PropertySheet defaults;
    defaults.SetFloat(Name("_Shininess"), 0.1f);
    defaults.SetFloat(Name("_Cutoff"), 0.5f);
    defaults.SetVector(Name("_Color"), 1.0f, 1.0f, 1.0f, 1.0f);
    defaults.SetVector(Name("_SpecColor"), 0.5f, 0.5f, 0.5f, 1.0f);
    defaults.GetOrCreateTexEnvEntry(Name("_MainTex"));
    defaults.GetOrCreateTexEnvEntry(Name("_BumpMap"));
    // Without this the size check on the colours could pass just because the sheet had no
    // companions to leave out.
    ASSERT_TRUE(defaults.HasProperty(Name("_MainTex_ST"))) << "the texture has its companions in the sheet";

    FenraPropertySheet saved;
    saved.m_Floats[Name("_Shininess")] = 0.9f;
    saved.m_Colors[Name("_Color")] = ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f);
    FenraTexEnv placed;
    // Differs from the default scale of 1, so an overwritten slot would be noticed.
    placed.m_Scale = Vector2f(4.0f, 4.0f);
    saved.m_TexEnvs[Name("_MainTex")] = placed;
    saved.AddNewShaderProperties(defaults);

    EXPECT_EQ(saved.m_Floats.at(Name("_Shininess")), 0.9f) << "a saved value is never overwritten";
    EXPECT_EQ(saved.m_Floats.at(Name("_Cutoff")), 0.5f);
    EXPECT_EQ(saved.m_Colors.at(Name("_Color")), ColorRGBAf(0.5f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(saved.m_Colors.at(Name("_SpecColor")), ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    // The two are _Color and _SpecColor. The defaults hold more vectors than that, because
    // creating the two texture entries added their companions.
    EXPECT_EQ(saved.m_Colors.size(), 2u) << "no _ST or _TexelSize colours";
    EXPECT_EQ(saved.m_TexEnvs.at(Name("_MainTex")).m_Scale, Vector2f(4.0f, 4.0f));
    // The new slot takes its scale and offset from the default entry's matrix. The texture itself
    // is not copied from the defaults, so its instance ID stays 0.
    const FenraTexEnv& bump = saved.m_TexEnvs.at(Name("_BumpMap"));
    EXPECT_EQ(bump.m_Scale, Vector2f(1.0f, 1.0f));
    EXPECT_EQ(bump.m_Offset, Vector2f(0.0f, 0.0f));
    EXPECT_EQ(bump.m_Texture.GetInstanceID(), 0);
}

// The saved floats and colours each hold one name the sheet has and one it lacks.
TEST_F(FenraPropertySheetDefaultsTest, SavedValuesReachOnlyNamesTheSheetDeclares)
{
    Tintforge::PropertySheet sheet;
    sheet.SetFloat(Name("_Shininess"), 0.1f);
    sheet.SetVector(Name("_Color"), 1.0f, 1.0f, 1.0f, 1.0f);

    FenraPropertySheet saved;
    saved.m_Floats[Name("_Shininess")] = 0.9f;
    saved.m_Floats[Name("_Undeclared")] = 3.0f;
    saved.m_Colors[Name("_Color")] = ColorRGBAf(0.5f, 1.0f, 1.0f, 1.0f);
    saved.m_Colors[Name("_UndeclaredColor")] = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    // The call loops over the sheet's names and looks each up in the saved maps, so the two
    // undeclared names are not even visited.
    saved.AssignDefinedPropertiesTo(sheet);

    EXPECT_EQ(sheet.GetFloat(Name("_Shininess")), 0.9f);
    // The colour's r, g, b and a arrive as x, y, z and w. The pointer can be dereferenced at once
    // because _Color was set on this sheet above.
    EXPECT_EQ(*sheet.GetVector(Name("_Color")), Vector4f(0.5f, 1.0f, 1.0f, 1.0f));
    EXPECT_FALSE(sheet.HasProperty(Name("_Undeclared")));
    EXPECT_FALSE(sheet.HasProperty(Name("_UndeclaredColor")));
}

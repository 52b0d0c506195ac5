// Shader property names: the registry, the built-in tables' tagged indices, names back from indices, the stored
// form. (Registration from two threads at once: FastPropertyNameThreadTests.cpp.)

#include "Runtime/Shaders/FastPropertyName.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertyAccess.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Ordinary indices come from process-wide state, so the exact numbers expected below hold only
// with a registry emptied before each test. Emptying it afterwards keeps these names out of
// whatever runs next.
class FastPropertyNameTest : public ::testing::Test
{
protected:
    // Every test starts with an empty registry, so ordinary indices count from 0.
    void SetUp() override { CleanupPropertyNameRegistry(); }
    void TearDown() override { CleanupPropertyNameRegistry(); }
};

TEST_F(FastPropertyNameTest, OrdinaryNamesAreNumberedInOrderOfFirstRegistration)
{
    EXPECT_EQ(FastPropertyName("_MainTex").index, 0) << "the first ordinary name of a run";
    // Make joins kind and table position: kind 11 with position 7 is 0xC0000007, the value the
    // table in the next test lists for this name.
    EXPECT_EQ(FastPropertyName("bump").index, ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinTexture, 7))
        << "built-in names take no counter value";
    EXPECT_EQ(FastPropertyName("_Color").index, 1);
    EXPECT_EQ(FastPropertyName("_MainTex").index, 0) << "a known name keeps its index";
    EXPECT_EQ(FastPropertyName("_Shininess").index, 2) << "the second _MainTex did not move the counter";
    // Ordinary names hold 0 to 2 by now, so White becomes 3. In lower case it is built-in texture
    // 0, where nothing but the two kind bits is set; the cast is there because the index is
    // signed.
    EXPECT_EQ(FastPropertyName("White").index, 3) << "lookups are case-sensitive: not built-in texture 0";
    EXPECT_EQ(FastPropertyName("white").index, static_cast<int32_t>(0xC0000000u));
}

TEST_F(FastPropertyNameTest, BuiltinNamesCarryTheirKindAndAliasesTheirTarget)
{
    struct Case
    {
        const char* name;
        uint32_t index;
        const char* canonical;
    };
    // The hex form lets kind and position be read apart: 0x4000000F is built-in vector 15,
    // 0x8000000B built-in matrix 11. Where the first and last columns differ the name is an alias.
    // Its index is that of the target, so GetName has nothing left to tell it from the canonical
    // spelling; fenra_World2Shadow and fenra_World2Shadow0 even share one index.
    const Case cases[] = {
        {"fenra_LightColor0", 0x40000000u, "fenra_LightColor0"},
        {"fenra_LightPosition2", 0x40000006u, "fenra_LightPosition2"},
        {"glstate_light2_position", 0x40000006u, "fenra_LightPosition2"},
        {"glstate_light3_attenuation", 0x4000000Fu, "fenra_LightAtten3"},
        {"bump_TexelSize", 0x40000044u, "bump_TexelSize"},
        {"_glesFogParams", 0x4000005Au, "_glesFogParams"},
        {"_WorldToCamera", 0x80000000u, "_WorldToCamera"},
        {"fenra_World2Shadow", 0x80000002u, "_World2Shadow"},
        {"fenra_World2Shadow0", 0x80000002u, "_World2Shadow"},
        {"_World2Shadow1", 0x80000003u, "_World2Shadow1"},
        {"fenra_World2Shadow3", 0x80000005u, "_World2Shadow3"},
        {"_LightMatrix0", 0x8000000Bu, "_LightMatrix0"},
        {"white", 0xC0000000u, "white"},
        {"bump", 0xC0000007u, "bump"},
        {"fenra_LightmapInd", 0xC000000Au, "fenra_LightmapInd"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name(c.name);
        EXPECT_EQ(static_cast<uint32_t>(name.index), c.index) << c.name;
        EXPECT_STREQ(name.GetName(), c.canonical) << c.name;
        EXPECT_TRUE(name.IsBuiltin()) << c.name;
        // The first construction stored the name in the registry's map, so this one is answered
        // from the map and not by the built-in lookup. Both ways must give the same index.
        EXPECT_EQ(FastPropertyName(c.name).index, name.index) << c.name << " registered keeps its index";
    }
    EXPECT_EQ(FastPropertyName("_Other").index, 0) << "none of them used the counter";

    FastPropertyName vector("_Time");
    FastPropertyName matrix("_Projector");
    FastPropertyName texture("grey");
    EXPECT_TRUE(vector.IsBuiltinVector() && !vector.IsBuiltinMatrix() && !vector.IsBuiltinTexture());
    EXPECT_TRUE(matrix.IsBuiltinMatrix() && !matrix.IsBuiltinVector());
    EXPECT_TRUE(texture.IsBuiltinTexture() && !texture.IsBuiltinMatrix());
    // BuiltinIndex leaves only the position: _Time is 0x40000030, _Projector 0x80000007 and grey
    // 0xC0000004.
    EXPECT_EQ(vector.BuiltinIndex(), 48);
    EXPECT_EQ(matrix.BuiltinIndex(), 7);
    EXPECT_EQ(texture.BuiltinIndex(), 4);
}

TEST_F(FastPropertyNameTest, IndicesWithoutANameReadAsNoninit)
{
    FastPropertyName registered("_BumpMap");
    EXPECT_STREQ(registered.GetName(), "_BumpMap");

    // The cases leave GetName by different ways: -1 before the switch, 1 and 1000000 at the bounds
    // check of the ordinary list, and the last three as positions just past the end of their
    // built-in table.
    const int32_t nameless[] = {
        ShaderPropertyIndex::kNone,
        1,       // ordinary, but only index 0 was registered
        1000000, // far past the counter
        ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinVector, static_cast<int>(BuiltinVector::Count)),
        ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinMatrix, static_cast<int>(BuiltinMatrix::Count)),
        ShaderPropertyIndex::Make(ShaderPropertyIndex::kBuiltinTexture, kBuiltinTextureCount),
    };
    for (int32_t index : nameless)
        EXPECT_STREQ(FastPropertyName::GetName(index), "<noninit>") << "index " << index;

    FastPropertyName none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_FALSE(none.IsBuiltin()) << "-1 has both tag bits set but names no built-in";
    EXPECT_STREQ(none.GetName(), "<noninit>");
    // Index 0 was _BumpMap up to here. Afterwards there is no registry at all, so GetName has to
    // handle the null pointer and not just a list that is too short.
    CleanupPropertyNameRegistry();
    EXPECT_STREQ(FastPropertyName::GetName(0), "<noninit>") << "after cleanup nothing is registered";
}

TEST_F(FastPropertyNameTest, NameStringsStayPutWhileTheRegistryGrows)
{
    // The temporary object is gone after this line, but the pointer leads to the registry's key
    // and not into the object, so it can be kept.
    const char* first = FastPropertyName("_First").GetName();
    // This many names make the registry's vector reallocate repeatedly. The vector holds only
    // pointers, and std::map does not move its nodes when it grows, so the characters stay where
    // they were. The count at the end is these 2000 plus _First.
    for (int i = 0; i < 2000; ++i)
        FastPropertyName(("_Grow" + std::to_string(i)).c_str());
    EXPECT_EQ(FastPropertyName::GetName(0), first) << "the same address";
    EXPECT_STREQ(first, "_First");
    EXPECT_EQ(GetRegisteredPropertyNameCount(), 2001);
}

TEST_F(FastPropertyNameTest, ShaderPropertyIndexAgreesWithTheRegistryOnceInstalled)
{
    ShaderPropertyAccess access;
    access.propertyIndex = &FastPropertyName::IndexOf;
    SetShaderPropertyAccess(access);

    // Ordinary names, built-in ones, aliases and a repeated _MainTex are mixed, so new and known
    // names are both compared. Whichever side of a comparison runs first may register the name;
    // the other must then arrive at the same index.
    const char* names[] = {
        "_MainTex", "glstate_light0_diffuse", "fenra_World2Shadow2", "lightmap", "_Color", "bump_TexelSize", "_MainTex",
        "White"};
    for (const char* name : names)
        EXPECT_EQ(GetShaderPropertyIndex(name), FastPropertyName(name).index) << name;
    for (int i = 0; i < GetBuiltinVectorNameCount(); ++i)
        EXPECT_EQ(GetShaderPropertyIndex(GetBuiltinVectorName(i)), FastPropertyName(GetBuiltinVectorName(i)).index);
    for (int i = 0; i < GetBuiltinMatrixNameCount(); ++i)
        EXPECT_EQ(GetShaderPropertyIndex(GetBuiltinMatrixName(i)), FastPropertyName(GetBuiltinMatrixName(i)).index);
    for (int i = 0; i < kBuiltinTextureCount; ++i)
        EXPECT_EQ(GetShaderPropertyIndex(GetBuiltinTextureName(i)), FastPropertyName(GetBuiltinTextureName(i)).index);

    // The access set above is not tied to this test's lifetime, so a default one replaces it
    // before other tests run.
    SetShaderPropertyAccess(ShaderPropertyAccess());
}

namespace
{
    struct NamedField
    {
        FastPropertyName name;
        // Comes after the name in the stream, so a name read with the wrong length or padding
        // would show up as a wrong value here.
        int32_t after = 0x1234;

        static const char* GetTypeString() { return "NamedField"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(name, "m_Name");
            transfer.Transfer(after, "m_After");
        }
    };
} // namespace

TEST_F(FastPropertyNameTest, FilesCarryTheNameAndReadingRegistersItAgain)
{
    NamedField field;
    field.name.Init("_Emission");
    EXPECT_EQ(field.name.index, 0);

    TypeTree tree;
    GenerateTypeTreeOf(field, "NamedField", tree, 0, [&](auto& transfer) { field.Transfer(transfer); });
    const TypeTree* node = FindTypeTreeNode(tree, "m_Name");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_Type, "FastPropertyName");
    ASSERT_EQ(node->m_Children.size(), 1u) << "one child: the name";
    EXPECT_EQ(node->m_Children.front().m_Name, "name");
    EXPECT_EQ(node->m_Children.front().m_Type, "string");

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToMemory(bytes, 0, [&](auto& transfer) { field.Transfer(transfer); }));
    // Length, the nine bytes, three of padding, then the next field.
    ASSERT_EQ(bytes.size(), 4u + 12u + 4u);
    EXPECT_EQ(std::memcmp(bytes.data() + 4, "_Emission", 9), 0);

    // A later run numbers its names differently; only the string survives.
    CleanupPropertyNameRegistry();
    // These two take 0 and 1, which leaves 2 for _Emission. The 0 it had when it was written would
    // now mean _SomethingElse.
    FastPropertyName("_SomethingElse");
    FastPropertyName("_AndAnother");
    NamedField read;
    // Overwrites the 0x1234 default, since otherwise the last check would pass even if the field
    // were not read.
    read.after = 0;
    ASSERT_TRUE(ReadFromMemory(bytes, 0, [&](auto& transfer) { read.Transfer(transfer); }));
    EXPECT_EQ(read.name.index, 2) << "the index this run gives the name";
    EXPECT_STREQ(read.name.GetName(), "_Emission");
    EXPECT_EQ(read.after, 0x1234);

    NamedField builtin;
    builtin.name.Init("glstate_light1_diffuse");
    // Transfer writes what GetName returns, and that has only the index to go by. The canonical
    // name's 17 characters therefore follow the four length bytes, not the spelling given to Init.
    ASSERT_TRUE(WriteToMemory(bytes, 0, [&](auto& transfer) { builtin.Transfer(transfer); }));
    EXPECT_EQ(std::memcmp(bytes.data() + 4, "fenra_LightColor1", 17), 0) << "an alias is stored canonically";
}

// The procedural classes keep what their files hold: the package, the material's inputs and the produced
// textures' fields, in their stored order, with the few corrections reading makes.

#include "Runtime/Shaders/ProceduralMaterial.h"

#include "Runtime/Filters/Misc/FontTestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeTransfer.h"
#include "Runtime/Shaders/ProceduralTexture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    using FontTest::Objects;

    // Takes direct children only, in tree order, so a comparison with its result checks the order
    // of fields as well as their names, but not what is nested inside them.
    std::vector<std::string> ChildNameList(const TypeTree& node)
    {
        std::vector<std::string> names;
        for (const TypeTree& child : node.m_Children)
            names.push_back(child.m_Name);
        return names;
    }

    /// The names from `first` on: a class's own fields after those of its bases.
    std::vector<std::string> NamesFrom(const TypeTree& node, const std::string& first)
    {
        std::vector<std::string> names = ChildNameList(node);
        // If the name is missing, the search ends at the list's end and the result is empty, so
        // the caller's comparison fails without reading out of range.
        const auto at = std::find(names.begin(), names.end(), first);
        return std::vector<std::string>(at, names.end());
    }

    // Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns one. After a failed write the test goes on with whatever bytes there
    // are.
    template <class T> std::vector<uint8_t> Written(T& object)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(WriteObjectToMemory(object, bytes, 0));
        return bytes;
    }

    // Gives the fields values other than their defaults, so that one lost on the way through a
    // file shows up as a difference; only the texture reference in the value stays unset. The
    // flags are stored as passed, since they are corrected on reading and not here.
    SubstanceInput MakeInput(const std::string& name, uint32_t flags)
    {
        SubstanceInput input;
        input.name = name;
        input.type = 3;
        input.value.scalar = {0.25f, 0.5f, 0.75f, 1.0f};
        input.internalType = 2;
        input.internalIndex = 9;
        input.minimum = -1.0f;
        input.maximum = 4.0f;
        input.step = 0.5f;
        input.enumValues = {{0, "stone"}, {4, "moss"}};
        input.flags = flags;
        input.alteredTexturesUID = {3, 11, 40};
        return input;
    }
} // namespace

TEST(ProceduralData, ClassesSitUnderTheirBasesWithTheirNames)
{
    struct Row
    {
        int32_t classID;
        int32_t baseID;
        const char* name;
    };
    const Row rows[] = {{SubstanceArchive::kClassID, NamedObject::kClassID, "SubstanceArchive"},
                        {ProceduralMaterial::kClassID, Material::kClassID, "ProceduralMaterial"},
                        {ProceduralTexture::kClassID, Texture::kClassID, "ProceduralTexture"}};
    // The table above takes its IDs from the same constants the classes use, so it would agree
    // with a changed ID. These literals pin the numbers themselves.
    EXPECT_EQ(SubstanceArchive::kClassID, 184);
    EXPECT_EQ(ProceduralMaterial::kClassID, 185);
    EXPECT_EQ(ProceduralTexture::kClassID, 186);
    Objects objects;
    for (const Row& row : rows)
    {
        // The object is made from the run-time ID and held as a plain Object, so the type name
        // checked below has to come from the created object and not from a C++ type named here.
        Object* object = objects.Make<Object>(row.classID);
        ASSERT_NE(object, nullptr) << row.name;
        EXPECT_TRUE(Object::IsDerivedFromClassID(row.classID, row.baseID)) << row.name;
        TypeTree tree;
        GenerateTypeTree(*object, tree, 0);
        EXPECT_EQ(tree.m_Type, row.name);
    }
}

TEST(ProceduralData, FieldsAreStoredInTheirFileOrder)
{
    Objects objects;
    TypeTree material;
    GenerateTypeTree(*objects.Make<ProceduralMaterial>(ProceduralMaterial::kClassID), material, 0);
    // The list starts with two fields that ProceduralMaterial's own Transfer does not name, which
    // pins that the base's fields come before its own. m_CacheSize is stored last although the
    // class declares it first.
    EXPECT_EQ(NamesFrom(material, "m_Shader"),
              (std::vector<std::string>{"m_Shader", "m_SavedProperties", "m_SubstancePackage", "m_MaximumSize",
                                        "m_Textures", "m_Inputs", "m_Flags", "m_CacheSize"}));
    EXPECT_EQ(FindTypeTreeNode(material, "m_SubstancePackage")->m_Type, "PPtr<SubstanceArchive>");

    // An input is held with its items before its flags and its set last; the file has them the other way.
    SubstanceInput input;
    TypeTree inputTree;
    // SubstanceInput is a plain struct and not an Object, so its type name and a callback that
    // runs its Transfer are passed in by hand.
    GenerateTypeTreeOf(input, SubstanceInput::GetTypeString(), inputTree, 0,
                       [&](TypeTreeTransfer& transfer) { input.Transfer(transfer); });
    EXPECT_EQ(ChildNameList(inputTree),
              (std::vector<std::string>{"name", "type", "value", "internalType", "internalIndex", "minimum", "maximum",
                                        "step", "flags", "alteredTexturesUID", "enumValues"}));
    // The element types differ, but what is pinned here is the container: the set and the vector
    // must appear under their own type names.
    EXPECT_EQ(FindTypeTreeNode(inputTree, "alteredTexturesUID")->m_Type, "set");
    EXPECT_EQ(FindTypeTreeNode(inputTree, "enumValues")->m_Type, "vector");
    EXPECT_EQ(ChildNameList(*FindTypeTreeNode(inputTree, "value")),
              (std::vector<std::string>{"scalar[0]", "scalar[1]", "scalar[2]", "scalar[3]", "texture"}));

    TypeTree texture;
    GenerateTypeTree(*objects.Make<ProceduralTexture>(ProceduralTexture::kClassID), texture, 0);
    // Three of the stored names, Type, AlphaSource and Format, have no m_ prefix, unlike their
    // neighbours, so they must be kept spelled this way.
    EXPECT_EQ(NamesFrom(texture, "m_SubstanceMaterial"),
              (std::vector<std::string>{"m_SubstanceMaterial", "m_SubstanceTextureUID", "Type", "AlphaSource", "Format",
                                        "m_TextureParameters", "m_TextureSettings", "m_BakedData", "m_BakedParameters",
                                        "m_LightmapFormat"}));
    EXPECT_EQ(FindTypeTreeNode(texture, "m_SubstanceMaterial")->m_Type, "PPtr<ProceduralMaterial>");
    EXPECT_EQ(FindTypeTreeNode(texture, "m_SubstanceTextureUID")->m_Type, "UInt64");
    EXPECT_EQ(ChildNameList(*FindTypeTreeNode(texture, "m_BakedParameters")),
              (std::vector<std::string>{"width", "height", "mipLevels", "textureFormat"}));

    TypeTree archive;
    GenerateTypeTree(*objects.Make<SubstanceArchive>(SubstanceArchive::kClassID), archive, 0);
    // Only the last name is checked: the package data has to close the record, whatever fields
    // come before it.
    EXPECT_EQ(ChildNameList(archive).back(), "m_PackageData");
}

TEST(ProceduralData, APackageRoundTripsByteForByte)
{
    Objects objects;
    auto* archive = objects.Make<SubstanceArchive>(SubstanceArchive::kClassID);
    // An odd length: the field after it starts aligned again.
    archive->SetPackageData({0, 255, 7, 128, 9});
    // Five bytes of data need three more of padding to end on a multiple of four, which is what
    // the size check looks for.
    const std::vector<uint8_t> bytes = Written(*archive);
    EXPECT_EQ(bytes.size() % 4, 0u);
    auto* copy = objects.Make<SubstanceArchive>(SubstanceArchive::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->GetPackageData(), archive->GetPackageData());
    // Writing the copy again also covers what the getter does not show, such as the padding and
    // the other stored fields.
    EXPECT_EQ(Written(*copy), bytes);
}

TEST(ProceduralData, AMaterialKeepsItsInputsInOrderAndItsReferences)
{
    Objects objects;
    auto* archive = objects.Make<SubstanceArchive>(SubstanceArchive::kClassID);
    auto* produced = objects.Make<ProceduralTexture>(ProceduralTexture::kClassID);
    auto* material = objects.Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
    material->m_SubstancePackage = archive;
    // The second entry is a null reference. It has to come back as an entry with instance ID 0 and
    // not be dropped, or the list would lose its length and positions.
    material->m_Textures = {produced, PPtr<ProceduralTexture>()};
    material->m_MaximumSize = 11;
    material->m_CacheSize = 64;
    // Stored with the loaded flag already, so that reading changes nothing and the bytes come back the same.
    material->m_Inputs = {MakeInput("pattern", 8 | 1), MakeInput("", 8), MakeInput("wear", 8 | 2)};
    // The middle input has an empty name, no items and an empty set, and stands between two full
    // ones. If an empty container were stored or read with the wrong length, the third input would
    // be read from the wrong place.
    material->m_Inputs[1].enumValues.clear();
    material->m_Inputs[1].alteredTexturesUID.clear();
    const std::vector<uint8_t> bytes = Written(*material);

    auto* copy = objects.Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    // The reference must lead to the very same archive object, not to another with equal contents.
    EXPECT_EQ(copy->m_SubstancePackage.Get(), archive);
    ASSERT_EQ(copy->m_Textures.size(), 2u);
    EXPECT_EQ(copy->m_Textures[0].Get(), produced);
    EXPECT_EQ(copy->m_Textures[1].GetInstanceID(), 0);
    EXPECT_EQ(copy->m_MaximumSize, 11);
    EXPECT_EQ(copy->m_CacheSize, 64);
    ASSERT_EQ(copy->m_Inputs.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        // Fields are compared one by one because equal bytes alone prove too little: a field that
        // Transfer left out would be missing from both writes, and these would still match.
        const SubstanceInput& expected = material->m_Inputs[i];
        const SubstanceInput& read = copy->m_Inputs[i];
        EXPECT_EQ(read.name, expected.name);
        EXPECT_EQ(read.type, expected.type);
        EXPECT_EQ(read.value.scalar, expected.value.scalar);
        EXPECT_EQ(read.internalType, expected.internalType);
        EXPECT_EQ(read.internalIndex, expected.internalIndex);
        EXPECT_EQ(read.minimum, expected.minimum);
        EXPECT_EQ(read.maximum, expected.maximum);
        EXPECT_EQ(read.step, expected.step);
        EXPECT_EQ(read.flags, expected.flags);
        EXPECT_EQ(read.alteredTexturesUID, expected.alteredTexturesUID);
        // Must stop the test on a difference, since the loop below indexes both lists by the size
        // of the one read.
        ASSERT_EQ(read.enumValues.size(), expected.enumValues.size());
        for (size_t item = 0; item < read.enumValues.size(); ++item)
        {
            EXPECT_EQ(read.enumValues[item].value, expected.enumValues[item].value);
            EXPECT_EQ(read.enumValues[item].text, expected.enumValues[item].text);
        }
    }
    EXPECT_EQ(Written(*copy), bytes);
}

TEST(ProceduralData, ReadingCorrectsTheMaterialAndInputFlags)
{
    // Each case pairs the flags stored with the flags expected after loading. For the input flag
    // 0xFF, clearing 4 and 8 gives 0xF3 and setting 8 again gives 0xFB; the material flag 6
    // contains 4, so it gains 1 and becomes 7.
    struct Case
    {
        uint32_t materialFlags;
        uint32_t inputFlags;
        uint32_t materialLoaded;
        uint32_t inputLoaded;
    };
    // A material flag 4 brings 1 with it; an input loses 4 and 8 and always gains 8.
    const Case cases[] = {{4, 4, 5, 8}, {0, 0, 0, 8}, {6, 0xFF, 7, 0xFB}, {1, 8, 1, 8}};
    Objects objects;
    for (const Case& c : cases)
    {
        auto* material = objects.Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
        material->m_Flags = c.materialFlags;
        material->m_Inputs = {MakeInput("a", c.inputFlags)};
        auto* copy = objects.Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
        // The flags set above are written as they are, because Transfer corrects them only when
        // reading. The values checked next are therefore the work of this read.
        ASSERT_TRUE(ReadObjectFromMemory(*copy, Written(*material), 0));
        EXPECT_EQ(copy->m_Flags, c.materialLoaded) << c.materialFlags;
        ASSERT_EQ(copy->m_Inputs.size(), 1u);
        EXPECT_EQ(copy->m_Inputs[0].flags, c.inputLoaded) << c.inputFlags;

        // What was loaded is what is written.
        auto* again = objects.Make<ProceduralMaterial>(ProceduralMaterial::kClassID);
        // A second round must change nothing more: 5 still contains 4, but the 1 it brings is
        // already there, so it stays 5.
        ASSERT_TRUE(ReadObjectFromMemory(*again, Written(*copy), 0));
        EXPECT_EQ(again->m_Flags, c.materialLoaded);
    }
}

TEST(ProceduralData, ATexturesFormatOutsideZeroToOneReadsAndWritesAsZero)
{
    Objects objects;
    auto* texture = objects.Make<ProceduralTexture>(ProceduralTexture::kClassID);
    // "Format" follows "AlphaSource": a marker there finds it in the bytes.
    const int32_t marker = 0x5A17C0DE;
    texture->m_AlphaSource = marker;
    texture->m_Format = 1;
    std::vector<uint8_t> bytes = Written(*texture);
    size_t at = 0;
    // Goes byte by byte and needs eight bytes left, four for the marker and four for the field
    // after it. If the marker is not found, the loop ends with fewer than eight left, and the
    // check below stops the test before anything is copied from there.
    while (at + 8 <= bytes.size() && std::memcmp(bytes.data() + at, &marker, 4) != 0)
        ++at;
    ASSERT_LE(at + 8, bytes.size());
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + at + 4, 4);
    // Finding the 1 set above confirms that the offset is that of the format, before the bytes
    // there are replaced.
    ASSERT_EQ(stored, 1);
    const int32_t five = 5;
    // The 5 is put straight into the bytes because writing a texture with that format would
    // already store 0, and the reader would never meet the bad value.
    std::memcpy(bytes.data() + at + 4, &five, 4);

    auto* copy = objects.Make<ProceduralTexture>(ProceduralTexture::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, bytes, 0));
    EXPECT_EQ(copy->m_Format, 0);
    // The field just before keeps its value, so the correction touches the format alone.
    EXPECT_EQ(copy->m_AlphaSource, marker);

    // Setting the member directly goes round the correction made on reading, so this half tests
    // the writer by itself.
    copy->m_Format = 5;
    const std::vector<uint8_t> written = Written(*copy);
    // The offset found in the first write still holds, as both textures store the same fields with
    // the same lengths.
    std::memcpy(&stored, written.data() + at + 4, 4);
    EXPECT_EQ(stored, 0) << "written as 0";
}

TEST(ProceduralData, ALoadedTextureHasADataWidthOfZeroAndKeepsTheRest)
{
    Objects objects;
    auto* texture = objects.Make<ProceduralTexture>(ProceduralTexture::kClassID);
    // Uses more than 32 bits, so a UID cut to its lower half on the way would not compare equal.
    texture->m_SubstanceTextureUID = 0x0123456789ABCDEFull;
    texture->m_Type = 2;
    // Seven levels are the full chain for a width of 64: 64, 32, 16, 8, 4, 2, 1.
    texture->m_TextureParameters = {64, 32, 7, TexFormat::DXT1};
    texture->m_BakedParameters = {2, 1, 1, TexFormat::RGBA32};
    // Eight bytes fit the baked parameters: 2 by 1 pixels at four bytes each for RGBA32.
    texture->m_BakedData = {1, 2, 3, 4, 5, 6, 7, 8};
    texture->GetSettings().m_WrapMode = 1;
    // Before any loading the width is the one set above, so the zero expected from the copy comes
    // from the round trip and is not what the getter returns for each texture.
    EXPECT_EQ(texture->GetDataWidth(), 64);

    auto* copy = objects.Make<ProceduralTexture>(ProceduralTexture::kClassID);
    ASSERT_TRUE(ReadObjectFromMemory(*copy, Written(*texture), 0));
    EXPECT_EQ(copy->GetDataWidth(), 0);
    // Only the width is zeroed; the height from the same parameters comes through unchanged.
    EXPECT_EQ(copy->GetDataHeight(), 32);
    EXPECT_TRUE(copy->HasMipMap());
    EXPECT_EQ(copy->GetDimension(), TextureDimension::Tex2D);
    EXPECT_EQ(copy->m_SubstanceTextureUID, 0x0123456789ABCDEFull);
    EXPECT_EQ(copy->m_Type, 2);
    EXPECT_EQ(copy->m_BakedParameters.width, 2);
    EXPECT_EQ(copy->m_BakedParameters.textureFormat, TexFormat::RGBA32);
    EXPECT_EQ(copy->m_BakedData, texture->m_BakedData);
    EXPECT_EQ(copy->GetSettings().m_WrapMode, 1);
    ImageReference target;
    // Extraction must report failure even though the baked bytes were loaded, as the comparison
    // above has shown.
    EXPECT_FALSE(copy->ExtractImage(target, 0)) << "no pixels to extract";
}

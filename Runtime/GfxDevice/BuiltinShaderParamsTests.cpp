/*
 * Checks the name tables and lookups against literal indices, then the starting contents of the
 * value store. Literal names at chosen positions pin the order, a round trip over every value
 * index shows that no name hides another, and table-driven lookups cover aliases, misses and the
 * optional output. The device matrix test works on a local table, with two hits and one miss. The
 * tests share no state, so they can run in any order.
 */
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <gtest/gtest.h>

#include <string>

TEST(BuiltinShaderParams, TablesHoldTheirNamesInOrder)
{
    struct Case
    {
        // One pointer type fits the four getters, so all tables go through one loop.
        const char* (*get)(int);
        int index;
        const char* expected;
    };
    // Many rows sit at the ends of runs: 90 is the last vector value, 91 the first alias and 102
    // the last, so a name added or dropped earlier in the table shows up as a mismatch.
    const Case cases[] = {
        {GetBuiltinTextureName, 0, "white"},
        {GetBuiltinTextureName, 4, "grey"},
        {GetBuiltinTextureName, 10, "fenra_LightmapInd"},
        {GetBuiltinVectorName, 0, "fenra_LightColor0"},
        {GetBuiltinVectorName, 7, "fenra_LightPosition3"},
        {GetBuiltinVectorName, 11, "glstate_light3_spotDirection"},
        {GetBuiltinVectorName, 16, "glstate_lightmodel_ambient"},
        {GetBuiltinVectorName, 25, "fenra_LightmapFade"},
        {GetBuiltinVectorName, 39, "fenra_ShadowFadeCenterAndType"},
        {GetBuiltinVectorName, 40, "fenra_Scale"},
        {GetBuiltinVectorName, 47, "fenra_SHC"},
        {GetBuiltinVectorName, 51, "_PiTime"},
        {GetBuiltinVectorName, 56, "fenra_LightmapST"},
        {GetBuiltinVectorName, 60, "fenra_FogColor"},
        {GetBuiltinVectorName, 61, "white_TexelSize"},
        {GetBuiltinVectorName, 71, "fenra_LightmapInd_TexelSize"},
        {GetBuiltinVectorName, 73, "_GUIClipTexture_TexelSize"},
        {GetBuiltinVectorName, 74, "_glesFFColor"},
        {GetBuiltinVectorName, 82, "_glesTextureEnvColor7"},
        {GetBuiltinVectorName, 87, "_glesFrontMaterial.shininess"},
        {GetBuiltinVectorName, 90, "_glesFogParams"},
        {GetBuiltinVectorName, 91, "glstate_light0_diffuse"},
        {GetBuiltinVectorName, 102, "glstate_light3_attenuation"},
        {GetBuiltinMatrixName, 0, "_WorldToCamera"},
        {GetBuiltinMatrixName, 11, "_LightMatrix0"},
        {GetBuiltinMatrixName, 12, "fenra_World2Shadow"},
        {GetBuiltinMatrixName, 16, "fenra_World2Shadow3"},
        {GetDeviceMatrixName, 0, "glstate_matrix_mvp"},
        {GetDeviceMatrixName, 2, "_Object2World"},
        {GetDeviceMatrixName, 7, "glstate_matrix_texture0"},
        {GetDeviceMatrixName, 14, "glstate_matrix_texture7"},
        {GetDeviceMatrixName, 15, "_glesNormalMatrix"},
    };
    for (const Case& c : cases)
    {
        const char* name = c.get(c.index);
        ASSERT_NE(name, nullptr) << c.expected;
        EXPECT_STREQ(name, c.expected) << "at index " << c.index;
    }
    // 91 values plus 12 aliases, and 12 plus 5 for the matrices.
    EXPECT_EQ(GetBuiltinVectorNameCount(), 103);
    EXPECT_EQ(GetBuiltinMatrixNameCount(), 17);
    // Positions just past the end, and a negative one, give null rather than reading outside the
    // array.
    EXPECT_EQ(GetBuiltinTextureName(11), nullptr);
    EXPECT_EQ(GetBuiltinVectorName(103), nullptr);
    EXPECT_EQ(GetDeviceMatrixName(16), nullptr);
    EXPECT_EQ(GetBuiltinVectorName(-1), nullptr);
}

// The first match wins, so a value name that also stood earlier in its table would return the
// lower index and fail here. Alias positions are left out because they resolve to another index.
TEST(BuiltinShaderParams, EveryValueNameFindsItsOwnIndex)
{
    for (int i = 0; i < static_cast<int>(BuiltinVector::Count); ++i)
    {
        // Starts at -1, which no valid index equals, so a lookup that wrote nothing is noticed.
        int found = -1;
        EXPECT_TRUE(FindBuiltinVector(GetBuiltinVectorName(i), &found));
        EXPECT_EQ(found, i) << GetBuiltinVectorName(i);
    }
    for (int i = 0; i < static_cast<int>(BuiltinMatrix::Count); ++i)
    {
        int found = -1;
        EXPECT_TRUE(FindBuiltinMatrix(GetBuiltinMatrixName(i), &found));
        EXPECT_EQ(found, i) << GetBuiltinMatrixName(i);
    }
    for (int i = 0; i < kBuiltinTextureCount; ++i)
    {
        int found = -1;
        EXPECT_TRUE(FindBuiltinTexture(GetBuiltinTextureName(i), &found));
        EXPECT_EQ(found, i) << GetBuiltinTextureName(i);
    }
}

TEST(BuiltinShaderParams, LookupsResolveAliasesAndRejectOtherNames)
{
    struct Case
    {
        // Default arguments don't carry over to a function pointer, so the calls below pass the
        // output explicitly.
        bool (*find)(const char*, int*);
        const char* name;
        bool found;
        int index;
    };
    // "glstate_light2_position" stands at 97, so alias entry 97 - 91 = 6 gives 6, the same value
    // as "fenra_LightPosition2". Rows that miss expect -1, the preset that a failed lookup leaves
    // alone.
    const Case cases[] = {
        {FindBuiltinVector, "glstate_light2_position", true, 6},
        {FindBuiltinVector, "fenra_LightPosition2", true, 6},
        {FindBuiltinVector, "glstate_light0_diffuse", true, 0},
        {FindBuiltinVector, "glstate_light3_attenuation", true, 15},
        {FindBuiltinMatrix, "fenra_World2Shadow0", true, 2},
        {FindBuiltinMatrix, "_World2Shadow", true, 2},
        {FindBuiltinMatrix, "fenra_World2Shadow3", true, 5},
        // Only among the device matrices.
        {FindBuiltinMatrix, "_Object2World", false, -1},
        // Case matters.
        {FindBuiltinVector, "Fenra_LightColor0", false, -1},
        {FindBuiltinTexture, "White", false, -1},
        {FindBuiltinTexture, "", false, -1},
        {FindBuiltinVector, nullptr, false, -1},
        {FindBuiltinTexture, "fenra_Lightmap", true, 9},
    };
    for (const Case& c : cases)
    {
        // Reset for each row, or a hit would leave its index behind for the next miss.
        int index = -1;
        const char* label = c.name != nullptr ? c.name : "(null)";
        EXPECT_EQ(c.find(c.name, &index), c.found) << label;
        EXPECT_EQ(index, c.index) << label;
        EXPECT_EQ(c.find(c.name, nullptr), c.found) << label << " without an out index";
    }
}

TEST(BuiltinShaderParams, DeviceMatrixLookupFillsTheTableEntry)
{
    DeviceMatrixParamTable table;
    for (const DeviceMatrixParam& param : table.params)
        EXPECT_EQ(param.location, -1);

    EXPECT_TRUE(FindDeviceMatrix(table, "_glesNormalMatrix", 7, 3, 3));
    EXPECT_TRUE(FindDeviceMatrix(table, "_Object2World", 2, 4, 4));
    // A built-in matrix name, but not one of the device matrices, so location 9 must not land
    // anywhere.
    EXPECT_FALSE(FindDeviceMatrix(table, "_WorldToCamera", 9, 4, 4));

    const DeviceMatrixParam& normal = table.params[static_cast<int>(DeviceMatrix::NormalMatrix)];
    EXPECT_EQ(normal.location, 7);
    EXPECT_EQ(normal.rows, 3);
    EXPECT_EQ(normal.columns, 3);
    EXPECT_EQ(table.params[static_cast<int>(DeviceMatrix::Object2World)].location, 2);
    // Counting the entries that left -1 shows that the two hits wrote no location besides their
    // own.
    int used = 0;
    for (const DeviceMatrixParam& param : table.params)
        used += param.location != -1 ? 1 : 0;
    EXPECT_EQ(used, 2) << "a name that is not a device matrix fills nothing";
}

TEST(BuiltinShaderParamValues, StartZeroExceptTheLightPositionsX)
{
    const BuiltinShaderParamValues values;
    for (int i = 0; i < static_cast<int>(BuiltinVector::Count); ++i)
    {
        // Indices 4 to 7 are LightPosition0 and the three lights after it.
        const float x = i >= 4 && i <= 7 ? 1.0f : 0.0f;
        EXPECT_EQ(values.GetVector(i), Vector4f(x, 0.0f, 0.0f, 0.0f)) << "vector " << i;
    }
    for (int i = 0; i < static_cast<int>(BuiltinMatrix::Count); ++i)
    {
        for (int element = 0; element < 16; ++element)
            EXPECT_EQ(values.GetMatrix(i)[element], 0.0f) << "matrix " << i << " element " << element;
    }
}

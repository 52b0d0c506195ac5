// What the device's program getters hand to the material system, and what they answer themselves.

#include "Runtime/GfxDevice/ShaderPropertyAccess.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Captureless lambdas convert to the plain function pointers of ShaderPropertyAccess and
    // cannot hold state, so what they record lives at namespace scope and SetUp empties it before
    // each test.
    std::vector<int32_t> s_MatrixRequests;
    std::vector<int32_t> s_TextureRequests;

    class ShaderPropertyAccessTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_MatrixRequests.clear();
            s_TextureRequests.clear();
            ShaderPropertyAccess access;
            access.getMatrix = [](const Tintforge::PropertySheet*, int32_t property)
            {
                s_MatrixRequests.push_back(property);
                // Zero rather than identity, so that element 0 of a result tells who answered: 0
                // from this lambda, 1 from the identity matrix the getter returns by itself.
                Matrix4x4f scaled;
                scaled.SetZero();
                return scaled;
            };
            access.applyTexture = [](const Tintforge::PropertySheet*, int32_t property, int)
            { s_TextureRequests.push_back(property); };
            SetShaderPropertyAccess(access);
        }
        // An empty table replaces the lambdas, so later tests in the same binary do not keep
        // recording here.
        void TearDown() override { SetShaderPropertyAccess(ShaderPropertyAccess()); }
    };
} // namespace

TEST_F(ShaderPropertyAccessTest, OnlyOrdinaryNamesReachTheMatrixGetter)
{
    using namespace ShaderPropertyIndex;
    // kNone is all ones, so KindOf(kNone) equals kBuiltinTexture; -1 and the built-in textures
    // therefore share their top two bits.
    const int32_t notForTheSheet[] = {kNone, Make(kBuiltinVector, 68), Make(kBuiltinVector, 90),
                                      Make(kBuiltinTexture, 7), Make(kBuiltinMatrix, 2)};
    for (int32_t property : notForTheSheet)
        EXPECT_TRUE(GetProgramMatrix(nullptr, property).IsIdentity()) << std::hex << property;
    EXPECT_TRUE(s_MatrixRequests.empty()) << "no built-in name and no -1 is forwarded";

    EXPECT_EQ(GetProgramMatrix(nullptr, 5)[0], 0.0f) << "an ordinary name reads the sheets";
    EXPECT_EQ(s_MatrixRequests, std::vector<int32_t>{5});
}

TEST_F(ShaderPropertyAccessTest, TheMaterialSystemResolvesEveryTextureName)
{
    using namespace ShaderPropertyIndex;
    // The recorded list is compared in order, so these calls and the expected list must stay in
    // step.
    ApplyProgramTexture(nullptr, 3, 0);
    ApplyProgramTexture(nullptr, Make(kBuiltinTexture, 0), 1);
    ApplyProgramTexture(nullptr, kNone, 2);
    EXPECT_EQ(s_TextureRequests, (std::vector<int32_t>{3, Make(kBuiltinTexture, 0), kNone}))
        << "built-in textures fall back through the sheets like any other";
}

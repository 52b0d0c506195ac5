/*
 * Pins down the parts of the graphics layer that other code depends on by number or by order:
 * vtable slots, enumeration values, descriptor comparison, frame counters, depth format choice,
 * projection adjustment and reload order. The two largest tests build a table of rows by macro,
 * where the stringized source text becomes the failure message, and then walk it. Most cases work
 * on plain values and need no rendering context. The reload test is different: it installs
 * process-wide routines that write to a shared string, and must uninstall them before it ends.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
    // The vtable slot of a virtual member function, read from its pointer-to-member (Itanium C++ ABI: one plus
    // the byte offset into the vtable).
    template <typename F> long VtableSlot(F function)
    {
        // Guards the copy below: with any other layout, memcpy would read past the argument or
        // leave part of it behind.
        static_assert(sizeof(F) == 2 * sizeof(void*), "an Itanium pointer-to-member is two words");
        // A pointer-to-member cannot be cast to an integer, so its bytes are copied out. The first
        // word holds the function address or the encoded vtable offset, the second the adjustment
        // of this.
        uintptr_t raw[2];
        std::memcpy(raw, &function, sizeof(raw));
        // Function addresses are even in this encoding, so a clear low bit means the member is not
        // virtual. The -1 then returned matches no expected slot, since those start at 2, and an
        // operation that lost its virtual keyword fails the test.
        if ((raw[0] & 1u) == 0)
            return -1;
        // With 8-byte pointers a first word of 17 gives (17 - 1) / 8 = slot 2, the place of the
        // first operation after the two destructor entries.
        return static_cast<long>((raw[0] - 1) / sizeof(void*));
    }
} // namespace

// Each row is compared with its own position, so the table must list the operations in the order
// the class declares them. A virtual inserted in the middle moves every later one by a slot, and
// the first failing row shows where the order broke.
TEST(GfxDevice, OperationsKeepTheirFixedOrder)
{
    struct Operation
    {
        const char* name;
        long slot;
    };
// The name is used twice, as text for the message and as a member of GfxDevice, so the two cannot
// drift apart. It must not be overloaded: the template could not deduce its type from an overload
// set.
#define FENRA_OPERATION(name)                                                                                          \
    {                                                                                                                  \
#name, VtableSlot(&GfxDevice::name)                                                                            \
    }
    const Operation operations[] = {
        FENRA_OPERATION(InvalidateState),
        FENRA_OPERATION(ResetCachedPassState),
        FENRA_OPERATION(Clear),
        FENRA_OPERATION(SetProjectionFlipped),
        FENRA_OPERATION(IsProjectionFlipped),
        FENRA_OPERATION(CreateBlendState),
        FENRA_OPERATION(CreateDepthState),
        FENRA_OPERATION(CreateStencilState),
        FENRA_OPERATION(CreateRasterState),
        FENRA_OPERATION(SetBlendState),
        FENRA_OPERATION(SetRasterState),
        FENRA_OPERATION(SetDepthState),
        FENRA_OPERATION(SetStencilState),
        FENRA_OPERATION(SetUserBackfaceMode),
        FENRA_OPERATION(SetWorldMatrix),
        FENRA_OPERATION(SetViewMatrix),
        FENRA_OPERATION(SetProjectionMatrix),
        FENRA_OPERATION(GetWorldViewMatrix),
        FENRA_OPERATION(GetWorldMatrix),
        FENRA_OPERATION(GetViewMatrix),
        FENRA_OPERATION(GetProjectionMatrix),
        FENRA_OPERATION(GetDeviceProjectionMatrix),
        FENRA_OPERATION(SetNormalizationBackface),
        FENRA_OPERATION(SetFFLighting),
        FENRA_OPERATION(SetMaterial),
        FENRA_OPERATION(SetColor),
        FENRA_OPERATION(SetViewport),
        FENRA_OPERATION(GetViewport),
        FENRA_OPERATION(SetScissorRect),
        FENRA_OPERATION(DisableScissor),
        FENRA_OPERATION(IsScissorEnabled),
        FENRA_OPERATION(GetScissorRect),
        FENRA_OPERATION(CreateTextureCombiners),
        FENRA_OPERATION(DeleteTextureCombiners),
        FENRA_OPERATION(SetTextureCombiners),
        FENRA_OPERATION(SetTexture),
        FENRA_OPERATION(SetTextureParams),
        FENRA_OPERATION(SetTextureBias),
        FENRA_OPERATION(SetTextureTransform),
        FENRA_OPERATION(SetShaders),
        FENRA_OPERATION(IsShaderActive),
        FENRA_OPERATION(ReleaseGpuProgram),
        FENRA_OPERATION(DisableLights),
        FENRA_OPERATION(SetLight),
        FENRA_OPERATION(SetAmbient),
        FENRA_OPERATION(EnableFog),
        FENRA_OPERATION(DisableFog),
        FENRA_OPERATION(CreateVBO),
        FENRA_OPERATION(DeleteVBO),
        FENRA_OPERATION(GetDynamicVBO),
        FENRA_OPERATION(CreateRenderColorSurface),
        FENRA_OPERATION(CreateRenderDepthSurface),
        FENRA_OPERATION(DestroyRenderSurface),
        FENRA_OPERATION(SetRenderTargets),
        FENRA_OPERATION(SetRenderTargetsWithFlags),
        FENRA_OPERATION(GetActiveRenderColorSurface),
        FENRA_OPERATION(GetActiveRenderDepthSurface),
        FENRA_OPERATION(IsRenderTargetSizeSupported),
        FENRA_OPERATION(SetSurfaceFlags),
        FENRA_OPERATION(GetSurfaceFlags),
        FENRA_OPERATION(CreateTextureID),
        FENRA_OPERATION(UploadTexture2D),
        FENRA_OPERATION(UploadTextureSubData2D),
        FENRA_OPERATION(UploadTextureCube),
        FENRA_OPERATION(UploadTexture3D),
        FENRA_OPERATION(IsValidTextureID),
        FENRA_OPERATION(DeleteTexture),
        FENRA_OPERATION(BeginFrame),
        FENRA_OPERATION(EndFrame),
        FENRA_OPERATION(IsProgrammable),
        FENRA_OPERATION(PresentFrame),
        FENRA_OPERATION(IsValidState),
        FENRA_OPERATION(FinishRendering),
        FENRA_OPERATION(ImmediateVertex),
        FENRA_OPERATION(ImmediateNormal),
        FENRA_OPERATION(ImmediateColor),
        FENRA_OPERATION(ImmediateTexCoordAll),
        FENRA_OPERATION(ImmediateTexCoord),
        FENRA_OPERATION(ImmediateBegin),
        FENRA_OPERATION(ImmediateEnd),
        FENRA_OPERATION(CaptureScreenshot),
        FENRA_OPERATION(ReadbackImage),
        FENRA_OPERATION(GrabIntoRenderTexture),
        FENRA_OPERATION(BeforeDrawCall),
        FENRA_OPERATION(UnitUsesPositionTexGen),
        FENRA_OPERATION(UnitUsesNormalTexGen),
        FENRA_OPERATION(NeedsPositionTexGen),
        FENRA_OPERATION(NeedsNormalTexGen),
        FENRA_OPERATION(ReloadResources),
        FENRA_OPERATION(GetDefaultRenderTextureFormat),
    };
#undef FENRA_OPERATION

    // The destructor comes first and takes the two entries before them (complete and deleting destructor).
    const long count = static_cast<long>(sizeof(operations) / sizeof(operations[0]));
    // An assertion that ends the test, because the slot arithmetic below is only meaningful for a
    // table of the full length. A row added or removed has to change this number and the total of
    // 92 together.
    ASSERT_EQ(count, 90);
    // Row 0 belongs in slot 2 and row 89 in slot 91. Expectations rather than assertions let one
    // run report each misplaced operation.
    for (long i = 0; i < count; ++i)
        EXPECT_EQ(operations[i].slot, i + 2) << operations[i].name << " is out of place";
    // The last operation sits in slot 91, so counting from zero gives 92 entries: 90 operations
    // plus the two for the destructor.
    EXPECT_EQ(operations[count - 1].slot + 1, 92) << "92 entries in all";
}

// The numbers are written out instead of being derived from the declarations, so that reordering
// an enumeration or inserting an enumerator fails here instead of silently changing what a stored
// or passed number means.
TEST(GfxDevice, EnumerationsKeepTheirNumbers)
{
    struct Case
    {
        const char* name;
        int value;
        int expected;
    };
// The cast accepts scoped enumerators, which do not convert to int by themselves, as well as plain
// integer constants. The stringized text keeps the scope, so a failure names the enumeration too.
#define FENRA_ENUM_CASE(value, expected)                                                                               \
    {                                                                                                                  \
#value, static_cast < int>(value), expected                                                                    \
    }
    // Not every group counts up from 0. TextureDimension begins at 2, and FogMode::Unset is -1 so
    // that it differs from Disabled. Clear flags and write mask are single bits meant to be
    // combined; in the mask alpha is the lowest bit and red the highest, and all four channels
    // together make 15.
    const Case cases[] = {
        FENRA_ENUM_CASE(CompareFunction::Disabled, 0),
        FENRA_ENUM_CASE(CompareFunction::Never, 1),
        FENRA_ENUM_CASE(CompareFunction::Less, 2),
        FENRA_ENUM_CASE(CompareFunction::Equal, 3),
        FENRA_ENUM_CASE(CompareFunction::LessEqual, 4),
        FENRA_ENUM_CASE(CompareFunction::Greater, 5),
        FENRA_ENUM_CASE(CompareFunction::NotEqual, 6),
        FENRA_ENUM_CASE(CompareFunction::GreaterEqual, 7),
        FENRA_ENUM_CASE(CompareFunction::Always, 8),
        FENRA_ENUM_CASE(BlendMode::Zero, 0),
        FENRA_ENUM_CASE(BlendMode::One, 1),
        FENRA_ENUM_CASE(BlendMode::DstColor, 2),
        FENRA_ENUM_CASE(BlendMode::SrcColor, 3),
        FENRA_ENUM_CASE(BlendMode::OneMinusDstColor, 4),
        FENRA_ENUM_CASE(BlendMode::SrcAlpha, 5),
        FENRA_ENUM_CASE(BlendMode::OneMinusSrcColor, 6),
        FENRA_ENUM_CASE(BlendMode::DstAlpha, 7),
        FENRA_ENUM_CASE(BlendMode::OneMinusDstAlpha, 8),
        FENRA_ENUM_CASE(BlendMode::SrcAlphaSaturate, 9),
        FENRA_ENUM_CASE(BlendMode::OneMinusSrcAlpha, 10),
        FENRA_ENUM_CASE(StencilOperation::Keep, 0),
        FENRA_ENUM_CASE(StencilOperation::Zero, 1),
        FENRA_ENUM_CASE(StencilOperation::Replace, 2),
        FENRA_ENUM_CASE(StencilOperation::IncrementSaturate, 3),
        FENRA_ENUM_CASE(StencilOperation::DecrementSaturate, 4),
        FENRA_ENUM_CASE(StencilOperation::Invert, 5),
        FENRA_ENUM_CASE(StencilOperation::IncrementWrap, 6),
        FENRA_ENUM_CASE(StencilOperation::DecrementWrap, 7),
        FENRA_ENUM_CASE(CullMode::Off, 0),
        FENRA_ENUM_CASE(CullMode::Front, 1),
        FENRA_ENUM_CASE(CullMode::Back, 2),
        FENRA_ENUM_CASE(TextureDimension::Tex2D, 2),
        FENRA_ENUM_CASE(TextureDimension::Tex3D, 3),
        FENRA_ENUM_CASE(TextureDimension::Cube, 4),
        FENRA_ENUM_CASE(TextureFilterMode::Point, 0),
        FENRA_ENUM_CASE(TextureFilterMode::Bilinear, 1),
        FENRA_ENUM_CASE(TextureFilterMode::Trilinear, 2),
        FENRA_ENUM_CASE(TextureWrapMode::Repeat, 0),
        FENRA_ENUM_CASE(TextureWrapMode::Clamp, 1),
        FENRA_ENUM_CASE(TexGenMode::None, 0),
        FENRA_ENUM_CASE(TexGenMode::SphereMap, 1),
        FENRA_ENUM_CASE(TexGenMode::Object, 2),
        FENRA_ENUM_CASE(TexGenMode::EyeLinear, 3),
        FENRA_ENUM_CASE(TexGenMode::CubeReflect, 4),
        FENRA_ENUM_CASE(TexGenMode::CubeNormal, 5),
        FENRA_ENUM_CASE(FogMode::Unset, -1),
        FENRA_ENUM_CASE(FogMode::Disabled, 0),
        FENRA_ENUM_CASE(FogMode::Linear, 1),
        FENRA_ENUM_CASE(FogMode::Exp, 2),
        FENRA_ENUM_CASE(FogMode::Exp2, 3),
        FENRA_ENUM_CASE(NormalizationMode::None, 0),
        FENRA_ENUM_CASE(NormalizationMode::Normalize, 1),
        FENRA_ENUM_CASE(NormalizationMode::Rescale, 2),
        FENRA_ENUM_CASE(ColorMaterialMode::Disabled, 0),
        FENRA_ENUM_CASE(ColorMaterialMode::Emission, 1),
        FENRA_ENUM_CASE(ColorMaterialMode::AmbientAndDiffuse, 2),
        FENRA_ENUM_CASE(LightType::Spot, 0),
        FENRA_ENUM_CASE(LightType::Directional, 1),
        FENRA_ENUM_CASE(LightType::Point, 2),
        FENRA_ENUM_CASE(GfxPrimitiveType::Triangles, 0),
        FENRA_ENUM_CASE(GfxPrimitiveType::TriangleStrip, 1),
        FENRA_ENUM_CASE(GfxPrimitiveType::Quads, 2),
        FENRA_ENUM_CASE(GfxPrimitiveType::Lines, 3),
        FENRA_ENUM_CASE(ClearFlags::Color, 1),
        FENRA_ENUM_CASE(ClearFlags::Depth, 2),
        FENRA_ENUM_CASE(ClearFlags::Stencil, 4),
        FENRA_ENUM_CASE(ColorWriteMask::Red, 8),
        FENRA_ENUM_CASE(ColorWriteMask::Green, 4),
        FENRA_ENUM_CASE(ColorWriteMask::Blue, 2),
        FENRA_ENUM_CASE(ColorWriteMask::Alpha, 1),
        FENRA_ENUM_CASE(GfxRenderer::OpenGLES11, 7),
        FENRA_ENUM_CASE(GfxRenderer::OpenGLES20, 8),
    };
#undef FENRA_ENUM_CASE
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.name;
}

// The device hands out one state object per distinct descriptor, so comparison decides which
// descriptors share an object. A field left out of it would give two different states the same
// object.
TEST(GfxDevice, DescriptorsCompareFieldByFieldInOrder)
{
    GfxBlendState a;
    GfxBlendState b = a;
    EXPECT_EQ(a, b);
    // Only the last field differs here, so both the inequality and the order must come from it.
    b.flags = 1;
    EXPECT_NE(a, b) << "the trailing flag byte takes part";
    EXPECT_LT(a, b);
    // Starting again from a copy leaves just the two fields set next to differ, and they pull in
    // opposite directions: the blend factor makes b smaller, the flags would make it larger.
    b = a;
    b.srcBlend = BlendMode::Zero;
    b.flags = 9;
    EXPECT_LT(b, a) << "the first field decides before later ones";

    EXPECT_TRUE(GfxBlendState().IsBlendingOff());
    GfxBlendState additive;
    // The colour factors stay at their defaults; changing the alpha destination factor alone must
    // already count as blending.
    additive.dstBlendAlpha = BlendMode::One;
    EXPECT_FALSE(additive.IsBlendingOff());

    GfxStencilState front;
    GfxStencilState back = front;
    // A change to the back-face operations alone must make the descriptors differ, even though the
    // front-face ones are equal.
    back.stencilPassOpBack = StencilOperation::Replace;
    EXPECT_NE(front, back);
    GfxRasterState raster;
    GfxRasterState sloped = raster;
    // Covers a floating-point field: the default bias has to order below 0.5.
    sloped.slopeScaledDepthBias = 0.5f;
    EXPECT_LT(raster, sloped);
}

TEST(GfxFrameStats, DrawsCountPrimitivesOrTrianglesInTheirPlace)
{
    GfxFrameStats stats;
    // The arguments are triangles, vertices, start tick, end tick and primitives. This draw adds
    // 150 - 100 = 50 ticks.
    stats.AddDrawCall(10, 30, 100, 150, 10);
    // With 0 primitives the 4 triangles are counted in their place, so the primitive total is 10 +
    // 4 = 14. The time adds 205 - 200 = 5 ticks, giving 55.
    stats.AddDrawCall(4, 6, 200, 205, 0);
    EXPECT_EQ(stats.draws.calls, 2);
    EXPECT_EQ(stats.draws.triangles, 14);
    EXPECT_EQ(stats.draws.vertices, 36);
    EXPECT_EQ(stats.draws.primitives, 14) << "a primitive count below 1 counts the triangles";
    EXPECT_EQ(stats.draws.submitTicks, 55);

    stats.AddBatch(3, 12, 24, 40);
    EXPECT_EQ(stats.batches.batches, 1);
    EXPECT_EQ(stats.batches.batchedObjects, 3);

    stats.changes.textureBinds = 5;
    stats.renderSurfaceBytes = 1000;
    // Counters start over, but the surface bytes are a running balance that destroying a surface
    // subtracts from. Clearing them would make later subtractions come out wrong.
    stats.ClearCounters();
    EXPECT_EQ(stats.draws.calls, 0);
    EXPECT_EQ(stats.batches.batches, 0);
    EXPECT_EQ(stats.changes.textureBinds, 0);
    EXPECT_EQ(stats.renderSurfaceBytes, 1000) << "surface memory is never cleared";
}

// The sample count multiplies only the second per-pixel term. At the default 64 x 64 that is 4096
// x 12 = 49152 bytes with one sample and 4096 x 36 = 147456 with four.
TEST(GfxFrameStats, BackBufferSizeCountsSamples)
{
    GfxFrameStats::BackBuffer buffer;
    EXPECT_EQ(buffer.GetSize(), 64 * 64 * (4 + 8)) << "no samples count as one";
    buffer.samples = 4;
    EXPECT_EQ(buffer.GetSize(), 64 * 64 * (4 + 8 * 4));
    // A negative count is treated like zero, as one sample, so the size can never shrink below the
    // single-sample one.
    buffer.samples = -2;
    EXPECT_EQ(buffer.GetSize(), 64 * 64 * (4 + 8));
}

TEST(GfxFrameStats, TimerStartsOnce)
{
    GfxFrameStats stats;
    EXPECT_FALSE(stats.IsFrameTimerRunning());
    // Before the start there is no reference point, so the elapsed time must read 0 and not a raw
    // clock value.
    EXPECT_EQ(stats.GetTicksSinceTimerStart(), 0);
    stats.StartFrameTimer();
    EXPECT_TRUE(stats.IsFrameTimerRunning());
    // Zero is allowed, since both clock readings may fall in the same tick.
    EXPECT_GE(stats.GetTicksSinceTimerStart(), 0);
}

TEST(GfxDevice, DepthBitsChooseTheDepthFormat)
{
    // The values sit on both sides of each boundary: 0 and 1 between no depth and 16 bits, 16 and
    // 17 between 16 and 24. A request for 32 bits still gets the 24-bit format.
    const std::pair<int, DepthBufferFormat> cases[] = {
        {-5, DepthBufferFormat::None},    {0, DepthBufferFormat::None},     {1, DepthBufferFormat::Depth16},
        {16, DepthBufferFormat::Depth16}, {17, DepthBufferFormat::Depth24}, {32, DepthBufferFormat::Depth24},
    };
    for (const auto& [bits, format] : cases)
        EXPECT_EQ(DepthBitsToFormat(bits), format) << bits << " bits";
}

TEST(GfxDevice, ProjectionStaysUnchangedWithTheOpenGLConvention)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    for (bool intoTexture : {false, true})
    {
        const Matrix4x4f result = AdjustProjectionForClipSpace(projection, true, intoTexture);
        // Comparing bytes is stricter than comparing floats: it also catches a zero that changed
        // its sign, so the matrix has to pass through without any arithmetic.
        EXPECT_EQ(std::memcmp(result.GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0);
        // This variant takes no convention argument and goes by the device. No device is installed
        // here, and the OpenGL convention is the default of GfxDevice.
        const Matrix4x4f gpu = GetGPUProjectionMatrix(projection, intoTexture);
        EXPECT_EQ(std::memcmp(gpu.GetPtr(), projection.GetPtr(), sizeof(float) * 16), 0);
    }

    // Without it: Z goes to 0..1, and rendering into a texture flips Y.
    Matrix4x4f m;
    // Sixteen different non-zero values make a swapped row or a missing negation visible. Being
    // small integers, their halves are exact in float, which allows the exact comparisons below.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i + 1);
    const Matrix4x4f toTexture = AdjustProjectionForClipSpace(m, false, true);
    const Matrix4x4f toScreen = AdjustProjectionForClipSpace(m, false, false);
    for (int column = 0; column < 4; ++column)
    {
        EXPECT_EQ(toTexture.Get(1, column), -m.Get(1, column));
        EXPECT_EQ(toScreen.Get(1, column), m.Get(1, column));
        // Row 2 yields clip z and row 3 yields w, so the new z is half of z plus half of w. For z
        // = -w this gives 0 and for z = w it gives w, which maps -1..1 to 0..1 after the divide.
        EXPECT_EQ(toTexture.Get(2, column), 0.5f * m.Get(2, column) + 0.5f * m.Get(3, column));
        EXPECT_EQ(toTexture.Get(0, column), m.Get(0, column));
        // Row 3 must stay as it was, because the halved sum in row 2 and the later divide both
        // rely on the original w.
        EXPECT_EQ(toTexture.Get(3, column), m.Get(3, column));
    }
}

namespace
{
    // Lives outside the test because the routines are plain function pointers: only lambdas
    // without captures convert to them, and those cannot reach a local variable.
    std::string s_ReloadOrder;
}

TEST(GfxDevice, ReloadAllResourcesRunsTexturesShadersThenRenderTextures)
{
    ReloadResourceRoutines routines;
    routines.reloadAllTextures = [] { s_ReloadOrder += "textures "; };
    routines.reloadAllShaders = [] { s_ReloadOrder += "shaders "; };
    routines.releaseAllRenderTextures = [] { s_ReloadOrder += "render-textures "; };
    SetReloadResourceRoutines(routines);

    // Flags 3 are bits 1 and 2, and shaders still run before render textures: the order is fixed
    // by the function and runs from the highest bit to the lowest. Flags 0 run nothing.
    const std::pair<uint32_t, const char*> cases[] = {
        {7, "textures shaders render-textures "},
        {4, "textures "},
        {3, "shaders render-textures "},
        {0, ""},
    };
    for (const auto& [flags, expected] : cases)
    {
        // The routines append, so text left from the previous case would otherwise end up in this
        // one.
        s_ReloadOrder.clear();
        ReloadAllResources(flags);
        EXPECT_EQ(s_ReloadOrder, expected) << "flags " << flags;
    }
    // The routines are process-wide, so the empty set keeps later code from calling these lambdas.
    // It also prepares the last check, where all three flags are set but each pointer is null and
    // has to be skipped.
    SetReloadResourceRoutines(ReloadResourceRoutines());
    s_ReloadOrder.clear();
    ReloadAllResources(7);
    EXPECT_EQ(s_ReloadOrder, "") << "nothing installed, nothing to reload";
}

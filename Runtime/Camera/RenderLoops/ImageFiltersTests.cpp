// Image filters and blits on the headless device: the order of the filter list, the chain from the scene's
// temporary texture through the filters into the screen, the pool's textures all handed back, the screen read
// back for a camera that draws straight to it, and the material blits' passes and messages.

#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // Reads a shader out of the source tree named by FENRA_SOURCE_DIR. A file that cannot be
    // opened gives an empty string, with no failure reported here.
    std::string BuiltinShaderText(const std::string& file)
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/BuiltinResources/Shaders/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The colour is inverted while alpha comes from the texture unchanged, so opaque red (1,0,0,1)
    // becomes opaque cyan (0,1,1,1).
    const char* const kInvertShader = "Shader \"Test/Invert\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
                                      "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
                                      "SetTexture [_MainTex] { combine one - texture, texture } } } }";
    // Red, then green added over it: both passes drawn give yellow.
    const char* const kTwoPassShader = "Shader \"Test/Two Pass\" { SubShader { "
                                       "Pass { ZTest Always Cull Off ZWrite Off "
                                       "SetTexture [_MainTex] { constantColor (1,0,0,1) combine constant } } "
                                       "Pass { ZTest Always Cull Off ZWrite Off Blend One One "
                                       "SetTexture [_MainTex] { constantColor (0,1,0,1) combine constant } } } }";

    /// What the test filters saw, and the material the blitting ones draw with.
    struct FilterLog
    {
        // The three vectors grow together: entry i of each belongs to the i-th filter call since
        // the log was last reset.
        std::vector<char> names;
        std::vector<RenderTexture*> sources;
        std::vector<RenderTexture*> destinations;
        // Must be set before a frame whose list holds FilterThroughMaterial, which dereferences it
        // without a check.
        Material* material = nullptr;
        // An instance ID rather than a pointer, so that it can still be looked up once the camera
        // is gone and then gives null.
        int32_t cameraToDestroy = 0;
    };
    // Filters are plain functions with no argument for test data, so they share this global. SetUp
    // replaces it with an empty log before each test.
    FilterLog s_Log;

    void Record(char name, RenderTexture* source, RenderTexture* destination)
    {
        s_Log.names.push_back(name);
        s_Log.sources.push_back(source);
        s_Log.destinations.push_back(destination);
    }
    // FilterA and FilterB both just copy; they differ in the letter they log and in their address,
    // which lets the list tests tell two entries of the same object apart.
    void FilterA(Object*, RenderTexture* source, RenderTexture* destination)
    {
        Record('a', source, destination);
        ImageFilters::Blit(source, destination);
    }
    void FilterB(Object*, RenderTexture* source, RenderTexture* destination)
    {
        Record('b', source, destination);
        ImageFilters::Blit(source, destination);
    }
    // Pass -1 asks for all passes of the material, where a number from 0 up picks one.
    void FilterThroughMaterial(Object*, RenderTexture* source, RenderTexture* destination)
    {
        Record('m', source, destination);
        ImageFilters::BlitMaterial(source, destination, *s_Log.material, -1);
    }
    // Writes nothing into the destination. The camera is found by its ID, so a second call after
    // the destruction would find null and do nothing.
    void FilterDestroyingCamera(Object*, RenderTexture* source, RenderTexture* destination)
    {
        Record('d', source, destination);
        if (Object* camera = InstanceIDToObject(s_Log.cameraToDestroy))
            DestroyObjectOrComponent(camera);
    }
    // The order functions ignore their argument, which is what lets the list test register objects
    // that do not exist.
    int OrderZero(Object*)
    {
        return 0;
    }
    int OrderMinusOne(Object*)
    {
        return -1;
    }

    // Holds the shader where the lookup lambda can reach it without a capture. TearDown empties it
    // so that the pointer does not outlast the world whose shaders made it.
    Shader*& CopyShader()
    {
        static Shader* s_Shader = nullptr;
        return s_Shader;
    }

    class ImageFiltersTest : public RenderLoopTest::WorldTest
    {
    protected:
        // The base class comes first because the copy shader is made in its world. The pool and
        // the lookup must both be in place before a test draws a frame or blits.
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            s_Log = FilterLog();
            // Without a device there is nothing to draw with; TearDown makes the same check, so it
            // does not clean up a pool that was not set up.
            if (m_Device == nullptr)
                return;
            InitRenderBufferManager();
            CopyShader() = m_World->shaders.MakeFromText(BuiltinShaderText("Internal-BlitCopy.shader"));
            ImageFilters::SetCopyShaderLookup([](const char*) { return CopyShader(); });
        }
        // Undoes SetUp backwards: the lookup is dropped first, the world is destroyed while the
        // pool still exists, then the pool is cleaned up, and the base class finishes last.
        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                ImageFilters::SetCopyShaderLookup(nullptr);
                m_World.reset();
                CleanupRenderBufferManager();
            }
            CopyShader() = nullptr;
            RenderLoopTest::WorldTest::TearDown();
        }

        /// The camera clearing to the colour, with the filters in the order given.
        Camera& AddFilteredCamera(const ColorRGBAf& background,
                                  std::initializer_list<ImageFilter::FilterFunction> filters)
        {
            Camera& camera = m_World->AddCamera();
            camera.SetBackgroundColor(background);
            // Every entry gets the same order value, and equal orders keep the order of addition,
            // so the filters run as they are listed in the argument.
            for (ImageFilter::FilterFunction function : filters)
                camera.GetImageFilters().AddImageFilter({&camera, function, &OrderZero});
            return camera;
        }

        // Textures borrowed from the pool and not yet handed back; the tests expect 0 after a
        // frame.
        static size_t Taken() { return GetRenderBufferManager().GetTakenCount(); }
    };

    const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);

    /// A texture whose vertical texel size can be made negative, as a source stored upside down has it.
    class FlippableTexture : public Texture2D
    {
    public:
        FlippableTexture(BaseAllocator* allocator, ObjectCreationMode mode) : Texture2D(allocator, mode) {}
        // Changes only the sign of the texel size, not the stored pixels. Going through the
        // absolute value makes a second call harmless: it stays negative instead of turning back.
        void Flip() { SetTexelSize(GetTexelSizeX(), -std::abs(GetTexelSizeY())); }
    };

    /// A point-sampled, clamped texture of one row of colours (or one column when vertical), uploaded.
    FlippableTexture* StripTexture(const std::vector<ColorRGBAf>& colors, bool vertical)
    {
        // The caller destroys the texture with DestroyObjectImmediate when done.
        auto* texture = ObjectTest::CreateUnregistered<FlippableTexture>();
        const int count = static_cast<int>(colors.size());
        // Four colours give a 4 x 1 texture, or 1 x 4 when vertical. EXPECT is used because
        // gtest's ASSERT macros return without a value and do not compile in a function that
        // returns one.
        EXPECT_TRUE(texture->InitTexture(vertical ? 1 : count, vertical ? count : 1, TexFormat::ARGB32, 0, 1));
        for (int i = 0; i < count; ++i)
            texture->SetPixel(0, vertical ? 0 : i, vertical ? i : 0, colors[i]);
        // Point sampling keeps each colour a flat band with no blending at the borders, so exact
        // pixel values can be compared; clamping makes a tap beyond the end read the last texel
        // instead of wrapping round to the first.
        texture->SetFilterMode(static_cast<int32_t>(TextureFilterMode::Point));
        texture->SetWrapMode(static_cast<int32_t>(TextureWrapMode::Clamp));
        // The pixels set above reach the device here, so this has to follow the loop.
        texture->Apply();
        return texture;
    }

    // Each unit samples the source with its own coordinates; the second stage replaces the first, so the picture
    // shows what unit 1's tap reads.
    const char* const kSecondTapShader =
        "Shader \"Test/Second Tap\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
        "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
        "SetTexture [_MainTex] { combine texture } "
        "SetTexture [_MainTex] { combine texture } } } }";
} // namespace

TEST(ImageFilterListTest, EqualOrdersKeepTheOrderOfAdditionAndLowerOrdersGoFirst)
{
    ImageFilters filters;
    // Made-up addresses that serve only as identities: nothing in this test may dereference them.
    Object* const a = reinterpret_cast<Object*>(0x10);
    Object* const b = reinterpret_cast<Object*>(0x20);
    Object* const c = reinterpret_cast<Object*>(0x30);
    filters.AddImageFilter({a, &FilterA, &OrderZero});
    filters.AddImageFilter({b, &FilterB, &OrderZero});
    filters.AddImageFilter({c, &FilterA, &OrderMinusOne});
    ASSERT_EQ(filters.GetFilters().size(), 3u);
    EXPECT_EQ(filters.GetFilters()[0].object, c) << "order -1 runs first";
    EXPECT_EQ(filters.GetFilters()[1].object, a);
    EXPECT_EQ(filters.GetFilters()[2].object, b);

    // The list is now c, a with FilterA, b, a with FilterA again, a with FilterB. One removal
    // takes out both equal entries and leaves c, b and a with FilterB.
    filters.AddImageFilter({a, &FilterA, &OrderZero});
    filters.AddImageFilter({a, &FilterB, &OrderZero});
    filters.RemoveImageFilter({a, &FilterA, &OrderZero});
    ASSERT_EQ(filters.GetFilters().size(), 3u) << "both entries of the object and functions are gone";
    EXPECT_EQ(filters.GetFilters()[0].object, c);
    EXPECT_EQ(filters.GetFilters()[1].object, b);
    EXPECT_EQ(filters.GetFilters()[2].filter, &FilterB) << "the entry with another function stays";
}

TEST_F(ImageFiltersTest, OneFilterWritesStraightIntoTheScreenFromTheScenesTemporaryTexture)
{
    AddFilteredCamera(kRed, {&FilterA});
    m_World->Frame();
    // An ASSERT, since the lines below index the log and would read past its end if the filter had
    // not run.
    ASSERT_EQ(s_Log.names, std::vector<char>({'a'}));
    EXPECT_NE(s_Log.sources[0], nullptr) << "the scene was drawn into a temporary texture";
    EXPECT_EQ(s_Log.destinations[0], nullptr) << "the only filter writes the screen";
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 0, 255)) << "the copy brought the scene to the screen";
    EXPECT_EQ(Taken(), 0u) << "the scene's texture went back to the pool";
}

TEST_F(ImageFiltersTest, ThreeFiltersShareOneExtraTemporaryAndReturnEveryTexture)
{
    // The chain swaps two textures: scene to spare, spare back to scene, then scene to the screen.
    // A fourth filter would need no third texture.
    AddFilteredCamera(kRed, {&FilterA, &FilterB, &FilterA});
    m_World->Frame();
    ASSERT_EQ(s_Log.names, std::vector<char>({'a', 'b', 'a'}));
    RenderTexture* scene = s_Log.sources[0];
    RenderTexture* spare = s_Log.destinations[0];
    ASSERT_NE(spare, nullptr);
    EXPECT_NE(spare, scene);
    EXPECT_EQ(s_Log.sources[1], spare) << "what the first filter wrote is the second's source";
    EXPECT_EQ(s_Log.destinations[1], scene) << "the scene's texture is reused as the spare";
    EXPECT_EQ(s_Log.sources[2], scene);
    EXPECT_EQ(s_Log.destinations[2], nullptr);
    EXPECT_EQ(Pixel(10, 50), Rgba(255, 0, 0, 255));
    EXPECT_EQ(Taken(), 0u);
    // The pool is created afresh for each test, so the exact count holds: both textures are free
    // again but kept for reuse.
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u) << "the scene's texture and one spare, no more";

    m_World->Frame();
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2u) << "the next frame borrows the same two again";
}

TEST_F(ImageFiltersTest, AnInvertingFilterShowsTheSceneInverted)
{
    s_Log.material = &m_World->MakeMaterial(kInvertShader);
    AddFilteredCamera(kRed, {&FilterThroughMaterial});
    m_World->Frame();
    EXPECT_EQ(Pixel(32, 32), Rgba(0, 255, 255, 255)) << "red becomes cyan";
}

TEST_F(ImageFiltersTest, ACameraDrawingToTheScreenIsReadBackIntoTheFiltersSource)
{
    s_Log.material = &m_World->MakeMaterial(kInvertShader);
    Camera& below = m_World->AddCamera();
    below.SetBackgroundColor(kRed);
    // The filtered camera has the greater depth and so draws after the one below. Its own red
    // background goes unused because it clears depth alone; the red that gets inverted can come
    // only from the screen.
    Camera& above = AddFilteredCamera(kRed, {&FilterThroughMaterial});
    above.SetDepth(1.0f);
    above.SetClearFlags(CameraClearFlags::Depth);
    m_World->Frame();
    ASSERT_EQ(s_Log.names.size(), 1u);
    EXPECT_EQ(Pixel(32, 32), Rgba(0, 255, 255, 255)) << "the red of the camera below, read back and inverted";
    EXPECT_EQ(Taken(), 0u);
}

TEST_F(ImageFiltersTest, AFilterThatDestroysItsCameraStopsTheChainAndReturnsEveryTexture)
{
    // Two more filters follow the destroying one, so a spare is already borrowed as its
    // destination when the camera goes, and both textures have to be returned.
    Camera& camera = AddFilteredCamera(kRed, {&FilterDestroyingCamera, &FilterA, &FilterA});
    s_Log.cameraToDestroy = camera.GetInstanceID();
    m_World->Frame();
    EXPECT_EQ(s_Log.names, std::vector<char>({'d'})) << "nothing of the destroyed camera's list runs";
    EXPECT_EQ(InstanceIDToObject(s_Log.cameraToDestroy), nullptr);
    EXPECT_EQ(Taken(), 0u) << "the scene's texture and the spare went back";
}

TEST_F(ImageFiltersTest, WithoutRenderTexturesTheRefusalIsLoggedOnceAndTheCameraDrawsUnfiltered)
{
    // The capability is global to the process, so it is put back right after the two frames and
    // before any check. The second frame is there to show that the message is not repeated.
    const bool saved = gGraphicsCaps.canRenderToTexture;
    gGraphicsCaps.canRenderToTexture = false;
    AddFilteredCamera(kRed, {&FilterA});
    m_World->Frame();
    m_World->Frame();
    gGraphicsCaps.canRenderToTexture = saved;
    EXPECT_EQ(CountLogged("can't use image filters (npot-RT are not supported or RT are disabled completely)",
                          LogType::Error),
              1);
    EXPECT_TRUE(s_Log.names.empty());
    EXPECT_EQ(Pixel(32, 32), Rgba(255, 0, 0, 255)) << "the scene itself reached the screen";
}

TEST_F(ImageFiltersTest, MaterialBlitPassesAndTheirMessages)
{
    Material& material = m_World->MakeMaterial(kTwoPassShader);
    ASSERT_EQ(material.GetPassCount(), 2);
    struct Case
    {
        int pass;
        std::vector<uint8_t> pixel;
        int errors;
    };
    // Pass -1 draws red and adds green for yellow; pass 0 alone replaces the clear with red. With
    // two passes, 5 lies past the end and -2 below the special -1, so each logs one error and
    // leaves the blue clear untouched.
    const Case cases[] = {
        {-1, Rgba(255, 255, 0, 255), 0}, {0, Rgba(255, 0, 0, 255), 0},
        {1, Rgba(0, 255, 255, 255), 0}, // green added over the blue clear
        {5, Rgba(0, 0, 255, 255), 1},    {-2, Rgba(0, 0, 255, 255), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pass);
        // The log is emptied for each case, otherwise the error of pass 5 would be counted again
        // for pass -2.
        ForgetLogged();
        // A null active texture makes the screen the target, so that the clear and the blit act on
        // the pixels read back. Blue is a colour neither pass produces, which makes an undrawn
        // blit visible.
        RenderTexture::SetActive(nullptr);
        m_Device->Clear(ClearFlags::All, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
        ImageFilters::BlitMaterial(nullptr, nullptr, material, c.pass);
        EXPECT_EQ(Pixel(5, 60), c.pixel);
        EXPECT_EQ(CountLogged("Invalid pass number for Graphics.Blit", LogType::Error), c.errors);
    }
}

TEST_F(ImageFiltersTest, MultiTapBlitSetsTheFirstOffsetAsBlurOffsets)
{
    Material& material = m_World->MakeMaterial(kTwoPassShader);
    // The two offsets differ in both components, so the checks below would notice if the second
    // one were stored.
    const Vector2f offsets[] = {{1.5f, -2.0f}, {3.0f, 4.0f}};
    ImageFilters::BlitMultiTap(nullptr, nullptr, material, 2, offsets);
    const ColorRGBAf blur = material.GetColor(FastPropertyName("_BlurOffsets"));
    EXPECT_EQ(blur.r, 1.5f);
    EXPECT_EQ(blur.g, -2.0f);
    EXPECT_EQ(blur.a, 0.0f) << "the source is not flipped";
    EXPECT_EQ(Pixel(5, 60), Rgba(255, 255, 0, 255)) << "every pass drew";
}

TEST_F(ImageFiltersTest, ASourceWithANegativeVerticalTexelSizeIsDrawnFlipped)
{
    // Both textures hold the same pixels, red in the bottom row and green in the top one; only the
    // sign of the texel size tells them apart.
    FlippableTexture* upright = StripTexture({kRed, ColorRGBAf(0, 1, 0, 1)}, true);
    FlippableTexture* flipped = StripTexture({kRed, ColorRGBAf(0, 1, 0, 1)}, true);
    flipped->Flip();
    struct Case
    {
        FlippableTexture* source;
        std::vector<uint8_t> bottom;
        std::vector<uint8_t> top;
    };
    const Case cases[] = {{upright, Rgba(255, 0, 0, 255), Rgba(0, 255, 0, 255)},
                          {flipped, Rgba(0, 255, 0, 255), Rgba(255, 0, 0, 255)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source == flipped ? "flipped" : "upright");
        ImageFilters::Blit(c.source, nullptr);
        // Each of the two rows covers half the height of the screen, so 4 and 60 lie well inside
        // the lower and upper colour.
        EXPECT_EQ(Pixel(32, 4), c.bottom);
        EXPECT_EQ(Pixel(32, 60), c.top);
    }
    DestroyObjectImmediate(upright);
    DestroyObjectImmediate(flipped);
}

TEST_F(ImageFiltersTest, MultiTapBlitGivesEveryTapItsOwnCoordinates)
{
    Material& material = m_World->MakeMaterial(kSecondTapShader);
    FlippableTexture* source =
        StripTexture({kRed, ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 1), ColorRGBAf(1, 1, 1, 1)}, false);
    struct Case
    {
        Vector2f taps[2];
        std::vector<uint8_t> left;
        const char* what;
    };
    // Offsets count in texels along red, green, blue, white. From the first column, a tap of 2 on
    // unit 1 reads blue and a tap of 1 green. In the second case unit 0 reads blue, but the second
    // stage replaces it with unit 1's red.
    const Case cases[] = {
        {{{0.0f, 0.0f}, {2.0f, 0.0f}}, Rgba(0, 0, 255, 255), "unit 1 two texels to the right"},
        {{{2.0f, 0.0f}, {0.0f, 0.0f}}, Rgba(255, 0, 0, 255), "unit 1 unmoved whatever unit 0's tap"},
        {{{0.0f, 0.0f}, {1.0f, 0.0f}}, Rgba(0, 255, 0, 255), "one texel"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ImageFilters::BlitMultiTap(source, nullptr, material, 2, c.taps);
        // Four texels stretched over 64 pixels take 16 each, so pixel 5 falls in the first.
        EXPECT_EQ(Pixel(5, 32), c.left) << "the first column, read through unit 1's tap";
    }
    DestroyObjectImmediate(source);
}

TEST_F(ImageFiltersTest, WithoutTheCopyShaderACopyDrawsNothing)
{
    // Replaces the lookup SetUp installed; TearDown clears it again. The return type is spelled
    // out because the lambda would otherwise return std::nullptr_t instead of a Shader pointer.
    ImageFilters::SetCopyShaderLookup([](const char*) -> Shader* { return nullptr; });
    RenderTexture::SetActive(nullptr);
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    ImageFilters::Blit(nullptr, nullptr);
    EXPECT_EQ(Pixel(5, 5), Rgba(0, 0, 255, 255)) << "with the shader the untextured quad would be white";
}

// A camera drawn into cube maps on the headless device: every face showing its side of a six-coloured sky, the
// camera's settings and the render state put back afterwards, the refusals, a camera destroyed by its own
// script during a face, and a camera whose image filters post-process every face.

#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
    // The sky's passes face +z, -z, +x, -x, +y and -y in that order.
    const ColorRGBAf kSkyColors[6] = {
        {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 1},
    };

    // One pass is written for each entry of kSkyColors, in table order, so index i of the table is
    // the colour of the sky's pass i. Each pass outputs only its constant, with no lighting or
    // real texture to disturb an exact byte comparison.
    std::string SkyShaderText()
    {
        std::string text = "Shader \"Test/Six Sky\" { SubShader {";
        for (const ColorRGBAf& c : kSkyColors)
            text += " Pass { Cull Off ZWrite Off SetTexture[_Dummy] { constantColor (" + std::to_string(c.r) + "," +
                    std::to_string(c.g) + "," + std::to_string(c.b) + ",1) combine constant } }";
        return text + " } }";
    }

    // A file that cannot be opened raises nothing here: the stream copy inserts no characters and
    // the result is an empty string, so a wrong path only shows up later, when the shader is made
    // from it.
    std::string CubemapBuiltinShaderText(const std::string& file)
    {
        std::ifstream in(std::string(FENRA_SOURCE_DIR) + "/BuiltinResources/Shaders/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    /// What the probing filter saw of its camera during each face.
    struct FaceProbe
    {
        // ProbeFilter appends to these four vectors together, once per call, so the same index in
        // each describes the same face.
        std::vector<int32_t> faces;
        std::vector<RenderingPath> paths;
        std::vector<float> fieldsOfView;
        std::vector<float> aspects;
        // Faces run from 0 to 5, so the default matches none of them and the probe only watches.
        int32_t destroyOnFace = -1;
        // Not owned here. MaterialFilter dereferences it without a check, so a test must set it
        // before it renders with that filter.
        Material* filterMaterial = nullptr;
    };
    // The filters are plain functions that receive only the camera and two textures, so what they
    // record, and the material they draw with, has to pass through a global. SetUp resets it for
    // each test.
    FaceProbe s_Probe;

    // Runs inside each face's render; destroys the camera on the face asked for.
    void ProbeFilter(Object* object, RenderTexture* source, RenderTexture* destination)
    {
        // The cast holds because AddProbe registers the camera itself as the filter's object.
        Camera& camera = *static_cast<Camera*>(object);
        s_Probe.faces.push_back(camera.GetCurrentCubeFace());
        s_Probe.paths.push_back(camera.GetActualRenderingPath());
        s_Probe.fieldsOfView.push_back(camera.GetFov());
        s_Probe.aspects.push_back(camera.GetAspect());
        // The four records above come first, so the face on which the camera dies is still
        // counted: with destroyOnFace at 2 the list ends as 0, 1, 2.
        if (camera.GetCurrentCubeFace() == s_Probe.destroyOnFace)
        {
            // The reference is dead after this call, so the filter returns at once, without
            // touching the camera or filling the destination.
            DestroyObjectOrComponent(&camera);
            return;
        }
        ImageFilters::Blit(source, destination);
    }
    // Draws the source through the probe's material into the destination the chain gives it.
    void MaterialFilter(Object*, RenderTexture* source, RenderTexture* destination)
    {
        ImageFilters::BlitMaterial(source, destination, *s_Probe.filterMaterial, -1);
    }
    // Inverts, then lifts by a quarter: no side of the sky keeps its colour or turns black (white would).
    const char* const kInvertAndLiftShader =
        "Shader \"Test/Invert And Lift\" { Properties { _MainTex (\"T\", 2D) = \"white\" {} } "
        "SubShader { Pass { ZTest Always Cull Off ZWrite Off "
        "SetTexture [_MainTex] { combine one - texture } "
        "SetTexture [_MainTex] { constantColor (0.25,0.25,0.25,1) combine previous + constant } } } }";
    // The shader's two stages worked out on the CPU: one minus the channel plus 0.25 is 1.25 minus
    // the channel, capped at 1. A channel of 0 gives 1 and a channel of 1 gives 0.25, so the red
    // side (1, 0, 0) becomes (0.25, 1, 1).
    ColorRGBAf InvertedAndLifted(const ColorRGBAf& c)
    {
        return ColorRGBAf(std::min(1.0f, 1.25f - c.r), std::min(1.0f, 1.25f - c.g), std::min(1.0f, 1.25f - c.b), 1);
    }

    int CubemapOrderZero(Object*)
    {
        return 0;
    }

    // Returning a reference lets SetUp and TearDown assign the pointer through the same function
    // that the copy shader lookup reads. The lookup can then be a lambda without captures and sees
    // whatever shader is set when it is called.
    Shader*& CubemapCopyShader()
    {
        static Shader* s_Shader = nullptr;
        return s_Shader;
    }

    // Each test gets its own buffer pool, copy shader and sky. Textures made through the helpers
    // are remembered and destroyed in TearDown, so a test may use them freely but must not destroy
    // them itself.
    class CameraCubemapTest : public RenderLoopTest::WorldTest
    {
    protected:
        void SetUp() override
        {
            RenderLoopTest::WorldTest::SetUp();
            s_Probe = FaceProbe();
            // Without a device none of the setup below takes place, and TearDown makes the same
            // check so that it undoes only what was done.
            if (m_Device == nullptr)
                return;
            InitRenderBufferManager();
            CubemapCopyShader() = m_World->shaders.MakeFromText(CubemapBuiltinShaderText("Internal-BlitCopy.shader"));
            ImageFilters::SetCopyShaderLookup([](const char*) { return CubemapCopyShader(); });
            GetRenderSettings().SetSkybox(&m_World->MakeMaterial(SkyShaderText()));
            // Some tests switch capabilities off. The copy taken here is what they, and TearDown,
            // put back.
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                // The global capabilities go back before anything is destroyed, so the cleanup
                // runs with the device's real ones and no change reaches the next test.
                gGraphicsCaps = m_SavedCaps;
                for (Object* object : m_Textures)
                    DestroyObjectImmediate(object);
                // The lookup hands out a shader made by the world, so it is removed before the
                // world goes.
                ImageFilters::SetCopyShaderLookup(nullptr);
                // The world is destroyed before the pool, so that its cameras are gone by the time
                // the pool they borrow from is cleaned up.
                m_World.reset();
                CleanupRenderBufferManager();
            }
            CubemapCopyShader() = nullptr;
            RenderLoopTest::WorldTest::TearDown();
        }

        /// A camera at the origin drawing the sky, in a window of 64 x 64.
        Camera& SkyCamera()
        {
            Camera& camera = m_World->AddCamera();
            camera.SetClearFlags(CameraClearFlags::Skybox);
            return camera;
        }
        // A failed InitTexture marks the test as failed but does not stop it: the texture is still
        // remembered for TearDown and returned.
        Cubemap& NewCubemap(int size, TextureFormat format)
        {
            auto* cube = ObjectTest::Create<Cubemap>(Cubemap::kClassID);
            cube->Reset();
            EXPECT_TRUE(cube->InitTexture(size, size, format, 0, 6));
            m_Textures.push_back(cube);
            return *cube;
        }
        RenderTexture& NewRenderTexture(int size, bool cube)
        {
            auto* texture = ObjectTest::Create<RenderTexture>(RenderTexture::kClassID);
            texture->Reset();
            texture->SetWidth(size);
            texture->SetHeight(size);
            // The flag is set whatever the size, so callers have to pass a power of two; the tests
            // use 16, 32 and 64.
            texture->SetIsPowerOfTwo(true);
            texture->SetCubemap(cube);
            m_Textures.push_back(texture);
            return *texture;
        }
        void AddProbe(Camera& camera)
        {
            camera.GetImageFilters().AddImageFilter({&camera, &ProbeFilter, &CubemapOrderZero});
        }

        static size_t Taken() { return GetRenderBufferManager().GetTakenCount(); }

        std::vector<Object*> m_Textures;
        GraphicsCaps m_SavedCaps;
    };

    // The conversion truncates: 0.25 * 255 is 63.75 and becomes 63. Sky colours hold only 0 and 1
    // and convert exactly to 0 and 255. Channels must lie between 0 and 1, since a larger value
    // would not fit the byte.
    std::vector<uint8_t> Bytes(const ColorRGBAf& c)
    {
        return Rgba(static_cast<uint8_t>(c.r * 255), static_cast<uint8_t>(c.g * 255), static_cast<uint8_t>(c.b * 255),
                    255);
    }
    // Alpha is replaced by 255, as in the other overload, so comparisons depend on red, green and
    // blue alone.
    std::vector<uint8_t> Bytes(const ColorRGBA32& c)
    {
        return Rgba(c.r, c.g, c.b, 255);
    }

    /// Whether two pixels' colour bytes are within a step of rounding of each other.
    ::testing::AssertionResult NearBytes(const std::vector<uint8_t>& actual, const std::vector<uint8_t>& expected)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            // A difference of 2 passes and 3 fails: against an expected 63, a byte of 65 is
            // accepted and 66 is not. This absorbs a filter result of 63.75 being rounded up where
            // Bytes truncates.
            if (std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i])) > 2)
                return ::testing::AssertionFailure()
                       << "rgb " << static_cast<int>(actual[0]) << " " << static_cast<int>(actual[1]) << " "
                       << static_cast<int>(actual[2]) << ", expected " << static_cast<int>(expected[0]) << " "
                       << static_cast<int>(expected[1]) << " " << static_cast<int>(expected[2]);
        }
        return ::testing::AssertionSuccess();
    }

    // Faces +X, -X, +Y, -Y, +Z, -Z against the sky's passes +z, -z, +x, -x, +y, -y.
    const int kSkyPassOfFace[6] = {2, 3, 4, 5, 0, 1};
} // namespace

TEST_F(CameraCubemapTest, EveryFaceOfACubemapShowsItsSideOfTheSky)
{
    Camera& camera = SkyCamera();
    Cubemap& cube = NewCubemap(64, TexFormat::ARGB32);
    // 63 is binary 111111, one bit for each of the six faces, with bit n selecting face n.
    ASSERT_TRUE(camera.RenderToCubemapTexture(&cube, 63));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(face);
        // The table turns a face into its sky pass: face 0 looks along +X, which is pass 2, so
        // blue is expected; face 4 looks along +Z, which is pass 0, so red.
        EXPECT_EQ(Bytes(ColorRGBA32::FromColorRGBAf(cube.GetPixel(face, 32, 32))),
                  Bytes(kSkyColors[kSkyPassOfFace[face]]));
        // Two texels in from both edges of the 64 texel face. A view wider than ninety degrees
        // would show a neighbouring side here while the centre still looked right.
        EXPECT_EQ(Bytes(ColorRGBA32::FromColorRGBAf(cube.GetPixel(face, 2, 61))),
                  Bytes(kSkyColors[kSkyPassOfFace[face]]))
            << "the whole face, not just its centre";
    }
    EXPECT_EQ(Taken(), 0u) << "the temporary texture went back to the pool";
    EXPECT_EQ(camera.GetCurrentCubeFace(), -1);
}

TEST_F(CameraCubemapTest, OnlyTheFacesOfTheMaskAreDrawn)
{
    Camera& camera = SkyCamera();
    Cubemap& cube = NewCubemap(16, TexFormat::RGB24);
    // Magenta is not among the sky's colours, so a face that was drawn by mistake cannot pass for
    // an untouched one.
    const ColorRGBAf magenta(1, 0, 1, 1);
    for (int face = 0; face < 6; ++face)
        cube.SetPixel(face, 8, 8, magenta);
    // Bits 1 and 4 select -X and +Z, which show passes 3 and 0: yellow and red.
    ASSERT_TRUE(camera.RenderToCubemapTexture(&cube, (1 << 1) | (1 << 4)));
    const std::vector<uint8_t> untouched = Bytes(magenta);
    const std::vector<uint8_t> expected[6] = {untouched, Bytes(kSkyColors[3]), untouched,
                                              untouched, Bytes(kSkyColors[0]), untouched};
    for (int face = 0; face < 6; ++face)
        EXPECT_EQ(Bytes(ColorRGBA32::FromColorRGBAf(cube.GetPixel(face, 8, 8))), expected[face]) << face;
}

TEST_F(CameraCubemapTest, EachFaceIsASquareNinetyDegreeForwardViewAndTheCameraIsPutBack)
{
    Camera& camera = SkyCamera();
    camera.SetRenderingPath(RenderingPath::Deferred);
    RenderTexture& cube = NewRenderTexture(32, true);
    AddProbe(camera);
    // The window is square, so this aspect equals that of a cube face. The IsAspectImplicit check
    // further down is what tells a reset camera from one left with a forced aspect.
    const float aspect = camera.GetAspect();
    ASSERT_TRUE(camera.RenderToCubemapRT(&cube, 63));
    EXPECT_EQ(s_Probe.faces, std::vector<int32_t>({0, 1, 2, 3, 4, 5}));
    for (size_t i = 0; i < s_Probe.faces.size(); ++i)
    {
        EXPECT_EQ(s_Probe.paths[i], RenderingPath::Forward) << "the deferred path is forced to forward";
        EXPECT_EQ(s_Probe.fieldsOfView[i], 90.0f);
        EXPECT_EQ(s_Probe.aspects[i], 1.0f);
    }
    EXPECT_EQ(camera.GetRenderingPath(), RenderingPath::Deferred);
    EXPECT_EQ(camera.GetFov(), 60.0f);
    EXPECT_EQ(camera.GetAspect(), aspect);
    EXPECT_TRUE(camera.IsAspectImplicit());
    EXPECT_TRUE(camera.IsViewImplicit());
    EXPECT_EQ(camera.GetTargetTexture(), nullptr);
    EXPECT_EQ(Taken(), 0u);
}

TEST_F(CameraCubemapTest, AnEmptyMaskDrawsNothingYetRestoresTheCameraAndTheRenderState)
{
    Camera& camera = SkyCamera();
    // These settings differ from the 90 degrees and the aspect of 1 used for a face, so a value
    // left over from the cube render would be noticed.
    camera.SetFov(45.0f);
    camera.SetAspect(2.0f);
    RenderTexture& target = NewRenderTexture(64, false);
    camera.SetTargetTexture(&target);
    Matrix4x4f explicitView;
    explicitView.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    camera.SetWorldToCameraMatrix(explicitView);
    Camera& other = m_World->AddCamera();
    // Another camera is made current, so putting the state back means returning to it and not to
    // the camera that rendered.
    other.SetupCurrent();
    RenderTexture::SetActive(nullptr);
    GetRenderManager().SetCurrentViewport({3, 4, 20, 30});
    Matrix4x4f world;
    world.SetTranslate(Vector3f(7.0f, 8.0f, 9.0f));
    m_Device->SetWorldMatrix(world);
    // The getters return pointers to the device's matrices, which rendering changes, so both are
    // copied by value before the render.
    const Matrix4x4f view = *m_Device->GetViewMatrix();
    const Matrix4x4f projection = *m_Device->GetProjectionMatrix();

    AddProbe(camera);
    RenderTexture& cube = NewRenderTexture(16, true);
    // Nothing to draw counts as success: the call returns true without the filter ever running.
    EXPECT_TRUE(camera.RenderToCubemapRT(&cube, 0));
    EXPECT_TRUE(s_Probe.faces.empty()) << "no face was drawn";
    EXPECT_EQ(camera.GetFov(), 45.0f);
    EXPECT_EQ(camera.GetAspect(), 2.0f);
    EXPECT_FALSE(camera.IsAspectImplicit());
    EXPECT_EQ(camera.GetTargetTexture(), &target);
    // The view is the one setting not put back as it was: the matrix set above is dropped, whereas
    // the field of view, aspect and target survive.
    EXPECT_TRUE(camera.IsViewImplicit()) << "an explicit view is implicit again";

    ASSERT_TRUE(camera.RenderToCubemapRT(&cube, 63));
    EXPECT_EQ(GetRenderManager().GetCurrentCamera(), &other);
    EXPECT_EQ(GetRenderManager().GetCurrentViewport(), (RectInt{3, 4, 20, 30}));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ((*m_Device->GetWorldMatrix())[i], world[i]) << i;
        EXPECT_EQ((*m_Device->GetViewMatrix())[i], view[i]) << i;
        EXPECT_EQ((*m_Device->GetProjectionMatrix())[i], projection[i]) << i;
    }
}

TEST_F(CameraCubemapTest, RefusalsAreLoggedAndReturnFalse)
{
    Camera& camera = SkyCamera();
    RenderTexture& flat = NewRenderTexture(16, false);
    Cubemap& rgba = NewCubemap(16, TexFormat::RGBA32);
    Cubemap& argb = NewCubemap(16, TexFormat::ARGB32);
    RenderTexture& cube = NewRenderTexture(16, true);
    struct Case
    {
        const char* name;
        std::function<bool()> render;
        // Null marks a refusal that returns false without logging an error.
        const char* error;
    };
    const Case cases[] = {
        {"flat render texture", [&] { return camera.RenderToCubemapRT(&flat, 63); },
         "Render texture must be a cubemap"},
        {"null cubemap", [&] { return camera.RenderToCubemapTexture(nullptr, 63); }, "Cubemap is null"},
        {"RGBA32 cubemap", [&] { return camera.RenderToCubemapTexture(&rgba, 63); },
         "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {"no cube render targets",
         [&]
         {
             // The capability is off only for the duration of the call and restored before
             // returning, so each case starts from the device's full capabilities.
             gGraphicsCaps.hasRenderToCubemap = false;
             const bool result = camera.RenderToCubemapRT(&cube, 63);
             gGraphicsCaps = m_SavedCaps;
             return result;
         },
         nullptr},
        {"no render textures",
         [&]
         {
             gGraphicsCaps.canRenderToTexture = false;
             const bool result = camera.RenderToCubemapTexture(&argb, 63);
             gGraphicsCaps = m_SavedCaps;
             return result;
         },
         nullptr},
    };
    AddProbe(camera);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clearing the log for each case keeps an earlier refusal's error out of this one's
        // counts.
        ForgetLogged();
        EXPECT_FALSE(c.render());
        EXPECT_EQ(CountLogged("", LogType::Error), c.error != nullptr ? 1 : 0);
        if (c.error != nullptr)
        {
            EXPECT_EQ(CountLogged(c.error, LogType::Error), 1);
        }
    }
    EXPECT_TRUE(s_Probe.faces.empty()) << "nothing was rendered";
    EXPECT_EQ(camera.GetFov(), 60.0f);
    EXPECT_EQ(Taken(), 0u);
}

TEST_F(CameraCubemapTest, ACameraDestroyedDuringAFaceStopsTheRenderAndTheStateIsRestored)
{
    Camera& other = m_World->AddCamera();
    other.SetupCurrent();
    RenderTexture::SetActive(nullptr);
    for (bool intoTexture : {true, false})
    {
        SCOPED_TRACE(intoTexture ? "cube map" : "cube render texture");
        // A fresh probe for each round drops the faces recorded by the previous one.
        s_Probe = FaceProbe();
        // A face in the middle leaves two finished before it and three that must not be started
        // after it.
        s_Probe.destroyOnFace = 2;
        Camera& camera = SkyCamera();
        // The id is taken now because the reference is dead once the render returns; looking the
        // id up is how the test sees that the object has gone.
        const int32_t id = camera.GetInstanceID();
        AddProbe(camera);
        const bool result = intoTexture ? camera.RenderToCubemapTexture(&NewCubemap(16, TexFormat::ARGB32), 63)
                                        : camera.RenderToCubemapRT(&NewRenderTexture(16, true), 63);
        EXPECT_FALSE(result);
        EXPECT_EQ(InstanceIDToObject(id), nullptr);
        EXPECT_EQ(s_Probe.faces, std::vector<int32_t>({0, 1, 2})) << "no face after the camera went";
        EXPECT_EQ(GetRenderManager().GetCurrentCamera(), &other);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr);
        EXPECT_EQ(Taken(), 0u) << "every temporary texture went back";
    }
}

TEST_F(CameraCubemapTest, AFilteredCameraFillsEveryFaceWithItsSideThroughTheFilters)
{
    s_Probe.filterMaterial = &m_World->MakeMaterial(kInvertAndLiftShader);
    Camera& other = m_World->AddCamera();
    other.SetupCurrent();
    RenderTexture::SetActive(nullptr);
    Camera& camera = SkyCamera();
    camera.GetImageFilters().AddImageFilter({&camera, &MaterialFilter, &CubemapOrderZero});
    // Faces of 32 texels: the chain's textures take the face's size, not the 64 x 64 window's.
    constexpr int kFace = 32;
    Cubemap& cubemap = NewCubemap(kFace, TexFormat::ARGB32);
    RenderTexture& cube = NewRenderTexture(kFace, true);
    struct Case
    {
        const char* name;
        std::function<bool()> render;
        std::function<std::vector<uint8_t>(int face, int x, int y)> pixel;
    };
    const Case cases[] = {
        {"cube map", [&] { return camera.RenderToCubemapTexture(&cubemap, 63); },
         [&](int face, int x, int y) { return Bytes(ColorRGBA32::FromColorRGBAf(cubemap.GetPixel(face, x, y))); }},
        {"cube render texture", [&] { return camera.RenderToCubemapRT(&cube, 63); },
         [&](int face, int x, int y)
         {
             // Pixel reads from the active target, so the wanted face is made active first, and it
             // stays active after the read.
             RenderTexture::SetActive(&cube, face);
             return Pixel(x, y);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The count before the render is the baseline, so the check below concerns only what this
        // render borrowed.
        const size_t taken = Taken();
        ForgetLogged();
        ASSERT_TRUE(c.render());
        EXPECT_EQ(CountLogged("", LogType::Error), 0);
        EXPECT_EQ(Taken(), taken) << "the chain's textures and the read-back texture went back to the pool";
        EXPECT_EQ(GetRenderManager().GetCurrentCamera(), &other);
        EXPECT_EQ(RenderTexture::GetActive(), nullptr) << "the active target is put back, not the chain's last";
        EXPECT_EQ(cube.GetDrawnCubeFace(), -1) << "the cube forgets the face drawn";
        for (int face = 0; face < 6; ++face)
        {
            SCOPED_TRACE(face);
            const ColorRGBAf side = kSkyColors[kSkyPassOfFace[face]];
            // The centre, (16, 16), and a point near a corner, (2, 29), so that an image filling
            // only part of the face is caught.
            for (const std::array<int, 2> at : {std::array<int, 2>{kFace / 2, kFace / 2}, {2, kFace - 3}})
            {
                const std::vector<uint8_t> pixel = c.pixel(face, at[0], at[1]);
                EXPECT_TRUE(NearBytes(pixel, Bytes(InvertedAndLifted(side))))
                    << "the face's side through the filter at " << at[0] << ", " << at[1];
                // This proves that the filter ran: the red side's bytes are 255, 0, 0 unfiltered
                // and about 63, 255, 255 filtered.
                EXPECT_NE(pixel, Bytes(side)) << "not the unfiltered side";
            }
        }
        // Reading the render texture leaves the cube active. It is released so that a following
        // case starts from the null target it expects to find again, and so that TearDown does not
        // destroy the active target.
        RenderTexture::SetActive(nullptr);
    }
}

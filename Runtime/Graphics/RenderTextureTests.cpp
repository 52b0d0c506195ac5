// Render textures on a real headless OpenGL ES 2.0 device: the settings and their rules, Create with every refusal,
// the frozen setters, the active target, grabbing, switching render textures off, and a camera drawing into one.

#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles20/GLES20CallRecorder.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
    // Runs each test on a real device and puts back the process-wide state a test may change: the
    // active target, the capabilities and the render texture switch. Textures made through New are
    // destroyed at the end of the test.
    class RenderTextureTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            // A skip in the base class only ends the base SetUp, so this one has to stop by
            // itself.
            if (IsSkipped())
                return;
            ObjectTest::StartClassRegistry();
            m_Cameras = std::make_unique<CameraTest::Cameras>();
            // Tests edit the global capabilities to imitate weaker devices; this copy brings the
            // real ones back.
            m_SavedCaps = gGraphicsCaps;
        }
        void TearDown() override
        {
            // Unbound before the textures die, because releasing the active one logs an error.
            if (m_Device != nullptr)
                RenderTexture::SetActive(nullptr);
            for (Object* object : m_Created)
                DestroyObjectImmediate(object);
            m_Created.clear();
            m_Cameras.reset();
            // A test that stops halfway may leave the switch off, and every later Create would
            // then fail silently.
            RenderTexture::SetEnabled(true);
            // After a skipped SetUp the copy was never filled, so it must not overwrite the
            // capabilities.
            if (m_Device != nullptr)
                gGraphicsCaps = m_SavedCaps;
            GLES20DeviceTest::TearDown();
        }

        // New does not call AfterLoad, so the size stays as given, even 0. Tests that need the
        // size rules or a place on the global list call AfterLoad themselves.
        RenderTexture* New(int width = 256, int height = 256, bool powerOfTwo = false)
        {
            auto* texture = ObjectTest::Create<RenderTexture>(RenderTexture::kClassID);
            texture->Reset();
            texture->SetWidth(width);
            texture->SetHeight(height);
            texture->SetIsPowerOfTwo(powerOfTwo);
            m_Created.push_back(texture);
            return texture;
        }

        std::unique_ptr<CameraTest::Cameras> m_Cameras;
        GraphicsCaps m_SavedCaps;
        std::vector<Object*> m_Created;
    };
} // namespace

TEST_F(RenderTextureTest, ANewOneIsASquareOf256WithClampAndNoSurface)
{
    RenderTexture* texture = New();
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetHeight(), 256);
    // 0 is ARGB32, and depth format 2 is the 24-bit buffer.
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_EQ(texture->GetWrapMode(), 1);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_EQ(texture->GetDimension(), TextureDimension::Tex2D);
}

TEST_F(RenderTextureTest, AfterLoadMovesSizesAndFlagsIntoTheirRules)
{
    struct Case
    {
        int width;
        bool powerOfTwo;
        int expected;
    };
    // 300 is 44 away from 256 but 212 from 512, so it goes down; 400 is nearer to 512. 384 is
    // exactly halfway and goes up. The zero sizes are raised to 1 before any rounding.
    for (const Case& c : {Case{300, true, 256}, Case{400, true, 512}, Case{384, true, 512}, Case{0, true, 1},
                          Case{0, false, 1}, Case{300, false, 300}})
    {
        RenderTexture* texture = New(c.width, 64, c.powerOfTwo);
        texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
        EXPECT_EQ(texture->GetWidth(), c.expected) << c.width << (c.powerOfTwo ? " with" : " without") << " the flag";
    }
    RenderTexture* depth = New(64, 64);
    depth->SetColorFormat(RenderTexFormat::Depth);
    // Without the capability SetMipMap would store false, and the check after AfterLoad would
    // prove nothing.
    gGraphicsCaps.hasMipMapRenderTextures = true;
    depth->SetMipMap(true);
    ASSERT_TRUE(depth->GetMipMap());
    depth->AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_FALSE(depth->GetMipMap()) << "depth formats have no mip maps";
    // The oblong size shows which side wins: the height follows the width.
    RenderTexture* cube = New(64, 32, true);
    cube->SetCubemap(true);
    cube->AfterLoad(AfterLoadMode::CreatedOrCopied);
    EXPECT_EQ(cube->GetHeight(), 64);
    EXPECT_EQ(cube->GetDimension(), TextureDimension::Cube);
}

TEST_F(RenderTextureTest, StoredFieldsPutDepthBeforeColourAndTheSettingsLast)
{
    TypeTree tree;
    GenerateTypeTree(*New(), tree, 0);
    // This is the order of the Transfer calls, not of the members, where colour comes before
    // depth. Stored data is read in this order, so moving a field changes the format.
    const std::vector<std::string> expected = {"m_Name",        "m_Width",       "m_Height",
                                               "m_DepthFormat", "m_ColorFormat", "m_IsPowerOfTwo",
                                               "m_IsCubemap",   "m_MipMap",      "m_TextureSettings"};
    std::vector<std::string> names;
    for (const TypeTree& child : tree.m_Children)
        names.push_back(child.m_Name);
    EXPECT_EQ(names, expected);
    for (const TypeTree& child : tree.m_Children)
    {
        if (child.m_Name == "m_IsPowerOfTwo")
        {
            // 16 is the meta flag that Transfer passes along with this field.
            EXPECT_EQ(child.m_MetaFlag & 16, 16u);
        }
        if (child.m_Name == "m_MipMap")
        {
            // Three one-byte flags precede the settings, and the alignment is recorded on the last
            // of them.
            EXPECT_NE(child.m_MetaFlag & TransferMetaFlag::AlignBytes, 0u) << "the stream aligns after the flags";
        }
    }
}

TEST_F(RenderTextureTest, CreateRefusesWithOneMessageEach)
{
    struct Case
    {
        const char* what;
        int width;
        int height;
        bool powerOfTwo;
        bool cube;
        int maxSize;
        RenderTextureFormat format;
        const char* message;
    };
    const int max = m_SavedCaps.maxRenderTextureSize;
    // Every row passes the checks that come before the one it names. A zero width appears twice
    // because the power-of-two check runs before the size check and takes over when the flag is
    // set.
    const Case cases[] = {
        {"no width", 0, 100, false, false, max, 0, "RenderTexture.Create failed: width & height must be larger than 0"},
        {"no width, power of two", 0, 100, true, false, max, 0,
         "RenderTexture.Create failed: width or height is not a power of two"},
        {"oblong cube", 64, 32, true, true, max, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"cube without the flag", 64, 64, false, true, max, 0,
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"too large", 200, 100, false, false, 128, 0, "RenderTexture.Create failed: requested size is too large."},
        {"tiny device", 64, 64, true, false, 3, 0, "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"unknown format", 64, 64, false, false, max, 2, "RenderTexture.Create failed: format unsupported."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Counts start again for each row, so an earlier refusal cannot satisfy a later one.
        ForgetLogged();
        gGraphicsCaps.maxRenderTextureSize = c.maxSize;
        // The row with format 2 needs it unsupported whatever the real device offers.
        gGraphicsCaps.renderTextureFormatSupported[2] = false;
        RenderTexture* texture = New(c.width, c.height, c.powerOfTwo);
        texture->SetCubemap(c.cube);
        texture->SetColorFormat(c.format);
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        EXPECT_EQ(CountLogged(c.message, LogType::Error), 1);
        // All of Create's messages share this beginning, so a count of 1 shows that the first
        // refusal ended the call.
        EXPECT_EQ(CountLogged("RenderTexture.Create failed", LogType::Error), 1) << "one message only";
        gGraphicsCaps = m_SavedCaps;
    }
}

TEST_F(RenderTextureTest, APowerOfTwoTextureAboveTheMaximumIsHalvedAndKeepsTheSize)
{
    gGraphicsCaps.maxRenderTextureSize = 64;
    // Halved three times, through 128 x 256 and 64 x 128 to 32 x 64. The proportions stay, and the
    // getters report the reduced size.
    RenderTexture* texture = New(256, 512, true);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(texture->GetWidth(), 32);
    EXPECT_EQ(texture->GetHeight(), 64);
    gGraphicsCaps.maxRenderTextureSize = 4;
    // The first halving gives 8 x 4, because the short side is raised to the floor of 4; the
    // second gives 4 x 4.
    RenderTexture* small = New(16, 2, true);
    ASSERT_TRUE(small->Create());
    EXPECT_EQ(small->GetWidth(), 4) << "never below 4";
    EXPECT_EQ(small->GetHeight(), 4);
}

TEST_F(RenderTextureTest, AScriptMadeTextureTakesItsPowerOfTwoFlagFromItsSize)
{
    // The flag is set although 100 is no power of two. Create would refuse this, but the script
    // mark makes it work the flag out again from the size.
    RenderTexture* texture = New(100, 100, true);
    texture->SetCreatedFromScript(true);
    ASSERT_TRUE(texture->Create());
    EXPECT_FALSE(texture->IsPowerOfTwo());
    EXPECT_EQ(texture->GetWidth(), 100);
}

TEST_F(RenderTextureTest, SettersOfACreatedTextureLogAndKeepTheValueAndWorkAfterRelease)
{
    RenderTexture* texture = New(32, 32);
    ASSERT_TRUE(texture->Create());
    struct Case
    {
        std::function<void()> set;
        const char* message;
    };
    // The lambdas hold the texture by reference, so the same calls run twice: first while it is
    // created, then after its release.
    const Case cases[] = {
        {[&] { texture->SetWidth(64); }, "Resizing of render texture that is loaded not supported!"},
        {[&] { texture->SetHeight(64); }, "Resizing of render texture that is loaded not supported!"},
        {[&] { texture->SetColorFormat(RenderTexFormat::RGB565); },
         "Changing format of render texture that is loaded not supported!"},
        {[&] { texture->SetDepthFormat(0); }, "Setting depth of render texture that is loaded not supported!"},
        {[&] { texture->SetCubemap(true); }, "Setting cubemap mode of render texture that is loaded not supported!"},
    };
    for (const Case& c : cases)
    {
        ForgetLogged();
        c.set();
        EXPECT_EQ(CountLogged(c.message, LogType::Error), 1) << c.message;
    }
    // The refused calls must leave the old values in place, not just log.
    EXPECT_EQ(texture->GetWidth(), 32);
    EXPECT_EQ(texture->GetHeight(), 32);
    EXPECT_EQ(texture->GetColorFormat(), 0);
    EXPECT_EQ(texture->GetDepthFormat(), 2);
    EXPECT_FALSE(texture->IsCubemap());

    // The texture was created but never made active, so releasing it logs nothing.
    texture->Release();
    ForgetLogged();
    for (const Case& c : cases)
        c.set();
    // This part of the text is common to all the refusals above, so one count covers every setter.
    EXPECT_EQ(CountLogged("not supported", LogType::Error), 0);
    EXPECT_EQ(texture->GetWidth(), 64);
    EXPECT_EQ(texture->GetColorFormat(), RenderTexFormat::RGB565);
    EXPECT_TRUE(texture->IsCubemap());
}

TEST_F(RenderTextureTest, MipMapsFormatsAndDepthBitsFollowTheDevice)
{
    gGraphicsCaps.hasMipMapRenderTextures = false;
    RenderTexture* texture = New(32, 32);
    texture->SetMipMap(true);
    EXPECT_FALSE(texture->GetMipMap());
    ASSERT_TRUE(texture->Create());
    ForgetLogged();
    // The texture is created now, yet no error may appear: the request is cut to false by the
    // capability and returns before the created check.
    texture->SetMipMap(true);
    EXPECT_EQ(CountLogged("mipmap", LogType::Error), 0) << "the value equals the stored false";

    RenderTexture* other = New(32, 32);
    other->SetColorFormat(RenderTexFormat::Default);
    // The placeholder is replaced when it is set, so the getter already returns the device's
    // choice.
    EXPECT_EQ(other->GetColorFormat(), m_Device->GetDefaultRenderTextureFormat());
    EXPECT_NE(other->GetColorFormat(), RenderTexFormat::Default);

    struct Bits
    {
        int bits;
        int format;
        int readBack;
    };
    // The values sit on both sides of each limit: 0 and 1 separate none from 16 bits, 16 and 17
    // separate the two buffers. 32 reads back as 24, since only two depth buffers exist.
    for (const Bits& b :
         {Bits{-4, 0, 0}, Bits{0, 0, 0}, Bits{1, 1, 16}, Bits{16, 1, 16}, Bits{17, 2, 24}, Bits{32, 2, 24}})
    {
        EXPECT_EQ(RenderTexture::DepthFormatFromBits(b.bits), b.format) << b.bits;
        EXPECT_EQ(RenderTexture::BitsFromDepthFormat(b.format), b.readBack) << b.bits;
    }
}

TEST_F(RenderTextureTest, TheActiveTextureIsDrawnIntoAndReadBack)
{
    RenderTexture* texture = New(16, 8);
    // The texture has no surfaces yet, so this also covers creation on demand.
    EXPECT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_TRUE(texture->IsCreated()) << "made active, it creates its surfaces";
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    int viewport[4] = {};
    m_Device->GetViewport(viewport);
    EXPECT_EQ(std::vector<int>(viewport, viewport + 4), (std::vector<int>{0, 0, 16, 8}));
    m_Device->Clear(ClearFlags::All, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    // (15, 7) is the far corner of a 16 x 8 texture, so the clear has covered the whole of it.
    EXPECT_EQ(GLES20TestSupport::ReadPixels(*m_Device, 15, 7, 1, 1), Rgba(0, 255, 0, 255));

    GLES20CallRecorder recorder;
    // False means that the bound surfaces did not change, not that the call failed; the viewport
    // is then left alone as well.
    EXPECT_FALSE(RenderTexture::SetActive(texture)) << "already bound";
    EXPECT_EQ(recorder.Count(GLES20Function::Viewport), 0);

    EXPECT_TRUE(RenderTexture::SetActive(nullptr));
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    m_Device->GetViewport(viewport);
    const Rectf window = GetRenderManager().GetWindowRect();
    EXPECT_EQ(viewport[2], static_cast<int>(window.width)) << "the back buffer takes the window rectangle";
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureLogsAndLeavesNoneActive)
{
    RenderTexture* texture = New(16, 16);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    // Released without binding another target first, which is the case that logs.
    texture->Release();
    EXPECT_EQ(CountLogged("Releasing render texture that is set to be RenderTexture.active!", LogType::Error), 1);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(texture->IsCreated());
}

TEST_F(RenderTextureTest, SwitchingRenderTexturesOffFreesEverySurface)
{
    RenderTexture* first = New(16, 16);
    RenderTexture* second = New(32, 32);
    // AfterLoad puts the textures on the global list; without it switching off would not find the
    // first one.
    first->AfterLoad(AfterLoadMode::CreatedOrCopied);
    second->AfterLoad(AfterLoadMode::CreatedOrCopied);
    ASSERT_TRUE(first->Create());
    // One texture is merely created and the other is active, so switching off has to deal with
    // both.
    ASSERT_TRUE(RenderTexture::SetActive(second));
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(first->IsCreated());
    EXPECT_FALSE(second->IsCreated());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_FALSE(RenderTexture::IsEnabled());
    ForgetLogged();
    EXPECT_FALSE(first->Create());
    EXPECT_EQ(CountLogged("RenderTexture", LogType::Error), 0) << "silently";
    // With the switch off the request turns into one for the back buffer, which SetEnabled has
    // bound already, so nothing changes.
    EXPECT_FALSE(RenderTexture::SetActive(first)) << "the back buffer is bound already";
    RenderTexture::SetEnabled(true);
    // The first texture kept its settings while it was switched off, so it can be created again
    // without setting it up anew.
    EXPECT_TRUE(first->Create());
}

TEST_F(RenderTextureTest, GrabbingClipsTheRectangleToTheTextureAndCountsOneTargetChange)
{
    RenderTexture* texture = New(32, 32);
    // The screen's lower left 32 x 32 pixels are green, the rest red.
    m_Device->Clear(ClearFlags::All, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The scissor rectangle limits the second clear to the corner that the grab should copy.
    m_Device->SetScissorRect(0, 0, 32, 32);
    m_Device->Clear(ClearFlags::Color, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    m_Device->DisableScissor();
    const int before = m_Device->GetFrameStats().changes.renderTargetChanges;
    GLES20CallRecorder recorder;
    // The 10 pixels outside are cut from each side, leaving 40 x 40 from the origin, and the
    // texture's size reduces that to 32 x 32. The texture is also created by this call.
    texture->GrabPixels(-10, -10, 50, 50);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(m_Device->GetFrameStats().changes.renderTargetChanges, before + 1);
    ASSERT_EQ(recorder.Count(GLES20Function::CopyTexSubImage2D), 1);
    // (target, level, xoffset, yoffset, x, y): the rectangle starts at the screen's corner.
    EXPECT_EQ(recorder.Count(GLES20Function::CopyTexSubImage2D, {GL_TEXTURE_2D, 0, 0, 0, 0, 0}), 1);
    ASSERT_TRUE(RenderTexture::SetActive(texture));
    EXPECT_EQ(GLES20TestSupport::ReadPixels(*m_Device, 0, 0, 1, 1), Rgba(0, 255, 0, 255));
    // The far corner catches a shifted copy: starting at 10, this pixel would come from 41,
    // outside the green square.
    EXPECT_EQ(GLES20TestSupport::ReadPixels(*m_Device, 31, 31, 1, 1), Rgba(0, 255, 0, 255));
}

TEST_F(RenderTextureTest, ACameraWithATargetTextureRendersOffScreenAndClearsIntoIt)
{
    RenderTexture* texture = New(16, 16);
    texture->AfterLoad(AfterLoadMode::CreatedOrCopied);
    Camera* camera = &m_Cameras->Add();
    camera->SetClearFlags(CameraClearFlags::SolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    camera->SetTargetTexture(texture);
    EXPECT_EQ(camera->GetPixelRect().width, 16.0f) << "the viewport divides the texture";
    RenderManager& manager = GetRenderManager();
    // These are references to the manager's own lists, so the search at the end of the test sees
    // the camera leave.
    const std::vector<int32_t>& offscreen = manager.GetOffscreenCameras();
    EXPECT_NE(std::find(offscreen.begin(), offscreen.end(), camera->GetInstanceID()), offscreen.end());
    const std::vector<int32_t>& onscreen = manager.GetOnscreenCameras();
    EXPECT_EQ(std::find(onscreen.begin(), onscreen.end(), camera->GetInstanceID()), onscreen.end());

    manager.RenderOffscreenCameras();
    // The render leaves its target bound, so the pixel can be read without binding the texture
    // again.
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    EXPECT_EQ(GLES20TestSupport::ReadPixels(*m_Device, 8, 8, 1, 1), Rgba(0, 0, 255, 255));
    // The back buffer is bound again before the camera lets go of the texture.
    RenderTexture::SetActive(nullptr);
    camera->SetTargetTexture(nullptr);
    EXPECT_EQ(std::find(offscreen.begin(), offscreen.end(), camera->GetInstanceID()), offscreen.end());
}

TEST_F(RenderTextureTest, ACurrentCameraMovedFromOneTextureToAnotherStaysCurrent)
{
    RenderTexture* first = New(16, 16);
    RenderTexture* second = New(8, 8);
    struct Case
    {
        RenderTexture* from;
        RenderTexture* to;
        bool staysCurrent;
    };
    RenderManager& manager = GetRenderManager();
    // Staying off screen keeps the camera current. Moving between the screen and a texture, in
    // either direction, does not.
    for (const Case& c : {Case{first, second, true}, Case{first, nullptr, false}, Case{nullptr, first, false}})
    {
        // Each case gets a new camera, so it starts without the target and the current state of
        // the one before.
        Camera* camera = &m_Cameras->Add();
        camera->SetTargetTexture(c.from);
        manager.SetCurrentCamera(camera);
        ASSERT_EQ(manager.GetCurrentCamera(), camera);
        camera->SetTargetTexture(c.to);
        EXPECT_EQ(manager.GetCurrentCamera() == camera, c.staysCurrent)
            << (c.from != nullptr ? "texture" : "screen") << " to " << (c.to != nullptr ? "texture" : "screen");
        const std::vector<int32_t>& offscreen = manager.GetOffscreenCameras();
        EXPECT_EQ(std::find(offscreen.begin(), offscreen.end(), camera->GetInstanceID()) != offscreen.end(),
                  c.to != nullptr)
            << "the camera is listed by its new target";
        // Lets go of the texture, because the textures are destroyed before the cameras in
        // TearDown and the next case uses them again.
        camera->SetTargetTexture(nullptr);
        manager.SetCurrentCamera(nullptr);
    }
}

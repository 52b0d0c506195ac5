/*
 * Runs small scenes of cameras through the render manager and checks the order of its lists, the
 * changes made in the middle of a pass, the current camera and viewport, the window rect and the
 * custom render objects. Handlers registered once for the process append each camera message to
 * the shared s_Messages and then call its onMessage hook, through which a test enables, disables
 * or destroys cameras while the pass is running. The fixture resets that log around each test,
 * because the handlers and the log outlive the test whose locals a hook captures.
 */
#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Misc/NeighbourServices.h"
#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    using CameraTest::Cameras;

    /// What the cameras' messages do in a test, and the order they came in as "<depth>:<message>".
    struct MessageLog
    {
        std::vector<std::string> entries;
        std::function<void(Camera&, const std::string&)> onMessage;
    };
    MessageLog s_Messages;

    // The name is a template argument, so each message gets a plain function of its own and needs
    // no captured state.
    template <const char* kName> void Record(Fenra::Component* receiver, int32_t, MessageData&)
    {
        auto& camera = static_cast<Camera&>(*receiver);
        // Written before the hook runs, so the entry is there even when the hook destroys the
        // camera. The cast drops fractions: depths 0.0 and 0.5 would both log as "0", so the tests
        // use whole depths.
        s_Messages.entries.push_back(std::to_string(static_cast<int>(camera.GetDepth())) + ":" + kName);
        if (s_Messages.onMessage)
            s_Messages.onMessage(camera, kName);
    }
    // Named arrays rather than literals, because a string literal cannot be a template argument.
    // Comparing a std::string message with one of them compares the characters.
    constexpr char kPreCullName[] = "OnPreCull";
    constexpr char kPreRenderName[] = "OnPreRender";
    constexpr char kPostRenderName[] = "OnPostRender";

    /// Cameras whose messages are recorded.
    class RenderManagerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            s_Messages = MessageLog();
            // A function-local static runs its initialiser once, so only the first test of the
            // process registers. The class registry starts before handlers are registered for the
            // camera class, and the tables are built after the last handler.
            static const bool s_Registered = []
            {
                ObjectTest::StartClassRegistry();
                MessageHandler::RegisterMessageHandler(Camera::kClassID, kPreCull, &Record<kPreCullName>, 0);
                MessageHandler::RegisterMessageHandler(Camera::kClassID, kPreRender, &Record<kPreRenderName>, 0);
                MessageHandler::RegisterMessageHandler(Camera::kClassID, kPostRender, &Record<kPostRenderName>, 0);
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Registered;
        }
        // Runs before m_Scene is destroyed, so a message sent while the cameras go away cannot
        // reach a hook whose captured locals have already ended.
        void TearDown() override { s_Messages = MessageLog(); }

        Cameras m_Scene;
    };
} // namespace

TEST_F(RenderManagerTest, CamerasRenderInAscendingDepthAndEqualDepthsInTheOrderAdded)
{
    Camera& first = m_Scene.Add(1.0f);
    Camera& back = m_Scene.Add(-1.0f);
    Camera& later = m_Scene.Add(1.0f);
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&back, &first, &later}));

    // Depth -2 moves the camera from the end of the list to its front, ahead of -1 and 1.
    later.SetDepth(-2.0f);
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&later, &back, &first})) << "a new depth re-sorts";

    // Back at depth 1 it goes behind the equal camera again, giving back, first, later. The log
    // shows both depth-1 cameras alike, so the check of the current camera is what tells that
    // later came last.
    later.SetDepth(1.0f);
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(s_Messages.entries, (std::vector<std::string>{"-1:OnPreCull", "-1:OnPreRender", "-1:OnPostRender",
                                                            "1:OnPreCull", "1:OnPreRender", "1:OnPostRender",
                                                            "1:OnPreCull", "1:OnPreRender", "1:OnPostRender"}));
    EXPECT_EQ(m_Scene.Manager().GetCurrentCamera(), &later) << "the camera rendered last";
    EXPECT_TRUE(m_Scene.Manager().GetOffscreenCameras().empty()) << "no camera has a target texture";
}

TEST_F(RenderManagerTest, EnabledActiveCamerasAreListedAndOthersAreNot)
{
    Camera& camera = m_Scene.Add(0.0f);
    Camera& inactive = m_Scene.Add(0.0f, false);
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&camera}));

    camera.SetEnabled(false);
    EXPECT_TRUE(m_Scene.Onscreen().empty());
    // Activated before the other camera is enabled again. Both have depth 0, so the order of
    // joining decides and the list is the reverse of the order of creation.
    inactive.GetGameObject()->Activate();
    camera.SetEnabled(true);
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&inactive, &camera}));

    inactive.GetGameObject()->Deactivate(DeactivateMode::Normal);
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&camera}));
    m_Scene.Manager().RenderCameras();
    // Three entries are one camera's OnPreCull, OnPreRender and OnPostRender.
    EXPECT_EQ(s_Messages.entries.size(), 3u) << "only the listed camera renders";
}

TEST_F(RenderManagerTest, ACameraWithoutAViewportSendsNoMessages)
{
    Camera& camera = m_Scene.Add();
    // Zero width at full height is already an empty viewport; the pass then leaves out OnPreCull
    // as well as the render messages.
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 1.0f));
    m_Scene.Manager().RenderCameras();
    EXPECT_TRUE(s_Messages.entries.empty());
}

TEST_F(RenderManagerTest, ChangesDuringThePassWaitForItsEnd)
{
    Camera& first = m_Scene.Add(0.0f);
    Camera& second = m_Scene.Add(1.0f);
    Camera& late = m_Scene.Add(2.0f);
    // Disabled before the pass, so the list starts as first, second, and late can only come in
    // through the pending additions.
    late.SetEnabled(false);
    // The first camera's pre-cull enables a camera and disables one further down the list.
    s_Messages.onMessage = [&](Camera& camera, const std::string& message)
    {
        if (&camera == &first && message == kPreCullName)
        {
            // Both calls arrive while the list is being walked. The ID of second stays in the list
            // until the pass ends, and it is its enabled state that keeps it from rendering.
            late.SetEnabled(true);
            second.SetEnabled(false);
        }
    };
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(s_Messages.entries, (std::vector<std::string>{"0:OnPreCull", "0:OnPreRender", "0:OnPostRender"}))
        << "the disabled camera is skipped at once; the enabled one waits";
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&first, &late}));

    // A fresh log also drops the hook, so the second pass runs on the new list without changing it
    // again.
    s_Messages = MessageLog();
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(s_Messages.entries, (std::vector<std::string>{"0:OnPreCull", "0:OnPreRender", "0:OnPostRender",
                                                            "2:OnPreCull", "2:OnPreRender", "2:OnPostRender"}));
}

TEST_F(RenderManagerTest, ACameraDestroyedInItsOwnPostRenderLeavesAfterThePass)
{
    Camera& first = m_Scene.Add(0.0f);
    m_Scene.Add(1.0f);
    s_Messages.onMessage = [&](Camera& camera, const std::string& message)
    {
        // The camera to destroy is known by its depth, as no reference to it was kept; 1.0f is
        // exact, so comparing with == is sound.
        if (camera.GetDepth() == 1.0f && message == kPostRenderName)
            DestroyObjectOrComponent(&camera);
    };
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(m_Scene.Onscreen(), (std::vector<const Camera*>{&first}));
    EXPECT_EQ(m_Scene.Manager().GetCurrentCamera(), &first) << "current passes to the first on-screen camera";

    // The only camera left destroys itself while it is current: "current" reads as none afterwards, never as the
    // destroyed camera.
    s_Messages.onMessage = [&](Camera& camera, const std::string& message)
    {
        if (message == kPostRenderName)
            DestroyObjectOrComponent(&camera);
    };
    m_Scene.Manager().RenderCameras();
    EXPECT_TRUE(m_Scene.Onscreen().empty());
    EXPECT_EQ(m_Scene.Manager().GetCurrentCamera(), nullptr);
    s_Messages = MessageLog();
    m_Scene.Manager().RenderCameras();
    EXPECT_TRUE(s_Messages.entries.empty());
}

TEST_F(RenderManagerTest, AnExplicitReplacementRenderSendsNeitherPreNorPostRender)
{
    Camera& camera = m_Scene.Add(0.0f);
    camera.Render(CameraRenderFlags::kSetupTarget);
    // A direct Render call logs no OnPreCull, unlike a camera rendered by the manager's pass.
    EXPECT_EQ(s_Messages.entries, (std::vector<std::string>{"0:OnPreRender", "0:OnPostRender"}));

    s_Messages.entries.clear();
    // Never parsed, so it draws nothing: only the messages are watched here.
    auto* replacement = ObjectTest::Create<Shader>(Shader::kClassID);
    camera.Render(CameraRenderFlags::kSetupTarget, replacement, "RenderType");
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty vector.
    EXPECT_TRUE(s_Messages.entries.empty()) << s_Messages.entries.front();
    DestroyObjectImmediate(replacement);
}

TEST_F(RenderManagerTest, GUIElementsPlaceThemselvesInTheCamerasPixelRectOrElseTheWindow)
{
    Camera& camera = m_Scene.Add();
    camera.SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    // The scene's window is 64 by 48: x is 0.5 * 64 = 32, the width 0.5 * 64 = 32 and the height
    // 0.5 * 48 = 24.
    EXPECT_EQ(GetCameraOrWindowPixelRect(&camera), Rectf(32.0f, 0.0f, 32.0f, 24.0f));
    EXPECT_EQ(GetCameraOrWindowPixelRect(nullptr), Rectf(0.0f, 0.0f, 64.0f, 48.0f));
}

TEST_F(RenderManagerTest, TheOffscreenPassKeepsTheCurrentViewport)
{
    m_Scene.Add();
    // Differs from the camera's pixel rect, so a viewport left behind by the off-screen pass would
    // show.
    m_Scene.Manager().SetCurrentViewport({1, 2, 3, 4});
    m_Scene.Manager().RenderOffscreenCameras();
    EXPECT_EQ(m_Scene.Manager().GetCurrentViewport(), (RectInt{1, 2, 3, 4}));
    m_Scene.Manager().RenderCameras();
    EXPECT_EQ(m_Scene.Manager().GetCurrentViewport(), (RectInt{0, 0, 64, 48})) << "the camera's pixel rect";
}

TEST_F(RenderManagerTest, TheScreenReachesTheManagerThroughItsHook)
{
    m_Scene.Add();
    // Must come before the call below, which goes through the hook this installs.
    InstallRenderManagerServices();
    GetNeighbourServices().setWindowRect(0.0f, 0.0f, 20.0f, 10.0f);
    EXPECT_EQ(m_Scene.Manager().GetWindowRect(), Rectf(0.0f, 0.0f, 20.0f, 10.0f));
    // Takes the hook out again for the tests that follow. EXPECT_EQ does not leave the test when
    // it fails, so this line is reached either way.
    ResetNeighbourServices();
}

TEST_F(RenderManagerTest, CustomRenderObjectsKeepQueueOrderAndEqualQueuesTheirInsertionOrder)
{
    // Only the addresses matter here: the test looks at the order of the entries and renders none
    // of them.
    struct Stub : Renderable
    {
        void RenderRenderable() override {}
    };
    Stub objects[5];
    RenderManager& manager = m_Scene.Manager();
    manager.AddCustomRenderObject(3000, &objects[0]);
    manager.AddCustomRenderObject(2000, &objects[1]);
    manager.AddCustomRenderObject(3000, &objects[2]);
    manager.AddCustomRenderObject(1000, &objects[3]);
    manager.AddCustomRenderObject(2000, &objects[4]);
    // The same object a second time, under another queue. The entries are now 1000: [3]; 2000:
    // [1], [4]; 3000: [0], [2]; 4000: [1].
    manager.AddCustomRenderObject(4000, &objects[1]);

    std::vector<Renderable*> order;
    for (const RenderManager::CustomRenderObject& entry : manager.GetCustomRenderObjects())
        order.push_back(entry.object);
    EXPECT_EQ(order,
              (std::vector<Renderable*>{&objects[3], &objects[1], &objects[4], &objects[0], &objects[2], &objects[1]}));

    // Takes out both entries of the object, at 2000 and at 4000, and leaves the others in their
    // order.
    manager.RemoveCustomRenderObject(&objects[1]);
    order.clear();
    for (const RenderManager::CustomRenderObject& entry : manager.GetCustomRenderObjects())
        order.push_back(entry.object);
    EXPECT_EQ(order, (std::vector<Renderable*>{&objects[3], &objects[4], &objects[0], &objects[2]}))
        << "every entry goes";
}

TEST_F(RenderManagerTest, TheWalkOverAllCamerasSkipsOneDestroyedDuringThePass)
{
    Camera& first = m_Scene.Add(0.0f);
    Camera* destroyed = &m_Scene.Add(1.0f);
    Camera& last = m_Scene.Add(2.0f);
    std::vector<const Camera*> walked;
    size_t listedDuringPass = 0;
    s_Messages.onMessage = [&](Camera& camera, const std::string& message)
    {
        // Acts once, after the first camera has rendered and before the walk comes to the one that
        // gets destroyed.
        if (&camera != &first || message != kPostRenderName)
            return;
        // Its removal waits for the end of the pass, so its ID is still listed here.
        DestroyObjectOrComponent(destroyed);
        listedDuringPass = m_Scene.Manager().GetOnscreenCameras().size();
        m_Scene.Manager().ForEachCamera([&](Camera& each) { walked.push_back(&each); });
    };
    m_Scene.Manager().RenderCameras();
    s_Messages.onMessage = nullptr;
    // Three listed IDs but two walked cameras: the destroyed one was still in the list and was
    // skipped because its ID no longer resolved.
    EXPECT_EQ(listedDuringPass, 3u);
    EXPECT_EQ(walked, (std::vector<const Camera*>{&first, &last}));
}

// Cameras culling the scene's renderers: frustum planes, masks and layer distances, slots and the visibility
// messages.

#include "Runtime/Camera/Culler.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/PVSTestSupport.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/Input/TimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
    // A class with no code of its own: its stand-in on a renderer's game object records the messages.
    constexpr int32_t kListenerClassID = 182;

    // The registered handlers capture nothing, so they reach the recorded messages and the current
    // test's hook through these function-local statics.
    std::vector<std::string>& Heard()
    {
        static std::vector<std::string> s_Heard;
        return s_Heard;
    }
    std::function<void()>& OnWillRender()
    {
        static std::function<void()> s_OnWillRender;
        return s_OnWillRender;
    }

    // Entries read "message:object name", which lets a test compare both the order and the
    // receivers in one list.
    void Record(const char* what, Fenra::Component* receiver)
    {
        Heard().push_back(std::string(what) + ":" + receiver->GetGameObject()->GetName());
    }

    /// A scene with renderers, a camera at the origin looking along +z, and a listener on each renderer.
    class CullerTest : public ::testing::Test
    {
    protected:
        CullerTest()
        {
            // The message tables are shared by the process, so they are built once, by the first
            // test that runs, and not per fixture.
            static const bool s_Handlers = []
            {
                MessageHandler::RegisterMessageHandler(
                    kListenerClassID, kBecameVisible,
                    [](Fenra::Component* c, int32_t, MessageData&) { Record("visible", c); }, 0);
                MessageHandler::RegisterMessageHandler(
                    kListenerClassID, kBecameInvisible,
                    [](Fenra::Component* c, int32_t, MessageData&) { Record("invisible", c); }, 0);
                MessageHandler::RegisterMessageHandler(
                    kListenerClassID, kOnWillRenderObject,
                    [](Fenra::Component* c, int32_t, MessageData&)
                    {
                        Record("willRender", c);
                        // The first call returns the stored hook and the second runs it; calling
                        // an empty std::function would throw, hence the test.
                        if (OnWillRender())
                            OnWillRender()();
                    },
                    0);
                // Building the tables uses up what was registered: the renderers' handlers go in again.
                MeshFilter::RegisterMessages();
                Renderer::RegisterMessages();
                MeshRenderer::RegisterMessages();
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Handlers;
            // The static list outlives each fixture, so messages of an earlier test are dropped
            // here.
            Heard().clear();
            OnWillRender() = nullptr;
            // Members are constructed before this body runs, so the scene and the cameras already
            // exist when the culling functions are installed.
            InstallSceneCulling();
        }
        // Hooks capture a test's locals by reference, so none may stay behind once the test has
        // ended.
        ~CullerTest() override { OnWillRender() = nullptr; }

        /// A unit cube renderer at the position, on the layer, named for the messages.
        MeshRenderer& AddCube(const char* name, const Vector3f& position, uint32_t layer = 0)
        {
            MeshRenderer& renderer = m_Renderers.AddRenderer(Cube(), position);
            Fenra::GameObject& gameObject = *renderer.GetGameObject();
            gameObject.SetName(name);
            gameObject.SetLayer(layer);
            auto* listener = ObjectTest::CreateRecordingStandIn(kListenerClassID);
            listener->supportedMessages = 16; // wants "OnWillRenderObject"
            gameObject.AddComponentInternal(listener);
            // Brings the new renderer up to date before the next cull; Frame makes no such call of
            // its own.
            Renderer::UpdateAllDirtyRenderers();
            return renderer;
        }

        Mesh* Cube()
        {
            // Created on first use and then shared by all cubes of the test.
            if (m_Cube == nullptr)
            {
                m_Cube = m_Renderers.NewMesh();
                const Vector3f corners[2] = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
                // Two opposite corners are enough for bounds of -0.5 to 0.5. The triangle repeats
                // a corner and has no area, which does not matter to a cull by bounds.
                const uint32_t indices[3] = {0, 1, 0};
                m_Cube->SetVertices(corners, 2);
                m_Cube->SetIndices(indices, 3, 0, false);
            }
            return m_Cube;
        }

        /// One frame of the player: unseen slots go, then the cameras cull and render.
        void Frame()
        {
            // Runs before the count goes up, so it asks which slots the previous frame's cameras
            // did not see. After the increment it would ask about a frame no camera has culled
            // yet. The mask keeps the low 16 bits, the form in which the culler gets its frame
            // number.
            ReleaseInvisibleSlots(m_Time->GetCullFrameCount() & 0xFFFF);
            m_Time->IncreaseCullFrameCount();
            m_Cameras.Manager().RenderCameras();
        }

        // Follows each slot back to its renderer's game object and keeps the order of the visible
        // list, so comparisons with it are order-sensitive unless the test sorts.
        std::vector<std::string> VisibleNames(const Camera& camera)
        {
            std::vector<std::string> names;
            for (const SceneSlot* slot : camera.GetVisibleRenderers())
                names.push_back(dynamic_cast<Renderer*>(slot->owner->m_Renderer)->GetGameObject()->GetName());
            return names;
        }

        // Members are built in this order and destroyed in reverse: the scene fixture comes first
        // and outlasts the cameras.
        RendererTestSupport::SceneFixture m_Renderers;
        CameraTest::Cameras m_Cameras{Rectf(0.0f, 0.0f, 64.0f, 64.0f)};
        TimeManager* m_Time = CreateTime();
        Mesh* m_Cube = nullptr;

    private:
        TimeManager* CreateTime()
        {
            // Registered as the process's time manager as well as kept in m_Time, so the cameras
            // and Frame work with the same frame count.
            auto* time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, time);
            return time;
        }
    };
} // namespace

TEST(FrustumPlanes, TheDefaultCameraHasItsNearAndFarPlanesWhereItsClipPlanesAre)
{
    CameraTest::Cameras scene(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    Camera& camera = scene.AddWithTransform();
    Plane planes[FrustumPlane::kCount];
    ExtractFrustumPlanes(camera.GetWorldToClipMatrix(), planes);

    const Plane& nearPlane = planes[FrustumPlane::kNear];
    const Plane& farPlane = planes[FrustumPlane::kFar];
    // The inward near plane is z - 0.3 >= 0, so c is 1 and d is -0.3; the far plane is 1000 - z >=
    // 0, so c is -1 and d is 1000.
    EXPECT_NEAR(nearPlane.c, 1.0f, 0.005f);
    EXPECT_NEAR(nearPlane.d, -0.3f, 0.3f * 0.005f);
    EXPECT_NEAR(farPlane.c, -1.0f, 0.005f);
    EXPECT_NEAR(farPlane.d, 1000.0f, 1000.0f * 0.005f);
    // The side planes of a square 60-degree frustum lean 30 degrees out from the view axis, in this order.
    const float s = 0.5f;       // sin 30
    const float c = 0.8660254f; // cos 30
    // Left, right, bottom, top, matching the plane indices. The left edge of the view runs along
    // (-0.5, 0, 0.866), and its dot product with (0.866, 0, 0.5) is 0, as it must be for a
    // direction lying in the plane.
    const Vector3f sides[4] = {{c, 0.0f, s}, {-c, 0.0f, s}, {0.0f, c, s}, {0.0f, -c, s}};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(planes[i].a, sides[i].x, 1e-4f) << i;
        EXPECT_NEAR(planes[i].b, sides[i].y, 1e-4f) << i;
        EXPECT_NEAR(planes[i].c, sides[i].z, 1e-4f) << i;
        // The side planes pass through the camera, which stands at the origin, so their distance
        // is 0.
        EXPECT_NEAR(planes[i].d, 0.0f, 1e-4f) << i;
    }
}

TEST_F(CullerTest, TheCameraSeesWhatIsInItsFrustumAndOnItsLayers)
{
    AddCube("ahead", Vector3f(0.0f, 0.0f, 10.0f));
    AddCube("behind", Vector3f(0.0f, 0.0f, -10.0f));
    // The cube reaches from 1009.5 to 1010.5, wholly past the far plane at 1000.
    AddCube("beyondFar", Vector3f(0.0f, 0.0f, 1010.0f));
    AddCube("layer3", Vector3f(0.0f, 0.0f, 20.0f), 3);
    Camera& camera = m_Cameras.AddWithTransform();

    Frame();
    EXPECT_EQ(VisibleNames(camera), (std::vector<std::string>{"ahead", "layer3"}));

    // Clears only bit 3, so the cube on layer 3 drops out while the one on layer 0 stays.
    camera.SetCullingMask(~(1u << 3));
    Frame();
    EXPECT_EQ(VisibleNames(camera), (std::vector<std::string>{"ahead"}));
}

TEST_F(CullerTest, MaskZeroSeesNothingAndSendsNoWillRender)
{
    AddCube("ahead", Vector3f(0.0f, 0.0f, 10.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    // With an empty mask the culler skips the scene walk, so nothing is queued for a will-render
    // message either.
    camera.SetCullingMask(0);
    Frame();
    EXPECT_TRUE(camera.GetVisibleRenderers().empty());
    EXPECT_TRUE(Heard().empty());
}

TEST_F(CullerTest, ALayerCullDistanceDropsThatLayerBeyondIt)
{
    AddCube("near5", Vector3f(0.0f, 0.0f, 40.0f), 5);
    AddCube("far5", Vector3f(0.0f, 0.0f, 60.0f), 5);
    AddCube("far0", Vector3f(0.0f, 0.0f, 900.0f), 0);
    Camera& camera = m_Cameras.AddWithTransform();
    float distances[kCullingLayerCount] = {};
    // Only layer 5 is shortened; the entries left at 0 keep the camera's far plane. The cube at 40
    // is within 50, the one at 60 is not, and the one at 900 on layer 0 is still inside 1000.
    distances[5] = 50.0f;
    camera.SetLayerCullDistances(distances);
    Frame();
    EXPECT_EQ(VisibleNames(camera), (std::vector<std::string>{"near5", "far0"}));
}

TEST_F(CullerTest, TwoCamerasMakeOneBecameVisibleAndTwoWillRenders)
{
    AddCube("cube", Vector3f(0.0f, 0.0f, 10.0f));
    m_Cameras.AddWithTransform(0.0f);
    m_Cameras.AddWithTransform(1.0f);
    Frame();
    // The cube becomes visible once, in the first camera's scene walk, and both cameras share its
    // one slot. Will-render comes once per camera, as each cull sends its own queue.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"visible:cube", "willRender:cube", "willRender:cube"}));
    EXPECT_EQ(GetSceneSlotsInUse(), 1);
}

TEST_F(CullerTest, BecameInvisibleComesAtTheStartOfTheNextFrame)
{
    MeshRenderer& cube = AddCube("cube", Vector3f(0.0f, 0.0f, 10.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    Frame();
    camera.SetCullingMask(0);
    Heard().clear();
    // The release step at the start of this frame looks at the frame before, in which the cube was
    // still seen, so the slot survives until the next one.
    Frame();
    EXPECT_TRUE(Heard().empty()) << "the frame in which no camera saw it says nothing";
    EXPECT_TRUE(cube.IsVisible());
    Frame();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"invisible:cube"}));
    EXPECT_FALSE(cube.IsVisible());
}

TEST_F(CullerTest, InASteadyViewNoSlotGoesAndOneLeavingTheViewStillDoes)
{
    MeshRenderer& first = AddCube("first", Vector3f(0.0f, 0.0f, 10.0f));
    MeshRenderer& second = AddCube("second", Vector3f(1.0f, 0.0f, 10.0f));
    m_Cameras.AddWithTransform();
    // Lets the first frame's became-visible messages pass, so the frame after the clear shows the
    // steady state alone.
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    Heard().clear();
    Frame();
    EXPECT_EQ(Heard(), (std::vector<std::string>{"willRender:first", "willRender:second"}));
    EXPECT_EQ(GetSceneSlotsInUse(), 2);
    second.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    Renderer::UpdateAllDirtyRenderers();
    // In this frame the moved cube is missing from the cull for the first time; its slot is
    // released only at the start of the frame after.
    Frame();
    Heard().clear();
    Frame();
    // Invisible comes first because slots are released before the cameras cull.
    EXPECT_EQ(Heard(), (std::vector<std::string>{"invisible:second", "willRender:first"}));
    EXPECT_TRUE(first.IsVisible());
    EXPECT_FALSE(second.IsVisible());
}

TEST_F(CullerTest, ARendererRemovedWhileVisibleHearsNothing)
{
    MeshRenderer& cube = AddCube("cube", Vector3f(0.0f, 0.0f, 10.0f));
    m_Cameras.AddWithTransform();
    Frame();
    const int slots = GetSceneSlotsInUse();
    Heard().clear();
    // Disabling takes the renderer out of the scene and returns its slot at once, so no later
    // release step finds a slot to report as invisible.
    cube.SetEnabled(false);
    EXPECT_EQ(GetSceneSlotsInUse(), slots - 1) << "its slot went back to the pool";
    Frame();
    Frame();
    EXPECT_TRUE(Heard().empty());
}

TEST_F(CullerTest, ACullInsideTheSameCamerasCullIsRefused)
{
    AddCube("cube", Vector3f(0.0f, 0.0f, 10.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    int innerCulls = 0;
    // The hook runs while the outer cull is still sending its messages, when the culler is still
    // marked as busy.
    OnWillRender() = [&]
    {
        ++innerCulls;
        camera.Cull();
    };
    ObjectTest::LogRecorder log;
    Frame();
    // The refused cull sends no messages, so the hook is not entered a second time.
    EXPECT_EQ(innerCulls, 1);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Recursive culling with the same camera is not possible");
}

TEST_F(CullerTest, AFlushWhileRenderingIsReportedAndStillFlushes)
{
    AddCube("cube", Vector3f(0.0f, 0.0f, 10.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    Frame();
    ASSERT_EQ(camera.GetVisibleRenderers().size(), 1u);

    ObjectTest::LogRecorder log;
    // Stands in for a render in progress: the frame has finished, so the depth would otherwise be
    // 0 and the flush would go unreported.
    BeginRenderingDepth();
    FlushAllCullers();
    // Lowered before the first assertion, since a failing ASSERT returns from the test and would
    // leave the depth raised for later ones.
    EndRenderingDepth();
    const std::string message =
        "Flushing Culler but we havent completed rendering. Are you setting material.shader inside of a Render call?";
    ASSERT_EQ(log.Entries().size(), 2u) << "once for the flush, once for the camera's non-empty list";
    EXPECT_EQ(log.Entries()[0].message, message);
    EXPECT_EQ(log.Entries()[1].message, message);
    EXPECT_TRUE(camera.GetVisibleRenderers().empty());
    EXPECT_EQ(GetSceneSlotsInUse(), 0);
    // Releasing all slots tells the renderers, so the last message recorded comes from the flush
    // and not from a frame.
    EXPECT_EQ(Heard().back(), "invisible:cube");
}

TEST_F(CullerTest, TerrainCullingGetsTheCameraMaskWhenDefined)
{
    // Static, so the lambda can write to it without a capture.
    static uint32_t s_Mask = 0;
    GetCameraRenderServices().cullAllTerrains = [](uint32_t mask) { s_Mask = mask; };
    Camera& camera = m_Cameras.AddWithTransform();
    camera.SetCullingMask(0x5u);
    Frame();
    // Removed before the check, so the process-wide hook does not reach into other tests.
    GetCameraRenderServices().cullAllTerrains = nullptr;
    EXPECT_EQ(s_Mask, 0x5u);
}

namespace
{
    // Keeps each visibility change in the order it arrives, so repeated or missing calls show up
    // in the list.
    class BoxAnimation : public BoundsCulledAnimation
    {
    public:
        explicit BoxAnimation(const Vector3f& center, int layer = 0) : m_Box(center, Vector3f(1, 1, 1)), m_Layer(layer)
        {
        }
        AABB GetCullingBounds() override { return m_Box; }
        int GetCullingLayer() const override { return m_Layer; }
        void SetVisibleByCulling(bool visible) override { changes.push_back(visible); }

        std::vector<bool> changes;

    private:
        AABB m_Box;
        int m_Layer;
    };
} // namespace

TEST_F(CullerTest, AnAnimationCulledByBoundsTurnsOnWhenSeenAndOffTheFrameAfterItIsNot)
{
    BoxAnimation ahead(Vector3f(0.0f, 0.0f, 10.0f));
    BoxAnimation behind(Vector3f(0.0f, 0.0f, -10.0f));
    BoxAnimation otherLayer(Vector3f(0.0f, 0.0f, 10.0f), 4);
    for (BoxAnimation* animation : {&ahead, &behind, &otherLayer})
        m_Renderers.Scene().AddBoundsCulledAnimation(*animation);
    Camera& camera = m_Cameras.AddWithTransform(0.0f);
    camera.SetCullingMask(~(1u << 4));
    m_Cameras.AddWithTransform(1.0f).SetCullingMask(~(1u << 4));

    // The start of every frame switches off what the previous frame did not see.
    Frame();
    // The false comes from the start of the frame, before any cull; the true comes from the first
    // camera that sees the box.
    EXPECT_EQ(ahead.changes, (std::vector<bool>{false, true})) << "on once, though two cameras saw it";
    EXPECT_EQ(behind.changes, (std::vector<bool>{false}));
    EXPECT_EQ(otherLayer.changes, (std::vector<bool>{false})) << "a layer outside the masks is never seen";

    camera.SetCullingMask(0);
    ResolveCameraInstanceID(m_Cameras.Manager().GetOnscreenCameras()[1])->SetCullingMask(0);
    // The first of these frames still counts the boxes seen before the masks were cleared, so the
    // one ahead goes off only in the second. The one behind gets another false in each.
    Frame();
    Frame();
    EXPECT_EQ(ahead.changes, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(behind.changes, (std::vector<bool>{false, false, false}));
    // The scene was handed these locals by reference, so they are taken out before they go out of
    // scope.
    m_Renderers.Scene().RemoveBoundsCulledAnimation(ahead);
    m_Renderers.Scene().RemoveBoundsCulledAnimation(behind);
    m_Renderers.Scene().RemoveBoundsCulledAnimation(otherLayer);
}

TEST_F(CullerTest, ARendererRemovedDuringTheCullLeavesNoSlotInTheVisibleList)
{
    MeshRenderer& first = AddCube("first", Vector3f(0.0f, 0.0f, 10.0f));
    AddCube("second", Vector3f(0.0f, 0.0f, 12.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    bool removed = false;
    OnWillRender() = [&]
    {
        // The hook also runs for the second cube, and the flag limits the removal to the first
        // message.
        if (!removed)
        {
            removed = true;
            first.SetEnabled(false);
        }
    };
    Frame();
    // The first cube was already in the visible list when its handler disabled it, so its slot has
    // to be taken out again in the middle of the message loop.
    EXPECT_EQ(VisibleNames(camera), (std::vector<std::string>{"second"}));
    // The second cube still gets its message, because the forgotten entry in the queue is set to
    // null and not erased, which leaves the loop's index right.
    EXPECT_EQ(Heard(),
              (std::vector<std::string>{"visible:first", "visible:second", "willRender:first", "willRender:second"}));
}

TEST_F(CullerTest, StoredVisibilityCullsWhatTheCameraCellCannotSee)
{
    // Two rooms either side of x = 0: from cell 0 (x <= 0) only static object 0 and the region x <= 0 are seen.
    MeshRenderer& seen = AddCube("Seen", Vector3f(-1.0f, 0.0f, 5.0f));
    MeshRenderer& hidden = AddCube("Hidden", Vector3f(1.0f, 0.0f, 5.0f));
    AddCube("Moving", Vector3f(1.5f, 0.0f, 6.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    Transform& eye = *camera.GetGameObject()->GetComponent<Transform>();
    // The position in the renderer list is the static object's number in the data: "Seen" is
    // object 0 and "Hidden" object 1. "Moving" is not listed and is tested by the region its box
    // lies in.
    m_Renderers.Scene().SetPVSData(PVSTest::Encode(PVSTest::TwoRooms()),
                                   {PPtr<Renderer>(&seen), PPtr<Renderer>(&hidden)});
    m_Renderers.Scene().AfterLoad(AfterLoadMode::LoadedOnMainThread);

    struct Case
    {
        const char* where;
        float x;
        bool usePVS;
        std::vector<std::string> visible;
    };
    // All three cubes are inside the frustum from both positions, so a missing name comes from the
    // stored visibility. The last case uses the first one's position again, so the two differ only
    // in whether that data is used.
    const Case cases[] = {
        {"in the room that sees one object", -0.5f, true, {"Seen"}},
        {"in the room that sees both", 0.5f, true, {"Hidden", "Moving", "Seen"}},
        {"outside every cell", -0.5f, false, {"Hidden", "Moving", "Seen"}},
    };
    for (const Case& c : cases)
    {
        eye.SetPosition(Vector3f(c.x, 0.0f, 0.0f));
        Frame();
        // Culls again after the frame, this time without the stored visibility, and replaces the
        // frame's result.
        if (!c.usePVS)
            camera.CustomCull(camera.GetPosition(), nullptr, false, false);
        std::vector<std::string> names = VisibleNames(camera);
        // Sorted, so the result does not depend on the order in which static and dynamic renderers
        // are walked.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.visible) << c.where;
    }
    EXPECT_EQ(m_Renderers.Scene().GetStaticRenderers().size(), 2u);
    EXPECT_EQ(m_Renderers.Scene().GetDynamicRenderers().size(), 1u);
}

TEST_F(CullerTest, DamagedVisibilityDataIsReportedAndTheLevelIsCulledByBoundsAlone)
{
    MeshRenderer& seen = AddCube("Seen", Vector3f(-1.0f, 0.0f, 5.0f));
    MeshRenderer& hidden = AddCube("Hidden", Vector3f(1.0f, 0.0f, 5.0f));
    Camera& camera = m_Cameras.AddWithTransform();
    // In this room intact data would hide the second cube, so seeing both shows that the data is
    // not used.
    camera.GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(-0.5f, 0.0f, 0.0f));
    std::vector<uint8_t> bytes = PVSTest::Encode(PVSTest::TwoRooms());
    // Cuts off the last six bytes, which leaves the trees at the end incomplete.
    bytes.resize(bytes.size() - 6);
    m_Renderers.Scene().SetPVSData(bytes, {PPtr<Renderer>(&seen), PPtr<Renderer>(&hidden)});
    // Starts recording after the data is handed over, so the single entry counted below was logged
    // by AfterLoad.
    ObjectTest::LogRecorder log;
    m_Renderers.Scene().AfterLoad(AfterLoadMode::LoadedOnMainThread);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The level's visibility data is damaged (its view-cell or target tree is "
                                        "damaged); its renderers are culled by their bounds alone.");
    EXPECT_EQ(m_Renderers.Scene().GetPVS(), nullptr);
    Frame();
    std::vector<std::string> names = VisibleNames(camera);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Hidden", "Seen"}));
}

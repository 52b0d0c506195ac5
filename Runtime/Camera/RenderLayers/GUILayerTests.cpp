// The GUI layer's element registry, draw order and hit test, with elements whose rectangles the tests set.

#include "Runtime/Camera/RenderLayers/GUILayer.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/RenderLayers/GUIElementTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    using GUIElementTest::DrawOrder;
    using GUIElementTest::RecordingElement;

    // One camera with a GUI layer on its game object. The registry and the recorded draw order are
    // shared by the whole process, so the constructor and destructor bring them back to a known
    // state between tests.
    class GUILayerTest : public ::testing::Test
    {
    protected:
        GUILayerTest() : cameras(Rectf(0.0f, 0.0f, 480.0f, 320.0f))
        {
            camera = &cameras.AddWithTransform();
            layer = ObjectTest::Create<GUILayer>(GUILayer::kClassID);
            camera->GetGameObject()->AddComponentInternal(layer);
            // Whatever earlier tests left queued goes now.
            GetGUIElementRegistry().ApplyChanges();
            DrawOrder().clear();
        }
        ~GUILayerTest() override
        {
            // Newest first. Going by ID lets a game object that the test itself destroyed resolve
            // to null and be skipped.
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            {
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            }
            // Destroying the elements leaves their removals queued; applying them here keeps their
            // IDs out of the next test.
            GetGUIElementRegistry().ApplyChanges();
        }

        /// An active element on a game object of its own at local z, on the layer, covering rect.
        RecordingElement& AddElement(float z, const Rectf& rect, uint32_t gameObjectLayer = 0)
        {
            return GUIElementTest::AddRecordingElement(m_GameObjects, z, rect, gameObjectLayer);
        }

        CameraTest::Cameras cameras;
        Camera* camera = nullptr;
        GUILayer* layer = nullptr;

    private:
        std::vector<int32_t> m_GameObjects;
    };

    // Covers the whole window, so that only z, layer and registration decide a hit.
    const Rectf kWholeWindow(0.0f, 0.0f, 480.0f, 320.0f);
} // namespace

TEST_F(GUILayerTest, TheHigherZIsDrawnLastAndHitAndEqualZHitsTheLowerInstanceID)
{
    // Added front first, so the expected draw order can only come from sorting by z and not from
    // the order of adding.
    RecordingElement& front = AddElement(2.0f, kWholeWindow);
    RecordingElement& back = AddElement(1.0f, kWholeWindow);
    layer->Render();
    EXPECT_EQ(DrawOrder(), (std::vector<int32_t>{back.GetInstanceID(), front.GetInstanceID()}));
    EXPECT_EQ(layer->HitTest(Vector2f(100.0f, 100.0f)), &front);

    RecordingElement& twin = AddElement(2.0f, kWholeWindow);
    // Registers the twin for the hit test. The draw order is not checked again, because elements
    // of equal z may be drawn either way round.
    layer->Render();
    // Run-time instance IDs count down: whichever is lower as a signed number wins.
    RecordingElement& lower = twin.GetInstanceID() < front.GetInstanceID() ? twin : front;
    EXPECT_EQ(layer->HitTest(Vector2f(100.0f, 100.0f)), &lower) << "equal z: the lower instance ID";
}

TEST_F(GUILayerTest, HitsFollowTheRectangleEdgesAndTheCameraViewport)
{
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    RecordingElement& element = AddElement(0.0f, rect);
    // Registers the element; before a render the hit test would not find it at all.
    layer->Render();
    struct Case
    {
        Vector2f point;
        bool hit;
    };
    // The rectangle spans x 100 to 300 and y 50 to 150, with the low edges inside and the high
    // edges outside.
    const Case cases[] = {
        {{100.0f, 50.0f}, true},   // left and bottom edges are inside
        {{299.9f, 149.9f}, true},  // just inside the right and top edges
        {{300.0f, 100.0f}, false}, // the right edge is outside
        {{150.0f, 150.0f}, false}, // the top edge is outside
        {{99.9f, 100.0f}, false},  // left of it
        {{-10.0f, 100.0f}, false}, // left of the viewport
        {{150.0f, 320.0f}, false}, // above the viewport
    };
    for (const Case& c : cases)
        EXPECT_EQ(layer->HitTest(c.point), c.hit ? &element : nullptr) << c.point.x << ", " << c.point.y;
}

TEST_F(GUILayerTest, APointOutsideTheCameraViewportHitsNothingWhereTheRectangleReachesBeyondIt)
{
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    RecordingElement& element = AddElement(0.0f, Rectf(0.0f, 0.0f, 1000.0f, 1000.0f));
    layer->Render();
    // The viewport is 240 pixels wide, so x 100 is inside it, while x 300 is fraction 1.25 and is
    // refused before any element is asked, although the rectangle reaches to 1000.
    EXPECT_EQ(layer->HitTest(Vector2f(100.0f, 100.0f)), &element);
    EXPECT_EQ(layer->HitTest(Vector2f(300.0f, 100.0f)), nullptr) << "right of the camera's half of the window";
}

TEST_F(GUILayerTest, LayerTwoIsDrawnButNeverHitAndLayersOutsideTheMaskAreNeither)
{
    // The two elements with the higher z must both be passed over: the one at 6 because the mask
    // hides layer 9, the one at 5 because layer 2 takes no hits. That leaves the one at 1.
    RecordingElement& ignoreRaycast = AddElement(5.0f, kWholeWindow, 2);
    RecordingElement& culled = AddElement(6.0f, kWholeWindow, 9);
    RecordingElement& plain = AddElement(1.0f, kWholeWindow, 0);
    camera->SetCullingMask(~(1u << 9));
    layer->Render();
    EXPECT_EQ(DrawOrder(), (std::vector<int32_t>{plain.GetInstanceID(), ignoreRaycast.GetInstanceID()}));
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), &plain);

    camera->SetCullingMask(~0u);
    DrawOrder().clear();
    layer->Render();
    EXPECT_EQ(DrawOrder().size(), 3u);
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), &culled) << "in the mask again, the highest z";
}

TEST_F(GUILayerTest, EnablingTakesEffectAtTheNextRenderAndAQuickToggleStaysRegistered)
{
    RecordingElement& element = AddElement(0.0f, kWholeWindow);
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), nullptr) << "queued, not registered";
    layer->Render();
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), &element);

    // Off and on with no render between: whatever this queues must settle to one registration at
    // the next render.
    element.SetEnabled(false);
    element.SetEnabled(true);
    layer->Render();
    EXPECT_EQ(GetGUIElementRegistry().GetElements().count(element.GetInstanceID()), 1u);
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), &element);

    element.SetEnabled(false);
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), &element) << "still registered until the next render";
    DrawOrder().clear();
    layer->Render();
    EXPECT_TRUE(DrawOrder().empty());
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), nullptr);
}

TEST_F(GUILayerTest, AnElementDestroyedWhileRegisteredIsSkippedByDrawingAndHitTesting)
{
    RecordingElement& kept = AddElement(0.0f, kWholeWindow);
    RecordingElement& doomed = AddElement(1.0f, kWholeWindow);
    layer->Render();
    // Copied now, because the reference dangles once the game object is destroyed.
    const int32_t doomedID = doomed.GetInstanceID();
    // Its removal queued and then a stale add behind it: the ID stays in the set without an object.
    DestroyGameObjectHierarchy(*doomed.GetGameObject());
    GetGUIElementRegistry().QueueAdd(doomedID);
    DrawOrder().clear();
    layer->Render();
    // Checks the premise: had the ID left the set, the expectations below would pass without an ID
    // that resolves to nothing.
    ASSERT_EQ(GetGUIElementRegistry().GetElements().count(doomedID), 1u);
    EXPECT_EQ(DrawOrder(), (std::vector<int32_t>{kept.GetInstanceID()}));
    EXPECT_EQ(layer->HitTest(Vector2f(10.0f, 10.0f)), &kept);
    // No live element is left to withdraw this ID, so the test queues its removal and the
    // fixture's destructor applies it.
    GetGUIElementRegistry().QueueRemove(doomedID);
}

TEST_F(GUILayerTest, TheCameraDrawsItsEnabledLayerOnly)
{
    AddElement(0.0f, kWholeWindow);
    // Goes through Render, which registers the new element before drawing, so the first call
    // already records it.
    RenderCameraGUILayer(*camera);
    EXPECT_EQ(DrawOrder().size(), 1u);
    layer->SetEnabled(false);
    RenderCameraGUILayer(*camera);
    // The order is not cleared between the calls, so a size still at 1 means that the second call
    // added nothing.
    EXPECT_EQ(DrawOrder().size(), 1u) << "a disabled layer draws nothing";
}

// The GUI clip stack: entries cut to their parents, the event in local coordinates, unbalanced passes, the GUI
// matrix and the clip texture matrix. Events other than repaints never reach the device, so these run without one.

#include "Runtime/GUI/GUIClip.h"

#include "Runtime/GUI/InputEvent.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
    // The default type of these tests: it needs no device, as a repaint would, and its delta is
    // converted to local coordinates, unlike that of a scroll wheel.
    constexpr int32_t kMouseMove = InputEventType::MouseMove;

    // Each test gets a new clip state, so a GUI scroll or matrix set by one test cannot reach the
    // next, although the scroll outlives a pass.
    class GUIClipTest : public ::testing::Test
    {
    protected:
        void SetUp() override { GUIClip::InitializeGUIClip(); }
        void TearDown() override { GUIClip::CleanupGUIClip(); }

        // The position is in absolute coordinates, as Begin expects it; from then on the stack
        // overwrites it with local ones. The event's own type stays a mouse move even where a test
        // passes another type to the stack, because the argument decides.
        InputEvent EventAt(float x, float y, float dx = 0.0f, float dy = 0.0f)
        {
            InputEvent event;
            event.type = kMouseMove;
            event.mousePosition = Vector2f(x, y);
            event.delta = Vector2f(dx, dy);
            return event;
        }

        /// Begin and one group at (100, 100) of 200 x 200.
        void BeginWithGroup(InputEvent& event, int32_t type = kMouseMove)
        {
            // Leaves two entries, the root and the group. The root's scroll cancels its far-off
            // corner, so the group also lies at (100, 100) in absolute coordinates and ends at
            // (300, 300).
            GUIClip::Begin(event, type);
            GUIClip::Push(event, type, Rectf(100, 100, 200, 200), Vector2f(0, 0), Vector2f(0, 0), false);
        }

        ScopedLogRecorder m_Log;
    };

    void ExpectRect(const Rectf& actual, const Rectf& expected, const char* what)
    {
        EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
        EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
        EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
        EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
    }
} // namespace

TEST_F(GUIClipTest, PushingOntoAnEmptyStackIsRefused)
{
    InputEvent event = EventAt(10, 10);
    GUIClip::Push(event, kMouseMove, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
    EXPECT_EQ(GUIClip::GetEntryCount(), 0u);
    EXPECT_EQ(m_Log.Messages(LogType::Error), std::vector<std::string>{"GUIClip pushing empty stack not allowed."});
    // Only the end of the path is compared, so the directory of the build does not matter. The
    // recorded name has no file extension.
    const std::string file = m_Log.Entries()[0].file;
    EXPECT_EQ(file.substr(file.size() - std::string("Runtime/GUI/GUIClip").size()), "Runtime/GUI/GUIClip");
}

TEST_F(GUIClipTest, ACutOnTheLeftAndTopIsAbsorbedByTheScrollOffset)
{
    // The child spans 70 to 120 across and 80 to 130 down. Cut at the group's corner (100, 100),
    // it keeps 20 x 30, and its scroll offset becomes (-30, -20) so that its contents do not
    // shift.
    InputEvent event = EventAt(150, 160);
    BeginWithGroup(event);
    // Starts 30 left of and 20 above the group's corner.
    GUIClip::Push(event, kMouseMove, Rectf(-30, -20, 50, 50), Vector2f(0, 0), Vector2f(0, 0), false);

    ExpectRect(GUIClip::GetTopmostRect(), Rectf(100, 100, 20, 30), "the rect starts at the parent's corner");
    // Without the cut the local origin would be at (70, 80): the mouse is still at (80, 80) from it.
    EXPECT_FLOAT_EQ(GUIClip::Clip(Vector2f(150, 160)).x, 80.0f);
    EXPECT_FLOAT_EQ(GUIClip::Clip(Vector2f(150, 160)).y, 80.0f);
    EXPECT_FLOAT_EQ(event.mousePosition.x, 80.0f) << "the event is in the entry's local coordinates";
    EXPECT_FLOAT_EQ(event.mousePosition.y, 80.0f);
    // The cut corner seen from the origin at (70, 80): 100 - 70 = 30 and 100 - 80 = 20.
    ExpectRect(GUIClip::GetVisibleRect(), Rectf(30, 20, 20, 30), "the visible part in local coordinates");
    EXPECT_TRUE(m_Log.Entries().empty());
}

TEST_F(GUIClipTest, ARectangleWhollyOutsideItsParentHasNoSize)
{
    InputEvent event = EventAt(0, 0);
    BeginWithGroup(event);
    struct Case
    {
        Rectf rect;
        Rectf expected;
    };
    // The group ends at 300. In the first case the rectangle starts at 600, keeps that position
    // and loses only its width, as 150 to 160 lies inside vertically. The last one ends at 20,
    // before the group begins, so its corner moves to (100, 100) and both sides become 0.
    const Case cases[] = {
        {Rectf(500, 50, 10, 10), Rectf(600, 150, 0, 10)},
        {Rectf(50, 500, 10, 10), Rectf(150, 600, 10, 0)},
        {Rectf(-100, -100, 20, 20), Rectf(100, 100, 0, 0)},
    };
    for (const Case& c : cases)
    {
        GUIClip::Push(event, kMouseMove, c.rect, Vector2f(0, 0), Vector2f(0, 0), false);
        ExpectRect(GUIClip::GetTopmostRect(), c.expected, "never of negative size");
        EXPECT_FALSE(GUIClip::GetEnabled()) << "the mouse is not inside an empty entry";
        // Takes the entry off again, so that every case is cut against the group and not against
        // the empty entry before it.
        GUIClip::Pop(event, kMouseMove);
    }
}

// Begin puts the root on the stack and End takes it off; Pop works only on entries above it.
TEST_F(GUIClipTest, PoppingTheRootIsRefused)
{
    InputEvent event = EventAt(0, 0);
    GUIClip::Begin(event, kMouseMove);
    GUIClip::Pop(event, kMouseMove);
    EXPECT_EQ(GUIClip::GetEntryCount(), 1u) << "the root stays";
    EXPECT_EQ(m_Log.Messages(LogType::Error), std::vector<std::string>{"Invalid GUIClip stack popping"});
}

TEST_F(GUIClipTest, EndRemovesOneEntryAndReportsUnbalancedPasses)
{
    const std::string pushingMore =
        "GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced (type:7)";
    const std::string poppingMore =
        "GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced (type:7)";
    struct Case
    {
        int pushes; // after Begin; -1: no Begin at all
        int32_t type;
        size_t left;
        std::vector<std::string> errors;
    };
    // Begin adds the root, so two pushes make three entries and End leaves two. Used and ignored
    // events get the same treatment of the stack but no message. With no Begin there is nothing to
    // remove, and the count stays 0.
    const Case cases[] = {
        {2, InputEventType::Repaint, 2, {pushingMore}},
        {2, InputEventType::Used, 2, {}},
        {2, InputEventType::Ignore, 2, {}},
        {0, InputEventType::Repaint, 0, {}},
        {-1, InputEventType::Repaint, 0, {poppingMore}},
        {-1, InputEventType::Used, 0, {}},
    };
    for (const Case& c : cases)
    {
        // A recorder for each case, hiding the fixture's, so that messages of earlier cases are
        // not counted.
        ScopedLogRecorder log;
        InputEvent event = EventAt(0, 0);
        // Earlier cases leave entries behind on purpose, and the cases without a Begin need an
        // empty stack.
        GUIClip::EndThroughException();
        if (c.pushes >= 0)
        {
            // Entries are pushed with a mouse event so no device is needed; End reads only the type it is given.
            GUIClip::Begin(event, kMouseMove);
            for (int i = 0; i < c.pushes; ++i)
                GUIClip::Push(event, kMouseMove, Rectf(0, 0, 10, 10), Vector2f(0, 0), Vector2f(0, 0), false);
        }
        GUIClip::End(c.type);
        EXPECT_EQ(GUIClip::GetEntryCount(), c.left) << "pushes " << c.pushes << ", type " << c.type;
        EXPECT_EQ(log.Messages(LogType::Error), c.errors) << "pushes " << c.pushes << ", type " << c.type;
    }
}

TEST_F(GUIClipTest, AScrollWheelKeepsItsDeltaWhileOtherEventsGetItInLocalCoordinates)
{
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 1));
    struct Case
    {
        int32_t type;
        Vector2f delta;
    };
    // The mouse went from (116, 135) to (120, 140). Under the doubled matrix and the group's
    // offset that is (48, 57.5) to (50, 60), a delta of (2, 2.5). A wheel's delta is an amount of
    // scrolling, not a movement between two points, so it stays (4, 5).
    const Case cases[] = {
        {InputEventType::ScrollWheel, Vector2f(4, 5)},
        {kMouseMove, Vector2f(2, 2.5f)},
        {InputEventType::MouseDrag, Vector2f(2, 2.5f)},
    };
    for (const Case& c : cases)
    {
        InputEvent event = EventAt(120, 140, 4, 5);
        GUIClip::Begin(event, c.type);
        GUIClip::SetMatrix(event, c.type, doubled);
        // The third time the event is rewritten in this pass. The delta is still halved only once,
        // because it is worked out from the absolute positions stored at Begin and not from the
        // event's current values.
        GUIClip::Push(event, c.type, Rectf(10, 10, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
        EXPECT_FLOAT_EQ(event.delta.x, c.delta.x) << "type " << c.type;
        EXPECT_FLOAT_EQ(event.delta.y, c.delta.y) << "type " << c.type;
        EXPECT_FLOAT_EQ(event.mousePosition.x, 50.0f) << "120 / 2 - 10";
        GUIClip::EndThroughException();
    }
}

TEST_F(GUIClipTest, AMatrixWithoutInverseIsRefusedAndTheOldOneStays)
{
    InputEvent event = EventAt(100, 60);
    GUIClip::Begin(event, kMouseMove);
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(event, kMouseMove, doubled);
    Matrix4x4f flat;
    // A scale of 0 on z makes the determinant 0, so no inverse exists, although x and y alone
    // could be undone.
    flat.SetScale(Vector3f(3, 3, 0));
    GUIClip::SetMatrix(event, kMouseMove, flat);

    EXPECT_EQ(m_Log.Messages(LogType::Error),
              std::vector<std::string>{"Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be "
                                       "invertible. Did you scale by 0 on Z-axis?"});
    EXPECT_FLOAT_EQ(GUIClip::GetMatrix().Get(0, 0), 2.0f) << "the previous matrix is kept";
    // Clip goes through the inverse, 100 / 2 = 50, and Unclip through the matrix, 30 * 2 = 60.
    // Checking both shows that the refused call changed neither of the pair.
    EXPECT_FLOAT_EQ(GUIClip::Clip(Vector2f(100, 60)).x, 50.0f) << "and still used for hit tests";
    EXPECT_FLOAT_EQ(GUIClip::Unclip(Vector2f(50, 30)).y, 60.0f);
}

TEST_F(GUIClipTest, RectangleConversionsUseDifferentOffsetsAndNoMatrix)
{
    InputEvent event = EventAt(0, 0);
    GUIClip::Begin(event, kMouseMove);
    Matrix4x4f doubled;
    doubled.SetScale(Vector3f(2, 2, 1));
    GUIClip::SetMatrix(event, kMouseMove, doubled);
    // The root's corner is at -10000 and its scroll offset is 10000. Clip subtracts the corner
    // alone, 5 + 10000 = 10005, while Unclip adds corner and scroll, 5 - 10000 + 10000 = 5. With a
    // scroll offset the two are therefore not inverses of each other.
    ExpectRect(GUIClip::Clip(Rectf(5, 6, 7, 8)), Rectf(10005, 10006, 7, 8), "clip moves by the root's corner");
    ExpectRect(GUIClip::Unclip(Rectf(5, 6, 7, 8)), Rectf(5, 6, 7, 8), "unclip cancels the root's scroll");

    GUIClip::EndThroughException();
    ExpectRect(GUIClip::Clip(Rectf(5, 6, 7, 8)), Rectf(), "an empty stack gives zeros");
    EXPECT_FLOAT_EQ(GUIClip::Unclip(Vector2f(3, 4)).x, 0.0f);
    ExpectRect(GUIClip::GetTopmostRect(), Rectf(), "no topmost rect");
}

TEST_F(GUIClipTest, TheAbsoluteGUIScrollMovesTheRootsOrigin)
{
    // Has to come before Begin, which builds the root from it. The local origin moves to (30, 40),
    // so the mouse at (50, 50) reads (20, 10).
    GUIClip::SetAbsoluteGUIScroll(Vector2f(30, 40));
    InputEvent event = EventAt(50, 50);
    GUIClip::Begin(event, kMouseMove);
    EXPECT_FLOAT_EQ(event.mousePosition.x, 20.0f);
    EXPECT_FLOAT_EQ(event.mousePosition.y, 10.0f);
    EXPECT_TRUE(GUIClip::GetEnabled());
    // The root's rectangle itself does not move. Its corner is now 10000 + 30 and 10000 + 40 away
    // from the origin, and the size is unchanged.
    ExpectRect(GUIClip::GetVisibleRect(), Rectf(-10030, -10040, 40000, 40000), "the root's local view");
}

TEST(GUIClipTextureMatrixTest, TheRectangleMapsOntoTheInnerTexels)
{
    // For x the scale is 0.875 / 100 = 0.00875 and the translation 0.0625 - 10 * 0.00875 = -0.025.
    // So 10 gives 0.0625, which is 1/16, and 110 gives 0.9375, which is 15/16. The differing z
    // inputs, 7 and -3, must have no effect.
    const Matrix4x4f m = CalculateGUIClipTextureMatrix(Rectf(10, 20, 100, 50));
    const Vector3f topLeft = m.MultiplyPoint3(Vector3f(10, 20, 7));
    const Vector3f bottomRight = m.MultiplyPoint3(Vector3f(110, 70, -3));
    EXPECT_FLOAT_EQ(topLeft.x, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(topLeft.z, 1.0f) << "the third coordinate is always 1";
    EXPECT_FLOAT_EQ(bottomRight.x, 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(bottomRight.y, 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(bottomRight.z, 1.0f);
}

TEST(GUIClipTextureMatrixTest, AnEmptyRectangleScalesByInfinityWithoutNaN)
{
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case
    {
        Rectf rect;
        float translateX;
        float translateY;
    };
    // The axes are independent: an empty width leaves y at 0.0625 - 10 * 0.875 / 20 = -0.375. Away
    // from 0 the translation is infinite with the sign opposite to the corner's, so 4 gives minus
    // and -2 gives plus infinity.
    const Case cases[] = {
        // At a corner of 0 the translation would be 0 x infinity.
        {Rectf(0, 0, 0, 0), 0.0625f, 0.0625f},
        {Rectf(0, 10, 0, 20), 0.0625f, 0.0625f - 10 * 0.875f / 20},
        {Rectf(5, 0, 10, 0), 0.0625f - 5 * 0.875f / 10, 0.0625f},
        {Rectf(4, -2, 0, 0), -infinity, infinity},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f m = CalculateGUIClipTextureMatrix(c.rect);
        // Infinity equals itself, but NaN equals nothing, so these comparisons also fail on a NaN.
        EXPECT_EQ(m.Get(0, 0), c.rect.width > 0 ? 0.875f / c.rect.width : infinity) << c.rect.x;
        EXPECT_EQ(m.Get(1, 1), c.rect.height > 0 ? 0.875f / c.rect.height : infinity) << c.rect.y;
        EXPECT_FLOAT_EQ(m.Get(0, 3), c.translateX) << c.rect.x << " " << c.rect.width;
        EXPECT_FLOAT_EQ(m.Get(1, 3), c.translateY) << c.rect.y << " " << c.rect.height;
        EXPECT_EQ(m.Get(2, 2), 0.0f);
        EXPECT_EQ(m.Get(2, 3), 1.0f);
    }
}

TEST(GUIClipRectTest, TheLastRectangleIsKept)
{
    // A width of 0 has to come back as 0: the special handling of empty sides belongs to the
    // matrix and must not alter the stored rectangle.
    SetGUIClipRect(Rectf(1, 2, 0, 4));
    EXPECT_EQ(GetGUIClipRect(), Rectf(1, 2, 0, 4));
}

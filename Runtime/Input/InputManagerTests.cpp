/*
 * Drives an InputManager by hand through its key, mouse and joystick setters and checks what the
 * key, button and axis queries answer. Tests that need a manager build their own, so no input
 * carries over from one to the next. Input is set first, ProcessInput then moves the axes, and
 * InputEndFrame closes the frame. Some tests make these calls separately, because presses,
 * releases and mouse movement last only until the frame ends. The transfer tests run on small
 * in-memory readers and writers, so no file is needed to check how axes are stored.
 */
#include "Runtime/Input/InputManager.h"

#include "Runtime/Serialize/FieldListTransferTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
    // These are initialised before main runs, through a call into another source file. That works
    // because StringToKey builds its tables on first use and does not need that file's globals to
    // be constructed already.
    const int32_t kRight = StringToKey("right");
    const int32_t kLeft = StringToKey("left");
    const int32_t kMouse0 = StringToKey("mouse 0");

    // One frame as the player loop runs it: the platform's key changes, the axes, the end of the frame.
    void Frame(InputManager& input, float deltaTime)
    {
        input.ProcessInput(deltaTime);
        input.InputEndFrame();
    }

    // Dead zone 0 and sensitivity 1 hand the stick position on unchanged, so tests can compare
    // exactly: 0.5 reads as 0.5. The row picks the joystick whose positions the axis reads.
    InputAxis JoystickAxis(const char* name, int32_t row)
    {
        InputAxis axis(name);
        axis.m_Type = InputAxisType::JoystickAxis;
        axis.m_JoyNum = row;
        axis.m_Dead = 0.0f;
        axis.m_Sensitivity = 1.0f;
        return axis;
    }

    // Reads stored strings by field name, as a loaded file would hand them over.
    class StoredStringsTransfer
    {
    public:
        std::map<std::string, std::string> stored;
        static constexpr bool IsReading() { return true; }
        void SetVersion(int32_t) {}
        void Align() {}
        template <class T> void Transfer(T& value, const char* name, uint32_t = 0)
        {
            // Fields of other types keep the value they had, and so does a string whose name is
            // not in the map, so a test lists only the names it cares about.
            if constexpr (std::is_same_v<T, std::string>)
            {
                const auto it = stored.find(name);
                if (it != stored.end())
                    value = it->second;
            }
        }
    };

    // Keeps the strings a write hands over, by field name.
    class WrittenStringsTransfer
    {
    public:
        std::map<std::string, std::string> written;
        static constexpr bool IsReading() { return false; }
        void SetVersion(int32_t) {}
        void Align() {}
        template <class T> void Transfer(T& value, const char* name, uint32_t = 0)
        {
            // Decided at compile time: for numbers and flags the assignment is not instantiated,
            // so the map holds strings alone.
            if constexpr (std::is_same_v<T, std::string>)
                written[name] = value;
        }
    };
} // namespace

TEST(InputKeys, PressAndReleaseWithinOneFrameReadsAsHeldPressedAndReleased)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    const int32_t space = StringToKey("space");
    // No frame ends between the two calls. A quick tap must still be visible to code that asks
    // once a frame, so the key counts as held until InputEndFrame even though it is already up.
    input.SetKeyState(space, true);
    input.SetKeyState(space, false);
    EXPECT_TRUE(input.GetKey(space));
    EXPECT_TRUE(input.GetKeyDown(space));
    EXPECT_TRUE(input.GetKeyUp(space));
    EXPECT_TRUE(input.GetAnyKey());
    EXPECT_TRUE(input.GetAnyKeyThisFrame());

    input.InputEndFrame();
    EXPECT_FALSE(input.GetKey(space));
    EXPECT_FALSE(input.GetKeyDown(space));
    EXPECT_FALSE(input.GetKeyUp(space));
    EXPECT_FALSE(input.GetAnyKey());
}

TEST(InputKeys, HeldKeyIsDownOnlyInItsFirstFrame)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // Fire1 answers to the left mouse button because code 323, "mouse 0", is its alternative
    // positive button.
    input.SetKeyState(kMouse0, true);
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    input.InputEndFrame();

    // The same down arrives again in a second frame. Held queries stay true, while the queries for
    // a new press need a change from up to down.
    input.SetKeyState(kMouse0, true);
    EXPECT_TRUE(input.GetMouseButton(0));
    EXPECT_FALSE(input.GetKeyDown(kMouse0)) << "a repeated down of a held key is no new press";
    EXPECT_TRUE(input.GetButton("Fire1"));
    EXPECT_FALSE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetAnyKey());
    EXPECT_FALSE(input.GetAnyKeyThisFrame());

    input.SetKeyState(kMouse0, false);
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    input.InputEndFrame();
    input.SetKeyState(kMouse0, false);
    EXPECT_FALSE(input.GetKeyUp(kMouse0)) << "releasing a released key is no new release";
    EXPECT_FALSE(input.GetButton("Fire1"));
}

TEST(InputKeys, CodesOutsideTheTableAreNeverHeld)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // Valid codes are 0 to 529, so -1 and 530 are the nearest ones outside and 4000 is far beyond.
    // Setting them must leave no trace, not even in GetAnyKey.
    for (int32_t code : {-1, 530, 4000})
    {
        input.SetKeyState(code, true);
        EXPECT_FALSE(input.GetKey(code)) << code;
        EXPECT_FALSE(input.GetKeyDown(code)) << code;
        EXPECT_FALSE(input.GetKeyUp(code)) << code;
    }
    EXPECT_FALSE(input.GetAnyKey());
    input.SetKeyState(KeyCode::Count - 1, true);
    EXPECT_TRUE(input.GetKey(529));
}

TEST(InputAxes, KeyAxisRisesAndFallsAtItsRates)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    input.SetKeyState(kRight, true);
    // Each 0.1 s frame at sensitivity 3 adds 0.3. The fourth step would reach 1.2 and is held at
    // 1, while the raw value is 1 from the first frame.
    const float rising[] = {0.3f, 0.6f, 0.9f, 1.0f, 1.0f};
    for (float expected : rising)
    {
        Frame(input, 0.1f);
        EXPECT_NEAR(input.GetAxis("Horizontal"), expected, 1e-6f);
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    }

    input.SetKeyState(kRight, false);
    // With no key held, gravity 3 takes off 0.3 a frame: 0.7, 0.4, 0.1. The next step would pass 0
    // and reach -0.2, so it stops at 0 instead of swinging to the other side.
    const float falling[] = {0.7f, 0.4f, 0.1f, 0.0f, 0.0f};
    for (float expected : falling)
    {
        Frame(input, 0.1f);
        EXPECT_NEAR(input.GetAxis("Horizontal"), expected, 1e-6f);
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
    }
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f) << "gravity stops exactly at 0";
}

TEST(InputAxes, ReversingDirectionWithAndWithoutSnap)
{
    struct Case
    {
        bool snap;
        float expected[3];
    };
    // From -0.6 with "right" pressed, frames of 0.05 s (sensitivity 3 and gravity 3 each give 0.15 a frame).
    const Case cases[] = {
        {true, {0.0f, 0.15f, 0.3f}},
        {false, {-0.3f, 0.0f, 0.15f}},
    };
    // With snap the old value drops to 0 in the first frame and the rise starts in the second.
    // Without it, gravity and sensitivity both push while the value is negative, so -0.6 moves by
    // 0.3 to -0.3 and then to 0; from there only sensitivity adds, giving 0.15.
    for (const Case& c : cases)
    {
        InputManager input(nullptr, ObjectCreationMode::Normal);
        // Index 0 is the key-driven "Horizontal"; the joystick axis of the same name sits at index
        // 11.
        input.GetAxes()[0].m_Snap = c.snap;
        input.SetKeyState(kLeft, true);
        // One frame of 0.2 s at sensitivity 3 moves the axis by 0.6, which sets up the starting
        // value -0.6.
        Frame(input, 0.2f);
        ASSERT_NEAR(input.GetAxis("Horizontal"), -0.6f, 1e-6f);
        input.SetKeyState(kLeft, false);
        input.SetKeyState(kRight, true);
        for (float expected : c.expected)
        {
            Frame(input, 0.05f);
            EXPECT_NEAR(input.GetAxis("Horizontal"), expected, 1e-6f) << (c.snap ? "snap" : "no snap");
        }
    }
}

TEST(InputAxes, BothDirectionsHeldFreezeTheValue)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    input.SetKeyState(kRight, true);
    Frame(input, 0.1f);
    // Opposite keys cancel, so the raw value is 0. Gravity still does not act as it would with no
    // key held: the 0.3 of the first frame is there after two more.
    input.SetKeyState(kLeft, true);
    Frame(input, 0.1f);
    Frame(input, 0.1f);
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.3f, 1e-6f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST(InputAxes, JoystickDeadZoneAndRange)
{
    struct Case
    {
        float input, expected;
    };
    // Positions inside the dead zone of 0.19 read as 0, and the range beyond it is stretched to
    // start from 0: (0.595 - 0.19) / (1 - 0.19) = 0.405 / 0.81 = 0.5. Larger results are cut off
    // at 1 and -1, as 1.5 and -3 show.
    const Case cases[] = {{0.1f, 0.0f},     {0.19f, 0.0f}, {-0.18f, 0.0f}, {0.595f, 0.5f},
                          {-0.595f, -0.5f}, {1.0f, 1.0f},  {1.5f, 1.0f},   {-3.0f, -1.0f}};
    for (const Case& c : cases)
    {
        InputManager input(nullptr, ObjectCreationMode::Normal);
        input.SetJoystickPosition(0, 0, c.input);
        Frame(input, 0.02f);
        // The key axis of the same name stays at 0, so the joystick axis answers.
        EXPECT_NEAR(input.GetAxis("Horizontal"), c.expected, 1e-6f) << c.input;
    }
}

TEST(InputAxes, DefaultJoystickVerticalIsInverted)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // (0.5 - 0.19) / 0.81 is about 0.383, and the inversion turns its sign round.
    input.SetJoystickPosition(0, 1, 0.5f);
    Frame(input, 0.02f);
    EXPECT_NEAR(input.GetAxis("Vertical"), -0.383f, 1e-3f);
    EXPECT_NEAR(input.GetAxisRaw("Vertical"), -0.383f, 1e-3f) << "raw reads of joystick axes give the value";
    // The inversion holds frame after frame, not only in the first.
    Frame(input, 0.02f);
    EXPECT_NEAR(input.GetAxis("Vertical"), -0.383f, 1e-3f);
}

TEST(InputAxes, StrongestAxisOfTheNameAnswersAndTheFirstOfEqualsWins)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    input.GetAxes() = {JoystickAxis("Steer", 0), JoystickAxis("Steer", 1)};
    input.SetJoystickPosition(0, 0, 0.5f);
    // Strength is compared without the sign, so 0.5 and -0.5 tie and the earlier axis in the list
    // answers.
    input.SetJoystickPosition(1, 0, -0.5f);
    Frame(input, 0.02f);
    EXPECT_EQ(input.GetAxis("Steer"), 0.5f);

    // 0.7 beats 0.5 in size, so the second axis answers now, with its sign kept.
    input.SetJoystickPosition(1, 0, -0.7f);
    Frame(input, 0.02f);
    EXPECT_EQ(input.GetAxis("Steer"), -0.7f);
    EXPECT_EQ(input.GetAxis("Unknown"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Unknown"), 0.0f);
    EXPECT_FALSE(input.GetButton("Unknown"));
}

TEST(InputAxes, MouseAxesScaleThisFramesMovement)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    input.SetMouseDelta({2.0f, -4.0f, 1.0f});
    // The default mouse axes scale by 0.1, so movements of 2, -4 and 1 read as 0.2, -0.4 and 0.1.
    input.ProcessInput(0.02f);
    EXPECT_NEAR(input.GetAxis("Mouse X"), 0.2f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Mouse Y"), -0.4f, 1e-6f);
    EXPECT_NEAR(input.GetAxis("Mouse ScrollWheel"), 0.1f, 1e-6f);
    EXPECT_NEAR(input.GetAxisRaw("Mouse X"), 0.2f, 1e-6f);
    EXPECT_EQ(input.GetAxis("Window Shake X"), 0.0f);

    input.InputEndFrame();
    input.ProcessInput(0.02f);
    EXPECT_EQ(input.GetAxis("Mouse X"), 0.0f) << "movement lasts one frame";
}

TEST(InputAxes, ButtonQueriesByAxisType)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    InputAxis look("Look");
    // A movement axis that also has a button: GetButton looks at the key whatever the axis type,
    // while GetButtonDown and GetButtonUp pass over this axis.
    look.m_Type = InputAxisType::MouseMovement;
    look.m_PositiveButton = StringToKey("m");
    input.GetAxes().push_back(look);

    input.SetKeyState(StringToKey("m"), true);
    EXPECT_TRUE(input.GetButton("Look")) << "held buttons count for every axis type";
    EXPECT_FALSE(input.GetButtonDown("Look")) << "presses count for key axes only";
    input.SetKeyState(StringToKey("m"), false);
    EXPECT_FALSE(input.GetButtonUp("Look"));
}

TEST(InputAxes, ResetClearsLiveInputButNotThePointer)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    input.SetKeyState(kRight, true);
    input.SetMousePosition({100.0f, 50.0f});
    input.SetMouseDelta({1.0f, 1.0f, 0.0f});
    input.SetJoystickPosition(3, 7, 0.9f);
    input.SetTextFieldInput(true);
    Frame(input, 0.1f);
    // Pressed after the frame ended, so without the reset it would still read as a fresh press.
    input.SetKeyState(kLeft, true);

    input.ResetInputAxes();
    EXPECT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
    EXPECT_FALSE(input.GetKey(kRight));
    EXPECT_FALSE(input.GetKeyDown(kLeft));
    EXPECT_FALSE(input.GetAnyKey());
    EXPECT_EQ(input.GetJoystickPosition(3, 7), 0.0f);
    EXPECT_EQ(input.GetMouseDelta().x, 0.0f);
    EXPECT_EQ(input.GetMousePosition().x, 100.0f);
    EXPECT_TRUE(input.GetTextFieldInput());

    input.SetKeyState(kRight, true);
    input.CheckConsistency();
    EXPECT_FALSE(input.GetKey(kRight)) << "loading clears all live input";
}

TEST(InputAxes, JoystickPositionsOutsideTheTableReadZero)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // Row 10 and axis 20 lie outside the table, as do negative indices; writes there are dropped.
    // Only the first element names std::pair, and the other brace lists take their type from it.
    for (auto [row, axis] : {std::pair{10, 0}, {0, 20}, {-1, 0}, {0, -1}})
    {
        input.SetJoystickPosition(row, axis, 1.0f);
        EXPECT_EQ(input.GetJoystickPosition(row, axis), 0.0f) << row << "," << axis;
    }
}

TEST(InputManagerState, DefaultAxesInOrder)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // The order matters: the first of equally strong axes with one name answers, and other tests
    // reach axes by index.
    const char* names[] = {"Horizontal",
                           "Vertical",
                           "Fire1",
                           "Fire2",
                           "Fire3",
                           "Jump",
                           "Mouse X",
                           "Mouse Y",
                           "Mouse ScrollWheel",
                           "Window Shake X",
                           "Window Shake Y",
                           "Horizontal",
                           "Vertical",
                           "Fire1",
                           "Fire2",
                           "Fire3",
                           "Jump"};
    // ASSERT ends the test on a size mismatch, so the loop below cannot index past the end.
    ASSERT_EQ(input.GetAxes().size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(input.GetAxes()[i].m_Name, names[i]) << i;

    const InputAxis& fire1 = input.GetAxes()[2];
    EXPECT_EQ(fire1.m_PositiveButton, StringToKey("left ctrl"));
    EXPECT_EQ(fire1.m_AltPositiveButton, 323);
    EXPECT_EQ(fire1.m_NegativeButton, 0);
    EXPECT_EQ(fire1.m_Gravity, 1000.0f);
    const InputAxis& jump = input.GetAxes()[16];
    EXPECT_EQ(jump.m_PositiveButton, StringToKey("joystick button 3"));
    const InputAxis& mouseWheel = input.GetAxes()[8];
    EXPECT_EQ(mouseWheel.m_Type, InputAxisType::MouseMovement);
    EXPECT_EQ(mouseWheel.m_Axis, 2);
    EXPECT_EQ(mouseWheel.m_Dead, 0.0f);
    EXPECT_TRUE(input.GetAxes()[12].m_Invert);
    EXPECT_EQ(input.GetAxes()[12].m_Dead, 0.19f);
    EXPECT_TRUE(input.GetEatKeyPressOnTextFieldFocus());
    EXPECT_FALSE(input.GetShouldQuit());
}

TEST(InputManagerState, ResetRestoresTheDefaultAxes)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // Cut to one axis, so that getting 17 back shows the list was rebuilt and not just left alone.
    input.GetAxes().resize(1);
    input.SetCompositionString("ka");
    input.Reset();
    EXPECT_EQ(input.GetAxes().size(), 17u);
    EXPECT_EQ(input.GetCompositionString(), "");
}

TEST(InputManagerState, QuitRequestAndCancel)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    input.QuitApplication();
    EXPECT_TRUE(input.GetShouldQuit());
    input.CancelQuitApplication();
    EXPECT_FALSE(input.GetShouldQuit());
}

TEST(InputAxisTransfer, DescribesItsFieldsInFileOrder)
{
    InputManager input(nullptr, ObjectCreationMode::Normal);
    // One axis is enough to list the fields once. The whole list is compared, so adding, renaming
    // or moving a field in Transfer fails here.
    input.GetAxes().resize(1);
    FieldListTransfer transfer;
    input.Transfer(transfer);
    const std::vector<std::string> expected = {
        "vector m_Axes 2048",
        "InputAxis m_Axes.data 0",
        "version data 3",
        "string m_Axes.data.m_Name 0",
        "string m_Axes.data.descriptiveName 0",
        "string m_Axes.data.descriptiveNegativeName 0",
        "string m_Axes.data.negativeButton 2048",
        "string m_Axes.data.positiveButton 2048",
        "string m_Axes.data.altNegativeButton 0",
        "string m_Axes.data.altPositiveButton 0",
        "float m_Axes.data.gravity 0",
        "float m_Axes.data.dead 0",
        "float m_Axes.data.sensitivity 2048",
        "bool m_Axes.data.snap 0",
        "bool m_Axes.data.invert 0",
        "align",
        "SInt32 m_Axes.data.type 2048",
        "SInt32 m_Axes.data.axis 0",
        "SInt32 m_Axes.data.joyNum 0",
    };
    EXPECT_EQ(transfer.lines, expected);
}

TEST(InputAxisTransfer, ButtonsAreStoredByKeyName)
{
    InputAxis axis("Fire1");
    axis.m_PositiveButton = StringToKey("left ctrl");
    axis.m_AltPositiveButton = 323;
    WrittenStringsTransfer write;
    axis.Transfer(write);
    EXPECT_EQ(write.written["positiveButton"], "left ctrl");
    EXPECT_EQ(write.written["altPositiveButton"], "mouse 0");
    EXPECT_EQ(write.written["negativeButton"], "") << "no key is the empty name";
    EXPECT_EQ(axis.m_PositiveButton, StringToKey("left ctrl")) << "writing leaves the codes alone";

    InputAxis loaded;
    StoredStringsTransfer read;
    // Covers the ways a name can turn into a code: a known key, an unknown one, a joystick button
    // and the empty string.
    read.stored = {{"m_Name", "Jump"},
                   {"positiveButton", "space"},
                   {"negativeButton", "no such key"},
                   {"altPositiveButton", "joystick 2 button 5"},
                   {"altNegativeButton", ""}};
    loaded.Transfer(read);
    EXPECT_EQ(loaded.m_Name, "Jump");
    EXPECT_EQ(loaded.m_PositiveButton, 32);
    EXPECT_EQ(loaded.m_NegativeButton, 0) << "an unknown name loads as no key";
    // Joystick 2 starts at 330 + 20 * 2 = 370, so its button 5 is 375.
    EXPECT_EQ(loaded.m_AltPositiveButton, 330 + 40 + 5);
    EXPECT_EQ(loaded.m_AltNegativeButton, 0);

    WrittenStringsTransfer writeBack;
    // Once loaded as code 0, nothing remembers "no such key", so saving the axis loses the unknown
    // name.
    loaded.Transfer(writeBack);
    EXPECT_EQ(writeBack.written["negativeButton"], "") << "and writes back as the empty string";
}

/*
 * Runs the shared keyboard against a recording platform and checks its state, its text and the
 * calls the platform receives. The fixture resets the keyboard, creates a 320 x 480 screen and
 * installs the callbacks before each test, then undoes this afterwards. Tests play the user by
 * calling the KeyboardDid functions, and use two keyboard objects to show what is shared and what
 * each keeps.
 */
#include "Runtime/Input/KeyboardOnScreen.h"

#include "Runtime/Misc/ScreenManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // The platform callbacks are plain function pointers, and a lambda converts to one only if it
    // captures nothing. The calls are therefore recorded in these globals and not in the fixture.
    std::vector<Rectf> s_Shown;
    int s_Hidden = 0;

    class KeyboardOnScreenTest : public ::testing::Test
    {
    protected:
        KeyboardOnScreenTest()
        {
            // Keyboard state and the recorded calls outlive a test, so they are cleared before the
            // next one starts.
            ResetKeyboard();
            s_Shown.clear();
            s_Hidden = 0;
            CreateScreenManager();
            // The keyboard's area is worked out from this size at the moment it opens, so the size
            // has to be set before a test creates a keyboard.
            GetScreenManager().SetSize(320, 480);
            KeyboardPlatform platform;
            platform.show = [](const Rectf& area) { s_Shown.push_back(area); };
            platform.hide = [] { ++s_Hidden; };
            SetKeyboardPlatform(platform);
        }
        ~KeyboardOnScreenTest() override
        {
            ResetKeyboard();
            ReleaseScreenManager();
        }
    };
} // namespace

TEST_F(KeyboardOnScreenTest, NothingIsShownBeforeTheFirstKeyboard)
{
    EXPECT_FALSE(IsKeyboardVisible());
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_EQ(GetKeyboardArea(), Rectf());
    KeyboardDidType("x");
    KeyboardDidReturn();
    EXPECT_FALSE(IsKeyboardDone()) << "typing reaches no inactive keyboard";
}

TEST_F(KeyboardOnScreenTest, OpeningShowsTheTextAndTypingEditsIt)
{
    KeyboardSettings settings;
    settings.placeholder = "name";
    KeyboardOnScreen keyboard("t", settings);
    EXPECT_TRUE(IsKeyboardVisible());
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    ASSERT_EQ(s_Shown.size(), 1u);
    EXPECT_EQ(s_Shown[0], Rectf(0.0f, 288.0f, 320.0f, 192.0f)) << "the bottom band of the screen";
    EXPECT_EQ(GetKeyboardArea(), s_Shown[0]);

    KeyboardDidType("ab\xC3\xA9");
    EXPECT_EQ(keyboard.GetText(), "tab\xC3\xA9");
    KeyboardDidDeleteBackward();
    EXPECT_EQ(keyboard.GetText(), "tab") << "one character, both bytes of it";
    keyboard.SetText("new");
    EXPECT_EQ(keyboard.GetText(), "new");

    KeyboardDidReturn();
    EXPECT_TRUE(IsKeyboardDone());
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardVisible());
    // The one hide comes from Return; opening found nothing shown and called none.
    EXPECT_EQ(s_Hidden, 1);
    EXPECT_EQ(GetKeyboardArea(), Rectf());
    EXPECT_EQ(keyboard.GetText(), "new") << "the text outlives the editing";
}

TEST_F(KeyboardOnScreenTest, ReopeningHidesTheShownKeyboardFirst)
{
    KeyboardOnScreen first("one", KeyboardSettings());
    KeyboardSettings multiline;
    multiline.multiline = true;
    KeyboardOnScreen second("two", multiline);
    EXPECT_EQ(s_Hidden, 1) << "the first was hidden";
    EXPECT_EQ(s_Shown.size(), 2u);
    EXPECT_EQ(first.GetText(), "two") << "both objects talk to the one keyboard";
    // Closing through one object closes the keyboard for both, and the other can open it again.
    second.SetActive(false);
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardVisible());
    first.SetActive(true);
    EXPECT_TRUE(IsKeyboardActive());
    EXPECT_FALSE(IsKeyboardDone());
    EXPECT_FALSE(first.GetSettings().multiline) << "each object keeps its own settings";
    EXPECT_TRUE(second.GetSettings().multiline);
}

TEST_F(KeyboardOnScreenTest, FlagsAreKeptPerOrientation)
{
    for (int32_t orientation = 1; orientation <= 4; ++orientation)
        EXPECT_FALSE(GetKeyboardAutorotation(orientation)) << orientation;
    SetKeyboardAutorotation(3, true);
    // 0 and 5 are the numbers just outside the range. Setting them must be ignored and must not
    // spill into a neighbouring flag, which is why 4 is checked as well.
    SetKeyboardAutorotation(0, true);
    SetKeyboardAutorotation(5, true);
    EXPECT_TRUE(GetKeyboardAutorotation(3));
    EXPECT_FALSE(GetKeyboardAutorotation(0)) << "no flag outside 1..4";
    EXPECT_FALSE(GetKeyboardAutorotation(5));
    EXPECT_FALSE(GetKeyboardAutorotation(4));
    EXPECT_FALSE(GetKeyboardHideInput());
    SetKeyboardHideInput(true);
    EXPECT_TRUE(GetKeyboardHideInput());
}

/*
 * Checks what a new InputEvent holds and that each record owns its command name through copy
 * construction, assignment, self-assignment and move, using one named key event as the source for
 * all of these.
 */
#include "Runtime/GUI/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

TEST(InputEvent, NewRecordIsAnIgnoreEventWithEverythingElseZero)
{
    const InputEvent event;
    EXPECT_EQ(event.type, InputEventType::Ignore);
    EXPECT_EQ(event.mousePosition.x, 0.0f);
    EXPECT_EQ(event.delta.y, 0.0f);
    EXPECT_EQ(event.button, 0);
    EXPECT_EQ(event.modifiers, 0u);
    EXPECT_EQ(event.pressure, 0.0f);
    EXPECT_EQ(event.clickCount, 0);
    EXPECT_EQ(event.character, 0);
    EXPECT_EQ(event.keyCode, 0);
    EXPECT_EQ(event.commandName, nullptr);
}

TEST(InputEvent, CopiesOwnTheirCommandName)
{
    InputEvent original;
    original.type = InputEventType::KeyDown;
    original.keyCode = 27;
    original.character = 'x';
    original.mousePosition = Vector2f(3.0f, 4.0f);
    original.SetCommandName("Copy");

    InputEvent copy(original);
    EXPECT_EQ(copy.type, InputEventType::KeyDown);
    EXPECT_EQ(copy.keyCode, 27);
    EXPECT_EQ(copy.character, 'x');
    EXPECT_EQ(copy.mousePosition.y, 4.0f);
    ASSERT_NE(copy.commandName, nullptr);
    EXPECT_NE(copy.commandName, original.commandName) << "each record frees its own string";
    EXPECT_STREQ(copy.commandName, "Copy");

    InputEvent assigned;
    // The target gets a string of its own first, so the assignment has something to release and
    // replace.
    assigned.SetCommandName("Paste");
    assigned = original;
    EXPECT_STREQ(assigned.commandName, "Copy") << "the target's old string is replaced";
    // Through a reference, since assigning a variable to itself by name is what the compiler warns about.
    const InputEvent& self = assigned;
    assigned = self;
    EXPECT_STREQ(assigned.commandName, "Copy") << "self-assignment keeps the string";

    // The target still holds "Copy" here, so a null afterwards shows that assignment clears the
    // name and does not merely skip a null source.
    InputEvent plain;
    assigned = plain;
    EXPECT_EQ(assigned.commandName, nullptr) << "copying a record without a name clears it";

    // The source of the move is not read again; only the record that received the string is
    // checked.
    InputEvent moved(std::move(copy));
    EXPECT_STREQ(moved.commandName, "Copy");
    EXPECT_EQ(moved.keyCode, 27);
}

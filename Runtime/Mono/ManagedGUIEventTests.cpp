/*
 * Exercises the managed GUI event functions on plain byte buffers cast to MonoObject pointers,
 * with fields set and read at the offsets of InputEvent. One test follows a record scope from
 * reading the managed bytes to writing them back at the end of the scope; the other follows a
 * whole-event copy. The thread through both is who owns the command name string: a name belongs to
 * one event at a time, so the tests compare pointers as well as text.
 */
#include "Runtime/Mono/ManagedGUIEvent.h"

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/GUI/InputEvent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
    // The bytes of a managed event as the runtime lays it out: an object header, then the engine's record.
    struct ManagedEventBytes
    {
        ScriptingObjectHeader header{};
        alignas(8) unsigned char record[sizeof(InputEvent)] = {};

        // The header is the first member, so the address of this struct is also the address of the
        // managed object.
        MonoObject* Object() { return reinterpret_cast<MonoObject*>(this); }

        template <class T> T Field(size_t offset) const
        {
            // Goes through memcpy because the record is a byte array: reading it through a cast
            // pointer would break the aliasing rules.
            T value{};
            std::memcpy(&value, record + offset, sizeof(T));
            return value;
        }

        template <class T> void SetField(size_t offset, T value) { std::memcpy(record + offset, &value, sizeof(T)); }

        const char* CommandName() const { return Field<const char*>(offsetof(InputEvent, commandName)); }
    };
    // Fails the build if the alignment of the record ever puts padding after the header, since the
    // fields would then be read at shifted addresses.
    static_assert(offsetof(ManagedEventBytes, record) == sizeof(ScriptingObjectHeader),
                  "the record follows the header");

    struct ManagedGUIEventNames
    {
        ManagedEventBytes source;
        ManagedEventBytes target;

        // Frees the names even when an ASSERT leaves the test early. Both events go through it,
        // including one whose name was never set or is already released.
        ~ManagedGUIEventNames()
        {
            ReleaseManagedEventCommandName(source.Object());
            ReleaseManagedEventCommandName(target.Object());
        }
    };
} // namespace

TEST(ManagedGUIEvent, ARecordScopeReadsTheManagedEventAndWritesItBackWithoutTheName)
{
    ManagedGUIEventNames events;
    events.source.SetField<int32_t>(offsetof(InputEvent, type), InputEventType::MouseDown);
    events.source.SetField(offsetof(InputEvent, mousePosition), Vector2f(150.0f, 80.0f));
    events.source.SetField<char*>(offsetof(InputEvent, commandName), CopyManagedEventString("Copy"));
    // Keeps the pointer, not the text, so that the later check can tell the same string from an
    // equal copy.
    const char* name = events.source.CommandName();
    {
        ManagedEventRecord record(events.source.Object());
        EXPECT_EQ(record.Get().type, InputEventType::MouseDown);
        EXPECT_EQ(record.Get().mousePosition.x, 150.0f);
        EXPECT_EQ(record.Get().commandName, nullptr) << "the scope's record owns no name";
        record.Get().mousePosition = Vector2f(50.0f, 30.0f);
        record.Get().delta = Vector2f(1.0f, 2.0f);
    }
    EXPECT_EQ(events.source.Field<Vector2f>(offsetof(InputEvent, mousePosition)).y, 30.0f) << "written back";
    EXPECT_EQ(events.source.Field<Vector2f>(offsetof(InputEvent, delta)).x, 1.0f);
    EXPECT_EQ(events.source.CommandName(), name) << "the managed event keeps its own name";

    // No managed event: a scratch record that goes nowhere.
    ManagedEventRecord scratch(nullptr);
    scratch.Get().type = InputEventType::Repaint;
    EXPECT_EQ(scratch.Get().type, InputEventType::Repaint);
}

TEST(ManagedGUIEvent, ACopyTakesTheRecordAndAPrivateCopyOfTheName)
{
    ManagedGUIEventNames events;
    events.source.SetField<uint16_t>(offsetof(InputEvent, keyCode), 97);
    events.source.SetField<char*>(offsetof(InputEvent, commandName), CopyManagedEventString("Paste"));
    // The target starts with a name of its own, so the copy has to replace an existing string and
    // not just fill an empty field.
    events.target.SetField<char*>(offsetof(InputEvent, commandName), CopyManagedEventString("Undo"));

    CopyManagedEvent(events.source.Object(), events.target.Object());
    EXPECT_EQ(events.target.Field<uint16_t>(offsetof(InputEvent, keyCode)), 97);
    ASSERT_NE(events.target.CommandName(), nullptr);
    EXPECT_STREQ(events.target.CommandName(), "Paste");
    EXPECT_NE(events.target.CommandName(), events.source.CommandName()) << "never one string for two events";

    const char* kept = events.target.CommandName();
    CopyManagedEvent(events.target.Object(), events.target.Object());
    EXPECT_EQ(events.target.CommandName(), kept) << "copying onto itself frees nothing";

    ReleaseManagedEventCommandName(events.source.Object());
    CopyManagedEvent(events.source.Object(), events.target.Object());
    EXPECT_EQ(events.target.CommandName(), nullptr) << "none stays none";
    EXPECT_EQ(CopyManagedEventString(nullptr), nullptr);
}

// Bindings of FenraEngine.iPhoneKeyboard (scripting-api/platform/iPhoneKeyboard.cs). A managed keyboard holds its
// engine record (a KeyboardOnScreen with its opening settings) in m_Ptr until Destroy; without one its members
// answer empty or false and ignore setters. The finaliser's Destroy runs on the runtime's finalizer thread, so the
// record is given back through the release queue.

#include "Runtime/Input/KeyboardOnScreen.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ManagedReleaseQueue.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Orientation numbers used as template arguments for the autorotation accessors below. They
    // reach GetKeyboardAutorotation and SetKeyboardAutorotation as plain integers, so they must
    // stay equal to the numbers those functions expect.
    enum AutorotationOrientation : int32_t
    {
        kPortrait = 1,
        kPortraitUpsideDown = 2,
        kLandscapeLeft = 3,
        kLandscapeRight = 4,
    };

    // Returns a reference, so the same helper reads, fills and clears the pointer. It does not
    // test self: callers must have ruled out null first, as KeyboardOf and the constructor helper
    // do.
    void*& KeyboardSlot(MonoObject* self)
    {
        return reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr;
    }

    // Gives null both for a null object and for one whose slot is empty, so the members below need
    // a single test to cover a missing object, one never constructed and one already destroyed.
    KeyboardOnScreen* KeyboardOf(MonoObject* self)
    {
        return self != nullptr ? static_cast<KeyboardOnScreen*>(KeyboardSlot(self)) : nullptr;
    }

    // The release queue hands back a void pointer, so the type has to be restored before the
    // delete for the destructor to run.
    void DeleteKeyboard(void* keyboard)
    {
        delete static_cast<KeyboardOnScreen*>(keyboard);
    }

    // Gathers the script's arguments into native settings and stores a new record in the object.
    // It expects an object whose slot is still empty, because it writes the slot without looking
    // at what was there.
    void iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper(MonoObject* self,
                                                                 MonoLayouts::ScriptingKeyboardArguments* arguments)
    {
        // Nothing is created in this case and the slot stays as it was; on a fresh object the
        // other members then behave as they do after Destroy.
        if (self == nullptr || arguments == nullptr)
            return;
        KeyboardSettings settings;
        settings.type = static_cast<int32_t>(arguments->keyboardType);
        settings.autocorrection = arguments->autocorrection != 0;
        settings.multiline = arguments->multiline != 0;
        settings.secure = arguments->secure != 0;
        settings.alert = arguments->alert != 0;
        settings.placeholder = MonoStringToStd(arguments->textPlaceholder);
        // From here the managed object owns the record, and Destroy is what gives it up.
        KeyboardSlot(self) = new KeyboardOnScreen(MonoStringToStd(arguments->text), settings);
    }

    void iPhoneKeyboard_Destroy(MonoObject* self)
    {
        KeyboardOnScreen* keyboard = KeyboardOf(self);
        if (keyboard == nullptr)
            return;
        // Cleared before the record is queued, so a later call finds null and returns. A script
        // that calls Destroy itself and whose object is then finalised therefore queues the record
        // once, not twice.
        KeyboardSlot(self) = nullptr;
        // The delete is left to the queue, because this may be running on the finalizer thread.
        ManagedReleaseQueue::Release(&DeleteKeyboard, keyboard);
    }

    MonoString* iPhoneKeyboard_get_text(MonoObject* self)
    {
        const KeyboardOnScreen* keyboard = KeyboardOf(self);
        // Without a record the script gets an empty string, not null.
        return MonoStringNewFromStd(keyboard != nullptr ? keyboard->GetText() : std::string());
    }

    void iPhoneKeyboard_set_text(MonoObject* self, MonoString* text)
    {
        if (KeyboardOnScreen* keyboard = KeyboardOf(self))
            keyboard->SetText(MonoStringToStd(text));
    }

    // IsKeyboardActive takes no keyboard, so the state is shared: two managed keyboards that both
    // hold a record give the same answer. The record test only makes a destroyed one answer false.
    ScriptingBool iPhoneKeyboard_get_active(MonoObject* self)
    {
        return KeyboardOf(self) != nullptr && IsKeyboardActive() ? 1 : 0;
    }

    // Unlike the getter, this goes through the object's own record.
    void iPhoneKeyboard_set_active(MonoObject* self, ScriptingBool active)
    {
        if (KeyboardOnScreen* keyboard = KeyboardOf(self))
            keyboard->SetActive(active != 0);
    }

    // Built like get_active: a shared state, reported only by an object that still holds its
    // record.
    ScriptingBool iPhoneKeyboard_get_done(MonoObject* self)
    {
        return KeyboardOf(self) != nullptr && IsKeyboardDone() ? 1 : 0;
    }

    // Takes no object, so this is one setting for all keyboards and works even when none has been
    // created.
    ScriptingBool iPhoneKeyboard_get_hideInput()
    {
        return GetKeyboardHideInput() ? 1 : 0;
    }

    void iPhoneKeyboard_set_hideInput(ScriptingBool hide)
    {
        SetKeyboardHideInput(hide != 0);
    }

    // The managed properties pass no orientation, so each one needs a function of its own. The
    // template makes one per number: GetAutorotation<kLandscapeLeft> takes no arguments and asks
    // about orientation 3.
    template <int32_t Orientation> ScriptingBool GetAutorotation()
    {
        return GetKeyboardAutorotation(Orientation) ? 1 : 0;
    }

    // The setter counterpart, with the orientation again fixed at compile time and only the flag
    // coming from the script.
    template <int32_t Orientation> void SetAutorotation(ScriptingBool allowed)
    {
        SetKeyboardAutorotation(Orientation, allowed != 0);
    }

    Rectf iPhoneKeyboard_get_area()
    {
        return GetKeyboardArea();
    }

    ScriptingBool iPhoneKeyboard_get_visible()
    {
        return IsKeyboardVisible() ? 1 : 0;
    }
} // namespace

void RegisteriPhoneKeyboardBindings()
{
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::iPhoneKeyboard_InternalConstructorHelper",
                            iPhoneKeyboard_iPhoneKeyboard_InternalConstructorHelper);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::Destroy", iPhoneKeyboard_Destroy);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_text", iPhoneKeyboard_get_text);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_text", iPhoneKeyboard_set_text);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_active", iPhoneKeyboard_get_active);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_active", iPhoneKeyboard_set_active);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_done", iPhoneKeyboard_get_done);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_hideInput", iPhoneKeyboard_get_hideInput);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_hideInput", iPhoneKeyboard_set_hideInput);
    // Each autorotation property is registered with its own instantiation; the orientation in the
    // name and the one in the template argument must agree, since nothing checks the pair.
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_autorotateToPortrait", GetAutorotation<kPortrait>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_autorotateToPortrait", SetAutorotation<kPortrait>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_autorotateToPortraitUpsideDown",
                            GetAutorotation<kPortraitUpsideDown>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_autorotateToPortraitUpsideDown",
                            SetAutorotation<kPortraitUpsideDown>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_autorotateToLandscapeLeft",
                            GetAutorotation<kLandscapeLeft>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_autorotateToLandscapeLeft",
                            SetAutorotation<kLandscapeLeft>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_autorotateToLandscapeRight",
                            GetAutorotation<kLandscapeRight>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::set_autorotateToLandscapeRight",
                            SetAutorotation<kLandscapeRight>);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_area", iPhoneKeyboard_get_area);
    InternalCalls::Register("FenraEngine.iPhoneKeyboard::get_visible", iPhoneKeyboard_get_visible);
}

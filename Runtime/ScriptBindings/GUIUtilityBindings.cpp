// Bindings of FenraEngine.GUIUtility (scripting-api/gui/GUIUtility.cs): the GUI manager's pointer and keyboard
// bookkeeping, the input manager's text-field state and the copy buffer. The pass itself, control IDs and the
// keyboard control are managed.

#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>

namespace
{
    using PropertyAccessors::GetGlobal;
    using PropertyAccessors::SetGlobal;

    // Without a GUI manager no script can have the focus, so the answer is false and nothing is
    // raised.
    ScriptingBool GUIUtility_CurrentScriptHasKeyboardFocus()
    {
        GUIManager* gui = GetGUIManagerPtr();
        return gui != nullptr && gui->CurrentScriptHasKeyboardFocus() ? 1 : 0;
    }

    // Identical to the function RegisterGUIShellsBindings registers under the same name; keep the
    // two in step. A handle of 0 gives null.
    MonoObject* GUIUtility_GetInGameWindowsIDList()
    {
        const uint32_t handle = GetGUIState().inGameWindowsIDList.GetManagedHandle();
        return handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
    }

    // The in-game windows' pass has nothing to leave on this platform.
    void GUIUtility_Internal_ExitGUI() {}

    // A missing input manager gives an empty string rather than null, so a script can use the
    // result without a null test.
    MonoString* GUIUtility_get_compositionString()
    {
        const InputManager* input = GetInputManagerPtr();
        return MonoStringNewFromStd(input != nullptr ? input->GetCompositionString() : std::string());
    }

    // The position is written in either case, with (0, 0) standing in when there is no input
    // manager.
    void GUIUtility_INTERNAL_get_textFieldCursorPos(Vector2f* position)
    {
        const InputManager* input = GetInputManagerPtr();
        *position = input != nullptr ? input->GetTextFieldCursorPos() : Vector2f(0.0f, 0.0f);
    }

    void GUIUtility_INTERNAL_set_textFieldCursorPos(const Vector2f* position)
    {
        // Without an input manager the position is dropped, and a later read gives (0, 0) as long
        // as the manager is missing.
        if (InputManager* input = GetInputManagerPtr())
            input->SetTextFieldCursorPos(*position);
    }

    // The engine's own buffer, empty until a script sets it; the system's pasteboard is not used.
    MonoString* GUIUtility_get_systemCopyBuffer()
    {
        return MonoStringNewFromStd(GetCopyBuffer());
    }

    void GUIUtility_set_systemCopyBuffer(MonoString* text)
    {
        // Null clears the buffer: it is stored as the empty string, so a script that sets null
        // reads back an empty text.
        SetCopyBuffer(text != nullptr ? MonoStringToStd(text) : std::string());
    }

    // The built-in skins by skin mode, as instance IDs; only the game skin (mode 0) is ever filled.
    constexpr int32_t kSkinModeCount = 3;
    // The key under which the built-in resource manager is asked for the game skin; it has to
    // match the resource's name there.
    constexpr const char* kGameSkinName = "GameSkin/GameSkin.guiskin";
    // Instance IDs are kept instead of pointers, so a skin destroyed in the meantime is noticed
    // when its ID no longer resolves. An entry of 0 means not found yet.
    int32_t s_BuiltinSkins[kSkinModeCount] = {};

    MonoObject* GUIUtility_Internal_LoadSkin(int32_t skinMode, MonoObject* /*type*/)
    {
        // Keeps the index inside the table: modes 0 to 2 go on, while -1 or 3 gives null.
        if (skinMode < 0 || skinMode >= kSkinModeCount)
            return nullptr;
        PPtr<MonoBehaviour> game;
        game.SetInstanceID(s_BuiltinSkins[0]);
        // The game skin is checked on every call with a valid mode, whichever mode is asked for.
        // On the first call the ID is 0, nothing resolves, and the resource is looked up; later
        // calls find the object by its ID and skip the lookup.
        if (game.Get() == nullptr)
        {
            Object* found = GetBuiltinResourceManager().GetResource(MonoBehaviour::kClassID, kGameSkinName);
            // A failed lookup stores 0, so the next call tries again instead of remembering the
            // failure.
            s_BuiltinSkins[0] = found != nullptr ? found->GetInstanceID() : 0;
        }
        PPtr<MonoBehaviour> skin;
        // Read from the table only after the step above, so that a first call for mode 0 already
        // sees the new ID. Modes 1 and 2 still hold 0 and end in null.
        skin.SetInstanceID(s_BuiltinSkins[skinMode]);
        MonoBehaviour* behaviour = skin.Get();
        return behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    }
} // namespace

// Plain manager properties are bound straight to GUIManager and InputManager members through
// GetGlobal and SetGlobal, which fetch the manager with the function given as their first
// argument. The handwritten functions are for the calls that convert strings, pass a struct by
// address or choose their own fallback.
void RegisterGUIUtilityBindings()
{
    using M = GUIManager;
    using I = InputManager;
    InternalCalls::Register("FenraEngine.GUIUtility::GetMouseUsed", GetGlobal<GetGUIManagerPtr, &M::GetMouseUsed>);
    InternalCalls::Register("FenraEngine.GUIUtility::SetMouseUsed", SetGlobal<GetGUIManagerPtr, &M::SetMouseUsed>);
    InternalCalls::Register("FenraEngine.GUIUtility::SetHasKeyboardControl",
                            SetGlobal<GetGUIManagerPtr, &M::SetHasKeyboardControl>);
    InternalCalls::Register("FenraEngine.GUIUtility::GetKeyboardDirection",
                            GetGlobal<GetGUIManagerPtr, &M::GetKeyboardDirection>);
    InternalCalls::Register("FenraEngine.GUIUtility::SetKeyboardDirection",
                            SetGlobal<GetGUIManagerPtr, &M::SetKeyboardDirection>);
    InternalCalls::Register("FenraEngine.GUIUtility::SetKeyboardScriptInstanceID",
                            SetGlobal<GetGUIManagerPtr, &M::SetKeyboardScriptInstanceID>);
    InternalCalls::Register("FenraEngine.GUIUtility::CurrentScriptHasKeyboardFocus",
                            GUIUtility_CurrentScriptHasKeyboardFocus);
    InternalCalls::Register("FenraEngine.GUIUtility::SetDidGUIWindowsEatLastEvent",
                            SetGlobal<GetGUIManagerPtr, &M::SetDidGUIWindowsEatLastEvent>);
    InternalCalls::Register("FenraEngine.GUIUtility::GetInGameWindowsIDList", GUIUtility_GetInGameWindowsIDList);
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_ExitGUI", GUIUtility_Internal_ExitGUI);
    InternalCalls::Register("FenraEngine.GUIUtility::Internal_LoadSkin", GUIUtility_Internal_LoadSkin);
    // The text-field state lives in the input manager and not in the GUI manager, hence the other
    // getter from here on.
    InternalCalls::Register("FenraEngine.GUIUtility::get_textFieldInput",
                            GetGlobal<GetInputManagerPtr, &I::GetTextFieldInput>);
    InternalCalls::Register("FenraEngine.GUIUtility::set_textFieldInput",
                            SetGlobal<GetInputManagerPtr, &I::SetTextFieldInput>);
    InternalCalls::Register("FenraEngine.GUIUtility::get_compositionString", GUIUtility_get_compositionString);
    InternalCalls::Register("FenraEngine.GUIUtility::INTERNAL_get_textFieldCursorPos",
                            GUIUtility_INTERNAL_get_textFieldCursorPos);
    InternalCalls::Register("FenraEngine.GUIUtility::INTERNAL_set_textFieldCursorPos",
                            GUIUtility_INTERNAL_set_textFieldCursorPos);
    InternalCalls::Register("FenraEngine.GUIUtility::get_systemCopyBuffer", GUIUtility_get_systemCopyBuffer);
    InternalCalls::Register("FenraEngine.GUIUtility::set_systemCopyBuffer", GUIUtility_set_systemCopyBuffer);
}

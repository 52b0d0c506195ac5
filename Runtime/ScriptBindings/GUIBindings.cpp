// Bindings of FenraEngine.GUI (scripting-api/gui/GUI.cs) and FenraEngine.GUISettings (GUISettings.cs): the GUI
// manager's depth, the enabled flag and tints of the native GUI drawing, and the GUI's materials.

#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIStyle.h"
#include "Runtime/ScriptBindings/PropertyAccessors.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"

#include <cstdint>

namespace
{
    // Handed to scripts unchanged by GUISettings_Internal_GetCursorFlashSpeed; nothing else here
    // uses it.
    constexpr float kCursorFlashSpeed = 2.0f;

    // Any nonzero ScriptingBool counts as true.
    void GUI_Internal_SetEnabled(ScriptingBool enabled)
    {
        GUIStyle::SetEnabled(enabled != 0);
    }

    // The three tints are set together in one call, in the order overall, background, content. The
    // pointers are dereferenced untested, so the managed side has to pass real colors.
    void GUI_INTERNAL_CALL_Internal_UpdateColors(const ColorRGBAf* color, const ColorRGBAf* backgroundColor,
                                                 const ColorRGBAf* contentColor)
    {
        GUIStyle::SetColors(*color, *backgroundColor, *contentColor);
    }

    void GUI_InitializeGUIClipTexture()
    {
        InitializeGUIClipTexture();
    }

    // Both materials sample the clip texture, so it exists before either is handed out.
    MonoObject* GUI_get_blendMaterial()
    {
        InitializeGUIClipTexture();
        return ObjectToManagedWrapper(GetGUIClipMaterial());
    }

    MonoObject* GUI_get_blitMaterial()
    {
        // Repeated here so that a script can ask for either material first, without having called
        // InitializeGUIClipTexture itself.
        InitializeGUIClipTexture();
        return ObjectToManagedWrapper(GetGUIBlitMaterial());
    }

    // A fixed answer: scripts are told yes whatever the GUI state is.
    ScriptingBool GUI_get_usePageScrollbars()
    {
        return 1;
    }

    // No editor windows in the player.
    void GUI_InternalRepaintEditorWindow() {}

    float GUISettings_Internal_GetCursorFlashSpeed()
    {
        return kCursorFlashSpeed;
    }
} // namespace

// Has to run before scripts use these members, because Mono resolves an internal call by its
// registered name.
void RegisterGUIBindings()
{
    using M = GUIManager;
    // Depth needs no function of its own: the template is given the manager's getter and the
    // member function as compile-time arguments, and the resulting instance is registered like a
    // handwritten binding.
    InternalCalls::Register("FenraEngine.GUI::get_depth",
                            PropertyAccessors::GetGlobal<GetGUIManagerPtr, &M::GetGUIDepth>);
    InternalCalls::Register("FenraEngine.GUI::set_depth",
                            PropertyAccessors::SetGlobal<GetGUIManagerPtr, &M::SetGUIDepth>);
    InternalCalls::Register("FenraEngine.GUI::Internal_SetEnabled", GUI_Internal_SetEnabled);
    InternalCalls::Register("FenraEngine.GUI::INTERNAL_CALL_Internal_UpdateColors",
                            GUI_INTERNAL_CALL_Internal_UpdateColors);
    InternalCalls::Register("FenraEngine.GUI::InitializeGUIClipTexture", GUI_InitializeGUIClipTexture);
    InternalCalls::Register("FenraEngine.GUI::get_blendMaterial", GUI_get_blendMaterial);
    InternalCalls::Register("FenraEngine.GUI::get_blitMaterial", GUI_get_blitMaterial);
    InternalCalls::Register("FenraEngine.GUI::get_usePageScrollbars", GUI_get_usePageScrollbars);
    // The empty function is registered all the same, since calling an internal call that has no
    // registration makes Mono throw a missing-method exception.
    InternalCalls::Register("FenraEngine.GUI::InternalRepaintEditorWindow", GUI_InternalRepaintEditorWindow);
    // This one belongs to GUISettings, a different managed class from the entries above.
    InternalCalls::Register("FenraEngine.GUISettings::Internal_GetCursorFlashSpeed",
                            GUISettings_Internal_GetCursorFlashSpeed);
}

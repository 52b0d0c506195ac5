// Bindings of FenraEngine.Screen (scripting-api/rendering/Screen.cs): the screen manager. Requests are stored here
// and applied by the screen manager and the shell after the frame.

#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <vector>

namespace
{
    /// FenraEngine.Resolution as it crosses.
    struct ScriptingResolution
    {
        // The records are copied into a managed array, so order and size must match the managed
        // struct: four 32-bit integers, 16 bytes in total.
        int32_t width;
        int32_t height;
        int32_t refreshRate;
        // Carries no data, since ToScripting writes 0, but it takes up four bytes of the record;
        // removing it would shift the following array elements.
        int32_t reserved;
    };

    ScriptingResolution ToScripting(const ScreenResolution& resolution)
    {
        // The braces fill the fields by position: 1920 by 1080 at 60 becomes {1920, 1080, 60, 0}.
        // Reordering the struct would silently mix up the values.
        return {resolution.width, resolution.height, resolution.refreshRate, 0};
    }

    // Two things can be absent, with different results: without the managed Resolution class the
    // result is null, without a screen manager it is an empty array.
    MonoArray* Screen_get_resolutions()
    {
        MonoManager* manager = GetMonoManagerPtr();
        MonoClass* klass = manager != nullptr ? manager->GetCommonClasses().resolution : nullptr;
        // The class is the element type of the array, so without it not even an empty array can be
        // made.
        if (klass == nullptr)
            return nullptr;
        ScreenManager* screen = GetScreenManagerPtr();
        // Kept in a local vector, so the loop below works the same whether or not there is a
        // screen manager.
        const std::vector<ScreenResolution> listed =
            screen != nullptr ? screen->GetResolutions() : std::vector<ScreenResolution>();
        std::vector<ScriptingResolution> records;
        // One record is written for each listed mode, so this single allocation is enough.
        records.reserve(listed.size());
        for (const ScreenResolution& resolution : listed)
            records.push_back(ToScripting(resolution));
        // The records are local and gone after the return, which is why the array has to be built
        // as a copy.
        return CreateScriptingArrayCopy(records.data(), records.size(), klass);
    }

    ScriptingResolution Screen_get_currentResolution()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // The empty braces set the fields to zero, so without a screen manager a script reads 0 by
        // 0 at 0 and not leftover memory.
        return screen != nullptr ? ToScripting(screen->GetCurrentResolution()) : ScriptingResolution{};
    }

    void Screen_SetResolution(int32_t width, int32_t height, ScriptingBool fullScreen, int32_t preferredRefreshRate)
    {
        // Size and rate are passed on unchecked. Only the flag is converted, with any nonzero
        // ScriptingBool counting as true.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->RequestResolution(width, height, fullScreen != 0, preferredRefreshRate);
    }

    int32_t Screen_get_width()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // A width of 0 stands for a missing screen manager, so code that divides by it has to
        // allow for that.
        return screen != nullptr ? screen->GetWidth() : 0;
    }

    int32_t Screen_get_height()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // Falls back to 0 like the width, so an aspect ratio taken from the two would be 0 by 0 in
        // that case.
        return screen != nullptr ? screen->GetHeight() : 0;
    }

    ScriptingBool Screen_get_fullScreen()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // Reports windowed when there is no screen manager.
        return screen != nullptr && screen->IsFullScreen() ? 1 : 0;
    }

    void Screen_set_fullScreen(ScriptingBool fullScreen)
    {
        // Asks for the mode change alone and leaves the size out, unlike SetResolution, which
        // passes both.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->RequestFullScreen(fullScreen != 0);
    }

    ScriptingBool Screen_get_showCursor()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // The test is turned round compared with the other flags: no screen manager means that the
        // cursor counts as shown, so the fallback is 1 and not 0.
        return screen == nullptr || screen->GetShowCursor() ? 1 : 0;
    }

    void Screen_set_showCursor(ScriptingBool show)
    {
        // Without a screen manager the value is dropped, and the getter goes on reporting the
        // cursor as shown.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetShowCursor(show != 0);
    }

    ScriptingBool Screen_get_lockCursor()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // Falls back to unlocked, which fits the visible cursor that showCursor reports in the
        // same case.
        return screen != nullptr && screen->GetLockCursor() ? 1 : 0;
    }

    void Screen_set_lockCursor(ScriptingBool lock)
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetLockCursor(lock != 0);
    }

    int32_t Screen_get_orientation()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // Unknown takes the place of the zero used by the numeric getters, so a script can tell
        // that no orientation is available.
        return screen != nullptr ? screen->GetScreenOrientation() : ScreenOrientation::Unknown;
    }

    void Screen_set_orientation(int32_t orientation)
    {
        // Sets the requested orientation, while the getter reads GetScreenOrientation, so the
        // value read back need not be the one just set.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetRequestedOrientation(orientation);
    }

    // Tests one bit of the mask. With a mask of 5, bit 4 gives 4 and is allowed, while bit 2 gives
    // 0 and is not.
    bool IsAutorotationAllowed(int32_t bit)
    {
        ScreenManager* screen = GetScreenManagerPtr();
        return screen != nullptr && (screen->GetAutorotationMask() & bit) != 0;
    }

    void SetAutorotationAllowed(int32_t bit, ScriptingBool allowed)
    {
        // dynamic_cast gives null both for a missing manager and for one of another kind, so the
        // change is silently ignored on those. The getter above reads the mask through the base
        // class and works with whichever manager is present.
        if (auto* screen = dynamic_cast<ScreenManagerIPhone*>(GetScreenManagerPtr()))
            screen->SetAllowedOrientation(bit, allowed != 0);
    }

    ScriptingBool Screen_get_autorotateToPortrait()
    {
        // The helper returns a C++ bool, which is turned into the ScriptingBool 1 or 0 here, as in
        // the three getters below.
        return IsAutorotationAllowed(AutorotationBit::Portrait) ? 1 : 0;
    }

    void Screen_set_autorotateToPortrait(ScriptingBool allowed)
    {
        // Passes the raw ScriptingBool; the conversion to bool happens once, in
        // SetAutorotationAllowed.
        SetAutorotationAllowed(AutorotationBit::Portrait, allowed);
    }

    ScriptingBool Screen_get_autorotateToPortraitUpsideDown()
    {
        return IsAutorotationAllowed(AutorotationBit::PortraitUpsideDown) ? 1 : 0;
    }

    void Screen_set_autorotateToPortraitUpsideDown(ScriptingBool allowed)
    {
        // Changes only its own bit as far as this layer is concerned; the four directions are set
        // by separate calls.
        SetAutorotationAllowed(AutorotationBit::PortraitUpsideDown, allowed);
    }

    ScriptingBool Screen_get_autorotateToLandscapeLeft()
    {
        return IsAutorotationAllowed(AutorotationBit::LandscapeLeft) ? 1 : 0;
    }

    void Screen_set_autorotateToLandscapeLeft(ScriptingBool allowed)
    {
        SetAutorotationAllowed(AutorotationBit::LandscapeLeft, allowed);
    }

    ScriptingBool Screen_get_autorotateToLandscapeRight()
    {
        return IsAutorotationAllowed(AutorotationBit::LandscapeRight) ? 1 : 0;
    }

    void Screen_set_autorotateToLandscapeRight(ScriptingBool allowed)
    {
        SetAutorotationAllowed(AutorotationBit::LandscapeRight, allowed);
    }

    float Screen_get_sleepTimeout()
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // 0.0f is also the answer without a screen manager, so it need not be a timeout that was
        // set.
        return screen != nullptr ? screen->GetSleepTimeout() : 0.0f;
    }

    void Screen_set_sleepTimeout(float seconds)
    {
        // The number goes through unchanged, so special or negative values are left for the screen
        // manager to interpret.
        if (ScreenManager* screen = GetScreenManagerPtr())
            screen->SetSleepTimeout(seconds);
    }
} // namespace

void RegisterScreenBindings()
{
    InternalCalls::Register("FenraEngine.Screen::get_resolutions", Screen_get_resolutions);
    InternalCalls::Register("FenraEngine.Screen::get_currentResolution", Screen_get_currentResolution);
    InternalCalls::Register("FenraEngine.Screen::SetResolution", Screen_SetResolution);
    InternalCalls::Register("FenraEngine.Screen::get_width", Screen_get_width);
    InternalCalls::Register("FenraEngine.Screen::get_height", Screen_get_height);
    InternalCalls::Register("FenraEngine.Screen::get_fullScreen", Screen_get_fullScreen);
    InternalCalls::Register("FenraEngine.Screen::set_fullScreen", Screen_set_fullScreen);
    InternalCalls::Register("FenraEngine.Screen::get_showCursor", Screen_get_showCursor);
    InternalCalls::Register("FenraEngine.Screen::set_showCursor", Screen_set_showCursor);
    InternalCalls::Register("FenraEngine.Screen::get_lockCursor", Screen_get_lockCursor);
    InternalCalls::Register("FenraEngine.Screen::set_lockCursor", Screen_set_lockCursor);
    InternalCalls::Register("FenraEngine.Screen::get_orientation", Screen_get_orientation);
    InternalCalls::Register("FenraEngine.Screen::set_orientation", Screen_set_orientation);
    InternalCalls::Register("FenraEngine.Screen::get_autorotateToPortrait", Screen_get_autorotateToPortrait);
    InternalCalls::Register("FenraEngine.Screen::set_autorotateToPortrait", Screen_set_autorotateToPortrait);
    // The four autorotation pairs differ only in the direction named, so the string, the function
    // and the bit used inside it must agree.
    InternalCalls::Register("FenraEngine.Screen::get_autorotateToPortraitUpsideDown",
                            Screen_get_autorotateToPortraitUpsideDown);
    InternalCalls::Register("FenraEngine.Screen::set_autorotateToPortraitUpsideDown",
                            Screen_set_autorotateToPortraitUpsideDown);
    InternalCalls::Register("FenraEngine.Screen::get_autorotateToLandscapeLeft", Screen_get_autorotateToLandscapeLeft);
    InternalCalls::Register("FenraEngine.Screen::set_autorotateToLandscapeLeft", Screen_set_autorotateToLandscapeLeft);
    InternalCalls::Register("FenraEngine.Screen::get_autorotateToLandscapeRight",
                            Screen_get_autorotateToLandscapeRight);
    InternalCalls::Register("FenraEngine.Screen::set_autorotateToLandscapeRight",
                            Screen_set_autorotateToLandscapeRight);
    InternalCalls::Register("FenraEngine.Screen::get_sleepTimeout", Screen_get_sleepTimeout);
    InternalCalls::Register("FenraEngine.Screen::set_sleepTimeout", Screen_set_sleepTimeout);
}

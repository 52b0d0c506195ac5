/*
 * Lets the native GUI manager call into managed GUI code through one stateless object that is
 * handed over on install and replaced by null on uninstall. Calls go through method pointers held
 * by the script manager, fetched afresh each time, so a missing manager or method turns the call
 * into a no-op or a false result. The window pass is the most involved: it opens a GUI pass, runs
 * the windows, then closes the pass or hands over the exception.
 */
#include "Runtime/Mono/ScriptGUICalls.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"

namespace
{
    // The member pointer selects which cached method to read. Null means either no manager or an
    // empty slot, and callers treat both as nothing to call.
    MonoMethod* CommonMethod(MonoMethod* CommonMonoClasses::*slot)
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->GetCommonClasses().*slot : nullptr;
    }

    class ScriptGUICalls final : public GUIManagedCalls
    {
    public:
        // Loads the object when it is not loaded yet.
        GUIScript* ResolveGUIScript(int32_t instanceID) override
        {
            return ObjectCast<MonoBehaviour>(PPtr<Object>::FromInstanceID(instanceID).Get());
        }

        // A pass of its own around the managed window handling, on a managed copy of the event: owner 0, layout
        // on, the in-game windows' list. It closes without layout or windows, so the clip stack and the pass flag
        // are left clean for the behaviours.
        bool DoWindows(const InputEvent& event) override
        {
            MonoManager* manager = GetMonoManagerPtr();
            const MonoBehaviour::GUIEventFunctions& events = MonoBehaviour::GetGUIEventFunctions();
            if (manager == nullptr || events.toManaged == nullptr)
                return false;
            const CommonMonoClasses& common = manager->GetCommonClasses();
            // All three are checked before the first call, so a pass is never begun when the
            // method to run its windows or to end it is missing.
            if (common.beginGUI == nullptr || common.endGUI == nullptr || common.beginWindows == nullptr)
                return false;
            MonoObject* managedEvent = events.toManaged(event);
            const uint32_t handle = GetGUIState().inGameWindowsIDList.GetManagedHandle();
            MonoObject* idList = handle != 0 ? mono_gchandle_get_target(handle) : nullptr;
            int32_t skinMode = 0;
            int32_t owner = 0;
            MonoBoolean layout = 1;
            // Value arguments go in by address and managed references as the pointer itself, in
            // the order of the managed parameters.
            void* beginArgs[] = {managedEvent, &skinMode, &owner, &layout, idList};
            CallStaticMonoMethod(common.beginGUI, beginArgs);

            MonoObject* exception = nullptr;
            void* windowArgs[] = {managedEvent, &skinMode, idList, &owner};
            // The exception is caught here instead of being left to the helper, because it decides
            // how the pass ends.
            CallStaticMonoMethodCore(common.beginWindows, windowArgs, &exception);
            if (exception != nullptr)
            {
                MonoMethod* fromException = manager->FindEngineMethodQuiet("GUIUtility", "EndGUIFromException");
                MonoObject* handled = nullptr;
                if (fromException != nullptr)
                {
                    void* args[] = {exception};
                    handled = CallStaticMonoMethod(fromException, args);
                }
                // The exception is logged unless the managed handler returns true. Either way the
                // normal end call below is skipped and the event is reported as not used.
                if (!IsManagedBooleanTrue(handled))
                    LogManagedException(exception, 0, "");
                return false;
            }
            MonoBoolean no = 0;
            void* endArgs[] = {&no, &no, idList};
            CallStaticMonoMethod(common.endGUI, endArgs);
            // Asks the same managed copy the windows received, since a window marks that object
            // and not the native event.
            return events.isUsed != nullptr && events.isUsed(managedEvent);
        }

        void BeginTabControlSearch() override
        {
            if (MonoMethod* method = CommonMethod(&CommonMonoClasses::beginTabControlSearch))
                CallStaticMonoMethod(method, nullptr);
        }

        void EndTabControlSearch(int32_t direction) override
        {
            if (MonoMethod* method = CommonMethod(&CommonMonoClasses::endTabControlSearch))
            {
                void* args[] = {&direction};
                CallStaticMonoMethod(method, args);
            }
        }

        void SetKeyboardControl(int32_t controlID) override
        {
            if (MonoMethod* method = CommonMethod(&CommonMonoClasses::setKeyboardControl))
            {
                void* args[] = {&controlID};
                CallStaticMonoMethod(method, args);
            }
        }
    };

    // The manager keeps this object's address, so it has static storage and outlives every
    // install.
    ScriptGUICalls s_Calls;
} // namespace

void InstallScriptGUICalls()
{
    // Without a GUI manager nothing is remembered for later, so this has to run once the manager
    // exists.
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->SetManagedCalls(&s_Calls);
}

void UninstallScriptGUICalls()
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->SetManagedCalls(nullptr);
}

#include "Runtime/Mono/ScriptGUICalls.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"

namespace
{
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

        // The in-game windows belong to the managed GUI's window pass, which this engine assembly does not carry
        // yet: no window ever takes the event.
        bool DoWindows(const InputEvent&) override { return false; }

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

    ScriptGUICalls s_Calls;
} // namespace

void InstallScriptGUICalls()
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->SetManagedCalls(&s_Calls);
}

void UninstallScriptGUICalls()
{
    if (GUIManager* gui = GetGUIManagerPtr())
        gui->SetManagedCalls(nullptr);
}

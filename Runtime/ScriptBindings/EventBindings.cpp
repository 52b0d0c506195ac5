// Bindings of FenraEngine.Event (scripting-api/gui/Event.cs): the copy between two managed events and the
// event's own copies of its command name.

#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>

namespace
{
    // The finalizer's call: nothing else can reach the event any more, so the copy goes at once on the finalizer
    // thread.
    void Event_Cleanup(MonoObject* self)
    {
        ReleaseManagedEventCommandName(self);
    }

    void Event_CopyInternal(MonoObject* source, MonoObject* target)
    {
        if (source == nullptr || target == nullptr)
        {
            RaiseNullReferenceException();
            return;
        }
        CopyManagedEvent(source, target);
    }

    MonoString* Event_ConvertCStringToString(void* text)
    {
        return MonoStringNew(text != nullptr ? static_cast<const char*>(text) : "");
    }

    // A null text stores no string, which reads back as "".
    void* Event_ConvertStringToCString(void* old, MonoString* text)
    {
        FreeManagedEventString(static_cast<char*>(old));
        if (text == nullptr)
            return nullptr;
        const std::string utf8 = MonoStringToStd(text);
        return CopyManagedEventString(utf8.c_str());
    }
} // namespace

void RegisterEventBindings()
{
    InternalCalls::Register("FenraEngine.Event::Cleanup", Event_Cleanup);
    InternalCalls::Register("FenraEngine.Event::CopyInternal", Event_CopyInternal);
    InternalCalls::Register("FenraEngine.Event::ConvertCStringToString", Event_ConvertCStringToString);
    InternalCalls::Register("FenraEngine.Event::ConvertStringToCString", Event_ConvertStringToCString);
}

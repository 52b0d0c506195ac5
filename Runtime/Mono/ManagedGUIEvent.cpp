/*
 * Copies GUI event records between the engine's InputEvent and the managed event object. The
 * fields in front of commandName travel as one block of bytes, so the managed object must lay them
 * out exactly as InputEvent does. The command name is a heap pointer and is handled apart from the
 * block: a managed event owns its own copy, which is freed on release or replacement.
 * InstallManagedGUIEvents hands the conversion and the used test to MonoBehaviour.
 */
#include "Runtime/Mono/ManagedGUIEvent.h"

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"
#include "Runtime/GUI/InputEvent.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdlib>
#include <cstring>

namespace
{
    // The record's bytes inside the managed object; the managed memory is never an InputEvent object, so it is
    // only copied into and out of as bytes.
    unsigned char* RecordBytes(MonoObject* managedEvent)
    {
        // The record starts right after the object header: with a 16-byte header, a field at
        // offset 8 in InputEvent lies 24 bytes into the managed object.
        return reinterpret_cast<unsigned char*>(managedEvent) + sizeof(ScriptingObjectHeader);
    }

    char* CommandNameOf(MonoObject* managedEvent)
    {
        char* name = nullptr;
        // Copies the pointer, not the text; the string still belongs to the managed event.
        std::memcpy(&name, RecordBytes(managedEvent) + offsetof(InputEvent, commandName), sizeof(name));
        return name;
    }

    void StoreCommandName(MonoObject* managedEvent, char* name)
    {
        // Overwrites the slot without freeing it, so the caller must have dealt with the old
        // string.
        std::memcpy(RecordBytes(managedEvent) + offsetof(InputEvent, commandName), &name, sizeof(name));
    }

} // namespace

char* CopyManagedEventString(const char* text)
{
    // strdup allocates with malloc, which is why FreeManagedEventString uses std::free.
    return text != nullptr ? strdup(text) : nullptr;
}

void FreeManagedEventString(char* text)
{
    std::free(text);
}

void ReleaseManagedEventCommandName(MonoObject* managedEvent)
{
    if (managedEvent == nullptr)
        return;
    FreeManagedEventString(CommandNameOf(managedEvent));
    // With the slot cleared, a second release frees null, which does nothing.
    StoreCommandName(managedEvent, nullptr);
}

ManagedEventRecord::ManagedEventRecord(MonoObject* managedEvent) : m_ManagedEvent(managedEvent)
{
    // Stops before commandName, so the scratch record never shares the managed event's string.
    if (managedEvent != nullptr)
        std::memcpy(static_cast<void*>(&m_Record), RecordBytes(managedEvent), offsetof(InputEvent, commandName));
}

ManagedEventRecord::~ManagedEventRecord()
{
    // Writes the whole block back, changed or not, so changes made directly to the managed event
    // during the scope are overwritten.
    if (m_ManagedEvent != nullptr)
        std::memcpy(RecordBytes(m_ManagedEvent), static_cast<const void*>(&m_Record),
                    offsetof(InputEvent, commandName));
}

void CopyManagedEvent(MonoObject* source, MonoObject* target)
{
    // memcpy does not allow overlapping ranges, and there is nothing to change.
    if (source == target)
        return;
    // A source without a command name gives null, which then clears the target's name.
    char* copy = CopyManagedEventString(CommandNameOf(source));
    std::memcpy(RecordBytes(target), RecordBytes(source), offsetof(InputEvent, commandName));
    FreeManagedEventString(CommandNameOf(target));
    StoreCommandName(target, copy);
}

MonoObject* InputEventToManagedEvent(const InputEvent& event)
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoObject* managed = MonoObjectNew(manager != nullptr ? manager->GetCommonClasses().event : nullptr);
    if (managed == nullptr)
        return nullptr;
    std::memcpy(RecordBytes(managed), &event, offsetof(InputEvent, commandName));
    // The managed event frees its name independently of the engine's event, so the two must not
    // share one string.
    StoreCommandName(managed, CopyManagedEventString(event.commandName));
    return managed;
}

bool IsManagedEventUsed(MonoObject* managedEvent)
{
    if (managedEvent == nullptr)
        return false;
    int32_t type = 0;
    // Reads just the type field, without building a full record.
    std::memcpy(&type, RecordBytes(managedEvent) + offsetof(InputEvent, type), sizeof(type));
    return type == InputEventType::Used;
}

void InstallManagedGUIEvents()
{
    MonoBehaviour::GUIEventFunctions functions;
    functions.toManaged = &InputEventToManagedEvent;
    functions.isUsed = &IsManagedEventUsed;
    MonoBehaviour::SetGUIEventFunctions(functions);
}

#pragma once
// The managed FenraEngine.Event of a GUI call: a new managed object holding a copy of the engine's event record
// right after its object header (scripting-api/gui/Event.cs), with a private copy of the command name that the
// managed event's finalizer gives back.

#include "Runtime/GUI/InputEvent.h"

typedef struct _MonoObject MonoObject;

/// A new managed Event carrying the record; null before the engine assembly is loaded.
MonoObject* InputEventToManagedEvent(const InputEvent& event);
/// Whether a control marked the managed event used.
bool IsManagedEventUsed(MonoObject* managedEvent);

/// Gives back the event's copy of the command name: the managed event's finalizer calls it.
void ReleaseManagedEventCommandName(MonoObject* managedEvent);

/// The managed event's record as the engine's functions take it, for the length of one internal call: a copy
/// that goes back into the managed event when the scope ends (the command name stays the managed event's own).
/// A null managed event gives a scratch record that goes nowhere.
class ManagedEventRecord
{
public:
    explicit ManagedEventRecord(MonoObject* managedEvent);
    ~ManagedEventRecord();
    ManagedEventRecord(const ManagedEventRecord&) = delete;
    ManagedEventRecord& operator=(const ManagedEventRecord&) = delete;

    InputEvent& Get() { return m_Record; }

private:
    MonoObject* m_ManagedEvent;
    InputEvent m_Record;
};

/// Copies the source event's record into the target with a private copy of the source's command name, freeing
/// the target's; the same event on both sides changes nothing.
void CopyManagedEvent(MonoObject* source, MonoObject* target);
/// The command-name strings of managed events: a new copy of text (null for null), and the release of one.
char* CopyManagedEventString(const char* text);
void FreeManagedEventString(char* text);

/// Hands both conversions to the script component's GUI calls.
void InstallManagedGUIEvents();

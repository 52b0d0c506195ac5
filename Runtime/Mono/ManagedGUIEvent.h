#pragma once
// The managed FenraEngine.Event of a GUI call: a new managed object holding a copy of the engine's event record
// right after its object header (scripting-api/gui/GUIShells.cs), with a private copy of the command name that the
// managed event's finalizer gives back.

struct InputEvent;
typedef struct _MonoObject MonoObject;

/// A new managed Event carrying the record; null before the engine assembly is loaded.
MonoObject* InputEventToManagedEvent(const InputEvent& event);
/// Whether a control marked the managed event used.
bool IsManagedEventUsed(MonoObject* managedEvent);

/// Gives back the event's copy of the command name: the managed event's finalizer calls it.
void ReleaseManagedEventCommandName(MonoObject* managedEvent);

/// Hands both conversions to the script component's GUI calls.
void InstallManagedGUIEvents();

#pragma once
// The script host's side of the GUI manager's dispatch: script components as GUI scripts, and the managed GUI's
// tab-search and keyboard-control calls when the engine assembly has them.

/// Installs the calls on the GUI manager, when there is one; the manager calls them from then on.
void InstallScriptGUICalls();
/// Takes them away again (the manager goes back to resolving scripts through the object registry).
void UninstallScriptGUICalls();

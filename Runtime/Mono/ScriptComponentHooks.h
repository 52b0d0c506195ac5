#pragma once
// What the component rules (Runtime/BaseClasses/GameObjectUtility) ask of scripts: finding a script by class
// name, describing it, the component types its class requires, and binding a script to a new script component.
// The script host answers once its script components are registered.

void InstallScriptComponentHooks();
void UninstallScriptComponentHooks();

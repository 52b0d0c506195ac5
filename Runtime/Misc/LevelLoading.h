#pragma once
// The main-thread half of loading a scene: replacing the old scene's objects and level managers, collecting the
// managers of the new one, integrating what the loading thread read, and resetting the scene systems.
//
// A scene's game objects are the registered game objects that are neither persistent (assets read from files)
// nor marked with the hide flag "don't save" (4); the level state marks everything kept across a load with that
// flag while the old scene is destroyed.

#include "Runtime/BaseClasses/BaseObject.h"

#include <cstdint>
#include <string>
#include <vector>

/// Objects with this hide flag survive the destruction of a scene and are roots of the unused-asset collection.
constexpr HideFlags kHideFlagDontSave = 4;

/// A new manager of the class with its defaults: created, Reset, AfterLoad (mode 0), named with its class name.
Object* CreateDefaultManager(int32_t classID);
/// Dereferences each listed manager (so each integrates at once, in list order), then fills every manager slot:
/// the one registered manager of the slot's class, a default one when there is none, the one at the lowest
/// address when there are several (logged).
void CollectLevelManagers(const std::vector<int32_t>& managerIDs);
/// The instance IDs of the level managers in the manager table.
std::vector<int32_t> CollectLevelManagerIDs();

/// Destroys every scene game object and the level managers, then lets the physics manager rebuild its scene.
void DestroyCurrentScene();

/// After the old scene is gone: integrates the new level (its managers first), closes the level file, collects
/// the global managers again, unloads unused assets and resets the scene systems.
void PlayerLoadSceneFile(const std::string& levelPath, const std::vector<int32_t>& managerIDs);
/// The first scene, from "mainData": replaces the default level managers made before it.
void PlayerLoadMainData(const std::vector<int32_t>& managerIDs);
/// After an additive level's objects are integrated: merges its lightmaps into the current scene's.
void PlayerLoadAdditiveLevel(const std::string& levelPath, const std::vector<int32_t>& levelObjectIDs);
/// Text meshes, render surfaces, device state, a managed collection, particles and renderers, physics and the
/// delayed calls that wait for a level.
void ResetSceneSystemsAfterLoad();

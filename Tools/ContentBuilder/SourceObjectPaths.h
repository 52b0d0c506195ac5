#pragma once
// Objects named by the path of names that leads to them, as a person sees a scene: "Board/Tile/MeshRenderer" is
// the MeshRenderer of the game object "Tile" below the root game object "Board"; "Board/Tile" is that game object.
// Each part but the last names a child game object (by its transform's father); the last names a child game
// object or a component by its class (or a base class). Placed instances are found like any objects, so a path
// reaches into their copies.
//
// A reference field may give a path instead of an id (`target: "Board/Tile/MeshRenderer"`); an instance's
// overrides may name the prefab object by a path below the prefab's root (`Transform.m_LocalPosition`,
// `Body/MeshRenderer.m_Materials`).

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <string>
#include <vector>

/// A reference text that is a path rather than an id or "file:id": it names no file and no number.
bool IsObjectPath(const std::string& text);

/// The local IDs of the objects `path` names in `file`: from the file's root game objects, or below the game
/// object `start` when it is not 0.
std::vector<int32_t> FindObjectsByPath(const SourceFile& file, const std::string& path, int32_t start = 0);

/// The root game object of a prefab (the one whose transform has no father); 0 when there is none or several.
int32_t FindRootGameObject(const SourceFile& file);

/// Turns every path reference of the file's objects into the reference of the object it names. Errors name the
/// file, line and column; false when there was any.
bool ResolveObjectPaths(SourceFile& file, BuildDiagnostics& diagnostics);

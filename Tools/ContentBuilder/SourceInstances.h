#pragma once
// Placed instances: each instance entry of a source (see SourceInstance) becomes a fresh copy of its prefab's
// objects at the entry's place in the file.
//
// A copy's local ID follows from the instance's id and the prefab object's local ID alone (CopyLocalID), so a
// rebuild gives the same bytes. References inside the prefab point at the copies; references out of it stay. The
// prefab's root transforms (those without a father) go under the instance's `parent`, and the overrides set
// fields of the copies by the prefab's local IDs. Prefabs may hold instances themselves, to kPrefabDepth levels.
// The prefab stays an asset of its own.

#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/SourceFile.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr size_t kPrefabDepth = 8;

/// The local ID of the copy of prefab object `localID` in instance `instanceID`: from 1 to 2147483647.
int32_t CopyLocalID(int32_t instanceID, int32_t localID);

/// The source of a name below the source root; null when there is none.
using SourceLookup = std::function<SourceFile*(const std::string& name)>;

/// Expands the instances of every file (prefabs first, whichever file names them). False when any instance has
/// an error; the placeholders of the instances are gone from the files either way.
bool ExpandInstances(const std::vector<SourceFile*>& files, const SourceLookup& find, BuildDiagnostics& diagnostics);

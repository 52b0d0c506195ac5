#pragma once
// The level linter: every level description given (files, or folders searched for "*.level") checked the way a
// build checks it, against the piece table, prefabs and scripts of the source tree it lies in (the folder above
// the level's own, as in "<root>/Levels/Board-7.level"). A hand-written scene given (a ".yaml" file) has the objects
// the game numbers by their names checked: its stages, and the bonus items below each chain; in it and in the prefabs
// a level places, every wandering creature holds its four indicators. Every problem of every file is reported.
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/ClassCatalog.h"

#include <string>
#include <vector>

/// False when any level has a problem, or a path names neither a level nor a folder.
bool LintLevels(const std::vector<std::string>& paths, ClassCatalog& catalog, BuildDiagnostics& diagnostics);

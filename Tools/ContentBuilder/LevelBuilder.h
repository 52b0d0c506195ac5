#pragma once
// LevelBuilder: a level description made into the source text of its scene, checked against the piece table and
// the pieces' prefabs on the way (the level linter is this step without its output).
//
// The scene holds, in this order:
// - one instance of the table's frame prefab: its camera moved to look down at 60 degrees at the board's centre
//   from far enough that the whole grid fits every view of kLevelViews; its box-collider plane moved under the
//   board's centre and sized to the grid plus one cell; the level's `clock:` fields set on its scripts;
// - the board intro object "Board", tagged with the table's board tag, with the table's intro script if it names
//   one and the level's `board:` fields on it; then one more such intro per group of `groups:`, named by it;
// - under the intro (or the intro of the group a piece names), one prefab instance per piece at its cell (x, 0, z)
//   and yaw: the grid's pieces in text order (a floor tile laid first under a glyph whose piece needs one, fences
//   where the walls are), then the pieces list in order, each with its script fields set by name and its
//   references resolved to the components of the pieces they name by id;
// - under a piece, the members of its child lists (the piece table's `children:`): one instance of the list's piece
//   type each, at the piece's place and unturned, named by its place in the list ("0", "1", ...), with its own
//   fields and an id of its own, and below it one marker (an object with a transform alone, also named "0", "1",
//   ...) at each cell of its `cells:`. A walker must be such a member of a spawner, and a spawner must stand
//   directly under its intro.
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/LevelPieceTable.h"
#include "Tools/ContentBuilder/LevelSource.h"
#include "Tools/ContentBuilder/SourceInstances.h"

#include <string>

/// A screen the level camera must show the whole board on, with the vertical field of view the game's screen
/// fitting gives it.
struct LevelView
{
    int32_t width = 0;
    int32_t height = 0;
    double verticalFieldOfView = 0;
};

inline constexpr LevelView kLevelViews[] = {{1024, 768, 12.97}, {1920, 1080, 9.6}, {1280, 1024, 13.6}};

/// The camera's tilt below the horizon, in degrees.
constexpr double kLevelCameraPitch = 60.0;

struct LevelCamera
{
    double position[3] = {0, 0, 0};
    /// (x, y, z, w).
    double rotation[4] = {0, 0, 0, 1};
};

/// Where the camera of a grid of `columns` x `rows` cells stands.
LevelCamera LevelCameraFor(int32_t columns, int32_t rows);

/// Where a point of the scene shows in `view` from `camera`, in viewport coordinates (0..1 inside); false when it
/// lies behind the camera.
bool ProjectToLevelView(const LevelCamera& camera, const LevelView& view, const double point[3], double& x, double& y);

/// The scene text of `level`, whose prefabs and scripts `find` gives by name below the source root. Every problem is
/// reported at the line and column of the level (or table) it comes from; false when there was any.
bool BuildLevelScene(const LevelSource& level, const LevelPieceTable& table, const SourceLookup& find,
                     std::string& sceneText, BuildDiagnostics& diagnostics);

/// A level source's name below the source root ("Levels/Board-7.level").
bool IsLevelSourceName(const std::string& name);

/// The level sources of `names` that a build settings' "levels" entry of the form "<folder>/*.level" names, in
/// level-number order (Board-2 before Board-10); false when `pattern` is not of that form.
bool ExpandLevelPattern(const std::string& pattern, const std::vector<std::string>& names,
                        std::vector<std::string>& levels);

/// Reads the level source `name` (shown as `displayPath`) and the piece table, checks both, and makes the level's
/// scene text: the level builder and linter in one step. The level's file name must be the table's level prefix
/// followed by its number.
bool BuildLevelSceneFromText(const std::string& levelText, const std::string& name, const std::string& displayPath,
                             const std::string& tableText, const std::string& tableDisplayPath,
                             const SourceLookup& find, std::string& sceneText, BuildDiagnostics& diagnostics);

#pragma once
// LevelSource: a level description ("Levels/Board-7.level"), the compact text form of one board that the level
// builder turns into a scene. The text is YAML:
//
//     grid: |                     # cell (x, z) at line 2(rows - 1 - z) + 1, column 2x + 1 of the block
//       +-+-+-+
//       |. . .|                   # '|' between cells: a fence at yaw 90 on the right-hand cell
//       + +-+ +                   # '-' under a cell: a fence at yaw 0 on that cell
//       |.   .|                   # ' ' no floor; other glyphs come from the piece table
//       +-+-+-+
//     pieces:
//       - {type: Arrow, cell: [1, 0], yaw: 90, id: first, speed: 2}
//       - {cell: [0, 0], count: 3}  # no type: more fields for the piece the grid put on that cell
//       - type: Spawner           # a child list the piece table declares: members "0", "1"... under the piece
//         cell: [2, 0]
//         walkers: [{id: w1, speed: 2, cells: [[2, 1]]}]  # cells: marker children of the member
//     clock: {seconds: 60}
//     board: {showBoard: true}    # fields of the board intro's script
//     groups:                     # more intros, each over the pieces whose 'group' names it
//       late: {watchedPads: [pad1, pad2], zoomAmount: 2}
//     seed: 7
//     solution:                   # the moves that win it, each at a time in seconds of the level
//       - {t: 1.5, lay: [1, 2], dir: -z}   # a touch on the cell, swiped towards a neighbour: an arrow
//       - {t: 3, tap: [0, 0]}     # a touch on the cell
//       - {t: 4, key: 27}         # a key, by the engine's key code
//       - {t: 9, close: true}     # the window's close button
//     stars: 3
//     dives: 1                    # flying creatures' dives its replay expects before the result (none unless given)
//     exit: Intro                 # instead of stars: the level ends by leading out to this scene, without a result
//     model: none                 # the solver does not play it (off-grid actors); its solution is authored
//
// Every grid line has the same length, and the first starts with a corner: YAML takes a block's indentation from
// its first line, so one that began with a space would shift the whole grid.
//
// The reader checks the form alone; what needs the piece table and the prefabs (glyphs, types, fields, references)
// is the level builder's. Every message names the file, line and column it is about.
#include "Tools/ContentBuilder/BuildDiagnostics.h"

#include <yaml-cpp/yaml.h>

#include <cstdint>
#include <string>
#include <vector>

/// Where a value stands in the level's text: 1-based line and column.
struct LevelMark
{
    int32_t line = 0;
    int32_t column = 0;
};

struct LevelCell
{
    int32_t x = 0;
    int32_t z = 0;
    bool operator==(const LevelCell&) const = default;
    auto operator<=>(const LevelCell&) const = default;
};

/// A fence of the grid: on the -Z edge of its cell at yaw 0, on its -X edge at yaw 90.
struct LevelFence
{
    LevelCell cell;
    int32_t yaw = 0;
    LevelMark mark;
};

/// A cell glyph of the grid other than a hole.
struct LevelGlyph
{
    LevelCell cell;
    char glyph = '.';
    LevelMark mark;
};

struct LevelGrid
{
    int32_t columns = 0;
    int32_t rows = 0;
    /// Cell by cell in text order: top line first, left to right.
    std::vector<LevelGlyph> glyphs;
    /// In text order.
    std::vector<LevelFence> fences;

    bool Contains(const LevelCell& cell) const
    {
        return cell.x >= 0 && cell.z >= 0 && cell.x < columns && cell.z < rows;
    }
};

/// A script field given by name, its value as written.
struct LevelField
{
    std::string name;
    YAML::Node value;
    LevelMark mark;
};

struct LevelPiece
{
    /// Empty: the entry adds fields to the piece the grid puts on its cell.
    std::string type;
    bool onCell = false;
    LevelCell cell;
    /// Off-grid actors give a position instead of a cell.
    bool offGrid = false;
    double at[3] = {0, 0, 0};
    int32_t yaw = 0;
    std::string id;
    std::string group;
    std::vector<LevelField> fields;
    LevelMark mark;
    LevelMark typeMark;
    LevelMark cellMark;
};

/// One move of a level's solution.
struct LevelSolutionStep
{
    enum class Kind
    {
        Lay,
        Tap,
        Key,
        Close,
    };
    Kind kind = Kind::Tap;
    /// Seconds of the level, from 0.
    double time = 0;
    /// Lay and tap: the cell touched.
    LevelCell cell;
    /// Lay: the neighbour's offset the touch moves onto, one of (1, 0), (-1, 0), (0, 1), (0, -1).
    LevelCell direction;
    /// Key: the engine's key code.
    int32_t keyCode = 0;
    LevelMark mark;
};

/// A board intro of its own over the pieces that name it, with its script's fields.
struct LevelGroup
{
    std::string name;
    std::vector<LevelField> fields;
    LevelMark mark;
};

struct LevelSource
{
    /// The path shown in messages.
    std::string displayPath;
    LevelGrid grid;
    std::vector<LevelPiece> pieces;
    /// The level clock's fields by name.
    std::vector<LevelField> clock;
    /// The main board intro's fields by name.
    std::vector<LevelField> board;
    /// In text order.
    std::vector<LevelGroup> groups;
    bool hasSeed = false;
    int64_t seed = 0;
    /// The cells the solution touches, each with where it is written; a bare cell in the list is one too.
    std::vector<LevelCell> solution;
    std::vector<LevelMark> solutionMarks;
    /// The place in the solution's list of each of those cells.
    std::vector<size_t> solutionEntries;
    /// The timed moves of the solution, in their order.
    std::vector<LevelSolutionStep> solutionSteps;
    /// The solution lists bare cells, which carry no time to replay them at.
    bool solutionHasBareCells = false;
    int32_t stars = 0;
    LevelMark starsMark;
    /// The dives of flying creatures the replay expects to see begin before the level's result.
    int32_t dives = 0;
    LevelMark divesMark;
    /// The scene a level that ends at a scene exit leads out to, which its replay expects instead of stars.
    std::string exitScene;
    LevelMark exitMark;
    int64_t score = 0;
    /// How the solver plays the level: empty for its grid model; "none" for a level only the replay proves. The
    /// reader takes a plain name; the linter checks it.
    std::string model;
    LevelMark modelMark;
};

/// Parses a level's text; every problem is reported, and the answer is false when there was any.
bool ParseLevelSource(const std::string& text, LevelSource& level, BuildDiagnostics& diagnostics);

/// The level number of a level file name ("Levels/Board-12.level" -> 12, from the digits before the extension); -1
/// when the name ends in none.
int64_t LevelNumberOfName(const std::string& name);

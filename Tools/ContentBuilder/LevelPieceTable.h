#pragma once
// LevelPieceTable: "Levels/Pieces.yaml", what the level builder knows of each kind of board piece.
//
//     boardTag: Tabletop              # the tag of every board intro object
//     levelPrefix: Board-             # level scenes are named levelPrefix + number
//     frame: Prefabs/LevelFrame.yaml  # one instance per level: camera, light, board plane...
//     introScript: BoardIntro         # optional: the script class (or script asset, "Scripts.yaml:20") of
//                                     # every board intro's script component
//     introReferences: {watchedPads: StopPad}  # the intro fields that name pieces by id, and their class
//     pieces:
//       FloorTile: {prefab: Prefabs/Tile.yaml, glyph: ".", floor: own}
//       Fence: {prefab: Prefabs/Fence.yaml, wall: true}
//       Arrow: {prefab: Prefabs/Arrow.yaml, floor: tile, cell: register, references: {target: Transform}}
//       Spawner: {prefab: Prefabs/Spawner.yaml, role: spawner, positive: [count], children: {walkers: Walker}}
//       Walker: {prefab: Prefabs/Walker.yaml, role: walker}
//       Reward: {prefab: Prefabs/Reward.yaml, groupFields: [reveals]}
//
// floor: what the piece stands on: "tile" (a floor tile is laid under it; it cannot stand on a hole), "own" (it is
// floor itself) or "none". cell: "register" (it registers on its cell, one per cell), "close" (it closes its cell)
// or "none". references: the fields that name other pieces by id, with the class of the component they take.
// groupFields: the fields that name a group of the level (its `groups:` entry), which take that group's intro script.
// positive: the number fields a level may set only above 0. quarterTurns: the angle fields a level may set only to 0,
// 90, 180 or 270 degrees. needsOneOf: piece types of which a level that places
// this piece must place at least one as well, e.g. what registers the piece on the board. children: the child lists of
// a piece, each by the field name a level gives it under and the piece type of its members; a member becomes a child of
// the piece named by its place in the list ("0", "1", ...), and the `cells:` it lists become marker children of its
// own; a member's `cell: [x, z]` places it on that cell instead. childReferences: the child lists whose members the
// piece's script field of the list's name references, with the class of the members' component it takes; childFields
// names another script field for a list. A field that takes one reference, not a list, takes the list's one member.
// minChildren: the child lists a level must give at least that many members. nonZero: the vector fields a level may
// not set to all zeros (for a script that reads zero as "not set"). required: the fields every piece of the type
// must set, e.g. the references its script cannot do without. role: "walker" (it must stand in a spawner's
// child list) or "spawner" (it must stand directly under a board intro).
#include "Tools/ContentBuilder/BuildDiagnostics.h"
#include "Tools/ContentBuilder/LevelSource.h"

#include <map>
#include <string>
#include <vector>

enum class LevelFloorRule
{
    NeedsTile,
    OwnFloor,
    None,
};

enum class LevelPieceRole
{
    None,
    Walker,
    Spawner,
};

enum class LevelCellRule
{
    None,
    Registers,
    Closes,
};

struct LevelPieceType
{
    std::string name;
    std::string prefab;
    /// 0 for a piece that only the pieces list places.
    char glyph = 0;
    LevelFloorRule floor = LevelFloorRule::None;
    LevelCellRule cell = LevelCellRule::None;
    /// The piece every fence of a grid is made of.
    bool wall = false;
    /// Field name -> the class of what it references.
    std::map<std::string, std::string> references;
    /// Fields that name a group of the level and take its intro script.
    std::vector<std::string> groupFields;
    /// Number fields that must be above 0.
    std::vector<std::string> positive;
    /// Angle fields that must be 0, 90, 180 or 270.
    std::vector<std::string> quarterTurns;
    /// Types of which a level placing this piece must place one too (what registers it on the board).
    std::vector<std::string> needsOneOf;
    /// Child list name -> the piece type of its members.
    std::map<std::string, std::string> children;
    /// Child list name -> the class of the members' component that the piece's field of that name references.
    std::map<std::string, std::string> childReferences;
    /// Child list name -> the script field that references its members, when not the list's own name.
    std::map<std::string, std::string> childFields;
    /// Child list name -> the fewest members a level gives it.
    std::map<std::string, int32_t> minChildren;
    /// Vector fields that must not be all zeros.
    std::vector<std::string> nonZero;
    /// Fields every piece of the type must set.
    std::vector<std::string> required;
    LevelPieceRole role = LevelPieceRole::None;
};

struct LevelPieceTable
{
    std::string displayPath;
    std::string boardTag = "Tabletop";
    std::string levelPrefix = "Board-";
    std::string frame;
    std::string introScript;
    /// Intro field name -> the class of the pieces it references.
    std::map<std::string, std::string> introReferences;
    std::vector<LevelPieceType> types;

    const LevelPieceType* Find(const std::string& name) const;
    const LevelPieceType* FindGlyph(char glyph) const;
    /// The fence, and the floor tile that glyph '.' names; null when the table has none.
    const LevelPieceType* Wall() const;
    const LevelPieceType* Tile() const { return FindGlyph('.'); }
};

/// The name of the piece table below a source root.
constexpr const char* kLevelPieceTableSource = "Levels/Pieces.yaml";

bool ParseLevelPieceTable(const std::string& text, LevelPieceTable& table, BuildDiagnostics& diagnostics);

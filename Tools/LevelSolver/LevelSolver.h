#pragma once
// The level solver: searches the placements of up to five arrows laid in the level's first second (before any start
// gate opens) for the best result the grid model gives them: most stars first, then fewest arrows, then the
// earliest end. Only free floor cells that a walker stands on to decide in the run without the new arrow are tried,
// each in the four directions: a run with one more arrow is the same run up to the moment a walker first reaches
// that arrow's cell, so an arrow anywhere else could change nothing. Every placement the search plays counts against
// its node budget; past it the search stops and says so.
//
// The checks of a level: its stored solution gives exactly its `stars:` and `score:` in the model, no placement of
// fewer arrows wins it with three stars, and it is not won with no arrow at all.
#include "Tools/LevelSolver/LevelModel.h"

#include <cstdint>
#include <string>
#include <vector>

struct LevelSearchOptions
{
    int32_t maximumArrows = 5;
    /// Placements played, at the most.
    int64_t nodeBudget = 60000;
    /// Only wins of at least this many stars count; 3 stops at the first arrow count that earns three.
    int32_t leastStars = 1;
};

enum class LevelSearchStatus
{
    Found,
    /// No win of the stars asked for within the arrows allowed.
    None,
    /// The node budget ran out first.
    BudgetExceeded,
};

struct LevelSearchResult
{
    LevelSearchStatus status = LevelSearchStatus::None;
    std::vector<LevelArrow> arrows;
    LevelModelOutcome outcome;
    int64_t nodes = 0;
};

LevelSearchResult SearchPlacements(const LevelModel& model, const LevelSearchOptions& options);

/// The best placement: a search for three stars (with its early stops), then two, then any win, all within the one
/// node budget of the options.
LevelSearchResult SolveLevel(const LevelModel& model, const LevelSearchOptions& options);

/// The free floor cells at the level's start: floor with no piece registered on it, where a press lays an arrow.
bool IsFreeAtStart(const LevelModel& model, const LevelCell& cell);

struct LevelCheckResult
{
    /// Not modelled: the checks were not run, `message` says why.
    bool skipped = false;
    bool passed = false;
    std::string message;
    LevelModelOutcome solution;
    int64_t nodes = 0;
};

/// The solver's checks of one level file; the piece table is the one its level builder reads. `solutionOnly` checks
/// the stored solution's stars and score alone (levels that prove a piece rather than a puzzle).
LevelCheckResult CheckLevel(const std::string& path, const LevelPieceTable& table, int64_t nodeBudget,
                            bool solutionOnly = false);

/// Compares the model's run of a level's solution with the probe lines of the player's replay of it ("result
/// complete frame F", "saved S/T bonus B/N"): the same end, walkers saved and lost, bonus pieces collected, and the
/// result panel within one frame of the model's (the probe prints it in the frame the menu opens it). Empty when
/// they agree, else what differs.
std::string CompareWithReplay(const LevelModelOutcome& model, const std::string& probeOutput);

/// Reads and parses a level file with the builder's parser; false with the builder's messages (file and line).
bool LoadLevel(const std::string& path, LevelSource& level, std::string& messages);

/// Reads and parses a piece table; false with its messages.
bool LoadPieceTable(const std::string& path, LevelPieceTable& table, std::string& messages);

/// The level's text with its `solution:`, `stars:` and `score:` replaced by (or given) these; the solution's lays
/// at LevelModel::LayTime.
std::string WithSolution(const std::string& text, const std::vector<LevelArrow>& arrows, int32_t stars, int64_t score);

/// "(3, 0) +z" for an arrow.
std::string DescribeArrow(const LevelArrow& arrow);

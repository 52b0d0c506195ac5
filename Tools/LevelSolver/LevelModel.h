#pragma once
// LevelModel: a level description played out on the grid without the player. It follows the game's board rules
// step for step in the game's float32 arithmetic: walkers on the fixed step (0.02 s), the per-frame pieces (the
// start countdown, spawners, bonus items, stop pads, pickups, stages, the clock, the goal's drop-in) on the replay's
// frames (30 a second, the first two 0.02 s long). A level whose pieces the model lacks, or one that says
// `model: none`, is not modelled: Build says why.
#include "Tools/ContentBuilder/LevelPieceTable.h"
#include "Tools/ContentBuilder/LevelSource.h"

#include <cstdint>
#include <string>
#include <vector>

/// One arrow of a placement: its cell and the direction it points (Direction's numbering: 0 -Z, 1 -X, 2 +Z, 3 +X).
struct LevelArrow
{
    LevelCell cell;
    int32_t direction = 0;
    bool operator==(const LevelArrow&) const = default;
    auto operator<=>(const LevelArrow&) const = default;
};

/// A move the model plays: a lay (press, then the drag three frames later) or a tap, in the frame the replay plays it.
struct LevelModelMove
{
    bool lay = true;
    int32_t frame = 1;
    LevelCell cell;
    int32_t direction = 0;
};

enum class LevelModelEnd
{
    /// Still undecided when the run stopped (its frames ran out, or it was cut short by RunLimits).
    Open,
    Won,
    Lost,
    TimeUp,
};

struct LevelModelOutcome
{
    LevelModelEnd end = LevelModelEnd::Open;
    int32_t saved = 0;
    int32_t lost = 0;
    int32_t walkerTotal = 0;
    int32_t bonusCollected = 0;
    int32_t bonusTotal = 0;
    int64_t score = 0;
    /// 1 to 3 for a won level, else 0.
    int32_t stars = 0;
    /// The fixed step (from 0) in which the last walker was accounted for, and the frame (from 1) it ran in.
    int64_t endStep = -1;
    int32_t endFrame = 0;
    /// The frame in which the result panel opens, 0.8 s of frames after the end.
    int32_t resultFrame = 0;
    int32_t framesRun = 0;
    /// The free floor cells walkers stood on to decide, in the order first reached: the only cells where a further
    /// arrow could change the run.
    std::vector<LevelCell> reached;
    /// The cells of the player's arrows that turned a walker or were broken: an arrow not among them changed
    /// nothing in the run.
    std::vector<LevelCell> arrowsUsed;
};

struct LevelModelLimits
{
    /// Stop as soon as the level can no longer earn this many stars (0: play to the end).
    int32_t leastStars = 0;
    int32_t maximumFrames = 3600;
};

class LevelModel
{
public:
    /// False with the reason in `why` for a level the model does not play (a piece it lacks, `model: none`).
    bool Build(const LevelSource& level, const LevelPieceTable& table, std::string& why);

    /// Plays the level with the moves, in frame order.
    LevelModelOutcome Run(const std::vector<LevelModelMove>& moves, const LevelModelLimits& limits) const;

    /// The moves of the level's own solution; false with the reason when one cannot be modelled (a key, a close).
    static bool SolutionMoves(const LevelSource& level, std::vector<LevelModelMove>& moves, std::string& why);

    /// The moves that lay the arrows one after another in the level's first frames: a lay every 0.2 s from 0.2 s.
    static std::vector<LevelModelMove> LayMoves(const std::vector<LevelArrow>& arrows);
    /// The time in seconds of the i-th of those lays.
    static double LayTime(size_t index);

    /// Floor with no piece registered on it when the level starts: a press there lays an arrow.
    bool FreeAtStart(const LevelCell& cell) const;
    /// Whether leaving the cell that way crosses a fence.
    bool Walled(const LevelCell& cell, int32_t direction) const;
    /// Floor once the board is shown.
    bool FloorAtStart(const LevelCell& cell) const;
    /// Whether any spawner releases hostile walkers.
    bool HasHostileWalkers() const { return m_HasHostile; }

    int32_t Columns() const { return m_Columns; }
    int32_t Rows() const { return m_Rows; }

    struct Piece
    {
        int32_t kind = 0;
        LevelCell cell;
        int32_t yaw = 0;
        std::string id;
        /// Numbers by use: a spawner's count, first delay, interval; a turning arrow's direction; a boost's time
        /// and speed; a stage's minutes and seconds.
        float a = 0;
        float b = 0;
        float c = 0;
        int32_t count = 0;
        /// Chain items and stages: their cells; a chain item's gates to open and close, goals to open (by piece).
        std::vector<LevelCell> cells;
        std::vector<int32_t> opens;
        std::vector<int32_t> closes;
        std::vector<int32_t> goals;
        bool opensChainGoal = false;
        int32_t number = 0;
    };

private:
    friend class LevelModelRun;

    int32_t m_Columns = 0;
    int32_t m_Rows = 0;
    /// Fences as the board's wall maps hold them: the cell left and the direction, on a grid one cell wider each way.
    std::vector<uint8_t> m_Walls;
    /// The cells that are floor once the board is shown.
    std::vector<uint8_t> m_Floor;
    /// The cells a piece registers on at the start.
    std::vector<uint8_t> m_Taken;
    std::vector<Piece> m_Pieces;
    float m_StartCountdown = 5.0f;
    int32_t m_Minutes = 1;
    int32_t m_Seconds = 10;
    bool m_NoTimeLimit = false;
    bool m_UnlimitedArrows = false;
    int32_t m_FinalMinutes = 0;
    int32_t m_FinalSeconds = 15;
    bool m_HasSequencer = false;
    int32_t m_SequencerGoal = -1;
    int32_t m_ChainGoal = -1;
    bool m_HasChain = false;
    bool m_HasHostile = false;
};

/// The stars of a won level from its counts, as the complete panel gives them.
int32_t LevelModelStars(int32_t saved, int32_t walkerTotal, int32_t bonusCollected, int32_t bonusTotal);

/// "saved 3/3 bonus 0/0 won, 3 stars, score 15000, end step 412 (frame 252)".
std::string DescribeOutcome(const LevelModelOutcome& outcome);

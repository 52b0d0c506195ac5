/*
 * Plays a list of moves on a built LevelModel and reports what came of it. LevelModel::Run makes a
 * new LevelModelRun for each call; Play sets it up, loops over the frames and fills in the
 * outcome. Three per-cell tables tie the parts together: what is floor, which unit sits on a cell,
 * and how many closures block it. Walkers read them in the fixed steps to move, enter units and
 * choose exits, while the pieces' frame updates change them for the next frame's steps. Removing a
 * rescue walker leads to Account, which settles the result that UpdateFrame later turns into the
 * end.
 */
#include "Tools/LevelSolver/LevelModel.h"

#include "Tools/LevelSolver/LevelRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// One run of the grid model: the level's state frame by frame and step by step, as the game's behaviours update it
// (the fixed steps of a frame first, then the touches, then the pieces' per-frame updates).

using namespace LevelRules;

// An object is good for one Play: Setup refills the per-cell tables but only appends to the
// walkers, arrows, pickups and totals, so a second call would start on top of the first run. The
// model is held by reference and only read, so it must outlive the run; floor that crumbles is
// cleared in the run's own copy.
class LevelModelRun
{
public:
    LevelModelRun(const LevelModel& model, const LevelModelLimits& limits) : m_Model(model), m_Limits(limits) {}

    // The moves must be sorted by frame, because the loop looks only at the next one and a late
    // entry would hold back those behind it. A frame's steps run before its touches, so an arrow
    // laid in frame 10 is first met by walkers in the steps of frame 11.
    LevelModelOutcome Play(const std::vector<LevelModelMove>& moves)
    {
        Setup();
        size_t nextMove = 0;
        // A lay's drag turns its arrow three frames after the press; a tap's release comes in the next frame.
        struct Drag
        {
            int32_t frame;
            // An index into m_Arrows. It stays good until the drag is due because removed arrows
            // are marked dead and keep their slot.
            int32_t arrow;
            int32_t direction;
        };
        std::vector<Drag> drags;
        std::vector<std::pair<int32_t, LevelCell>> releases;
        double fixedTime = 0;
        // Lets the step at time 0 run in frame 1; the time test alone would not run a step before
        // a full step's length had passed.
        bool firstFixed = true;
        for (m_Frame = 1; m_Frame <= m_Limits.maximumFrames; m_Frame++)
        {
            // The level's first frame runs at time 0 and the second 0.02 s on, as after the clock's reset; then a
            // frame period each. Fixed steps catch up with the frame's time before its updates.
            const double frameTime = m_Frame == 1 ? 0.0 : 0.02f + (m_Frame - 2) * kFramePeriod;
            // The difference is taken in double and narrowed to float at the end, so the pieces'
            // float timers add up the rounded length of each frame.
            const float frameDelta =
                m_Frame <= 2 ? 0.02f : static_cast<float>(frameTime - (0.02f + (m_Frame - 3) * kFramePeriod));
            // Runs as many steps as fit up to the frame's time. Frame 4 is at about 0.087 s, for
            // example: the steps at 0, 0.02 and 0.04 s are already done, so it runs those at 0.06
            // and 0.08 s and leaves the rest of the time to frame 5.
            while (firstFixed || fixedTime + kFixedStep <= frameTime)
            {
                if (!firstFixed)
                    fixedTime += kFixedStep;
                firstFixed = false;
                FixedStep();
                m_Step++;
            }
            // The touches of the frame, then the behaviours' updates.
            while (nextMove < moves.size() && moves[nextMove].frame <= m_Frame)
            {
                const LevelModelMove& move = moves[nextMove++];
                if (move.lay)
                {
                    // The new arrow points in direction 0 until its drag. With a press in frame 6
                    // the drag comes in frame 9, after that frame's steps, so a walker that enters
                    // the cell in the steps of frames 7 to 9 still meets direction 0.
                    const int32_t arrow = Press(move.cell);
                    if (arrow >= 0)
                        drags.push_back({m_Frame + 3, arrow, move.direction});
                }
                else
                {
                    // A tap on a free floor cell lays an arrow like a press and needs no release.
                    // A refused press may mean that an arrow is already there, so the release is
                    // queued to remove it.
                    if (Press(move.cell) < 0)
                        releases.emplace_back(m_Frame + 1, move.cell);
                }
            }
            for (const Drag& drag : drags)
            {
                if (drag.frame == m_Frame)
                    m_Arrows[static_cast<size_t>(drag.arrow)].direction = drag.direction;
            }
            for (const auto& release : releases)
            {
                // The unit is looked up when the release is due, not when the tap began, so an
                // arrow that has gone in between is not removed twice and another kind of unit is
                // left alone.
                const int32_t unit = release.first == m_Frame ? UnitAt(release.second) : -1;
                if (unit >= 0 && (unit >> 24) == kPlacedArrow)
                    RemoveArrow(unit & 0xffffff);
            }
            UpdateFrame(frameDelta);
            if (m_Done)
                break;
        }
        // When the frames run out the loop leaves m_Frame one past the limit, while a break leaves
        // it on the frame that ended the run; the minimum gives the right count for both.
        m_Outcome.framesRun = std::min(m_Frame, m_Limits.maximumFrames);
        m_Outcome.walkerTotal = m_Total;
        m_Outcome.saved = m_Saved;
        m_Outcome.lost = m_Lost;
        m_Outcome.bonusCollected = m_BonusCollected;
        m_Outcome.bonusTotal = m_BonusTotal;
        m_Outcome.score = m_Score;
        // A run that stopped early or was lost keeps its 0 stars, however many walkers were saved.
        if (m_Outcome.end == LevelModelEnd::Won)
            m_Outcome.stars = LevelModelStars(m_Saved, m_Total, m_BonusCollected, m_BonusTotal);
        return m_Outcome;
    }

private:
    struct Walker
    {
        int32_t type = kRescue;
        // Doubles as the distance within which KeepDistance lets this walker give way to another.
        float scale = kRescueScale;
        // Seconds an arrow breaker still stands after breaking an arrow. Decide counts it down in
        // fixed steps and chooses no exit until it has run out.
        float wait = 0;
        bool justBroke = false;
        float x = 0, y = 0, z = 0;
        float vx = 0, vy = 0, vz = 0;
        int32_t direction = kPlusX;
        // The way covered since the last cell centre, from 0 to 1. KeepDistance takes its step
        // back off this too, so that it matches the position.
        float progress = 0;
        float speed = kRescueSpeed;
        bool moving = false;
        // Keeps the walker from moving and deciding, but not from falling or being hit. It is set
        // before release and while a piece holds the walker.
        bool stopped = true;
        bool released = false;
        bool fallen = false;
        bool removed = false;
        // While set, Remove refuses the walker. It covers the stay in a vortex or teleporter and
        // the first second of a fall.
        bool untouchable = false;
        bool arrived = false;
        float fallTime = 0;
        float boostTime = 0;
        // The speed to return to after a boost; 0 means that no boost is running.
        float speedBeforeBoost = 0;
        // The neighbour cell picked by TakeFirstExit. Move puts the walker exactly there at the
        // end of its way, so the target must be picked anew if the walker is set down somewhere
        // else.
        int32_t targetX = 0;
        int32_t targetZ = 0;
    };

    struct PieceState
    {
        // False until ShowBoard runs in the updates of frame 1. Pieces that test it neither act
        // nor react before then.
        bool solid = false;
        bool holding = false;
        bool released = false;
        bool releaseRequested = false;
        bool triggered = false;
        bool shut = false;
        bool openRequested = false;
        bool closeRequested = false;
        // The index in m_Walkers of the walker being kept, or -1.
        int32_t held = -1;
        // Seconds counted up, except in a teleporter, where the hold time runs down to 0.
        float timer = 0;
        int32_t direction = 0;
        // Spawners.
        int32_t releasedCount = 0;
        bool started = false;
        // The spawner's walkers as indices into m_Walkers, in the order of their release.
        std::vector<int32_t> copies;
        // Goals.
        bool opened = false;
        bool appearing = false;
        bool dropped = false;
        bool landed = false;
        bool done = false;
        float dropHeight = 0;
        // Chain items and stages.
        bool active = false;
        std::vector<LevelCell> pieces;
        // Indices into m_Pickups of the pads this stage has laid.
        std::vector<int32_t> pads;
        // Snap traps, crumbling floors, teleporters.
        bool sprung = false;
        bool armed = false;
        bool gone = false;
        // Vortices: the walkers held and their timers.
        std::vector<int32_t> slots;
        std::vector<float> slotTimers;
        bool busy = false;
        // Launchers.
        int32_t launchCount = 0;
        float turnTimer = 0;
        bool turning = false;
        float yaw = 0;
        float heading = 0;
    };

    struct Hazard
    {
        float x = 0;
        float z = 0;
        int32_t direction = kMinusX;
        float age = 0;
        bool exploded = false;
        /// A shot starts rolling in the frame after it is fired.
        int32_t firstFrame = 0;
    };

    struct Arrow
    {
        LevelCell cell;
        int32_t direction = 0;
        // Laid by the player, and so counted in m_ArrowCount against the arrow limit. The level's
        // own arrows leave it false.
        bool laid = false;
        // Counted in m_ArrowsOnBoard. A level arrow whose cell was already taken by an earlier
        // piece stays off the board.
        bool onBoard = false;
        bool alive = true;
    };

    struct Pickup
    {
        LevelCell cell;
        bool holding = false;
        bool released = false;
        bool releaseRequested = false;
        // Whether the pickup may still be registered on its cell. It is cleared with the release,
        // when the cell is freed.
        bool visual = true;
        bool alive = true;
        int32_t held = -1;
        float releaseDelay = kPickupReleaseDelay;
    };

    bool InGrid(int32_t x, int32_t z) const { return x >= 0 && z >= 0 && x < m_Model.m_Columns && z < m_Model.m_Rows; }

    // Row by row: with 8 columns, cell (3, 2) is 2 * 8 + 3 = 19. Nothing is checked here, so the
    // cell has to lie in the grid.
    size_t Index(int32_t x, int32_t z) const { return static_cast<size_t>(z) * m_Model.m_Columns + x; }

    bool IsFloor(int32_t x, int32_t z) const { return InGrid(x, z) && m_Floor[Index(x, z)] != 0; }

    // A cell outside the grid answers -1 just like an empty one, so callers for whom this matters
    // need their own InGrid test, as in Press.
    int32_t UnitAt(const LevelCell& cell) const { return InGrid(cell.x, cell.z) ? m_Units[Index(cell.x, cell.z)] : -1; }

    // Packs the kind into the bits from 24 up and an index into the low 24 bits. The index points
    // into m_Arrows for kPlacedArrow, into m_Pickups for kBonusPickup and into the model's pieces
    // for the other kinds. A taken cell keeps its first unit and the call then does nothing, so
    // code that needs the cell has to free it beforehand or check afterwards.
    void Register(const LevelCell& cell, int32_t kind, int32_t index)
    {
        if (InGrid(cell.x, cell.z) && m_Units[Index(cell.x, cell.z)] < 0)
            m_Units[Index(cell.x, cell.z)] = (kind << 24) | index;
    }

    // Clears the cell whoever is on it. Callers therefore first compare the registered unit with
    // their own, as a piece that came second on the cell would otherwise wipe out the first.
    void Unregister(const LevelCell& cell)
    {
        if (InGrid(cell.x, cell.z))
            m_Units[Index(cell.x, cell.z)] = -1;
    }

    // Closures are counted because two pieces can close the same cell: after two closes and one
    // open it is still blocked. Each piece must therefore close and open once per change, which is
    // what flags such as `shut` and `opened` ensure. The count does not go below 0.
    void SetClosed(const LevelCell& cell, bool on)
    {
        if (!InGrid(cell.x, cell.z))
            return;
        int32_t& count = m_Closures[Index(cell.x, cell.z)];
        count = on ? count + 1 : std::max(0, count - 1);
    }

    // An exit is blocked by a fence on the cell's own side or by a closure on the neighbour. The
    // wall map has a border of one cell, so with 8 columns a row is 10 wide and cell (2, 0) is
    // entry 1 * 10 + 3 = 13. Missing floor does not block: walkers can step into a hole or off the
    // grid, and shots can roll out.
    bool IsExitBlocked(int32_t x, int32_t z, int32_t d) const
    {
        const int32_t wideColumns = m_Model.m_Columns + 2;
        if (x >= -1 && z >= -1 && x <= m_Model.m_Columns && z <= m_Model.m_Rows &&
            (m_Model.m_Walls[static_cast<size_t>(z + 1) * wideColumns + (x + 1)] & (1u << d)) != 0)
            return true;
        const int32_t nx = x + StepX(d);
        const int32_t nz = z + StepZ(d);
        return InGrid(nx, nz) && m_Closures[Index(nx, nz)] > 0;
    }

    void Setup()
    {
        // Floor, units and closures must be ready before the pieces start, as the loop below
        // registers and closes cells as it goes.
        const size_t cells = static_cast<size_t>(m_Model.m_Columns) * m_Model.m_Rows;
        m_Floor = m_Model.m_Floor;
        m_Units.assign(cells, -1);
        m_Closures.assign(cells, 0);
        m_Reached.assign(cells, 0);
        m_Countdown = m_Model.m_StartCountdown;
        m_Minutes = m_Model.m_Minutes;
        m_Seconds = m_Model.m_Seconds;
        m_State.assign(m_Model.m_Pieces.size(), PieceState());
        // Every frame goes through the pieces with something to do; the floor tiles and the tutorial's have none.
        m_Live.clear();
        for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
        {
            if (m_Model.m_Pieces[i].kind != kFloorTile && m_Model.m_Pieces[i].kind != kInert)
                m_Live.push_back(i);
        }
        // Starts in the pieces' order: the first unit registered on a cell keeps it.
        for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[i];
            PieceState& state = m_State[i];
            const int32_t index = static_cast<int32_t>(i);
            switch (piece.kind)
            {
                case kStopPad:
                case kDirectionPad:
                case kAxisBouncer:
                case kReverser:
                case kBoostPad:
                case kPressurePlate:
                case kGate:
                    Register(piece.cell, piece.kind, index);
                    break;
                case kTurningArrow:
                    // The piece's count holds the starting direction here, as it does for placed
                    // arrows.
                    state.direction = piece.count;
                    Register(piece.cell, piece.kind, index);
                    break;
                case kBlockTile:
                case kSnapTrap:
                    Register(piece.cell, piece.kind, index);
                    SetClosed(piece.cell, true);
                    break;
                case kLauncher:
                    Register(piece.cell, piece.kind, index);
                    SetClosed(piece.cell, true);
                    // The first shot comes startDelay + interval after the launcher goes live.
                    state.timer = -piece.b;
                    // The launcher's present angle comes from the piece's yaw and the angle it
                    // turns towards from `c`; UpdateLauncher moves the first to the second.
                    state.yaw = NormalYaw(static_cast<float>(piece.yaw));
                    state.heading = piece.c;
                    break;
                case kVortex:
                    state.slots.assign(kVortexSlots, -1);
                    state.slotTimers.assign(kVortexSlots, 0.0f);
                    Register(piece.cell, piece.kind, index);
                    break;
                case kTeleporter:
                    Register(piece.cell, piece.kind, index);
                    break;
                case kStartGate:
                    // Closed from the start, unlike a kGate, which ShowBoard closes in frame 1. It
                    // opens when the start countdown runs down.
                    SetClosed(piece.cell, true);
                    Register(piece.cell, piece.kind, index);
                    break;
                case kBonusPickup:
                    m_Pickups.push_back(Pickup{piece.cell});
                    Register(piece.cell, kBonusPickup, static_cast<int32_t>(m_Pickups.size() - 1));
                    break;
                case kPlacedArrow:
                {
                    Arrow arrow;
                    arrow.cell = piece.cell;
                    arrow.direction = piece.count;
                    m_Arrows.push_back(arrow);
                    const int32_t at = static_cast<int32_t>(m_Arrows.size() - 1);
                    Register(piece.cell, kPlacedArrow, at);
                    // Register says nothing of success, so the cell is read back: only an arrow
                    // that really got the cell counts as on the board.
                    if (UnitAt(piece.cell) == ((kPlacedArrow << 24) | at))
                    {
                        m_Arrows.back().onBoard = true;
                        m_ArrowsOnBoard++;
                    }
                    break;
                }
                case kSpawner:
                    // The walkers are created at once, so m_Total is the full number of rescue
                    // walkers from the start and the level cannot be decided while some still
                    // wait. They also enter the registry here, which means that distance searches
                    // find them on the spawner's cell before their release.
                    for (int32_t k = 0; k < std::max(0, piece.count); k++)
                    {
                        Walker walker;
                        walker.type = piece.number;
                        walker.speed = walker.type == kSlow      ? kSlowSpeed
                                       : walker.type == kBreaker ? kBreakerSpeed
                                                                 : kRescueSpeed;
                        walker.scale = walker.type == kSlow      ? kHostileScale
                                       : walker.type == kBreaker ? kBreakerScale
                                                                 : kRescueScale;
                        walker.x = static_cast<float>(piece.cell.x);
                        walker.z = static_cast<float>(piece.cell.z);
                        // Brings the yaw into 0 to 359 first, since % keeps the sign in C++: -90 %
                        // 360 is -90, and adding 360 gives 270.
                        walker.direction = FromWalkerYaw(((piece.yaw % 360) + 360) % 360, kPlusX);
                        state.copies.push_back(static_cast<int32_t>(m_Walkers.size()));
                        m_Walkers.push_back(walker);
                        m_Registry.push_back(static_cast<int32_t>(m_Walkers.size() - 1));
                        if (walker.type == kRescue)
                            m_Total++;
                    }
                    break;
                default:
                    if (piece.kind == kChainItem)
                        m_BonusTotal += static_cast<int32_t>(piece.cells.size());
                    break;
            }
        }
        // The owners of the goals show them, or keep them hidden until something opens them.
        if (m_Model.m_HasChain)
        {
            bool anyItem = false;
            for (const LevelModel::Piece& piece : m_Model.m_Pieces)
                anyItem = anyItem || piece.kind == kChainItem;
            bool hidden = false;
            for (const LevelModel::Piece& piece : m_Model.m_Pieces)
                hidden = hidden || (piece.kind == kBonusChain && piece.opensChainGoal);
            // The chain's goal stands from the start only if there is no chain item to collect and
            // no bonus chain is set to open it. Otherwise it waits for OpenGoal. The goal is
            // registered after the loop, so the other pieces have already taken their cells.
            if (m_Model.m_ChainGoal >= 0 && !hidden && !anyItem)
                RegisterGoal(m_Model.m_ChainGoal);
            m_ChainPending = true;
        }
        m_SequencePending = m_Model.m_HasSequencer;
    }

    // A goal takes its cell from an arrow, the player's or the level's. Any other unit keeps the
    // cell, because Register does not replace it.
    void RegisterGoal(int32_t goal)
    {
        const LevelCell cell = m_Model.m_Pieces[static_cast<size_t>(goal)].cell;
        const int32_t unit = UnitAt(cell);
        if (unit >= 0 && (unit >> 24) == kPlacedArrow)
            RemoveArrow(unit & 0xffffff);
        Register(cell, kGoal, goal);
    }

    // [SECTION] Arrows and touches

    /// A press on the cell: lays an arrow on a free floor cell (its index), else -1.
    int32_t Press(const LevelCell& cell)
    {
        // The unit is tested first, so a press on an arrow or a piece fails whatever the arrow
        // count. An arrow gets its cell for certain after these tests, which is why it is counted
        // as on the board without reading the cell back.
        if (UnitAt(cell) >= 0 || !InGrid(cell.x, cell.z))
            return -1;
        if (!m_Model.m_UnlimitedArrows && m_ArrowCount >= kArrowLimit)
            return -1;
        if (!IsFloor(cell.x, cell.z))
            return -1;
        Arrow arrow;
        arrow.cell = cell;
        arrow.laid = true;
        m_Arrows.push_back(arrow);
        const int32_t at = static_cast<int32_t>(m_Arrows.size() - 1);
        Register(cell, kPlacedArrow, at);
        m_Arrows.back().onBoard = true;
        m_ArrowsOnBoard++;
        m_ArrowCount++;
        return at;
    }

    // May be called again for the same arrow: `alive` makes the second call do nothing, so the
    // counters drop once. The cell is freed only if this arrow is the unit on it, and removing one
    // of the level's arrows leaves the player's count as it is.
    void RemoveArrow(int32_t index)
    {
        Arrow& arrow = m_Arrows[static_cast<size_t>(index)];
        if (!arrow.alive)
            return;
        arrow.alive = false;
        if (UnitAt(arrow.cell) == ((kPlacedArrow << 24) | index))
            Unregister(arrow.cell);
        if (arrow.onBoard)
        {
            arrow.onBoard = false;
            m_ArrowsOnBoard--;
        }
        if (arrow.laid)
        {
            arrow.laid = false;
            m_ArrowCount = std::max(0, m_ArrowCount - 1);
        }
    }

    // [SECTION] Walkers

    int32_t NearestWithin(float x, float y, float z, float radius) const
    {
        // Takes the first walker in registration order that is within the radius, which need not
        // be the closest. With walkers 4 and 7 both in reach the answer is 4, even if 7 stands
        // nearer. Callers that then ask for a rescue walker get a no if an earlier hostile one is
        // in reach, so the registry's order is part of the rules.
        for (int32_t index : m_Registry)
        {
            const Walker& w = m_Walkers[static_cast<size_t>(index)];
            if (Distance(w.x, w.y, w.z, x, y, z) <= radius)
                return index;
        }
        return -1;
    }

    void NoteArrowUsed(const LevelCell& cell)
    {
        if (std::find(m_Outcome.arrowsUsed.begin(), m_Outcome.arrowsUsed.end(), cell) == m_Outcome.arrowsUsed.end())
            m_Outcome.arrowsUsed.push_back(cell);
    }

    bool IsRescue(int32_t index) const { return index >= 0 && m_Walkers[static_cast<size_t>(index)].type == kRescue; }

    void Account(bool saved)
    {
        if (saved)
            m_Saved++;
        else
            m_Lost++;
        // The walker that completes the count decides the level: with three walkers, two lost and
        // then one saved is a win, two saved and then one lost is a loss. The result is settled
        // once, and the outcome keeps the step and frame of that moment.
        if (m_Saved + m_Lost == m_Total && m_Result == 0)
        {
            m_Result = saved ? 1 : 2;
            m_Outcome.endStep = m_Step;
            m_Outcome.endFrame = m_Frame;
        }
        // Works out the best still possible, with the other walkers saved and every bonus
        // collected. Once even that earns too few stars the run may stop; its end then stays Open,
        // as the result delay has not passed.
        if (m_Limits.leastStars > 0 &&
            LevelModelStars(m_Total - m_Lost, m_Total, m_BonusTotal, m_BonusTotal) < m_Limits.leastStars)
            m_Done = true;
        if (m_Result == 2)
            m_Done = m_Done || m_Limits.leastStars > 0;
    }

    // The one way out of the level for a walker. True means it was really removed, so callers can
    // score or explode on that. It erases from m_Registry, so a loop over the registry must break
    // after a call or run over a copy. For hostile walkers `saved` has no effect and points are
    // given instead.
    bool Remove(int32_t index, bool saved)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        if (w.untouchable || w.removed)
            return false;
        w.removed = true;
        m_Registry.erase(std::find(m_Registry.begin(), m_Registry.end(), index));
        if (w.type == kRescue)
            Account(saved);
        else
            m_Score += w.type == kSlow ? kSlowRemovedPoints : kBreakerRemovedPoints;
        return true;
    }

    // Changes the heading only; the target cell is chosen afterwards by ChooseNext in the same
    // Decide. A direction outside 0 to 3, such as kNoDirection, or one whose exit is blocked
    // leaves the walker as it was.
    void Turn(Walker& w, int32_t d)
    {
        if (d < 0 || d > 3 || d == w.direction)
            return;
        if (IsExitBlocked(RoundToInt(w.x), RoundToInt(w.z), d))
            return;
        w.direction = d;
    }

    void SetHeld(Walker& w, bool held) { w.stopped = held; }

    /// What vortices and teleporters do to a walker they keep: it stands still and nothing may remove it.
    void Hold(Walker& w)
    {
        w.stopped = true;
        w.untouchable = true;
    }

    /// Lets a kept walker out on the exit cell, turned by the walkers' exit rule.
    void LetOut(int32_t index, const LevelCell& exit)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        w.stopped = false;
        w.untouchable = false;
        w.x = static_cast<float>(exit.x);
        w.y = 0.0f;
        w.z = static_cast<float>(exit.z);
        // Decide has usually set `moving` and a target beside the entrance when the walker was
        // caught. Without a new choice from the exit cell, Move would put it back beside the
        // entrance at the end of its way. As it is already moving, it walks straight on without
        // entering a unit on the exit cell.
        TakeFirstExit(w, false);
    }

    // Applies the unit on a walker's cell to the walker. Pieces that hold it only note it here and
    // stop it; their frame updates later let it go or notice that it has left. The walker may be
    // removed on return, so Decide checks for that before using it further.
    void Enter(int32_t index, int32_t unit)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        const int32_t kind = unit >> 24;
        const int32_t ref = unit & 0xffffff;
        if (!Reacts(w.type, kind))
            return;
        // Arrows and pickups have lists of their own, and `ref` is an index into those, so it must
        // not be used on the pieces or their states.
        const LevelModel::Piece* piece =
            kind == kPlacedArrow || kind == kBonusPickup ? nullptr : &m_Model.m_Pieces[static_cast<size_t>(ref)];
        PieceState* state = piece != nullptr ? &m_State[static_cast<size_t>(ref)] : nullptr;
        switch (kind)
        {
            case kPlacedArrow:
            {
                const Arrow& arrow = m_Arrows[static_cast<size_t>(ref)];
                // Does the work of Turn by hand, because the arrow is noted as used only when the
                // walker really turns. One that already points the walker's way, or at a blocked
                // exit, changed nothing.
                if (w.direction == arrow.direction)
                    return;
                if (IsExitBlocked(RoundToInt(w.x), RoundToInt(w.z), arrow.direction))
                    return;
                w.direction = arrow.direction;
                NoteArrowUsed(arrow.cell);
                return;
            }
            case kDirectionPad:
                if (state->solid)
                    Turn(w, OfYaw(piece->yaw));
                return;
            case kAxisBouncer:
                if (state->solid)
                    Turn(w, Bounce(piece->yaw, w.direction));
                return;
            case kReverser:
                if (state->solid)
                    Turn(w, w.direction >= 0 && w.direction <= 3 ? Back(w.direction) : kNoDirection);
                return;
            case kTurningArrow:
                if (state->solid)
                    Turn(w, state->direction);
                return;
            case kBoostPad:
                if (!state->solid)
                    return;
                Turn(w, OfYaw(piece->yaw));
                // Keeps the speed from before the first boost. A walker of speed 1 boosted to 3
                // that meets a second pad starts a new boost time but still returns to 1, not to
                // 3.
                if (w.speedBeforeBoost == 0.0f)
                    w.speedBeforeBoost = w.speed;
                w.speed = piece->b;
                w.boostTime = piece->a;
                return;
            case kPressurePlate:
                if (state->solid && !state->triggered)
                    state->triggered = true;
                return;
            case kStopPad:
                if (!state->solid || state->holding || state->releaseRequested)
                    return;
                state->held = index;
                SetHeld(w, true);
                state->holding = true;
                return;
            case kGoal:
                // Saved: removed without counting as lost.
                if (Remove(index, true))
                    m_Score += kSavePoints;
                return;
            case kVortex:
                if (!state->solid)
                    return;
                // Takes the first empty slot. When all are in use the walker is not held and goes
                // on as over plain floor.
                for (size_t slot = 0; slot < state->slots.size(); slot++)
                {
                    if (state->slots[slot] >= 0)
                        continue;
                    state->slots[slot] = index;
                    state->slotTimers[slot] = kPassageHoldTime;
                    state->busy = true;
                    Hold(w);
                    return;
                }
                return;
            case kTeleporter:
                // Serves one walker at a time, and none after the first has been let out.
                if (!state->solid || state->held >= 0 || state->gone)
                    return;
                state->held = index;
                state->timer = kPassageHoldTime;
                Hold(w);
                return;
            case kBonusPickup:
            {
                Pickup& pickup = m_Pickups[static_cast<size_t>(ref)];
                if (pickup.holding || pickup.releaseRequested)
                    return;
                pickup.held = index;
                SetHeld(w, true);
                pickup.holding = true;
                // The points come with the walker's arrival on the pad, not with its release.
                m_Score += kPickupPoints;
                return;
            }
            default:
                return;
        }
    }

    /// Straight on, right, left, back: the first exit that no wall or closed cell blocks, or with `floorAhead` the
    /// first whose neighbour is floor, walls or not.
    bool TakeFirstExit(Walker& w, bool floorAhead)
    {
        const int32_t d = w.direction;
        if (d < 0 || d > 3)
            return false;
        const int32_t x = RoundToInt(w.x);
        const int32_t z = RoundToInt(w.z);
        // The four ways are relative to the direction on entry, with back as the last resort in a
        // dead end. If none will do, direction and target stay unchanged and the walker stands
        // until a later step finds an exit, for instance when a gate opens.
        for (int32_t tried = 0; tried < 4; tried++)
        {
            const int32_t e = tried == 0 ? d : tried == 1 ? Right(d) : tried == 2 ? Left(d) : Back(d);
            if (floorAhead ? !IsFloor(x + StepX(e), z + StepZ(e)) : IsExitBlocked(x, z, e))
                continue;
            w.direction = e;
            w.targetX = x + StepX(e);
            w.targetZ = z + StepZ(e);
            return true;
        }
        return false;
    }

    /// The arrow breaker keeps to the floor where it can; right after breaking an arrow it takes the plain rule.
    bool ChooseNext(Walker& w)
    {
        const int32_t x = RoundToInt(w.x);
        const int32_t z = RoundToInt(w.z);
        // Other walkers do not look for floor ahead, so they walk into a hole that no fence
        // guards. On a cell without floor no exit is chosen, and UpdateFall takes over.
        if (w.type != kBreaker)
            return IsFloor(x, z) && TakeFirstExit(w, false);
        if (!w.justBroke && !IsExitBlocked(x, z, w.direction))
            TakeFirstExit(w, true);
        // The first pass may have turned the breaker towards floor. The plain rule then makes sure
        // that the exit is open, and the second pass steers away from a hole it may have chosen.
        // As each pass starts from the direction left by the one before, their order affects the
        // route.
        bool result = IsFloor(x, z);
        if (result)
        {
            result = TakeFirstExit(w, false);
            if (!w.justBroke && !IsExitBlocked(x, z, w.direction))
                result = TakeFirstExit(w, true);
        }
        w.justBroke = false;
        return result;
    }

    // Runs in each step in which a released walker is neither stopped nor moving, so it can come
    // several times on one cell, such as while a breaker waits. The unit acts before the exit is
    // chosen, because an arrow or pad must turn the walker first.
    void Decide(int32_t index)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        const LevelCell cell{RoundToInt(w.x), RoundToInt(w.z)};
        const int32_t unit = UnitAt(cell);
        if (unit >= 0)
        {
            Enter(index, unit);
            if (w.type == kBreaker && (unit >> 24) == kPlacedArrow)
            {
                const int32_t still = UnitAt(cell);
                if (still >= 0 && (still >> 24) == kPlacedArrow)
                {
                    NoteArrowUsed(cell);
                    RemoveArrow(still & 0xffffff);
                }
                // Set in the same Decide that removes the arrow. From the next step the cell has
                // no unit, so the breaker does not break again while it waits.
                w.wait = kBreakWait;
                w.justBroke = true;
            }
        }
        else if (InGrid(cell.x, cell.z) && m_Reached[Index(cell.x, cell.z)] == 0)
        {
            // Marks the cell so that it is listed once, at the first visit. Cells with a unit are
            // left out, since a press there lays nothing.
            m_Reached[Index(cell.x, cell.z)] = 1;
            m_Outcome.reached.push_back(cell);
        }
        if (w.removed)
            return;
        // A piece that holds the walker still lets it choose: it walks on to that cell once let go.
        bool go = false;
        if (w.wait <= 0.0f)
            go = ChooseNext(w);
        if (w.wait > 0.0f)
        {
            go = false;
            w.wait -= kFixedStep;
        }
        if (go)
            w.moving = true;
    }

    // Slows a walker that is too close behind another of its group going the same way. The first
    // match in registration order settles it, even if it is behind or stopped, and later ones are
    // not looked at. Two walkers at the same spot both count as behind, because the comparisons
    // include equality.
    void KeepDistance(int32_t index)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        if (w.arrived)
            return;
        for (int32_t other : m_Registry)
        {
            const Walker& o = m_Walkers[static_cast<size_t>(other)];
            if (o.direction != w.direction || Distance(o.x, o.y, o.z, w.x, w.y, w.z) > w.scale)
                continue;
            // The hostile walkers share one tag, the rescue walkers another.
            if (other == index || (o.type == kRescue) != (w.type == kRescue))
                continue;
            if (o.stopped)
                return;
            bool ahead = false;
            switch (w.direction)
            {
                case kPlusZ:
                    ahead = o.z >= w.z;
                    break;
                case kPlusX:
                    ahead = o.x >= w.x;
                    break;
                case kMinusZ:
                    ahead = w.z >= o.z;
                    break;
                case kMinusX:
                    ahead = w.x >= o.x;
                    break;
                default:
                    break;
            }
            if (ahead)
            {
                // Takes back 1/1.7 of the step just made. At speed 1.7 a step is 0.034 forward and
                // 0.02 back, which leaves 0.014, so the walker slows down but does not stop or go
                // backwards.
                const float d = w.speed / 1.7f * kFixedStep;
                w.x = w.x - static_cast<float>(StepX(w.direction)) * d;
                w.z = w.z - static_cast<float>(StepZ(w.direction)) * d;
                w.progress -= d;
            }
            return;
        }
    }

    void Move(int32_t index)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        w.arrived = false;
        const float d = w.speed * kFixedStep;
        w.x = w.x + static_cast<float>(StepX(w.direction)) * d;
        w.z = w.z + static_cast<float>(StepZ(w.direction)) * d;
        w.progress += d;
        // Setting the position to the target keeps float errors from building up from cell to
        // cell. The excess is dropped: at speed 1.5 a step covers 0.03, so 34 steps reach 1.02 and
        // the next cell starts again at 0. A cell thus takes a whole number of steps.
        if (w.progress >= 1.0f)
        {
            w.moving = false;
            w.progress = 0.0f;
            w.x = static_cast<float>(w.targetX);
            w.y = 0.0f;
            w.z = static_cast<float>(w.targetZ);
            w.arrived = true;
        }
        KeepDistance(index);
    }

    void UpdateFall(int32_t index)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        // Tests the rounded position, so a walker starts to fall about half a cell past the edge,
        // and also where it stands if its floor crumbles.
        if (!w.fallen && !IsFloor(RoundToInt(w.x), RoundToInt(w.z)))
        {
            w.fallen = true;
            w.stopped = true;
            w.untouchable = true;
            if (w.direction >= 0 && w.direction <= 3)
            {
                w.vx = static_cast<float>(StepX(w.direction)) * kFallPush;
                w.vz = static_cast<float>(StepZ(w.direction)) * kFallPush;
            }
            // A hostile walker earns points for falling here and the points for its removal as
            // well, when Remove takes it at the end of the fall.
            if (w.type != kRescue)
                m_Score += w.type == kSlow ? kSlowFallPoints : kBreakerFallPoints;
        }
        if (!w.fallen)
            return;
        // The body the fall adds flies off and drops; only its distance from pieces and walkers matters here.
        w.vy -= kGravity * kFixedStep;
        w.x += w.vx * kFixedStep;
        w.y += w.vy * kFixedStep;
        w.z += w.vz * kFixedStep;
        w.fallTime += kFixedStep;
        // The walker stays in the registry for about a second of falling, and a rescue walker
        // counts as lost only after that. The end step of a level lost this way is thus some fifty
        // steps after the walker left the floor. The protection has to be lifted first or Remove
        // would refuse.
        if (w.fallTime <= 1.0f || w.removed)
            return;
        w.untouchable = false;
        Remove(index, false);
    }

    void FixedStep()
    {
        // By index over a copy: a walker saved or lost leaves the registry during the pass.
        m_Pass = m_Registry;
        for (int32_t index : m_Pass)
        {
            Walker& w = m_Walkers[static_cast<size_t>(index)];
            if (!w.released || w.removed)
                continue;
            if (!w.stopped)
            {
                if (w.moving)
                    Move(index);
                // Not an else: a walker that Move has just brought to a cell decides in the same
                // step, so it loses no step at each cell.
                if (!w.moving)
                    Decide(index);
            }
            if (w.removed)
                continue;
            UpdateFall(index);
            if (w.removed)
                continue;
            if (w.type != kRescue)
            {
                // The first rescue walker within reach, in registration order, is destroyed unless untouchable.
                for (int32_t other : m_Registry)
                {
                    const Walker& o = m_Walkers[static_cast<size_t>(other)];
                    if (o.type != kRescue || Distance(o.x, o.y, o.z, w.x, w.y, w.z) > kContactRadius)
                        continue;
                    if (!o.untouchable)
                        Remove(other, false);
                    // Stops at the first rescue walker in reach even if it was untouchable, so one
                    // that is falling shields others behind it in the registry for this step. The
                    // break is also needed because Remove has changed the list being looped over.
                    break;
                }
                continue;
            }
            // Hostile walkers have left the pass by now, so a boost runs out for rescue walkers
            // only.
            if (w.boostTime > 0.0f)
            {
                w.boostTime -= kFixedStep;
                if (w.boostTime <= 0.0f)
                {
                    w.speed = w.speedBeforeBoost;
                    w.speedBeforeBoost = 0.0f;
                }
            }
        }
    }

    // [SECTION] The frame's updates

    void ShowBoard()
    {
        for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[i];
            PieceState& state = m_State[i];
            state.solid = true;
            if (piece.kind == kGate && !state.shut)
            {
                state.shut = true;
                SetClosed(piece.cell, true);
            }
            // A pad numbered -1 counts as released from the start, and Enter then does not hold
            // walkers on it.
            if (piece.kind == kStopPad && piece.number == -1)
                state.releaseRequested = true;
        }
    }

    // Only starts the goal's arrival; UpdateGoal drops it in and registers it on landing. A second
    // call does nothing, and -1 stands for no goal.
    void OpenGoal(int32_t goal)
    {
        if (goal < 0)
            return;
        PieceState& state = m_State[static_cast<size_t>(goal)];
        if (state.opened)
            return;
        state.opened = true;
        state.appearing = true;
    }

    void TimeUp()
    {
        if (m_ClockEnded)
            return;
        m_ClockEnded = true;
        // If the last walker was accounted for before the time ran out, the clock just ends and
        // the result stands.
        if (m_Result == 0)
        {
            m_Outcome.end = LevelModelEnd::TimeUp;
            m_Outcome.resultFrame = m_Frame;
            m_Done = true;
        }
    }

    void UpdateFrame(float dt)
    {
        if (m_Frame == 1)
            ShowBoard();
        if (m_Countdown > 0.0f)
            m_Countdown -= dt;
        if (!m_ClockEnded && !m_Model.m_NoTimeLimit && !m_ClockStopped)
        {
            // The accumulator restarts from 0, not from what is left over, so a second on the
            // clock is a whole number of frames. A clock at 1:10 lasts 71 such seconds: 11 to get
            // to 0:59, and 60 more until it would fall below 0:00.
            m_ClockAccumulator += dt;
            if (m_ClockAccumulator >= 1.0f)
            {
                m_ClockAccumulator = 0.0f;
                m_Seconds -= 1;
                if (m_Seconds < 0)
                {
                    if (m_Minutes > 0)
                    {
                        m_Minutes -= 1;
                        m_Seconds = 59;
                    }
                    else
                    {
                        m_Seconds = 0;
                        TimeUp();
                        // Time is up before the pieces update, so nothing they would have done in
                        // this frame counts.
                        if (m_Done)
                            return;
                    }
                }
            }
        }
        for (const size_t i : m_Live)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[i];
            PieceState& state = m_State[i];
            switch (piece.kind)
            {
                case kStartGate:
                    // The countdown is rounded, so the gate opens with about half a second left:
                    // for a countdown of 5 s, about 4.5 s into the level.
                    if (!state.opened && RoundToInt(m_Countdown) <= 0)
                    {
                        state.opened = true;
                        SetClosed(piece.cell, false);
                    }
                    break;
                case kSpawner:
                    UpdateSpawner(piece, state, dt);
                    break;
                case kGate:
                    if (!state.solid)
                        break;
                    // Requests come from CompleteItem, after this loop, so a gate moves in the
                    // frame after the item is completed. If both are waiting the opening comes
                    // first and the gate ends up shut.
                    if (state.openRequested)
                    {
                        state.openRequested = false;
                        if (state.shut)
                        {
                            state.shut = false;
                            SetClosed(piece.cell, false);
                        }
                    }
                    if (state.closeRequested)
                    {
                        state.closeRequested = false;
                        if (!state.shut)
                        {
                            state.shut = true;
                            SetClosed(piece.cell, true);
                        }
                    }
                    break;
                case kStopPad:
                    UpdateStopPad(piece, state);
                    break;
                case kTurningArrow:
                    if (!state.solid)
                        break;
                    state.timer += dt;
                    if (state.timer > kTurnInterval)
                    {
                        state.timer = 0.0f;
                        // Steps through 0, 1, 2, 3 and back to 0.
                        state.direction = (state.direction + 1) % 4;
                    }
                    break;
                case kGoal:
                    UpdateGoal(static_cast<int32_t>(i), state, dt);
                    break;
                case kSnapTrap:
                    UpdateSnapTrap(piece, state, dt);
                    break;
                case kCrumblingFloor:
                    if (!state.solid || state.gone)
                        break;
                    // Looks at the first walker found in reach, which has to be a rescue walker.
                    // Once sprung, the floor gives way after the piece's delay even if the walker
                    // has moved on.
                    if (!state.sprung && IsRescue(NearestWithin(static_cast<float>(piece.cell.x), 0.0f,
                                                                static_cast<float>(piece.cell.z), kCrumbleRadius)))
                        state.sprung = true;
                    if (!state.sprung)
                        break;
                    state.timer += dt;
                    if (state.timer > piece.a)
                    {
                        state.gone = true;
                        // UpdateArrows takes an arrow off this cell later in the same frame, and
                        // walkers on it begin to fall in the next step.
                        m_Floor[Index(piece.cell.x, piece.cell.z)] = 0;
                    }
                    break;
                case kVortex:
                    UpdateVortex(piece, state, dt);
                    break;
                case kTeleporter:
                    if (state.held < 0)
                        break;
                    state.timer -= dt;
                    if (state.timer > 0.0f)
                        break;
                    // The exit is the first of the piece's cells, so there must be at least one.
                    LetOut(state.held, piece.cells.front());
                    state.held = -1;
                    state.gone = true;
                    if (UnitAt(piece.cell) == ((kTeleporter << 24) | static_cast<int32_t>(i)))
                        Unregister(piece.cell);
                    break;
                case kLauncher:
                    UpdateLauncher(piece, state, dt);
                    break;
                default:
                    break;
            }
        }
        UpdateHazards(dt);
        UpdateChain();
        // A stage updates before the pads it lays, which start after it: a pad sees the stage done in the same frame.
        UpdateStages();
        UpdatePickups(dt);
        UpdateArrows();
        if (m_Result != 0)
        {
            // The panel's delay includes the frame in which the level was decided. The pieces and
            // walkers go on in the meantime, so a hostile walker that falls can still add to the
            // score.
            m_ResultTimer += dt;
            if (m_ResultTimer >= kResultDelay)
            {
                m_Outcome.end = m_Result == 1 ? LevelModelEnd::Won : LevelModelEnd::Lost;
                m_Outcome.resultFrame = m_Frame;
                m_Done = true;
            }
        }
    }

    void UpdateSnapTrap(const LevelModel::Piece& piece, PieceState& state, float dt)
    {
        if (!state.solid || state.gone)
            return;
        const float x = static_cast<float>(piece.cell.x);
        const float z = static_cast<float>(piece.cell.z);
        const int32_t victim = NearestWithin(x, 0.0f, z, kTrapNearRadius);
        // A moving walker of either type near the trap springs it, and once it is armed the next
        // one sets it off. The trap's own cell is closed, so this happens from the cells around
        // it.
        if (victim >= 0 && !m_Walkers[static_cast<size_t>(victim)].stopped)
        {
            state.sprung = true;
            if (state.armed)
            {
                // Every walker in reach as the trap goes off, taken before any is removed.
                std::vector<int32_t> caught;
                for (int32_t index : m_Registry)
                {
                    const Walker& w = m_Walkers[static_cast<size_t>(index)];
                    if (Distance(w.x, w.y, w.z, x, 0.0f, z) <= kTrapCatchRadius)
                        caught.push_back(index);
                }
                // Walkers that cannot be touched are passed over by Remove. The trap is used up
                // all the same, and its cell is opened and freed for arrows.
                for (int32_t index : caught)
                    Remove(index, false);
                state.gone = true;
                SetClosed(piece.cell, false);
                Unregister(piece.cell);
                return;
            }
        }
        if (state.sprung && !state.armed)
        {
            // The test comes before the addition, so the trap arms in the frame after its delay
            // has passed and can catch a walker in the frame after that at the earliest.
            if (state.timer > kTrapArmDelay)
                state.armed = true;
            else
                state.timer += dt;
        }
    }

    void UpdateVortex(const LevelModel::Piece& piece, PieceState& state, float dt)
    {
        if (!state.solid || !state.busy)
            return;
        bool any = false;
        for (size_t slot = 0; slot < state.slots.size(); slot++)
        {
            if (state.slots[slot] < 0)
                continue;
            any = true;
            // A timer that steps below zero is set to zero, and its walker let out, in the frame after.
            state.slotTimers[slot] = state.slotTimers[slot] > 0.0f ? state.slotTimers[slot] - dt : 0.0f;
            if (state.slotTimers[slot] != 0.0f)
                continue;
            LetOut(state.slots[slot], piece.cells.front());
            state.slots[slot] = -1;
        }
        if (!any)
            state.busy = false;
    }

    void UpdateLauncher(const LevelModel::Piece& piece, PieceState& state, float dt)
    {
        if (!state.solid)
            return;
        if (!state.turning)
        {
            state.timer += dt;
            if (state.timer > piece.a)
            {
                state.launchCount += 1;
                state.timer = 0.0f;
                Hazard hazard;
                hazard.x = static_cast<float>(piece.cell.x);
                hazard.z = static_cast<float>(piece.cell.z);
                const int32_t travel = ShotDirection(RoundToInt(NormalYaw(state.yaw)) % 360);
                hazard.direction = travel == kNoDirection ? kMinusX : travel;
                // UpdateHazards runs later in this same frame; without the mark the shot would
                // already have moved on in the frame it was fired.
                hazard.firstFrame = m_Frame + 1;
                m_Hazards.push_back(hazard);
            }
        }
        // Only a launcher with a count of 0 turns; the others fire in one direction for the whole
        // run.
        if (piece.count != 0)
            return;
        if (!state.turning && state.launchCount >= 1)
        {
            state.turnTimer += dt;
            if (state.turnTimer > kLauncherTurnDelay)
            {
                state.turning = true;
                // Turns by a quarter: 180 goes to 270, and 270 to 0. The firing timer stands still
                // during the turn, so a shot that was due comes later.
                state.heading = state.heading < 270.0f ? state.heading + 90.0f : 0.0f;
                state.launchCount = 0;
                state.turnTimer = 0.0f;
            }
        }
        if (!state.turning)
            return;
        state.yaw = NormalYaw(LerpAngle(state.yaw, state.heading, kLauncherTurnRate * dt));
        // LerpAngle covers a part of the remaining angle in each frame and may not arrive exactly,
        // so the last degree is skipped by setting the angle.
        if (std::fabs(DeltaAngle(state.yaw, state.heading)) <= 1.0f)
        {
            state.yaw = NormalYaw(state.heading);
            state.turning = false;
        }
    }

    /// The launchers' shots roll on, a little above the board, across holes and off it.
    void UpdateHazards(float dt)
    {
        for (Hazard& hazard : m_Hazards)
        {
            if (hazard.exploded || hazard.firstFrame > m_Frame)
                continue;
            const float d = kHazardSpeed * dt;
            hazard.x += static_cast<float>(StepX(hazard.direction)) * d;
            hazard.z += static_cast<float>(StepZ(hazard.direction)) * d;
            const int32_t victim = NearestWithin(hazard.x, kHazardHeight, hazard.z, kHazardReach);
            // A shot is spent only if Remove succeeds. It rolls on past hostile walkers, and past
            // rescue walkers that are falling or held in a passage.
            if (IsRescue(victim) && Remove(victim, false))
                hazard.exploded = true;
            if (!hazard.exploded)
            {
                const int32_t cx = RoundToInt(hazard.x);
                const int32_t cz = RoundToInt(hazard.z);
                // At a fence or closed cell the shot ends near the edge of its present cell, half
                // a cell from the centre. Moving towards +X at x = 3.4 in cell 3, it has 3 - (3.4
                // - 0.5) = 0.1 left. Where nothing blocks it, it rolls on until its lifetime is
                // over.
                if (IsExitBlocked(cx, cz, hazard.direction))
                {
                    float left = 0;
                    switch (hazard.direction)
                    {
                        case kMinusZ:
                            left = hazard.z + 0.5f - static_cast<float>(cz);
                            break;
                        case kPlusZ:
                            left = static_cast<float>(cz) - (hazard.z - 0.5f);
                            break;
                        case kMinusX:
                            left = hazard.x + 0.5f - static_cast<float>(cx);
                            break;
                        default:
                            left = static_cast<float>(cx) - (hazard.x - 0.5f);
                            break;
                    }
                    if (left < kHazardEdgeMargin)
                        hazard.exploded = true;
                }
            }
            hazard.age += dt;
            if (hazard.age > kHazardLifetime)
                hazard.exploded = true;
        }
        m_Hazards.erase(std::remove_if(m_Hazards.begin(), m_Hazards.end(), [](const Hazard& h) { return h.exploded; }),
                        m_Hazards.end());
    }

    void UpdateSpawner(const LevelModel::Piece& piece, PieceState& state, float dt)
    {
        if (state.releasedCount >= static_cast<int32_t>(state.copies.size()) && state.started)
            return;
        if (!state.started)
        {
            state.timer += dt;
            if (state.timer >= piece.a)
            {
                // Filling the timer with the interval makes the test below pass in this very
                // frame. With a first delay of 1 s and an interval of 2 s, walkers come at about
                // 1, 3 and 5 s.
                state.timer = piece.b;
                state.started = true;
            }
        }
        if (!state.started)
            return;
        state.timer += dt;
        if (state.timer < piece.b)
            return;
        state.timer = 0.0f;
        if (state.releasedCount < static_cast<int32_t>(state.copies.size()))
        {
            Walker& w = m_Walkers[static_cast<size_t>(state.copies[static_cast<size_t>(state.releasedCount)])];
            // A walker hit while it was still waiting uses up its turn, so the ones after it are
            // not released any sooner.
            if (!w.removed)
            {
                w.released = true;
                w.stopped = false;
            }
        }
        state.releasedCount += 1;
    }

    void UpdateStopPad(const LevelModel::Piece& piece, PieceState& state)
    {
        if (!state.solid || state.released)
            return;
        if (state.holding && state.releaseRequested)
        {
            state.released = true;
            if (state.held >= 0)
                SetHeld(m_Walkers[static_cast<size_t>(state.held)], false);
        }
        if (!state.holding || state.released)
            return;
        const int32_t nearest =
            NearestWithin(static_cast<float>(piece.cell.x), 0.0f, static_cast<float>(piece.cell.z), kPresenceRadius);
        // When no rescue walker is found at the pad, the one it held is gone and the pad can hold
        // another.
        if (!IsRescue(nearest))
        {
            state.holding = false;
            state.held = -1;
        }
    }

    void UpdateGoal(int32_t goal, PieceState& state, float dt)
    {
        if (!state.appearing || state.done)
            return;
        if (!state.dropped)
        {
            state.dropped = true;
            state.dropHeight = kDropHeight;
        }
        state.dropHeight = state.dropHeight - kDropSpeed * dt;
        // The goal is not registered until it lands, so until then walkers pass over the cell and
        // an arrow there still works. `landed` makes sure that this happens once.
        if (state.dropHeight < kLandHeight && !state.landed)
        {
            state.landed = true;
            RegisterGoal(goal);
        }
        if (state.dropHeight < kGoneHeight)
            state.done = true;
    }

    void UpdateChain()
    {
        if (!m_Model.m_HasChain)
            return;
        int32_t lastIndex = 0;
        bool anyItem = false;
        for (const size_t live : m_Live)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[live];
            if (piece.kind == kChainItem)
            {
                anyItem = true;
                lastIndex = std::max(lastIndex, piece.number);
            }
        }
        if (m_ChainPending)
        {
            // Items are numbered from 0. With items 0, 1 and 2, completing the last makes the
            // current number 3, which is above the highest, and the chain stops looking.
            if (m_ChainCurrent > lastIndex || !anyItem)
                m_ChainPending = false;
            else
            {
                bool matched = false;
                for (const size_t i : m_Live)
                {
                    const LevelModel::Piece& piece = m_Model.m_Pieces[i];
                    if (piece.kind == kChainItem && piece.number == m_ChainCurrent)
                    {
                        m_State[i].active = true;
                        m_State[i].pieces = piece.cells;
                        matched = true;
                    }
                }
                // If no item has the current number the chain stays pending and looks again in the
                // next frame.
                if (matched)
                    m_ChainPending = false;
            }
        }
        for (const size_t i : m_Live)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[i];
            PieceState& state = m_State[i];
            if (piece.kind != kChainItem || !state.active)
                continue;
            // Backwards, so that pieces collected in one frame all count.
            for (size_t k = state.pieces.size(); k-- > 0;)
            {
                const LevelCell at = state.pieces[k];
                if (!IsRescue(NearestWithin(static_cast<float>(at.x), 0.0f, static_cast<float>(at.z), kCollectRadius)))
                    continue;
                state.pieces.erase(state.pieces.begin() + static_cast<std::ptrdiff_t>(k));
                // Completing an item marks the chain pending again, but the next item was looked
                // for above, so it becomes active in the next frame.
                if (state.pieces.empty())
                    CompleteItem(piece);
                m_BonusCollected += 1;
                m_Score += kBonusPoints;
            }
        }
    }

    // Leaves requests and flags for others to act on: gates and goals have already had their turn
    // in this frame and respond in the next one.
    void CompleteItem(const LevelModel::Piece& item)
    {
        for (int32_t gate : item.opens)
            m_State[static_cast<size_t>(gate)].openRequested = true;
        for (int32_t gate : item.closes)
            m_State[static_cast<size_t>(gate)].closeRequested = true;
        m_ChainCurrent += 1;
        m_ChainPending = true;
        if (item.opensChainGoal)
            OpenGoal(m_Model.m_ChainGoal);
        for (int32_t goal : item.goals)
            OpenGoal(goal);
    }

    void UpdatePickups(float dt)
    {
        for (size_t i = 0; i < m_Pickups.size(); i++)
        {
            Pickup& pickup = m_Pickups[i];
            if (!pickup.alive)
                continue;
            // A pickup is let go in two stages. In the frame of the request it is marked released
            // and its cell is freed; from the next frame the delay runs, and at its end the walker
            // goes free and the clock runs again. UpdateStages asks for the release just before
            // this, so the request is seen in the same frame.
            if (pickup.released)
            {
                pickup.releaseDelay -= dt;
                if (pickup.releaseDelay > 0.0f)
                    continue;
                if (pickup.held >= 0)
                    SetHeld(m_Walkers[static_cast<size_t>(pickup.held)], false);
                pickup.alive = false;
                m_ClockStopped = false;
                continue;
            }
            if (pickup.holding && pickup.releaseRequested)
                pickup.released = true;
            if (pickup.releaseRequested && pickup.visual)
            {
                if (UnitAt(pickup.cell) == ((kBonusPickup << 24) | static_cast<int32_t>(i)))
                    Unregister(pickup.cell);
                pickup.visual = false;
            }
            // As with stop pads, a pad whose walker has gone is empty again. This matters for the
            // stage, which counts the pads that are holding.
            if (pickup.holding && !pickup.released &&
                !IsRescue(NearestWithin(static_cast<float>(pickup.cell.x), 0.0f, static_cast<float>(pickup.cell.z),
                                        kPresenceRadius)))
            {
                pickup.holding = false;
                pickup.held = -1;
            }
        }
    }

    void UpdateStages()
    {
        if (!m_Model.m_HasSequencer)
            return;
        int32_t lastStage = 0;
        for (const size_t live : m_Live)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[live];
            if (piece.kind == kStage)
                lastStage = std::max(lastStage, piece.number);
        }
        if (m_SequencePending && m_Frame != m_CompletedFrame)
        {
            if (m_CurrentStage > lastStage)
            {
                // The sequence stays pending after its last stage and comes through here in every
                // later frame. Without the flag the clock would be set back to the final time
                // again and again and would not run out.
                if (!m_SequenceFinished)
                {
                    m_SequenceFinished = true;
                    m_Minutes = m_Model.m_FinalMinutes;
                    m_Seconds = m_Model.m_FinalSeconds;
                    OpenGoal(m_Model.m_SequencerGoal);
                }
            }
            else
            {
                bool laid = false;
                for (const size_t i : m_Live)
                {
                    const LevelModel::Piece& piece = m_Model.m_Pieces[i];
                    if (piece.kind != kStage || piece.number != m_CurrentStage || m_State[i].done)
                        continue;
                    PieceState& state = m_State[i];
                    // The clock takes the new stage's time at once, but it may still be stopped
                    // until a pad of the stage before has let its walker go.
                    m_Minutes = static_cast<int32_t>(piece.a);
                    m_Seconds = static_cast<int32_t>(piece.b);
                    state.active = true;
                    for (const LevelCell& cell : piece.cells)
                    {
                        // A pad takes the cell from a player arrow on it.
                        const int32_t unit = UnitAt(cell);
                        if (unit >= 0 && (unit >> 24) == kPlacedArrow)
                            RemoveArrow(unit & 0xffffff);
                        m_Pickups.push_back(Pickup{cell});
                        const int32_t at = static_cast<int32_t>(m_Pickups.size() - 1);
                        Register(cell, kBonusPickup, at);
                        state.pads.push_back(at);
                    }
                    laid = true;
                }
                if (laid)
                    m_SequencePending = false;
            }
        }
        for (const size_t i : m_Live)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[i];
            PieceState& state = m_State[i];
            if (piece.kind != kStage || !state.active)
                continue;
            int32_t holding = 0;
            for (int32_t pad : state.pads)
            {
                if (m_Pickups[static_cast<size_t>(pad)].alive && m_Pickups[static_cast<size_t>(pad)].holding)
                    holding++;
            }
            // A stage is done when each of its pads holds a walker, or when as many pads hold as
            // there are walkers not lost. With 4 pads and 3 walkers of which one is lost, 2 are
            // enough. The test for more than 0 keeps a stage without pads, or one with no walkers
            // left, from counting as done.
            if (holding > 0 && (holding == static_cast<int32_t>(state.pads.size()) || holding == m_Total - m_Lost))
            {
                state.active = false;
                state.done = true;
                m_CurrentStage += 1;
                m_SequencePending = true;
                m_CompletedFrame = m_Frame;
                if (m_ArrowCount > 0)
                    m_ClearArrows = true;
                m_ClockStopped = true;
                for (int32_t pad : state.pads)
                    m_Pickups[static_cast<size_t>(pad)].releaseRequested = true;
            }
        }
    }

    void UpdateArrows()
    {
        for (size_t i = 0; i < m_Arrows.size(); i++)
        {
            if (!m_Arrows[i].alive)
                continue;
            if (!IsFloor(m_Arrows[i].cell.x, m_Arrows[i].cell.z))
                RemoveArrow(static_cast<int32_t>(i));
            // Takes the level's own arrows as well as the player's. UpdateStages sets the flag
            // earlier in the same frame, and it falls once no arrow is left on the board, so
            // arrows laid from the next frame on are kept.
            if (m_ClearArrows)
            {
                RemoveArrow(static_cast<int32_t>(i));
                if (m_ArrowsOnBoard <= 0)
                    m_ClearArrows = false;
            }
        }
    }

    const LevelModel& m_Model;
    LevelModelLimits m_Limits;
    LevelModelOutcome m_Outcome;
    std::vector<Walker> m_Walkers;
    // Indices of the walkers still in the level, in the order they were created. Searches by
    // distance return the first match, so this order must be kept.
    std::vector<int32_t> m_Registry;
    // The copy of the registry that FixedStep walks through, kept as a member so that its memory
    // is used again from step to step.
    std::vector<int32_t> m_Pass;
    std::vector<uint8_t> m_Floor;
    // The packed kind and index of the unit on each cell, -1 for none; see Register.
    std::vector<int32_t> m_Units;
    std::vector<int32_t> m_Closures;
    std::vector<uint8_t> m_Reached;
    std::vector<PieceState> m_State;
    std::vector<size_t> m_Live;
    std::vector<Arrow> m_Arrows;
    std::vector<Pickup> m_Pickups;
    std::vector<Hazard> m_Hazards;
    int32_t m_Frame = 0;
    int64_t m_Step = 0;
    bool m_Done = false;
    float m_Countdown = 0;
    int32_t m_Minutes = 0;
    int32_t m_Seconds = 0;
    float m_ClockAccumulator = 0;
    bool m_ClockStopped = false;
    bool m_ClockEnded = false;
    int32_t m_Total = 0;
    int32_t m_Saved = 0;
    int32_t m_Lost = 0;
    int32_t m_BonusTotal = 0;
    int32_t m_BonusCollected = 0;
    int64_t m_Score = 0;
    int32_t m_ArrowCount = 0;
    int32_t m_ArrowsOnBoard = 0;
    bool m_ClearArrows = false;
    // 0 while undecided, 1 if the last walker accounted for was saved, 2 if it was lost.
    int32_t m_Result = 0;
    float m_ResultTimer = 0;
    bool m_ChainPending = false;
    int32_t m_ChainCurrent = 0;
    bool m_SequencePending = false;
    bool m_SequenceFinished = false;
    int32_t m_CurrentStage = 0;
    int32_t m_CompletedFrame = -1;
};

// Leaves the model unchanged, so one built model can play many sets of moves, each from the same
// start.
LevelModelOutcome LevelModel::Run(const std::vector<LevelModelMove>& moves, const LevelModelLimits& limits) const
{
    LevelModelRun run(*this, limits);
    return run.Play(moves);
}

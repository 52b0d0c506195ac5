/*
 * Turns a parsed level into the grid the solver plays on: walls per cell edge, floor, cells taken
 * at the start, and one flat list of pieces. Build runs first and fills all of that, or returns
 * false with a reason as soon as the level holds something the model cannot play. The cell queries
 * then read those arrays and are bounds-checked, so they accept cells beyond the grid. Two static
 * helpers turn a level's solution or a list of arrows into moves stamped with replay frames. The
 * free functions rate a result in stars and put an outcome into words.
 */
#include "Tools/LevelSolver/LevelModel.h"

#include "Tools/LevelSolver/LevelRules.h"

#include "Tools/LevelReplay/LevelReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

using namespace LevelRules;

namespace
{
    // The pointer reaches into the given vector, so it holds only while that vector is left alone.
    // With a repeated name the first entry wins.
    const YAML::Node* FindField(const std::vector<LevelField>& fields, const std::string& name)
    {
        for (const LevelField& field : fields)
        {
            if (field.name == name)
                return &field.value;
        }
        return nullptr;
    }

    // The whole scalar has to be a finite number: "5s", an empty text, "nan" and "inf" are all
    // refused. On failure the value keeps what the caller put in it.
    bool ReadNumber(const YAML::Node& node, double& value)
    {
        if (!node.IsScalar())
            return false;
        const std::string& text = node.Scalar();
        char* end = nullptr;
        const double parsed = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(parsed))
            return false;
        value = parsed;
        return true;
    }

    // A malformed number counts the same as a missing one: both give the fallback.
    float NumberField(const std::vector<LevelField>& fields, const std::string& name, float fallback)
    {
        const YAML::Node* node = FindField(fields, name);
        double value = 0;
        return node != nullptr && ReadNumber(*node, value) ? static_cast<float>(value) : fallback;
    }

    // Knows just the four spellings below; another one, such as "True" or "yes", gives the
    // fallback rather than false.
    bool FlagField(const std::vector<LevelField>& fields, const std::string& name, bool fallback)
    {
        const YAML::Node* node = FindField(fields, name);
        if (node == nullptr || !node->IsScalar())
            return fallback;
        const std::string& text = node->Scalar();
        if (text == "true" || text == "1")
            return true;
        if (text == "false" || text == "0")
            return false;
        return fallback;
    }

    // The limit of 1000 is tested before the casts, which keeps them within int32_t. Fractions are
    // cut toward zero, so 2.7 becomes 2. The cell is written only on success.
    bool ReadCell(const YAML::Node& node, LevelCell& cell)
    {
        double x = 0;
        double z = 0;
        if (!node.IsSequence() || node.size() != 2 || !ReadNumber(node[0], x) || !ReadNumber(node[1], z) ||
            std::fabs(x) > 1000 || std::fabs(z) > 1000)
            return false;
        cell = {static_cast<int32_t>(x), static_cast<int32_t>(z)};
        return true;
    }

    // Malformed entries are dropped, so the result can be shorter than the list and its indices
    // need not match the list's.
    std::vector<LevelCell> ReadCells(const YAML::Node& node)
    {
        std::vector<LevelCell> cells;
        if (!node.IsSequence())
            return cells;
        for (const YAML::Node& entry : node)
        {
            LevelCell cell;
            if (ReadCell(entry, cell))
                cells.push_back(cell);
        }
        return cells;
    }

    // A lone scalar counts as a list of one, so a field may name one piece without brackets.
    std::vector<std::string> ReadNames(const YAML::Node& node)
    {
        std::vector<std::string> names;
        if (node.IsScalar())
            names.push_back(node.Scalar());
        else if (node.IsSequence())
        {
            for (const YAML::Node& entry : node)
            {
                if (entry.IsScalar())
                    names.push_back(entry.Scalar());
            }
        }
        return names;
    }
} // namespace

// Adds two percentages: 80 saved and 70 bonus make 150 and two stars, 80 and 69 stay at one. A
// level without bonuses gets the full 100 for them, so half the walkers saved already reach two
// stars there. One star is the floor even when nobody is saved; whether the level was won is not
// looked at here.
int32_t LevelModelStars(int32_t saved, int32_t walkerTotal, int32_t bonusCollected, int32_t bonusTotal)
{
    const int32_t savedShare = Percentage(saved, walkerTotal);
    const int32_t bonusShare = bonusTotal > 0 ? Percentage(bonusCollected, bonusTotal) : 100;
    int32_t stars = 1;
    if (savedShare + bonusShare >= 150)
        stars = 2;
    if (savedShare + bonusShare == 200)
        stars = 3;
    return stars;
}

// Gives, for example, "saved 3/4 bonus 1/2, lost, score 10". Stars appear only for a win, as
// LevelModelStars never goes below one.
std::string DescribeOutcome(const LevelModelOutcome& outcome)
{
    const char* end = "undecided";
    switch (outcome.end)
    {
        case LevelModelEnd::Won:
            end = "won";
            break;
        case LevelModelEnd::Lost:
            end = "lost";
            break;
        case LevelModelEnd::TimeUp:
            end = "time up";
            break;
        case LevelModelEnd::Open:
            break;
    }
    std::string text = "saved " + std::to_string(outcome.saved) + "/" + std::to_string(outcome.walkerTotal) +
                       " bonus " + std::to_string(outcome.bonusCollected) + "/" + std::to_string(outcome.bonusTotal) +
                       ", " + end;
    if (outcome.end == LevelModelEnd::Won)
        text += ", " + std::to_string(outcome.stars) + (outcome.stars == 1 ? " star" : " stars");
    text += ", score " + std::to_string(outcome.score);
    // A negative end step means no end was reached, so there are no frames to tell.
    if (outcome.endStep >= 0)
        text += ", end step " + std::to_string(outcome.endStep) + " (frame " + std::to_string(outcome.endFrame) +
                "), result frame " + std::to_string(outcome.resultFrame);
    return text;
}

// [SECTION] Building the model

bool LevelModel::Build(const LevelSource& level, const LevelPieceTable& table, std::string& why)
{
    *this = LevelModel();
    // The model was reset above, so nothing of an earlier level survives. A refusal from here on
    // can leave it half filled; it is fit for use only after a true return.
    if (level.model == "none")
    {
        why = "the level says model: none";
        return false;
    }
    if (!level.groups.empty())
    {
        why = "groups of pieces popped in during play";
        return false;
    }
    // The fallback is false, so a level that doesn't mention showBoard is refused as well.
    if (!FlagField(level.board, "showBoard", false))
    {
        why = "a board that is not shown from the start";
        return false;
    }
    if (FlagField(level.clock, "followTrackedWalker", false))
    {
        why = "the clock's followTrackedWalker";
        return false;
    }
    m_Columns = level.grid.columns;
    m_Rows = level.grid.rows;
    if (m_Columns <= 0 || m_Rows <= 0)
    {
        why = "an empty grid";
        return false;
    }
    // Without clock fields a level gets a countdown of 5 seconds and a limit of 1 minute 10
    // seconds.
    m_StartCountdown = NumberField(level.clock, "startCountdown", 5.0f);
    m_Minutes = static_cast<int32_t>(NumberField(level.clock, "minutes", 1.0f));
    m_Seconds = static_cast<int32_t>(NumberField(level.clock, "seconds", 10.0f));
    m_NoTimeLimit = FlagField(level.clock, "noTimeLimit", false);
    m_UnlimitedArrows = FlagField(level.clock, "unlimitedArrows", false);

    // The walls get a border one cell wide around the grid, so a fence on the outer edge can be
    // marked from outside too. With 10 columns a row is 12 wide: cell (-1, -1) has index 0 and
    // cell (0, 0) has 1 * 12 + 1 = 13.
    const int32_t wideColumns = m_Columns + 2;
    m_Walls.assign(static_cast<size_t>(wideColumns) * (m_Rows + 2), 0);
    m_Floor.assign(static_cast<size_t>(m_Columns) * m_Rows, 0);
    // Null beyond the border, which lets the fence loop skip a side that has no cell.
    const auto wallAt = [&](int32_t x, int32_t z) -> uint8_t*
    {
        if (x < -1 || z < -1 || x > m_Columns || z > m_Rows)
            return nullptr;
        return &m_Walls[static_cast<size_t>(z + 1) * wideColumns + (x + 1)];
    };
    // A fence stands between two cells and is marked in both, so Walled answers alike from either
    // side. Yaw 0 is the -z edge of its cell and yaw 90 the -x edge: one at (3, 2) with yaw 0 sets
    // kMinusZ in (3, 2) and kPlusZ in (3, 1). Other yaws mark nothing.
    for (const LevelFence& fence : level.grid.fences)
    {
        const int32_t x = fence.cell.x;
        const int32_t z = fence.cell.z;
        if (fence.yaw == 0)
        {
            if (uint8_t* here = wallAt(x, z))
                *here |= 1u << kMinusZ;
            if (uint8_t* below = wallAt(x, z - 1))
                *below |= 1u << kPlusZ;
        }
        else if (fence.yaw == 90)
        {
            if (uint8_t* here = wallAt(x, z))
                *here |= 1u << kMinusX;
            if (uint8_t* left = wallAt(x - 1, z))
                *left |= 1u << kPlusX;
        }
    }

    // Collected instead of refused at once, so the reason lists every lacking type, each one time.
    std::set<std::string> lacking;
    // Cells off the grid are ignored, so callers may pass what the level file says unchecked.
    const auto markFloor = [&](const LevelCell& cell)
    {
        if (level.grid.Contains(cell))
            m_Floor[static_cast<size_t>(cell.z) * m_Columns + cell.x] = 1;
    };
    // Glyph pieces first, as the builder lays them; an entry without a type adds to the one on its cell.
    std::vector<const LevelPieceType*> pieceTypes;
    // Runs parallel to m_Pieces and pieceTypes: whoever adds a piece in the two loops below must
    // add to all three, or later lookups read another piece's fields.
    std::vector<std::vector<LevelField>> pieceFields;
    for (const LevelGlyph& glyph : level.grid.glyphs)
    {
        // A glyph without a type in the table lays no piece, so piece indices can fall behind
        // glyph indices.
        const LevelPieceType* type = table.FindGlyph(glyph.glyph);
        if (type == nullptr)
            continue;
        Piece piece;
        piece.cell = glyph.cell;
        const auto known = ModelledTypes().find(type->name);
        piece.kind = known == ModelledTypes().end() ? kNone : known->second;
        if (piece.kind == kNone)
            lacking.insert(type->name);
        m_Pieces.push_back(piece);
        pieceTypes.push_back(type);
        pieceFields.emplace_back();
    }
    for (const LevelPiece& entry : level.pieces)
    {
        if (!entry.group.empty())
        {
            why = "groups of pieces popped in during play";
            return false;
        }
        // Serves two ends: for a typed entry it is the index the new piece is about to get, for an
        // untyped one it means that no piece was found.
        size_t index = m_Pieces.size();
        if (entry.type.empty())
        {
            for (size_t i = 0; i < m_Pieces.size() && entry.onCell; i++)
            {
                if (m_Pieces[i].cell == entry.cell && i < level.grid.glyphs.size())
                {
                    index = i;
                    break;
                }
            }
            // An untyped entry with no piece to add to, or with no cell of its own, is passed over
            // without refusing the level.
            if (index == m_Pieces.size())
                continue;
        }
        else
        {
            // The type can be null, which the floor step below tests for; the kind comes from the
            // entry's name alone.
            const LevelPieceType* type = table.Find(entry.type);
            Piece piece;
            piece.cell = entry.cell;
            const auto known = ModelledTypes().find(entry.type);
            piece.kind = known == ModelledTypes().end() ? kNone : known->second;
            if (piece.kind == kNone)
                lacking.insert(entry.type);
            m_Pieces.push_back(piece);
            pieceTypes.push_back(type);
            pieceFields.emplace_back();
        }
        Piece& piece = m_Pieces[index];
        // An untyped entry's yaw of 0 leaves the piece's yaw as it was.
        if (entry.yaw != 0 || !entry.type.empty())
            piece.yaw = entry.yaw;
        if (!entry.id.empty())
            piece.id = entry.id;
        // Appended behind the fields already there, and FindField takes the first match, so an
        // earlier entry's value beats a later one's on the same piece.
        for (const LevelField& field : entry.fields)
            pieceFields[index].push_back(field);
    }
    // Walkers other than the rescue walkers are off the grid rules modelled here.
    for (size_t i = 0; i < m_Pieces.size(); i++)
    {
        if (m_Pieces[i].kind != kSpawner)
            continue;
        // For a spawner, number holds the sort of walker. No prefab field at all means rescue
        // walkers, while a prefab that is no scalar gives an empty name and lands among the
        // lacking.
        const YAML::Node* prefab = FindField(pieceFields[i], "prefab");
        const std::string name = prefab != nullptr && prefab->IsScalar() ? prefab->Scalar() : std::string();
        if (prefab == nullptr || name == "Prefabs/Scout.yaml:1")
            m_Pieces[i].number = kRescue;
        else if (name == "Prefabs/SlowWalker.yaml:1")
            m_Pieces[i].number = kSlow;
        else if (name == "Prefabs/ArrowBreaker.yaml:1")
            m_Pieces[i].number = kBreaker;
        else
            lacking.insert("walkers of " + (name.empty() ? std::string("another prefab") : name));
    }
    // Slow walkers and arrow breakers both count as hostile here.
    for (const Piece& piece : m_Pieces)
        m_HasHostile = m_HasHostile || (piece.kind == kSpawner && piece.number != kRescue);
    if (!lacking.empty())
    {
        why = "pieces the model lacks:";
        for (const std::string& name : lacking)
            why += " " + name;
        return false;
    }

    // Filled before chain items and stages are appended, so it names only the level's own pieces.
    // emplace keeps the first piece of a repeated id. The indices stay right because m_Pieces only
    // grows from here.
    std::map<std::string, int32_t> byId;
    for (size_t i = 0; i < m_Pieces.size(); i++)
    {
        if (!m_Pieces[i].id.empty())
            byId.emplace(m_Pieces[i].id, static_cast<int32_t>(i));
    }
    // Ids that match no piece are dropped, so the result can be empty; the callers below that want
    // one goal turn that into -1.
    const auto resolve = [&](const YAML::Node& node)
    {
        std::vector<int32_t> found;
        for (const std::string& name : ReadNames(node))
        {
            const auto at = byId.find(name);
            if (at != byId.end())
                found.push_back(at->second);
        }
        return found;
    };
    // Fixed before the loop because chains and sequencers append members to m_Pieces, and those
    // have no entry in pieceFields or pieceTypes.
    const size_t ownPieces = m_Pieces.size();
    for (size_t i = 0; i < ownPieces; i++)
    {
        const std::vector<LevelField>& fields = pieceFields[i];
        // By value: members appended below may move the vector.
        const int32_t kind = m_Pieces[i].kind;
        const LevelPieceType* type = pieceTypes[i];
        if (type != nullptr && type->floor != LevelFloorRule::None && kind != kStartGate)
            markFloor(m_Pieces[i].cell);
        switch (kind)
        {
            case kSpawner:
            {
                // A board holds a few dozen walkers at the most; more is no level the model plays.
                const float count = NumberField(fields, "count", 1.0f);
                // Written as a negated range so that a NaN would fail it too. It also turns away
                // negative counts, and it keeps the cast below within range.
                if (!(count >= 0.0f && count <= 1000.0f))
                {
                    why = "a spawner of more than 1000 walkers";
                    return false;
                }
                m_Pieces[i].count = static_cast<int32_t>(count);
                // The members a, b, c and count change meaning with the kind: here a is the first
                // delay and b the interval, for a boost pad they are duration and speed.
                m_Pieces[i].a = NumberField(fields, "firstDelay", 0.5f);
                m_Pieces[i].b = NumberField(fields, "interval", 0.5f);
                break;
            }
            case kTurningArrow:
                // The mask wraps the direction into 0 to 3: 5 becomes 1 and -1 becomes 3.
                m_Pieces[i].count = static_cast<int32_t>(NumberField(fields, "direction", 0.0f)) & 3;
                break;
            case kPlacedArrow:
                m_Pieces[i].count = static_cast<int32_t>(NumberField(fields, "direction", 0.0f)) & 3;
                break;
            case kBoostPad:
                m_Pieces[i].a = NumberField(fields, "boostDuration", 1.0f);
                m_Pieces[i].b = NumberField(fields, "boostSpeed", 3.0f);
                break;
            case kCrumblingFloor:
                m_Pieces[i].a = NumberField(fields, "shakeTime", 1.0f);
                break;
            case kLauncher:
                m_Pieces[i].a = NumberField(fields, "interval", 1.5f);
                m_Pieces[i].b = NumberField(fields, "startDelay", 0.0f);
                m_Pieces[i].c = NumberField(fields, "heading", 0.0f);
                // For a launcher, count is a flag: 1 keeps the heading fixed.
                m_Pieces[i].count = FlagField(fields, "fixedHeading", false) ? 1 : 0;
                break;
            case kVortex:
            case kTeleporter:
            {
                // Its exit: the one member of the list, on its own cell.
                const YAML::Node* exit = FindField(fields, "exit");
                LevelCell cell;
                if (exit == nullptr || !exit->IsSequence() || exit->size() != 1 || !(*exit)[0].IsMap() ||
                    !(*exit)[0]["cell"] || !ReadCell((*exit)[0]["cell"], cell))
                {
                    why = "a passage without the one exit cell the model reads";
                    return false;
                }
                m_Pieces[i].cells = {cell};
                // The exit has no piece of its own to lay floor, so the passage does it.
                markFloor(cell);
                break;
            }
            case kBonusChain:
            {
                m_HasChain = true;
                if (const YAML::Node* goal = FindField(fields, "goal"))
                {
                    const std::vector<int32_t> goals = resolve(*goal);
                    // Only the first goal that resolves counts; -1 equals no piece index, so
                    // nothing is then taken for the chain's goal.
                    m_ChainGoal = goals.empty() ? -1 : goals.front();
                }
                // On a chain this flag says that its goal starts hidden; on an item it holds the
                // item's own opensChainGoal field.
                m_Pieces[i].opensChainGoal = FlagField(fields, "goalHidden", false);
                const YAML::Node* items = FindField(fields, "items");
                int32_t number = 0;
                // The number advances for skipped members too, so it stays the position in the
                // list: a map, a scalar and a map give items 0 and 2.
                for (size_t k = 0; items != nullptr && items->IsSequence() && k < items->size(); k++, number++)
                {
                    const YAML::Node member = (*items)[k];
                    if (!member.IsMap())
                        continue;
                    Piece item;
                    item.kind = kChainItem;
                    item.number = number;
                    // An item's count is the index of its chain in m_Pieces, which ties the two
                    // together.
                    item.count = static_cast<int32_t>(i);
                    if (member["cells"])
                        item.cells = ReadCells(member["cells"]);
                    if (member["gatesToOpen"])
                        item.opens = resolve(member["gatesToOpen"]);
                    if (member["gatesToClose"])
                        item.closes = resolve(member["gatesToClose"]);
                    if (member["goals"])
                        item.goals = resolve(member["goals"]);
                    // Only the text "true" sets it; "1", which FlagField accepts, does not.
                    if (member["opensChainGoal"] && member["opensChainGoal"].IsScalar())
                        item.opensChainGoal = member["opensChainGoal"].Scalar() == "true";
                    if (member["group"])
                    {
                        why = "a bonus item that pops in a group";
                        return false;
                    }
                    // This can move the vector's storage, which is why the loop goes through
                    // m_Pieces[i] each time and keeps no reference to a piece.
                    m_Pieces.push_back(item);
                }
                break;
            }
            case kStageSequencer:
            {
                m_HasSequencer = true;
                if (const YAML::Node* goal = FindField(fields, "goal"))
                {
                    const std::vector<int32_t> goals = resolve(*goal);
                    m_SequencerGoal = goals.empty() ? -1 : goals.front();
                }
                // Without these fields the final stretch lasts 15 seconds.
                m_FinalMinutes = static_cast<int32_t>(NumberField(fields, "finalMinutes", 0.0f));
                m_FinalSeconds = static_cast<int32_t>(NumberField(fields, "finalSeconds", 15.0f));
                const YAML::Node* stages = FindField(fields, "stages");
                int32_t number = 0;
                for (size_t k = 0; stages != nullptr && stages->IsSequence() && k < stages->size(); k++, number++)
                {
                    const YAML::Node member = (*stages)[k];
                    if (!member.IsMap())
                        continue;
                    Piece stage;
                    stage.kind = kStage;
                    stage.number = number;
                    if (member["cells"])
                        stage.cells = ReadCells(member["cells"]);
                    double value = 0;
                    // A stage keeps its minutes in a and its seconds in b; missing or unreadable
                    // ones make it 0 minutes 15 seconds.
                    stage.a =
                        member["minutes"] && ReadNumber(member["minutes"], value) ? static_cast<float>(value) : 0.0f;
                    stage.b =
                        member["seconds"] && ReadNumber(member["seconds"], value) ? static_cast<float>(value) : 15.0f;
                    m_Pieces.push_back(stage);
                }
                break;
            }
            default:
                break;
        }
    }
    // A '.' is bare floor, marked here whether or not the table knows the glyph.
    for (const LevelGlyph& glyph : level.grid.glyphs)
    {
        if (glyph.glyph == '.')
            markFloor(glyph.cell);
    }
    // The start gate's cell is floor too; it lays its own.
    for (const Piece& piece : m_Pieces)
    {
        if (piece.kind == kStartGate)
            markFloor(piece.cell);
    }
    // Laid out like m_Floor, one entry per grid cell, so one index serves both.
    m_Taken.assign(m_Floor.size(), 0);
    bool anyItem = false;
    bool goalHidden = false;
    for (const Piece& piece : m_Pieces)
    {
        anyItem = anyItem || piece.kind == kChainItem;
        // A single chain with a hidden goal is enough to set this.
        goalHidden = goalHidden || (piece.kind == kBonusChain && piece.opensChainGoal);
    }
    for (size_t i = 0; i < m_Pieces.size(); i++)
    {
        const Piece& piece = m_Pieces[i];
        // Relies on the order of the kinds: everything from kStopPad to kBonusPickup takes its
        // cell, goals excepted. The chain's goal takes its cell at the start only when there are
        // no chain items and no chain hides it. Reordering or inserting kinds changes what counts
        // as taken.
        const bool registers = (piece.kind >= kStopPad && piece.kind <= kBonusPickup && piece.kind != kGoal) ||
                               (static_cast<int32_t>(i) == m_ChainGoal && !anyItem && !goalHidden);
        if (registers && level.grid.Contains(piece.cell))
            m_Taken[static_cast<size_t>(piece.cell.z) * m_Columns + piece.cell.x] = 1;
    }
    // The pads the main board watches are asked to let go as soon as it shows, which leaves them inert.
    if (const YAML::Node* watched = FindField(level.board, "watchedPads"))
    {
        // For a pad, a number of -1 is the mark for inert.
        for (int32_t pad : resolve(*watched))
            m_Pieces[static_cast<size_t>(pad)].number = -1;
    }
    return true;
}

// Tells the floor as Build laid it, not as it stands during play; cells off the grid have none.
bool LevelModel::FloorAtStart(const LevelCell& cell) const
{
    if (cell.x < 0 || cell.z < 0 || cell.x >= m_Columns || cell.z >= m_Rows)
        return false;
    return m_Floor[static_cast<size_t>(cell.z) * m_Columns + cell.x] != 0;
}

// Unlike the floor queries it also accepts the border cells, so an outer fence can be asked about
// from outside. With 10 columns, cell (3, 2) is read at 3 * 12 + 4 = 40. Farther out, or for a
// direction outside 0 to 3, there is no wall.
bool LevelModel::Walled(const LevelCell& cell, int32_t direction) const
{
    if (cell.x < -1 || cell.z < -1 || cell.x > m_Columns || cell.z > m_Rows || direction < 0 || direction > 3)
        return false;
    return (m_Walls[static_cast<size_t>(cell.z + 1) * (m_Columns + 2) + (cell.x + 1)] & (1u << direction)) != 0;
}

// Free means floor that no piece has taken at the start; what happens to the cell later in play is
// not seen here.
bool LevelModel::FreeAtStart(const LevelCell& cell) const
{
    if (cell.x < 0 || cell.z < 0 || cell.x >= m_Columns || cell.z >= m_Rows)
        return false;
    const size_t index = static_cast<size_t>(cell.z) * m_Columns + cell.x;
    return m_Floor[index] != 0 && m_Taken[index] == 0;
}

// On a refusal the moves read before the offending step stay in the list, so callers should use it
// only after a true return.
bool LevelModel::SolutionMoves(const LevelSource& level, std::vector<LevelModelMove>& moves, std::string& why)
{
    moves.clear();
    if (level.solutionHasBareCells)
    {
        why = "the solution lists bare cells, which carry no time";
        return false;
    }
    for (const LevelSolutionStep& step : level.solutionSteps)
    {
        LevelModelMove move;
        move.frame = LevelReplayFrameOfTime(step.time);
        move.cell = step.cell;
        if (step.kind == LevelSolutionStep::Kind::Lay)
        {
            const LevelCell d = step.direction;
            // x is looked at before z, so a step with both set goes along x.
            move.direction = d.x > 0 ? kPlusX : d.x < 0 ? kMinusX : d.z > 0 ? kPlusZ : kMinusZ;
        }
        else if (step.kind == LevelSolutionStep::Kind::Tap)
            move.lay = false;
        else
        {
            why = "the solution presses keys or closes the window";
            return false;
        }
        moves.push_back(move);
    }
    // Steps may be listed out of time order. The sort has to be stable, because several steps can
    // fall on one frame and must then keep the order in which the level lists them.
    std::stable_sort(moves.begin(), moves.end(),
                     [](const LevelModelMove& a, const LevelModelMove& b) { return a.frame < b.frame; });
    return true;
}

// Arrows go down 0.2 seconds apart, the first at 0.2 and the fifth at 1.0, so none falls on time
// zero.
double LevelModel::LayTime(size_t index)
{
    return 0.2 * static_cast<double>(index + 1);
}

// The arrows' order is the order of laying. Times rise with the index, so no sort is needed,
// unlike in SolutionMoves.
std::vector<LevelModelMove> LevelModel::LayMoves(const std::vector<LevelArrow>& arrows)
{
    std::vector<LevelModelMove> moves;
    for (size_t i = 0; i < arrows.size(); i++)
    {
        LevelModelMove move;
        move.frame = LevelReplayFrameOfTime(LayTime(i));
        move.cell = arrows[i].cell;
        move.direction = arrows[i].direction;
        moves.push_back(move);
    }
    return moves;
}

#include "Tools/LevelSolver/LevelModel.h"

#include "Tools/LevelReplay/LevelReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace
{
    // The board's direction numbering: a cell's neighbour in direction d is one step along -Z, -X, +Z or +X.
    constexpr int32_t kMinusZ = 0;
    constexpr int32_t kMinusX = 1;
    constexpr int32_t kPlusZ = 2;
    constexpr int32_t kPlusX = 3;
    constexpr int32_t kNoDirection = 4;

    constexpr float kFixedStep = 0.02f;
    constexpr double kFramePeriod = 1.0 / 30.0;
    constexpr float kRescueSpeed = 1.8f;
    /// The rescue walker's working size, which is also the radius it keeps from the one ahead.
    constexpr float kRescueScale = 0.6f;
    constexpr float kCollectRadius = 0.5f;
    constexpr float kPresenceRadius = 0.45f;
    constexpr int32_t kArrowLimit = 5;
    constexpr int32_t kSavePoints = 5000;
    constexpr int32_t kBonusPoints = 1000;
    constexpr int32_t kPickupPoints = 1000;
    constexpr float kResultDelay = 0.8f;
    constexpr float kTurnInterval = 3.0f;
    constexpr float kDropHeight = 15.0f;
    constexpr float kDropSpeed = 7.0f;
    constexpr float kLandHeight = -1.3f;
    constexpr float kGoneHeight = -10.0f;
    constexpr float kPickupReleaseDelay = 3.0f;
    /// A falling walker's push: 70 units of force on a unit mass for one physics step.
    constexpr float kFallPush = 70.0f * kFixedStep;
    constexpr float kGravity = 9.81f;

    int32_t StepX(int32_t d)
    {
        return d == kMinusX ? -1 : (d == kPlusX ? 1 : 0);
    }

    int32_t StepZ(int32_t d)
    {
        return d == kMinusZ ? -1 : (d == kPlusZ ? 1 : 0);
    }

    int32_t Right(int32_t d)
    {
        return (d + 1) % 4;
    }

    int32_t Left(int32_t d)
    {
        return (d + 3) % 4;
    }

    int32_t Back(int32_t d)
    {
        return (d + 2) % 4;
    }

    /// Mathf.RoundToInt: halves to the even neighbour.
    int32_t RoundToInt(float value)
    {
        return static_cast<int32_t>(std::nearbyint(value));
    }

    int32_t FromWalkerYaw(int32_t yaw, int32_t fallback)
    {
        switch (yaw)
        {
            case 180:
                return kMinusZ;
            case 270:
                return kMinusX;
            case 0:
                return kPlusZ;
            case 90:
                return kPlusX;
            default:
                return fallback;
        }
    }

    /// The direction a piece of that yaw points: its models point along -Z at yaw 0.
    int32_t OfYaw(int32_t yaw)
    {
        switch (((yaw % 360) + 360) % 360)
        {
            case 0:
                return kMinusZ;
            case 90:
                return kMinusX;
            case 180:
                return kPlusZ;
            case 270:
                return kPlusX;
            default:
                return kNoDirection;
        }
    }

    int32_t Bounce(int32_t yaw, int32_t w)
    {
        const int32_t y = ((yaw % 360) + 360) % 360;
        const bool alongZ = y == 0 || y == 180;
        const bool alongX = y == 90 || y == 270;
        if (alongZ && (w == kMinusZ || w == kPlusZ))
            return Back(w);
        if (alongX && (w == kMinusX || w == kPlusX))
            return Back(w);
        return kNoDirection;
    }

    int32_t Percentage(int32_t part, int32_t total)
    {
        if (total <= 0)
            return 100;
        return RoundToInt(static_cast<float>(part) / static_cast<float>(total) * 100.0f);
    }

    float Distance(float ax, float ay, float az, float bx, float by, float bz)
    {
        const float dx = ax - bx;
        const float dy = ay - by;
        const float dz = az - bz;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    }

    enum Kind : int32_t
    {
        kNone = 0,
        kFloorTile,
        kSpawner,
        kStopPad,
        kDirectionPad,
        kAxisBouncer,
        kReverser,
        kTurningArrow,
        kBoostPad,
        kPressurePlate,
        kBlockTile,
        kPlacedArrow,
        kGoal,
        kStartGate,
        kGate,
        kBonusPickup,
        kBonusChain,
        kStageSequencer,
        // Pieces without a rule of the board: the tutorial's, which only show hints.
        kInert,
        // The members of a bonus chain's items and of a sequencer's stages.
        kChainItem,
        kStage,
        kSnapTrap,
        kCrumblingFloor,
        kVortex,
        kTeleporter,
        kLauncher,
    };

    const std::map<std::string, int32_t>& ModelledTypes()
    {
        static const std::map<std::string, int32_t> types = {
            {"FloorTile", kFloorTile},
            {"WalkerSpawner", kSpawner},
            {"StopPad", kStopPad},
            {"DirectionPad", kDirectionPad},
            {"AxisBouncer", kAxisBouncer},
            {"Reverser", kReverser},
            {"TurningArrow", kTurningArrow},
            {"BoostPad", kBoostPad},
            {"PressurePlate", kPressurePlate},
            {"BlockTile", kBlockTile},
            {"PlayerArrow", kPlacedArrow},
            {"Goal", kGoal},
            {"StartGate", kStartGate},
            {"Gate", kGate},
            {"BonusPickup", kBonusPickup},
            {"BonusChain", kBonusChain},
            {"StageSequencer", kStageSequencer},
            {"TutorialSequence", kInert},
            {"TutorialStep", kInert},
            {"HintBlinker", kInert},
            {"SnapTrap", kSnapTrap},
            {"CrumblingFloor", kCrumblingFloor},
            {"Vortex", kVortex},
            {"Teleporter", kTeleporter},
            {"HazardLauncher", kLauncher},
            {"PassageExit", kInert},
        };
        return types;
    }

    /// The walkers of a level: the rescue walkers the player brings home, and the two hostile walkers.
    enum WalkerType : int32_t
    {
        kRescue = 0,
        kSlow,
        kBreaker,
    };

    constexpr float kSlowSpeed = 0.7f;
    constexpr float kBreakerSpeed = 1.0f;
    constexpr float kHostileScale = 0.7f;
    constexpr float kBreakerScale = 0.6f;
    constexpr float kContactRadius = 0.45f;
    constexpr float kBreakWait = 0.3f;
    constexpr int32_t kSlowFallPoints = 150;
    constexpr int32_t kSlowRemovedPoints = 250;
    constexpr int32_t kBreakerFallPoints = 300;
    constexpr int32_t kBreakerRemovedPoints = 500;
    constexpr float kTrapNearRadius = 1.1f;
    constexpr float kTrapCatchRadius = 2.0f;
    constexpr float kTrapArmDelay = 2.0f;
    constexpr float kCrumbleRadius = 0.4f;
    constexpr float kPassageHoldTime = 0.5f;
    constexpr int32_t kVortexSlots = 15;
    constexpr float kHazardHeight = 0.2f;
    constexpr float kHazardSpeed = 5.0f;
    constexpr float kHazardLifetime = 2.0f;
    constexpr float kHazardReach = 0.5f;
    constexpr float kHazardEdgeMargin = 0.2f;
    constexpr float kLauncherTurnDelay = 0.5f;
    constexpr float kLauncherTurnRate = 5.0f;

    /// The units each walker reacts to, by the model's kinds.
    bool Reacts(int32_t type, int32_t kind)
    {
        switch (kind)
        {
            case kPlacedArrow:
                return true;
            case kTurningArrow:
            case kDirectionPad:
            case kAxisBouncer:
            case kReverser:
            case kTeleporter:
                return type != kBreaker;
            case kPressurePlate:
            case kStopPad:
            case kGoal:
            case kBonusPickup:
            case kBoostPad:
            case kVortex:
                return type == kRescue;
            default:
                return false;
        }
    }

    /// The yaw a piece turned by `yaw` is read back at: [0, 360).
    float NormalYaw(float yaw)
    {
        float y = std::fmod(yaw, 360.0f);
        return y < 0.0f ? y + 360.0f : y;
    }

    /// Mathf.DeltaAngle and LerpAngle.
    float DeltaAngle(float current, float target)
    {
        float delta = std::fmod(target - current, 360.0f);
        if (delta < 0.0f)
            delta += 360.0f;
        if (delta > 180.0f)
            delta -= 360.0f;
        return delta;
    }

    float LerpAngle(float a, float b, float t)
    {
        return a + DeltaAngle(a, b) * std::clamp(t, 0.0f, 1.0f);
    }

    /// The direction a launcher's shot travels at a whole yaw: along the launcher's own -X.
    int32_t ShotDirection(int32_t yaw)
    {
        switch (((yaw % 360) + 360) % 360)
        {
            case 0:
                return kMinusX;
            case 90:
                return kPlusZ;
            case 180:
                return kPlusX;
            case 270:
                return kMinusZ;
            default:
                return kNoDirection;
        }
    }

    const YAML::Node* FindField(const std::vector<LevelField>& fields, const std::string& name)
    {
        for (const LevelField& field : fields)
        {
            if (field.name == name)
                return &field.value;
        }
        return nullptr;
    }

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

    float NumberField(const std::vector<LevelField>& fields, const std::string& name, float fallback)
    {
        const YAML::Node* node = FindField(fields, name);
        double value = 0;
        return node != nullptr && ReadNumber(*node, value) ? static_cast<float>(value) : fallback;
    }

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
    if (outcome.endStep >= 0)
        text += ", end step " + std::to_string(outcome.endStep) + " (frame " + std::to_string(outcome.endFrame) +
                "), result frame " + std::to_string(outcome.resultFrame);
    return text;
}

// [SECTION] Building the model

bool LevelModel::Build(const LevelSource& level, const LevelPieceTable& table, std::string& why)
{
    *this = LevelModel();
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
    m_StartCountdown = NumberField(level.clock, "startCountdown", 5.0f);
    m_Minutes = static_cast<int32_t>(NumberField(level.clock, "minutes", 1.0f));
    m_Seconds = static_cast<int32_t>(NumberField(level.clock, "seconds", 10.0f));
    m_NoTimeLimit = FlagField(level.clock, "noTimeLimit", false);
    m_UnlimitedArrows = FlagField(level.clock, "unlimitedArrows", false);

    const int32_t wideColumns = m_Columns + 2;
    m_Walls.assign(static_cast<size_t>(wideColumns) * (m_Rows + 2), 0);
    m_Floor.assign(static_cast<size_t>(m_Columns) * m_Rows, 0);
    const auto wallAt = [&](int32_t x, int32_t z) -> uint8_t*
    {
        if (x < -1 || z < -1 || x > m_Columns || z > m_Rows)
            return nullptr;
        return &m_Walls[static_cast<size_t>(z + 1) * wideColumns + (x + 1)];
    };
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

    std::set<std::string> lacking;
    const auto markFloor = [&](const LevelCell& cell)
    {
        if (level.grid.Contains(cell))
            m_Floor[static_cast<size_t>(cell.z) * m_Columns + cell.x] = 1;
    };
    // Glyph pieces first, as the builder lays them; an entry without a type adds to the one on its cell.
    std::vector<const LevelPieceType*> pieceTypes;
    std::vector<std::vector<LevelField>> pieceFields;
    for (const LevelGlyph& glyph : level.grid.glyphs)
    {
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
            if (index == m_Pieces.size())
                continue;
        }
        else
        {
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
        if (entry.yaw != 0 || !entry.type.empty())
            piece.yaw = entry.yaw;
        if (!entry.id.empty())
            piece.id = entry.id;
        for (const LevelField& field : entry.fields)
            pieceFields[index].push_back(field);
    }
    // Walkers other than the rescue walkers are off the grid rules modelled here.
    for (size_t i = 0; i < m_Pieces.size(); i++)
    {
        if (m_Pieces[i].kind != kSpawner)
            continue;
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
    for (const Piece& piece : m_Pieces)
        m_HasHostile = m_HasHostile || (piece.kind == kSpawner && piece.number != kRescue);
    if (!lacking.empty())
    {
        why = "pieces the model lacks:";
        for (const std::string& name : lacking)
            why += " " + name;
        return false;
    }

    std::map<std::string, int32_t> byId;
    for (size_t i = 0; i < m_Pieces.size(); i++)
    {
        if (!m_Pieces[i].id.empty())
            byId.emplace(m_Pieces[i].id, static_cast<int32_t>(i));
    }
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
                if (!(count >= 0.0f && count <= 1000.0f))
                {
                    why = "a spawner of more than 1000 walkers";
                    return false;
                }
                m_Pieces[i].count = static_cast<int32_t>(count);
                m_Pieces[i].a = NumberField(fields, "firstDelay", 0.5f);
                m_Pieces[i].b = NumberField(fields, "interval", 0.5f);
                break;
            }
            case kTurningArrow:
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
                markFloor(cell);
                break;
            }
            case kBonusChain:
            {
                m_HasChain = true;
                if (const YAML::Node* goal = FindField(fields, "goal"))
                {
                    const std::vector<int32_t> goals = resolve(*goal);
                    m_ChainGoal = goals.empty() ? -1 : goals.front();
                }
                m_Pieces[i].opensChainGoal = FlagField(fields, "goalHidden", false);
                const YAML::Node* items = FindField(fields, "items");
                int32_t number = 0;
                for (size_t k = 0; items != nullptr && items->IsSequence() && k < items->size(); k++, number++)
                {
                    const YAML::Node member = (*items)[k];
                    if (!member.IsMap())
                        continue;
                    Piece item;
                    item.kind = kChainItem;
                    item.number = number;
                    item.count = static_cast<int32_t>(i);
                    if (member["cells"])
                        item.cells = ReadCells(member["cells"]);
                    if (member["gatesToOpen"])
                        item.opens = resolve(member["gatesToOpen"]);
                    if (member["gatesToClose"])
                        item.closes = resolve(member["gatesToClose"]);
                    if (member["goals"])
                        item.goals = resolve(member["goals"]);
                    if (member["opensChainGoal"] && member["opensChainGoal"].IsScalar())
                        item.opensChainGoal = member["opensChainGoal"].Scalar() == "true";
                    if (member["group"])
                    {
                        why = "a bonus item that pops in a group";
                        return false;
                    }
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
    m_Taken.assign(m_Floor.size(), 0);
    bool anyItem = false;
    bool goalHidden = false;
    for (const Piece& piece : m_Pieces)
    {
        anyItem = anyItem || piece.kind == kChainItem;
        goalHidden = goalHidden || (piece.kind == kBonusChain && piece.opensChainGoal);
    }
    for (size_t i = 0; i < m_Pieces.size(); i++)
    {
        const Piece& piece = m_Pieces[i];
        const bool registers = (piece.kind >= kStopPad && piece.kind <= kBonusPickup && piece.kind != kGoal) ||
                               (static_cast<int32_t>(i) == m_ChainGoal && !anyItem && !goalHidden);
        if (registers && level.grid.Contains(piece.cell))
            m_Taken[static_cast<size_t>(piece.cell.z) * m_Columns + piece.cell.x] = 1;
    }
    // The pads the main board watches are asked to let go as soon as it shows, which leaves them inert.
    if (const YAML::Node* watched = FindField(level.board, "watchedPads"))
    {
        for (int32_t pad : resolve(*watched))
            m_Pieces[static_cast<size_t>(pad)].number = -1;
    }
    return true;
}

bool LevelModel::FloorAtStart(const LevelCell& cell) const
{
    if (cell.x < 0 || cell.z < 0 || cell.x >= m_Columns || cell.z >= m_Rows)
        return false;
    return m_Floor[static_cast<size_t>(cell.z) * m_Columns + cell.x] != 0;
}

bool LevelModel::Walled(const LevelCell& cell, int32_t direction) const
{
    if (cell.x < -1 || cell.z < -1 || cell.x > m_Columns || cell.z > m_Rows || direction < 0 || direction > 3)
        return false;
    return (m_Walls[static_cast<size_t>(cell.z + 1) * (m_Columns + 2) + (cell.x + 1)] & (1u << direction)) != 0;
}

bool LevelModel::FreeAtStart(const LevelCell& cell) const
{
    if (cell.x < 0 || cell.z < 0 || cell.x >= m_Columns || cell.z >= m_Rows)
        return false;
    const size_t index = static_cast<size_t>(cell.z) * m_Columns + cell.x;
    return m_Floor[index] != 0 && m_Taken[index] == 0;
}

// [SECTION] Playing it

class LevelModelRun
{
public:
    LevelModelRun(const LevelModel& model, const LevelModelLimits& limits) : m_Model(model), m_Limits(limits) {}

    LevelModelOutcome Play(const std::vector<LevelModelMove>& moves)
    {
        Setup();
        size_t nextMove = 0;
        // A lay's drag turns its arrow three frames after the press; a tap's release comes in the next frame.
        struct Drag
        {
            int32_t frame;
            int32_t arrow;
            int32_t direction;
        };
        std::vector<Drag> drags;
        std::vector<std::pair<int32_t, LevelCell>> releases;
        double fixedTime = 0;
        bool firstFixed = true;
        for (m_Frame = 1; m_Frame <= m_Limits.maximumFrames; m_Frame++)
        {
            const double frameTime = m_Frame == 1 ? 0.0 : 0.02f + (m_Frame - 2) * kFramePeriod;
            const float frameDelta =
                m_Frame <= 2 ? 0.02f : static_cast<float>(frameTime - (0.02f + (m_Frame - 3) * kFramePeriod));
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
                    const int32_t arrow = Press(move.cell);
                    if (arrow >= 0)
                        drags.push_back({m_Frame + 3, arrow, move.direction});
                }
                else
                {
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
                const int32_t unit = release.first == m_Frame ? UnitAt(release.second) : -1;
                if (unit >= 0 && (unit >> 24) == kPlacedArrow)
                    RemoveArrow(unit & 0xffffff);
            }
            UpdateFrame(frameDelta);
            if (m_Done)
                break;
        }
        m_Outcome.framesRun = std::min(m_Frame, m_Limits.maximumFrames);
        m_Outcome.walkerTotal = m_Total;
        m_Outcome.saved = m_Saved;
        m_Outcome.lost = m_Lost;
        m_Outcome.bonusCollected = m_BonusCollected;
        m_Outcome.bonusTotal = m_BonusTotal;
        m_Outcome.score = m_Score;
        if (m_Outcome.end == LevelModelEnd::Won)
            m_Outcome.stars = LevelModelStars(m_Saved, m_Total, m_BonusCollected, m_BonusTotal);
        return m_Outcome;
    }

private:
    struct Walker
    {
        int32_t type = kRescue;
        float scale = kRescueScale;
        float wait = 0;
        bool justBroke = false;
        float x = 0, y = 0, z = 0;
        float vx = 0, vy = 0, vz = 0;
        int32_t direction = kPlusX;
        float progress = 0;
        float speed = kRescueSpeed;
        bool moving = false;
        bool stopped = true;
        bool released = false;
        bool fallen = false;
        bool removed = false;
        bool untouchable = false;
        bool arrived = false;
        float fallTime = 0;
        float boostTime = 0;
        float speedBeforeBoost = 0;
        int32_t targetX = 0;
        int32_t targetZ = 0;
    };

    struct PieceState
    {
        bool solid = false;
        bool holding = false;
        bool released = false;
        bool releaseRequested = false;
        bool triggered = false;
        bool shut = false;
        bool openRequested = false;
        bool closeRequested = false;
        int32_t held = -1;
        float timer = 0;
        int32_t direction = 0;
        // Spawners.
        int32_t releasedCount = 0;
        bool started = false;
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
        bool laid = false;
        bool onBoard = false;
        bool alive = true;
    };

    struct Pickup
    {
        LevelCell cell;
        bool holding = false;
        bool released = false;
        bool releaseRequested = false;
        bool visual = true;
        bool alive = true;
        int32_t held = -1;
        float releaseDelay = kPickupReleaseDelay;
    };

    bool InGrid(int32_t x, int32_t z) const { return x >= 0 && z >= 0 && x < m_Model.m_Columns && z < m_Model.m_Rows; }

    size_t Index(int32_t x, int32_t z) const { return static_cast<size_t>(z) * m_Model.m_Columns + x; }

    bool IsFloor(int32_t x, int32_t z) const { return InGrid(x, z) && m_Floor[Index(x, z)] != 0; }

    int32_t UnitAt(const LevelCell& cell) const { return InGrid(cell.x, cell.z) ? m_Units[Index(cell.x, cell.z)] : -1; }

    void Register(const LevelCell& cell, int32_t kind, int32_t index)
    {
        if (InGrid(cell.x, cell.z) && m_Units[Index(cell.x, cell.z)] < 0)
            m_Units[Index(cell.x, cell.z)] = (kind << 24) | index;
    }

    void Unregister(const LevelCell& cell)
    {
        if (InGrid(cell.x, cell.z))
            m_Units[Index(cell.x, cell.z)] = -1;
    }

    void SetClosed(const LevelCell& cell, bool on)
    {
        if (!InGrid(cell.x, cell.z))
            return;
        int32_t& count = m_Closures[Index(cell.x, cell.z)];
        count = on ? count + 1 : std::max(0, count - 1);
    }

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
        const size_t cells = static_cast<size_t>(m_Model.m_Columns) * m_Model.m_Rows;
        m_Floor = m_Model.m_Floor;
        m_Units.assign(cells, -1);
        m_Closures.assign(cells, 0);
        m_Reached.assign(cells, 0);
        m_Countdown = m_Model.m_StartCountdown;
        m_Minutes = m_Model.m_Minutes;
        m_Seconds = m_Model.m_Seconds;
        m_State.assign(m_Model.m_Pieces.size(), PieceState());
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
                    if (UnitAt(piece.cell) == ((kPlacedArrow << 24) | at))
                    {
                        m_Arrows.back().onBoard = true;
                        m_ArrowsOnBoard++;
                    }
                    break;
                }
                case kSpawner:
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
            if (m_Model.m_ChainGoal >= 0 && !hidden && !anyItem)
                RegisterGoal(m_Model.m_ChainGoal);
            m_ChainPending = true;
        }
        m_SequencePending = m_Model.m_HasSequencer;
    }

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
        if (m_Saved + m_Lost == m_Total && m_Result == 0)
        {
            m_Result = saved ? 1 : 2;
            m_Outcome.endStep = m_Step;
            m_Outcome.endFrame = m_Frame;
        }
        if (m_Limits.leastStars > 0 &&
            LevelModelStars(m_Total - m_Lost, m_Total, m_BonusTotal, m_BonusTotal) < m_Limits.leastStars)
            m_Done = true;
        if (m_Result == 2)
            m_Done = m_Done || m_Limits.leastStars > 0;
    }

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
        TakeFirstExit(w, false);
    }

    void Enter(int32_t index, int32_t unit)
    {
        Walker& w = m_Walkers[static_cast<size_t>(index)];
        const int32_t kind = unit >> 24;
        const int32_t ref = unit & 0xffffff;
        if (!Reacts(w.type, kind))
            return;
        const LevelModel::Piece* piece =
            kind == kPlacedArrow || kind == kBonusPickup ? nullptr : &m_Model.m_Pieces[static_cast<size_t>(ref)];
        PieceState* state = piece != nullptr ? &m_State[static_cast<size_t>(ref)] : nullptr;
        switch (kind)
        {
            case kPlacedArrow:
            {
                const Arrow& arrow = m_Arrows[static_cast<size_t>(ref)];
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
        if (w.type != kBreaker)
            return IsFloor(x, z) && TakeFirstExit(w, false);
        if (!w.justBroke && !IsExitBlocked(x, z, w.direction))
            TakeFirstExit(w, true);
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
                w.wait = kBreakWait;
                w.justBroke = true;
            }
        }
        else if (InGrid(cell.x, cell.z) && m_Reached[Index(cell.x, cell.z)] == 0)
        {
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
                    break;
                }
                continue;
            }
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
            if (piece.kind == kStopPad && piece.number == -1)
                state.releaseRequested = true;
        }
    }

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
                        if (m_Done)
                            return;
                    }
                }
            }
        }
        for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
        {
            const LevelModel::Piece& piece = m_Model.m_Pieces[i];
            PieceState& state = m_State[i];
            switch (piece.kind)
            {
                case kStartGate:
                    if (!state.opened && RoundToInt(m_Countdown) <= 0)
                    {
                        state.opened = true;
                        SetClosed(piece.cell, false);
                    }
                    break;
                case kSpawner:
                    // A spawner's count starts in the level's second frame: the replayed levels' ends say so.
                    if (m_Frame >= 2)
                        UpdateSpawner(piece, state, dt);
                    break;
                case kGate:
                    if (!state.solid)
                        break;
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
                    if (!state.sprung && IsRescue(NearestWithin(static_cast<float>(piece.cell.x), 0.0f,
                                                                static_cast<float>(piece.cell.z), kCrumbleRadius)))
                        state.sprung = true;
                    if (!state.sprung)
                        break;
                    state.timer += dt;
                    if (state.timer > piece.a)
                    {
                        state.gone = true;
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
                hazard.firstFrame = m_Frame + 1;
                m_Hazards.push_back(hazard);
            }
        }
        if (piece.count != 0)
            return;
        if (!state.turning && state.launchCount >= 1)
        {
            state.turnTimer += dt;
            if (state.turnTimer > kLauncherTurnDelay)
            {
                state.turning = true;
                state.heading = state.heading < 270.0f ? state.heading + 90.0f : 0.0f;
                state.launchCount = 0;
                state.turnTimer = 0.0f;
            }
        }
        if (!state.turning)
            return;
        state.yaw = NormalYaw(LerpAngle(state.yaw, state.heading, kLauncherTurnRate * dt));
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
            if (IsRescue(victim) && Remove(victim, false))
                hazard.exploded = true;
            if (!hazard.exploded)
            {
                const int32_t cx = RoundToInt(hazard.x);
                const int32_t cz = RoundToInt(hazard.z);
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
        for (const LevelModel::Piece& piece : m_Model.m_Pieces)
        {
            if (piece.kind == kChainItem)
            {
                anyItem = true;
                lastIndex = std::max(lastIndex, piece.number);
            }
        }
        if (m_ChainPending)
        {
            if (m_ChainCurrent > lastIndex || !anyItem)
                m_ChainPending = false;
            else
            {
                bool matched = false;
                for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
                {
                    const LevelModel::Piece& piece = m_Model.m_Pieces[i];
                    if (piece.kind == kChainItem && piece.number == m_ChainCurrent)
                    {
                        m_State[i].active = true;
                        m_State[i].pieces = piece.cells;
                        matched = true;
                    }
                }
                if (matched)
                    m_ChainPending = false;
            }
        }
        for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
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
                if (state.pieces.empty())
                    CompleteItem(piece);
                m_BonusCollected += 1;
                m_Score += kBonusPoints;
            }
        }
    }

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
        for (const LevelModel::Piece& piece : m_Model.m_Pieces)
        {
            if (piece.kind == kStage)
                lastStage = std::max(lastStage, piece.number);
        }
        if (m_SequencePending && m_Frame != m_CompletedFrame)
        {
            if (m_CurrentStage > lastStage)
            {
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
                for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
                {
                    const LevelModel::Piece& piece = m_Model.m_Pieces[i];
                    if (piece.kind != kStage || piece.number != m_CurrentStage || m_State[i].done)
                        continue;
                    PieceState& state = m_State[i];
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
        for (size_t i = 0; i < m_Model.m_Pieces.size(); i++)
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
    std::vector<int32_t> m_Registry;
    std::vector<int32_t> m_Pass;
    std::vector<uint8_t> m_Floor;
    std::vector<int32_t> m_Units;
    std::vector<int32_t> m_Closures;
    std::vector<uint8_t> m_Reached;
    std::vector<PieceState> m_State;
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
    int32_t m_Result = 0;
    float m_ResultTimer = 0;
    bool m_ChainPending = false;
    int32_t m_ChainCurrent = 0;
    bool m_SequencePending = false;
    bool m_SequenceFinished = false;
    int32_t m_CurrentStage = 0;
    int32_t m_CompletedFrame = -1;
};

LevelModelOutcome LevelModel::Run(const std::vector<LevelModelMove>& moves, const LevelModelLimits& limits) const
{
    LevelModelRun run(*this, limits);
    return run.Play(moves);
}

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
    std::stable_sort(moves.begin(), moves.end(),
                     [](const LevelModelMove& a, const LevelModelMove& b) { return a.frame < b.frame; });
    return true;
}

double LevelModel::LayTime(size_t index)
{
    return 0.2 * static_cast<double>(index + 1);
}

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

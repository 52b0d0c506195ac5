#pragma once
// The board's rules as the grid model reads them: the direction numbering and turns, the model's piece kinds and
// walker types, and the game's constants, shared by the model's building and its runs.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>

namespace LevelRules
{
    // The board's direction numbering: a cell's neighbour in direction d is one step along -Z, -X, +Z or +X.
    constexpr int32_t kMinusZ = 0;
    constexpr int32_t kMinusX = 1;
    constexpr int32_t kPlusZ = 2;
    constexpr int32_t kPlusX = 3;
    constexpr int32_t kNoDirection = 4;

    constexpr float kFixedStep = 0.02f;
    /// The replay's fixed clock counts whole nanoseconds: a frame is 33333333 ns, whose float is a hair under 1/30.
    constexpr double kFramePeriod = 33333333e-9;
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

    inline int32_t StepX(int32_t d)
    {
        return d == kMinusX ? -1 : (d == kPlusX ? 1 : 0);
    }

    inline int32_t StepZ(int32_t d)
    {
        return d == kMinusZ ? -1 : (d == kPlusZ ? 1 : 0);
    }

    inline int32_t Right(int32_t d)
    {
        return (d + 1) % 4;
    }

    inline int32_t Left(int32_t d)
    {
        return (d + 3) % 4;
    }

    inline int32_t Back(int32_t d)
    {
        return (d + 2) % 4;
    }

    /// Mathf.RoundToInt: halves to the even neighbour.
    inline int32_t RoundToInt(float value)
    {
        return static_cast<int32_t>(std::nearbyint(value));
    }

    inline int32_t FromWalkerYaw(int32_t yaw, int32_t fallback)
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
    inline int32_t OfYaw(int32_t yaw)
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

    inline int32_t Bounce(int32_t yaw, int32_t w)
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

    inline int32_t Percentage(int32_t part, int32_t total)
    {
        if (total <= 0)
            return 100;
        return RoundToInt(static_cast<float>(part) / static_cast<float>(total) * 100.0f);
    }

    inline float Distance(float ax, float ay, float az, float bx, float by, float bz)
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

    inline const std::map<std::string, int32_t>& ModelledTypes()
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
    inline bool Reacts(int32_t type, int32_t kind)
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
    inline float NormalYaw(float yaw)
    {
        float y = std::fmod(yaw, 360.0f);
        return y < 0.0f ? y + 360.0f : y;
    }

    /// Mathf.DeltaAngle and LerpAngle.
    inline float DeltaAngle(float current, float target)
    {
        float delta = std::fmod(target - current, 360.0f);
        if (delta < 0.0f)
            delta += 360.0f;
        if (delta > 180.0f)
            delta -= 360.0f;
        return delta;
    }

    inline float LerpAngle(float a, float b, float t)
    {
        return a + DeltaAngle(a, b) * std::clamp(t, 0.0f, 1.0f);
    }

    /// The direction a launcher's shot travels at a whole yaw: along the launcher's own -X.
    inline int32_t ShotDirection(int32_t yaw)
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
} // namespace LevelRules

#pragma once
// Character controllers of the physics kit: an upright capsule on a kinematic body of its own that moves only when
// asked to. A move is a collide-and-slide of capsule sweeps that keeps the skin width between the capsule and
// what it meets: a pass up by the step offset, side passes that slide along each plane hit, and a pass back down
// by what the up pass climbed plus the motion's downward part. In the constrained climbing mode a ledge higher
// than the step offset, or a slope steeper than the limit, stops the move like a wall. The position is kept in
// double precision; the body follows it at once, so rays, contacts and triggers see the capsule where it is.
//
// Every shape a move touched goes once to the controller's hit report after the move; another controller touched
// goes to its controller callback instead. The report must not release the controller it is told about.
//
// Main thread only.

#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace PhysicsKit
{
    class Scene;
    class Actor;
    class Shape;
    class Controller;

    struct Vector3d
    {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
        Vector3d() = default;
        Vector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}
        explicit Vector3d(const Vector3f& v) : x(v.x), y(v.y), z(v.z) {}
        Vector3f ToFloat() const { return Vector3f(float(x), float(y), float(z)); }
        bool IsFinite() const;
    };

    namespace ControllerFlag
    {
        constexpr uint32_t kSides = 1;
        constexpr uint32_t kAbove = 2;
        constexpr uint32_t kBelow = 4;
    } // namespace ControllerFlag

    enum class ClimbingMode : int32_t
    {
        /// Slides up whatever the sweeps allow.
        Easy = 0,
        /// Ledges above the step offset and slopes above the limit are walls.
        Constrained = 1,
    };

    /// What a report's callbacks answer; the kit has no other action.
    constexpr int32_t kControllerNoAction = 0;

    struct ControllerShapeHit
    {
        Controller* controller = nullptr;
        Shape* shape = nullptr;
        Vector3d worldPosition;
        Vector3f worldNormal = Vector3f(0.0f, 0.0f, 0.0f);
        /// The move's direction (unit) and length.
        Vector3f direction = Vector3f(0.0f, 0.0f, 0.0f);
        float length = 0.0f;
    };

    class ControllerHitReport
    {
    public:
        virtual ~ControllerHitReport() = default;
        virtual int32_t OnShapeHit(const ControllerShapeHit& hit) = 0;
        virtual int32_t OnControllerHit(Controller& controller, Controller& other) = 0;
    };

    struct CapsuleControllerDesc
    {
        Vector3d position;
        /// Cosine of the steepest walkable slope: 0 walks everything that faces up.
        float slopeLimit = 0.707f;
        float skinWidth = 0.1f;
        float stepOffset = 0.5f;
        float radius = 0.5f;
        /// Between the caps' centres.
        float height = 1.0f;
        ClimbingMode climbingMode = ClimbingMode::Easy;
        /// Collision group of the capsule's shape (0..31).
        uint16_t group = 0;
        ControllerHitReport* callback = nullptr;
        void* userData = nullptr;

        /// A finite position; radius and height finite and above 0; skin width and step offset finite and not
        /// negative; slope limit finite in [0, 1]; a known climbing mode; group 0..31.
        bool IsValid() const;
    };

    class Controller
    {
    public:
        virtual ~Controller() = default;
        /// Moves by the displacement against the shapes of the active groups; a displacement shorter than the
        /// minimum distance, or not finite (a kit error), moves nothing and answers no flags.
        virtual uint32_t Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance) = 0;
        /// Teleports; refuses a non-finite position with a kit error.
        virtual void SetPosition(const Vector3d& position) = 0;
        virtual const Vector3d& GetPosition() const = 0;
        /// The position the body was last placed at.
        virtual const Vector3d& GetFilteredPosition() const = 0;
        virtual Actor& GetActor() const = 0;
        /// Each refuses a value its description would refuse, with a kit error.
        virtual void SetRadius(float radius) = 0;
        virtual void SetHeight(float height) = 0;
        virtual void SetStepOffset(float offset) = 0;
        virtual float GetRadius() const = 0;
        virtual float GetHeight() const = 0;
        virtual float GetStepOffset() const = 0;
        virtual float GetSkinWidth() const = 0;
        virtual float GetSlopeLimit() const = 0;
        /// Off: other bodies and controllers pass through the capsule; its own moves still collide.
        virtual void SetCollision(bool enabled) = 0;
        virtual bool GetCollision() const = 0;
        /// The world changed in ways the controller cannot see; it keeps nothing cached, so this is a no-op hook.
        virtual void ReportSceneChanged() = 0;
        virtual void* GetUserData() const = 0;
    };

    class ControllerManager
    {
    public:
        ControllerManager() = default;
        ~ControllerManager();
        ControllerManager(const ControllerManager&) = delete;
        ControllerManager& operator=(const ControllerManager&) = delete;

        /// A controller in the scene; null (after a kit error through the scene's SDK) when the description is
        /// refused or the scene cannot make its body.
        Controller* CreateController(Scene& scene, const CapsuleControllerDesc& desc);
        void ReleaseController(Controller& controller);
        /// Every controller goes.
        void PurgeControllers();
        int32_t GetControllerCount() const { return static_cast<int32_t>(m_Controllers.size()); }
        Controller* GetController(int32_t index) const;
        /// The controller whose body the actor is, or null.
        Controller* FindController(const Actor& actor) const;
        /// Brings the filtered positions of every controller up to date.
        void UpdateControllers();

    private:
        std::vector<std::unique_ptr<Controller>> m_Controllers;
    };
} // namespace PhysicsKit

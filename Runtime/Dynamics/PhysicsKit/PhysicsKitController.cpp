// The kit's character controllers: a kinematic body with one capsule shape, moved by collide-and-slide sweeps of
// a capsule of the same size (see PhysicsKitController.h).

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitController.h"

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Math/FloatMath.h"

#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
    namespace
    {
        /// Side passes of one move: enough for a corner of two walls and a floor.
        constexpr int kSidePasses = 4;
        /// Motions shorter than this are not swept.
        constexpr float kShortestMotion = 1e-6f;
        /// How far ahead, in skin widths, a sweep looks for what the capsule touches.
        constexpr float kTouchReach = 1.5f;
        /// Below this upward part a normal counts as horizontal.
        constexpr float kLevelTolerance = 1e-3f;
        /// How far a climb may go past the step offset before it counts as a ledge.
        constexpr float kClimbTolerance = 1e-4f;
        /// The probes that find the face under a contact start this far above it and reach as far below it,
        /// this far beside it.
        constexpr float kProbeReach = 0.05f;
        constexpr float kProbeInset = 0.01f;

        btVector3 ToBullet(const Vector3d& v)
        {
            return btVector3(btScalar(v.x), btScalar(v.y), btScalar(v.z));
        }

        /// One shape (or controller) touched during a move, kept until the move is over.
        struct ControllerTouch
        {
            Shape* shape = nullptr;
            Controller* other = nullptr;
            Vector3d point;
            Vector3f normal;
        };
    } // namespace

    bool Vector3d::IsFinite() const
    {
        return std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    }

    bool CapsuleControllerDesc::IsValid() const
    {
        return position.IsFinite() && std::isfinite(radius) && radius > 0.0f && std::isfinite(height) &&
               height > 0.0f && std::isfinite(skinWidth) && skinWidth >= 0.0f && std::isfinite(stepOffset) &&
               stepOffset >= 0.0f && std::isfinite(slopeLimit) && slopeLimit >= 0.0f && slopeLimit <= 1.0f &&
               (climbingMode == ClimbingMode::Easy || climbingMode == ClimbingMode::Constrained) && group < 32;
    }

    class BulletController final : public Controller
    {
    public:
        BulletController(ControllerManager& manager, BulletScene& scene, BulletActor& actor,
                         const CapsuleControllerDesc& desc)
            : m_Manager(manager), m_Scene(scene), m_Actor(actor), m_Position(desc.position), m_Filtered(desc.position),
              m_Radius(desc.radius), m_Height(desc.height), m_StepOffset(desc.stepOffset), m_SkinWidth(desc.skinWidth),
              m_SlopeLimit(desc.slopeLimit), m_Mode(desc.climbingMode), m_Callback(desc.callback),
              m_UserData(desc.userData), m_Capsule(std::make_unique<btCapsuleShape>(desc.radius, desc.height))
        {
            // A move touches a handful of shapes at most: no steady move grows this.
            m_Touches.reserve(kSidePasses + 4);
            PlaceBody();
        }

        ~BulletController() override { m_Scene.ReleaseActor(m_Actor); }

        uint32_t Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance) override;

        void SetPosition(const Vector3d& position) override
        {
            if (!Accept(position.IsFinite(), "Controller::SetPosition: the position must be finite", __LINE__))
                return;
            m_Position = position;
            PlaceBody();
        }
        const Vector3d& GetPosition() const override { return m_Position; }
        const Vector3d& GetFilteredPosition() const override { return m_Filtered; }
        Actor& GetActor() const override { return m_Actor; }

        void SetRadius(float radius) override
        {
            if (!Accept(std::isfinite(radius) && radius > 0.0f, "Controller::SetRadius: the radius must be above 0",
                        __LINE__))
                return;
            m_Radius = radius;
            Resize();
        }
        void SetHeight(float height) override
        {
            if (!Accept(std::isfinite(height) && height > 0.0f, "Controller::SetHeight: the height must be above 0",
                        __LINE__))
                return;
            m_Height = height;
            Resize();
        }
        void SetStepOffset(float offset) override
        {
            if (Accept(std::isfinite(offset) && offset >= 0.0f,
                       "Controller::SetStepOffset: the step offset must be finite and not negative", __LINE__))
                m_StepOffset = offset;
        }
        float GetRadius() const override { return m_Radius; }
        float GetHeight() const override { return m_Height; }
        float GetStepOffset() const override { return m_StepOffset; }
        float GetSkinWidth() const override { return m_SkinWidth; }
        float GetSlopeLimit() const override { return m_SlopeLimit; }
        void SetCollision(bool enabled) override { m_Actor.SetActorFlag(ActorFlag::kDisableCollision, !enabled); }
        bool GetCollision() const override { return (m_Actor.GetActorFlags() & ActorFlag::kDisableCollision) == 0; }
        void ReportSceneChanged() override {}
        void* GetUserData() const override { return m_UserData; }

        void UpdateFiltered() { m_Filtered = m_Position; }

    private:
        /// One try at the whole move from the current position with the given lift; the position reached and
        /// the flags. False when the constrained mode refuses what the lift climbed onto.
        bool Attempt(const Vector3f& displacement, float lift, Vector3d& position, uint32_t& flags);
        /// Sweeps from the position along the motion and advances it until the capsule is the skin width away
        /// from what it meets; the distance advanced, and whether something was met.
        bool SweepAlong(Vector3d& position, const Vector3f& motion, SweepHit& hit, float& advanced);
        void Record(const SweepHit& hit);
        /// A face that is vertical but for rounding is a wall even when every slope is walkable.
        bool Walkable(const Vector3f& normal) const { return normal.y > kLevelTolerance && normal.y >= m_SlopeLimit; }
        /// The face under a contact, which for an edge is not the contact normal: probes just beside the contact
        /// on both sides of it, and the flatter face found wins; the contact normal when neither meets a face.
        Vector3f SurfaceNormal(const SweepHit& hit, const Vector3d& position);
        void Resize()
        {
            m_Capsule = std::make_unique<btCapsuleShape>(m_Radius, m_Height);
            if (Shape* shape = m_Actor.GetShape(0))
                shape->SetDimensions(Vector3f(m_Radius, m_Height, 0.0f));
        }
        void PlaceBody()
        {
            Pose pose;
            pose.position = m_Position.ToFloat();
            m_Actor.SetGlobalPose(pose);
            m_Filtered = m_Position;
        }
        bool Accept(bool ok, const char* message, int32_t line) const
        {
            if (!ok)
                m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, message, __FILE__, line);
            return ok;
        }

        ControllerManager& m_Manager;
        BulletScene& m_Scene;
        BulletActor& m_Actor;
        Vector3d m_Position;
        Vector3d m_Filtered;
        float m_Radius;
        float m_Height;
        float m_StepOffset;
        float m_SkinWidth;
        float m_SlopeLimit;
        ClimbingMode m_Mode;
        ControllerHitReport* m_Callback;
        void* m_UserData;
        std::unique_ptr<btCapsuleShape> m_Capsule;
        uint32_t m_Groups = 0;
        /// Kept between moves so that a steady move allocates nothing.
        std::vector<ControllerTouch> m_Touches;
    };

    bool BulletController::SweepAlong(Vector3d& position, const Vector3f& motion, SweepHit& hit, float& advanced)
    {
        advanced = 0.0f;
        const float length = Magnitude(motion);
        if (!(length > kShortestMotion))
            return false;
        const Vector3f direction = motion / length;
        const btTransform from(btQuaternion::getIdentity(), ToBullet(position));
        // The sweep reaches further than the skin, so that what is within the skin ahead counts as touched (a
        // capsule resting a skin's width above the ground touches it).
        const float reach = length + kTouchReach * m_SkinWidth + kShortestMotion;
        const bool met = m_Scene.ControllerSweep(*m_Capsule, from, PhysicsKit::ToBullet(direction * reach), m_Groups,
                                                 m_Actor, hit) &&
                         Dot(hit.normal, direction) < 0.0f;
        advanced = met ? std::clamp(hit.t * reach - m_SkinWidth, 0.0f, length) : length;
        position.x += double(direction.x) * advanced;
        position.y += double(direction.y) * advanced;
        position.z += double(direction.z) * advanced;
        return met;
    }

    void BulletController::Record(const SweepHit& hit)
    {
        for (const ControllerTouch& touch : m_Touches)
            if (touch.shape == hit.hitShape)
                return;
        ControllerTouch touch;
        touch.shape = hit.hitShape;
        touch.other = hit.hitShape != nullptr ? m_Manager.FindController(hit.hitShape->GetActor()) : nullptr;
        touch.point = Vector3d(hit.point);
        touch.normal = hit.normal;
        m_Touches.push_back(touch);
    }

    Vector3f BulletController::SurfaceNormal(const SweepHit& hit, const Vector3d& position)
    {
        Vector3f toAxis(float(position.x) - hit.point.x, 0.0f, float(position.z) - hit.point.z);
        const float across = Magnitude(toAxis);
        toAxis = across > 1e-6f ? toAxis / across : Vector3f(0.0f, 0.0f, 0.0f);
        Vector3f best = hit.normal;
        bool found = false;
        for (const float side : {-kProbeInset, kProbeInset})
        {
            const Vector3f start = hit.point + toAxis * side + Vector3f(0.0f, kProbeReach, 0.0f);
            btVector3 normal;
            if (m_Scene.ControllerProbe(PhysicsKit::ToBullet(start),
                                        PhysicsKit::ToBullet(start - Vector3f(0.0f, 2.0f * kProbeReach, 0.0f)),
                                        m_Groups, m_Actor, normal) &&
                (!found || normal.y() > best.y))
            {
                best = FromBullet(normal);
                found = true;
            }
        }
        return best;
    }

    bool BulletController::Attempt(const Vector3f& displacement, float lift, Vector3d& position, uint32_t& flags)
    {
        m_Touches.clear();
        flags = 0;
        position = m_Position;
        const float up = std::max(displacement.y, 0.0f);
        const float down = std::max(-displacement.y, 0.0f);
        const Vector3f side(displacement.x, 0.0f, displacement.z);
        const bool constrained = m_Mode == ClimbingMode::Constrained;
        SweepHit hit;
        float advanced = 0.0f;

        // Up: the motion's upward part and the lift.
        float climbed = 0.0f;
        if (up + lift > kShortestMotion)
        {
            if (SweepAlong(position, Vector3f(0.0f, up + lift, 0.0f), hit, advanced))
            {
                flags |= ControllerFlag::kAbove;
                Record(hit);
            }
            climbed = std::max(advanced - up, 0.0f);
        }

        // Sides: slide along each plane met, never back against the motion.
        Vector3f remaining = side;
        for (int pass = 0; pass < kSidePasses && Magnitude(remaining) > kShortestMotion; ++pass)
        {
            const float length = Magnitude(remaining);
            if (!SweepAlong(position, remaining, hit, advanced))
                break;
            Record(hit);
            Vector3f normal = hit.normal;
            if (!Walkable(normal))
            {
                flags |= ControllerFlag::kSides;
                // A slope too steep to walk is a wall: sliding along it must not climb it.
                if (constrained && normal.y > 0.0f)
                {
                    const Vector3f flat(normal.x, 0.0f, normal.z);
                    const float flatLength = Magnitude(flat);
                    if (flatLength > 1e-6f)
                        normal = flat / flatLength;
                }
            }
            const Vector3f left = remaining * ((length - advanced) / length);
            remaining = left - normal * Dot(left, normal);
            if (Dot(remaining, side) <= 0.0f)
                break;
        }

        // Down: back by what the lift climbed, and the motion's downward part.
        const float descent = climbed + down;
        if (descent > kShortestMotion && SweepAlong(position, Vector3f(0.0f, -descent, 0.0f), hit, advanced))
        {
            flags |= ControllerFlag::kBelow;
            Record(hit);
            if (constrained && climbed > 0.0f)
            {
                // The ledge is measured from the ground the capsule stood on (its foot less the skin).
                const double foot = m_Position.y - 0.5 * m_Height - m_Radius - m_SkinWidth;
                const double ledge = double(hit.point.y) - foot;
                if (ledge > double(m_StepOffset + up + kClimbTolerance))
                    return false;
                if (ledge > kClimbTolerance && !Walkable(SurfaceNormal(hit, position)))
                    return false;
            }
        }
        return true;
    }

    uint32_t BulletController::Move(const Vector3f& displacement, uint32_t activeGroups, float minDistance)
    {
        if (!Accept(IsFinite(displacement), "Controller::Move: the displacement must be finite", __LINE__))
            return 0;
        if (Magnitude(displacement) < minDistance)
            return 0;
        m_Groups = activeGroups;
        const bool sideways = displacement.x != 0.0f || displacement.z != 0.0f;
        Vector3d reached;
        uint32_t flags = 0;
        // A lift that lands somewhere the climbing mode refuses is undone: the move again without it, where the
        // ledge or slope stops the side passes.
        if (!Attempt(displacement, sideways ? m_StepOffset : 0.0f, reached, flags))
            Attempt(displacement, 0.0f, reached, flags);
        m_Position = reached;
        PlaceBody();

        if (m_Callback != nullptr)
        {
            const float length = Magnitude(displacement);
            const Vector3f direction = length > 0.0f ? displacement / length : Vector3f(0.0f, 0.0f, 0.0f);
            for (const ControllerTouch& touch : m_Touches)
            {
                if (touch.other != nullptr)
                {
                    m_Callback->OnControllerHit(*this, *touch.other);
                    continue;
                }
                ControllerShapeHit hit;
                hit.controller = this;
                hit.shape = touch.shape;
                hit.worldPosition = touch.point;
                hit.worldNormal = touch.normal;
                hit.direction = direction;
                hit.length = length;
                m_Callback->OnShapeHit(hit);
            }
        }
        m_Touches.clear();
        return flags;
    }

    // [SECTION] The manager

    ControllerManager::~ControllerManager()
    {
        PurgeControllers();
    }

    Controller* ControllerManager::CreateController(Scene& scene, const CapsuleControllerDesc& desc)
    {
        auto& bulletScene = static_cast<BulletScene&>(scene);
        if (!desc.IsValid())
        {
            bulletScene.Error("ControllerManager::CreateController: the controller description is invalid", __LINE__);
            return nullptr;
        }
        BodyDesc body;
        body.pose.position = desc.position.ToFloat();
        body.bodyFlags = BodyFlag::kKinematic | BodyFlag::kDisableGravity;
        Actor* actor = scene.CreateBody(body);
        if (actor == nullptr)
            return nullptr;
        ShapeDesc shape;
        shape.type = ShapeType::Capsule;
        shape.dimensions = Vector3f(desc.radius, desc.height, 0.0f);
        shape.group = desc.group;
        shape.userData = desc.userData;
        if (actor->CreateShape(shape) == nullptr)
        {
            scene.ReleaseActor(*actor);
            return nullptr;
        }
        m_Controllers.push_back(
            std::make_unique<BulletController>(*this, bulletScene, static_cast<BulletActor&>(*actor), desc));
        return m_Controllers.back().get();
    }

    void ControllerManager::ReleaseController(Controller& controller)
    {
        const auto found = std::find_if(m_Controllers.begin(), m_Controllers.end(),
                                        [&](const std::unique_ptr<Controller>& c) { return c.get() == &controller; });
        if (found != m_Controllers.end())
            m_Controllers.erase(found);
    }

    void ControllerManager::PurgeControllers()
    {
        m_Controllers.clear();
    }

    Controller* ControllerManager::GetController(int32_t index) const
    {
        return index >= 0 && index < GetControllerCount() ? m_Controllers[static_cast<size_t>(index)].get() : nullptr;
    }

    Controller* ControllerManager::FindController(const Actor& actor) const
    {
        for (const std::unique_ptr<Controller>& controller : m_Controllers)
            if (&controller->GetActor() == &actor)
                return controller.get();
        return nullptr;
    }

    void ControllerManager::UpdateControllers()
    {
        for (const std::unique_ptr<Controller>& controller : m_Controllers)
            static_cast<BulletController&>(*controller).UpdateFiltered();
    }
} // namespace PhysicsKit

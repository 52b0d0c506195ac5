/*
 * Drives a character capsule through a kit controller instead of an ordinary attached shape.
 * CreateShape builds the controller from the fields and the transform and links it into a shared
 * list; ReleaseShape undoes both. Move sweeps the controller, collects the hits the kit reports
 * through RecordHit, delivers them as messages and then writes the reached position back to the
 * transform. SimpleMove adds gravity on top of Move. Position and scale changes from elsewhere
 * flow the other way, through TransformChanged, so the code that writes the transform from the
 * controller has to keep that notice from coming back.
 */
#include "Runtime/Dynamics/CharacterController.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <vector>

FENRA_IMPLEMENT_CLASS(CharacterController)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
    constexpr const char* kSourcePath = "Runtime/Dynamics/CharacterController";
    // Bits tested in the TransformChanged mask: the first repositions the kit controller, the
    // second recomputes its dimensions.
    constexpr int32_t kPositionChanged = 1;
    constexpr int32_t kScaleChanged = 8;
    constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

    /// The kit's hit callback, shared by every kit controller.
    class ControllerHitReport final : public PhysicsKit::ControllerHitReport
    {
    public:
        int32_t OnShapeHit(const PhysicsKit::ControllerShapeHit& hit) override
        {
            CharacterController::RecordHit(hit);
            return PhysicsKit::kControllerNoAction;
        }
        int32_t OnControllerHit(PhysicsKit::Controller&, PhysicsKit::Controller&) override
        {
            return PhysicsKit::kControllerNoAction;
        }
    };

    // Built on first use and kept until the program ends, so the address placed in the controller
    // descriptions stays valid.
    ControllerHitReport& GetHitReport()
    {
        static ControllerHitReport s_Report;
        return s_Report;
    }

    /// The records the kit reports during a move. A move takes its own out before delivering them, into the
    /// scratch list of its nesting depth, so that a handler's move neither adds to nor disturbs the list walked.
    std::vector<ControllerHitRecord>& GetPendingHits()
    {
        static std::vector<ControllerHitRecord> s_Pending;
        return s_Pending;
    }

    std::vector<std::vector<ControllerHitRecord>>& GetDeliveryLists()
    {
        static std::vector<std::vector<ControllerHitRecord>> s_Lists;
        return s_Lists;
    }

    // How many moves are delivering hits at the moment, zero outside a handler. It is also the
    // index of the list the next move uses.
    int32_t s_DeliveryDepth = 0;
    ControllerHitToMessage s_HitToMessage = nullptr;

    Vector3f Narrow(const PhysicsKit::Vector3d& v)
    {
        return v.ToFloat();
    }

    void LogControllerError(const std::string& message, int32_t line, const Object* context)
    {
        LogEntryToConsole(message.c_str(), 0, kSourcePath, line, LogMode::Error,
                          context != nullptr ? context->GetInstanceID() : 0);
    }
} // namespace

// The list node refers to this object from the start but is linked only once CreateShape succeeds.
CharacterController::CharacterController(BaseAllocator* allocator, ObjectCreationMode mode)
    : Collider(allocator, mode), m_ListNode(this)
{
}

List<CharacterController>& CharacterController::GetControllerList()
{
    static List<CharacterController> s_List;
    return s_List;
}

void CharacterController::SetHitToMessage(ControllerHitToMessage convert)
{
    s_HitToMessage = convert;
}

void CharacterController::Reset()
{
    Super::Reset();
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_SkinWidth = 0.08f;
    m_MinMoveDistance = 0.0f;
    m_Center = Vector3f(0.0f, 0.0f, 0.0f);
}

void CharacterController::AfterLoad(AfterLoadMode mode)
{
    if (IsActive())
        CreateShape(nullptr);
    // A refused description was reported once: the base's creation of a missing shape would try it again.
    m_CreationSuppressed = m_Controller == nullptr;
    Super::AfterLoad(mode);
    m_CreationSuppressed = false;
}

// [SECTION] Dimensions

float CharacterController::GetKitRadius() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    return std::max(r, 1e-5f);
}

float CharacterController::GetKitHeight() const
{
    const Transform* transform = GetTransform();
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float r = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float full = std::max(std::fabs(m_Height * s.y), 1e-5f);
    // The height includes both caps: the defaults, height 2 and radius 0.3 at unit scale, leave
    // 1.4 between the cap centres.
    return std::max(full - 2.0f * r, 1e-5f);
}

float CharacterController::GetKitSlopeLimit() const
{
    // The kit takes the limit as a cosine, so a steeper limit is a smaller number: 45 degrees
    // gives about 0.707. Beyond 90 degrees the cosine turns negative and is held at 0.
    const float cosine = std::cos(m_SlopeLimit * kDegreesToRadians);
    return cosine < 0.0f ? 0.0f : cosine;
}

Vector3f CharacterController::GetWorldCenter() const
{
    const Transform* transform = GetTransform();
    return transform != nullptr ? transform->TransformPoint(m_Center) : m_Center;
}

Vector3f CharacterController::PositionForCenterAt(const Vector3f& point) const
{
    const Transform* transform = GetTransform();
    if (transform == nullptr)
        return point;
    // Undoes GetWorldCenter: the rotated and scaled centre offset is taken off the point. With
    // centre (0, 1, 0), no rotation and unit scale, a capsule centre at (0, 5, 0) means an object
    // position of (0, 4, 0).
    return point - (transform->TransformPoint(m_Center) - transform->GetPosition());
}

// [SECTION] Collider slots

void CharacterController::CreateShape(Rigidbody*)
{
    // Set only while AfterLoad runs the base's loading.
    if (m_CreationSuppressed)
        return;
    PhysicsKit::ControllerManager* manager = GetControllerManager();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    Fenra::GameObject* gameObject = GetGameObject();
    if (manager == nullptr || scene == nullptr || gameObject == nullptr)
        return;

    PhysicsKit::CapsuleControllerDesc desc;
    desc.position = PhysicsKit::Vector3d(GetWorldCenter());
    desc.slopeLimit = GetKitSlopeLimit();
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.radius = GetKitRadius();
    desc.height = GetKitHeight();
    desc.climbingMode = PhysicsKit::ClimbingMode::Constrained;
    // Masked to 0 through 31, one group for each bit of the 32-bit mask that Move passes.
    desc.group = static_cast<uint16_t>(gameObject->GetLayer() & 31);
    desc.callback = &GetHitReport();
    // RecordHit casts this pointer back to find the component that was moving.
    desc.userData = this;

    // The old controller goes after the early returns but before the validity check. A missing
    // manager, scene or object therefore leaves it in place, while an illegal description leaves
    // the component without one.
    ReleaseShape();
    // The kit would refuse these too, but its error names no object.
    if (!desc.IsValid() || !std::isfinite(m_MinMoveDistance))
    {
        LogControllerError(FormatString("The character controller of \"%s\" has illegal parameters (a negative or "
                                        "non-finite skin width, step offset or size). Choose 'Reset' in the "
                                        "component popup menu to fix it.",
                                        gameObject->GetName()),
                           __LINE__, this);
        return;
    }
    m_Controller = manager->CreateController(*scene, desc);
    // Refused: no controller, no shape, and every call takes the path of a controller without one.
    if (m_Controller == nullptr)
        return;
    // The shape belongs to the controller's actor, so it isn't released separately;
    // ForgetKitController clears both pointers together.
    m_Shape = m_Controller->GetActor().GetShape(0);
    if (m_Shape != nullptr)
    {
        m_Shape->SetGroup(desc.group);
        m_Shape->SetMaterial(GetMaterialIndex());
        if (GetIsTrigger())
            m_Shape->SetFlag(PhysicsKit::ShapeFlag::kTrigger, true);
    }
    // A new controller doesn't know the stored setting, so a rebuild has to apply it again.
    m_Controller->SetCollision(m_DetectCollisions);
    GetControllerList().push_back(m_ListNode);
}

void CharacterController::ReleaseShape()
{
    if (m_Controller == nullptr)
        return;
    // Without a manager there is nothing to release through, but the pointers and the list entry
    // are still dropped.
    if (PhysicsKit::ControllerManager* manager = GetControllerManager())
        manager->ReleaseController(*m_Controller);
    ForgetKitController();
}

void CharacterController::ForgetKitController()
{
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ListNode.RemoveFromList();
}

void CharacterController::ApplyScale()
{
    if (m_Controller == nullptr)
        return;
    // Both are sent because the kit height depends on the scaled radius as well as on the Y scale.
    m_Controller->SetRadius(GetKitRadius());
    m_Controller->SetHeight(GetKitHeight());
}

void CharacterController::TransformChanged(int32_t mask)
{
    Collider::TransformChanged(mask);
    if (m_Controller == nullptr)
        return;
    if ((mask & kScaleChanged) != 0)
        ApplyScale();
    if ((mask & kPositionChanged) != 0)
    {
        m_Controller->SetPosition(PhysicsKit::Vector3d(GetWorldCenter()));
        // A position set from outside is a teleport, so fall speed gathered before it must not
        // carry on at the new place.
        m_VerticalSpeed = 0.0f;
    }
}

// [SECTION] Moving

void CharacterController::RecordHit(const PhysicsKit::ControllerShapeHit& hit)
{
    auto* controller =
        hit.controller != nullptr ? static_cast<CharacterController*>(hit.controller->GetUserData()) : nullptr;
    Fenra::GameObject* gameObject = controller != nullptr ? controller->GetGameObject() : nullptr;
    // Hits are dropped here if the object has no handler for them, which spares Move the delivery
    // work.
    if (gameObject == nullptr || !gameObject->WillHandleMessage(kControllerColliderHit))
        return;
    ControllerHitRecord record;
    record.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->GetUserData()) : nullptr;
    record.point = Narrow(hit.worldPosition);
    record.normal = hit.worldNormal;
    record.moveDirection = hit.direction;
    record.moveLength = hit.length;
    GetPendingHits().push_back(record);
}

uint32_t CharacterController::Move(const Vector3f& motion)
{
    if (m_Controller == nullptr)
        return 0;
    if (!IsFinite(motion))
    {
        LogControllerError("CharacterController.Move: the motion must be finite", __LINE__, this);
        return 0;
    }
    const PhysicsKit::Vector3d before = m_Controller->GetPosition();
    m_Controller->ReportSceneChanged();
    const PhysicsManager* physics = GetPhysicsManagerPtr();
    const Fenra::GameObject* gameObject = GetGameObject();
    // Without a manager or an object, all 32 groups stay in the mask.
    const uint32_t groups = physics != nullptr && gameObject != nullptr
                                ? physics->GetLayerCollisionMask(static_cast<int32_t>(gameObject->GetLayer()))
                                : 0xFFFFFFFFu;
    std::vector<ControllerHitRecord>& pending = GetPendingHits();
    // Records from this index on belong to this move. With 3 already waiting and 2 added by the
    // sweep, first is 3; the last 2 are copied out and the list is cut back to 3.
    const size_t first = pending.size();
    const uint32_t flags = m_Controller->Move(motion, groups, m_MinMoveDistance);
    PhysicsKit::Vector3d reached = m_Controller->GetPosition();

    // This move's records, taken out before any handler runs (a handler may move a controller itself).
    std::vector<std::vector<ControllerHitRecord>>& lists = GetDeliveryLists();
    if (lists.size() <= static_cast<size_t>(s_DeliveryDepth))
        lists.resize(static_cast<size_t>(s_DeliveryDepth) + 1);
    std::vector<ControllerHitRecord>& own = lists[static_cast<size_t>(s_DeliveryDepth)];
    own.assign(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    pending.resize(first);
    if (!own.empty())
    {
        // The earlier state is remembered because moves nest: an inner move must put back the
        // outer one's prohibition, not lift it.
        const bool wasForbidden = Object::IsDestroyForbidden();
        Object::SetDestroyForbidden(true);
        ++s_DeliveryDepth;
        // The loop takes its begin and end once. If a deeper move grows the outer vector, the
        // inner lists are moved along with their buffers, so the walk continues even though the
        // reference own no longer holds. Don't use own after this loop.
        for (const ControllerHitRecord& record : own)
        {
            // With no converter set, the handlers still run but receive a null message pointer.
            void* message = s_HitToMessage != nullptr ? s_HitToMessage(*this, record) : nullptr;
            SendMessage(kControllerColliderHit, MessageData::FromPointer(message, MessageData::kControllerColliderHit));
        }
        --s_DeliveryDepth;
        // The list may have moved while deeper moves grew the lists; it is found again by its depth.
        GetDeliveryLists()[static_cast<size_t>(s_DeliveryDepth)].clear();
        Object::SetDestroyForbidden(wasForbidden);
        // A handler may have moved or released this controller.
        if (m_Controller != nullptr)
            reached = m_Controller->GetPosition();
    }

    // Stored after delivery, so handlers still see the previous move's flags. If a handler moves
    // this same controller, the outer move's flags are written last and win.
    m_CollisionFlags = flags;
    // Landing stops a fall but leaves an upward speed alone. Without this, SimpleMove would keep
    // adding gravity while the character stands on the ground.
    if ((flags & PhysicsKit::ControllerFlag::kBelow) != 0 && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const TimeManager* time = GetTimeManagerPtr();
    const float inverse = time != nullptr ? time->GetInvDeltaTime() : 1.0f;
    // The velocity comes from the distance really covered, not from the requested motion, and
    // includes moves made by handlers. Covering 0.1 units at an inverse delta of 50 gives 5.
    m_Velocity = (Narrow(reached) - Narrow(before)) * inverse;
    // Written without notification, as a position notice would come back through TransformChanged
    // and clear the vertical speed.
    if (Transform* transform = GetTransform())
        transform->SetPositionWithoutNotification(PositionForCenterAt(Narrow(reached)));
    return flags;
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    const TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const PhysicsManager* physics = GetPhysicsManagerPtr();
    const float gravity = physics != nullptr ? physics->GetGravity().y : -9.81f;
    // Gravity builds up over the calls: at a step of 0.02 and -9.81, each adds about -0.196.
    m_VerticalSpeed += dt * gravity;
    // The caller steers only on the ground; in the air the last horizontal velocity is kept. The y
    // of the given speed is ignored in both cases.
    if (IsGrounded())
        m_SimpleMoveVelocity = Vector3f(speed.x, m_VerticalSpeed, speed.z);
    else
        m_SimpleMoveVelocity.y = m_VerticalSpeed;
    const Vector3f v(m_SimpleMoveVelocity.x, m_VerticalSpeed, m_SimpleMoveVelocity.z);
    Move(v * dt);
    // Asked again because Move may have changed the answer since the test above.
    return IsGrounded();
}

void CharacterController::SyncTransformsFromControllers()
{
    PhysicsKit::ControllerManager* manager = GetControllerManager();
    if (manager == nullptr)
        return;
    MessageHandler& handler = GetMessageHandler();
    // SetPosition below sends a transform notice, which would feed the filtered position back into
    // the controller and clear its vertical speed. The notice is switched off for this class, so
    // the loop must not return before it is switched on again.
    handler.SetMessageEnabled(kClassID, kTransformChanged.messageID, false);
    manager->UpdateControllers();
    for (ListNode<CharacterController>& node : GetControllerList())
    {
        CharacterController& controller = *node.GetData();
        Transform* transform = controller.GetTransform();
        // Skips this entry only; a return here would leave the notice switched off.
        if (transform == nullptr || controller.m_Controller == nullptr)
            continue;
        transform->SetPosition(controller.PositionForCenterAt(Narrow(controller.m_Controller->GetFilteredPosition())));
    }
    handler.SetMessageEnabled(kClassID, kTransformChanged.messageID, true);
}

// [SECTION] Settings

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    // ApplyScale also renews the height, since the caps take their share of it: at height 2 and
    // unit scale, going from radius 0.3 to 0.5 shrinks the kit height from 1.4 to 1.
    ApplyScale();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ApplyScale();
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    // The offset is passed on as given, without the lossy scale, just as CreateShape does.
    if (m_Controller != nullptr)
        m_Controller->SetStepOffset(offset);
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    // The limit reaches the kit through a rebuilt controller, so pointers to the old controller or
    // its shape don't survive this call. Without a controller the value waits for the next
    // creation.
    if (m_Controller != nullptr)
        CreateShape(nullptr);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    // The rebuild puts the capsule at the new world centre while the transform stays where it is.
    if (m_Controller != nullptr)
        CreateShape(nullptr);
}

void CharacterController::SetDetectCollisions(bool detect)
{
    // Stored even without a controller, so that CreateShape can apply it later.
    m_DetectCollisions = detect;
    if (m_Controller != nullptr)
        m_Controller->SetCollision(detect);
}

void CharacterController::FitToBounds()
{
    AABB bounds;
    if (GetObjectLocalBounds(bounds))
    {
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2.0f * (c.y + e.y));
        return;
    }
    // The fallback radius is 0.5, not the 0.3 that Reset uses. The centre isn't touched on either
    // path.
    SetRadius(0.5f);
    SetHeight(2.0f);
}

// The transform hierarchy: local and world values, re-parenting, change notification, path lookup, repair after
// loading, and the cached local-to-world matrices with their transform types.

#include "Runtime/Graphics/Transform.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Math/MatrixRoutines.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FENRA_IMPLEMENT_CLASS(Transform)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Transform)

namespace
{
    // Single precision, as the angles scripts see have always been converted.
    constexpr float kDegreesToRadians = 0.017453294f;
    constexpr float kRadiansToDegrees = 57.295776f;
    // Scale components closer together than this count as equal, and a uniform scale this close to
    // 1 counts as none.
    constexpr float kScaleTypeEpsilon = 1e-4f;
    // InverseSafe compares it with a plain magnitude, but the RotateAround methods with a squared
    // length, where it rejects axes shorter than about 0.003.
    constexpr float kAxisEpsilon = 1e-5f;

    // The source location given with CheckConsistency's messages. It is fixed, so it stays the
    // same when the code below moves.
    const char* const kSourcePath = "Runtime/Graphics/Transform";
    constexpr int32_t kChildCantBeLoadedLine = 1260;
    constexpr int32_t kChildHasAnotherParentLine = 1282;

    // The chain buffer of the cached fill: 31 transforms and the valid ancestor (or null) that ends the walk.
    constexpr int kMaxChain = 31;

    // Find's nesting, shared by every transform: it bounds the recursion of paths such as "a/../a/../a".
    int s_FindDepth = 0;

    // A component of 1e-5 or less in size gives 0 instead of a huge or infinite factor, and so
    // does a NaN, since its comparison fails. A flattened axis therefore maps back to 0, while 0.5
    // gives 2.
    float InverseSafe(float value)
    {
        return std::fabs(value) > kAxisEpsilon ? 1.0f / value : 0.0f;
    }

    Vector3f InverseScaleSafe(const Vector3f& scale)
    {
        return Vector3f(InverseSafe(scale.x), InverseSafe(scale.y), InverseSafe(scale.z));
    }

    float FiniteOrZero(float value)
    {
        return std::isfinite(value) ? value : 0.0f;
    }

    Vector3f Diagonal(const Matrix3x3f& m)
    {
        return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
    }

    Matrix3x3f RotationAndScaleMatrix(const Quaternionf& rotation, const Vector3f& scale)
    {
        Matrix3x3f m;
        QuaternionToMatrix(rotation, m);
        m.Scale(scale);
        return m;
    }

    // Compares instance IDs, so no entry has to be resolved to its object for the search.
    bool HoldsTransform(Transform::TransformList& list, const Transform* transform)
    {
        const int32_t instanceID = transform->GetInstanceID();
        return std::any_of(list.begin(), list.end(),
                           [&](const CachedPPtr<Transform>& entry) { return entry.GetInstanceID() == instanceID; });
    }

    // Children whose parent link names another transform are left to CheckConsistency; the recursive walks skip
    // them, so links that a damaged file left inconsistent can never lead a walk round in a circle.
    Transform* LinkedChild(const Transform& parent, int index)
    {
        Transform* child = parent.GetChild(index);
        return child != nullptr && child->GetParent() == &parent ? child : nullptr;
    }
} // namespace

Transform::Transform(BaseAllocator* allocator, ObjectCreationMode mode)
    : Fenra::Component(allocator, mode), m_LocalScale(1.0f, 1.0f, 1.0f)
{
}

Transform::~Transform() = default;

// [SECTION] Object operations

void Transform::AfterLoad(AfterLoadMode mode)
{
    Fenra::Component::AfterLoad(mode);
    // Before any walk over the subtree: a loop in the chain would never end.
    BreakParentCycle(this);
    // Matrices cached before the load, here or further down, may rest on the old local values.
    InvalidateCacheRecursive();
    // The mode is tested as a bit mask, not for equality, so other bits may be set beside this
    // one.
    if ((static_cast<int32_t>(mode) & static_cast<int32_t>(AfterLoadMode::LoadedOnMainThread)) == 0)
    {
        NotifyTransformChanged(TransformChangeMask::kLocalValues);
        RecalculateScaleType();
    }
}

void Transform::CheckConsistency()
{
    Fenra::Component::CheckConsistency();

    // A single NaN or infinity would spread through the matrices of the whole subtree, so the
    // values are cleaned before the rotation is normalised and the scale classified.
    for (int i = 0; i < 4; ++i)
        m_LocalRotation[i] = FiniteOrZero(m_LocalRotation[i]);
    for (int i = 0; i < 3; ++i)
    {
        m_LocalPosition[i] = FiniteOrZero(m_LocalPosition[i]);
        m_LocalScale[i] = FiniteOrZero(m_LocalScale[i]);
    }
    m_LocalRotation = NormalizeSafe(m_LocalRotation);
    // The type is derived from the scale, which may just have been changed by the repair.
    RecalculateScaleType();

    // This may clear the parent link, so the parent is read only afterwards.
    BreakParentCycle(this);
    Transform* parent = GetParent();
    // Where the two directions of a link disagree, the child's parent link decides: a missing
    // entry is added to the parent here, and an entry whose child names another parent is dropped
    // below.
    if (parent != nullptr && !HoldsTransform(parent->m_Children, this))
        parent->m_Children.push_back(this);

    // The index moves on only past an entry that is kept, because an erase shifts the next entry
    // into the same slot.
    for (size_t i = 0; i < m_Children.size();)
    {
        Transform* child = m_Children[i].Get();
        if (child == nullptr)
        {
            FENRA_LOG_AT(LogMode::Error, kSourcePath, kChildCantBeLoadedLine,
                         "CheckConsistency: Transform child can't be loaded", GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (child->GetParent() != this)
        {
            FENRA_LOG_AT(LogMode::Error, kSourcePath, kChildHasAnotherParentLine,
                         "CheckConsistency: Transform child has another parent", child->GetInstanceID());
            m_Children.erase(m_Children.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void Transform::Reset()
{
    Fenra::Component::Reset();
    m_LocalRotation = Quaternionf::identity;
    m_LocalPosition = Vector3f::zero;
    m_LocalScale = Vector3f::one;
    // The scale was written directly rather than through SetLocalScale, so its type has to be
    // brought up to date here.
    RecalculateScaleType();
}

// Answers the transform-changed bit as soon as one component on the game object has a callback for
// that message. NotifyTransformChanged reads the bit through the game object to decide whether a
// message is worth sending.
uint32_t Transform::GetSupportedMessages()
{
    Fenra::GameObject* gameObject = GetGameObject();
    if (gameObject == nullptr)
        return 0;
    const MessageHandler& handler = GetMessageHandler();
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        // The question is put by class ID, so the components themselves are not touched.
        if (handler.HasMessageCallback(gameObject->GetComponentClassIDAtIndex(i), kTransformChanged.messageID))
            return kSupportsTransformChanged;
    }
    return 0;
}

// [SECTION] Hierarchy

Transform* Transform::GetRoot()
{
    Transform* root = this;
    while (Transform* parent = root->GetParent())
        root = parent;
    return root;
}

// A root has depth 0, its children 1.
int Transform::GetDepth() const
{
    int depth = 0;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        ++depth;
    return depth;
}

// A transform counts as a child of itself, which lets SetParent refuse a transform as its own
// parent with this one test. A null argument gives false, as the walk ends before null is
// compared.
bool Transform::IsChildOf(const Transform* other) const
{
    for (const Transform* transform = this; transform != nullptr; transform = transform->GetParent())
    {
        if (transform == other)
            return true;
    }
    return false;
}

// Moves this transform under newParent, or makes it a root when that is null. A parent that is
// this transform or lies below it is refused with false, since the link would close a loop.
bool Transform::SetParent(Transform* newParent, bool keepWorldPose)
{
    if (newParent != nullptr)
    {
        // The walk below must end even above a chain that a damaged file closed into a loop.
        BreakParentCycle(newParent);
        if (newParent->IsChildOf(this))
            return false;
    }

    // The world values must be read through the old chain; once m_Father changes, the same getters
    // answer for the new parent.
    const Vector3f worldPosition = GetPosition();
    const Quaternionf worldRotation = GetRotation();
    const Matrix3x3f worldRotationAndScale = GetWorldRotationAndScale();

    Transform* oldParent = GetParent();
    if (oldParent != nullptr)
    {
        TransformList& siblings = oldParent->m_Children;
        const int32_t instanceID = GetInstanceID();
        auto found =
            std::find_if(siblings.begin(), siblings.end(),
                         [&](const CachedPPtr<Transform>& entry) { return entry.GetInstanceID() == instanceID; });
        if (found != siblings.end())
            siblings.erase(found);
    }
    // The entry in the parent's list and m_Father have to change together, or CheckConsistency
    // would find them at odds. Setting the present parent again moves this transform to the end of
    // its children.
    if (newParent != nullptr)
        newParent->m_Children.push_back(this);
    m_Father = newParent;

    if (keepWorldPose)
    {
        // Each setter converts through the new parent. The rotation comes before the scale,
        // because SetWorldRotationAndScale works out the scale against the local rotation it
        // finds. Each also notifies by itself, so listeners get three messages before the one for
        // the parent.
        SetRotation(worldRotation);
        SetPosition(worldPosition);
        SetWorldRotationAndScale(worldRotationAndScale);
        NotifyTransformChanged(TransformChangeMask::kParent);
    }
    else
    {
        NotifyTransformChanged(TransformChangeMask::kAll);
    }
    // Handlers called by the notifications may have asked for matrices while the move was still
    // under way; this last sweep drops whatever they left cached.
    InvalidateCacheRecursive();
    return true;
}

// Takes this transform off its parent's list and leaves m_Father as it is, unlike
// MakeRootInternal. A transform that lives on like this would be put back on the list by
// CheckConsistency.
void Transform::RemoveFromParent()
{
    Transform* parent = GetParent();
    if (parent == nullptr)
        return;
    TransformList& siblings = parent->m_Children;
    const int32_t instanceID = GetInstanceID();
    // Trying the last entry first makes taking children off from the back cheap, without a scan of
    // the list for each.
    if (!siblings.empty() && siblings.back().GetInstanceID() == instanceID)
    {
        siblings.pop_back();
        return;
    }
    auto found = std::find_if(siblings.begin(), siblings.end(),
                              [&](const CachedPPtr<Transform>& entry) { return entry.GetInstanceID() == instanceID; });
    if (found != siblings.end())
        siblings.erase(found);
}

// Looks for a loop in the parent chain above start, which must not be null, and cuts it by making
// one transform on the loop a root. Answers whether there was a loop.
bool Transform::BreakParentCycle(Transform* start)
{
    // Floyd's walk: two cursors up the chain, one twice as fast; they meet only on a loop.
    Transform* slow = start;
    Transform* fast = start;
    // The test comes last because both cursors begin on the same transform.
    do
    {
        fast = fast->GetParent();
        if (fast == nullptr)
            return false;
        fast = fast->GetParent();
        if (fast == nullptr)
            return false;
        slow = slow->GetParent();
    } while (slow != fast);

    // From the start and from the meeting point in step, the cursors meet where the chain enters the loop:
    // the start itself when it lies on the loop.
    Transform* entry = start;
    // Say A's parent is B, B's is C and C's is B again. The cursors above meet on C; from A and C
    // one step each leads to B, so B becomes the root, and A and C stay below it.
    while (entry != slow)
    {
        entry = entry->GetParent();
        slow = slow->GetParent();
    }
    FENRA_ERROR_OBJECT(
        FormatString("Transform '%s' is its own ancestor; it is made a root to break the cycle.", entry->GetName()),
        entry->GetInstanceID());
    entry->MakeRootInternal();
    return true;
}

// Cuts the link in both directions without keeping the world pose and without notifying anyone.
// Only this transform's own matrix is dropped; AfterLoad follows up with InvalidateCacheRecursive
// for those below.
void Transform::MakeRootInternal()
{
    Transform* parent = GetParent();
    if (parent != nullptr)
    {
        const int32_t instanceID = GetInstanceID();
        // Removes each entry with this ID, so a list that holds the transform twice is cleared of
        // both, where SetParent removes the first.
        std::erase_if(parent->m_Children,
                      [&](const CachedPPtr<Transform>& entry) { return entry.GetInstanceID() == instanceID; });
    }
    m_Father = nullptr;
    m_HasCachedTransformMatrix = false;
}

Transform* Transform::Find(const char* path)
{
    // Raised and lowered around a single way out, so the counter is balanced for null and too
    // deeply nested paths too. A search past the limit answers null like one that found nothing.
    ++s_FindDepth;
    Transform* found = s_FindDepth > kMaxFindDepth || path == nullptr ? nullptr : FindRecursive(path);
    --s_FindDepth;
    return found;
}

Transform* Transform::FindRecursive(const char* path)
{
    // A leading slash starts again from the roots, whatever transform the search was called on.
    if (path[0] == '/')
        return FindRootTransformByPath(path);

    if (path[0] == '.' && path[1] == '.')
    {
        Transform* parent = GetParent();
        // "../Arm" goes on with "Arm" in the parent. On a root, both this form and a plain ".."
        // give null.
        if (path[2] == '/')
            return parent != nullptr ? parent->Find(path + 3) : nullptr;
        if (path[2] == '\0')
            return parent;
        // "..x" is a name like any other.
    }

    const char* slash = std::strchr(path, '/');
    // The length of the first segment: "Arm/Hand" gives 3, and the matching child then goes on
    // with "Hand".
    const size_t segmentLength = slash != nullptr ? static_cast<size_t>(slash - path) : std::strlen(path);
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        Transform* child = GetChild(i);
        if (child == nullptr)
            continue;
        const Fenra::GameObject* gameObject = child->GetGameObject();
        if (gameObject == nullptr)
            continue;
        const char* name = gameObject->GetName();
        // The lengths are compared first, so "Arm" does not match "Armor" and the byte comparison
        // stays within both strings.
        if (std::strlen(name) != segmentLength || std::memcmp(name, path, segmentLength) != 0)
            continue;
        // The first child of the name decides; later ones of the same name are not tried.
        return slash == nullptr ? child : child->Find(slash + 1);
    }
    return nullptr;
}

// Reaches the own game object first and then each linked child's subtree in list order. The child
// count is read again at each step, as handlers may change the children.
void Transform::BroadcastMessage(const MessageIdentifier& message, MessageData data)
{
    Fenra::GameObject* gameObject = GetGameObject();
    if (gameObject != nullptr)
        gameObject->SendMessage(message, data);
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        if (Transform* child = LinkedChild(*this, i))
            child->BroadcastMessage(message, data);
    }
}

namespace
{
    // Matches a path whose first segment names the given game object. With absolute set, its
    // transform must have no parent; otherwise a game object at any depth may begin the path.
    Transform* MatchRootTransform(Fenra::GameObject& gameObject, const char* path, bool absolute)
    {
        const char* name = gameObject.GetName();
        const size_t nameLength = std::strlen(name);
        if (std::strncmp(path, name, nameLength) != 0)
            return nullptr;
        Transform* transform = gameObject.GetComponent<Transform>();
        if (transform == nullptr || (absolute && transform->GetParent() != nullptr))
            return nullptr;
        // The name must be the whole first segment: a root "Bo" does not start the path "Board".
        const char* rest = path + nameLength;
        if (*rest != '/' && *rest != '\0')
            return nullptr;
        // One slash after the name is skipped, so "Body/" means the same as "Body".
        if (*rest == '/')
            ++rest;
        if (*rest == '\0')
            return gameObject.IsActive() ? transform : nullptr;
        Transform* found = transform->Find(rest);
        // An inactive result counts as no match, and the caller then tries the next game object.
        return found != nullptr && found->IsActive() ? found : nullptr;
    }
} // namespace

// Answers the first active match, looking through the tagged game objects before the untagged
// ones, so that order decides between objects of the same name.
Transform* FindRootTransformByPath(const char* path)
{
    if (path == nullptr)
        return nullptr;
    const bool absolute = *path == '/';
    if (absolute)
        ++path;
    // An empty path and a lone "/" name nothing.
    if (*path == '\0')
        return nullptr;
    for (GameObjectList* list : {&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects()})
    {
        for (Fenra::GameObject* gameObject : *list)
        {
            if (Transform* found = MatchRootTransform(*gameObject, path, absolute))
                return found;
        }
    }
    return nullptr;
}

// [SECTION] Local values

Vector3f Transform::GetLocalEulerAngles() const
{
    // Normalised first because SetLocalRotationUnnormalized may have stored a quaternion of
    // another length.
    return QuaternionToEuler(NormalizeSafe(m_LocalRotation)) * kRadiansToDegrees;
}

void Transform::SetLocalPosition(const Vector3f& position)
{
    m_LocalPosition = position;
    NotifyTransformChanged(TransformChangeMask::kPosition);
}

// Stores the quaternion as given; one that is not of unit length goes on into the world values of
// this transform and its children.
void Transform::SetLocalRotationUnnormalized(const Quaternionf& rotation)
{
    m_LocalRotation = rotation;
    NotifyTransformChanged(TransformChangeMask::kRotation);
}

void Transform::SetLocalRotation(const Quaternionf& rotation)
{
    SetLocalRotationUnnormalized(NormalizeSafe(rotation));
}

void Transform::SetLocalEulerAngles(const Vector3f& eulerDegrees)
{
    SetLocalRotation(EulerToQuaternion(eulerDegrees * kDegreesToRadians));
}

void Transform::SetLocalScale(const Vector3f& scale)
{
    m_LocalScale = scale;
    // Must come before the notification: a handler may ask for a matrix, and CalculateLocalMatrix
    // chooses by this type whether the scale goes in.
    RecalculateScaleType();
    NotifyTransformChanged(TransformChangeMask::kLocalValues);
}

// Writes the three values before notifying, so listeners get one message and do not see a
// half-changed transform.
void Transform::SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    m_LocalRotation = NormalizeSafe(rotation);
    m_LocalPosition = position;
    m_LocalScale = scale;
    RecalculateScaleType();
    NotifyTransformChanged(TransformChangeMask::kLocalValues);
}

// Sorts the local scale: (1,1,1) is no scale, (2,2,2) uniform, (1,2,1) non-uniform. A uniform
// scale that is zero or negative is filed as non-uniform with the odd-negative bit, so the uniform
// type stands for positive factors.
void Transform::RecalculateScaleType()
{
    const Vector3f& s = m_LocalScale;
    if (std::fabs(s.x - s.y) < kScaleTypeEpsilon && std::fabs(s.y - s.z) < kScaleTypeEpsilon)
    {
        // The matrices leave such a scale out altogether: 1.00005 on all axes acts as exactly 1
        // there.
        if (std::fabs(s.x - 1.0f) < kScaleTypeEpsilon)
            m_InternalTransformType = TransformType::kNoScale;
        else if (s.x > 0.0f)
            m_InternalTransformType = TransformType::kUniformScale;
        else
            m_InternalTransformType = TransformType::kNonUniformScale | TransformType::kOddNegativeScale;
        return;
    }
    m_InternalTransformType = TransformType::kNonUniformScale;
    // The bit is only provisional. It is set for (-1,-1,1) as well, although two mirrored axes
    // cancel out; ResolveOddNegativeScale counts the axes later.
    if (s.x <= 0.0f || s.y <= 0.0f || s.z <= 0.0f)
        m_InternalTransformType |= TransformType::kOddNegativeScale;
}

// [SECTION] World values

Vector3f Transform::GetPosition() const
{
    // The local position already lies in the parent's space, so the own rotation and scale play no
    // part. Each ancestor then scales, rotates and shifts it: (1,0,0) below an unrotated parent at
    // (5,0,0) with scale 2 gives (7,0,0).
    Vector3f position = m_LocalPosition;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        position = RotateVectorByQuat(parent->m_LocalRotation, Scale(position, parent->m_LocalScale)) +
                   parent->m_LocalPosition;
    return position;
}

Quaternionf Transform::GetRotation() const
{
    Quaternionf rotation = m_LocalRotation;
    // Ancestors multiply from the left, so the root's rotation is applied last. Scale is not
    // considered, hence mirroring by a negative scale does not show in the result.
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        rotation = parent->m_LocalRotation * rotation;
    return rotation;
}

// Gives what GetPosition and GetRotation give, in one walk up the chain instead of two.
void Transform::GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const
{
    position = m_LocalPosition;
    rotation = m_LocalRotation;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        position = RotateVectorByQuat(parent->m_LocalRotation, Scale(position, parent->m_LocalScale)) +
                   parent->m_LocalPosition;
        rotation = parent->m_LocalRotation * rotation;
    }
}

// Unlike GetPosition, the walk begins with this transform's own scale and rotation; the point
// (0,0,0) comes out at the transform's position.
Vector3f Transform::TransformPoint(const Vector3f& point) const
{
    Vector3f result = point;
    for (const Transform* transform = this; transform != nullptr; transform = transform->GetParent())
        result = RotateVectorByQuat(transform->m_LocalRotation, Scale(result, transform->m_LocalScale)) +
                 transform->m_LocalPosition;
    return result;
}

// Recurses to the root first, so the outermost transform is undone first. Each level then takes
// off shift, rotation and scale, the reverse of the order TransformPoint applies them.
Vector3f Transform::InverseTransformPoint(const Vector3f& point) const
{
    const Transform* parent = GetParent();
    Vector3f local = parent != nullptr ? parent->InverseTransformPoint(point) : point;
    local = RotateVectorByQuat(Conjugate(m_LocalRotation), local - m_LocalPosition);
    // An axis scaled to about zero cannot be undone and gives 0 on that axis.
    if (m_InternalTransformType != TransformType::kNoScale)
        local = Scale(local, InverseScaleSafe(m_LocalScale));
    return local;
}

Vector3f Transform::TransformDirection(const Vector3f& direction) const
{
    // Only the rotation counts: neither position nor scale affects a direction, and with unit
    // rotations its length is kept.
    return RotateVectorByQuat(GetRotation(), direction);
}

Vector3f Transform::InverseTransformDirection(const Vector3f& direction) const
{
    // The conjugate is the inverse only for a unit quaternion, which the normalising setters
    // provide.
    return RotateVectorByQuat(Conjugate(GetRotation()), direction);
}

// Three factors cannot describe the skew that arises when a rotated child sits below a non-uniform
// scale; what lies off the diagonal is lost.
Vector3f Transform::GetLossyScale() const
{
    return Diagonal(GetWorldScale());
}

Matrix3x3f Transform::GetWorldRotationAndScale() const
{
    Matrix3x3f result = RotationAndScaleMatrix(m_LocalRotation, m_LocalScale);
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
        result = RotationAndScaleMatrix(parent->m_LocalRotation, parent->m_LocalScale) * result;
    return result;
}

// Takes the world rotation off from the left, which leaves the accumulated scale, with entries off
// the diagonal where the chain skews.
Matrix3x3f Transform::GetWorldScale() const
{
    Matrix3x3f inverseRotation;
    QuaternionToMatrix(Conjugate(GetRotation()), inverseRotation);
    return inverseRotation * GetWorldRotationAndScale();
}

void Transform::SetPosition(const Vector3f& position)
{
    const Transform* parent = GetParent();
    SetLocalPosition(parent != nullptr ? parent->InverseTransformPoint(position) : position);
}

void Transform::SetRotation(const Quaternionf& rotation)
{
    const Transform* parent = GetParent();
    // The world rotation is the parent's times the local one, so the parent's inverse from the
    // left yields the local one.
    SetLocalRotationUnnormalized(
        NormalizeSafe(parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation));
}

void Transform::SetRotationUnnormalized(const Quaternionf& rotation)
{
    const Transform* parent = GetParent();
    SetLocalRotationUnnormalized(parent != nullptr ? Conjugate(parent->GetRotation()) * rotation : rotation);
}

void Transform::SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation)
{
    // Both values are in place before the single message goes out.
    SetPositionAndRotationWithoutNotification(position, rotation);
    NotifyTransformChanged(TransformChangeMask::kPositionAndRotation);
}

// Neither notifies nor drops the cached matrix, so the matrix getters may keep answering with the
// old position until NotifyTransformChanged or an invalidation follows.
void Transform::SetPositionWithoutNotification(const Vector3f& position)
{
    const Transform* parent = GetParent();
    m_LocalPosition = parent != nullptr ? parent->InverseTransformPoint(position) : position;
}

// The cache stays as it is here too; SetPositionAndRotation shows the notification that belongs
// after it.
void Transform::SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation)
{
    const Transform* parent = GetParent();
    if (parent == nullptr)
    {
        m_LocalPosition = position;
        m_LocalRotation = NormalizeSafe(rotation);
        return;
    }
    m_LocalPosition = parent->InverseTransformPoint(position);
    m_LocalRotation = NormalizeSafe(Conjugate(parent->GetRotation()) * rotation);
}

void Transform::SetWorldRotationAndScale(const Matrix3x3f& m)
{
    // With the own scale at 1, the chain below holds only the parents and the own rotation, and
    // its inverse times m leaves the local scale. Under an unrotated parent of scale 2, a target
    // of 6 on each axis gives 3.
    m_LocalScale = Vector3f::one;
    Matrix3x3f inverse = GetWorldRotationAndScale();
    // A singular chain (a zero scale above) inverts to zeros, and so does the scale.
    inverse.Invert();
    // Only the diagonal can be stored, so any skew in m that the chain does not already produce is
    // dropped.
    m_LocalScale = Diagonal(inverse * m);
    RecalculateScaleType();
    NotifyTransformChanged(TransformChangeMask::kLocalValues);
}

void Transform::RotateAroundLocal(const Vector3f& localAxis, float angle)
{
    // Written as a negated comparison so that an axis with a NaN is turned away as well as one
    // that is too short.
    if (!(SqrMagnitude(localAxis) > kAxisEpsilon))
        return;
    Vector3f axis;
    NormalizeVector3f(axis, localAxis);
    // Multiplied from the left, the turn comes after the present rotation, so the axis is read in
    // the parent's space.
    m_LocalRotation = Normalize(AxisAngleToQuaternion(axis, angle) * m_LocalRotation);
    NotifyTransformChanged(TransformChangeMask::kRotation);
}

void Transform::RotateAround(const Vector3f& worldAxis, float angle)
{
    // With the axis brought into this transform's own space, the turn is multiplied from the right
    // below; this equals turning the world rotation about worldAxis without touching the parents.
    const Vector3f localAxis = InverseTransformDirection(worldAxis);
    if (!(SqrMagnitude(localAxis) > kAxisEpsilon))
        return;
    Vector3f axis;
    NormalizeVector3f(axis, localAxis);
    m_LocalRotation = Normalize(m_LocalRotation * AxisAngleToQuaternion(axis, angle));
    NotifyTransformChanged(TransformChangeMask::kRotation);
}

// [SECTION] Matrices

int32_t Transform::CalculateLocalMatrix(Matrix4x4f& matrix) const
{
    // The answered bits describe this transform alone; callers combine those of the chain and
    // classify the result.
    if (m_InternalTransformType == TransformType::kNoScale)
        matrix.SetTR(m_LocalPosition, m_LocalRotation);
    else
        matrix.SetTRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
    return m_InternalTransformType;
}

// The flag vouches for matrix and type together, so the two are stored as a pair.
void Transform::StoreCache(const Matrix4x4f& matrix, int32_t type) const
{
    CopyMatrix_NEON(matrix.GetPtr(), m_CachedTransformMatrix.GetPtr());
    m_CachedTransformType = type;
    m_HasCachedTransformMatrix = true;
}

int32_t Transform::GetLocalToWorldMatrixCached(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        CopyMatrix_NEON(m_CachedTransformMatrix.GetPtr(), matrix.GetPtr());
        return m_CachedTransformType;
    }

    // This transform and its invalid ancestors, nearest first, up to the first valid one or the root.
    const Transform* chain[kMaxChain + 1];
    int count = 0;
    chain[count++] = this;
    const Transform* above = GetParent();
    // Stops at the nearest valid ancestor, whose matrix already covers everything above it, or
    // when 31 entries are gathered.
    while (above != nullptr && !above->m_HasCachedTransformMatrix && count < kMaxChain)
    {
        chain[count++] = above;
        above = above->GetParent();
    }
    // The buffer is full and there is still an ancestor above. The other routine needs no buffer,
    // but caches the matrix of this transform alone.
    if (count == kMaxChain && above != nullptr)
        return CalculateLocalToWorldMatrixUncached(matrix);
    // One slot past the last entry, so that the loop below can read the parent of the topmost
    // entry like any other.
    chain[count] = above;

    // Fill from the top down; each entry's parent is the entry above it, already filled.
    int32_t bits = 0;
    Matrix4x4f local;
    for (int i = count - 1; i >= 0; --i)
    {
        const Transform& entry = *chain[i];
        const Transform* parent = chain[i + 1];
        const int32_t scaleType = entry.CalculateLocalMatrix(local);
        if (parent != nullptr)
        {
            MultiplyMatrices4x4_NEON(parent->m_CachedTransformMatrix.GetPtr(), local.GetPtr(),
                                     entry.m_CachedTransformMatrix.GetPtr());
            // The bits are carried on from entry to entry, so a scale anywhere above shows in the
            // type of each one below.
            bits |= parent->m_CachedTransformType | scaleType;
        }
        else
        {
            CopyMatrix_NEON(local.GetPtr(), entry.m_CachedTransformMatrix.GetPtr());
            bits |= scaleType;
        }
        // Can run before the entry is marked valid, because the lossy scale it may need is
        // computed from the local values and not from the caches. The bits stay unresolved, so
        // each entry counts its negative axes anew.
        entry.m_CachedTransformType = entry.ClassifyTransformType(bits);
        // The ancestors become valid too, so a sibling asking next has just one multiplication to
        // do.
        entry.m_HasCachedTransformMatrix = true;
    }

    CopyMatrix_NEON(m_CachedTransformMatrix.GetPtr(), matrix.GetPtr());
    return m_CachedTransformType;
}

Matrix4x4f Transform::GetLocalToWorldMatrix() const
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixCached(matrix);
    return matrix;
}

// Walks up without a buffer, so any depth works. It still uses a valid cache where it meets one
// and stores the result for this transform, but leaves the ancestors' caches unfilled.
int32_t Transform::CalculateLocalToWorldMatrixUncached(Matrix4x4f& matrix) const
{
    if (m_HasCachedTransformMatrix)
    {
        CopyMatrix_NEON(m_CachedTransformMatrix.GetPtr(), matrix.GetPtr());
        return m_CachedTransformType;
    }
    int32_t bits = CalculateLocalMatrix(matrix);
    Matrix4x4f local;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        if (parent->m_HasCachedTransformMatrix)
        {
            // The product overwrites its right operand, so the multiplication has to allow its
            // output to be one of its inputs. The cached matrix covers all further ancestors,
            // which is why the walk ends here.
            MultiplyMatrices4x4_NEON(parent->m_CachedTransformMatrix.GetPtr(), matrix.GetPtr(), matrix.GetPtr());
            bits |= parent->m_CachedTransformType;
            break;
        }
        bits |= parent->CalculateLocalMatrix(local);
        MultiplyMatrices4x4_NEON(local.GetPtr(), matrix.GetPtr(), matrix.GetPtr());
    }
    const int32_t type = ClassifyTransformType(bits);
    StoreCache(matrix, type);
    return type;
}

// Without non-uniform scale, the matrix includes the scale and uniformScale is its total factor,
// such as 6 for 2 below 3. With it, the matrix holds only position and rotation, uniformScale is
// 1, and the type tells the caller that a scale was left out.
int32_t Transform::GetTransformTypeAndMatrix(Matrix4x4f& matrix, float& uniformScale) const
{
    int32_t type = CalculateLocalMatrix(matrix);
    uniformScale = m_LocalScale.x;
    Matrix4x4f local;
    for (const Transform* parent = GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        type |= parent->CalculateLocalMatrix(local);
        MultiplyMatrices4x4_NEON(local.GetPtr(), matrix.GetPtr(), matrix.GetPtr());
        uniformScale *= parent->m_LocalScale.x;
    }
    // Nothing needs resolving here, because RecalculateScaleType sets the odd-negative bit only
    // together with the non-uniform one.
    if ((type & TransformType::kNonUniformScale) == 0)
        return type;

    type &= ~TransformType::kUniformScale;
    if ((type & TransformType::kOddNegativeScale) != 0)
        type = ResolveOddNegativeScale(type);
    GetLocalToWorldMatrixNoScale(matrix);
    uniformScale = 1.0f;
    return type;
}

// The matrix leaves the scale out, while the type still describes the scale of the whole chain.
int32_t Transform::GetNoScaleMatrixAndTransformType(Matrix4x4f& matrix) const
{
    matrix.SetTR(GetPosition(), GetRotation());
    int32_t bits = 0;
    for (const Transform* transform = this; transform != nullptr; transform = transform->GetParent())
        bits |= transform->m_InternalTransformType;
    return ClassifyTransformType(bits);
}

void Transform::GetLocalToWorldMatrixNoScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    matrix.SetTR(position, rotation);
}

Matrix4x4f Transform::GetLocalToWorldMatrixNoScale() const
{
    Matrix4x4f matrix;
    GetLocalToWorldMatrixNoScale(matrix);
    return matrix;
}

void Transform::GetWorldToLocalMatrixNoScale(Matrix4x4f& matrix) const
{
    Vector3f position;
    Quaternionf rotation;
    GetPositionAndRotation(position, rotation);
    matrix.SetTRInverse(position, rotation);
}

Matrix4x4f Transform::GetWorldToLocalMatrixNoScale() const
{
    Matrix4x4f matrix;
    GetWorldToLocalMatrixNoScale(matrix);
    return matrix;
}

// Builds inverse scale times inverse pose times the parent's world-to-local matrix, recursing to
// the root. The result is not cached, so each call costs a walk up the chain.
void Transform::GetWorldToLocalMatrix(Matrix4x4f& matrix) const
{
    matrix.SetTRInverse(m_LocalPosition, m_LocalRotation);
    if (m_InternalTransformType != TransformType::kNoScale)
    {
        Matrix4x4f inverseScale;
        // An axis scaled to about zero becomes a row of zeros instead of infinities.
        inverseScale.SetScale(InverseScaleSafe(m_LocalScale));
        MultiplyMatrices4x4_NEON(inverseScale.GetPtr(), matrix.GetPtr(), matrix.GetPtr());
    }
    if (const Transform* parent = GetParent())
    {
        Matrix4x4f parentWorldToLocal;
        parent->GetWorldToLocalMatrix(parentWorldToLocal);
        MultiplyMatrices4x4_NEON(matrix.GetPtr(), parentWorldToLocal.GetPtr(), matrix.GetPtr());
    }
}

Matrix4x4f Transform::GetWorldToLocalMatrix() const
{
    Matrix4x4f matrix;
    GetWorldToLocalMatrix(matrix);
    return matrix;
}

int32_t Transform::GetWorldScaleMatrix(Matrix4x4f& matrix) const
{
    return GetWorldScaleMatrixWhen(TransformType::kUniformScale | TransformType::kNonUniformScale, matrix);
}

int32_t Transform::GetWorldScaleMatrixNonUniform(Matrix4x4f& matrix) const
{
    return GetWorldScaleMatrixWhen(TransformType::kNonUniformScale, matrix);
}

// Gives the scale part of the world matrix when the type has one of scaledBits, otherwise
// identity. A uniform scale of 2 therefore yields identity from GetWorldScaleMatrixNonUniform, and
// the answered type still reports it.
int32_t Transform::GetWorldScaleMatrixWhen(int32_t scaledBits, Matrix4x4f& matrix) const
{
    Matrix4x4f world;
    const int32_t type = GetLocalToWorldMatrixCached(world);
    if ((type & scaledBits) == 0)
    {
        matrix.SetIdentity();
        return type;
    }
    // The inverse pose from the left cancels rotation and position and leaves scale and skew.
    matrix = GetWorldToLocalMatrixNoScale() * world;
    // These elements hold the translation. It cancels out above except for rounding, which is
    // cleared here.
    matrix[12] = matrix[13] = matrix[14] = 0.0f;
    return type;
}

// Reduces the combined bits of a chain to one type: non-uniform anywhere outweighs uniform, and
// the odd-negative bit survives only if the accumulated scale bears it out.
int32_t Transform::ClassifyTransformType(int32_t bits) const
{
    if ((bits & TransformType::kNonUniformScale) != 0)
        bits &= ~TransformType::kUniformScale;
    if ((bits & TransformType::kOddNegativeScale) != 0)
        bits = ResolveOddNegativeScale(bits);
    return bits;
}

// Keeps the bit when an odd number of world axes is mirrored, which is what flips the handedness.
// Two unrotated transforms of scale (-1,1,1), one below the other, give (1,1,1) and clear it;
// (-1,-1,-1) keeps it. A zero axis does not count as negative.
int32_t Transform::ResolveOddNegativeScale(int32_t bits) const
{
    const Vector3f scale = GetLossyScale();
    const int negativeAxes = (scale.x < 0.0f ? 1 : 0) + (scale.y < 0.0f ? 1 : 0) + (scale.z < 0.0f ? 1 : 0);
    if (negativeAxes % 2 == 0)
        bits &= ~TransformType::kOddNegativeScale;
    return bits;
}

// [SECTION] Change notification

void Transform::NotifyTransformChanged(int32_t mask)
{
    // Dropped before the message goes out, so a handler that asks for this transform's matrix gets
    // one built from the new values.
    m_HasCachedTransformMatrix = false;
    if (Fenra::GameObject* gameObject = GetGameObject())
    {
        uint32_t supported = gameObject->GetSupportedMessages();
        // An inactive game object keeps all bits set; ask its components what they really want.
        if (supported == Fenra::GameObject::kAllMessages)
            supported = gameObject->RecalculateSupportedMessages();
        if ((supported & kSupportsTransformChanged) != 0)
            gameObject->SendMessage(kTransformChanged, MessageData::FromInt(mask));
    }
    // Handlers may re-parent: the child count is read again at every step.
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        // A change of the parent's rotation or scale also moves its children, so the position bit
        // is added on the way down: kRotation here reaches them as rotation and position.
        if (Transform* child = LinkedChild(*this, i))
            child->NotifyTransformChanged(mask | TransformChangeMask::kPosition);
    }
}

// Does not stop at a transform that is already invalid: CalculateLocalToWorldMatrixUncached can
// leave a valid matrix below invalid ancestors, and that one has to go too.
void Transform::InvalidateCacheRecursive()
{
    m_HasCachedTransformMatrix = false;
    for (int i = 0; i < GetChildrenCount(); ++i)
    {
        if (Transform* child = LinkedChild(*this, i))
            child->InvalidateCacheRecursive();
    }
}

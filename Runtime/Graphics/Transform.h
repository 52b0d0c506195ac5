#pragma once
// Transform: a game object's place in the scene, relative to a parent transform, and the ordered list of its
// children. Parent links make a forest.
//
// Rules:
// - A child's m_Father is the transform whose m_Children holds it, exactly once; the parent chain has no cycle.
//   Re-parenting refuses a cycle, and a cycle read from a damaged file is broken when it is loaded (the child
//   that closes it becomes a root).
// - World values are computed from the local values up the chain on every query; only the 4x4 local-to-world
//   matrix is cached (GetLocalToWorldMatrixCached). Every change of a local value clears the cache of the
//   transform and its whole subtree and sends "OnTransformChanged" (with a TransformChangeMask) to the
//   components of the affected game objects that handle it.
// - Euler accessors work in degrees; everything else in radians.
// Main thread only; the loading thread fills transforms through the read pass only.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <vector>

/// How a transform, or its whole chain, is scaled. A transform's own scale type is 1, 2, 4 or 12.
namespace TransformType
{
    constexpr int32_t kNoScale = 1;
    constexpr int32_t kUniformScale = 2;
    constexpr int32_t kNonUniformScale = 4;
    /// An odd number of negative axes: the triangle winding flips.
    constexpr int32_t kOddNegativeScale = 8;
} // namespace TransformType

/// The integer argument of "OnTransformChanged"; descendants receive the sender's mask with kPosition added.
namespace TransformChangeMask
{
    constexpr int32_t kPosition = 1;
    constexpr int32_t kRotation = 2;
    constexpr int32_t kScale = 8;
    constexpr int32_t kParent = 32;
    constexpr int32_t kPositionAndRotation = kPosition | kRotation;
    constexpr int32_t kLocalValues = kPosition | kRotation | kScale;
    constexpr int32_t kAll = kLocalValues | kParent;
} // namespace TransformChangeMask

class Transform : public Fenra::Component
{
    FENRA_OBJECT(Transform, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    using TransformList = std::vector<CachedPPtr<Transform>>;

    static constexpr uint32_t kLocalValueMetaFlags = 0x800;
    static constexpr uint32_t kChildrenMetaFlags = 0x10061;
    static constexpr uint32_t kFatherMetaFlags = 0x10081;
    /// The supported-message bit of a game object some component of which handles "OnTransformChanged".
    static constexpr uint32_t kSupportsTransformChanged = 8;
    /// Find gives up on paths nested deeper than this.
    static constexpr int kMaxFindDepth = 2000;

    Transform(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Frees the child list only; nothing is detached.
    ~Transform() override;

    /// Breaks a parent cycle that a file left, clears the cache of the subtree and, unless the transform was just
    /// read from a file, announces the change.
    void AfterLoad(AfterLoadMode mode) override;
    /// Repairs the links after loading: non-finite local values, a missing entry in the parent's children,
    /// children that cannot be loaded or that name another parent, parent cycles.
    void CheckConsistency() override;
    /// Identity rotation, zero position, unit scale; no notification.
    void Reset() override;
    /// kSupportsTransformChanged when a component of the game object handles "OnTransformChanged".
    uint32_t GetSupportedMessages() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_LocalRotation, "m_LocalRotation", kLocalValueMetaFlags);
        transfer.Transfer(m_LocalPosition, "m_LocalPosition", kLocalValueMetaFlags);
        transfer.Transfer(m_LocalScale, "m_LocalScale", kLocalValueMetaFlags);
        transfer.Transfer(m_Children, "m_Children", kChildrenMetaFlags);
        transfer.Transfer(m_Father, "m_Father", kFatherMetaFlags);
        // Reading changes the scale; the other passes leave it as it was, so recomputing is always right.
        RecalculateScaleType();
    }

    // [SECTION] Hierarchy

    Transform* GetParent() const { return m_Father.Get(); }
    /// The topmost ancestor (this transform for a root).
    Transform* GetRoot();
    /// Number of ancestors.
    int GetDepth() const;
    /// True when other is this transform or one of its ancestors.
    bool IsChildOf(const Transform* other) const;
    int GetChildrenCount() const { return static_cast<int>(m_Children.size()); }
    /// The child at the index (dereferenced; null when it cannot be loaded).
    Transform* GetChild(int index) const { return m_Children[static_cast<size_t>(index)].Get(); }
    TransformList& GetChildrenInternal() { return m_Children; }
    /// Only for readers and repairs: sets the parent link without touching any child list.
    void SetParentInternal(Transform* parent) { m_Father = parent; }

    /// Re-parents; false, with nothing changed, when newParent is this transform or one of its descendants.
    /// keepWorldPose keeps the world position and rotation (and, as far as the diagonal can hold it, the scale)
    /// by adjusting the local values; otherwise the local values stay and the world pose moves.
    bool SetParent(Transform* newParent, bool keepWorldPose = true);
    /// Erases this transform from its parent's children; its own parent link stays (hierarchy destruction).
    void RemoveFromParent();

    /// The descendant named by a relative path of game-object names ("a/b", "../c"); a leading '/' searches
    /// the roots. Null for no match, ".." above a root, and paths nested deeper than kMaxFindDepth.
    Transform* Find(const char* path);

    /// Sends the message to this transform's game object, then to every descendant's, parents before children.
    void BroadcastMessage(const MessageIdentifier& message, MessageData data = MessageData());

    // [SECTION] Local values

    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    /// Degrees.
    Vector3f GetLocalEulerAngles() const;
    /// The scale type of this transform's own local scale.
    int32_t GetScaleType() const { return m_InternalTransformType; }

    void SetLocalPosition(const Vector3f& position);
    void SetLocalRotation(const Quaternionf& rotation);
    void SetLocalRotationUnnormalized(const Quaternionf& rotation);
    /// Degrees.
    void SetLocalEulerAngles(const Vector3f& eulerDegrees);
    void SetLocalScale(const Vector3f& scale);
    void SetLocalTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    /// For code that writes m_LocalScale directly (animation) and then announces the change itself.
    Vector3f& GetLocalScaleInternal() { return m_LocalScale; }
    void RecalculateScaleType();

    // [SECTION] World values (through the whole chain, from local values)

    Vector3f GetPosition() const;
    Quaternionf GetRotation() const;
    void GetPositionAndRotation(Vector3f& position, Quaternionf& rotation) const;
    Vector3f TransformPoint(const Vector3f& point) const;
    Vector3f InverseTransformPoint(const Vector3f& point) const;
    Vector3f TransformDirection(const Vector3f& direction) const;
    Vector3f InverseTransformDirection(const Vector3f& direction) const;
    /// The diagonal of GetWorldScale.
    Vector3f GetLossyScale() const;
    /// Parent's result (identity for a root) x rotation x scale.
    Matrix3x3f GetWorldRotationAndScale() const;
    /// The rotation-free scale and skew of the chain.
    Matrix3x3f GetWorldScale() const;

    void SetPosition(const Vector3f& position);
    void SetRotation(const Quaternionf& rotation);
    void SetRotationUnnormalized(const Quaternionf& rotation);
    void SetPositionAndRotation(const Vector3f& position, const Quaternionf& rotation);
    /// For callers that write many poses and announce the changes themselves: neither notifies nor clears the
    /// cache.
    void SetPositionWithoutNotification(const Vector3f& position);
    void SetPositionAndRotationWithoutNotification(const Vector3f& position, const Quaternionf& rotation);
    /// Local scale such that the world rotation-and-scale becomes m, as far as a diagonal can hold it.
    void SetWorldRotationAndScale(const Matrix3x3f& m);
    /// Turns by angle radians about a local axis; nothing for an axis of squared length up to 1e-5.
    void RotateAroundLocal(const Vector3f& localAxis, float angle);
    /// Turns by angle radians about a world axis; nothing when the axis is degenerate.
    void RotateAround(const Vector3f& worldAxis, float angle);

    // [SECTION] Matrices (the renderers' hot path)

    /// TR, or TRS when the transform is scaled; returns the scale type.
    int32_t CalculateLocalMatrix(Matrix4x4f& matrix) const;
    /// The local-to-world matrix, from the cache when it is valid (filled on demand, invalid ancestors too);
    /// returns the classified transform type of the chain.
    int32_t GetLocalToWorldMatrixCached(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrix() const;
    /// The matrix by one walk up the chain; stores it in this transform's cache only.
    int32_t CalculateLocalToWorldMatrixUncached(Matrix4x4f& matrix) const;
    /// For renderers, never cached: the world matrix and the raw type; under a non-uniform scale the matrix
    /// carries no scale and uniformScale is 1 (the renderer applies the scale).
    int32_t GetTransformTypeAndMatrix(Matrix4x4f& matrix, float& uniformScale) const;
    /// World position and rotation as a TR matrix; returns the classified type of the whole chain.
    int32_t GetNoScaleMatrixAndTransformType(Matrix4x4f& matrix) const;
    Matrix4x4f GetLocalToWorldMatrixNoScale() const;
    void GetLocalToWorldMatrixNoScale(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrixNoScale() const;
    void GetWorldToLocalMatrixNoScale(Matrix4x4f& matrix) const;
    /// The inverse of the world matrix, uncached; a zero scale axis maps to 0.
    void GetWorldToLocalMatrix(Matrix4x4f& matrix) const;
    Matrix4x4f GetWorldToLocalMatrix() const;
    /// The world scale without rotation or translation when the chain is scaled, else identity; returns the
    /// cached type.
    int32_t GetWorldScaleMatrix(Matrix4x4f& matrix) const;
    /// The same, only for a non-uniform scale.
    int32_t GetWorldScaleMatrixNonUniform(Matrix4x4f& matrix) const;
    bool IsCacheValid() const { return m_HasCachedTransformMatrix; }

    /// Clears bit 2 under bit 4, and bit 8 when the lossy scale has an even number of negative axes.
    int32_t ClassifyTransformType(int32_t bits) const;

    // [SECTION] Change notification

    /// Clears the cache of this transform and its subtree and sends "OnTransformChanged" (mask) to this game
    /// object and (mask | kPosition) to every descendant's, parents first.
    void NotifyTransformChanged(int32_t mask);
    /// Clears the cache of this transform and its subtree without sending anything.
    void InvalidateCacheRecursive();

private:
    /// Walks up from start; when the chain closes on itself, makes the transform that closes it a root (this
    /// one when it lies on the loop) and reports it. True when a cycle was broken.
    bool BreakParentCycle(Transform* start);
    /// Detaches this transform from its parent and its parent's children, with no notification.
    void MakeRootInternal();
    Transform* FindRecursive(const char* path);
    int32_t ResolveOddNegativeScale(int32_t bits) const;
    /// The world scale matrix when the cached type has one of the bits, else identity.
    int32_t GetWorldScaleMatrixWhen(int32_t scaledBits, Matrix4x4f& matrix) const;
    void StoreCache(const Matrix4x4f& matrix, int32_t type) const;

    Quaternionf m_LocalRotation;
    Vector3f m_LocalPosition;
    Vector3f m_LocalScale;
    int32_t m_InternalTransformType = TransformType::kNoScale;
    // Mutable: dereferencing replaces a stored instance ID by the pointer it resolves to.
    mutable TransformList m_Children;
    mutable CachedPPtr<Transform> m_Father;

    mutable Matrix4x4f m_CachedTransformMatrix;
    mutable int32_t m_CachedTransformType = TransformType::kNoScale;
    mutable bool m_HasCachedTransformMatrix = false;
};

/// The active root whose game object's name starts the path, then Find on it with the rest ("/" requires a
/// root without parent). Game objects with a tag are tried first.
Transform* FindRootTransformByPath(const char* path);

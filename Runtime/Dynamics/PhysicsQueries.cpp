// The scene queries of the physics manager, the rigid body's sweeps and the single collider's ray test. They ask
// the kit's main scene only; the parked scene holds the bodies of inactive objects, which nothing may hit.
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/Dynamics/Collider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Graphics/Transform.h"

#include <cmath>
#include <limits>

namespace
{
    // The finite length that stands in for an endless ray.
    constexpr float kLargestFloat = std::numeric_limits<float>::max();

    // Swaps positive infinity alone. The sign test is needed because isinf is also true for
    // negative infinity. Zero, negative and NaN lengths pass through unchanged, so the kit judges
    // them itself; for 0 and -1 it logs an error and reports no hit.
    float RayDistance(float maxDistance)
    {
        return std::isinf(maxDistance) && maxDistance > 0.0f ? kLargestFloat : maxDistance;
    }

    float SweepDistance(float maxDistance)
    {
        return std::isinf(maxDistance) && maxDistance > 0.0f ? PhysicsManager::kInfiniteSweepDistance : maxDistance;
    }

    /// Appends each reported hit, converted; asks for more.
    class RaycastCollector final : public PhysicsKit::RaycastReport
    {
    public:
        explicit RaycastCollector(std::vector<RaycastHit>& hits) : m_Hits(hits) {}
        bool OnHit(const PhysicsKit::RaycastHitInfo& hit) override
        {
            // The new element is built in the vector and filled in place, so the hits stand in the
            // order the kit reports them.
            ConvertRaycastHit(hit, m_Hits.emplace_back());
            return true;
        }

    private:
        std::vector<RaycastHit>& m_Hits;
    };

    /// The kit's sweep hits of one query live on the stack.
    struct SweepBuffer
    {
        // Its size is also the capacity passed to the sweep, so the two must stay the same
        // constant or the kit could write past the end.
        PhysicsKit::SweepHit hits[PhysicsManager::kMaxSweepHits];
    };

    // Replaces the contents of out with the first count hits. count must lie between 0 and
    // kMaxSweepHits, and distance must be the length that scaled the sweep's direction.
    void ConvertSweepHits(const SweepBuffer& buffer, int32_t count, float distance, std::vector<RaycastHit>& out)
    {
        out.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            ConvertSweepHit(buffer.hits[i], distance, out[static_cast<size_t>(i)]);
    }
} // namespace

void ConvertRaycastHit(const PhysicsKit::RaycastHitInfo& source, RaycastHit& hit)
{
    hit.point = source.worldImpact;
    hit.normal = source.worldNormal;
    hit.faceID = source.faceID;
    hit.distance = source.distance;
    hit.barycentricCoordinate = Vector2f(source.u, source.v);
    // The cast is unchecked: it relies on a shape's user data holding its Collider pointer. A hit
    // without a shape gives a null collider.
    hit.collider = source.shape != nullptr ? static_cast<Collider*>(source.shape->GetUserData()) : nullptr;
}

void ConvertSweepHit(const PhysicsKit::SweepHit& source, float distance, RaycastHit& hit)
{
    hit.point = source.point;
    hit.normal = source.normal;
    hit.faceID = source.faceID;
    // The kit gives the hit as a fraction of the whole sweep. With t = 0.25 and a distance of 40
    // the hit lies 10 units along, provided the caller's direction has unit length.
    hit.distance = source.t * distance;
    // Sweep hits get no barycentric position, so the field is zeroed rather than left with what
    // the caller's hit held before.
    hit.barycentricCoordinate = Vector2f(0.0f, 0.0f);
    hit.collider = source.hitShape != nullptr ? static_cast<Collider*>(source.hitShape->GetUserData()) : nullptr;
}

// [SECTION] Rays

bool PhysicsManager::RaycastTest(const Ray& ray, float maxDistance, uint32_t layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    // Without a scene the test ends here, before the kit is called, and the answer is a quiet
    // false.
    return scene != nullptr &&
           scene->RaycastAnyShape(ray.m_Origin, ray.m_Direction, RayDistance(maxDistance), layerMask);
}

bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, uint32_t layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    PhysicsKit::RaycastHitInfo found;
    if (scene == nullptr ||
        !scene->RaycastClosestShape(ray.m_Origin, ray.m_Direction, RayDistance(maxDistance), layerMask, found))
        return false;
    // hit is written on success alone; after a miss it keeps what the caller had in it.
    ConvertRaycastHit(found, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask)
{
    // The result lives in the manager, so the returned reference shows the next RaycastAll's hits
    // once that runs. clear() keeps the capacity, which lets repeated queries reuse the memory.
    m_RaycastAllHits.clear();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        RaycastCollector collector(m_RaycastAllHits);
        scene->RaycastAllShapes(ray.m_Origin, ray.m_Direction, RayDistance(maxDistance), layerMask, collector);
    }
    return m_RaycastAllHits;
}

// [SECTION] Casts and overlaps

bool PhysicsManager::CapsuleCast(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& direction,
                                 float maxDistance, RaycastHit& hit, uint32_t layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return false;
    // One length serves both the displacement and the conversion back to a distance; using
    // maxDistance in either place would break endless casts.
    const float distance = SweepDistance(maxDistance);
    PhysicsKit::SweepHit found;
    // One hit is requested into a single record, and a count of 0 is the miss.
    if (scene->LinearCapsuleSweep(p0, p1, radius, direction * distance, layerMask, false, &found, 1) == 0)
        return false;
    ConvertSweepHit(found, distance, hit);
    return true;
}

const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& p0, const Vector3f& p1, float radius,
                                                              const Vector3f& direction, float maxDistance,
                                                              uint32_t layerMask)
{
    // Emptied before the scene check, so that a query without a scene does not return the previous
    // call's hits.
    m_CapsuleCastAllHits.clear();
    PhysicsKit::Scene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return m_CapsuleCastAllHits;
    const float distance = SweepDistance(maxDistance);
    SweepBuffer buffer;
    // The count cannot pass kMaxSweepHits: a sweep through 130 boxes yields 128 entries, and the
    // rest are dropped without notice.
    const int32_t count =
        scene->LinearCapsuleSweep(p0, p1, radius, direction * distance, layerMask, true, buffer.hits, kMaxSweepHits);
    ConvertSweepHits(buffer, count, distance, m_CapsuleCastAllHits);
    return m_CapsuleCastAllHits;
}

const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    // Works in two passes over two reused vectors: the kit fills the shapes, then each shape is
    // mapped to its collider. Nothing removes duplicates, so there is one entry per shape.
    m_OverlapColliders.clear();
    m_OverlapShapes.clear();
    if (PhysicsKit::Scene* scene = GetPhysicsScene())
    {
        scene->OverlapSphereShapes(center, radius, layerMask, m_OverlapShapes);
        m_OverlapColliders.reserve(m_OverlapShapes.size());
        for (PhysicsKit::Shape* shape : m_OverlapShapes)
            m_OverlapColliders.push_back(static_cast<Collider*>(shape->GetUserData()));
    }
    return m_OverlapColliders;
}

bool PhysicsManager::CheckSphere(const Vector3f& center, float radius, uint32_t layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    return scene != nullptr && scene->CheckOverlapSphere(center, radius, layerMask);
}

bool PhysicsManager::CheckCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t layerMask)
{
    PhysicsKit::Scene* scene = GetPhysicsScene();
    return scene != nullptr && scene->CheckOverlapCapsule(p0, p1, radius, layerMask);
}

// [SECTION] A body's sweeps and a collider's own ray

bool Rigidbody::SweepTest(const Vector3f& direction, float maxDistance, RaycastHit& hit)
{
    // Having an actor is not enough: while the body is parked its actor sits in the other scene,
    // where a sweep must not report hits.
    if (m_Actor == nullptr || !m_InMainScene)
        return false;
    const float distance = SweepDistance(maxDistance);
    PhysicsKit::SweepHit found;
    if (m_Actor->LinearSweep(direction * distance, false, &found, 1) == 0)
        return false;
    ConvertSweepHit(found, distance, hit);
    return true;
}

const std::vector<RaycastHit>& Rigidbody::SweepTestAll(const Vector3f& direction, float maxDistance)
{
    // The manager keeps the result; without one in its slot (tools, tests) the answer is empty.
    static std::vector<RaycastHit> s_NoHits;
    PhysicsManager* manager = GetPhysicsManagerPtr();
    std::vector<RaycastHit>& hits = manager != nullptr ? manager->GetSweepAllResult() : s_NoHits;
    // Cleared before the actor check so that a body without an actor gives an empty list. Every
    // body shares the manager's vector, so a second SweepTestAll overwrites the first one's
    // result, even for another body.
    hits.clear();
    if (m_Actor == nullptr || !m_InMainScene)
        return hits;
    const float distance = SweepDistance(maxDistance);
    SweepBuffer buffer;
    const int32_t count = m_Actor->LinearSweep(direction * distance, true, buffer.hits, PhysicsManager::kMaxSweepHits);
    ConvertSweepHits(buffer, count, distance, hits);
    return hits;
}

bool Collider::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit) const
{
    // A disabled collider has no shape and so cannot be hit. The ray meets this shape alone: no
    // scene or layer mask takes part, and objects in front do not block it.
    if (m_Shape == nullptr)
        return false;
    PhysicsKit::RaycastHitInfo found;
    if (!m_Shape->Raycast(ray.m_Origin, ray.m_Direction, RayDistance(maxDistance), found))
        return false;
    ConvertRaycastHit(found, hit);
    return true;
}

// [SECTION] Texture coordinates

Vector2f CalculateRaycastTexCoord(const Collider* collider, const Vector2f& barycentric, const Vector3f& point,
                                  uint32_t faceIndex, int32_t set)
{
    const Vector2f none(0.0f, 0.0f);
    Vector2f spanned;
    // The collider's own answer from the hit point comes first; the triangle lookup below is the
    // fallback.
    if (collider != nullptr && collider->GetTexCoordAtPoint(point, spanned))
        return spanned;
    // The class check is what makes the cast to MeshCollider below valid.
    if (collider == nullptr || collider->GetDynamicClassID() != MeshCollider::kClassID)
        return none;
    const Mesh* mesh = static_cast<const MeshCollider*>(collider)->GetSharedMesh();
    uint32_t corners[3];
    if (mesh == nullptr || !mesh->GetTriangle(faceIndex, corners))
        return none;
    // Set 1 falls back to the first set when the mesh has none stored; any other set number reads
    // the first set too.
    const std::vector<Vector2f>& uv = set == 1 && !mesh->GetUV1().empty() ? mesh->GetUV1() : mesh->GetUV();
    // A stored set may be shorter than the vertices its triangles name.
    for (uint32_t corner : corners)
        if (corner >= uv.size())
            return none;
    const float u = barycentric.x;
    const float v = barycentric.y;
    // u weighs the second corner, v the third, and the first takes the remainder. With u = 0.25, v
    // = 0.5 and corner coordinates (0,0), (1,0), (0,1), the first weighs 0.25 and the result is
    // (0.25, 0.5).
    return uv[corners[1]] * u + uv[corners[2]] * v + uv[corners[0]] * (1.0f - u - v);
}

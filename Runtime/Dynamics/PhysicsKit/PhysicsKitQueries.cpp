// The kit's queries: ray casts, sweeps and overlap tests against a scene's shapes, walked through Bullet's
// broad phase.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/StringFormat.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace PhysicsKit
{
    namespace
    {
        // Stands in for an infinite maximum distance, which the ray checks accept. With a zero
        // direction the clip leaves the exit at this value, and zero times it is still zero, where
        // zero times infinity would be NaN.
        constexpr float kLargestDistance = std::numeric_limits<float>::max();

        /// Bullet's broad-phase walk along a segment, with a box around it for sweeps.
        template <class Visit> class ObjectsAlong final : public btBroadphaseRayCallback
        {
        public:
            // Fills the fields that Bullet's ray walk reads from its callback: the inverse
            // direction, the sign of each axis and the length. They must be set before the object
            // goes to rayTest.
            ObjectsAlong(const btVector3& from, const btVector3& to, Visit& visit) : m_Visit(visit)
            {
                btVector3 direction = to - from;
                const btScalar length = direction.length();
                // A sweep with no motion gives a segment of zero length. Any unit direction will
                // do then, since the walk's length is zero as well, and the division is avoided.
                direction = length > 0.0f ? direction / length : btVector3(1.0f, 0.0f, 0.0f);
                for (int i = 0; i < 3; ++i)
                {
                    // A large finite number replaces the infinite inverse of a zero component, so
                    // that the slab tests multiplying by it don't meet zero times infinity.
                    m_rayDirectionInverse[i] = direction[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[i];
                    // The sign picks which side of a box the ray meets first on this axis. A
                    // direction of (0, -1, 0) gives inverses (large, -1, large) and signs (0, 1,
                    // 0).
                    m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
                }
                // The direction has unit length, so the limit is in world units and the walk ends
                // at the segment's end.
                m_lambda_max = length;
            }
            bool process(const btBroadphaseProxy* proxy) override
            {
                // The world stores the collision object in its proxy's client pointer. Objects
                // arrive because their boxes were met, which does not yet mean that a shape was
                // hit.
                m_Visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
                // The walk is never asked to stop. Visitors that have enough keep a flag or count
                // of their own and return early for the objects that follow.
                return true;
            }

        private:
            // Held by reference: the callable must outlive the walk, which ForShapesAlong ensures
            // by keeping both as locals.
            Visit& m_Visit;
        };

        // The counterpart for a resting box: aabbTest hands over the objects whose bounds overlap
        // it, and the visitor does the exact test.
        template <class Visit> class ObjectsInBox final : public btBroadphaseAabbCallback
        {
        public:
            explicit ObjectsInBox(Visit& visit) : m_Visit(visit) {}
            bool process(const btBroadphaseProxy* proxy) override
            {
                m_Visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
                return true;
            }

        private:
            Visit& m_Visit;
        };

        /// Calls visit(shape, Bullet shape, world transform) for the object's shapes in the groups: a body's
        /// trigger object carries one shape, an actor's object its compound's children.
        template <class Visit> void VisitShapes(const btCollisionObject& object, uint32_t groups, Visit& visit)
        {
            // Triggers are asked for first, because a trigger object stands for a single shape and
            // has no compound to go through.
            if (BulletShape* trigger = TriggerShapeOf(&object))
            {
                // Bit n of the mask admits group n: a mask of 0b1000 shifted right by group 3
                // leaves 1. The group must be below 32, or the shift is undefined.
                if ((groups >> trigger->GetGroup()) & 1u)
                    visit(*trigger, *object.getCollisionShape(), object.getWorldTransform());
                // Returns even when the group was refused, so that a trigger object is never taken
                // for an actor's compound below.
                return;
            }
            // An object that belongs to neither a trigger shape nor an actor is passed over.
            BulletActor* actor = ActorOf(&object);
            if (actor == nullptr)
                return;
            const btCompoundShape& compound = actor->GetCompound();
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
            {
                // The compound's child index is the key back to the kit's shape, so the actor's
                // lookup has to stay in step with the compound's children.
                BulletShape* shape = actor->ShapeOfChild(i);
                // A child's transform is relative to the compound, so the object's world transform
                // is applied on its left to place the child in the world.
                if (shape != nullptr && ((groups >> shape->GetGroup()) & 1u))
                    visit(*shape, *compound.getChildShape(i),
                          object.getWorldTransform() * compound.getChildTransform(i));
            }
        }

        /// Clips t in [enter, exit] to the part of origin + t direction inside the box.
        bool ClipToBox(const btVector3& low, const btVector3& high, const btVector3& origin, const btVector3& direction,
                       float& enter, float& exit)
        {
            // Each axis narrows the interval to where the ray lies between the box's two planes.
            // For planes at 0 and 10, an origin of -5 and a direction of 1, t runs from 5 to 15.
            // With a direction of -1 it runs from -15 to -5, which an enter of 0 rules out.
            for (int axis = 0; axis < 3; ++axis)
            {
                // A ray parallel to the planes never crosses them, so dividing would be
                // meaningless. The axis either rules the box out or leaves the interval as it is.
                if (std::fabs(direction[axis]) < 1e-30f)
                {
                    if (origin[axis] < low[axis] || origin[axis] > high[axis])
                        return false;
                    continue;
                }
                float t0 = (low[axis] - origin[axis]) / direction[axis];
                float t1 = (high[axis] - origin[axis]) / direction[axis];
                // A negative direction meets the high plane first, so the two are put in order
                // before they narrow the interval.
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                exit = std::min(exit, t1);
                // The comparison is strict, so a ray that only grazes an edge or corner, with
                // enter equal to exit, still counts as inside.
                if (enter > exit)
                    return false;
            }
            return true;
        }

        /// One shape's nearest ray hit.
        struct ShapeRayResult final : public btCollisionWorld::RayResultCallback
        {
            // The returned fraction tells Bullet how far along the ray later candidates still
            // matter, so each accepted hit shortens the rest of the test.
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
            {
                // The closest fraction starts at the caller's limit. A hit exactly at the limit
                // passes, so callers that want a strictly nearer one compare again.
                if (result.m_hitFraction > m_closestHitFraction)
                    return m_closestHitFraction;
                m_closestHitFraction = result.m_hitFraction;
                m_collisionObject = result.m_collisionObject;
                // RayAgainstShape uses this as a world-space normal without turning it, whatever
                // the name of Bullet's field suggests.
                normal = result.m_hitNormalLocal;
                // Shape info comes only from shapes made of parts such as triangles, so -1 marks a
                // hit without a triangle.
                triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
                hit = true;
                return result.m_hitFraction;
            }
            // Kept apart from the fraction, which cannot tell a hit exactly at the limit from no
            // hit at all.
            bool hit = false;
            btVector3 normal;
            int triangle = -1;
        };

        /// Barycentric weights of p's second and third corner in the triangle.
        void Barycentric(const btVector3 corners[3], const btVector3& p, float& u, float& v)
        {
            // Solves p - corner0 = u e0 + v e1 through dot products. For corners (0,0,0), (1,0,0),
            // (0,1,0) and p = (0.25, 0.5, 0), the denominator is 1, u is 0.25 and v is 0.5, and
            // the first corner's weight is the remaining 0.25.
            const btVector3 e0 = corners[1] - corners[0];
            const btVector3 e1 = corners[2] - corners[0];
            const btVector3 e2 = p - corners[0];
            const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1);
            const float d20 = e2.dot(e0), d21 = e2.dot(e1);
            const float denominator = d00 * d11 - d01 * d01;
            // A triangle without area has parallel or zero edges and no unique weights, so both
            // become zero, which puts the point at the first corner.
            if (std::fabs(denominator) < 1e-30f)
            {
                u = v = 0.0f;
                return;
            }
            u = (d11 * d20 - d01 * d21) / denominator;
            v = (d00 * d21 - d01 * d20) / denominator;
        }

        /// The shape's hit along from..to, no farther than `limit` (a fraction); fills the record's shape, impact,
        /// normal, face and (u, v), the distance from `origin`.
        bool RayAgainstShape(const BulletShape& shape, const btCollisionShape& bullet, const btTransform& world,
                             const btVector3& origin, const btVector3& from, const btVector3& to, float limit,
                             RaycastHitInfo& hit, float& fraction, unsigned int rayFlags = 0)
        {
            // Bullet takes the ray's ends as transforms but casts a point, so only the origins
            // matter and the rotations stay identity.
            btTransform fromPose(btQuaternion::getIdentity(), from);
            btTransform toPose(btQuaternion::getIdentity(), to);
            ShapeRayResult result;
            // Set before the cast so that Bullet itself drops hits beyond the limit. A caller that
            // passes its best fraction so far spares work on farther shapes.
            result.m_closestHitFraction = limit;
            result.m_flags = rayFlags;
            // The object only identifies the owner to Bullet. The geometry and pose tested are the
            // ones passed in, which for a compound's child differ from the object's own.
            btCollisionObject& object = shape.GetCollisionObject();
            btCollisionWorld::rayTestSingle(fromPose, toPose, &object, &bullet, world, result);
            // On a miss neither the record nor the fraction is written.
            if (!result.hit)
                return false;
            fraction = result.m_closestHitFraction;
            const btVector3 impact = from.lerp(to, fraction);
            hit.shape = const_cast<BulletShape*>(&shape);
            hit.worldImpact = FromBullet(impact);
            // The safe form avoids dividing by zero when Bullet reports a normal without length.
            hit.worldNormal = FromBullet(result.normal.safeNormalize());
            // Measured from the impact, not as fraction x length, which loses digits on long segments.
            hit.distance = (impact - origin).length();
            // Defaults for shapes other than meshes, and for meshes whose source triangle can't be
            // fetched.
            hit.faceID = 0;
            hit.u = hit.v = 0.0f;
            btVector3 corners[3];
            // The type is tested first, so the mesh is only asked for on mesh shapes, and the
            // index must be valid before it is looked up.
            if (shape.GetType() == ShapeType::TriangleMesh && result.triangle >= 0 &&
                shape.GetMesh()->GetSourceTriangle(result.triangle, corners))
            {
                hit.faceID = static_cast<uint32_t>(result.triangle);
                // The source corners are in the shape's space while the impact is in the world's,
                // so the corners are moved before the weights are computed.
                for (btVector3& corner : corners)
                    corner = world * corner;
                Barycentric(corners, impact, hit.u, hit.v);
            }
            return true;
        }

        // Infinity is an accepted maximum distance, whereas zero, negative values and NaN are
        // refused. The direction's length isn't checked: the clip counts in multiples of it, so
        // the maximum is a true distance only for a unit direction.
        bool AcceptRay(SDK& sdk, const Vector3f& origin, const Vector3f& direction, float maxDistance, const char* what)
        {
            if (IsFinite(origin) && IsFinite(direction) && !std::isnan(maxDistance) && maxDistance > 0.0f)
                return true;
            sdk.Error(ErrorCode::InvalidParameter,
                      FormatString("%s: the ray must be finite and its maximum distance above 0", what).c_str(),
                      __FILE__, __LINE__);
            return false;
        }

        /// One shape's first touch along a sweep.
        struct ShapeSweepResult final : public btCollisionWorld::ConvexResultCallback
        {
            // Works like the ray result: the limit is set beforehand, equal fractions pass, and
            // the returned value shortens the rest of the sweep.
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override
            {
                if (result.m_hitFraction > m_closestHitFraction)
                    return m_closestHitFraction;
                m_closestHitFraction = result.m_hitFraction;
                // Callers copy the point and the normal into their records as world-space values,
                // without a transform.
                point = result.m_hitPointLocal;
                normal = result.m_hitNormalLocal;
                triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
                hit = true;
                return result.m_hitFraction;
            }
            bool hit = false;
            btVector3 point;
            btVector3 normal;
            int triangle = -1;
        };

        /// A capsule from p0 to p1 (Bullet's capsules lie along their y axis), or a sphere when they meet.
        struct QueryCapsule
        {
            // Both shapes are built whichever is used, so the capsule gets a tiny least height
            // when the points meet. Bullet's height runs between the cap centres: points (0,0,0)
            // and (0,2,0) with radius 0.5 give height 2, and 3 from tip to tip.
            QueryCapsule(const Vector3f& p0, const Vector3f& p1, float radius)
                : sphere(radius), capsule(radius, std::max(Magnitude(p1 - p0), 1e-6f))
            {
                const btVector3 a = ToBullet(p0), b = ToBullet(p1);
                const btVector3 axis = b - a;
                // Decided before the rotation, which divides by the axis length.
                isSphere = axis.length() < 1e-6f;
                // The shortest turn from y onto the axis is enough, since a capsule looks the same
                // however it spins about its own axis.
                const btQuaternion rotation = isSphere
                                                  ? btQuaternion::getIdentity()
                                                  : shortestArcQuat(btVector3(0.0f, 1.0f, 0.0f), axis / axis.length());
                // Bullet centres the capsule on its origin, so the pose sits at the midpoint of
                // the two points.
                pose = btTransform(rotation, (a + b) * 0.5f);
            }
            // Returns a reference to a member, so the QueryCapsule has to stay alive while the
            // shape is in use. The casts give both branches a common type.
            const btConvexShape& Shape() const
            {
                return isSphere ? static_cast<const btConvexShape&>(sphere)
                                : static_cast<const btConvexShape&>(capsule);
            }
            btSphereShape sphere;
            btCapsuleShape capsule;
            btTransform pose;
            bool isSphere = true;
        };

        // Equal end points are fine, and the sphere queries use that by passing their centre
        // twice. Only values that aren't finite or a radius of zero or less are refused.
        bool AcceptCapsule(SDK& sdk, const Vector3f& p0, const Vector3f& p1, float radius, const char* what)
        {
            if (IsFinite(p0) && IsFinite(p1) && IsFinite(radius) && radius > 0.0f)
                return true;
            sdk.Error(ErrorCode::InvalidParameter,
                      FormatString("%s: the capsule must be finite and its radius above 0", what).c_str(), __FILE__,
                      __LINE__);
            return false;
        }

        /// Whether two shapes touch, by Bullet's own pair test: the query's contact points, of which any at or
        /// below zero distance counts.
        class TouchTest final : public btManifoldResult
        {
        public:
            // No contact manifold is attached: the override below replaces the base's storing of
            // points, so the pair test leaves no contacts behind.
            TouchTest(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
            void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
            {
                // Bullet passes a signed distance, negative when the shapes overlap: -0.01 and 0
                // count as touching, 0.02 does not. Once set, the flag survives later points of
                // the same pair.
                touching = touching || depth <= 0.0f;
            }
            bool touching = false;
        };
    } // namespace

    // Queries that go through the broad phase need this first, because the walk sees only the
    // boxes stored there. The flags make repeated calls cheap when nothing has moved.
    void BulletScene::UpdateDirtyBounds()
    {
        // Static actors are made at the origin and then placed: without a step in between, the tree keeps the
        // shape it had at the origin and every query walks most of it.
        if (m_TreeMoved)
        {
            m_TreeMoved = false;
            m_Broadphase.optimize();
        }
        // Rebuilding the tree and refreshing the boxes have separate flags, so either can happen
        // without the other.
        if (!m_BoundsDirty)
            return;
        // A step moves bodies only: static actors keep their bounds unless one of their shapes moved.
        const bool everything = m_StaticBoundsDirty;
        m_BoundsDirty = false;
        m_StaticBoundsDirty = false;
        for (const std::unique_ptr<BulletActor>& actor : m_Actors)
        {
            // Static actors are skipped after an ordinary step, which keeps the cost of a query
            // down in scenes made mostly of them.
            if (everything || actor->IsDynamic())
                m_World->updateSingleAabb(&actor->GetObject());
            // Trigger shapes have collision objects of their own, so refreshing the actor's object
            // does not move their boxes. They are refreshed for static actors too.
            for (const std::unique_ptr<BulletShape>& shape : actor->GetShapes())
                if (btCollisionObject* trigger = shape->GetTriggerObject())
                    m_World->updateSingleAabb(trigger);
        }
    }

    template <class Visit>
    void BulletScene::ForShapesAlong(const btVector3& from, const btVector3& to, const btVector3& boxMin,
                                     const btVector3& boxMax, uint32_t groups, Visit&& visit)
    {
        // Shapes come in the tree's order, not by distance, so a visitor looking for the nearest
        // has to compare fractions itself. The group filter is applied per shape, after the
        // object's box was met.
        auto onObject = [&](const btCollisionObject& object) { VisitShapes(object, groups, visit); };
        ObjectsAlong<decltype(onObject)> walk(from, to, onObject);
        m_Broadphase.rayTest(from, to, walk, boxMin, boxMax);
    }

    template <class Visit>
    void BulletScene::ForShapesInBox(const btVector3& low, const btVector3& high, uint32_t groups, Visit&& visit)
    {
        // The same filter as for segments: an object's box may overlap while the boxes of its
        // single shapes do not, so the visitor still has to test each shape.
        auto onObject = [&](const btCollisionObject& object) { VisitShapes(object, groups, visit); };
        ObjectsInBox<decltype(onObject)> walk(onObject);
        m_Broadphase.aabbTest(low, high, walk);
    }

    bool BulletScene::ClipRay(const btVector3& origin, const btVector3& direction, float maxDistance, float& enter,
                              float& exit)
    {
        btVector3 low, high;
        m_Broadphase.getBroadphaseAabb(low, high);
        // Room before the outermost faces: Bullet's ray cast misses a face when the segment starts within its
        // shape's margin of it.
        const btVector3 pad(1.0f, 1.0f, 1.0f);
        // Starting at zero keeps anything behind the origin out, because the clip can only raise
        // the entry and lower the exit.
        enter = 0.0f;
        exit = maxDistance;
        return ClipToBox(low - pad, high + pad, origin, direction, enter, exit);
    }

    template <class Accept>
    bool BulletScene::CastRay(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups,
                              const char* what, Accept&& accept)
    {
        // False means only that the ray was refused. An empty group mask or a ray that misses the
        // scene's bounds returns true without calling accept.
        if (!AcceptRay(m_SDK, origin, direction, maxDistance, what))
            return false;
        if (groups == 0)
            return true;
        // Must come before the clip, which reads the bounds of the whole broad phase and would
        // otherwise use old ones.
        UpdateDirtyBounds();
        const btVector3 o = ToBullet(origin);
        const btVector3 d = ToBullet(direction);
        float enter = 0.0f, exit = 0.0f;
        if (!ClipRay(o, d, std::min(maxDistance, kLargestDistance), enter, exit))
            return true;
        // The segment starts where the ray enters the scene's bounds: a short segment keeps its precision.
        const btVector3 from = o + d * enter;
        // For bounds of -10 to 10 on x, padded to -11 and 11, a ray from x = -1000 along +x enters
        // at 989 and leaves at 1011. The segment is then 22 long instead of over 1000, and a
        // fraction of 0.5 lands on x = 0.
        const btVector3 to = o + d * exit;
        const btVector3 zero(0.0f, 0.0f, 0.0f);
        // A ray has no thickness, so the box dragged along the segment is empty.
        ForShapesAlong(from, to, zero, zero, groups,
                       [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                       {
                           // The original origin is passed along with the clipped segment, because
                           // reported distances count from it while fractions count from the
                           // segment's start.
                           if ((shape.GetFlags() & ShapeFlag::kDisableRaycasting) == 0)
                               accept(shape, bullet, world, o, from, to);
                       });
        return true;
    }

    bool BulletScene::RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                      uint32_t groups)
    {
        bool found = false;
        CastRay(origin, direction, maxDistance, groups, "Scene::RaycastAnyShape",
                [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world, const btVector3& o,
                    const btVector3& from, const btVector3& to)
                {
                    RaycastHitInfo hit;
                    float fraction = 0.0f;
                    // The first hit settles the answer. Later shapes still arrive, as the walk
                    // goes on, but are no longer tested, and the record is thrown away.
                    if (!found)
                        found = RayAgainstShape(shape, bullet, world, o, from, to, 1.0f, hit, fraction);
                });
        return found;
    }

    bool BulletScene::RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                          uint32_t groups, RaycastHitInfo& hit)
    {
        bool found = false;
        float closest = 1.0f;
        CastRay(origin, direction, maxDistance, groups, "Scene::RaycastClosestShape",
                [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world, const btVector3& o,
                    const btVector3& from, const btVector3& to)
                {
                    RaycastHitInfo candidate;
                    float fraction = 0.0f;
                    // The limit lets equal fractions through, so the strict comparison keeps the
                    // earlier shape on a tie. The test of found is needed for a first hit exactly
                    // at the segment's end, where the fraction equals the initial 1.
                    if (RayAgainstShape(shape, bullet, world, o, from, to, closest, candidate, fraction) &&
                        (!found || fraction < closest))
                    {
                        closest = fraction;
                        // Written only for an accepted hit, so the caller's record is untouched
                        // when nothing is found.
                        hit = candidate;
                        found = true;
                    }
                });
        return found;
    }

    int32_t BulletScene::RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                          uint32_t groups, RaycastReport& report)
    {
        // Each visited shape adds at most its nearest hit, and the hits are reported in the order
        // of the walk, not sorted by distance.
        int32_t count = 0;
        bool stopped = false;
        CastRay(origin, direction, maxDistance, groups, "Scene::RaycastAllShapes",
                [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world, const btVector3& o,
                    const btVector3& from, const btVector3& to)
                {
                    RaycastHitInfo hit;
                    float fraction = 0.0f;
                    if (stopped || !RayAgainstShape(shape, bullet, world, o, from, to, 1.0f, hit, fraction))
                        return;
                    // Counted before the report answers, so the hit that makes it stop is
                    // included: if OnHit returns false on the second hit, the result is 2.
                    ++count;
                    stopped = !report.OnHit(hit);
                });
        return count;
    }

    // Adds to the hits already in the array and returns the new count, so several swept shapes can
    // share one array. The bounds must be fresh before the call, as they aren't updated here.
    // Triggers are not filtered out.
    int32_t BulletScene::Sweep(const btConvexShape& cast, const btTransform& from, const Vector3f& motion,
                               uint32_t groups, const BulletActor* exclude, bool all, SweepHit* hits, int32_t capacity,
                               int32_t count)
    {
        // The basis is copied unchanged: the shape slides along the motion without turning.
        const btTransform to(from.getBasis(), from.getOrigin() + ToBullet(motion));
        // The cast shape's box at its start orientation, which the broad phase drags along the segment.
        btTransform rotation(from.getBasis(), btVector3(0.0f, 0.0f, 0.0f));
        // Taken around the origin, because the broad phase adds this box to points of the segment.
        // A box at the real position would count that position twice.
        btVector3 boxMin, boxMax;
        cast.getAabb(rotation, boxMin, boxMax);
        const float allowed = m_World->getDispatchInfo().m_allowedCcdPenetration;
        ForShapesAlong(from.getOrigin(), to.getOrigin(), boxMin, boxMax, groups,
                       [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                       {
                           if (&shape.GetBulletActor() == exclude || count >= capacity)
                               return;
                           ShapeSweepResult result;
                           // The condition covers both cases before the question mark: every hit
                           // is wanted, or none is stored yet, so the whole motion counts.
                           // Otherwise the stored hit limits the sweep.
                           result.m_closestHitFraction = all || count == 0 ? 1.0f : hits[0].t;
                           btCollisionObject& object = shape.GetCollisionObject();
                           btCollisionWorld::objectQuerySingle(&cast, from, to, &object, &bullet, world, result,
                                                               allowed);
                           if (!result.hit)
                               return;
                           SweepHit hit;
                           hit.hitShape = &shape;
                           hit.point = FromBullet(result.point);
                           hit.normal = FromBullet(result.normal.safeNormalize());
                           hit.faceID = shape.GetType() == ShapeType::TriangleMesh && result.triangle >= 0
                                            ? static_cast<uint32_t>(result.triangle)
                                            : 0u;
                           hit.t = result.m_closestHitFraction;
                           // The capacity check at the top of the visitor keeps this write inside
                           // the array.
                           if (all)
                               hits[count++] = hit;
                           else if (count == 0 || hit.t < hits[0].t)
                           {
                               hits[0] = hit;
                               count = 1;
                           }
                       });
        return count;
    }

    namespace
    {
        /// What stops a controller: contact shapes of other actors whose collisions are on.
        bool StopsController(const BulletShape& shape, const BulletActor& own)
        {
            // Actors are compared by address, so none of the controller's own shapes can block it.
            const BulletActor& actor = shape.GetBulletActor();
            return &actor != &own && !shape.IsTrigger() && (actor.GetActorFlags() & ActorFlag::kDisableCollision) == 0;
        }
    } // namespace

    bool BulletScene::ControllerSweep(const btConvexShape& cast, const btTransform& from, const btVector3& motion,
                                      uint32_t groups, const BulletActor& own, SweepHit& hit)
    {
        // An empty mask can match nothing, so the refresh of the bounds is spared. The hit is left
        // unwritten, as it is on a miss.
        if (groups == 0)
            return false;
        UpdateDirtyBounds();
        const btTransform to(from.getBasis(), from.getOrigin() + motion);
        const btTransform rotation(from.getBasis(), btVector3(0.0f, 0.0f, 0.0f));
        btVector3 boxMin, boxMax;
        cast.getAabb(rotation, boxMin, boxMax);
        // No penetration allowed: the controller keeps its skin from where the sweep first touches.
        const float allowed = 0.0f;
        bool found = false;
        float closest = 1.0f;
        ForShapesAlong(from.getOrigin(), to.getOrigin(), boxMin, boxMax, groups,
                       [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                       {
                           if (!StopsController(shape, own))
                               return;
                           ShapeSweepResult result;
                           // Each sweep is limited to the nearest touch so far, so shapes farther
                           // away are dropped early.
                           result.m_closestHitFraction = closest;
                           btCollisionWorld::objectQuerySingle(&cast, from, to, &shape.GetCollisionObject(), &bullet,
                                                               world, result, allowed);
                           // Equal fractions pass the limit, so ties are dropped here and the
                           // first shape stays. A first touch at the very end of the motion still
                           // counts.
                           if (!result.hit || (found && result.m_closestHitFraction >= closest))
                               return;
                           found = true;
                           closest = result.m_closestHitFraction;
                           hit.hitShape = &shape;
                           hit.point = FromBullet(result.point);
                           hit.normal = FromBullet(result.normal.safeNormalize());
                           // The face stays 0 for mesh shapes too, unlike in Sweep.
                           hit.faceID = 0;
                           hit.t = closest;
                       });
        return found;
    }

    bool BulletScene::ControllerProbe(const btVector3& from, const btVector3& to, uint32_t groups,
                                      const BulletActor& own, btVector3& normal)
    {
        RaycastHitInfo hit;
        float fraction = 0.0f;
        // The fast approximate ray is enough here, because the impact and the distance are
        // discarded and only the normal is handed back. The normal is written only on a hit.
        if (!FirstContactAlong(from, to, groups, own, false, hit, fraction))
            return false;
        normal = ToBullet(hit.worldNormal);
        return true;
    }

    bool BulletScene::FirstContactAlong(const btVector3& from, const btVector3& to, uint32_t groups,
                                        const BulletActor& own, bool precise, RaycastHitInfo& hit, float& fraction)
    {
        // Bullet's default ray against a convex shape is its fast approximate cast, whose impact wanders by a
        // centimetre or so: a suspension resting on it would shake.
        const unsigned int rayFlags = precise ? btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest : 0u;
        // Returns before the fraction is written, whereas a miss further down sets it to 1.
        if (groups == 0)
            return false;
        UpdateDirtyBounds();
        const btVector3 zero(0.0f, 0.0f, 0.0f);
        bool found = false;
        float closest = 1.0f;
        ForShapesAlong(from, to, zero, zero, groups,
                       [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                       {
                           // The filter is the same as for controller sweeps. The flag that hides
                           // a shape from the scene's ray casts isn't looked at, so such a shape
                           // can still be found here.
                           if (!StopsController(shape, own))
                               return;
                           RaycastHitInfo candidate;
                           float candidateFraction = 0.0f;
                           // The segment isn't clipped to the scene, so its start is also the
                           // point that the distance is measured from.
                           if (RayAgainstShape(shape, bullet, world, from, from, to, closest, candidate,
                                               candidateFraction, rayFlags) &&
                               (!found || candidateFraction < closest))
                           {
                               found = true;
                               closest = candidateFraction;
                               hit = candidate;
                           }
                       });
        fraction = closest;
        return found;
    }

    bool BulletScene::SweepSkeleton(const BulletActor& mover, float radius, const btVector3& from, const btVector3& to,
                                    float& fraction)
    {
        UpdateDirtyBounds();
        const btSphereShape skeleton(radius);
        const btTransform start(btQuaternion::getIdentity(), from);
        const btTransform end(btQuaternion::getIdentity(), to);
        // A sphere's box is the same in any orientation, so it needs no getAabb call.
        const btVector3 box(radius, radius, radius);
        const float allowed = m_World->getDispatchInfo().m_allowedCcdPenetration;
        const bool moverCollides = (mover.GetActorFlags() & ActorFlag::kDisableCollision) == 0;
        bool found = false;
        // Also the value the caller gets when nothing is in the way: the whole motion is free.
        fraction = 1.0f;
        // The mask comes from the mover's group bits, so the broad-phase visit already leaves out
        // groups that it doesn't collide with.
        ForShapesAlong(from, to, -box, box, CollisionMaskOf(mover.GetGroupBits()),
                       [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                       {
                           const BulletActor& other = shape.GetBulletActor();
                           // Triggers, actors without collisions and the mover itself never stop
                           // it. Other simulated bodies do so only when the mover asks to be swept
                           // against them.
                           if (&other == &mover || !moverCollides || shape.IsTrigger() ||
                               (other.GetActorFlags() & ActorFlag::kDisableCollision) != 0 ||
                               (other.IsSimulatedBody() && !mover.SweepsAgainstBodies()))
                               return;
                           // Only what one of the mover's own contact shapes would touch stops it.
                           const bool touches = std::any_of(mover.GetShapes().begin(), mover.GetShapes().end(),
                                                            [&](const std::unique_ptr<BulletShape>& own)
                                                            { return !own->IsTrigger() && ShapesTouch(*own, shape); });
                           if (!touches)
                               return;
                           ShapeSweepResult result;
                           result.m_closestHitFraction = fraction;
                           btCollisionWorld::objectQuerySingle(&skeleton, start, end, &shape.GetCollisionObject(),
                                                               &bullet, world, result, allowed);
                           // Strictly less, and the fraction starts at 1, so a touch exactly at
                           // the end of the motion is not reported.
                           if (result.hit && result.m_closestHitFraction < fraction)
                           {
                               fraction = result.m_closestHitFraction;
                               found = true;
                           }
                       });
        return found;
    }

    int32_t BulletScene::LinearCapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius,
                                            const Vector3f& motion, uint32_t groups, bool all, SweepHit* hits,
                                            int32_t capacity)
    {
        if (!AcceptCapsule(m_SDK, p0, p1, radius, "Scene::LinearCapsuleSweep"))
            return 0;
        // A motion of zero is accepted: the walk then covers only the capsule's box at its start.
        if (!IsFinite(motion))
        {
            Error("Scene::LinearCapsuleSweep: the motion must be finite", __LINE__);
            return 0;
        }
        // Capacity has to be at least 1, because the closest mode writes the first element.
        if (groups == 0 || capacity <= 0)
            return 0;
        // Sweep relies on its caller for fresh bounds, so this must come first.
        UpdateDirtyBounds();
        // Kept as a local because Sweep works on a reference to the shape inside it.
        const QueryCapsule query(p0, p1, radius);
        return Sweep(query.Shape(), query.pose, motion, groups, nullptr, all, hits, capacity, 0);
    }

    bool BulletScene::Overlaps(const btConvexShape& query, const btTransform& pose, uint32_t groups,
                               std::vector<Shape*>* shapes)
    {
        if (groups == 0)
            return false;
        UpdateDirtyBounds();
        // A temporary object that never joins the world. It exists because Bullet's pair test
        // wants a collision object on both sides.
        btCollisionObject queryObject;
        queryObject.setCollisionShape(const_cast<btConvexShape*>(&query));
        queryObject.setWorldTransform(pose);
        btVector3 low, high;
        query.getAabb(pose, low, high);
        bool any = false;
        ForShapesInBox(low, high, groups,
                       [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                       {
                           // Without a list one touch answers the question, and the remaining
                           // shapes are passed over. With a list each shape has to be tested.
                           if (any && shapes == nullptr)
                               return;
                           btCollisionObject& object = shape.GetCollisionObject();
                           btCollisionObjectWrapper queryWrap(nullptr, &query, &queryObject, pose, -1, -1);
                           btCollisionObjectWrapper shapeWrap(nullptr, &bullet, &object, world, -1, -1);
                           // The dispatcher picks the algorithm by the two shape types, so one
                           // visitor serves every kind of shape. The null manifold means that the
                           // results go only to the TouchTest.
                           btCollisionAlgorithm* algorithm =
                               m_Dispatcher.findAlgorithm(&queryWrap, &shapeWrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
                           if (algorithm == nullptr)
                               return;
                           TouchTest test(&queryWrap, &shapeWrap);
                           algorithm->processCollision(&queryWrap, &shapeWrap, m_World->getDispatchInfo(), &test);
                           // The dispatcher owns the memory and the algorithm was built in place
                           // there, so its destructor is called by hand and the memory is then
                           // given back. A plain delete would be wrong, and leaving out either
                           // step would leak.
                           algorithm->~btCollisionAlgorithm();
                           m_Dispatcher.freeCollisionAlgorithm(algorithm);
                           if (!test.touching)
                               return;
                           any = true;
                           // Appended without clearing, so earlier entries of the caller's list
                           // remain. Triggers are included, as nothing here filters them out.
                           if (shapes != nullptr)
                               shapes->push_back(&shape);
                       });
        return any;
    }

    bool BulletScene::CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups)
    {
        if (!AcceptCapsule(m_SDK, center, center, radius, "Scene::CheckOverlapSphere"))
            return false;
        // Equal end points make the QueryCapsule choose its sphere.
        const QueryCapsule query(center, center, radius);
        return Overlaps(query.Shape(), query.pose, groups, nullptr);
    }

    bool BulletScene::CheckOverlapCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t groups)
    {
        if (!AcceptCapsule(m_SDK, p0, p1, radius, "Scene::CheckOverlapCapsule"))
            return false;
        const QueryCapsule query(p0, p1, radius);
        return Overlaps(query.Shape(), query.pose, groups, nullptr);
    }

    int32_t BulletScene::OverlapSphereShapes(const Vector3f& center, float radius, uint32_t groups,
                                             std::vector<Shape*>& shapes)
    {
        if (!AcceptCapsule(m_SDK, center, center, radius, "Scene::OverlapSphereShapes"))
            return 0;
        // The result counts only what this call added: a list that grows from 3 to 5 entries
        // returns 2.
        const size_t before = shapes.size();
        const QueryCapsule query(center, center, radius);
        Overlaps(query.Shape(), query.pose, groups, &shapes);
        return static_cast<int32_t>(shapes.size() - before);
    }

    int32_t BulletActor::LinearSweep(const Vector3f& motion, bool all, SweepHit* hits, int32_t capacity)
    {
        // Only a motion that isn't finite goes through Accept with a message. An actor without a
        // body, or an array without room, simply gives 0.
        if (!Accept(IsFinite(motion), "Actor::LinearSweep: the motion must be finite", __LINE__) || m_Body == nullptr ||
            capacity <= 0)
            return 0;
        // The types are checked for all shapes before the first sweep, so a refused actor leaves
        // the array untouched. The cast to a convex shape below also depends on this check.
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
        {
            if (shape->GetType() != ShapeType::Box && shape->GetType() != ShapeType::Sphere &&
                shape->GetType() != ShapeType::Capsule)
            {
                Error("Actor::LinearSweep: only sphere, box and capsule shapes can be swept", __LINE__);
                return 0;
            }
        }
        // Once is enough for all the shapes, since sweeping moves nothing.
        m_Scene.UpdateDirtyBoundsForQuery();
        int32_t count = 0;
        // The count from one shape is passed to the next. In the mode that collects all hits, 2
        // from the first shape and 3 from the second fill elements 0 to 4, and another actor's
        // shape may appear once for each swept shape. Passing this keeps the actor from hitting
        // itself.
        for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            count = m_Scene.Sweep(static_cast<const btConvexShape&>(shape->GetBulletShape()),
                                  shape->GetWorldTransform(), motion, 0xFFFFFFFFu, this, all, hits, capacity, count);
        return count;
    }

    bool BulletShape::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                              RaycastHitInfo& hit) const
    {
        if (!AcceptRay(m_Actor.GetBulletScene().GetSDK(), origin, direction, maxDistance, "Shape::Raycast"))
            return false;
        // The pose is taken directly from the shape and the broad phase isn't used, so no bounds
        // need refreshing. Groups and the flag against ray casts play no part.
        const btTransform world = GetWorldTransform();
        btVector3 low, high;
        m_Shape->getAabb(world, low, high);
        const btVector3 o = ToBullet(origin);
        const btVector3 d = ToBullet(direction);
        // The same room as in the scene's clip, so that the segment doesn't start within the
        // margin of a face.
        const btVector3 pad(1.0f, 1.0f, 1.0f);
        float enter = 0.0f, exit = std::min(maxDistance, kLargestDistance);
        if (!ClipToBox(low - pad, high + pad, o, d, enter, exit))
            return false;
        float fraction = 0.0f;
        // The clipped segment goes to the cast while the distance still counts from the caller's
        // origin. The fraction refers to the clipped segment, so it isn't returned.
        return RayAgainstShape(*this, *m_Shape, world, o, o + d * enter, o + d * exit, 1.0f, hit, fraction);
    }

    int32_t BulletScene::GetPairCount()
    {
        // The order matters: pairs are found from the stored boxes, so those are brought up to
        // date first. The result counts overlapping boxes, not shapes that really touch.
        m_World->updateAabbs();
        m_World->computeOverlappingPairs();
        return m_World->getPairCache()->getNumOverlappingPairs();
    }
} // namespace PhysicsKit

// The kit's scene: the Bullet world, its steps, collision groups and ignored pairs, materials, actors made
// and released, and the trigger, contact and joint-break reports after each step.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"
#include "Runtime/Dynamics/PhysicsKit/PhysicsKitWheelsBullet.h"

#include "Runtime/Math/FloatMath.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace PhysicsKit
{
    namespace
    {
        // Counts the default material in slot 0 too, so the highest index CreateMaterial hands out
        // is 65535.
        constexpr size_t kMaxMaterials = 0x10000;

        // Bullet's default collision set-up makes pools for 4096 contact manifolds and 4096 pair algorithms,
        // about 4 MB a world, every byte written when the world is made, and the engine makes two worlds at
        // start-up. A pool that runs out hands out heap blocks instead, so the size is only what is ready before
        // the first contact; a board of a few hundred colliders fits these.
        constexpr int32_t kPooledManifolds = 512;
        constexpr int32_t kPooledPairAlgorithms = 512;

        // Starts from Bullet's defaults and changes the two pool sizes alone. It is a function so
        // that its result can go straight into m_Configuration in the scene's initialiser list,
        // before the dispatcher and the world are built on it.
        btDefaultCollisionConstructionInfo CollisionPools()
        {
            btDefaultCollisionConstructionInfo info;
            info.m_defaultMaxPersistentManifoldPoolSize = kPooledManifolds;
            info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledPairAlgorithms;
            return info;
        }

        /// Bullet asks this for every pair of compound children (every actor is a compound) before it makes their
        /// contacts; a trigger object on a body is a single shape. Each Bullet shape carries its kit shape.
        bool ChildShapesTouch(const btCollisionShape* shape0, const btCollisionShape* shape1)
        {
            // BulletShape stores itself in the user pointer when it is made and again when its
            // size changes. A Bullet shape that replaces another must get the pointer too, or its
            // pairs skip the kit's rules below.
            const auto* a = static_cast<const BulletShape*>(shape0->getUserPointer());
            const auto* b = static_cast<const BulletShape*>(shape1->getUserPointer());
            // A shape with no kit shape behind it has no group or ignore flag to ask about, so
            // Bullet makes its contacts as usual.
            if (a == nullptr || b == nullptr)
                return true;
            // The global hook carries no scene, so it is reached through a shape. Both shapes come
            // from a pair in one world, so either would lead to the same scene.
            return a->GetBulletActor().GetBulletScene().ShapesTouch(*a, *b);
        }

        // The list must already be in ActorPairLess order, as a binary search in an unsorted list
        // misses pairs that are there. A missed pair would be reported as new on each step.
        bool Contains(const PairList& sorted, const ActorPair& key)
        {
            return std::binary_search(sorted.begin(), sorted.end(), key, ActorPairLess());
        }

        // The sort has to come first, because std::unique drops only equal neighbours: Q, P, Q
        // becomes P, Q, Q and then P, Q. The result is also in the order Contains needs.
        void SortUnique(PairList& list)
        {
            std::sort(list.begin(), list.end(), ActorPairLess());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }

        /// Removes every cached pair the filter would refuse now.
        class RefilterPairs final : public btOverlapCallback
        {
        public:
            explicit RefilterPairs(const GroupFilter& filter) : m_Filter(filter) {}
            bool processOverlap(btBroadphasePair& pair) override
            {
                // Returning true tells Bullet to drop the pair from its cache, hence the negation:
                // a pair the filter still allows gives false and stays.
                return !m_Filter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
            }

        private:
            const GroupFilter& m_Filter;
        };
    } // namespace

    // With this callback set, Bullet asks it in place of its own group and mask test whenever two
    // bounds start to overlap. The proxy's client object is the collision object that was added to
    // the world, which lets PairAllowed find the actors.
    bool GroupFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
    {
        return m_Scene.PairAllowed(*static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                   *static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    }

    BulletScene::BulletScene(BulletSDK& sdk)
        : m_SDK(sdk), m_Configuration(CollisionPools()), m_Dispatcher(&m_Configuration),
          m_World(std::make_unique<btDiscreteDynamicsWorld>(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)),
          m_Filter(*this)
    {
        // Bullet keeps these hooks globally; every scene sets the same function.
        gCompoundChildShapePairCallback = &ChildShapesTouch;
        gCompoundCompoundChildShapePairCallback = &ChildShapesTouch;
        // All 32 bits set means that each group starts out touching each group, itself included.
        std::fill(std::begin(m_GroupMasks), std::end(m_GroupMasks), 0xFFFFFFFFu);
        // The pair cache keeps a bare pointer to m_Filter, and the filter refers back to this
        // scene, so a scene must stay at one address for its whole life.
        m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
        m_World->setGravity(btVector3(0.0f, 0.0f, 0.0f));
        // The last argument picks the hook: true runs before the solver's step, false after it.
        // Both calls pass this because each one overwrites the world's user pointer, from which
        // the static hooks find their scene.
        m_World->setInternalTickCallback(&BulletScene::BeforeTick, this, true);
        m_World->setInternalTickCallback(&BulletScene::AfterTick, this, false);
        // Slot 0 holds the default material. CreateMaterial looks for free slots from 1 on and
        // ReleaseMaterial refuses index 0, so this entry is there as long as the scene.
        m_Materials.push_back(std::unique_ptr<Material>(new Material(*this, 0)));
        ApplyParameters();
    }

    BulletScene::~BulletScene()
    {
        // The kit's own joints go while their bodies exist; joints added to the world by others only leave it.
        m_Joints.clear();
        // Runs from the last joint to the first, so that a removal does not disturb the indices
        // still to be visited.
        for (int32_t i = m_World->getNumConstraints() - 1; i >= 0; --i)
            m_World->removeConstraint(m_World->getConstraint(i));
        // Actors go while the scene's other members are still in place: a dying shape goes through
        // its actor to this scene to tell the SDK about its mesh.
        m_Actors.clear();
        // The world points at the dispatcher, broadphase, solver and configuration, which are
        // members here, so it is destroyed before any of them.
        m_World.reset();
    }

    SDK& BulletScene::GetSDK()
    {
        return m_SDK;
    }

    // A shape calls this each time it lets go of a mesh, not only when the last user goes, so
    // mesh.users has to be read to know whether others remain.
    void BulletScene::MeshUnused(CollisionMesh& mesh)
    {
        m_SDK.MeshUnused(mesh);
    }

    void BulletScene::Error(const char* message, int32_t line, ErrorCode code)
    {
        m_SDK.Error(code, message, __FILE__, line);
    }

    void BulletScene::ApplyParameters()
    {
        // The kit keeps the threshold negated; Bullet's is the speed below which nothing bounces.
        const float bounceThreshold = -m_SDK.GetParameter(Parameter::BounceThreshold);
        // A parameter of -2 gives a threshold of 2. A positive parameter would come out negative
        // and is raised to 0.
        m_World->getSolverInfo().m_restitutionVelocityThreshold = std::max(0.0f, bounceThreshold);
        // Off, no body sweeps, whatever its skeleton.
        m_World->getDispatchInfo().m_useContinuous =
            m_SDK.GetParameter(Parameter::ContinuousCollisionDetection) != 0.0f;
    }

    void BulletScene::SetGravity(const Vector3f& gravity)
    {
        // A refused value leaves the old gravity in force. A NaN let through would enter the
        // velocities of the bodies and from there their positions.
        if (!IsFinite(gravity))
        {
            Error("Scene::SetGravity: gravity must be finite", __LINE__);
            return;
        }
        m_World->setGravity(ToBullet(gravity));
    }

    void BulletScene::Simulate(float dt)
    {
        // The finite test is needed beside the sign test, because a NaN compares false with 0 and
        // would pass as not negative.
        if (!IsFinite(dt) || dt < 0.0f)
        {
            Error("Scene::Simulate: the time step must be finite and not negative", __LINE__);
            return;
        }
        m_StepTime = dt;
        // Bodies move after Bullet last updated their bounds.
        m_BoundsDirty = true;
        // No sub-steps: exactly one internal step of dt (a zero step still runs collision detection).
        if (dt > 0.0f)
            m_World->stepSimulation(dt, 0, dt);
        else
        {
            // Bullet calls the tick hooks only from inside stepSimulation, so a zero step makes
            // its reports by calling AfterTick by hand. BeforeTick does not run, so wheels, joints
            // and the solver's iteration count are left alone.
            m_World->performDiscreteCollisionDetection();
            AfterTick(m_World.get(), 0.0f);
        }
    }

    // Runs inside stepSimulation just before Bullet finds contacts and solves. The order matters:
    // the actors prepare first, then the wheels, which work on bodies already prepared, then the
    // joints.
    void BulletScene::BeforeTick(btDynamicsWorld* world, btScalar timeStep)
    {
        BulletScene& scene = *static_cast<BulletScene*>(world->getWorldUserInfo());
        // Bullet's solver runs one iteration count for the whole step: the largest any awake body asks for, so
        // that each body gets at least its own.
        int32_t iterations = 0;
        // Every actor gets its BeforeStep, static and sleeping ones too; only the iteration count
        // below passes over them. Awake bodies asking for 4 and 12 iterations give 12 for the
        // whole step.
        for (const std::unique_ptr<BulletActor>& actor : scene.m_Actors)
        {
            actor->BeforeStep(timeStep);
            if (actor->IsSimulatedBody() && !actor->IsSleeping())
                iterations = std::max(iterations, actor->GetSolverIterationCount());
        }
        // With no awake body the count stays 0 and the solver keeps the number from an earlier
        // step, as a step with 0 iterations would solve nothing.
        if (iterations > 0)
            scene.m_World->getSolverInfo().m_numIterations = iterations;
        if (!scene.m_Wheels.empty())
        {
            // The wheels' rays see every body where this step starts; the bodies move again after them.
            for (const std::unique_ptr<BulletActor>& actor : scene.m_Actors)
                actor->StepWheels(timeStep);
            scene.m_BoundsDirty = true;
        }
        scene.JointsBeforeStep();
    }

    // The order counts. Actors finish their step before a listener is called, contacts are
    // reported before joints are broken, and breaking comes before the joint report so that a
    // joint broken in this step is reported in this step.
    void BulletScene::AfterTick(btDynamicsWorld* world, btScalar timeStep)
    {
        BulletScene& scene = *static_cast<BulletScene*>(world->getWorldUserInfo());
        for (const std::unique_ptr<BulletActor>& actor : scene.m_Actors)
            actor->AfterStep(timeStep);
        scene.ReportContacts(timeStep);
        scene.BreakJoints(timeStep);
        scene.ReportBrokenJoints();
    }

    // The broadphase's yes or no for two whole objects, asked through GroupFilter. It must stay
    // symmetric, as Bullet gives the two in either order, and it is cached: a change to anything
    // it reads needs the pairs found again, as RefreshGroups does.
    bool BulletScene::PairAllowed(const btCollisionObject& objectA, const btCollisionObject& objectB) const
    {
        const BulletActor* a = ActorOf(&objectA);
        const BulletActor* b = ActorOf(&objectB);
        if (a == nullptr || b == nullptr)
            return true;
        // A body's trigger shapes never meet the body itself; static actors never meet each other.
        if (a == b || (!a->IsDynamic() && !b->IsDynamic()))
            return false;
        // The flag on one of the two actors is enough, whatever the other has.
        if (((a->GetActorFlags() | b->GetActorFlags()) & ActorFlag::kDisableCollision) != 0)
            return false;
        const BulletShape* triggerA = TriggerShapeOf(&objectA);
        const BulletShape* triggerB = TriggerShapeOf(&objectB);
        // Covers trigger objects on bodies. A static trigger has no trigger object, so
        // ReportTriggers tests again for it.
        if (triggerA != nullptr && triggerB != nullptr)
            return false;
        // A trigger object is judged by the group of its one shape, so group 3 gives 0x8, while
        // any other object brings the bits of its actor's groups. A pair of compounds let through
        // here may still hold children that must not touch; ChildShapesTouch refuses those one by
        // one.
        const uint32_t bitsA = triggerA != nullptr ? 1u << triggerA->GetGroup() : a->GetGroupBits();
        const uint32_t bitsB = triggerB != nullptr ? 1u << triggerB->GetGroup() : b->GetGroupBits();
        return (CollisionMaskOf(bitsA) & bitsB) != 0;
    }

    // Handles one manifold in which a trigger takes part. The caller has checked that it holds at
    // least one contact, so point 0 can be read below.
    void BulletScene::ReportTriggers(btPersistentManifold& manifold, BulletActor& a, BulletActor& b)
    {
        const btCollisionObject* objectA = manifold.getBody0();
        const btCollisionObject* objectB = manifold.getBody1();
        const BulletShape* triggerA = TriggerShapeOf(objectA);
        const BulletShape* triggerB = TriggerShapeOf(objectB);
        // A static trigger actor is itself the collision object and has no separate trigger
        // object. Its single shape, at index 0, is the trigger.
        if (triggerA == nullptr && a.IsStaticTrigger())
            triggerA = a.GetShapes()[0].get();
        if (triggerB == nullptr && b.IsStaticTrigger())
            triggerB = b.GetShapes()[0].get();
        // Two triggers never report to each other.
        if ((triggerA != nullptr) == (triggerB != nullptr))
            return;
        // One point is enough, since a trigger report carries no positions or forces. The point is
        // only needed for the index of the child shape that was touched.
        const btManifoldPoint& point = manifold.getContactPoint(0);
        const bool firstIsTrigger = triggerA != nullptr;
        const BulletShape* trigger = firstIsTrigger ? triggerA : triggerB;
        const BulletActor& other = firstIsTrigger ? b : a;
        // m_index0 belongs to the manifold's first body and m_index1 to its second, so the index
        // is taken from the side that is not the trigger.
        const BulletShape* otherShape = other.ShapeOfChild(firstIsTrigger ? point.m_index1 : point.m_index0);
        if (otherShape == nullptr)
            return;
        // Built by hand and not with ActorPair::Of, because the order has a meaning here: the
        // trigger is first and the other shape second, and the leave report reads them back that
        // way.
        const ActorPair key{trigger, otherShape};
        // Recorded even when no listener is set. A listener set later therefore gets kOnStay, not
        // kOnEnter, for a pair that was already touching.
        m_TriggerTouchingNow.push_back(key);
        // m_TriggerTouching still holds the step before, so a pair missing from it has just
        // entered.
        if (m_TriggerReport != nullptr && !Contains(m_TriggerTouching, key))
            m_TriggerReport->OnTrigger(trigger->GetUserData(), otherShape->GetUserData(), TriggerFlag::kOnEnter);
        else if (m_TriggerReport != nullptr)
            m_TriggerReport->OnTrigger(trigger->GetUserData(), otherShape->GetUserData(), TriggerFlag::kOnStay);
    }

    // Compares the pairs touching now with those of the step before. Triggers are reported while
    // the manifolds are read, other contacts once they are grouped by actor pair, and pairs that
    // have gone come last. The old lists must stay untouched until the swaps, as began, enter,
    // stay and leave are all read from them.
    void BulletScene::ReportContacts(float dt)
    {
        m_TouchingNow.clear();
        m_TriggerTouchingNow.clear();
        m_PairScratch.clear();
        // Turns impulses into forces. A zero step has no time to divide by, so its forces are
        // reported as 0 and not as infinity.
        const float inverseStep = dt > 0.0f ? 1.0f / dt : 0.0f;
        const int32_t manifoldCount = m_Dispatcher.getNumManifolds();
        for (int32_t i = 0; i < manifoldCount; ++i)
        {
            btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(i);
            // Bullet keeps a manifold for a pair whose bounds overlap even when the shapes do not
            // touch; such a pair counts as not touching.
            if (manifold->getNumContacts() == 0)
                continue;
            BulletActor* a = ActorOf(manifold->getBody0());
            BulletActor* b = ActorOf(manifold->getBody1());
            if (a == nullptr || b == nullptr || a == b)
                continue;
            const bool triggerObject =
                TriggerShapeOf(manifold->getBody0()) != nullptr || TriggerShapeOf(manifold->getBody1()) != nullptr;
            // A manifold with a trigger goes to the trigger report alone, so such a pair never
            // enters m_TouchingNow and gives no contact events.
            if (triggerObject || a->IsStaticTrigger() || b->IsStaticTrigger())
            {
                ReportTriggers(*manifold, *a, *b);
                continue;
            }
            // The key must be the same whichever way round the manifold holds its bodies, or one
            // actor pair would split into two reports. The order of the bodies is looked up again
            // from the manifold when needed.
            m_PairScratch.push_back({ActorPair::Of(a, b), manifold});
        }
        // The manifolds of one actor pair (one per touching shape pair) make one report.
        // Sorted by pair, so that the pairs touching now come out in order too.
        std::sort(m_PairScratch.begin(), m_PairScratch.end(),
                  [](const PairManifold& x, const PairManifold& y) { return ActorPairLess()(x.key, y.key); });
        // Walks runs of equal keys. With keys P, P, Q the first round covers entries 0 and 1 and
        // the second covers entry 2.
        for (size_t begin = 0; begin < m_PairScratch.size();)
        {
            size_t end = begin + 1;
            while (end < m_PairScratch.size() && m_PairScratch[end].key == m_PairScratch[begin].key)
                ++end;
            const ActorPair key = m_PairScratch[begin].key;
            // The report's order of actors is that of the run's first manifold, not of the key.
            // Normals, child indices and shape user data in the later manifolds are matched to
            // this order.
            BulletActor* a = ActorOf(m_PairScratch[begin].manifold->getBody0());
            BulletActor* b = ActorOf(m_PairScratch[begin].manifold->getBody1());
            // Done before any flag is looked at, so that pairs nobody wants reports for are
            // tracked too. Flags turned on in mid-contact then do not produce a false start.
            m_TouchingNow.push_back(key);
            const bool began = !Contains(m_Touching, key);
            const uint32_t wanted = m_ActorGroupFlags[a->GetActorGroup()][b->GetActorGroup()];
            uint32_t events = wanted & ContactFlag::kOnTouch;
            // If both flags are wanted, the first step of a contact carries kOnStartTouch and
            // kOnTouch together, and the following ones kOnTouch alone.
            if (began)
                events |= wanted & ContactFlag::kOnStartTouch;
            // Points and forces are gathered only for a pair that will be reported, which spares
            // the others the inner loops.
            if (events != 0 && m_ContactReport != nullptr)
            {
                ContactPair pair;
                pair.actors[0] = a;
                pair.actors[1] = b;
                pair.events = events;
                // One buffer serves all pairs, cleared for each, so that its memory is kept from
                // report to report.
                m_PointScratch.clear();
                btVector3 normalForce(0.0f, 0.0f, 0.0f);
                btVector3 frictionForce(0.0f, 0.0f, 0.0f);
                for (size_t m = begin; m < end; ++m)
                {
                    const btPersistentManifold& manifold = *m_PairScratch[m].manifold;
                    // Points of a manifold whose bodies come the other way round are turned to this pair.
                    const bool swapped = ActorOf(manifold.getBody0()) != a;
                    for (int32_t p = 0; p < manifold.getNumContacts(); ++p)
                    {
                        const btManifoldPoint& point = manifold.getContactPoint(p);
                        // Bullet's normal points from the manifold's second body towards its
                        // first. Negating it for a swapped manifold makes all normals of the
                        // report point towards actors[0], so the sums do not cancel.
                        const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                        // An impulse of 2 in a step of 0.02 adds a force of 2 * 50 = 100 along the
                        // normal.
                        normalForce += normal * (point.getAppliedImpulse() * inverseStep);
                        frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                          point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                         inverseStep;
                        ContactPoint contact{FromBullet(point.getPositionWorldOnB()), FromBullet(normal),
                                             point.getAppliedImpulse()};
                        // The child indices follow the manifold's order, so for a swapped manifold
                        // actor a's child is in m_index1.
                        const BulletShape* first = a->ShapeOfChild(swapped ? point.m_index1 : point.m_index0);
                        const BulletShape* second = b->ShapeOfChild(swapped ? point.m_index0 : point.m_index1);
                        // A child index that leads to no kit shape leaves a null user data and
                        // keeps the point in the report.
                        contact.shapeUserData[0] = first != nullptr ? first->GetUserData() : nullptr;
                        contact.shapeUserData[1] = second != nullptr ? second->GetUserData() : nullptr;
                        m_PointScratch.push_back(contact);
                    }
                }
                pair.sumNormalForce = FromBullet(normalForce);
                pair.sumFrictionForce = FromBullet(frictionForce);
                // Points into the shared scratch buffer, which the next pair overwrites. A
                // listener must copy what it wants to keep after the call returns.
                pair.points = m_PointScratch.data();
                pair.pointCount = static_cast<int32_t>(m_PointScratch.size());
                m_ContactReport->OnContactNotify(pair);
            }
            begin = end;
        }

        // Looks for pairs of the step before that are missing now. The actors behind the keys
        // still exist, because ReleaseActor takes an actor's pairs out of m_Touching.
        for (const ActorPair& key : m_Touching)
        {
            if (Contains(m_TouchingNow, key))
                continue;
            BulletActor* a = const_cast<BulletActor*>(static_cast<const BulletActor*>(key.first));
            BulletActor* b = const_cast<BulletActor*>(static_cast<const BulletActor*>(key.second));
            const uint32_t wanted = m_ActorGroupFlags[a->GetActorGroup()][b->GetActorGroup()];
            if ((wanted & ContactFlag::kOnEndTouch) == 0 || m_ContactReport == nullptr)
                continue;
            // An ended contact has no manifold left to read, so only the actors and the event are
            // filled in, with the actors in key order.
            ContactPair pair;
            pair.actors[0] = a;
            pair.actors[1] = b;
            pair.events = ContactFlag::kOnEndTouch;
            m_ContactReport->OnContactNotify(pair);
        }
        // The new list was filled from sorted runs, so it is ready for Contains on the next step
        // without another sort. The old list's memory is used again for the next m_TouchingNow.
        m_Touching.swap(m_TouchingNow);

        // Several manifolds can name the same trigger and shape. The list has to be sorted and
        // unique before the search below and before it becomes the next step's list.
        SortUnique(m_TriggerTouchingNow);
        // Pairs with a destroyed shape were removed by ForgetShape, so the shapes read here are
        // alive and a destroyed one gives no kOnLeave.
        for (const ActorPair& key : m_TriggerTouching)
        {
            if (Contains(m_TriggerTouchingNow, key) || m_TriggerReport == nullptr)
                continue;
            m_TriggerReport->OnTrigger(static_cast<const BulletShape*>(key.first)->GetUserData(),
                                       static_cast<const BulletShape*>(key.second)->GetUserData(),
                                       TriggerFlag::kOnLeave);
        }
        // Happens with or without a listener, so the record of what touches stays current.
        m_TriggerTouching.swap(m_TriggerTouchingNow);
    }

    // Covers all joints in the world, those added by others too. A broken joint is one that is
    // disabled but still in the world, and m_BrokenReported makes sure it is reported once and not
    // after each step.
    void BulletScene::ReportBrokenJoints()
    {
        for (int32_t i = 0; i < m_World->getNumConstraints(); ++i)
        {
            btTypedConstraint* joint = m_World->getConstraint(i);
            // An enabled joint may sit where a broken one was released; forget that one.
            if (joint->isEnabled())
            {
                m_BrokenReported.erase(joint);
                continue;
            }
            // The insert fails for a joint reported before. It comes before the listener test, so
            // a joint that broke while none was set is not reported later.
            if (!m_BrokenReported.insert(joint).second)
                continue;
            if (m_JointBreakReport != nullptr)
                m_JointBreakReport->OnJointBreak(joint->getBreakingImpulseThreshold(), joint->getUserConstraintPtr());
        }
    }

    void BulletScene::SetGroupCollisionFlag(int32_t group1, int32_t group2, bool collide)
    {
        if (group1 < 0 || group1 >= kGroupCount || group2 < 0 || group2 >= kGroupCount)
        {
            Error("Scene::SetGroupCollisionFlag: groups must be between 0 and 31", __LINE__);
            return;
        }
        // The two masks always change together, so comparing the one of group1 is enough to see
        // whether anything changed.
        const uint32_t before = m_GroupMasks[group1];
        if (collide)
        {
            // Both directions are set to keep the table symmetric. For groups 2 and 5, mask 2
            // gains 0x20 and mask 5 gains 0x4; a group paired with itself sets the same bit twice.
            m_GroupMasks[group1] |= 1u << group2;
            m_GroupMasks[group2] |= 1u << group1;
        }
        else
        {
            m_GroupMasks[group1] &= ~(1u << group2);
            m_GroupMasks[group2] &= ~(1u << group1);
        }
        if (before == m_GroupMasks[group1])
            return;
        // Pairs now refused go; the rest are found again, and a body's shapes that stopped (or started)
        // touching another actor's get their contacts made afresh.
        RefilterPairs refilter(m_Filter);
        // Must come after the masks have changed, since the filter reads them.
        m_World->getPairCache()->processAllOverlappingPairs(&refilter, &m_Dispatcher);
        RefreshGroups(group1, group2);
    }

    // Groups out of range give false and no error, unlike the setter.
    bool BulletScene::GetGroupCollisionFlag(int32_t group1, int32_t group2) const
    {
        if (group1 < 0 || group1 >= kGroupCount || group2 < 0 || group2 >= kGroupCount)
            return false;
        return (m_GroupMasks[group1] & (1u << group2)) != 0;
    }

    // Refreshing a proxy drops it with its pairs and makes it again, so the filter is asked anew
    // for everything it overlaps. Objects without either group are skipped, as the changed bits
    // cannot alter their answer.
    void BulletScene::RefreshGroups(int32_t group1, int32_t group2)
    {
        // Groups 1 and 4 give 0x12; the same group twice gives one bit.
        const uint32_t bits = (1u << group1) | (1u << group2);
        for (const std::unique_ptr<BulletActor>& actor : m_Actors)
        {
            if ((actor->GetGroupBits() & bits) != 0)
                m_World->refreshBroadphaseProxy(&actor->GetObject());
            // A trigger object has a broadphase proxy of its own, so refreshing the actor's object
            // does not reach it.
            for (const std::unique_ptr<BulletShape>& shape : actor->GetShapes())
                if (shape->GetTriggerObject() != nullptr && (bits & (1u << shape->GetGroup())) != 0)
                    m_World->refreshBroadphaseProxy(shape->GetTriggerObject());
        }
    }

    void BulletScene::SetShapePairIgnored(Shape& a, Shape& b, bool ignore)
    {
        // A wheel touches nothing by contact: there is no pair to ignore.
        if (a.GetType() == ShapeType::Wheel || b.GetType() == ShapeType::Wheel)
            return;
        // The key is the same for (a, b) and (b, a), so a pair ignored one way can be restored the
        // other way.
        const ActorPair key = ActorPair::Of(&a, &b);
        // Insert reports true only for a new pair and erase returns how many it removed, so
        // setting the state a pair already has does no broadphase work.
        const bool changed = ignore ? m_IgnoredPairs.insert(key).second : m_IgnoredPairs.erase(key) != 0;
        if (!changed)
            return;
        // The two objects' pairs are found again, so their shapes' contacts follow the flag from the next step.
        m_World->refreshBroadphaseProxy(&static_cast<BulletShape&>(a).GetCollisionObject());
        m_World->refreshBroadphaseProxy(&static_cast<BulletShape&>(b).GetCollisionObject());
    }

    void BulletScene::SetActorGroupPairFlags(int32_t group1, int32_t group2, uint32_t flags)
    {
        if (group1 < 0 || group1 >= kActorGroupCount || group2 < 0 || group2 >= kActorGroupCount)
        {
            Error("Scene::SetActorGroupPairFlags: actor groups must be between 0 and 2", __LINE__);
            return;
        }
        // Stored both ways, so that ReportContacts finds the same flags whichever actor comes
        // first.
        m_ActorGroupFlags[group1][group2] = flags;
        m_ActorGroupFlags[group2][group1] = flags;
    }

    uint32_t BulletScene::GetActorGroupPairFlags(int32_t group1, int32_t group2) const
    {
        // Out of range gives 0, which reads as no reports wanted.
        if (group1 < 0 || group1 >= kActorGroupCount || group2 < 0 || group2 >= kActorGroupCount)
            return 0;
        return m_ActorGroupFlags[group1][group2];
    }

    Material* BulletScene::CreateMaterial(const MaterialDesc& desc)
    {
        if (!desc.IsValid())
        {
            Error("Scene::CreateMaterial: the material description is invalid", __LINE__);
            return nullptr;
        }
        size_t index = 1;
        // Finds the lowest free slot above 0. With slots 0, 1 and 3 in use and 2 released, the new
        // material gets index 2; with no gap the index equals the size and a slot is added.
        while (index < m_Materials.size() && m_Materials[index] != nullptr)
            ++index;
        if (index >= kMaxMaterials)
        {
            m_SDK.Error(ErrorCode::OutOfMemory, "Scene::CreateMaterial: too many materials", __FILE__, __LINE__);
            return nullptr;
        }
        if (index == m_Materials.size())
            m_Materials.emplace_back();
        m_Materials[index].reset(new Material(*this, static_cast<MaterialIndex>(index)));
        m_Materials[index]->LoadFromDesc(desc);
        return m_Materials[index].get();
    }

    // The slot is emptied but not removed from the vector, because the other materials' indices
    // are their positions in it. The next CreateMaterial may hand the freed index out again.
    void BulletScene::ReleaseMaterial(Material& material)
    {
        // The index alone is not proof: a material of another scene can have the same one, so the
        // slot must also hold this very object.
        const MaterialIndex index = material.GetIndex();
        // The default material lives as long as the scene.
        if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
            return;
        m_Materials[index].reset();
    }

    // Counts the default material too and skips the emptied slots, so the result can be lower than
    // the highest index in use.
    int32_t BulletScene::GetMaterialCount() const
    {
        return static_cast<int32_t>(std::count_if(m_Materials.begin(), m_Materials.end(),
                                                  [](const std::unique_ptr<Material>& m) { return m != nullptr; }));
    }

    // A body must go in through addRigidBody, which also puts it among the bodies Bullet moves and
    // gives it the world's gravity. A plain collision object only takes part in collision.
    void BulletScene::AddObject(btCollisionObject& object, bool body)
    {
        if (body)
            m_World->addRigidBody(btRigidBody::upcast(&object));
        else
            m_World->addCollisionObject(&object);
    }

    // The body argument must be the one given to AddObject for the same object.
    void BulletScene::RemoveObject(btCollisionObject& object, bool body)
    {
        if (body)
            m_World->removeRigidBody(btRigidBody::upcast(&object));
        else
            m_World->removeCollisionObject(&object);
    }

    Actor* BulletScene::CreateActor(const ActorDesc& desc)
    {
        if (!desc.IsValid())
        {
            Error("Scene::CreateActor: the actor description is invalid", __LINE__);
            return nullptr;
        }
        ShapeDesc shape;
        shape.type = desc.shape;
        shape.dimensions = desc.dimensions;
        // The actor description gives half the height and the shape description the whole: 0.5
        // becomes 1.0.
        if (desc.shape == ShapeType::Capsule)
            shape.dimensions.y = 2.0f * desc.dimensions.y;
        shape.group = desc.group;
        shape.material = desc.material;
        shape.flags = desc.trigger ? ShapeFlag::kTrigger : 0;
        shape.userData = desc.shapeUserData;
        Pose pose;
        pose.position = desc.position;
        pose.rotation = Quaternionf(desc.rotation[0], desc.rotation[1], desc.rotation[2], desc.rotation[3]);
        // No mass makes a static actor. Otherwise the body is made first, then its shape, and the
        // mass last.
        if (desc.mass <= 0.0f)
        {
            Actor* actor = CreateStaticActor(shape, pose);
            if (actor != nullptr)
                actor->SetActorGroup(desc.actorGroup);
            return actor;
        }
        BodyDesc body;
        body.pose = pose;
        body.mass = desc.mass;
        body.actorGroup = desc.actorGroup;
        body.userData = desc.actorUserData;
        Actor* actor = CreateBody(body);
        if (actor == nullptr)
            return nullptr;
        actor->CreateShape(shape);
        // Has to follow CreateShape, as it works from the shapes the actor has by then.
        actor->UpdateMassFromShapes(0.0f, desc.mass);
        return actor;
    }

    Actor* BulletScene::CreateBody(const BodyDesc& desc)
    {
        if (ActorsFailForTesting())
        {
            m_SDK.Error(ErrorCode::OutOfMemory, "Scene::CreateBody: no more actors", __FILE__, __LINE__);
            return nullptr;
        }
        if (!desc.IsValid())
        {
            Error("Scene::CreateBody: the body description is invalid", __LINE__);
            return nullptr;
        }
        // The body starts without a motion state or a collision shape, so its place has to be set
        // by hand below.
        auto actorObject = std::make_unique<btRigidBody>(
            btRigidBody::btRigidBodyConstructionInfo(desc.mass, nullptr, nullptr, ToBullet(desc.inertia)));
        // Taken before the unique_ptr is moved into the actor, which owns the body from then on.
        btRigidBody& body = *actorObject;
        m_Actors.push_back(std::make_unique<BulletActor>(*this, std::move(actorObject), desc.userData));
        BulletActor& actor = *m_Actors.back();
        // Bullet places a body by its centre of mass, so the mass frame is applied on top of the
        // actor's pose. Without rotation, a pose at height 5 and a mass frame at height 1 put the
        // body at height 6.
        body.setWorldTransform(ToBullet(desc.pose) * ToBullet(desc.massFrame));
        // A negative threshold asks for the SDK's default. The defaults are stored squared and
        // Bullet takes plain speeds, hence the root: 0.0225 becomes 0.15.
        body.setSleepingThresholds(desc.sleepLinearVelocity >= 0.0f
                                       ? desc.sleepLinearVelocity
                                       : std::sqrt(m_SDK.GetParameter(Parameter::DefaultSleepLinearVelocitySquared)),
                                   desc.sleepAngularVelocity >= 0.0f
                                       ? desc.sleepAngularVelocity
                                       : std::sqrt(m_SDK.GetParameter(Parameter::DefaultSleepAngularVelocitySquared)));
        AddObject(body, true);
        ++m_DynamicActorCount;
        actor.SetMassFrame(desc.massFrame);
        actor.SetMass(desc.mass);
        actor.SetInertia(desc.inertia);
        actor.SetLinearDamping(desc.linearDamping);
        actor.SetAngularDamping(desc.angularDamping);
        actor.SetMaxAngularVelocity(desc.maxAngularVelocity);
        actor.SetSolverIterationCount(desc.solverIterationCount);
        actor.SetActorGroup(desc.actorGroup);
        // Goes through the single bits 1, 2, 4 and so on up to kKinematic, and passes the cleared
        // ones too, so each flag ends as the description has it.
        for (uint32_t bit = 1; bit <= BodyFlag::kKinematic; bit <<= 1)
            actor.SetBodyFlag(bit, (desc.bodyFlags & bit) != 0);
        // These two are the only actor flags taken from the description; other bits set in it have
        // no effect here.
        actor.SetActorFlag(ActorFlag::kDisableCollision, (desc.actorFlags & ActorFlag::kDisableCollision) != 0);
        actor.SetActorFlag(ActorFlag::kForceConeFriction, (desc.actorFlags & ActorFlag::kForceConeFriction) != 0);
        // Velocities come last, after the mass, the flags and the limit on angular speed have been
        // set.
        actor.SetLinearVelocity(desc.linearVelocity);
        actor.SetAngularVelocity(desc.angularVelocity);
        return &actor;
    }

    Actor* BulletScene::CreateStaticActor(const ShapeDesc& shape, const Pose& pose)
    {
        if (ActorsFailForTesting())
        {
            m_SDK.Error(ErrorCode::OutOfMemory, "Scene::CreateStaticActor: no more actors", __FILE__, __LINE__);
            return nullptr;
        }
        // A wheel pushes a body: it has nothing to do on a static actor.
        if (!shape.IsValid() || !pose.IsFinite() || shape.type == ShapeType::Wheel)
        {
            Error("Scene::CreateStaticActor: the shape description is invalid", __LINE__);
            return nullptr;
        }
        auto object = std::make_unique<btCollisionObject>();
        object->setWorldTransform(ToBullet(pose));
        // Added to the flags the object already has, so that Bullet's own defaults are kept.
        object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
        m_Actors.push_back(std::make_unique<BulletActor>(*this, std::move(object), nullptr));
        BulletActor& actor = *m_Actors.back();
        AddObject(actor.GetObject(), false);
        actor.CreateShape(shape);
        return &actor;
    }

    // Clears the places where the scene holds a shape by its bare address. An entry left behind
    // would be read after the shape is gone, or would pass to a new shape made at the same
    // address.
    void BulletScene::ForgetShape(const BulletShape& shape)
    {
        for (BulletWheelShape* wheel : m_Wheels)
            wheel->ForgetGround(shape);
        // Removal keeps the order of the rest, so the list still suits the binary search in
        // Contains.
        std::erase_if(m_TriggerTouching,
                      [&shape](const ActorPair& pair) { return pair.first == &shape || pair.second == &shape; });
        // Erasing invalidates the iterator, so the loop goes on from the one erase returns.
        for (auto i = m_IgnoredPairs.begin(); i != m_IgnoredPairs.end();)
            i = i->first == &shape || i->second == &shape ? m_IgnoredPairs.erase(i) : std::next(i);
    }

    void BulletScene::ReleaseActor(Actor& actor)
    {
        auto found = std::find_if(m_Actors.begin(), m_Actors.end(),
                                  [&actor](const std::unique_ptr<BulletActor>& a) { return a.get() == &actor; });
        // An actor that is not in this scene is left alone, and neither the count nor the joints
        // are touched.
        if (found == m_Actors.end())
            return;
        // Has to be asked before the erase below, which destroys the actor.
        if (actor.IsDynamic())
            --m_DynamicActorCount;
        UnbindJointsOf(actor);
        // A released actor reports nothing more.
        std::erase_if(m_Touching,
                      [&actor](const ActorPair& pair) { return pair.first == &actor || pair.second == &actor; });
        // The caller's reference is dead after this line, so nothing that needs the actor can come
        // later.
        m_Actors.erase(found);
    }
} // namespace PhysicsKit

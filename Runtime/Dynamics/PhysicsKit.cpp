#include "Runtime/Dynamics/PhysicsKitInternal.h"

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/StringFormat.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PhysicsKit
{
    namespace
    {
        bool s_SDKFailsForTesting = false;
        bool s_CookingFailsForTesting = false;
        bool s_CookingOpen = false;

        constexpr int32_t kGroupCount = 32;
        constexpr int32_t kActorGroupCount = 3;
        constexpr size_t kMaxMaterials = 0x10000;

        bool IsKnownParameter(int32_t parameter)
        {
            switch (static_cast<Parameter>(parameter))
            {
                case Parameter::SkinWidth:
                case Parameter::DefaultSleepLinearVelocitySquared:
                case Parameter::DefaultSleepAngularVelocitySquared:
                case Parameter::BounceThreshold:
                case Parameter::MaxAngularVelocity:
                case Parameter::ContinuousCollisionDetection:
                case Parameter::ContinuousCollisionEpsilon:
                case Parameter::AdaptiveForce:
                    return true;
            }
            return false;
        }

        bool IsKnownCombineMode(CombineMode mode)
        {
            return static_cast<uint32_t>(mode) <= static_cast<uint32_t>(CombineMode::Max);
        }

        btVector3 ToBullet(const Vector3f& v)
        {
            return btVector3(v.x, v.y, v.z);
        }

        Vector3f FromBullet(const btVector3& v)
        {
            return Vector3f(v.x(), v.y(), v.z());
        }

        /// An unordered pair of actors as one key.
        struct ActorPair
        {
            const Actor* first;
            const Actor* second;
            static ActorPair Of(const Actor* a, const Actor* b) { return a < b ? ActorPair{a, b} : ActorPair{b, a}; }
            bool operator==(const ActorPair& other) const { return first == other.first && second == other.second; }
        };

        struct ActorPairHash
        {
            size_t operator()(const ActorPair& pair) const
            {
                const size_t a = reinterpret_cast<uintptr_t>(pair.first);
                const size_t b = reinterpret_cast<uintptr_t>(pair.second);
                return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
            }
        };

        class BulletSDK;
        class BulletScene;

        class BulletActor final : public Actor
        {
        public:
            BulletActor(BulletScene& scene, const ActorDesc& desc, std::unique_ptr<btCollisionShape> shape,
                        std::unique_ptr<btCollisionObject> object)
                : m_Scene(scene), m_Shape(std::move(shape)), m_Object(std::move(object)), m_Group(desc.group),
                  m_ActorGroup(desc.actorGroup), m_Material(desc.material), m_Trigger(desc.trigger),
                  m_UserData(desc.actorUserData), m_ShapeUserData(desc.shapeUserData)
            {
                m_Object->setUserPointer(this);
            }

            bool IsDynamic() const override { return btRigidBody::upcast(m_Object.get()) != nullptr; }
            void* GetUserData() const override { return m_UserData; }
            void* GetShapeUserData() const override { return m_ShapeUserData; }
            uint16_t GetGroup() const override { return m_Group; }
            MaterialIndex GetMaterial() const override { return m_Material; }
            void SetMaterial(MaterialIndex material) override { m_Material = material; }
            Vector3f GetLinearVelocity() const override
            {
                const btRigidBody* body = btRigidBody::upcast(m_Object.get());
                return body != nullptr ? FromBullet(body->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
            }

            BulletScene& GetScene() const { return m_Scene; }
            btCollisionObject& GetObject() const { return *m_Object; }
            uint16_t GetActorGroup() const { return m_ActorGroup; }
            bool IsTrigger() const { return m_Trigger; }

        private:
            BulletScene& m_Scene;
            std::unique_ptr<btCollisionShape> m_Shape;
            std::unique_ptr<btCollisionObject> m_Object;
            uint16_t m_Group;
            uint16_t m_ActorGroup;
            MaterialIndex m_Material;
            bool m_Trigger;
            void* m_UserData;
            void* m_ShapeUserData;
        };

        BulletActor* ActorOf(const btCollisionObject* object)
        {
            return object != nullptr ? static_cast<BulletActor*>(object->getUserPointer()) : nullptr;
        }

        /// Group pairs and ignored shape pairs decide which actors meet in the broad phase.
        class GroupFilter final : public btOverlapFilterCallback
        {
        public:
            explicit GroupFilter(const BulletScene& scene) : m_Scene(scene) {}
            bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;

        private:
            const BulletScene& m_Scene;
        };

        /// Removes every cached pair the filter would refuse now.
        class RefilterPairs final : public btOverlapCallback
        {
        public:
            explicit RefilterPairs(const GroupFilter& filter) : m_Filter(filter) {}
            bool processOverlap(btBroadphasePair& pair) override
            {
                return !m_Filter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
            }

        private:
            const GroupFilter& m_Filter;
        };

        class BulletScene final : public Scene
        {
        public:
            explicit BulletScene(BulletSDK& sdk);
            ~BulletScene() override;

            void SetGravity(const Vector3f& gravity) override;
            Vector3f GetGravity() const override { return FromBullet(m_World->getGravity()); }
            void Simulate(float dt) override;

            void SetGroupCollisionFlag(int32_t group1, int32_t group2, bool collide) override;
            bool GetGroupCollisionFlag(int32_t group1, int32_t group2) const override;
            void SetShapePairIgnored(Actor& a, Actor& b, bool ignore) override;
            bool IsShapePairIgnored(const Actor& a, const Actor& b) const override
            {
                return m_IgnoredPairs.count(ActorPair::Of(&a, &b)) != 0;
            }
            void SetActorGroupPairFlags(int32_t group1, int32_t group2, uint32_t flags) override;
            uint32_t GetActorGroupPairFlags(int32_t group1, int32_t group2) const override;

            Material* CreateMaterial(const MaterialDesc& desc) override;
            void ReleaseMaterial(Material& material) override;
            Material& GetMaterialFromIndex(MaterialIndex index) override
            {
                return index < m_Materials.size() && m_Materials[index] != nullptr ? *m_Materials[index]
                                                                                   : *m_Materials[0];
            }
            int32_t GetMaterialCount() const override;

            Actor* CreateActor(const ActorDesc& desc) override;
            void ReleaseActor(Actor& actor) override;
            int32_t GetActorCount() const override { return m_DynamicActorCount; }
            int32_t GetStaticShapeCount() const override
            {
                return static_cast<int32_t>(m_Actors.size()) - m_DynamicActorCount;
            }
            int32_t GetJointCount() const override { return m_World->getNumConstraints(); }
            int32_t GetPairCount() override;

            void SetTriggerReport(TriggerReport* report) override { m_TriggerReport = report; }
            TriggerReport* GetTriggerReport() const override { return m_TriggerReport; }
            void SetContactReport(ContactReport* report) override { m_ContactReport = report; }
            ContactReport* GetContactReport() const override { return m_ContactReport; }
            void SetJointBreakReport(JointBreakReport* report) override { m_JointBreakReport = report; }
            JointBreakReport* GetJointBreakReport() const override { return m_JointBreakReport; }

            SDK& GetSDK() override;

            /// Static actors never meet each other; the rest by group and ignore flags.
            bool PairAllowed(const BulletActor& a, const BulletActor& b) const
            {
                return (a.IsDynamic() || b.IsDynamic()) && (m_GroupMasks[a.GetGroup()] & (1u << b.GetGroup())) != 0 &&
                       m_IgnoredPairs.count(ActorPair::Of(&a, &b)) == 0;
            }
            void ApplyParameters();
            btDiscreteDynamicsWorld& GetWorld() { return *m_World; }
            const Material& MaterialOf(const BulletActor& actor) { return GetMaterialFromIndex(actor.GetMaterial()); }
            void Error(const char* message, int32_t line);

        private:
            static void AfterTick(btDynamicsWorld* world, btScalar timeStep);
            void ReportContacts(float dt);
            void ReportBrokenJoints();
            /// Puts the actors of the groups back into the broad phase so that pairs refused before are found.
            void RefreshGroups(int32_t group1, int32_t group2);

            BulletSDK& m_SDK;
            btDefaultCollisionConfiguration m_Configuration;
            btCollisionDispatcher m_Dispatcher;
            btDbvtBroadphase m_Broadphase;
            btSequentialImpulseConstraintSolver m_Solver;
            std::unique_ptr<btDiscreteDynamicsWorld> m_World;
            GroupFilter m_Filter;

            uint32_t m_GroupMasks[kGroupCount];
            uint32_t m_ActorGroupFlags[kActorGroupCount][kActorGroupCount] = {};
            std::unordered_set<ActorPair, ActorPairHash> m_IgnoredPairs;

            std::vector<std::unique_ptr<Material>> m_Materials;
            std::vector<std::unique_ptr<BulletActor>> m_Actors;
            int32_t m_DynamicActorCount = 0;

            TriggerReport* m_TriggerReport = nullptr;
            ContactReport* m_ContactReport = nullptr;
            JointBreakReport* m_JointBreakReport = nullptr;
            /// Pairs touching after the previous step, for the start and end reports.
            std::unordered_set<ActorPair, ActorPairHash> m_Touching;
            std::unordered_set<ActorPair, ActorPairHash> m_TouchingNow;
            std::unordered_set<const btTypedConstraint*> m_BrokenReported;
            std::vector<ContactPoint> m_PointScratch;
            float m_StepTime = 0.0f;
        };

        bool GroupFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
        {
            const BulletActor* a = ActorOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
            const BulletActor* b = ActorOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
            if (a == nullptr || b == nullptr)
                return true;
            return m_Scene.PairAllowed(*a, *b);
        }

        // Friction and restitution of each new contact point from the two actors' materials.
        bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                              const btCollisionObjectWrapper* wrapper1, int, int)
        {
            BulletActor* a = ActorOf(wrapper0->getCollisionObject());
            BulletActor* b = ActorOf(wrapper1->getCollisionObject());
            if (a == nullptr || b == nullptr || &a->GetScene() != &b->GetScene())
                return true;
            const MaterialDesc& ma = a->GetScene().MaterialOf(*a).GetDesc();
            const MaterialDesc& mb = b->GetScene().MaterialOf(*b).GetDesc();
            const CombineMode frictionMode = std::max(ma.frictionCombineMode, mb.frictionCombineMode);
            const CombineMode restitutionMode = std::max(ma.restitutionCombineMode, mb.restitutionCombineMode);
            const bool frictionless = ((ma.flags | mb.flags) & MaterialFlag::kDisableFriction) != 0;
            point.m_combinedFriction =
                frictionless ? 0.0f : Combine(frictionMode, ma.dynamicFriction, mb.dynamicFriction);
            point.m_combinedRestitution = Combine(restitutionMode, ma.restitution, mb.restitution);
            return true;
        }

        class BulletSDK final : public SDK
        {
        public:
            explicit BulletSDK(OutputStream& output) : m_Output(output)
            {
                // The kit's defaults.
                std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
                m_Parameters[static_cast<int32_t>(Parameter::SkinWidth)] = 0.025f;
                m_Parameters[static_cast<int32_t>(Parameter::DefaultSleepLinearVelocitySquared)] = 0.15f * 0.15f;
                m_Parameters[static_cast<int32_t>(Parameter::DefaultSleepAngularVelocitySquared)] = 0.14f * 0.14f;
                m_Parameters[static_cast<int32_t>(Parameter::BounceThreshold)] = -2.0f;
                m_Parameters[static_cast<int32_t>(Parameter::MaxAngularVelocity)] = 7.0f;
                m_Parameters[static_cast<int32_t>(Parameter::ContinuousCollisionEpsilon)] = 0.01f;
                m_Parameters[static_cast<int32_t>(Parameter::AdaptiveForce)] = 1.0f;
                gContactAddedCallback = CombineMaterials;
            }
            ~BulletSDK() override
            {
                while (!m_Scenes.empty())
                    ReleaseScene(*m_Scenes.back());
                gContactAddedCallback = nullptr;
            }

            void SetParameter(Parameter parameter, float value) override
            {
                const int32_t index = static_cast<int32_t>(parameter);
                if (!IsKnownParameter(index))
                {
                    Error(ErrorCode::InvalidParameter, FormatString("unknown SDK parameter %d", index).c_str(),
                          __FILE__, __LINE__);
                    return;
                }
                if (!IsFinite(value))
                {
                    Error(ErrorCode::InvalidParameter,
                          FormatString("SDK parameter %d must be a finite number", index).c_str(), __FILE__, __LINE__);
                    return;
                }
                m_Parameters[index] = value;
                for (BulletScene* scene : m_Scenes)
                    scene->ApplyParameters();
            }
            float GetParameter(Parameter parameter) const override
            {
                const int32_t index = static_cast<int32_t>(parameter);
                return IsKnownParameter(index) ? m_Parameters[index] : 0.0f;
            }

            Scene* CreateScene() override
            {
                m_Scenes.push_back(new BulletScene(*this));
                return m_Scenes.back();
            }
            void ReleaseScene(Scene& scene) override
            {
                auto found = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
                if (found == m_Scenes.end())
                    return;
                m_Scenes.erase(found);
                delete static_cast<BulletScene*>(&scene);
            }

            OutputStream& GetOutputStream() override { return m_Output; }

        private:
            OutputStream& m_Output;
            float m_Parameters[kParameterCount];
            std::vector<BulletScene*> m_Scenes;
        };

        // [SECTION] BulletScene

        BulletScene::BulletScene(BulletSDK& sdk)
            : m_SDK(sdk), m_Dispatcher(&m_Configuration),
              m_World(
                  std::make_unique<btDiscreteDynamicsWorld>(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)),
              m_Filter(*this)
        {
            std::fill(std::begin(m_GroupMasks), std::end(m_GroupMasks), 0xFFFFFFFFu);
            m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
            m_World->setGravity(btVector3(0.0f, 0.0f, 0.0f));
            m_World->setInternalTickCallback(&BulletScene::AfterTick, this, false);
            m_Materials.push_back(std::unique_ptr<Material>(new Material(*this, 0)));
            ApplyParameters();
        }

        BulletScene::~BulletScene()
        {
            // Joints belong to their creators; they only leave the world here.
            for (int32_t i = m_World->getNumConstraints() - 1; i >= 0; --i)
                m_World->removeConstraint(m_World->getConstraint(i));
            for (const std::unique_ptr<BulletActor>& actor : m_Actors)
                m_World->removeCollisionObject(&actor->GetObject());
            m_Actors.clear();
            m_World.reset();
        }

        SDK& BulletScene::GetSDK()
        {
            return m_SDK;
        }

        void BulletScene::Error(const char* message, int32_t line)
        {
            m_SDK.Error(ErrorCode::InvalidParameter, message, __FILE__, line);
        }

        void BulletScene::ApplyParameters()
        {
            // The kit keeps the threshold negated; Bullet's is the speed below which nothing bounces.
            const float bounceThreshold = -m_SDK.GetParameter(Parameter::BounceThreshold);
            m_World->getSolverInfo().m_restitutionVelocityThreshold = std::max(0.0f, bounceThreshold);
        }

        void BulletScene::SetGravity(const Vector3f& gravity)
        {
            if (!IsFinite(gravity))
            {
                Error("Scene::SetGravity: gravity must be finite", __LINE__);
                return;
            }
            m_World->setGravity(ToBullet(gravity));
        }

        void BulletScene::Simulate(float dt)
        {
            if (!IsFinite(dt) || dt < 0.0f)
            {
                Error("Scene::Simulate: the time step must be finite and not negative", __LINE__);
                return;
            }
            m_StepTime = dt;
            // No sub-steps: exactly one internal step of dt (a zero step still runs collision detection).
            if (dt > 0.0f)
                m_World->stepSimulation(dt, 0, dt);
            else
            {
                m_World->performDiscreteCollisionDetection();
                AfterTick(m_World.get(), 0.0f);
            }
        }

        void BulletScene::AfterTick(btDynamicsWorld* world, btScalar timeStep)
        {
            BulletScene& scene = *static_cast<BulletScene*>(world->getWorldUserInfo());
            scene.ReportContacts(timeStep);
            scene.ReportBrokenJoints();
        }

        void BulletScene::ReportContacts(float dt)
        {
            m_TouchingNow.clear();
            const float inverseStep = dt > 0.0f ? 1.0f / dt : 0.0f;
            const int32_t manifoldCount = m_Dispatcher.getNumManifolds();
            for (int32_t i = 0; i < manifoldCount; ++i)
            {
                btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(i);
                if (manifold->getNumContacts() == 0)
                    continue;
                BulletActor* a = ActorOf(manifold->getBody0());
                BulletActor* b = ActorOf(manifold->getBody1());
                if (a == nullptr || b == nullptr)
                    continue;
                const ActorPair key = ActorPair::Of(a, b);
                if (!m_TouchingNow.insert(key).second)
                    continue;
                const bool began = m_Touching.count(key) == 0;

                if (a->IsTrigger() || b->IsTrigger())
                {
                    // Two triggers never report to each other.
                    if (m_TriggerReport == nullptr || (a->IsTrigger() && b->IsTrigger()))
                        continue;
                    const BulletActor& trigger = a->IsTrigger() ? *a : *b;
                    const BulletActor& other = a->IsTrigger() ? *b : *a;
                    m_TriggerReport->OnTrigger(trigger.GetShapeUserData(), other.GetShapeUserData(),
                                               began ? TriggerFlag::kOnEnter : TriggerFlag::kOnStay);
                    continue;
                }

                const uint32_t wanted = m_ActorGroupFlags[a->GetActorGroup()][b->GetActorGroup()];
                uint32_t events = wanted & ContactFlag::kOnTouch;
                if (began)
                    events |= wanted & ContactFlag::kOnStartTouch;
                if (events == 0 || m_ContactReport == nullptr)
                    continue;

                ContactPair pair;
                pair.actors[0] = a;
                pair.actors[1] = b;
                pair.events = events;
                m_PointScratch.clear();
                btVector3 normalForce(0.0f, 0.0f, 0.0f);
                btVector3 frictionForce(0.0f, 0.0f, 0.0f);
                for (int32_t p = 0; p < manifold->getNumContacts(); ++p)
                {
                    const btManifoldPoint& point = manifold->getContactPoint(p);
                    // Bullet's normal points from the second body to the first.
                    normalForce += point.m_normalWorldOnB * (point.getAppliedImpulse() * inverseStep);
                    frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                      point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                     inverseStep;
                    m_PointScratch.push_back(ContactPoint{FromBullet(point.getPositionWorldOnB()),
                                                          FromBullet(point.m_normalWorldOnB),
                                                          point.getAppliedImpulse()});
                }
                pair.sumNormalForce = FromBullet(normalForce);
                pair.sumFrictionForce = FromBullet(frictionForce);
                pair.points = m_PointScratch.data();
                pair.pointCount = static_cast<int32_t>(m_PointScratch.size());
                m_ContactReport->OnContactNotify(pair);
            }

            for (const ActorPair& key : m_Touching)
            {
                if (m_TouchingNow.count(key) != 0)
                    continue;
                const BulletActor* a = static_cast<const BulletActor*>(key.first);
                const BulletActor* b = static_cast<const BulletActor*>(key.second);
                if (a->IsTrigger() || b->IsTrigger())
                {
                    if (m_TriggerReport != nullptr && !(a->IsTrigger() && b->IsTrigger()))
                    {
                        const BulletActor& trigger = a->IsTrigger() ? *a : *b;
                        const BulletActor& other = a->IsTrigger() ? *b : *a;
                        m_TriggerReport->OnTrigger(trigger.GetShapeUserData(), other.GetShapeUserData(),
                                                   TriggerFlag::kOnLeave);
                    }
                    continue;
                }
                const uint32_t wanted = m_ActorGroupFlags[a->GetActorGroup()][b->GetActorGroup()];
                if ((wanted & ContactFlag::kOnEndTouch) == 0 || m_ContactReport == nullptr)
                    continue;
                ContactPair pair;
                pair.actors[0] = const_cast<BulletActor*>(a);
                pair.actors[1] = const_cast<BulletActor*>(b);
                pair.events = ContactFlag::kOnEndTouch;
                m_ContactReport->OnContactNotify(pair);
            }
            m_Touching.swap(m_TouchingNow);
        }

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
                if (!m_BrokenReported.insert(joint).second)
                    continue;
                if (m_JointBreakReport != nullptr)
                    m_JointBreakReport->OnJointBreak(joint->getBreakingImpulseThreshold(),
                                                     joint->getUserConstraintPtr());
            }
        }

        void BulletScene::SetGroupCollisionFlag(int32_t group1, int32_t group2, bool collide)
        {
            if (group1 < 0 || group1 >= kGroupCount || group2 < 0 || group2 >= kGroupCount)
            {
                Error("Scene::SetGroupCollisionFlag: groups must be between 0 and 31", __LINE__);
                return;
            }
            const uint32_t before = m_GroupMasks[group1];
            if (collide)
            {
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
            if (collide)
                RefreshGroups(group1, group2);
            else
            {
                RefilterPairs refilter(m_Filter);
                m_World->getPairCache()->processAllOverlappingPairs(&refilter, &m_Dispatcher);
            }
        }

        bool BulletScene::GetGroupCollisionFlag(int32_t group1, int32_t group2) const
        {
            if (group1 < 0 || group1 >= kGroupCount || group2 < 0 || group2 >= kGroupCount)
                return false;
            return (m_GroupMasks[group1] & (1u << group2)) != 0;
        }

        void BulletScene::RefreshGroups(int32_t group1, int32_t group2)
        {
            for (const std::unique_ptr<BulletActor>& actor : m_Actors)
            {
                if (actor->GetGroup() == group1 || actor->GetGroup() == group2)
                    m_World->refreshBroadphaseProxy(&actor->GetObject());
            }
        }

        void BulletScene::SetShapePairIgnored(Actor& a, Actor& b, bool ignore)
        {
            const ActorPair key = ActorPair::Of(&a, &b);
            if (ignore)
            {
                if (!m_IgnoredPairs.insert(key).second)
                    return;
                RefilterPairs refilter(m_Filter);
                m_World->getPairCache()->processAllOverlappingPairs(&refilter, &m_Dispatcher);
            }
            else if (m_IgnoredPairs.erase(key) != 0)
            {
                m_World->refreshBroadphaseProxy(&static_cast<BulletActor&>(a).GetObject());
                m_World->refreshBroadphaseProxy(&static_cast<BulletActor&>(b).GetObject());
            }
        }

        void BulletScene::SetActorGroupPairFlags(int32_t group1, int32_t group2, uint32_t flags)
        {
            if (group1 < 0 || group1 >= kActorGroupCount || group2 < 0 || group2 >= kActorGroupCount)
            {
                Error("Scene::SetActorGroupPairFlags: actor groups must be between 0 and 2", __LINE__);
                return;
            }
            m_ActorGroupFlags[group1][group2] = flags;
            m_ActorGroupFlags[group2][group1] = flags;
        }

        uint32_t BulletScene::GetActorGroupPairFlags(int32_t group1, int32_t group2) const
        {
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

        void BulletScene::ReleaseMaterial(Material& material)
        {
            const MaterialIndex index = material.GetIndex();
            // The default material lives as long as the scene.
            if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
                return;
            m_Materials[index].reset();
        }

        int32_t BulletScene::GetMaterialCount() const
        {
            return static_cast<int32_t>(std::count_if(m_Materials.begin(), m_Materials.end(),
                                                      [](const std::unique_ptr<Material>& m) { return m != nullptr; }));
        }

        Actor* BulletScene::CreateActor(const ActorDesc& desc)
        {
            if (!desc.IsValid())
            {
                Error("Scene::CreateActor: the actor description is invalid", __LINE__);
                return nullptr;
            }
            std::unique_ptr<btCollisionShape> shape;
            switch (desc.shape)
            {
                case ShapeType::Box:
                    shape = std::make_unique<btBoxShape>(ToBullet(desc.dimensions));
                    break;
                case ShapeType::Sphere:
                    shape = std::make_unique<btSphereShape>(desc.dimensions.x);
                    break;
                case ShapeType::Capsule:
                    shape = std::make_unique<btCapsuleShape>(desc.dimensions.x, 2.0f * desc.dimensions.y);
                    break;
            }
            const btTransform pose(btQuaternion(desc.rotation[0], desc.rotation[1], desc.rotation[2], desc.rotation[3]),
                                   ToBullet(desc.position));

            std::unique_ptr<btCollisionObject> object;
            if (desc.mass > 0.0f)
            {
                btVector3 inertia(0.0f, 0.0f, 0.0f);
                shape->calculateLocalInertia(desc.mass, inertia);
                btRigidBody::btRigidBodyConstructionInfo info(desc.mass, nullptr, shape.get(), inertia);
                info.m_startWorldTransform = pose;
                info.m_linearSleepingThreshold =
                    std::sqrt(m_SDK.GetParameter(Parameter::DefaultSleepLinearVelocitySquared));
                info.m_angularSleepingThreshold =
                    std::sqrt(m_SDK.GetParameter(Parameter::DefaultSleepAngularVelocitySquared));
                object = std::make_unique<btRigidBody>(info);
            }
            else
            {
                object = std::make_unique<btCollisionObject>();
                object->setCollisionShape(shape.get());
                object->setWorldTransform(pose);
                object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            }
            int flags = object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
            if (desc.trigger)
                flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            object->setCollisionFlags(flags);

            const bool dynamic = desc.mass > 0.0f;
            m_Actors.push_back(std::make_unique<BulletActor>(*this, desc, std::move(shape), std::move(object)));
            BulletActor& actor = *m_Actors.back();
            if (dynamic)
            {
                m_World->addRigidBody(btRigidBody::upcast(&actor.GetObject()));
                ++m_DynamicActorCount;
            }
            else
                m_World->addCollisionObject(&actor.GetObject());
            return &actor;
        }

        void BulletScene::ReleaseActor(Actor& actor)
        {
            auto found = std::find_if(m_Actors.begin(), m_Actors.end(),
                                      [&actor](const std::unique_ptr<BulletActor>& a) { return a.get() == &actor; });
            if (found == m_Actors.end())
                return;
            BulletActor& bulletActor = **found;
            if (bulletActor.IsDynamic())
            {
                m_World->removeRigidBody(btRigidBody::upcast(&bulletActor.GetObject()));
                --m_DynamicActorCount;
            }
            else
                m_World->removeCollisionObject(&bulletActor.GetObject());
            // A released actor reports nothing more.
            for (auto i = m_Touching.begin(); i != m_Touching.end();)
                i = i->first == &actor || i->second == &actor ? m_Touching.erase(i) : std::next(i);
            for (auto i = m_IgnoredPairs.begin(); i != m_IgnoredPairs.end();)
                i = i->first == &actor || i->second == &actor ? m_IgnoredPairs.erase(i) : std::next(i);
            m_Actors.erase(found);
        }

        int32_t BulletScene::GetPairCount()
        {
            m_World->updateAabbs();
            m_World->computeOverlappingPairs();
            return m_World->getPairCache()->getNumOverlappingPairs();
        }
    } // namespace

    // [SECTION] Descriptions and materials

    bool MaterialDesc::IsValid() const
    {
        return IsFinite(dynamicFriction) && dynamicFriction >= 0.0f && IsFinite(staticFriction) &&
               staticFriction >= 0.0f && IsFinite(dynamicFrictionV) && dynamicFrictionV >= 0.0f &&
               IsFinite(staticFrictionV) && staticFrictionV >= 0.0f && IsFinite(restitution) && restitution >= 0.0f &&
               restitution <= 1.0f && IsFinite(dirOfAnisotropy) && IsKnownCombineMode(frictionCombineMode) &&
               IsKnownCombineMode(restitutionCombineMode);
    }

    bool ActorDesc::IsValid() const
    {
        const bool finitePose = IsFinite(position) && IsFinite(rotation[0]) && IsFinite(rotation[1]) &&
                                IsFinite(rotation[2]) && IsFinite(rotation[3]);
        const bool sized = IsFinite(dimensions) && dimensions.x > 0.0f &&
                           (shape == ShapeType::Sphere || dimensions.y > 0.0f) &&
                           (shape != ShapeType::Box || dimensions.z > 0.0f);
        const bool knownShape = shape == ShapeType::Box || shape == ShapeType::Sphere || shape == ShapeType::Capsule;
        return finitePose && knownShape && sized && IsFinite(mass) && mass >= 0.0f && group < kGroupCount &&
               actorGroup < kActorGroupCount;
    }

    float Combine(CombineMode mode, float a, float b)
    {
        switch (mode)
        {
            case CombineMode::Average:
                return 0.5f * (a + b);
            case CombineMode::Min:
                return std::min(a, b);
            case CombineMode::Multiply:
                return a * b;
            case CombineMode::Max:
                return std::max(a, b);
        }
        return 0.5f * (a + b);
    }

    void Material::LoadFromDesc(const MaterialDesc& desc)
    {
        if (!desc.IsValid())
        {
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material::LoadFromDesc: the description is invalid",
                                   __FILE__, __LINE__);
            return;
        }
        m_Desc = desc;
    }

    bool Material::AcceptFriction(float value, const char* what) const
    {
        if (IsFinite(value) && value >= 0.0f)
            return true;
        m_Scene.GetSDK().Error(ErrorCode::InvalidParameter,
                               FormatString("Material: %s must be finite and not negative", what).c_str(), __FILE__,
                               __LINE__);
        return false;
    }

    void Material::SetDynamicFriction(float value)
    {
        if (AcceptFriction(value, "dynamic friction"))
            m_Desc.dynamicFriction = value;
    }

    void Material::SetStaticFriction(float value)
    {
        if (AcceptFriction(value, "static friction"))
            m_Desc.staticFriction = value;
    }

    void Material::SetRestitution(float value)
    {
        if (AcceptFriction(value, "restitution"))
            m_Desc.restitution = value;
    }

    void Material::SetDynamicFrictionV(float value)
    {
        if (AcceptFriction(value, "dynamic friction along the anisotropy direction"))
            m_Desc.dynamicFrictionV = value;
    }

    void Material::SetStaticFrictionV(float value)
    {
        if (AcceptFriction(value, "static friction along the anisotropy direction"))
            m_Desc.staticFrictionV = value;
    }

    void Material::SetDirOfAnisotropy(const Vector3f& direction)
    {
        if (!IsFinite(direction))
        {
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material: the anisotropy direction must be finite",
                                   __FILE__, __LINE__);
            return;
        }
        m_Desc.dirOfAnisotropy = direction;
    }

    void Material::SetFrictionCombineMode(CombineMode mode)
    {
        if (IsKnownCombineMode(mode))
            m_Desc.frictionCombineMode = mode;
        else
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material: unknown friction combine mode", __FILE__,
                                   __LINE__);
    }

    void Material::SetRestitutionCombineMode(CombineMode mode)
    {
        if (IsKnownCombineMode(mode))
            m_Desc.restitutionCombineMode = mode;
        else
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material: unknown restitution combine mode", __FILE__,
                                   __LINE__);
    }

    // [SECTION] Start and stop

    void SetStartFailureForTesting(bool sdkFails, bool cookingFails)
    {
        s_SDKFailsForTesting = sdkFails;
        s_CookingFailsForTesting = cookingFails;
    }

    std::unique_ptr<SDK> CreateSDK(OutputStream& output)
    {
        if (s_SDKFailsForTesting)
            return nullptr;
        return std::make_unique<BulletSDK>(output);
    }

    bool InitCooking(OutputStream&)
    {
        if (s_CookingFailsForTesting)
            return false;
        s_CookingOpen = true;
        return true;
    }

    void CloseCooking()
    {
        s_CookingOpen = false;
    }

    btDiscreteDynamicsWorld& GetBulletWorld(Scene& scene)
    {
        return static_cast<BulletScene&>(scene).GetWorld();
    }

    btCollisionObject& GetBulletObject(Actor& actor)
    {
        return static_cast<BulletActor&>(actor).GetObject();
    }
} // namespace PhysicsKit

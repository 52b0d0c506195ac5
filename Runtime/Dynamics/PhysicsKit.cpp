/*
 * Backs the kit's interfaces with Bullet: an SDK owns scenes and meshes, a scene owns one Bullet
 * world with its actors and materials, and an actor owns one Bullet object with a compound of its
 * contact shapes. Simulate runs one Bullet step between two callbacks: BeforeStep prepares the
 * bodies, AfterStep limits or undoes their motion, and only then are triggers, contacts and broken
 * joints reported. Queries first refresh bounds that a step or a moved shape left stale, then walk
 * the broad phase and test single shapes. Bullet's user pointers lead from its objects back to
 * actors and shapes.
 */
#include "Runtime/Dynamics/PhysicsKitInternal.h"

#include "Runtime/Dynamics/PhysicsKitCollisionMesh.h"

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/StringFormat.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace PhysicsKit
{
    namespace
    {
        bool s_SDKFailsForTesting = false;
        // Read by CreateBody and CreateStaticActor before they look at their arguments. It stays
        // set until SetActorFailureForTesting clears it, so one call makes a whole run of
        // creations fail.
        bool s_ActorsFailForTesting = false;
        bool s_CookingFailsForTesting = false;
        bool s_CookingOpen = false;

        // A group is used as a bit number in 32-bit masks, so 31 is the largest one that can be
        // shifted. The descriptions and SetGroup check groups against this before any shift is
        // made.
        constexpr int32_t kGroupCount = 32;
        constexpr int32_t kActorGroupCount = 3;
        constexpr size_t kMaxMaterials = 0x10000;

        // Bullet's default collision set-up makes pools for 4096 contact manifolds and 4096 pair algorithms,
        // about 4 MB a world, every byte written when the world is made, and the engine makes two worlds at
        // start-up. A pool that runs out hands out heap blocks instead, so the size is only what is ready before
        // the first contact; a board of a few hundred colliders fits these.
        constexpr int32_t kPooledManifolds = 512;
        constexpr int32_t kPooledPairAlgorithms = 512;

        // Only the two pool sizes change; the other settings keep Bullet's defaults. The scene
        // needs the result in its initialiser list, since the configuration allocates its pools
        // while it is constructed.
        btDefaultCollisionConstructionInfo CollisionPools()
        {
            btDefaultCollisionConstructionInfo info;
            info.m_defaultMaxPersistentManifoldPoolSize = kPooledManifolds;
            info.m_defaultMaxCollisionAlgorithmPoolSize = kPooledPairAlgorithms;
            return info;
        }

        // Stands between a caller's value and the parameter array: SetParameter and GetParameter
        // index m_Parameters only after this has said yes. A new parameter must be added to the
        // switch or both will treat it as unknown.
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

        // The unsigned cast folds two tests into one: -1 becomes 4294967295 and fails the same
        // comparison as a value above Max. It relies on Max being the highest mode and on no gaps
        // below it.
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
            // Addresses serve as identities here and are not read through. Actor pairs are built
            // with Of, which orders them; trigger pairs are built directly as trigger first and
            // other shape second, and keep that meaning.
            const void* first;
            const void* second;
            // Gives (a, b) and (b, a) the same key, so callers need not agree on an order.
            // std::less is used because a plain < on pointers to unrelated objects has no
            // guaranteed total order.
            static ActorPair Of(const void* a, const void* b)
            {
                return std::less<const void*>()(a, b) ? ActorPair{a, b} : ActorPair{b, a};
            }
            bool operator==(const ActorPair& other) const { return first == other.first && second == other.second; }
        };

        /// Orders pairs for the sorted pair lists the steps keep: no allocation once they have grown.
        struct ActorPairLess
        {
            // Compares the first addresses and falls back on the second ones when they are equal.
            // Pairs with the same first member thus lie side by side, and two pairs are equivalent
            // exactly when operator== holds.
            bool operator()(const ActorPair& x, const ActorPair& y) const
            {
                return x.first != y.first ? std::less<const void*>()(x.first, y.first)
                                          : std::less<const void*>()(x.second, y.second);
            }
        };

        using PairList = std::vector<ActorPair>;

        // The list must be in ActorPairLess order: the binary search halves it at each probe and
        // may miss a pair in an unsorted list. Removing entries keeps the order; appending does
        // not.
        bool Contains(const PairList& sorted, const ActorPair& key)
        {
            return std::binary_search(sorted.begin(), sorted.end(), key, ActorPairLess());
        }

        // Sorting comes first because std::unique only drops a duplicate that stands next to its
        // equal. For the pairs P, Q, P the sort gives P, P, Q and the erase leaves P, Q.
        void SortUnique(PairList& list)
        {
            std::sort(list.begin(), list.end(), ActorPairLess());
            list.erase(std::unique(list.begin(), list.end()), list.end());
        }

        struct ActorPairHash
        {
            // The shifts make the result depend on which address comes first, so it suits keys
            // that have one fixed order. The ignored pairs all come from Of, so both argument
            // orders reach the same bucket.
            size_t operator()(const ActorPair& pair) const
            {
                const size_t a = reinterpret_cast<uintptr_t>(pair.first);
                const size_t b = reinterpret_cast<uintptr_t>(pair.second);
                return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
            }
        };

        class BulletSDK;
        class BulletScene;

        /// A pose's rotation as a unit quaternion. Bullet builds its basis by dividing by the squared length, so a
        /// finite rotation of (nearly) zero length would give a NaN basis: it stands for no rotation. The length is
        /// taken in double, where huge finite components cannot overflow it.
        btQuaternion UnitRotation(const Quaternionf& q)
        {
            const double length =
                std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
            // Written as a negated comparison so that a NaN length, for which any comparison is
            // false, also ends up as the identity. An infinite length is caught by the second
            // test.
            if (!(length > 1e-12) || !std::isfinite(length))
                return btQuaternion::getIdentity();
            // For example (0, 0, 0, 2) has length 2 and comes out as (0, 0, 0, 1), the same
            // rotation. The division is done in double and narrowed only at the end.
            return btQuaternion(btScalar(q.x / length), btScalar(q.y / length), btScalar(q.z / length),
                                btScalar(q.w / length));
        }

        btTransform ToBullet(const Pose& pose)
        {
            return btTransform(UnitRotation(pose.rotation), ToBullet(pose.position));
        }

        // Bullet stores the rotation as a 3x3 basis, so the quaternion is computed anew on each
        // read. It may come back with all signs flipped against the one that was set; both stand
        // for the same rotation.
        Pose FromBullet(const btTransform& transform)
        {
            const btQuaternion q = transform.getRotation();
            Pose pose;
            pose.position = FromBullet(transform.getOrigin());
            pose.rotation = Quaternionf(q.x(), q.y(), q.z(), q.w());
            return pose;
        }

        class BulletActor;

        /// What a Bullet collision object stands for: an actor's own object, or the object of a trigger shape
        /// that follows its body.
        enum ObjectRole : int
        {
            kActorObject = 0,
            kTriggerObject = 1,
        };

        // Dimensions are read by type: a box takes half extents, a sphere its radius in x, a
        // capsule its radius in x and the distance between its two end centres in y. The mesh
        // kinds ignore them and need a mesh that is not null.
        std::unique_ptr<btCollisionShape> MakeBulletShape(ShapeType type, const Vector3f& dimensions,
                                                          const CollisionMesh* mesh)
        {
            switch (type)
            {
                case ShapeType::Box:
                    return std::make_unique<btBoxShape>(ToBullet(dimensions));
                case ShapeType::Sphere:
                    return std::make_unique<btSphereShape>(dimensions.x);
                case ShapeType::Capsule:
                    return std::make_unique<btCapsuleShape>(dimensions.x, dimensions.y);
                case ShapeType::TriangleMesh:
                case ShapeType::Convex:
                    return mesh->MakeShape();
            }
            return nullptr;
        }

        bool IsMeshKind(ShapeType type)
        {
            return type == ShapeType::TriangleMesh || type == ShapeType::Convex;
        }

        // Uses the same reading of the dimensions as MakeBulletShape. A box of half extents (0.5,
        // 1, 2) gives 8 x 1 = 8, the volume of a 1 x 2 x 4 block; a capsule is its cylinder plus
        // one whole sphere. A triangle mesh encloses no volume and gives 0.
        float ShapeVolume(ShapeType type, const Vector3f& d, const CollisionMesh* mesh)
        {
            constexpr float kPi = 3.14159265358979f;
            switch (type)
            {
                case ShapeType::Box:
                    return 8.0f * d.x * d.y * d.z;
                case ShapeType::Sphere:
                    return 4.0f / 3.0f * kPi * d.x * d.x * d.x;
                case ShapeType::Capsule:
                    return kPi * d.x * d.x * d.y + 4.0f / 3.0f * kPi * d.x * d.x * d.x;
                case ShapeType::Convex:
                    return mesh != nullptr ? mesh->GetVolume() : 0.0f;
                case ShapeType::TriangleMesh:
                    return 0.0f;
            }
            return 0.0f;
        }

        // One shape: the described values and the Bullet shape made from them, whose user pointer
        // leads back here. A contact shape is a child of its actor's compound, and so is a static
        // actor's trigger; a trigger on a body has a Bullet object of its own. Changes that alter
        // which of these applies go through the actor's RefreshShapes.
        class BulletShape final : public Shape
        {
        public:
            BulletShape(BulletActor& actor, const ShapeDesc& desc);
            ~BulletShape() override;

            Actor& GetActor() const override;
            void* GetUserData() const override { return m_UserData; }
            ShapeType GetType() const override { return m_Type; }
            const Pose& GetLocalPose() const override { return m_LocalPose; }
            void SetLocalPose(const Pose& pose) override;
            Pose GetGlobalPose() const override;
            void SetGlobalPose(const Pose& pose) override;
            uint16_t GetGroup() const override { return m_Group; }
            void SetGroup(uint16_t group) override;
            MaterialIndex GetMaterial() const override { return m_Material; }
            void SetMaterial(MaterialIndex material) override { m_Material = material; }
            uint32_t GetFlags() const override { return m_Flags; }
            void SetFlag(uint32_t flag, bool on) override;
            const Vector3f& GetDimensions() const override { return m_Dimensions; }
            void SetDimensions(const Vector3f& dimensions) override;
            uint32_t GetTypeFlags() const override { return m_TypeFlags; }
            CollisionMesh* GetMesh() const override { return m_Mesh; }
            void GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const override;
            bool Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                         RaycastHitInfo& hit) const override;
            /// Counts towards the body's mass: not a trigger, not a segment, not a triangle mesh.
            bool HasMass() const
            {
                return !IsTrigger() && m_Type != ShapeType::TriangleMesh &&
                       !(m_Type == ShapeType::Capsule && (m_TypeFlags & CapsuleFlag::kSweptShape) != 0);
            }
            /// The world transform of its Bullet shape.
            btTransform GetWorldTransform() const;

            bool IsTrigger() const { return (m_Flags & ShapeFlag::kTrigger) != 0; }
            btCollisionShape& GetBulletShape() const { return *m_Shape; }
            /// The object of a trigger shape on a body; null otherwise.
            btCollisionObject* GetTriggerObject() const { return m_TriggerObject.get(); }
            // Passing null destroys the current object. It must have left the Bullet world by
            // then, which is the order DetachShape keeps, or the world would be left with a
            // dangling pointer.
            void SetTriggerObject(std::unique_ptr<btCollisionObject> object) { m_TriggerObject = std::move(object); }
            /// The Bullet object the shape is part of: its trigger object, or its actor's.
            btCollisionObject& GetCollisionObject() const;
            BulletActor& GetBulletActor() const { return m_Actor; }

        private:
            // The actor owns its shapes, so this reference stays good for the shape's whole life,
            // its destructor included.
            BulletActor& m_Actor;
            ShapeType m_Type;
            Vector3f m_Dimensions;
            // Relative to the actor's pose, not to the centre of mass. The compound's child
            // transforms are relative to the centre of mass, so the mass frame is taken out
            // wherever this is handed to the compound.
            Pose m_LocalPose;
            uint16_t m_Group;
            MaterialIndex m_Material;
            uint32_t m_Flags;
            uint32_t m_TypeFlags;
            // Not owned; the shape counts itself in the mesh's users instead. It has to stay
            // declared before m_Shape, whose initialiser reads it.
            CollisionMesh* m_Mesh;
            void* m_UserData;
            std::unique_ptr<btCollisionShape> m_Shape;
            std::unique_ptr<btCollisionObject> m_TriggerObject;
        };

        // Owns a Bullet object, the compound that is its collision shape, and the shapes. Bullet
        // keeps a body's transform at the centre of mass while the kit speaks of the actor's pose,
        // so for a body Bullet's world transform is the actor's pose times m_MassFrame. Code that
        // writes one of the three must keep that relation; a static actor has no mass frame and
        // its two poses are the same.
        class BulletActor final : public Actor
        {
        public:
            /// A body (rigid body set) or a static actor (null).
            BulletActor(BulletScene& scene, std::unique_ptr<btCollisionObject> object, void* userData);
            ~BulletActor() override;

            Scene& GetScene() const override;
            bool IsDynamic() const override { return m_Body != nullptr; }
            void* GetUserData() const override { return m_UserData; }
            void* GetShapeUserData() const override
            {
                return m_Shapes.empty() ? nullptr : m_Shapes.front()->GetUserData();
            }
            uint16_t GetGroup() const override { return m_Shapes.empty() ? 0 : m_Shapes.front()->GetGroup(); }
            MaterialIndex GetMaterial() const override
            {
                return m_Shapes.empty() ? 0 : m_Shapes.front()->GetMaterial();
            }
            void SetMaterial(MaterialIndex material) override
            {
                for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                    shape->SetMaterial(material);
            }

            Shape* CreateShape(const ShapeDesc& desc) override;
            void ReleaseShape(Shape& shape) override;
            int32_t GetShapeCount() const override { return static_cast<int32_t>(m_Shapes.size()); }
            Shape* GetShape(int32_t index) const override
            {
                return index >= 0 && index < GetShapeCount() ? m_Shapes[static_cast<size_t>(index)].get() : nullptr;
            }

            Pose GetGlobalPose() const override { return FromBullet(GetActorTransform()); }
            void SetGlobalPose(const Pose& pose) override;
            void SetKinematicTarget(const Pose& pose) override;
            uint16_t GetActorGroup() const override { return m_ActorGroup; }
            void SetActorGroup(uint16_t group) override;
            uint32_t GetActorFlags() const override { return m_ActorFlags; }
            void SetActorFlag(uint32_t flag, bool on) override;

            void SaveToDesc(BodyDesc& desc) const override;
            float GetMass() const override { return m_Body != nullptr ? m_Mass : 0.0f; }
            void SetMass(float mass) override;
            const Pose& GetMassFrame() const override { return m_MassFrame; }
            void SetMassFrame(const Pose& frame) override;
            Vector3f GetInertia() const override { return m_Body != nullptr ? m_Inertia : Vector3f(0, 0, 0); }
            void SetInertia(const Vector3f& inertia) override;
            bool UpdateMassFromShapes(float density, float totalMass) override;
            float GetLinearDamping() const override { return m_LinearDamping; }
            void SetLinearDamping(float damping) override;
            float GetAngularDamping() const override { return m_AngularDamping; }
            void SetAngularDamping(float damping) override;
            uint32_t GetBodyFlags() const override { return m_BodyFlags; }
            void SetBodyFlag(uint32_t flag, bool on) override;
            Vector3f GetLinearVelocity() const override
            {
                return m_Body != nullptr ? FromBullet(m_Body->getLinearVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
            }
            void SetLinearVelocity(const Vector3f& velocity) override;
            Vector3f GetAngularVelocity() const override
            {
                return m_Body != nullptr ? FromBullet(m_Body->getAngularVelocity()) : Vector3f(0.0f, 0.0f, 0.0f);
            }
            void SetAngularVelocity(const Vector3f& velocity) override;
            float GetMaxAngularVelocity() const override { return m_Body != nullptr ? m_MaxAngularVelocity : 0.0f; }
            void SetMaxAngularVelocity(float value) override;
            int32_t GetSolverIterationCount() const override { return m_Body != nullptr ? m_SolverIterations : 0; }
            void SetSolverIterationCount(int32_t count) override;
            float GetSleepLinearVelocity() const override
            {
                return m_Body != nullptr ? m_Body->getLinearSleepingThreshold() : 0.0f;
            }
            void SetSleepLinearVelocity(float value) override;
            float GetSleepAngularVelocity() const override
            {
                return m_Body != nullptr ? m_Body->getAngularSleepingThreshold() : 0.0f;
            }
            void SetSleepAngularVelocity(float value) override;
            bool IsSleeping() const override
            {
                return m_Body != nullptr && m_Body->getActivationState() == ISLAND_SLEEPING;
            }
            void PutToSleep() override;
            void WakeUp(float wakeCounter) override;
            void AddForce(const Vector3f& force, ForceMode mode, bool local) override;
            void AddTorque(const Vector3f& torque, ForceMode mode, bool local) override;
            void AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode) override;
            Vector3f GetPointVelocity(const Vector3f& worldPoint) const override;
            int32_t LinearSweep(const Vector3f& motion, bool all, SweepHit* hits, int32_t capacity) override;
            Vector3f GetWorldCenterOfMass() const override
            {
                return m_Body != nullptr ? FromBullet(m_Body->getCenterOfMassPosition()) : GetGlobalPose().position;
            }

            BulletScene& GetBulletScene() const { return m_Scene; }
            btCollisionObject& GetObject() const { return *m_Object; }
            btRigidBody* GetBody() const { return m_Body; }
            btCompoundShape& GetCompound() { return m_Compound; }
            /// The actor's pose: the body's centre-of-mass transform less the mass frame.
            btTransform GetActorTransform() const
            {
                // With an unrotated body whose centre of mass is at (0, 5, 0) and a mass frame at
                // (0, 1, 0), the actor is at (0, 4, 0).
                return m_Body != nullptr ? m_Object->getWorldTransform() * ToBullet(m_MassFrame).inverse()
                                         : m_Object->getWorldTransform();
            }
            /// A static actor whose shape is a trigger.
            bool IsStaticTrigger() const { return m_Body == nullptr && !m_Shapes.empty() && m_Shapes[0]->IsTrigger(); }
            /// The shape of a compound child; null for another index.
            BulletShape* ShapeOfChild(int index) const
            {
                // The index often comes straight from a Bullet contact point and need not name a
                // child; -1 is one such value. Callers have to deal with the null this gives.
                if (index < 0 || index >= m_Compound.getNumChildShapes())
                    return nullptr;
                return static_cast<BulletShape*>(m_Compound.getChildShape(index)->getUserPointer());
            }
            /// OR of (1 << group) over the shapes that collide by contact.
            uint32_t GetGroupBits() const { return m_GroupBits; }
            const std::vector<std::unique_ptr<BulletShape>>& GetShapes() const { return m_Shapes; }

            /// Before each step: kinematic targets, the angular velocity limit and the pose the step starts from,
            /// trigger objects following the body.
            void BeforeStep(float dt);
            /// After each step: a non-finite outcome undone, damping and the angular velocity limit.
            void AfterStep(float dt);
            void PlaceShape(BulletShape& shape);
            void RefreshShapes();
            void Error(const char* message, int32_t line) const;

        private:
            void AttachShape(BulletShape& shape);
            void DetachShape(BulletShape& shape);
            void ApplyMassProperties();
            void ApplyFactors();
            /// The angular velocity scaled down to the body's maximum angular speed.
            btVector3 LimitedSpin(const btVector3& angular) const;
            void KeepGyroscopicTermInRange(float dt);
            bool VelocitiesAreFinite() const;
            bool MotionIsFinite() const;
            /// Zero velocities, the interpolated ones too.
            void StopMoving();
            /// After a force: true when the velocities are finite, else puts back the ones given and reports.
            bool VelocitiesStayFinite(const btVector3& linear, const btVector3& angular, const char* message,
                                      int32_t line);
            bool Accept(bool ok, const char* message, int32_t line) const
            {
                if (!ok)
                    Error(message, line);
                return ok;
            }

            BulletScene& m_Scene;
            std::unique_ptr<btCollisionObject> m_Object;
            // The same object as m_Object, seen as a rigid body, and not owned through this
            // pointer. It is null for a static actor, which is how the methods below tell the two
            // kinds apart.
            btRigidBody* m_Body = nullptr;
            btCompoundShape m_Compound;
            // Declared after the compound and the Bullet object, so the shapes are destroyed
            // before either. Their destructors still reach the scene through this actor to hand
            // back meshes.
            std::vector<std::unique_ptr<BulletShape>> m_Shapes;
            void* m_UserData;
            uint16_t m_ActorGroup = 0;
            uint32_t m_ActorFlags = 0;
            uint32_t m_BodyFlags = 0;
            uint32_t m_GroupBits = 0;
            // The mass and inertia asked for are kept here because Bullet holds zero inverse mass
            // while the body is kinematic. ApplyMassProperties puts these values back when it
            // turns dynamic again.
            float m_Mass = 1.0f;
            Vector3f m_Inertia = Vector3f(1.0f, 1.0f, 1.0f);
            Pose m_MassFrame;
            // Both damping values live here and not in the Bullet body: AfterStep applies them by
            // hand.
            float m_LinearDamping = 0.0f;
            float m_AngularDamping = 0.05f;
            float m_MaxAngularVelocity = 7.0f;
            int32_t m_SolverIterations = 4;
            // Set by SetKinematicTarget and used up by the next step of more than zero seconds.
            // Turning the body dynamic also drops a target that was never reached.
            bool m_HasKinematicTarget = false;
            // A centre-of-mass pose, already multiplied by the mass frame, and meaningful only
            // while m_HasKinematicTarget is set.
            btTransform m_KinematicTarget;
            // Where AfterStep puts the body back when a step leaves it with a non-finite pose or
            // velocity. For a kinematic body it is the pose after its target has been applied.
            btTransform m_PoseAtStepStart = btTransform::getIdentity();
        };

        /// The actor (and, for a trigger object, the shape) a Bullet object stands for.
        BulletActor* ActorOf(const btCollisionObject* object)
        {
            // An object that carries no user pointer belongs to no actor. PairAllowed and
            // CombineMaterials take that null to mean that Bullet's own behaviour applies.
            if (object == nullptr || object->getUserPointer() == nullptr)
                return nullptr;
            // The user index says which type the user pointer has, so the two must be set
            // together: a BulletShape for a trigger object, a BulletActor otherwise. A cast to the
            // wrong one would compile and read the wrong memory.
            if (object->getUserIndex() == kTriggerObject)
                return &static_cast<BulletShape*>(object->getUserPointer())->GetBulletActor();
            return static_cast<BulletActor*>(object->getUserPointer());
        }

        // Finds only the separate trigger objects of bodies. A static actor whose shape is a
        // trigger has the ordinary actor role and gives null here; IsStaticTrigger is the test for
        // that.
        BulletShape* TriggerShapeOf(const btCollisionObject* object)
        {
            return object != nullptr && object->getUserIndex() == kTriggerObject
                       ? static_cast<BulletShape*>(object->getUserPointer())
                       : nullptr;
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
                // A true result tells Bullet to drop the pair from its cache. The filter is asked
                // again here because Bullet consults it only when a pair is first found, so a
                // later rule change does not touch the cached ones.
                return !m_Filter.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
            }

        private:
            const GroupFilter& m_Filter;
        };

        // One Bullet world and what the kit keeps around it. The group masks, ignored pairs and
        // actor flags feed the pair filter, the touching lists remember the previous step for
        // start, stay and end reports, and the dirty flags tell queries which bounds to refresh.
        // Actors and materials are owned here; the report objects and joints are not.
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
            // Never fails: an index past the end or one whose material was released gives the
            // default material in slot 0. A shape may therefore outlive its material.
            Material& GetMaterialFromIndex(MaterialIndex index) override
            {
                return index < m_Materials.size() && m_Materials[index] != nullptr ? *m_Materials[index]
                                                                                   : *m_Materials[0];
            }
            int32_t GetMaterialCount() const override;

            Actor* CreateActor(const ActorDesc& desc) override;
            Actor* CreateBody(const BodyDesc& desc) override;
            Actor* CreateStaticActor(const ShapeDesc& shape, const Pose& pose) override;
            void ReleaseActor(Actor& actor) override;
            /// A shape leaves: its touch records go without a report.
            void ForgetShape(const BulletShape& shape);
            void AddObject(btCollisionObject& object, bool body);
            void RemoveObject(btCollisionObject& object, bool body);
            void RefreshObject(btCollisionObject& object) { m_World->refreshBroadphaseProxy(&object); }
            int32_t GetActorCount() const override { return m_DynamicActorCount; }
            // A static actor is made with one shape and CreateShape refuses it a second, so
            // counting the static actors counts their shapes.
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

            bool RaycastAnyShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                 uint32_t groups) override;
            bool RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                     uint32_t groups, RaycastHitInfo& hit) override;
            int32_t RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                     uint32_t groups, RaycastReport& report) override;
            int32_t LinearCapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius, const Vector3f& motion,
                                       uint32_t groups, bool all, SweepHit* hits, int32_t capacity) override;
            bool CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups) override;
            bool CheckOverlapCapsule(const Vector3f& p0, const Vector3f& p1, float radius, uint32_t groups) override;
            int32_t OverlapSphereShapes(const Vector3f& center, float radius, uint32_t groups,
                                        std::vector<Shape*>& shapes) override;
            /// The shapes swept along a motion, the actor's own excepted; the count written.
            int32_t Sweep(const btConvexShape& cast, const btTransform& from, const Vector3f& motion, uint32_t groups,
                          const BulletActor* exclude, bool all, SweepHit* hits, int32_t capacity, int32_t count);

            SDK& GetSDK() override;
            void MeshUnused(CollisionMesh& mesh);
            /// A shape moved inside its object without Bullet knowing: the bounds are brought up to date before
            /// the next query (a static actor's too when it is one that moved).
            void MarkBoundsDirty(bool staticActor)
            {
                m_BoundsDirty = true;
                // The static mark is only added to, never cleared, here: a later move of a body's
                // shape must not cancel an earlier move of a static one before UpdateDirtyBounds
                // has run.
                m_StaticBoundsDirty = m_StaticBoundsDirty || staticActor;
            }
            void UpdateDirtyBoundsForQuery() { UpdateDirtyBounds(); }
            /// A static actor moved: its leaf was dragged through the broad phase's tree, which only steps tidy.
            void MarkTreeMoved() { m_TreeMoved = true; }

            /// Static actors never meet each other; the rest by group and ignore flags.
            bool PairAllowed(const btCollisionObject& objectA, const btCollisionObject& objectB) const;
            // Joins the masks of the groups in the bit set. For bits 1 and 3 (binary 1010) the
            // loop takes group 1, then clears the lowest bit and takes group 3. The loop ends at
            // zero before __builtin_ctz, whose result for zero is undefined, would see it.
            uint32_t CollisionMaskOf(uint32_t groupBits) const
            {
                uint32_t mask = 0;
                for (uint32_t bits = groupBits; bits != 0; bits &= bits - 1)
                    mask |= m_GroupMasks[__builtin_ctz(bits)];
                return mask;
            }
            void ApplyParameters();
            btDiscreteDynamicsWorld& GetWorld() { return *m_World; }
            void Error(const char* message, int32_t line, ErrorCode code = ErrorCode::InvalidParameter);

        private:
            static void BeforeTick(btDynamicsWorld* world, btScalar timeStep);
            static void AfterTick(btDynamicsWorld* world, btScalar timeStep);
            void ReportTriggers(btPersistentManifold& manifold, BulletActor& a, BulletActor& b);
            void ReportContacts(float dt);
            void ReportBrokenJoints();
            /// Puts the actors of the groups back into the broad phase so that pairs refused before are found.
            void RefreshGroups(int32_t group1, int32_t group2);
            void UpdateDirtyBounds();
            /// Calls visit(shape, Bullet shape, world transform) for the shapes whose group is in the mask, of
            /// every object whose bounds the ray segment (widened by the box) crosses.
            template <class Visit>
            void ForShapesAlong(const btVector3& from, const btVector3& to, const btVector3& boxMin,
                                const btVector3& boxMax, uint32_t groups, Visit&& visit);
            template <class Visit>
            void ForShapesInBox(const btVector3& low, const btVector3& high, uint32_t groups, Visit&& visit);
            /// The part of the ray inside the scene's bounds; false when the ray misses them.
            bool ClipRay(const btVector3& origin, const btVector3& direction, float maxDistance, float& enter,
                         float& exit);
            /// The ray query behind the three public ones; false (after a kit error) for bad arguments.
            template <class Accept>
            bool CastRay(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups,
                         const char* what, Accept&& accept);
            bool Overlaps(const btConvexShape& query, const btTransform& pose, uint32_t groups,
                          std::vector<Shape*>* shapes);

            BulletSDK& m_SDK;
            // The order of these members matters: the world's constructor takes pointers to the
            // configuration, dispatcher, broad phase and solver, so they are declared before it.
            btDefaultCollisionConfiguration m_Configuration;
            btCollisionDispatcher m_Dispatcher;
            btDbvtBroadphase m_Broadphase;
            btSequentialImpulseConstraintSolver m_Solver;
            std::unique_ptr<btDiscreteDynamicsWorld> m_World;
            GroupFilter m_Filter;

            // Bit g2 of entry g1 is set when the two groups collide. The table is kept symmetric,
            // so either group's entry answers for the pair.
            uint32_t m_GroupMasks[kGroupCount];
            // What contact events a pair of actor groups wants. It is symmetric like the group
            // masks, and nothing is wanted until SetActorGroupPairFlags says so.
            uint32_t m_ActorGroupFlags[kActorGroupCount][kActorGroupCount] = {};
            std::unordered_set<ActorPair, ActorPairHash> m_IgnoredPairs;

            // Indexed by material index, so entries are never moved: a released material leaves a
            // null slot that CreateMaterial fills again. Slot 0 holds the default material.
            std::vector<std::unique_ptr<Material>> m_Materials;
            std::vector<std::unique_ptr<BulletActor>> m_Actors;
            int32_t m_DynamicActorCount = 0;

            TriggerReport* m_TriggerReport = nullptr;
            ContactReport* m_ContactReport = nullptr;
            JointBreakReport* m_JointBreakReport = nullptr;
            /// Pairs touching after the previous step, for the start and end reports.
            PairList m_Touching;
            // Filled during ReportContacts and then swapped with m_Touching, so both buffers keep
            // their memory from step to step.
            PairList m_TouchingNow;
            /// Trigger shape and other shape touching after the previous step.
            PairList m_TriggerTouching;
            // Pairs here are the trigger shape first and the shape it met second. That order tells
            // the report which is which, so they must not be passed through ActorPair::Of.
            PairList m_TriggerTouchingNow;
            struct PairManifold
            {
                ActorPair key;
                btPersistentManifold* manifold;
            };
            // The contact manifolds of the current step with their actor pair, sorted so that one
            // pair's manifolds lie together.
            std::vector<PairManifold> m_PairScratch;
            // Joints whose break has been reported, so that a broken joint still in the world is
            // not reported at each step. Only the addresses are compared.
            std::unordered_set<const btTypedConstraint*> m_BrokenReported;
            std::vector<ContactPoint> m_PointScratch;
            float m_StepTime = 0.0f;
            bool m_BoundsDirty = false;
            bool m_StaticBoundsDirty = false;
            bool m_TreeMoved = false;
        };

        bool GroupFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const
        {
            return m_Scene.PairAllowed(*static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                                       *static_cast<const btCollisionObject*>(proxy1->m_clientObject));
        }

        // A trigger object carries its own shape; otherwise the contact's child index selects the
        // shape. When the index is no child's, the actor's first shape decides, or material 0 if
        // it has none.
        MaterialIndex MaterialAt(const BulletActor& actor, const btCollisionObject* object, int childIndex)
        {
            if (const BulletShape* trigger = TriggerShapeOf(object))
                return trigger->GetMaterial();
            const BulletShape* shape = actor.ShapeOfChild(childIndex);
            return shape != nullptr ? shape->GetMaterial() : actor.GetMaterial();
        }

        // Friction and restitution of each new contact point from the two actors' materials.
        bool CombineMaterials(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int index0,
                              const btCollisionObjectWrapper* wrapper1, int, int index1)
        {
            BulletActor* a = ActorOf(wrapper0->getCollisionObject());
            BulletActor* b = ActorOf(wrapper1->getCollisionObject());
            // Objects that are not the kit's, or that come from two scenes, keep the friction and
            // restitution Bullet worked out. Material indices mean something only within one
            // scene.
            if (a == nullptr || b == nullptr || &a->GetBulletScene() != &b->GetBulletScene())
                return true;
            BulletScene& scene = a->GetBulletScene();
            const MaterialDesc& ma =
                scene.GetMaterialFromIndex(MaterialAt(*a, wrapper0->getCollisionObject(), index0)).GetDesc();
            const MaterialDesc& mb =
                scene.GetMaterialFromIndex(MaterialAt(*b, wrapper1->getCollisionObject(), index1)).GetDesc();
            // When the two materials disagree, the mode with the higher enum value wins. With
            // frictions 0.2 and 0.6, one side asking for Average and the other for Max, Max is
            // used and the point gets 0.6.
            const CombineMode frictionMode = std::max(ma.frictionCombineMode, mb.frictionCombineMode);
            const CombineMode restitutionMode = std::max(ma.restitutionCombineMode, mb.restitutionCombineMode);
            const bool frictionless = ((ma.flags | mb.flags) & MaterialFlag::kDisableFriction) != 0;
            // Bullet keeps one sliding friction value per point, and the dynamic friction is what
            // fills it. A disable flag on either material wins over both values and the combine
            // mode.
            point.m_combinedFriction =
                frictionless ? 0.0f : Combine(frictionMode, ma.dynamicFriction, mb.dynamicFriction);
            point.m_combinedRestitution = Combine(restitutionMode, ma.restitution, mb.restitution);
            return true;
        }

        // Owns the output, the parameters, the scenes and the meshes. The meshes are shared by
        // scenes, so a mesh goes only when it has been released and its last shape is gone,
        // whichever happens later.
        class BulletSDK final : public SDK
        {
        public:
            explicit BulletSDK(OutputStream& output) : m_Output(output)
            {
                // The kit's defaults.
                std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
                m_Parameters[static_cast<int32_t>(Parameter::SkinWidth)] = 0.025f;
                // The two sleep defaults are held squared; CreateBody takes the square root, so
                // 0.15 x 0.15 becomes a threshold of 0.15 again.
                m_Parameters[static_cast<int32_t>(Parameter::DefaultSleepLinearVelocitySquared)] = 0.15f * 0.15f;
                m_Parameters[static_cast<int32_t>(Parameter::DefaultSleepAngularVelocitySquared)] = 0.14f * 0.14f;
                m_Parameters[static_cast<int32_t>(Parameter::BounceThreshold)] = -2.0f;
                m_Parameters[static_cast<int32_t>(Parameter::MaxAngularVelocity)] = 7.0f;
                m_Parameters[static_cast<int32_t>(Parameter::ContinuousCollisionEpsilon)] = 0.01f;
                m_Parameters[static_cast<int32_t>(Parameter::AdaptiveForce)] = 1.0f;
                // A single pointer for the whole process, not one for each world. Bullet calls it
                // for contacts of objects with the custom material flag, which the BulletActor
                // constructor sets.
                gContactAddedCallback = CombineMaterials;
            }
            ~BulletSDK() override
            {
                // ReleaseScene takes the scene out of the list, so the loop ends. It must run in
                // this body: the shapes of a scene hand back their meshes to this object while
                // they are destroyed, and m_Meshes is still alive here.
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
                // Scenes that already exist are told at once, though they take only what
                // ApplyParameters reads. The sleep defaults are read when a body is made, so
                // existing bodies keep their thresholds.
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
                // Only an address from the list is deleted; a scene of another SDK, or one
                // released before, is ignored. It leaves the list first, so a parameter change can
                // no longer reach it.
                auto found = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
                if (found == m_Scenes.end())
                    return;
                m_Scenes.erase(found);
                delete static_cast<BulletScene*>(&scene);
            }

            OutputStream& GetOutputStream() override { return m_Output; }

            CollisionMesh* CreateTriangleMesh(const Stream& stream) override { return CreateMesh(stream, false); }
            CollisionMesh* CreateConvexMesh(const Stream& stream) override { return CreateMesh(stream, true); }
            void ReleaseTriangleMesh(CollisionMesh& mesh) override { ReleaseMesh(mesh, false); }
            void ReleaseConvexMesh(CollisionMesh& mesh) override { ReleaseMesh(mesh, true); }
            int32_t GetTriangleMeshCount() const override { return CountMeshes(false); }
            int32_t GetConvexMeshCount() const override { return CountMeshes(true); }

            /// Frees a released mesh once no shape uses it.
            void MeshUnused(CollisionMesh& mesh)
            {
                // Called both when a mesh is released and when a shape using it is destroyed. The
                // first of the two finds the other condition unmet and returns; the last one frees
                // the mesh.
                if (!mesh.released || mesh.users > 0)
                    return;
                auto found =
                    std::find_if(m_Meshes.begin(), m_Meshes.end(),
                                 [&mesh](const std::unique_ptr<CollisionMesh>& m) { return m.get() == &mesh; });
                if (found != m_Meshes.end())
                    m_Meshes.erase(found);
            }

        private:
            CollisionMesh* CreateMesh(const Stream& stream, bool convex)
            {
                bool empty = false;
                // Read makes no mesh both for an empty stream and for a bad one, and the flag
                // tells the two apart so that only the bad one is reported.
                std::unique_ptr<CollisionMesh> mesh = CollisionMesh::Read(stream, convex, empty);
                if (mesh == nullptr)
                {
                    // A stream a failed cooking left empty makes no mesh without complaint.
                    if (!empty)
                        Error(ErrorCode::InvalidParameter,
                              convex ? "SDK::CreateConvexMesh: the stream holds no cooked convex mesh"
                                     : "SDK::CreateTriangleMesh: the stream holds no cooked triangle mesh",
                              __FILE__, __LINE__);
                    return nullptr;
                }
                m_Meshes.push_back(std::move(mesh));
                return m_Meshes.back().get();
            }

            void ReleaseMesh(CollisionMesh& mesh, bool convex)
            {
                const bool known =
                    std::any_of(m_Meshes.begin(), m_Meshes.end(),
                                [&mesh](const std::unique_ptr<CollisionMesh>& m) { return m.get() == &mesh; });
                // The address is looked up before the mesh is read, so an unknown reference is not
                // dereferenced. A second release, or one through the function for the other kind,
                // does nothing.
                if (!known || mesh.released || mesh.IsConvex() != convex)
                    return;
                // From here on ShapeDesc::IsValid refuses the mesh, so its user count can only
                // fall. Shapes that already use it keep working until they go.
                mesh.released = true;
                MeshUnused(mesh);
            }

            // Counts what the caller still holds: a mesh that was released but is kept alive by a
            // shape is left out.
            int32_t CountMeshes(bool convex) const
            {
                return static_cast<int32_t>(std::count_if(m_Meshes.begin(), m_Meshes.end(),
                                                          [convex](const std::unique_ptr<CollisionMesh>& m)
                                                          { return !m->released && m->IsConvex() == convex; }));
            }

            OutputStream& m_Output;
            float m_Parameters[kParameterCount];
            std::vector<BulletScene*> m_Scenes;
            /// Declared after the scenes' list: the scenes (and their shapes) go in the destructor's body first.
            std::vector<std::unique_ptr<CollisionMesh>> m_Meshes;
        };

        // [SECTION] BulletScene

        BulletScene::BulletScene(BulletSDK& sdk)
            : m_SDK(sdk), m_Configuration(CollisionPools()), m_Dispatcher(&m_Configuration),
              m_World(
                  std::make_unique<btDiscreteDynamicsWorld>(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration)),
              m_Filter(*this)
        {
            // Every group collides with every other, and with itself, until SetGroupCollisionFlag
            // clears a bit.
            std::fill(std::begin(m_GroupMasks), std::end(m_GroupMasks), 0xFFFFFFFFu);
            m_World->getPairCache()->setOverlapFilterCallback(&m_Filter);
            m_World->setGravity(btVector3(0.0f, 0.0f, 0.0f));
            // The last argument selects the callback that runs before the step, the next line's
            // false the one after it. The pointer passed along is how the two static functions
            // find this scene again.
            m_World->setInternalTickCallback(&BulletScene::BeforeTick, this, true);
            m_World->setInternalTickCallback(&BulletScene::AfterTick, this, false);
            // Made directly and not through CreateMaterial, whose search for a free slot starts at
            // 1. Slot 0 must be filled before any lookup, as GetMaterialFromIndex falls back on
            // it.
            m_Materials.push_back(std::unique_ptr<Material>(new Material(*this, 0)));
            ApplyParameters();
        }

        BulletScene::~BulletScene()
        {
            // Joints belong to their creators; they only leave the world here.
            for (int32_t i = m_World->getNumConstraints() - 1; i >= 0; --i)
                m_World->removeConstraint(m_World->getConstraint(i));
            // The actors take their objects out of the world as they are destroyed, so the world
            // has to be alive here.
            m_Actors.clear();
            // The filter is declared after the world and would otherwise be destroyed before it,
            // leaving the world's pair cache with a dangling callback. Resetting the world here
            // ends it first.
            m_World.reset();
        }

        SDK& BulletScene::GetSDK()
        {
            return m_SDK;
        }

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
            // A kit value of -2 gives Bullet a threshold of 2; a positive kit value would turn
            // negative and is raised to 0, where no speed is too low to bounce.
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
            // Bodies move after Bullet last updated their bounds.
            m_BoundsDirty = true;
            // No sub-steps: exactly one internal step of dt (a zero step still runs collision detection).
            if (dt > 0.0f)
                m_World->stepSimulation(dt, 0, dt);
            else
            {
                // Bullet calls no tick callbacks here, so the one after the step is called by hand
                // to get the reports out. BeforeStep does not run, and a kinematic target waits
                // for the next step with a positive time.
                m_World->performDiscreteCollisionDetection();
                AfterTick(m_World.get(), 0.0f);
            }
        }

        void BulletScene::BeforeTick(btDynamicsWorld* world, btScalar timeStep)
        {
            BulletScene& scene = *static_cast<BulletScene*>(world->getWorldUserInfo());
            // Runs once inside each positive step, before Bullet predicts motion or looks for
            // contacts, so what the actors set here is what the solver starts from.
            for (const std::unique_ptr<BulletActor>& actor : scene.m_Actors)
                actor->BeforeStep(timeStep);
        }

        void BulletScene::AfterTick(btDynamicsWorld* world, btScalar timeStep)
        {
            BulletScene& scene = *static_cast<BulletScene*>(world->getWorldUserInfo());
            // All bodies are finished before the first report goes out, so a callback that reads
            // velocities or poses sees damped, limited and finite values for every body, not only
            // for those earlier in the list.
            for (const std::unique_ptr<BulletActor>& actor : scene.m_Actors)
                actor->AfterStep(timeStep);
            scene.ReportContacts(timeStep);
            scene.ReportBrokenJoints();
        }

        // The one rule for which objects meet, asked by the broad phase for new pairs and by
        // RefilterPairs for cached ones. Anything changed that this reads needs a refilter or a
        // refreshed proxy to take effect on pairs already decided.
        bool BulletScene::PairAllowed(const btCollisionObject& objectA, const btCollisionObject& objectB) const
        {
            const BulletActor* a = ActorOf(&objectA);
            const BulletActor* b = ActorOf(&objectB);
            // An object without an actor was not made by the kit, and its pairs are left alone.
            if (a == nullptr || b == nullptr)
                return true;
            // A body's trigger shapes never meet the body itself; static actors never meet each other.
            if (a == b || (!a->IsDynamic() && !b->IsDynamic()))
                return false;
            if (((a->GetActorFlags() | b->GetActorFlags()) & ActorFlag::kDisableCollision) != 0)
                return false;
            const BulletShape* triggerA = TriggerShapeOf(&objectA);
            const BulletShape* triggerB = TriggerShapeOf(&objectB);
            if (triggerA != nullptr && triggerB != nullptr)
                return false;
            // A trigger object counts by its own group alone, an actor's object by the groups of
            // the shapes in its compound. A body whose only group 5 shape is a trigger therefore
            // does not collide as group 5 itself.
            const uint32_t bitsA = triggerA != nullptr ? 1u << triggerA->GetGroup() : a->GetGroupBits();
            const uint32_t bitsB = triggerB != nullptr ? 1u << triggerB->GetGroup() : b->GetGroupBits();
            // One allowed group pair is enough for the two objects to meet. If a has groups 1 and
            // 3 and b has group 4, they meet when group 1 or group 3 collides with 4. Ignored
            // pairs are looked up last, by actor.
            return (CollisionMaskOf(bitsA) & bitsB) != 0 && m_IgnoredPairs.count(ActorPair::Of(a, b)) == 0;
        }

        // Called for a manifold with contacts in which a trigger takes part. It finds which side
        // is the trigger, notes the pair for the leave reports and tells the listener at once
        // whether it is new.
        void BulletScene::ReportTriggers(btPersistentManifold& manifold, BulletActor& a, BulletActor& b)
        {
            const btCollisionObject* objectA = manifold.getBody0();
            const btCollisionObject* objectB = manifold.getBody1();
            const BulletShape* triggerA = TriggerShapeOf(objectA);
            const BulletShape* triggerB = TriggerShapeOf(objectB);
            // A static trigger is its actor's only shape, so it can be taken by position.
            // TriggerShapeOf cannot find it because its object has the actor role.
            if (triggerA == nullptr && a.IsStaticTrigger())
                triggerA = a.GetShapes()[0].get();
            if (triggerB == nullptr && b.IsStaticTrigger())
                triggerB = b.GetShapes()[0].get();
            // Two triggers never report to each other.
            if ((triggerA != nullptr) == (triggerB != nullptr))
                return;
            // Reading point 0 relies on ReportContacts having skipped the manifolds without
            // contacts.
            const btManifoldPoint& point = manifold.getContactPoint(0);
            const bool firstIsTrigger = triggerA != nullptr;
            const BulletShape* trigger = firstIsTrigger ? triggerA : triggerB;
            const BulletActor& other = firstIsTrigger ? b : a;
            // The contact point names the child of each side, so the index is taken from the side
            // that is not the trigger.
            const BulletShape* otherShape = other.ShapeOfChild(firstIsTrigger ? point.m_index1 : point.m_index0);
            if (otherShape == nullptr)
                return;
            const ActorPair key{trigger, otherShape};
            // Noted even when nobody listens, so a listener set later is told of a stay and not of
            // an enter for a pair that was already touching.
            m_TriggerTouchingNow.push_back(key);
            if (m_TriggerReport != nullptr && !Contains(m_TriggerTouching, key))
                m_TriggerReport->OnTrigger(trigger->GetUserData(), otherShape->GetUserData(), TriggerFlag::kOnEnter);
            else if (m_TriggerReport != nullptr)
                m_TriggerReport->OnTrigger(trigger->GetUserData(), otherShape->GetUserData(), TriggerFlag::kOnStay);
        }

        // Splits the step's manifolds into trigger and contact pairs, groups the contact ones by
        // actor pair, and compares with the previous step's lists to find what began and what
        // ended. The comparison lists are updated whether or not a report is set, so that the next
        // step compares with the truth.
        void BulletScene::ReportContacts(float dt)
        {
            m_TouchingNow.clear();
            m_TriggerTouchingNow.clear();
            m_PairScratch.clear();
            // Turns impulses into average forces over the step. A zero step has no duration, so
            // the forces are reported as 0 instead of being divided by zero.
            const float inverseStep = dt > 0.0f ? 1.0f / dt : 0.0f;
            const int32_t manifoldCount = m_Dispatcher.getNumManifolds();
            for (int32_t i = 0; i < manifoldCount; ++i)
            {
                btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(i);
                // Bullet keeps a manifold for shapes that are merely near each other, so its
                // existence alone does not mean they touch.
                if (manifold->getNumContacts() == 0)
                    continue;
                BulletActor* a = ActorOf(manifold->getBody0());
                BulletActor* b = ActorOf(manifold->getBody1());
                if (a == nullptr || b == nullptr || a == b)
                    continue;
                const bool triggerObject =
                    TriggerShapeOf(manifold->getBody0()) != nullptr || TriggerShapeOf(manifold->getBody1()) != nullptr;
                if (triggerObject || a->IsStaticTrigger() || b->IsStaticTrigger())
                {
                    ReportTriggers(*manifold, *a, *b);
                    continue;
                }
                m_PairScratch.push_back({ActorPair::Of(a, b), manifold});
            }
            // The manifolds of one actor pair (one per touching shape pair) make one report.
            // Sorted by pair, so that the pairs touching now come out in order too.
            std::sort(m_PairScratch.begin(), m_PairScratch.end(),
                      [](const PairManifold& x, const PairManifold& y) { return ActorPairLess()(x.key, y.key); });
            // Each turn handles one run of equal keys. With manifolds keyed P, P, Q the first turn
            // covers entries 0 and 1 and reports P, the second covers entry 2 and reports Q.
            for (size_t begin = 0; begin < m_PairScratch.size();)
            {
                size_t end = begin + 1;
                while (end < m_PairScratch.size() && m_PairScratch[end].key == m_PairScratch[begin].key)
                    ++end;
                const ActorPair key = m_PairScratch[begin].key;
                // The report's actor order follows the bodies of the run's first manifold, not the
                // address order of the key. The points below are turned to match it.
                BulletActor* a = ActorOf(m_PairScratch[begin].manifold->getBody0());
                BulletActor* b = ActorOf(m_PairScratch[begin].manifold->getBody1());
                // One entry per run, in sorted order, which keeps the list fit for Contains
                // without another sort.
                m_TouchingNow.push_back(key);
                const bool began = !Contains(m_Touching, key);
                const uint32_t wanted = m_ActorGroupFlags[a->GetActorGroup()][b->GetActorGroup()];
                // A pair that begins to touch can report both the start and the touch in one
                // notification; a pair that goes on touching reports only the touch.
                uint32_t events = wanted & ContactFlag::kOnTouch;
                if (began)
                    events |= wanted & ContactFlag::kOnStartTouch;
                if (events != 0 && m_ContactReport != nullptr)
                {
                    ContactPair pair;
                    pair.actors[0] = a;
                    pair.actors[1] = b;
                    pair.events = events;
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
                            // first. Flipping it for a swapped manifold makes all normals of the
                            // pair point towards actors[0], so that the sum does not cancel
                            // itself.
                            const btVector3 normal = swapped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
                            // An impulse of 0.2 in a step of 0.02 s adds 0.2 x 50 = 10 along the
                            // normal.
                            normalForce += normal * (point.getAppliedImpulse() * inverseStep);
                            frictionForce += (point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 +
                                              point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2) *
                                             inverseStep;
                            ContactPoint contact{FromBullet(point.getPositionWorldOnB()), FromBullet(normal),
                                                 point.getAppliedImpulse()};
                            // Child indices are swapped along with the bodies. An index that is no
                            // child's leaves a null user data for that side.
                            const BulletShape* first = a->ShapeOfChild(swapped ? point.m_index1 : point.m_index0);
                            const BulletShape* second = b->ShapeOfChild(swapped ? point.m_index0 : point.m_index1);
                            contact.shapeUserData[0] = first != nullptr ? first->GetUserData() : nullptr;
                            contact.shapeUserData[1] = second != nullptr ? second->GetUserData() : nullptr;
                            m_PointScratch.push_back(contact);
                        }
                    }
                    pair.sumNormalForce = FromBullet(normalForce);
                    pair.sumFrictionForce = FromBullet(frictionForce);
                    // Points into a buffer that is cleared for the next pair, so a listener that
                    // needs the points after the call has to copy them.
                    pair.points = m_PointScratch.data();
                    pair.pointCount = static_cast<int32_t>(m_PointScratch.size());
                    m_ContactReport->OnContactNotify(pair);
                }
                begin = end;
            }

            // Whatever touched in the previous step and is missing now has ended. Such a pair has
            // no manifold to describe it, so only the actors and the event are filled in.
            for (const ActorPair& key : m_Touching)
            {
                if (Contains(m_TouchingNow, key))
                    continue;
                // The addresses can be used as actors because ReleaseActor takes a leaving actor's
                // pairs out of this list before it is destroyed.
                BulletActor* a = const_cast<BulletActor*>(static_cast<const BulletActor*>(key.first));
                BulletActor* b = const_cast<BulletActor*>(static_cast<const BulletActor*>(key.second));
                const uint32_t wanted = m_ActorGroupFlags[a->GetActorGroup()][b->GetActorGroup()];
                if ((wanted & ContactFlag::kOnEndTouch) == 0 || m_ContactReport == nullptr)
                    continue;
                ContactPair pair;
                pair.actors[0] = a;
                pair.actors[1] = b;
                pair.events = ContactFlag::kOnEndTouch;
                m_ContactReport->OnContactNotify(pair);
            }
            // This step's list becomes the one to compare with. It is already sorted, as Contains
            // needs in the next step.
            m_Touching.swap(m_TouchingNow);

            // One trigger and one shape can have several manifolds, each of which added the pair,
            // and they came in Bullet's order. The search below and the next step's need one
            // sorted entry for each.
            SortUnique(m_TriggerTouchingNow);
            for (const ActorPair& key : m_TriggerTouching)
            {
                if (Contains(m_TriggerTouchingNow, key) || m_TriggerReport == nullptr)
                    continue;
                // The first address of the key is always the trigger, the second the shape it met.
                // Both are still alive: ForgetShape removes a shape's pairs when it goes.
                m_TriggerReport->OnTrigger(static_cast<const BulletShape*>(key.first)->GetUserData(),
                                           static_cast<const BulletShape*>(key.second)->GetUserData(),
                                           TriggerFlag::kOnLeave);
            }
            m_TriggerTouching.swap(m_TriggerTouchingNow);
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
                // insert reports whether the joint was new to the set, so the first step that
                // finds it disabled passes and the later ones stop here. Bullet disables a joint
                // itself when its breaking threshold is exceeded.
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
            // Comparing one mask is enough to see a change, since both entries of the pair are
            // always written together. Without a change the costly walk over pairs is skipped.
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
                // Forbidding only has to throw out cached pairs. Allowing is the harder direction:
                // a refused pair was never cached, so the objects are put back into the broad
                // phase to be found again.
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
                // A pair that is already ignored has no cached pair left to drop, so the walk over
                // the cache is saved.
                if (!m_IgnoredPairs.insert(key).second)
                    return;
                // The key must be in the set before this runs, because the filter reads the set to
                // decide which cached pairs go.
                RefilterPairs refilter(m_Filter);
                m_World->getPairCache()->processAllOverlappingPairs(&refilter, &m_Dispatcher);
            }
            else if (m_IgnoredPairs.erase(key) != 0)
            {
                // Bullet does not remember refused pairs. Giving both objects new proxies makes
                // the broad phase look for their overlaps afresh, and the filter now lets this
                // pair through.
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
            // Both entries are written because ReportContacts indexes the table in whichever order
            // the manifold has its bodies.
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
            // Takes the lowest free slot from 1 on. With slots 0, 1 and 3 in use the new material
            // gets 2, and shapes still holding a released index 2 will use it.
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
            // Comparing the slot's content with the argument keeps a material of another scene,
            // which may have the same index, from releasing this scene's one.
            const MaterialIndex index = material.GetIndex();
            // The default material lives as long as the scene.
            if (index == 0 || index >= m_Materials.size() || m_Materials[index].get() != &material)
                return;
            // Only the slot is emptied. Shapes keep the index and fall back on the default
            // material until the slot is taken again.
            m_Materials[index].reset();
        }

        int32_t BulletScene::GetMaterialCount() const
        {
            // Counts the filled slots, the default material's among them, so a new scene already
            // answers 1.
            return static_cast<int32_t>(std::count_if(m_Materials.begin(), m_Materials.end(),
                                                      [](const std::unique_ptr<Material>& m) { return m != nullptr; }));
        }

        // A rigid body must go in through addRigidBody, which makes the solver move it and gives
        // it the world's gravity. The flag must match the one given to RemoveObject.
        void BulletScene::AddObject(btCollisionObject& object, bool body)
        {
            if (body)
                m_World->addRigidBody(btRigidBody::upcast(&object));
            else
                m_World->addCollisionObject(&object);
        }

        void BulletScene::RemoveObject(btCollisionObject& object, bool body)
        {
            if (body)
                m_World->removeRigidBody(btRigidBody::upcast(&object));
            else
                m_World->removeCollisionObject(&object);
        }

        // Builds a one-shape actor from a flat description by filling the general descriptions and
        // using the functions for those. A mass of 0 means a static actor; IsValid has already
        // refused negative ones.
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
            // This description gives half the distance between the capsule's end centres and
            // ShapeDesc the whole: 0.5 here becomes a height of 1.
            if (desc.shape == ShapeType::Capsule)
                shape.dimensions.y = 2.0f * desc.dimensions.y;
            shape.group = desc.group;
            shape.material = desc.material;
            shape.flags = desc.trigger ? ShapeFlag::kTrigger : 0;
            shape.userData = desc.shapeUserData;
            Pose pose;
            pose.position = desc.position;
            pose.rotation = Quaternionf(desc.rotation[0], desc.rotation[1], desc.rotation[2], desc.rotation[3]);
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
            // A total mass above 0 wins over the density, so the 0 density is not used; the call
            // is there for the inertia and the mass frame. For a trigger no shape has mass, it
            // changes nothing, and the body keeps what BodyDesc gave.
            actor->UpdateMassFromShapes(0.0f, desc.mass);
            return actor;
        }

        // Makes a body without shapes and applies the description through the actor's own setters,
        // so that the same rules hold for creation as for later changes. Shapes are added
        // afterwards by the caller.
        Actor* BulletScene::CreateBody(const BodyDesc& desc)
        {
            if (s_ActorsFailForTesting)
            {
                m_SDK.Error(ErrorCode::OutOfMemory, "Scene::CreateBody: no more actors", __FILE__, __LINE__);
                return nullptr;
            }
            if (!desc.IsValid())
            {
                Error("Scene::CreateBody: the body description is invalid", __LINE__);
                return nullptr;
            }
            // No motion state is given, so poses are read and written on the body directly. The
            // shape is null only until the actor's constructor sets its compound.
            auto actorObject = std::make_unique<btRigidBody>(
                btRigidBody::btRigidBodyConstructionInfo(desc.mass, nullptr, nullptr, ToBullet(desc.inertia)));
            btRigidBody& body = *actorObject;
            m_Actors.push_back(std::make_unique<BulletActor>(*this, std::move(actorObject), desc.userData));
            BulletActor& actor = *m_Actors.back();
            body.setWorldTransform(ToBullet(desc.pose) * ToBullet(desc.massFrame));
            // A negative threshold in the description asks for the SDK's default, which is stored
            // squared. Zero is a real value and is taken as it is.
            body.setSleepingThresholds(
                desc.sleepLinearVelocity >= 0.0f
                    ? desc.sleepLinearVelocity
                    : std::sqrt(m_SDK.GetParameter(Parameter::DefaultSleepLinearVelocitySquared)),
                desc.sleepAngularVelocity >= 0.0f
                    ? desc.sleepAngularVelocity
                    : std::sqrt(m_SDK.GetParameter(Parameter::DefaultSleepAngularVelocitySquared)));
            // The body goes in with its compound still empty but set: Bullet puts only bodies that
            // have a shape into the broad phase.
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
            // Walks the bits 1, 2, 4 and so on up to kKinematic; a higher bit in the description
            // is not carried over.
            for (uint32_t bit = 1; bit <= BodyFlag::kKinematic; bit <<= 1)
                actor.SetBodyFlag(bit, (desc.bodyFlags & bit) != 0);
            actor.SetActorFlag(ActorFlag::kDisableCollision, (desc.actorFlags & ActorFlag::kDisableCollision) != 0);
            actor.SetActorFlag(ActorFlag::kForceConeFriction, (desc.actorFlags & ActorFlag::kForceConeFriction) != 0);
            // The velocities come after the flags, since turning the body kinematic sets them to
            // zero.
            actor.SetLinearVelocity(desc.linearVelocity);
            actor.SetAngularVelocity(desc.angularVelocity);
            return &actor;
        }

        // A static actor is a plain collision object, never a rigid body, and that is what makes
        // IsDynamic false later. It carries no user data of its own; the shape has it.
        Actor* BulletScene::CreateStaticActor(const ShapeDesc& shape, const Pose& pose)
        {
            if (s_ActorsFailForTesting)
            {
                m_SDK.Error(ErrorCode::OutOfMemory, "Scene::CreateStaticActor: no more actors", __FILE__, __LINE__);
                return nullptr;
            }
            if (!shape.IsValid() || !pose.IsFinite())
            {
                Error("Scene::CreateStaticActor: the shape description is invalid", __LINE__);
                return nullptr;
            }
            auto object = std::make_unique<btCollisionObject>();
            object->setWorldTransform(ToBullet(pose));
            // Marks the object as immovable for Bullet. Static actors never meet each other in any
            // case, as PairAllowed refuses such pairs.
            object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT);
            m_Actors.push_back(std::make_unique<BulletActor>(*this, std::move(object), nullptr));
            BulletActor& actor = *m_Actors.back();
            // Added while it is still empty. CreateShape then attaches the shape and refreshes the
            // broad phase entry with the real bounds.
            AddObject(actor.GetObject(), false);
            actor.CreateShape(shape);
            return &actor;
        }

        // Without this the leave loop in ReportContacts would read the user data of a destroyed
        // shape. Erasing keeps the list sorted, and no leave event is sent.
        void BulletScene::ForgetShape(const BulletShape& shape)
        {
            std::erase_if(m_TriggerTouching,
                          [&shape](const ActorPair& pair) { return pair.first == &shape || pair.second == &shape; });
        }

        // Clears the scene's records of the actor before destroying it. Its shapes' trigger
        // records go from within its destructor.
        void BulletScene::ReleaseActor(Actor& actor)
        {
            auto found = std::find_if(m_Actors.begin(), m_Actors.end(),
                                      [&actor](const std::unique_ptr<BulletActor>& a) { return a.get() == &actor; });
            if (found == m_Actors.end())
                return;
            // Has to be asked before the erase below, which destroys the actor.
            if (actor.IsDynamic())
                --m_DynamicActorCount;
            // A released actor reports nothing more.
            std::erase_if(m_Touching,
                          [&actor](const ActorPair& pair) { return pair.first == &actor || pair.second == &actor; });
            // A later actor could be given the same address and would inherit the ignored pair if
            // it were left here. erase returns the next position, so the loop stays valid while
            // removing.
            for (auto i = m_IgnoredPairs.begin(); i != m_IgnoredPairs.end();)
                i = i->first == &actor || i->second == &actor ? m_IgnoredPairs.erase(i) : std::next(i);
            m_Actors.erase(found);
        }

        // [SECTION] BulletShape

        BulletShape::BulletShape(BulletActor& actor, const ShapeDesc& desc)
            : m_Actor(actor), m_Type(desc.type), m_Dimensions(desc.dimensions), m_LocalPose(desc.localPose),
              m_Group(desc.group), m_Material(desc.material), m_Flags(desc.flags), m_TypeFlags(desc.typeFlags),
              m_Mesh(IsMeshKind(desc.type) ? desc.mesh : nullptr), m_UserData(desc.userData),
              m_Shape(MakeBulletShape(desc.type, desc.dimensions, m_Mesh))
        {
            // ShapeOfChild reads this pointer to get from a compound's child back to the shape, so
            // each newly made Bullet shape needs it.
            m_Shape->setUserPointer(this);
            if (m_Mesh != nullptr)
                ++m_Mesh->users;
        }

        BulletShape::~BulletShape()
        {
            // The Bullet shape references the mesh's tree: it goes first.
            m_Shape.reset();
            if (m_Mesh != nullptr)
            {
                // The count goes down first, because MeshUnused frees a released mesh only at zero
                // users. The mesh may be gone after the call.
                --m_Mesh->users;
                m_Actor.GetBulletScene().MeshUnused(*m_Mesh);
            }
        }

        btCollisionObject& BulletShape::GetCollisionObject() const
        {
            return m_TriggerObject != nullptr ? *m_TriggerObject : m_Actor.GetObject();
        }

        btTransform BulletShape::GetWorldTransform() const
        {
            // For a trigger object or a compound child this is the same place Bullet has it, found
            // without going through the mass frame.
            return m_Actor.GetActorTransform() * ToBullet(m_LocalPose);
        }

        Actor& BulletShape::GetActor() const
        {
            return m_Actor;
        }

        void BulletShape::SetLocalPose(const Pose& pose)
        {
            if (!pose.IsFinite())
            {
                m_Actor.Error("Shape::SetLocalPose: the pose must be finite", __LINE__);
                return;
            }
            m_LocalPose = pose;
            m_Actor.PlaceShape(*this);
        }

        Pose BulletShape::GetGlobalPose() const
        {
            return FromBullet(m_Actor.GetActorTransform() * ToBullet(m_LocalPose));
        }

        void BulletShape::SetGlobalPose(const Pose& pose)
        {
            if (!pose.IsFinite())
            {
                m_Actor.Error("Shape::SetGlobalPose: the pose must be finite", __LINE__);
                return;
            }
            if (!m_Actor.IsDynamic())
            {
                // The static actor has only this shape: it moves as a whole.
                m_LocalPose = Pose();
                m_Actor.SetGlobalPose(pose);
                return;
            }
            // Turns the wanted world pose into one relative to the actor. With an unrotated actor
            // at (2, 0, 0), a shape wanted at (5, 0, 0) gets the local position (3, 0, 0).
            SetLocalPose(FromBullet(m_Actor.GetActorTransform().inverse() * ToBullet(pose)));
        }

        void BulletShape::SetGroup(uint16_t group)
        {
            if (group >= kGroupCount)
            {
                m_Actor.Error("Shape::SetGroup: groups must be between 0 and 31", __LINE__);
                return;
            }
            m_Group = group;
            // The group is part of the actor's group bits, which are built only while shapes are
            // attached, and the broad phase has to decide its pairs again.
            m_Actor.RefreshShapes();
        }

        void BulletShape::SetFlag(uint32_t flag, bool on)
        {
            const bool wasTrigger = IsTrigger();
            // The new flags are in place before the shapes are rebuilt, as AttachShape decides by
            // them. Other flags, such as the one for ray casts, are read at each use and need no
            // rebuild.
            m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag);
            if (wasTrigger != IsTrigger())
                m_Actor.RefreshShapes();
        }

        void BulletShape::SetDimensions(const Vector3f& dimensions)
        {
            ShapeDesc check;
            check.type = m_Type;
            check.dimensions = dimensions;
            // A mesh kind takes its size from the mesh and cannot be resized. The others go
            // through ShapeDesc::IsValid, so resizing obeys the same limits as creation.
            if (IsMeshKind(m_Type) || !check.IsValid())
            {
                m_Actor.Error("Shape::SetDimensions: the dimensions are invalid", __LINE__);
                return;
            }
            m_Dimensions = dimensions;
            // The compound or the trigger object still references the old Bullet shape: it lives until the
            // actor has re-attached the new one.
            const std::unique_ptr<btCollisionShape> previous = std::move(m_Shape);
            m_Shape = MakeBulletShape(m_Type, dimensions, nullptr);
            // The new Bullet shape knows nothing of its predecessor, and without the pointer the
            // compound's child would lead to no shape.
            m_Shape->setUserPointer(this);
            m_Actor.RefreshShapes();
        }

        void BulletShape::GetWorldBounds(Vector3f& minimum, Vector3f& maximum) const
        {
            btVector3 low, high;
            // Computed from the current poses, not read from the broad phase, so the answer is
            // right even while the scene's bounds are waiting for an update.
            m_Shape->getAabb(m_Actor.GetActorTransform() * ToBullet(m_LocalPose), low, high);
            minimum = FromBullet(low);
            maximum = FromBullet(high);
        }

        // [SECTION] BulletActor

        BulletActor::BulletActor(BulletScene& scene, std::unique_ptr<btCollisionObject> object, void* userData)
            : m_Scene(scene), m_Object(std::move(object)), m_Body(btRigidBody::upcast(m_Object.get())),
              m_UserData(userData)
        {
            // Together with the index below this tells ActorOf that the object stands for the
            // actor itself.
            m_Object->setUserPointer(this);
            m_Object->setUserIndex(kActorObject);
            // The compound stays the object's collision shape for life; shapes come and go as its
            // children. That spares replacing the shape of an object that is already in the world.
            m_Object->setCollisionShape(&m_Compound);
            // Bullet calls the contact-added callback only when one of the objects has this flag.
            // Without it contacts would ignore the kit's materials.
            m_Object->setCollisionFlags(m_Object->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
        }

        BulletActor::~BulletActor()
        {
            // The shapes' Bullet objects leave the world before the compound that references them goes.
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            {
                if (shape->GetTriggerObject() != nullptr)
                    m_Scene.RemoveObject(*shape->GetTriggerObject(), false);
                // Drops the trigger pairs the shape is part of, as trigger or as the other one,
                // while its address still identifies it.
                m_Scene.ForgetShape(*shape);
            }
            m_Scene.RemoveObject(*m_Object, m_Body != nullptr);
        }

        Scene& BulletActor::GetScene() const
        {
            return m_Scene;
        }

        void BulletActor::Error(const char* message, int32_t line) const
        {
            m_Scene.Error(message, line);
        }

        Shape* BulletActor::CreateShape(const ShapeDesc& desc)
        {
            if (!desc.IsValid())
            {
                Error("Actor::CreateShape: the shape description is invalid", __LINE__);
                return nullptr;
            }
            // GetStaticShapeCount, IsStaticTrigger and the trigger reports all rely on a static
            // actor having one shape at most.
            if (m_Body == nullptr && !m_Shapes.empty())
            {
                Error("Actor::CreateShape: a static actor has one shape", __LINE__);
                return nullptr;
            }
            m_Shapes.push_back(std::make_unique<BulletShape>(*this, desc));
            BulletShape& shape = *m_Shapes.back();
            AttachShape(shape);
            // The compound has grown inside an object the broad phase already knows. The refresh
            // gives it new bounds and lets pairs be decided with the new group bits.
            m_Scene.RefreshObject(*m_Object);
            return &shape;
        }

        void BulletActor::ReleaseShape(Shape& shape)
        {
            auto found = std::find_if(m_Shapes.begin(), m_Shapes.end(),
                                      [&shape](const std::unique_ptr<BulletShape>& s) { return s.get() == &shape; });
            if (found == m_Shapes.end())
                return;
            // The shape leaves Bullet while it still exists; the erase below destroys it together
            // with its Bullet shape.
            DetachShape(**found);
            m_Scene.ForgetShape(**found);
            m_Shapes.erase(found);
            // Removing a child moves the last one into its place and the group bits may hold a
            // group nobody has any more, so both are rebuilt from the remaining shapes.
            RefreshShapes();
        }

        // Hooks a shape into Bullet in one of two ways. A trigger on a body needs an object of its
        // own because contact response is switched off for a whole object, and the body's other
        // shapes must go on colliding.
        void BulletActor::AttachShape(BulletShape& shape)
        {
            if (m_Body != nullptr && shape.IsTrigger())
            {
                // A trigger on a body: a no-response object of its own, placed before each step.
                auto object = std::make_unique<btCollisionObject>();
                object->setCollisionShape(&shape.GetBulletShape());
                object->setUserPointer(&shape);
                object->setUserIndex(kTriggerObject);
                object->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                                          btCollisionObject::CF_KINEMATIC_OBJECT);
                // Bullet skips pairs of which both objects are inactive. Staying active keeps the
                // trigger's pairs tested while the bodies in it sleep.
                object->setActivationState(DISABLE_DEACTIVATION);
                object->setWorldTransform(GetActorTransform() * ToBullet(shape.GetLocalPose()));
                btCollisionObject& added = *object;
                shape.SetTriggerObject(std::move(object));
                // The shape owns the object by now, so the world is given one whose lifetime
                // DetachShape and the actor's destructor look after.
                m_Scene.AddObject(added, false);
            }
            else
            {
                // Child transforms are relative to the centre of mass: a shape at the actor's
                // origin with a mass frame at (0, 1, 0) becomes a child at (0, -1, 0).
                m_Compound.addChildShape(ToBullet(m_MassFrame).inverse() * ToBullet(shape.GetLocalPose()),
                                         &shape.GetBulletShape());
                // A static trigger meets others by its own group; a body's trigger objects carry theirs.
                if (!shape.IsTrigger() || m_Body == nullptr)
                    m_GroupBits |= 1u << shape.GetGroup();
                // Here the whole object may lose its contact response, because a static actor has
                // no other shape that would need it.
                if (m_Body == nullptr && shape.IsTrigger())
                    m_Object->setCollisionFlags(m_Object->getCollisionFlags() |
                                                btCollisionObject::CF_NO_CONTACT_RESPONSE);
            }
        }

        // Goes by what is attached and not by the trigger flag, which SetFlag has already changed
        // when it asks for a rebuild. A shape that is neither attached nor a child is left alone.
        void BulletActor::DetachShape(BulletShape& shape)
        {
            if (shape.GetTriggerObject() != nullptr)
            {
                m_Scene.RemoveObject(*shape.GetTriggerObject(), false);
                shape.SetTriggerObject(nullptr);
            }
            else
                m_Compound.removeChildShape(&shape.GetBulletShape());
        }

        void BulletActor::RefreshShapes()
        {
            // Rebuilt in shape order, so that compound child i is the i-th contact shape.
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                DetachShape(*shape);
            // Takes out what the loop above could not find: after SetDimensions the compound still
            // holds the old Bullet shape, while the shape object already has the new one.
            while (m_Compound.getNumChildShapes() > 0)
                m_Compound.removeChildShapeByIndex(m_Compound.getNumChildShapes() - 1);
            // Collected again by AttachShape. Without the reset a group would stay set after the
            // last shape in it changed or left.
            m_GroupBits = 0;
            if (m_Body == nullptr)
                m_Object->setCollisionFlags(m_Object->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE);
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                AttachShape(*shape);
            // Renewing the proxy drops its cached pairs and finds them again, so changed bounds,
            // groups and trigger state all take effect.
            m_Scene.RefreshObject(*m_Object);
        }

        // Follows a changed local pose without a rebuild: only the transform in the trigger object
        // or the compound changes. The broad phase is not told at once; queries bring the bounds
        // up to date when they need them.
        void BulletActor::PlaceShape(BulletShape& shape)
        {
            m_Scene.MarkBoundsDirty(m_Body == nullptr);
            if (btCollisionObject* trigger = shape.GetTriggerObject())
            {
                trigger->setWorldTransform(GetActorTransform() * ToBullet(shape.GetLocalPose()));
                return;
            }
            for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
            {
                if (m_Compound.getChildShape(i) == &shape.GetBulletShape())
                {
                    m_Compound.updateChildTransform(i,
                                                    ToBullet(m_MassFrame).inverse() * ToBullet(shape.GetLocalPose()));
                    break;
                }
            }
        }

        // Moves the actor at once, without the velocity a kinematic target would give. The trigger
        // objects of a body are separate from it and have to be moved along here.
        void BulletActor::SetGlobalPose(const Pose& pose)
        {
            if (!Accept(pose.IsFinite(), "Actor::SetGlobalPose: the pose must be finite", __LINE__))
                return;
            if (m_Body != nullptr)
            {
                const btTransform world = ToBullet(pose) * ToBullet(m_MassFrame);
                m_Body->setWorldTransform(world);
                // Bullet derives a kinematic body's velocity from the distance between this
                // transform and the world transform. Keeping the two equal stops a jump from
                // counting as motion.
                m_Body->setInterpolationWorldTransform(world);
                for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                    if (btCollisionObject* trigger = shape->GetTriggerObject())
                        trigger->setWorldTransform(ToBullet(pose) * ToBullet(shape->GetLocalPose()));
            }
            else
            {
                m_Object->setWorldTransform(ToBullet(pose));
                m_Scene.MarkTreeMoved();
            }
            // The new bounds go in right away, so a query before the next step finds the actor at
            // its new place.
            m_Scene.GetWorld().updateSingleAabb(m_Object.get());
        }

        void BulletActor::SetKinematicTarget(const Pose& pose)
        {
            if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) == 0)
                return;
            if (!Accept(pose.IsFinite(), "Actor::SetKinematicTarget: the pose must be finite", __LINE__))
                return;
            // Stored as a centre-of-mass pose, the form BeforeStep hands to Bullet. A second call
            // before the step replaces the first; the body does not move until then.
            m_KinematicTarget = ToBullet(pose) * ToBullet(m_MassFrame);
            m_HasKinematicTarget = true;
        }

        void BulletActor::SetActorGroup(uint16_t group)
        {
            // ReportContacts uses the group as an array index without checking it, so the limit is
            // enforced here.
            if (Accept(group < kActorGroupCount, "Actor::SetActorGroup: actor groups must be between 0 and 2",
                       __LINE__))
                m_ActorGroup = group;
        }

        void BulletActor::SetActorFlag(uint32_t flag, bool on)
        {
            m_ActorFlags = on ? (m_ActorFlags | flag) : (m_ActorFlags & ~flag);
            // Only this flag is read by the pair filter, so only it calls for new pair decisions.
            if (flag & ActorFlag::kDisableCollision)
                m_Scene.RefreshObject(*m_Object);
        }

        void BulletActor::SaveToDesc(BodyDesc& desc) const
        {
            desc.pose = GetGlobalPose();
            // A static actor fills in the pose alone; the other fields of the description keep
            // what the caller had in them.
            if (m_Body == nullptr)
                return;
            desc.mass = m_Mass;
            desc.massFrame = m_MassFrame;
            desc.inertia = m_Inertia;
            desc.linearDamping = m_LinearDamping;
            desc.angularDamping = m_AngularDamping;
            desc.bodyFlags = m_BodyFlags;
            desc.actorFlags = m_ActorFlags;
            desc.solverIterationCount = m_SolverIterations;
            desc.linearVelocity = GetLinearVelocity();
            desc.angularVelocity = GetAngularVelocity();
            desc.maxAngularVelocity = m_MaxAngularVelocity;
            desc.sleepLinearVelocity = m_Body->getLinearSleepingThreshold();
            desc.sleepAngularVelocity = m_Body->getAngularSleepingThreshold();
            desc.actorGroup = m_ActorGroup;
            desc.userData = m_UserData;
        }

        // Copies the stored mass and inertia to Bullet in the form the body's kind needs. The
        // setters and flag changes end here, so the stored values stay the ones that count.
        void BulletActor::ApplyMassProperties()
        {
            if (m_Body == nullptr)
                return;
            if ((m_BodyFlags & BodyFlag::kKinematic) != 0)
            {
                // Kinematic bodies push without being pushed: no inverse mass, but still no static object.
                m_Body->setMassProps(0.0f, btVector3(0.0f, 0.0f, 0.0f));
                m_Body->setCollisionFlags(m_Body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
            }
            else
                m_Body->setMassProps(m_Mass, ToBullet(m_Inertia));
            // Bullet keeps the inverse inertia turned to world axes and uses that in the solver,
            // so it has to be worked out again after a change.
            m_Body->updateInertiaTensor();
            ApplyFactors();
        }

        void BulletActor::ApplyFactors()
        {
            const uint32_t f = m_BodyFlags;
            // A factor of 0 takes away motion along that axis. Bits 2, 4 and 8 clear x, y and z
            // for translation, the next line's 16, 32 and 64 do so for rotation: flags of 4 give
            // the linear factor (1, 0, 1).
            m_Body->setLinearFactor(btVector3((f & 2) ? 0.0f : 1.0f, (f & 4) ? 0.0f : 1.0f, (f & 8) ? 0.0f : 1.0f));
            m_Body->setAngularFactor(btVector3((f & 16) ? 0.0f : 1.0f, (f & 32) ? 0.0f : 1.0f, (f & 64) ? 0.0f : 1.0f));
        }

        void BulletActor::SetMass(float mass)
        {
            if (m_Body == nullptr ||
                !Accept(IsFinite(mass) && mass > 0.0f, "Actor::SetMass: the mass must be finite and above 0", __LINE__))
                return;
            m_Mass = mass;
            ApplyMassProperties();
        }

        // Moves the centre of mass without moving the actor: the world transform and the
        // children's transforms are recomputed around an unchanged actor pose.
        void BulletActor::SetMassFrame(const Pose& frame)
        {
            if (m_Body == nullptr ||
                !Accept(frame.IsFinite(), "Actor::SetMassFrame: the frame must be finite", __LINE__))
                return;
            // Must be read before m_MassFrame changes, because the actor's pose is derived from
            // the old frame.
            const btTransform actorPose = GetActorTransform();
            Pose normalized = frame;
            normalized.rotation = NormalizeSafe(frame.rotation);
            m_MassFrame = normalized;
            const btTransform world = actorPose * ToBullet(m_MassFrame);
            m_Body->setWorldTransform(world);
            m_Body->setInterpolationWorldTransform(world);
            for (int i = 0; i < m_Compound.getNumChildShapes(); ++i)
            {
                const BulletShape* shape = ShapeOfChild(i);
                // The false holds back the compound's bounds until all children are in place; they
                // are computed once after the loop.
                m_Compound.updateChildTransform(i, ToBullet(m_MassFrame).inverse() * ToBullet(shape->GetLocalPose()),
                                                false);
            }
            m_Compound.recalculateLocalAabb();
            // False because only bodies get this far, so the static actors' bounds need no
            // refresh.
            m_Scene.MarkBoundsDirty(false);
        }

        void BulletActor::SetInertia(const Vector3f& inertia)
        {
            if (m_Body == nullptr ||
                !Accept(IsFinite(inertia) && inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f,
                        "Actor::SetInertia: the inertia must be finite and not negative", __LINE__))
                return;
            m_Inertia = inertia;
            ApplyMassProperties();
        }

        // Gives the body its mass, inertia and mass frame from the shapes that have mass, spread
        // evenly by volume. A total mass above 0 is used as it is, otherwise the density times the
        // volume. False means nothing was changed: no shape with a volume, or no positive mass.
        bool BulletActor::UpdateMassFromShapes(float density, float totalMass)
        {
            if (m_Body == nullptr || !IsFinite(density) || !IsFinite(totalMass))
                return false;
            // Each contact shape weighs by its volume; the principal axes of the whole give the mass frame.
            btCompoundShape placed(false, static_cast<int>(m_Shapes.size()));
            std::vector<btScalar> masses;
            float volume = 0.0f;
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            {
                if (!shape->HasMass())
                    continue;
                const float v = ShapeVolume(shape->GetType(), shape->GetDimensions(), shape->GetMesh());
                placed.addChildShape(ToBullet(shape->GetLocalPose()), &shape->GetBulletShape());
                masses.push_back(v);
                volume += v;
            }
            if (masses.empty() || volume <= 0.0f)
                return false;
            const float mass = totalMass > 0.0f ? totalMass : density * volume;
            if (!(mass > 0.0f))
                return false;
            // Shares the mass out by volume: volumes 1 and 3 with a total mass of 10 are scaled by
            // 10 / 4 and become masses 2.5 and 7.5.
            for (btScalar& m : masses)
                m *= mass / volume;
            btTransform principal;
            btVector3 inertia;
            // Finds the centre of mass and the axes on which the inertia is diagonal. Bullet
            // stores only a diagonal inertia, so the body's frame has to be turned to those axes.
            placed.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
            m_Mass = mass;
            m_Inertia = FromBullet(inertia);
            SetMassFrame(FromBullet(principal));
            // Comes after the mass frame, since the world inertia is computed from the body's
            // rotation, which the new frame has just changed.
            ApplyMassProperties();
            return true;
        }

        void BulletActor::SetLinearDamping(float damping)
        {
            if (m_Body != nullptr &&
                Accept(IsFinite(damping) && damping >= 0.0f,
                       "Actor::SetLinearDamping: damping must be finite and not negative", __LINE__))
                m_LinearDamping = damping;
        }

        void BulletActor::SetAngularDamping(float damping)
        {
            if (m_Body != nullptr &&
                Accept(IsFinite(damping) && damping >= 0.0f,
                       "Actor::SetAngularDamping: damping must be finite and not negative", __LINE__))
                m_AngularDamping = damping;
        }

        void BulletActor::SetBodyFlag(uint32_t flag, bool on)
        {
            if (m_Body == nullptr)
                return;
            // Kept so that the costly switches below run only when their bit really changes.
            // Setting a flag again thus does not, for example, stop a kinematic body.
            const uint32_t before = m_BodyFlags;
            m_BodyFlags = on ? (m_BodyFlags | flag) : (m_BodyFlags & ~flag);
            if ((before ^ m_BodyFlags) & BodyFlag::kDisableGravity)
            {
                if (m_BodyFlags & BodyFlag::kDisableGravity)
                {
                    // The flag keeps the world from handing its gravity to the body again, and the
                    // zero takes away the gravity it already has. Either one alone would leave
                    // gravity on now or bring it back later.
                    m_Body->setFlags(m_Body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
                    m_Body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
                }
                else
                {
                    m_Body->setFlags(m_Body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
                    m_Body->setGravity(m_Scene.GetWorld().getGravity());
                }
            }
            if ((before ^ m_BodyFlags) & BodyFlag::kKinematic)
            {
                int flags = m_Body->getCollisionFlags();
                if (m_BodyFlags & BodyFlag::kKinematic)
                {
                    m_Body->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
                    // A kinematic body never goes to sleep, so bodies resting on it notice when it
                    // starts to move.
                    m_Body->setActivationState(DISABLE_DEACTIVATION);
                    m_Body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                    m_Body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
                }
                else
                {
                    m_Body->setCollisionFlags(flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
                    // setActivationState refuses to leave DISABLE_DEACTIVATION, so the state must
                    // be forced for the body to be able to sleep again.
                    m_Body->forceActivationState(ACTIVE_TAG);
                    m_HasKinematicTarget = false;
                }
            }
            // Called for any flag: a kinematic change needs other mass values and a locked axis
            // other factors.
            ApplyMassProperties();
        }

        void BulletActor::SetLinearVelocity(const Vector3f& velocity)
        {
            if (m_Body != nullptr && Accept(IsFinite(velocity), "Actor::SetLinearVelocity: must be finite", __LINE__))
                m_Body->setLinearVelocity(ToBullet(velocity));
        }

        void BulletActor::SetAngularVelocity(const Vector3f& velocity)
        {
            if (m_Body != nullptr && Accept(IsFinite(velocity), "Actor::SetAngularVelocity: must be finite", __LINE__))
                m_Body->setAngularVelocity(ToBullet(velocity));
        }

        void BulletActor::SetMaxAngularVelocity(float value)
        {
            if (m_Body != nullptr &&
                Accept(IsFinite(value) && value >= 0.0f, "Actor::SetMaxAngularVelocity: must be finite", __LINE__))
                m_MaxAngularVelocity = value;
        }

        void BulletActor::SetSolverIterationCount(int32_t count)
        {
            if (m_Body != nullptr && Accept(count >= 1 && count <= 255,
                                            "Actor::SetSolverIterationCount: must be between 1 and 255", __LINE__))
                m_SolverIterations = count;
        }

        void BulletActor::SetSleepLinearVelocity(float value)
        {
            // Negative values end as 0 here, whereas a negative threshold in BodyDesc asks for the
            // default. Bullet sets both thresholds in one call, so the other one is passed back
            // unchanged.
            if (m_Body != nullptr && Accept(IsFinite(value), "Actor::SetSleepLinearVelocity: must be finite", __LINE__))
                m_Body->setSleepingThresholds(std::max(0.0f, value), m_Body->getAngularSleepingThreshold());
        }

        void BulletActor::SetSleepAngularVelocity(float value)
        {
            if (m_Body != nullptr &&
                Accept(IsFinite(value), "Actor::SetSleepAngularVelocity: must be finite", __LINE__))
                m_Body->setSleepingThresholds(m_Body->getLinearSleepingThreshold(), std::max(0.0f, value));
        }

        void BulletActor::PutToSleep()
        {
            // Kinematic bodies are left out, since their activation state is meant to stay at
            // DISABLE_DEACTIVATION.
            if (m_Body != nullptr && (m_BodyFlags & BodyFlag::kKinematic) == 0)
            {
                m_Body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
                m_Body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
                m_Body->setActivationState(ISLAND_SLEEPING);
            }
        }

        // The wake counter is not used: the body becomes active and its idle time starts again
        // from Bullet's own count.
        void BulletActor::WakeUp(float)
        {
            if (m_Body != nullptr && (m_BodyFlags & BodyFlag::kKinematic) == 0)
                m_Body->activate(true);
        }

        // Force and Acceleration are collected and act during the next step, the other modes
        // change the velocity at once. An unknown mode is reported and leaves the body asleep if
        // it was.
        void BulletActor::AddForce(const Vector3f& force, ForceMode mode, bool local)
        {
            if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) != 0 ||
                !Accept(IsFinite(force), "Actor::AddForce: the force must be finite", __LINE__))
                return;
            // A local force is turned by the actor's axes, not the body's, which may be rotated by
            // the mass frame.
            const btVector3 f = local ? GetActorTransform().getBasis() * ToBullet(force) : ToBullet(force);
            // Both velocities are saved before anything is applied, as they are what
            // VelocitiesStayFinite goes back to.
            const btVector3 linear = m_Body->getLinearVelocity();
            const btVector3 angular = m_Body->getAngularVelocity();
            switch (mode)
            {
                case ForceMode::Force:
                    m_Body->applyCentralForce(f);
                    break;
                case ForceMode::Acceleration:
                    // The solver divides by the mass again: an acceleration of 3 on a body of mass
                    // 2 is applied as a force of 6 and gives 3 once more.
                    m_Body->applyCentralForce(f * m_Mass);
                    break;
                case ForceMode::Impulse:
                case ForceMode::SmoothImpulse:
                    m_Body->applyCentralImpulse(f);
                    break;
                case ForceMode::VelocityChange:
                case ForceMode::SmoothVelocityChange:
                    // Writing the velocity directly passes by Bullet's axis locks, so the linear
                    // factor is applied here by hand.
                    m_Body->setLinearVelocity(m_Body->getLinearVelocity() + f * m_Body->getLinearFactor());
                    break;
                default:
                    Error("Actor::AddForce: unknown force mode", __LINE__);
                    return;
            }
            if (!VelocitiesStayFinite(linear, angular, "Actor::AddForce: the velocity it gives is not finite",
                                      __LINE__))
                return;
            m_Body->activate(true);
        }

        void BulletActor::AddTorque(const Vector3f& torque, ForceMode mode, bool local)
        {
            if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) != 0 ||
                !Accept(IsFinite(torque), "Actor::AddTorque: the torque must be finite", __LINE__))
                return;
            const btVector3 t = local ? GetActorTransform().getBasis() * ToBullet(torque) : ToBullet(torque);
            const btMatrix3x3 frame = m_Body->getWorldTransform().getBasis();
            const btMatrix3x3 worldInertia = frame.scaled(ToBullet(m_Inertia)) * frame.transpose();
            const btVector3 linear = m_Body->getLinearVelocity();
            const btVector3 angular = m_Body->getAngularVelocity();
            switch (mode)
            {
                case ForceMode::Force:
                    m_Body->applyTorque(t);
                    break;
                case ForceMode::Acceleration:
                    // The angular form of mass times acceleration: Bullet multiplies by the
                    // inverse inertia, which leaves the acceleration that was asked for.
                    m_Body->applyTorque(worldInertia * t);
                    break;
                case ForceMode::Impulse:
                case ForceMode::SmoothImpulse:
                    m_Body->applyTorqueImpulse(t);
                    break;
                case ForceMode::VelocityChange:
                case ForceMode::SmoothVelocityChange:
                    m_Body->setAngularVelocity(m_Body->getAngularVelocity() + t * m_Body->getAngularFactor());
                    break;
                default:
                    Error("Actor::AddTorque: unknown force mode", __LINE__);
                    return;
            }
            if (!VelocitiesStayFinite(linear, angular, "Actor::AddTorque: the velocity it gives is not finite",
                                      __LINE__))
                return;
            m_Body->activate(true);
        }

        void BulletActor::AddForceAtPosition(const Vector3f& force, const Vector3f& position, ForceMode mode)
        {
            if (m_Body == nullptr || (m_BodyFlags & BodyFlag::kKinematic) != 0 ||
                !Accept(IsFinite(force) && IsFinite(position), "Actor::AddForceAtPosition: must be finite", __LINE__))
                return;
            const btVector3 f = ToBullet(force);
            // Bullet wants the point relative to the centre of mass. A force through the centre
            // has a zero arm and causes no spin.
            const btVector3 arm = ToBullet(position) - m_Body->getCenterOfMassPosition();
            const btVector3 linear = m_Body->getLinearVelocity();
            const btVector3 angular = m_Body->getAngularVelocity();
            switch (mode)
            {
                case ForceMode::Force:
                    m_Body->applyForce(f, arm);
                    break;
                case ForceMode::Acceleration:
                    m_Body->applyForce(f * m_Mass, arm);
                    break;
                case ForceMode::Impulse:
                case ForceMode::SmoothImpulse:
                    m_Body->applyImpulse(f, arm);
                    break;
                case ForceMode::VelocityChange:
                case ForceMode::SmoothVelocityChange:
                    // The mass cancels out for the linear part, so the centre's velocity changes
                    // by f; the spin still depends on the body's inertia and the arm.
                    m_Body->applyImpulse(f * m_Mass, arm);
                    break;
                default:
                    Error("Actor::AddForceAtPosition: unknown force mode", __LINE__);
                    return;
            }
            if (!VelocitiesStayFinite(linear, angular, "Actor::AddForceAtPosition: the velocity it gives is not finite",
                                      __LINE__))
                return;
            m_Body->activate(true);
        }

        bool BulletActor::VelocitiesStayFinite(const btVector3& linear, const btVector3& angular, const char* message,
                                               int32_t line)
        {
            // An impulse or a velocity change acts at once, and a large one at a long arm can overflow the body's
            // velocity: the body keeps the velocity it had.
            if (VelocitiesAreFinite())
                return true;
            // Both are restored even if only one of them overflowed, so the body does not keep
            // half of a rejected push.
            m_Body->setLinearVelocity(linear);
            m_Body->setAngularVelocity(angular);
            Error(message, line);
            return false;
        }

        Vector3f BulletActor::GetPointVelocity(const Vector3f& worldPoint) const
        {
            if (m_Body == nullptr)
                return Vector3f(0.0f, 0.0f, 0.0f);
            // The linear velocity plus the spin crossed with the arm from the centre of mass. A
            // body at rest that spins at (0, 0, 2) moves at (0, 2, 0) at the point one unit along
            // x.
            return FromBullet(
                m_Body->getVelocityInLocalPoint(ToBullet(worldPoint) - m_Body->getCenterOfMassPosition()));
        }

        void BulletActor::BeforeStep(float dt)
        {
            if (m_Body == nullptr)
                return;
            if ((m_BodyFlags & BodyFlag::kKinematic) != 0)
            {
                // Moving to the target within the step gives the velocity that pushes other bodies.
                if (m_HasKinematicTarget && dt > 0.0f)
                {
                    btVector3 linear, angular;
                    // The velocity that covers the way in one step: one unit in 0.02 s is 50.
                    // Bodies in contact are pushed with that speed.
                    btTransformUtil::calculateVelocity(m_Body->getWorldTransform(), m_KinematicTarget, dt, linear,
                                                       angular);
                    m_Body->setLinearVelocity(linear);
                    m_Body->setAngularVelocity(angular);
                    // A jump too long for a float velocity moves the body without pushing anything.
                    if (!VelocitiesAreFinite())
                        StopMoving();
                    m_Body->setInterpolationWorldTransform(m_Body->getWorldTransform());
                    // The body is put at its target at the start of the step, so contacts are
                    // looked for there and the end does not depend on the solver. The
                    // interpolation transform above keeps where it came from.
                    m_Body->setWorldTransform(m_KinematicTarget);
                    // A target lasts one step. Without a new one the next step takes the other
                    // branch and sets the velocities to zero, so the body stops pushing.
                    m_HasKinematicTarget = false;
                }
                else
                    StopMoving();
            }
            else
            {
                // A script's velocity or impulse may ask for any finite spin, and Bullet's solver starts from the
                // spin as it finds it: the limit holds when the step begins as well as when it ends.
                m_Body->setAngularVelocity(LimitedSpin(m_Body->getAngularVelocity()));
                KeepGyroscopicTermInRange(dt);
            }
            // Taken after a kinematic target has been applied, so that undoing the step leaves
            // such a body at the target.
            m_PoseAtStepStart = m_Body->getWorldTransform();
            // Bullet does not know that these objects belong to the body, so they are placed by
            // hand before contacts are looked for. Within the step they stay where the body began
            // it.
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                if (btCollisionObject* trigger = shape->GetTriggerObject())
                    trigger->setWorldTransform(GetActorTransform() * ToBullet(shape->GetLocalPose()));
        }

        constexpr float kLargestGyroscopicEntry = 1e12f;

        void BulletActor::KeepGyroscopicTermInRange(float dt)
        {
            // Bullet solves the gyroscopic term through a 3x3 system whose entries are about inertia x (1 + spin
            // x dt), in single precision, forming products of three entries: past the cube root of the largest
            // float (about 7e12) they overflow and the spin turns to NaN. A body that heavy turns without the term.
            const btVector3 inertia = m_Body->getLocalInertia();
            const float largest = std::max({inertia.x(), inertia.y(), inertia.z()});
            // An inertia of 1e11 with a spin of 7 and a step of 0.02 gives 1.14e11, and the term
            // stays on; an inertia of 1e12 reaches the limit even at rest and turns it off.
            const float entry = largest * (1.0f + m_Body->getAngularVelocity().length() * dt);
            const int flags = m_Body->getFlags();
            // Decided anew for each step, so a body that slows down gets the term back. The
            // comparison is false for NaN too, which leaves the term off.
            m_Body->setFlags(entry < kLargestGyroscopicEntry ? flags | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY
                                                             : flags & ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        }

        bool BulletActor::VelocitiesAreFinite() const
        {
            return IsFinite(FromBullet(m_Body->getLinearVelocity())) &&
                   IsFinite(FromBullet(m_Body->getAngularVelocity()));
        }

        // Checks the position, the three rows of the rotation and both velocities, since any of
        // them can be the first to go wrong.
        bool BulletActor::MotionIsFinite() const
        {
            const btTransform& pose = m_Body->getWorldTransform();
            const btMatrix3x3& basis = pose.getBasis();
            return IsFinite(FromBullet(pose.getOrigin())) && IsFinite(FromBullet(basis[0])) &&
                   IsFinite(FromBullet(basis[1])) && IsFinite(FromBullet(basis[2])) && VelocitiesAreFinite();
        }

        // The interpolated velocities are cleared as well: Bullet keeps them apart and would
        // otherwise still have the old motion in them.
        void BulletActor::StopMoving()
        {
            const btVector3 zero(0.0f, 0.0f, 0.0f);
            m_Body->setLinearVelocity(zero);
            m_Body->setAngularVelocity(zero);
            m_Body->setInterpolationLinearVelocity(zero);
            m_Body->setInterpolationAngularVelocity(zero);
        }

        btVector3 BulletActor::LimitedSpin(const btVector3& angular) const
        {
            const float speed = angular.length();
            // Keeps the axis and shortens the vector: a spin of 14 with a limit of 7 is halved. If
            // the length overflows to infinity the factor is 0 and the spin is stopped, which is
            // still finite. The second test avoids dividing by 0.
            return speed > m_MaxAngularVelocity && speed > 0.0f ? angular * (m_MaxAngularVelocity / speed) : angular;
        }

        void BulletActor::AfterStep(float dt)
        {
            // A zero step moves nothing, so there is neither damping to apply nor motion to undo.
            if (m_Body == nullptr || dt <= 0.0f)
                return;
            const bool kinematic = (m_BodyFlags & BodyFlag::kKinematic) != 0;
            if (!MotionIsFinite())
            {
                // Whatever the solver met on the way (a body of extreme size or speed, a contact far out), no
                // body leaves a step with a non-finite pose or velocity: it goes back to where the step began,
                // at rest, before the next step's bounds and contacts see it. A kinematic body meets this too:
                // the solver adds its contacts' impulses to its velocity, and the pushes that part overlapping
                // bodies to its pose, each times a zero inverse mass. Its pose was never the solver's to change,
                // so it ends the step at its target's as its script asked, and nothing is reported.
                m_Body->setWorldTransform(m_PoseAtStepStart);
                m_Body->setInterpolationWorldTransform(m_PoseAtStepStart);
                StopMoving();
                if (!kinematic)
                    m_Scene.Error("Scene::Simulate: a body's motion stopped being finite; it stays where the step "
                                  "began, at rest",
                                  __LINE__, ErrorCode::Internal);
                return;
            }
            if (kinematic)
                return;
            // Damping as v (1 - c dt), never reversing; Bullet's own damping would clamp c to 1.
            m_Body->setLinearVelocity(m_Body->getLinearVelocity() * std::max(0.0f, 1.0f - m_LinearDamping * dt));
            // With the default damping of 0.05 and a step of 0.02 the spin is multiplied by 0.999.
            // A damping of 100 would give -1, which the maximum turns into 0. The limit comes
            // last, so it holds for the value the scripts see.
            m_Body->setAngularVelocity(
                LimitedSpin(m_Body->getAngularVelocity() * std::max(0.0f, 1.0f - m_AngularDamping * dt)));
        }

        // [SECTION] Queries

        constexpr float kLargestDistance = std::numeric_limits<float>::max();

        /// Bullet's broad-phase walk along a segment, with a box around it for sweeps.
        template <class Visit> class ObjectsAlong final : public btBroadphaseRayCallback
        {
        public:
            // Fills in the fields the broad phase's ray test reads from its callback: the inverse
            // direction, its signs and how far to go.
            ObjectsAlong(const btVector3& from, const btVector3& to, Visit& visit) : m_Visit(visit)
            {
                btVector3 direction = to - from;
                const btScalar length = direction.length();
                // A segment without length has no direction, so the x axis stands in. The length
                // stays 0, and the walk gets no farther than the start.
                direction = length > 0.0f ? direction / length : btVector3(1.0f, 0.0f, 0.0f);
                for (int i = 0; i < 3; ++i)
                {
                    // The large number stands for one divided by zero, so a segment at right
                    // angles to an axis gives no infinity in the box tests.
                    m_rayDirectionInverse[i] = direction[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[i];
                    m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
                }
                // The direction has been made a unit vector, so the reach is a plain distance.
                m_lambda_max = length;
            }
            bool process(const btBroadphaseProxy* proxy) override
            {
                // The broad phase compares boxes only. The visitor still has to test the shapes
                // themselves, and it is called for each object found, however near an earlier hit
                // was.
                m_Visit(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
                return true;
            }

        private:
            Visit& m_Visit;
        };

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
            // Asked first, because the user pointer of a trigger object is a shape and its
            // collision shape is no compound.
            if (BulletShape* trigger = TriggerShapeOf(&object))
            {
                if ((groups >> trigger->GetGroup()) & 1u)
                    visit(*trigger, *object.getCollisionShape(), object.getWorldTransform());
                return;
            }
            BulletActor* actor = ActorOf(&object);
            if (actor == nullptr)
                return;
            // Shapes are visited one by one and not as a compound, so each can be filtered by its
            // own group and a hit leads straight to its shape. A static trigger is a child here
            // like any other.
            const btCompoundShape& compound = actor->GetCompound();
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
            {
                BulletShape* shape = actor->ShapeOfChild(i);
                if (shape != nullptr && ((groups >> shape->GetGroup()) & 1u))
                    visit(*shape, *compound.getChildShape(i),
                          object.getWorldTransform() * compound.getChildTransform(i));
            }
        }

        void BulletScene::UpdateDirtyBounds()
        {
            // Static actors are made at the origin and then placed: without a step in between, the tree keeps the
            // shape it had at the origin and every query walks most of it.
            if (m_TreeMoved)
            {
                // Cleared before the queries that follow, so the tree is optimised once for a
                // whole batch of placed actors.
                m_TreeMoved = false;
                m_Broadphase.optimize();
            }
            if (!m_BoundsDirty)
                return;
            // A step moves bodies only: static actors keep their bounds unless one of their shapes moved.
            const bool everything = m_StaticBoundsDirty;
            // Read before the flags are cleared. The static flag matters only together with
            // m_BoundsDirty, and MarkBoundsDirty sets both.
            m_BoundsDirty = false;
            m_StaticBoundsDirty = false;
            for (const std::unique_ptr<BulletActor>& actor : m_Actors)
            {
                // An actor's own object and its trigger objects have separate broad phase entries,
                // so both are brought up to date.
                if (everything || actor->IsDynamic())
                    m_World->updateSingleAabb(&actor->GetObject());
                for (const std::unique_ptr<BulletShape>& shape : actor->GetShapes())
                    if (btCollisionObject* trigger = shape->GetTriggerObject())
                        m_World->updateSingleAabb(trigger);
            }
        }

        template <class Visit>
        void BulletScene::ForShapesAlong(const btVector3& from, const btVector3& to, const btVector3& boxMin,
                                         const btVector3& boxMax, uint32_t groups, Visit&& visit)
        {
            // Wraps the visitor so that the broad phase's objects are taken apart into shapes and
            // filtered by group before it sees them.
            auto onObject = [&](const btCollisionObject& object) { VisitShapes(object, groups, visit); };
            ObjectsAlong<decltype(onObject)> walk(from, to, onObject);
            m_Broadphase.rayTest(from, to, walk, boxMin, boxMax);
        }

        template <class Visit>
        void BulletScene::ForShapesInBox(const btVector3& low, const btVector3& high, uint32_t groups, Visit&& visit)
        {
            auto onObject = [&](const btCollisionObject& object) { VisitShapes(object, groups, visit); };
            ObjectsInBox<decltype(onObject)> walk(onObject);
            m_Broadphase.aabbTest(low, high, walk);
        }

        /// Clips t in [enter, exit] to the part of origin + t direction inside the box.
        bool ClipToBox(const btVector3& low, const btVector3& high, const btVector3& origin, const btVector3& direction,
                       float& enter, float& exit)
        {
            // Narrows the range axis by axis. For a box from 0 to 1 in x, a ray from x = -2 in
            // direction +x is inside between t = 2 and t = 3. enter and exit must hold the allowed
            // range on entry and are changed even when the result is false.
            for (int axis = 0; axis < 3; ++axis)
            {
                // A ray that runs along the two faces never crosses them: it is inside for its
                // whole length or not at all, and dividing by its direction would overflow.
                if (std::fabs(direction[axis]) < 1e-30f)
                {
                    if (origin[axis] < low[axis] || origin[axis] > high[axis])
                        return false;
                    continue;
                }
                float t0 = (low[axis] - origin[axis]) / direction[axis];
                float t1 = (high[axis] - origin[axis]) / direction[axis];
                // Against the direction of an axis the far face is met first, so the two values
                // are put in order before they are used.
                if (t0 > t1)
                    std::swap(t0, t1);
                enter = std::max(enter, t0);
                exit = std::min(exit, t1);
                if (enter > exit)
                    return false;
            }
            return true;
        }

        bool BulletScene::ClipRay(const btVector3& origin, const btVector3& direction, float maxDistance, float& enter,
                                  float& exit)
        {
            btVector3 low, high;
            // These bounds cover what is in the broad phase, which is why CastRay updates the
            // stale bounds before it comes here.
            m_Broadphase.getBroadphaseAabb(low, high);
            // Room before the outermost faces: Bullet's ray cast misses a face when the segment starts within its
            // shape's margin of it.
            const btVector3 pad(1.0f, 1.0f, 1.0f);
            enter = 0.0f;
            // The range counts multiples of the direction, so maxDistance is a distance when the
            // direction has length 1.
            exit = maxDistance;
            return ClipToBox(low - pad, high + pad, origin, direction, enter, exit);
        }

        /// One shape's nearest ray hit.
        struct ShapeRayResult final : public btCollisionWorld::RayResultCallback
        {
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool) override
            {
                // A fraction above the best so far is refused. The caller sets the first limit
                // through m_closestHitFraction, so a hit beyond it does not count as one.
                if (result.m_hitFraction > m_closestHitFraction)
                    return m_closestHitFraction;
                m_closestHitFraction = result.m_hitFraction;
                m_collisionObject = result.m_collisionObject;
                normal = result.m_hitNormalLocal;
                // Only shapes made of triangles send this information along; -1 means that there
                // is no triangle to name.
                triangle = result.m_localShapeInfo != nullptr ? result.m_localShapeInfo->m_triangleIndex : -1;
                hit = true;
                return result.m_hitFraction;
            }
            bool hit = false;
            btVector3 normal;
            int triangle = -1;
        };

        /// Barycentric weights of p's second and third corner in the triangle.
        void Barycentric(const btVector3 corners[3], const btVector3& p, float& u, float& v)
        {
            // Solves for p as the first corner plus u and v times the edges to the second and
            // third. For corners (0, 0, 0), (1, 0, 0), (0, 1, 0) and p = (0.25, 0.5, 0) this gives
            // u = 0.25 and v = 0.5; the first corner weighs what is left, 0.25.
            const btVector3 e0 = corners[1] - corners[0];
            const btVector3 e1 = corners[2] - corners[0];
            const btVector3 e2 = p - corners[0];
            const float d00 = e0.dot(e0), d01 = e0.dot(e1), d11 = e1.dot(e1);
            const float d20 = e2.dot(e0), d21 = e2.dot(e1);
            const float denominator = d00 * d11 - d01 * d01;
            // A triangle with no area has no usable weights; (0, 0) stands for its first corner.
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
                             RaycastHitInfo& hit, float& fraction)
        {
            btTransform fromPose(btQuaternion::getIdentity(), from);
            btTransform toPose(btQuaternion::getIdentity(), to);
            ShapeRayResult result;
            // Starting from the caller's limit lets a search for the nearest hit reject farther
            // shapes during the test itself.
            result.m_closestHitFraction = limit;
            btCollisionObject& object = shape.GetCollisionObject();
            btCollisionWorld::rayTestSingle(fromPose, toPose, &object, &bullet, world, result);
            if (!result.hit)
                return false;
            fraction = result.m_closestHitFraction;
            // The fraction runs along the clipped segment and not along the caller's ray, so it
            // has to be applied to from and to.
            const btVector3 impact = from.lerp(to, fraction);
            hit.shape = const_cast<BulletShape*>(&shape);
            hit.worldImpact = FromBullet(impact);
            hit.worldNormal = FromBullet(result.normal.safeNormalize());
            // Measured from the impact, not as fraction x length, which loses digits on long segments.
            hit.distance = (impact - origin).length();
            hit.faceID = 0;
            hit.u = hit.v = 0.0f;
            btVector3 corners[3];
            if (shape.GetType() == ShapeType::TriangleMesh && result.triangle >= 0 &&
                shape.GetMesh()->GetSourceTriangle(result.triangle, corners))
            {
                hit.faceID = static_cast<uint32_t>(result.triangle);
                // The mesh gives its corners in its own space while the impact is in world space,
                // so the corners are moved before the weights are taken.
                for (btVector3& corner : corners)
                    corner = world * corner;
                Barycentric(corners, impact, hit.u, hit.v);
            }
            return true;
        }

        bool AcceptRay(SDK& sdk, const Vector3f& origin, const Vector3f& direction, float maxDistance, const char* what)
        {
            // An infinite maximum distance is allowed and only NaN is refused; the callers cut it
            // down to the largest float before they calculate with it.
            if (IsFinite(origin) && IsFinite(direction) && !std::isnan(maxDistance) && maxDistance > 0.0f)
                return true;
            sdk.Error(ErrorCode::InvalidParameter,
                      FormatString("%s: the ray must be finite and its maximum distance above 0", what).c_str(),
                      __FILE__, __LINE__);
            return false;
        }

        template <class Accept>
        bool BulletScene::CastRay(const Vector3f& origin, const Vector3f& direction, float maxDistance, uint32_t groups,
                                  const char* what, Accept&& accept)
        {
            if (!AcceptRay(m_SDK, origin, direction, maxDistance, what))
                return false;
            // No group can match, so there is nothing to look for. It counts as a valid query
            // without hits, and the result is still true.
            if (groups == 0)
                return true;
            UpdateDirtyBounds();
            const btVector3 o = ToBullet(origin);
            const btVector3 d = ToBullet(direction);
            float enter = 0.0f, exit = 0.0f;
            if (!ClipRay(o, d, std::min(maxDistance, kLargestDistance), enter, exit))
                return true;
            // The segment starts where the ray enters the scene's bounds: a short segment keeps its precision.
            const btVector3 from = o + d * enter;
            const btVector3 to = o + d * exit;
            const btVector3 zero(0.0f, 0.0f, 0.0f);
            ForShapesAlong(from, to, zero, zero, groups,
                           [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                           {
                               // Asked for each ray and not in the pair filter: such a shape goes
                               // on colliding, and sweeps and overlap tests still find it.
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
                    [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world,
                        const btVector3& o, const btVector3& from, const btVector3& to)
                    {
                        RaycastHitInfo hit;
                        float fraction = 0.0f;
                        // The walk cannot be stopped from here, so after the first hit the
                        // remaining shapes are passed over without a test.
                        if (!found)
                            found = RayAgainstShape(shape, bullet, world, o, from, to, 1.0f, hit, fraction);
                    });
            return found;
        }

        bool BulletScene::RaycastClosestShape(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                              uint32_t groups, RaycastHitInfo& hit)
        {
            bool found = false;
            // The fraction 1 is the end of the segment. Each hit lowers it, and RayAgainstShape
            // then refuses anything behind; on a tie the shape found first stays.
            float closest = 1.0f;
            CastRay(origin, direction, maxDistance, groups, "Scene::RaycastClosestShape",
                    [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world,
                        const btVector3& o, const btVector3& from, const btVector3& to)
                    {
                        RaycastHitInfo candidate;
                        float fraction = 0.0f;
                        if (RayAgainstShape(shape, bullet, world, o, from, to, closest, candidate, fraction) &&
                            (!found || fraction < closest))
                        {
                            closest = fraction;
                            hit = candidate;
                            found = true;
                        }
                    });
            return found;
        }

        int32_t BulletScene::RaycastAllShapes(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                              uint32_t groups, RaycastReport& report)
        {
            int32_t count = 0;
            bool stopped = false;
            CastRay(origin, direction, maxDistance, groups, "Scene::RaycastAllShapes",
                    [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world,
                        const btVector3& o, const btVector3& from, const btVector3& to)
                    {
                        RaycastHitInfo hit;
                        float fraction = 0.0f;
                        // Shapes come in the order of the broad phase walk, not by distance, so a
                        // listener that needs an order has to sort.
                        if (stopped || !RayAgainstShape(shape, bullet, world, o, from, to, 1.0f, hit, fraction))
                            return;
                        ++count;
                        // The hit at which the listener returns false is counted as well, since it
                        // has been delivered.
                        stopped = !report.OnHit(hit);
                    });
            return count;
        }

        /// One shape's first touch along a sweep.
        struct ShapeSweepResult final : public btCollisionWorld::ConvexResultCallback
        {
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool) override
            {
                if (result.m_hitFraction > m_closestHitFraction)
                    return m_closestHitFraction;
                m_closestHitFraction = result.m_hitFraction;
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

        int32_t BulletScene::Sweep(const btConvexShape& cast, const btTransform& from, const Vector3f& motion,
                                   uint32_t groups, const BulletActor* exclude, bool all, SweepHit* hits,
                                   int32_t capacity, int32_t count)
        {
            // The cast shape keeps its orientation all the way; only its origin moves by the
            // motion.
            const btTransform to(from.getBasis(), from.getOrigin() + ToBullet(motion));
            // The cast shape's box at its start orientation, which the broad phase drags along the segment.
            btTransform rotation(from.getBasis(), btVector3(0.0f, 0.0f, 0.0f));
            btVector3 boxMin, boxMax;
            // The origin is zero, so the box is relative to the moving shape, the form the broad
            // phase's ray test expects.
            cast.getAabb(rotation, boxMin, boxMax);
            const float allowed = m_World->getDispatchInfo().m_allowedCcdPenetration;
            ForShapesAlong(from.getOrigin(), to.getOrigin(), boxMin, boxMax, groups,
                           [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                           {
                               if (&shape.GetBulletActor() == exclude || count >= capacity)
                                   return;
                               ShapeSweepResult result;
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
                               // A face number is given only for triangle meshes; for other kinds
                               // Bullet's index would have no face to name, and 0 is returned.
                               hit.faceID = shape.GetType() == ShapeType::TriangleMesh && result.triangle >= 0
                                                ? static_cast<uint32_t>(result.triangle)
                                                : 0u;
                               // A fraction of the motion: 0.25 on a motion of 8 units means a
                               // touch after 2 units.
                               hit.t = result.m_closestHitFraction;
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

        /// A capsule from p0 to p1 (Bullet's capsules lie along their y axis), or a sphere when they meet.
        struct QueryCapsule
        {
            // Both shapes are always built because they are members; the tiny height keeps the
            // capsule's constructor away from zero length when only the sphere is wanted.
            QueryCapsule(const Vector3f& p0, const Vector3f& p1, float radius)
                : sphere(radius), capsule(radius, std::max(Magnitude(p1 - p0), 1e-6f))
            {
                const btVector3 a = ToBullet(p0), b = ToBullet(p1);
                const btVector3 axis = b - a;
                // Points this close have no usable direction, and dividing by the length would not
                // give a unit axis.
                isSphere = axis.length() < 1e-6f;
                const btQuaternion rotation = isSphere
                                                  ? btQuaternion::getIdentity()
                                                  : shortestArcQuat(btVector3(0.0f, 1.0f, 0.0f), axis / axis.length());
                // Bullet's capsule is centred on its origin, so it goes midway. From (0, 0, 0) to
                // (0, 2, 0) the height is 2, the centre (0, 1, 0), and no rotation is needed.
                pose = btTransform(rotation, (a + b) * 0.5f);
            }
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

        bool AcceptCapsule(SDK& sdk, const Vector3f& p0, const Vector3f& p1, float radius, const char* what)
        {
            if (IsFinite(p0) && IsFinite(p1) && IsFinite(radius) && radius > 0.0f)
                return true;
            sdk.Error(ErrorCode::InvalidParameter,
                      FormatString("%s: the capsule must be finite and its radius above 0", what).c_str(), __FILE__,
                      __LINE__);
            return false;
        }

        int32_t BulletScene::LinearCapsuleSweep(const Vector3f& p0, const Vector3f& p1, float radius,
                                                const Vector3f& motion, uint32_t groups, bool all, SweepHit* hits,
                                                int32_t capacity)
        {
            if (!AcceptCapsule(m_SDK, p0, p1, radius, "Scene::LinearCapsuleSweep"))
                return 0;
            if (!IsFinite(motion))
            {
                Error("Scene::LinearCapsuleSweep: the motion must be finite", __LINE__);
                return 0;
            }
            if (groups == 0 || capacity <= 0)
                return 0;
            // Done here and not in Sweep, which an actor's own sweep calls once for each of its
            // shapes.
            UpdateDirtyBounds();
            const QueryCapsule query(p0, p1, radius);
            return Sweep(query.Shape(), query.pose, motion, groups, nullptr, all, hits, capacity, 0);
        }

        /// Whether two shapes touch, by Bullet's own pair test: the query's contact points, of which any at or
        /// below zero distance counts.
        class TouchTest final : public btManifoldResult
        {
        public:
            TouchTest(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b) : btManifoldResult(a, b) {}
            void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
            {
                // The inherited version would store the point in a manifold and ask for materials.
                // This one keeps only the answer: a positive depth is a gap, 0 counts as touching.
                touching = touching || depth <= 0.0f;
            }
            bool touching = false;
        };

        bool BulletScene::Overlaps(const btConvexShape& query, const btTransform& pose, uint32_t groups,
                                   std::vector<Shape*>* shapes)
        {
            if (groups == 0)
                return false;
            UpdateDirtyBounds();
            // A temporary object that never enters the world; Bullet's pair test needs one for
            // each side. It has no user pointer, so it belongs to no actor.
            btCollisionObject queryObject;
            queryObject.setCollisionShape(const_cast<btConvexShape*>(&query));
            queryObject.setWorldTransform(pose);
            btVector3 low, high;
            query.getAabb(pose, low, high);
            bool any = false;
            ForShapesInBox(low, high, groups,
                           [&](BulletShape& shape, const btCollisionShape& bullet, const btTransform& world)
                           {
                               // Without a list the caller only wants a yes or no, so one touch
                               // settles it and the other shapes are skipped.
                               if (any && shapes == nullptr)
                                   return;
                               btCollisionObject& object = shape.GetCollisionObject();
                               btCollisionObjectWrapper queryWrap(nullptr, &query, &queryObject, pose, -1, -1);
                               btCollisionObjectWrapper shapeWrap(nullptr, &bullet, &object, world, -1, -1);
                               // The closest-point algorithms also report pairs that are near but
                               // apart, which is why TouchTest looks at the depth. No manifold is
                               // passed, as nothing is to be kept between calls.
                               btCollisionAlgorithm* algorithm = m_Dispatcher.findAlgorithm(
                                   &queryWrap, &shapeWrap, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
                               if (algorithm == nullptr)
                                   return;
                               TouchTest test(&queryWrap, &shapeWrap);
                               algorithm->processCollision(&queryWrap, &shapeWrap, m_World->getDispatchInfo(), &test);
                               // The algorithm was built in memory from the dispatcher's pool, so
                               // delete would be wrong: the destructor is called by hand, which
                               // lets it give back what it took, and the memory then returns to
                               // the pool.
                               algorithm->~btCollisionAlgorithm();
                               m_Dispatcher.freeCollisionAlgorithm(algorithm);
                               if (!test.touching)
                                   return;
                               any = true;
                               if (shapes != nullptr)
                                   shapes->push_back(&shape);
                           });
            return any;
        }

        bool BulletScene::CheckOverlapSphere(const Vector3f& center, float radius, uint32_t groups)
        {
            // A sphere is a capsule whose two ends meet, so the same checks and the same query
            // shape serve for both.
            if (!AcceptCapsule(m_SDK, center, center, radius, "Scene::CheckOverlapSphere"))
                return false;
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
            // Results are added behind whatever the caller's list already holds, and only the new
            // ones are counted.
            const size_t before = shapes.size();
            const QueryCapsule query(center, center, radius);
            Overlaps(query.Shape(), query.pose, groups, &shapes);
            return static_cast<int32_t>(shapes.size() - before);
        }

        // Sweeps the actor's shapes one after another and leaves out hits on the actor itself. The
        // groups are not limited, and trigger shapes of the actor are swept as well.
        int32_t BulletActor::LinearSweep(const Vector3f& motion, bool all, SweepHit* hits, int32_t capacity)
        {
            if (!Accept(IsFinite(motion), "Actor::LinearSweep: the motion must be finite", __LINE__) ||
                m_Body == nullptr || capacity <= 0)
                return 0;
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
            {
                // All shapes are checked before the first sweep, so a refused actor writes no
                // hits. The cast to btConvexShape below is valid only for these three kinds.
                if (shape->GetType() != ShapeType::Box && shape->GetType() != ShapeType::Sphere &&
                    shape->GetType() != ShapeType::Capsule)
                {
                    Error("Actor::LinearSweep: only sphere, box and capsule shapes can be swept", __LINE__);
                    return 0;
                }
            }
            m_Scene.UpdateDirtyBoundsForQuery();
            // Carried from shape to shape, so that with all set the hits of the second shape
            // follow those of the first. A shape touched by two of the actor's shapes is then
            // listed twice.
            int32_t count = 0;
            for (const std::unique_ptr<BulletShape>& shape : m_Shapes)
                count =
                    m_Scene.Sweep(static_cast<const btConvexShape&>(shape->GetBulletShape()),
                                  shape->GetWorldTransform(), motion, 0xFFFFFFFFu, this, all, hits, capacity, count);
            return count;
        }

        bool BulletShape::Raycast(const Vector3f& origin, const Vector3f& direction, float maxDistance,
                                  RaycastHitInfo& hit) const
        {
            if (!AcceptRay(m_Actor.GetBulletScene().GetSDK(), origin, direction, maxDistance, "Shape::Raycast"))
                return false;
            const btTransform world = GetWorldTransform();
            btVector3 low, high;
            // Works from the shape's current pose and leaves the broad phase out, so no bounds
            // have to be updated first. Groups and the flag against ray casts are not looked at
            // here.
            m_Shape->getAabb(world, low, high);
            const btVector3 o = ToBullet(origin);
            const btVector3 d = ToBullet(direction);
            const btVector3 pad(1.0f, 1.0f, 1.0f);
            // The ray is clipped to the shape's padded box for the same reason as in ClipRay: a
            // short segment loses fewer digits and does not start within the shape's margin.
            float enter = 0.0f, exit = std::min(maxDistance, kLargestDistance);
            if (!ClipToBox(low - pad, high + pad, o, d, enter, exit))
                return false;
            float fraction = 0.0f;
            return RayAgainstShape(*this, *m_Shape, world, o, o + d * enter, o + d * exit, 1.0f, hit, fraction);
        }

        int32_t BulletScene::GetPairCount()
        {
            // Bounds and pairs are brought up to date first, so the count holds for the present
            // poses and not for those of the last step.
            m_World->updateAabbs();
            m_World->computeOverlappingPairs();
            return m_World->getPairCache()->getNumOverlappingPairs();
        }
    } // namespace

    // [SECTION] Descriptions and materials

    bool MaterialDesc::IsValid() const
    {
        // Each range test stands next to a finite test because an infinite friction would pass the
        // comparison with 0 alone. Restitution has an upper end too: above 1 a bounce would add
        // energy.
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
        // Only the dimensions the shape uses must be above 0: x for a sphere, x and y for a
        // capsule, all three for a box. All three must be finite in any case.
        const bool sized = IsFinite(dimensions) && dimensions.x > 0.0f &&
                           (shape == ShapeType::Sphere || dimensions.y > 0.0f) &&
                           (shape != ShapeType::Box || dimensions.z > 0.0f);
        const bool knownShape = shape == ShapeType::Box || shape == ShapeType::Sphere || shape == ShapeType::Capsule;
        return finitePose && knownShape && sized && IsFinite(mass) && mass >= 0.0f && group < kGroupCount &&
               actorGroup < kActorGroupCount;
    }

    bool Pose::IsFinite() const
    {
        // The leading :: is needed: inside this method the plain name finds the member IsFinite,
        // which takes no argument and hides the free functions.
        return ::IsFinite(position) && ::IsFinite(rotation.x) && ::IsFinite(rotation.y) && ::IsFinite(rotation.z) &&
               ::IsFinite(rotation.w);
    }

    bool ShapeDesc::IsValid() const
    {
        bool sized = false;
        switch (type)
        {
            case ShapeType::Box:
                // A box may be flat, with a half extent of 0, while a sphere or capsule without a
                // radius is refused.
                sized = IsFinite(dimensions) && dimensions.x >= 0.0f && dimensions.y >= 0.0f && dimensions.z >= 0.0f;
                break;
            case ShapeType::Sphere:
                sized = IsFinite(dimensions.x) && dimensions.x > 0.0f;
                break;
            case ShapeType::Capsule:
                sized = IsFinite(dimensions.x) && IsFinite(dimensions.y) && dimensions.x > 0.0f && dimensions.y > 0.0f;
                break;
            case ShapeType::TriangleMesh:
            case ShapeType::Convex:
                // The null test has to come first, as the others read the mesh. A released mesh
                // takes no new users, and its kind must fit the shape's type.
                sized = mesh != nullptr && !mesh->released && mesh->IsConvex() == (type == ShapeType::Convex);
                break;
        }
        // An unknown type leaves sized false and is refused with the rest. The group limit
        // protects the shifts that build the group bits.
        return sized && localPose.IsFinite() && group < kGroupCount && material != 0xFFFF;
    }

    bool BodyDesc::IsValid() const
    {
        // The sleep velocities only have to be finite: a negative one is allowed and makes
        // CreateBody use the SDK's default. The inertia may be 0 on an axis, the mass may not.
        return pose.IsFinite() && massFrame.IsFinite() && IsFinite(mass) && mass > 0.0f && IsFinite(inertia) &&
               inertia.x >= 0.0f && inertia.y >= 0.0f && inertia.z >= 0.0f && IsFinite(linearDamping) &&
               linearDamping >= 0.0f && IsFinite(angularDamping) && angularDamping >= 0.0f &&
               solverIterationCount >= 1 && solverIterationCount <= 255 && IsFinite(linearVelocity) &&
               IsFinite(angularVelocity) && IsFinite(maxAngularVelocity) && maxAngularVelocity >= 0.0f &&
               IsFinite(sleepLinearVelocity) && IsFinite(sleepAngularVelocity) && actorGroup < kActorGroupCount;
    }

    // For 0.2 and 0.6 the modes give 0.4 for Average, 0.2 for Min, 0.12 for Multiply and 0.6 for
    // Max. A value outside the enum is averaged.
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
        // The description is taken as a whole or not at all, so a bad field leaves the material as
        // it was.
        if (!desc.IsValid())
        {
            m_Scene.GetSDK().Error(ErrorCode::InvalidParameter, "Material::LoadFromDesc: the description is invalid",
                                   __FILE__, __LINE__);
            return;
        }
        m_Desc = desc;
    }

    // The shared check of the setters that take a number. It reports a refusal itself, under the
    // name passed in what, so the setters only have to skip the assignment.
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
        // CombineMaterials takes the higher of two modes by value, so a mode outside the known
        // range would win against every valid one; it is kept out here.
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

    void SetActorFailureForTesting(bool fails)
    {
        s_ActorsFailForTesting = fails;
    }

    void SetStartFailureForTesting(bool sdkFails, bool cookingFails)
    {
        s_SDKFailsForTesting = sdkFails;
        s_CookingFailsForTesting = cookingFails;
    }

    std::unique_ptr<SDK> CreateSDK(OutputStream& output)
    {
        // Null is how a failed start shows, so callers must test the result before they use it.
        if (s_SDKFailsForTesting)
            return nullptr;
        // The output stream is kept by reference and must outlive the SDK.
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
        // The cast is unchecked: the scene must have come from this kit's SDK. The world stays the
        // scene's property.
        return static_cast<BulletScene&>(scene).GetWorld();
    }

    btCollisionObject& GetBulletObject(Actor& actor)
    {
        // As above, the actor must be one of this kit's. The object is the actor's own one;
        // trigger shapes on a body have objects that are not reached this way.
        return static_cast<BulletActor&>(actor).GetObject();
    }
} // namespace PhysicsKit

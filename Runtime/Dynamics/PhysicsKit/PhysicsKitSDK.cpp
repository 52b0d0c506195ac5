// The kit's SDK: its parameters, its scenes, the cooked meshes they share, the contact callback that combines
// materials, and the kit's start and stop.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitBullet.h"

#include "Runtime/Math/FloatMath.h"
#include "Runtime/Utilities/StringFormat.h"

#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>

#include <algorithm>

namespace PhysicsKit
{
    namespace
    {
        // These switches hold for the whole process and keep their value until set again, so a
        // test that turns one on has to turn it off afterwards.
        bool s_SDKFailsForTesting = false;
        bool s_ActorsFailForTesting = false;
        bool s_CookingFailsForTesting = false;
        bool s_CookingOpen = false;

        // Guards every index into m_Parameters: SetParameter and GetParameter both ask here first,
        // since a caller can cast any integer to Parameter. A new parameter must get a case here,
        // or setting it reports an error and reading it gives 0.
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

        // Looks for the most specific material first: the trigger shape's own if the object
        // belongs to one, then that of the actor's shape at the child index, and last the actor's
        // material when no shape is found there.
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
            // Material indices are looked up in a scene's own table, so both actors must belong to
            // the same scene. Otherwise the point keeps the friction and restitution Bullet has
            // already given it.
            if (a == nullptr || b == nullptr || &a->GetBulletScene() != &b->GetBulletScene())
                return true;
            BulletScene& scene = a->GetBulletScene();
            const MaterialDesc& ma =
                scene.GetMaterialFromIndex(MaterialAt(*a, wrapper0->getCollisionObject(), index0)).GetDesc();
            const MaterialDesc& mb =
                scene.GetMaterialFromIndex(MaterialAt(*b, wrapper1->getCollisionObject(), index1)).GetDesc();
            // The mode with the higher enumerator value wins, so the order of CombineMode's values
            // decides the result, and swapping the two actors doesn't change it.
            const CombineMode frictionMode = std::max(ma.frictionCombineMode, mb.frictionCombineMode);
            const CombineMode restitutionMode = std::max(ma.restitutionCombineMode, mb.restitutionCombineMode);
            // One material with the flag is enough to make the contact frictionless, whatever the
            // combine mode. Restitution is still combined as usual.
            const bool frictionless = ((ma.flags | mb.flags) & MaterialFlag::kDisableFriction) != 0;
            point.m_combinedFriction =
                frictionless ? 0.0f : Combine(frictionMode, ma.dynamicFriction, mb.dynamicFriction);
            point.m_combinedRestitution = Combine(restitutionMode, ma.restitution, mb.restitution);
            return true;
        }
    } // namespace

    BulletSDK::BulletSDK(OutputStream& output) : m_Output(output)
    {
        // The kit's defaults.
        std::fill(std::begin(m_Parameters), std::end(m_Parameters), 0.0f);
        m_Parameters[static_cast<int32_t>(Parameter::SkinWidth)] = 0.025f;
        // Sleep thresholds are stored squared: 0.15 becomes 0.0225 here, and 0.14 becomes 0.0196
        // on the next line. A caller of SetParameter must pass squared values too.
        m_Parameters[static_cast<int32_t>(Parameter::DefaultSleepLinearVelocitySquared)] = 0.15f * 0.15f;
        m_Parameters[static_cast<int32_t>(Parameter::DefaultSleepAngularVelocitySquared)] = 0.14f * 0.14f;
        m_Parameters[static_cast<int32_t>(Parameter::BounceThreshold)] = -2.0f;
        m_Parameters[static_cast<int32_t>(Parameter::MaxAngularVelocity)] = 7.0f;
        m_Parameters[static_cast<int32_t>(Parameter::ContinuousCollisionEpsilon)] = 0.01f;
        m_Parameters[static_cast<int32_t>(Parameter::AdaptiveForce)] = 1.0f;
        // Bullet has a single global pointer for this callback and calls it only for contacts
        // where at least one object carries the custom material callback flag.
        gContactAddedCallback = CombineMaterials;
    }

    BulletSDK::~BulletSDK()
    {
        // ReleaseScene takes the scene out of m_Scenes, which is what ends this loop. Scenes go
        // while the SDK's members, the shared meshes among them, are still alive.
        while (!m_Scenes.empty())
            ReleaseScene(*m_Scenes.back());
        gContactAddedCallback = nullptr;
    }

    void BulletSDK::SetParameter(Parameter parameter, float value)
    {
        const int32_t index = static_cast<int32_t>(parameter);
        if (!IsKnownParameter(index))
        {
            Error(ErrorCode::InvalidParameter, FormatString("unknown SDK parameter %d", index).c_str(), __FILE__,
                  __LINE__);
            return;
        }
        // A NaN or infinity is refused before it is stored, so the old value stays and no scene is
        // told of a change.
        if (!IsFinite(value))
        {
            Error(ErrorCode::InvalidParameter, FormatString("SDK parameter %d must be a finite number", index).c_str(),
                  __FILE__, __LINE__);
            return;
        }
        m_Parameters[index] = value;
        for (BulletScene* scene : m_Scenes)
            scene->ApplyParameters();
    }

    // An unknown parameter reads as 0 without an error, just like a known one whose value is 0.
    float BulletSDK::GetParameter(Parameter parameter) const
    {
        const int32_t index = static_cast<int32_t>(parameter);
        return IsKnownParameter(index) ? m_Parameters[index] : 0.0f;
    }

    // The SDK keeps ownership: the pointer is valid until ReleaseScene or the SDK's destruction,
    // and the caller must not delete it.
    Scene* BulletSDK::CreateScene()
    {
        m_Scenes.push_back(new BulletScene(*this));
        return m_Scenes.back();
    }

    void BulletSDK::ReleaseScene(Scene& scene)
    {
        auto found = std::find(m_Scenes.begin(), m_Scenes.end(), &scene);
        if (found == m_Scenes.end())
            return;
        // The scene leaves the list before it is deleted, so m_Scenes never holds a pointer to a
        // destroyed scene.
        m_Scenes.erase(found);
        delete static_cast<BulletScene*>(&scene);
    }

    // Destroys a mesh only once it is both released and without users. A mesh released with two
    // users stays in m_Meshes, and a call made after the count reaches 0 removes it. The caller's
    // reference may dangle afterwards.
    void BulletSDK::MeshUnused(CollisionMesh& mesh)
    {
        if (!mesh.released || mesh.users > 0)
            return;
        auto found = std::find_if(m_Meshes.begin(), m_Meshes.end(),
                                  [&mesh](const std::unique_ptr<CollisionMesh>& m) { return m.get() == &mesh; });
        if (found != m_Meshes.end())
            m_Meshes.erase(found);
    }

    CollisionMesh* BulletSDK::CreateMesh(const Stream& stream, bool convex)
    {
        bool empty = false;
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
        // The vector holds pointers, so this address stays valid when m_Meshes grows or other
        // meshes are erased.
        return m_Meshes.back().get();
    }

    void BulletSDK::ReleaseMesh(CollisionMesh& mesh, bool convex)
    {
        // Compares addresses only, so a mesh that has already been destroyed is recognised as
        // unknown before any of its fields are read.
        const bool known = std::any_of(m_Meshes.begin(), m_Meshes.end(),
                                       [&mesh](const std::unique_ptr<CollisionMesh>& m) { return m.get() == &mesh; });
        if (!known || mesh.released || mesh.IsConvex() != convex)
            return;
        // Must be set before the call below, which leaves unreleased meshes alone.
        mesh.released = true;
        MeshUnused(mesh);
    }

    // Leaves out released meshes that shapes still use, so the count can be lower than the size of
    // m_Meshes.
    int32_t BulletSDK::CountMeshes(bool convex) const
    {
        return static_cast<int32_t>(std::count_if(m_Meshes.begin(), m_Meshes.end(),
                                                  [convex](const std::unique_ptr<CollisionMesh>& m)
                                                  { return !m->released && m->IsConvex() == convex; }));
    }

    // [SECTION] Start and stop

    void SetActorFailureForTesting(bool fails)
    {
        s_ActorsFailForTesting = fails;
    }

    bool ActorsFailForTesting()
    {
        return s_ActorsFailForTesting;
    }

    // Sets both switches on each call; passing false twice restores normal starts.
    void SetStartFailureForTesting(bool sdkFails, bool cookingFails)
    {
        s_SDKFailsForTesting = sdkFails;
        s_CookingFailsForTesting = cookingFails;
    }

    // Returns null when the test switch is on, so callers must check the result before using it.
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

    // The cast is unchecked: the scene must be a BulletScene, as those from CreateScene are.
    btDiscreteDynamicsWorld& GetBulletWorld(Scene& scene)
    {
        return static_cast<BulletScene&>(scene).GetWorld();
    }

    // Likewise unchecked: the actor must be a BulletActor.
    btCollisionObject& GetBulletObject(Actor& actor)
    {
        return static_cast<BulletActor&>(actor).GetObject();
    }
} // namespace PhysicsKit

#pragma once
// A physics world for tests: the manager in its slot, the collider classes' handlers, and game objects made and
// destroyed with the test.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Dynamics/BoxCollider.h"
#include "Runtime/Dynamics/MeshCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/RaycastCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Graphics/Transform.h"
#include "tests/LogRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace PhysicsTest
{
    class World : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            ObjectTest::StartClassRegistry();
            Rigidbody::RegisterMessages();
            Collider::RegisterMessages();
            MeshCollider::RegisterMessages();
            RaycastCollider::RegisterMessages();
            RegisterTestHandlers();
            // The tables hold what was registered before they are built.
            MessageHandler::BuildTables();
            manager = ObjectTest::Create<PhysicsManager>(PhysicsManager::kClassID);
            SetGameManager(ManagerSlot::kPhysicsManager, manager);
            manager->Reset();
            manager->AfterLoad(AfterLoadMode::Default);
        }
        /// A test's own message handlers, registered with the engine's before the tables are built.
        virtual void RegisterTestHandlers() {}
        void TearDown() override
        {
            DestroyObjects();
            for (Object* object : assets)
                Object::DeleteWithAllocator(object);
            SetGameManager(ManagerSlot::kPhysicsManager, nullptr);
            Object::DeleteWithAllocator(manager);
        }

        /// Destroys the game objects made so far, for a table's next case in the same world.
        void DestroyObjects()
        {
            // Children go with their roots.
            std::vector<Fenra::GameObject*> roots;
            for (Fenra::GameObject* gameObject : objects)
                if (gameObject->GetComponent<Transform>()->GetParent() == nullptr)
                    roots.push_back(gameObject);
            for (Fenra::GameObject* gameObject : roots)
                DestroyGameObjectHierarchy(*gameObject);
            objects.clear();
        }

        Fenra::GameObject& NewObject(const char* name, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                                     uint32_t layer = 0)
        {
            Fenra::GameObject& gameObject = CreateGameObject(name, {"Transform"});
            gameObject.SetLayer(layer);
            gameObject.GetComponent<Transform>()->SetPosition(position);
            objects.push_back(&gameObject);
            return gameObject;
        }

        template <class T> T* Add(Fenra::GameObject& gameObject)
        {
            return static_cast<T*>(AddComponent(gameObject, T::kClassID));
        }

        /// A static unit box (or of the given size).
        BoxCollider* NewBox(const char* name, const Vector3f& position, uint32_t layer = 0,
                            const Vector3f& size = Vector3f(1.0f, 1.0f, 1.0f))
        {
            BoxCollider* box = Add<BoxCollider>(NewObject(name, position, layer));
            box->SetSize(size);
            return box;
        }

        /// A mesh the test owns, from positions and triangles (the collision triangles follow the indices).
        Mesh* NewMesh(const char* name, const std::vector<Vector3f>& vertices, const std::vector<uint32_t>& indices)
        {
            Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
            mesh->SetName(name);
            mesh->SetVertices(vertices.data(), static_cast<int>(vertices.size()));
            mesh->SetIndicesWithFlags(indices.data(), static_cast<uint32_t>(indices.size()), 0,
                                      MeshIndexFlag::kRebuildCollisionTriangles);
            assets.push_back(mesh);
            return mesh;
        }

        /// Forgets a mesh the test destroyed itself.
        void Forget(Object* asset) { assets.erase(std::remove(assets.begin(), assets.end(), asset), assets.end()); }

        static Ray RayFrom(const Vector3f& origin, const Vector3f& direction)
        {
            return Ray(origin, Normalize(direction));
        }

        static std::string NameOf(const Collider* collider)
        {
            return collider != nullptr && collider->GetGameObject() != nullptr ? collider->GetGameObject()->GetName()
                                                                               : std::string();
        }

        static int32_t CountErrors(const ScopedLogRecorder& log)
        {
            int32_t count = 0;
            for (const RecordedLogEntry& entry : log.Entries())
                count += (entry.mode & LogMode::Error) != 0 ? 1 : 0;
            return count;
        }

        PhysicsManager* manager = nullptr;
        std::vector<Fenra::GameObject*> objects;
        std::vector<Object*> assets;
    };
} // namespace PhysicsTest

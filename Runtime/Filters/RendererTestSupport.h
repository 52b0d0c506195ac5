#pragma once
// Test-only: a culling scene in its manager slot (with the renderer classes' message handlers), game objects with a
// mesh filter and a mesh renderer, and small meshes with two sub-meshes, all destroyed with the fixture. Included
// by tests only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Graphics/Transform.h"

#include <gtest/gtest.h>

#include <vector>

namespace RendererTestSupport
{
    /// The scene, the renderer classes' handlers and everything a test makes.
    class SceneFixture
    {
    public:
        SceneFixture()
        {
            ObjectTest::StartClassRegistry();
            static const bool s_TablesBuilt = []
            {
                MeshFilter::RegisterMessages();
                Renderer::RegisterMessages();
                MeshRenderer::RegisterMessages();
                TrailRenderer::RegisterMessages();
                SkinnedMeshRenderer::RegisterMessages();
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_TablesBuilt;
            m_Scene = ObjectTest::Create<Fenra::Scene>(Fenra::Scene::kClassID);
            SetGameManager(ManagerSlot::kScene, m_Scene);
        }
        ~SceneFixture()
        {
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            for (int32_t instanceID : m_Meshes)
                if (Object* mesh = InstanceIDToObject(instanceID))
                    DestroyObjectImmediate(mesh);
            Renderer::ClearUpdateList();
            Renderer::DestroyStaticBatchIdentityTransform();
            DestroyObjectImmediate(m_Scene);
        }
        SceneFixture(const SceneFixture&) = delete;
        SceneFixture& operator=(const SceneFixture&) = delete;

        Fenra::Scene& Scene() { return *m_Scene; }
        /// Destroys the scene and puts a new one in its slot, as a level change does.
        Fenra::Scene& ReplaceScene()
        {
            DestroyObjectImmediate(m_Scene);
            m_Scene = ObjectTest::Create<Fenra::Scene>(Fenra::Scene::kClassID);
            SetGameManager(ManagerSlot::kScene, m_Scene);
            return *m_Scene;
        }

        /// An active game object with a transform, a mesh filter showing the mesh (none for null) and a mesh
        /// renderer with one material slot.
        MeshRenderer& AddRenderer(Mesh* mesh, const Vector3f& position = Vector3f())
        {
            Fenra::GameObject& gameObject = CreateGameObject("Renderer", {"Transform", "MeshFilter", "MeshRenderer"});
            m_GameObjects.push_back(gameObject.GetInstanceID());
            gameObject.GetComponent<Transform>()->SetPosition(position);
            gameObject.GetComponent<MeshFilter>()->SetSharedMesh(mesh);
            return *gameObject.GetComponent<MeshRenderer>();
        }

        Fenra::GameObject& AddGameObject(std::initializer_list<const char*> components)
        {
            Fenra::GameObject& gameObject = CreateGameObject("Object", components);
            m_GameObjects.push_back(gameObject.GetInstanceID());
            return gameObject;
        }

        /// Two sub-meshes of one triangle each: sub-mesh 0 spans x 0..1, sub-mesh 1 spans x 4..6 (both y 0..1,
        /// z 0).
        Mesh* NewTwoPartMesh()
        {
            Mesh* mesh = NewMesh();
            const Vector3f positions[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {4, 0, 0}, {6, 0, 0}, {4, 1, 0}};
            const Vector3f normals[6] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
            mesh->SetVertices(positions, 6);
            mesh->SetNormals(normals, 6);
            mesh->SetSubMeshCount(2);
            const uint32_t first[3] = {0, 1, 2};
            const uint32_t second[3] = {3, 4, 5};
            mesh->SetIndices(first, 3, 0, false);
            mesh->SetIndices(second, 3, 1, false);
            return mesh;
        }

        Mesh* NewMesh()
        {
            Mesh* mesh = ObjectTest::Create<Mesh>(Mesh::kClassID);
            m_Meshes.push_back(mesh->GetInstanceID());
            return mesh;
        }

        /// Registered renderers in the scene's dynamic list, in order.
        std::vector<BaseRenderer*> Registered()
        {
            std::vector<BaseRenderer*> renderers;
            for (ListNode<SceneNode>& link : m_Scene->GetDynamicRenderers())
                renderers.push_back(link.GetData()->m_Renderer);
            return renderers;
        }

    private:
        Fenra::Scene* m_Scene = nullptr;
        std::vector<int32_t> m_GameObjects;
        std::vector<int32_t> m_Meshes;
    };

    inline void ExpectVectorNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-5f)
    {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
} // namespace RendererTestSupport

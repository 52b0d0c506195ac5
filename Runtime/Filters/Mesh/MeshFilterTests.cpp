/*
 * Exercises the filter against a fake renderer: a plain component of class 23 whose mesh lives in
 * a static map, with a counter of setter calls. The fixture installs peers that write to that map,
 * then puts the filter on a game object. The tests add the renderer after the mesh is set, so the
 * component-added message has to deliver it. Map and counter outlive a test and are cleared in
 * SetUp.
 */
#include "Runtime/Filters/Mesh/MeshFilter.h"

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/MeshTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
    // The mesh renderer's stand-in keeps the mesh it is given here.
    std::map<Fenra::Component*, Mesh*>& RendererMeshes()
    {
        // Keyed by component address. Reading an unknown component inserts a null mesh, which
        // reads as having none.
        static std::map<Fenra::Component*, Mesh*> s_Meshes;
        return s_Meshes;
    }
    int& SetCalls()
    {
        static int s_Calls = 0;
        return s_Calls;
    }

    class MeshFilterTest : public MeshTest::MeshFixture
    {
    protected:
        void SetUp() override
        {
            MeshFixture::SetUp();
            MeshFilter::RegisterMessages();
            // Built after the filter has registered its handler, so that adding a component can
            // reach it.
            MessageHandler::BuildTables();
            MeshFilterPeers peers;
            peers.renderer.getMesh = [](Fenra::Component& c) { return RendererMeshes()[&c]; };
            peers.renderer.setMesh = [](Fenra::Component& c, Mesh* mesh)
            {
                ++SetCalls();
                RendererMeshes()[&c] = mesh;
            };
            // The emitter peer keeps its null functions, so only renderer calls are counted.
            SetMeshFilterPeers(peers);
            RendererMeshes().clear();
            SetCalls() = 0;
            gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            filter = ObjectTest::Create<MeshFilter>(MeshFilter::kClassID);
            gameObject->AddComponentInternal(filter);
        }
        void TearDown() override
        {
            // Peers are reset first, so nothing done during the teardown below can reach the map
            // or the counter.
            SetMeshFilterPeers(MeshFilterPeers());
            while (gameObject->GetComponentCount() > 0)
            {
                // Index 0 is taken each time because removal shortens the list. The component is
                // detached before it is deleted, so the game object never holds a dead pointer;
                // the filter goes this way too.
                Fenra::Component* component = gameObject->GetComponentAtIndex(0);
                gameObject->RemoveComponentAtIndex(0);
                Object::DeleteWithAllocator(component);
            }
            Object::DeleteWithAllocator(gameObject);
            MeshFixture::TearDown();
        }

        Fenra::Component* AddRenderer()
        {
            Fenra::Component* renderer = ObjectTest::Create<Fenra::Component>(23);
            gameObject->AddComponentInternal(renderer);
            return renderer;
        }

        Fenra::GameObject* gameObject = nullptr;
        MeshFilter* filter = nullptr;
    };
} // namespace

TEST_F(MeshFilterTest, ARendererAddedLaterGetsTheFiltersMesh)
{
    // Setter calls run 0 while no renderer exists, 1 when it is added, still 1 after
    // AssignMeshToRenderers, then 2 for setting the same mesh again.
    Mesh* mesh = NewTriangle();
    filter->SetSharedMesh(mesh);
    Fenra::Component* renderer = AddRenderer();
    EXPECT_EQ(RendererMeshes()[renderer], mesh);
    EXPECT_EQ(SetCalls(), 1);
    filter->AssignMeshToRenderers();
    EXPECT_EQ(SetCalls(), 1) << "a renderer that has the mesh is left alone";
    filter->SetSharedMesh(mesh);
    EXPECT_EQ(SetCalls(), 2) << "setting always hands it on";
    filter->SetSharedMesh(nullptr);
    EXPECT_EQ(RendererMeshes()[renderer], nullptr);
    EXPECT_EQ(filter->GetSharedMesh(), nullptr);
}

TEST_F(MeshFilterTest, TheInstantiatedMeshIsMadeOnce)
{
    Mesh* mesh = NewTriangle();
    mesh->SetName("Cube");
    filter->SetSharedMesh(mesh);
    Fenra::Component* renderer = AddRenderer();
    Mesh* first = Keep(filter->GetInstantiatedMesh());
    ASSERT_NE(first, mesh);
    EXPECT_EQ(std::string(first->GetName()), "Cube Instance");
    EXPECT_EQ(filter->GetSharedMesh(), first);
    // The renderer was given the original when it was added, so holding the copy proves that
    // GetInstantiatedMesh pushed it on.
    EXPECT_EQ(RendererMeshes()[renderer], first);
    EXPECT_EQ(filter->GetInstantiatedMesh(), first);
}

TEST_F(MeshFilterTest, WithoutAMeshTheInstanceIsANewEmptyMesh)
{
    Mesh* made = Keep(filter->GetInstantiatedMesh());
    ASSERT_NE(made, nullptr);
    // The new mesh carries the filter's instance ID as owner, and the second request must return
    // it rather than make another.
    EXPECT_EQ(made->GetOwner(), filter->GetInstanceID());
    EXPECT_EQ(made->GetVertexCount(), 0);
    EXPECT_EQ(filter->GetInstantiatedMesh(), made);
}

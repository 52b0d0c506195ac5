// Projectors on a real headless OpenGL ES 2.0 device: the queue they register at, which renderers receive the
// projection (both frusta, the camera's layer distances, ignored layers and sub-meshes), and the matrices the
// projected material reads, and the one-frame renderers of the scene and of the camera drawing; and in a camera's
// frame, where among the queues the projection is drawn.

#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/opengles20/GLES20DrawTestFixture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    std::string SolidShader(const char* name, const char* tags)
    {
        return std::string("Shader \"") + name + "\" { SubShader { Tags { " + tags +
               " } Pass { Cull Off ZTest Always ZWrite Off Color (1, 0, 0, 1) } } }";
    }

    class ProjectorTest : public GLES20DrawTest
    {
    protected:
        void SetUp() override
        {
            GLES20DrawTest::SetUp();
            if (IsSkipped())
                return;
            cameras = std::make_unique<CameraTest::Cameras>(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
            scene = std::make_unique<RendererTestSupport::SceneFixture>();
            shaders = std::make_unique<ShaderTest::ShaderWorld>();
            camera = &cameras->AddWithTransform();
            // The camera looks along +z from z = -10; the projector hangs above the origin looking down.
            camera->GetGameObject()->GetComponent<Transform>()->SetPosition(Vector3f(0, 0, -10));
            cameras->Manager().SetCurrentCamera(camera);
            projected = MakeMaterial(SolidShader("Test/Projected", "\"Queue\" = \"Geometry\""));
            receiving = MakeMaterial(SolidShader("Test/Receiver", "\"Queue\" = \"Geometry\""));
            ignoring = MakeMaterial(SolidShader("Test/NoProjector", "\"IgnoreProjector\" = \"True\""));
            Fenra::GameObject& owner = scene->AddGameObject({"Transform", "Projector"});
            Transform& transform = *owner.GetComponent<Transform>();
            transform.SetPosition(Vector3f(0, 10, 0));
            transform.SetRotation(AxisAngleToQuaternionSafe(Vector3f(1, 0, 0), 1.5707964f));
            projector = owner.GetComponent<Projector>();
            projector->SetMaterial(projected);
        }
        void TearDown() override
        {
            if (m_Device != nullptr)
            {
                ClearIntermediateRenderers(GetSceneIntermediateRenderers());
                scene.reset();
                for (Material* material : m_Materials)
                    DestroyObjectImmediate(material);
                shaders.reset();
                cameras.reset();
            }
            GLES20DrawTest::TearDown();
        }

        Material* MakeMaterial(const std::string& text)
        {
            Material* material = Material::CreateMaterialFromShader(shaders->MakeFromText(text), 13);
            m_Materials.push_back(material);
            return material;
        }
        /// A renderer of the two-part mesh at the position, its sub-meshes on the materials.
        MeshRenderer& AddReceiver(const Vector3f& position, Material* first, Material* second, uint32_t layer = 0)
        {
            MeshRenderer& renderer = scene->AddRenderer(scene->NewTwoPartMesh(), position);
            renderer.SetMaterialCount(2);
            renderer.SetMaterial(first, 0);
            renderer.SetMaterial(second, 1);
            renderer.GetGameObject()->SetLayer(layer);
            return renderer;
        }
        int DrawCalls()
        {
            Renderer::UpdateAllDirtyRenderers();
            const int before = m_Device->GetFrameStats().draws.calls;
            projector->RenderRenderable();
            return m_Device->GetFrameStats().draws.calls - before;
        }

        std::unique_ptr<CameraTest::Cameras> cameras;
        std::unique_ptr<RendererTestSupport::SceneFixture> scene;
        std::unique_ptr<ShaderTest::ShaderWorld> shaders;
        Camera* camera = nullptr;
        Projector* projector = nullptr;
        Material* projected = nullptr;
        Material* receiving = nullptr;
        Material* ignoring = nullptr;
        std::vector<Material*> m_Materials;
    };

    TEST_F(ProjectorTest, TheQueueComesFromTheMaterialWhenEnabled)
    {
        const auto queueOf = [&]
        {
            for (const RenderManager::CustomRenderObject& entry : cameras->Manager().GetCustomRenderObjects())
                if (entry.object == projector)
                    return entry.queue;
            return -1;
        };
        EXPECT_EQ(queueOf(), 2501) << "an opaque material draws after the opaque objects";
        Material* transparent = MakeMaterial(SolidShader("Test/Transparent", "\"Queue\" = \"Transparent\""));
        projector->SetMaterial(transparent);
        EXPECT_EQ(queueOf(), 2501) << "the queue stays until the projector is enabled again";
        projector->SetEnabled(false);
        EXPECT_EQ(queueOf(), -1);
        projector->SetEnabled(true);
        EXPECT_EQ(queueOf(), 3000);
        projector->SetMaterial(nullptr);
        projector->SetEnabled(false);
        projector->SetEnabled(true);
        EXPECT_EQ(queueOf(), 2501);
        EXPECT_EQ(DrawCalls(), 0) << "without a material nothing is drawn";
    }

    TEST_F(ProjectorTest, ReceiversLieInBothFrustaOffIgnoredLayersAndSubMeshes)
    {
        AddReceiver(Vector3f(-3, 0, 0), receiving, receiving);
        EXPECT_EQ(DrawCalls(), 2);
        EXPECT_EQ(projector->GetLastReceiverCount(), 1);

        // Sub-meshes whose shader ignores projectors receive nothing; the renderer's others still do.
        AddReceiver(Vector3f(-3, 0, 2), receiving, ignoring);
        EXPECT_EQ(DrawCalls(), 3);

        // Outside the projector's frustum, or outside the camera's, nothing.
        AddReceiver(Vector3f(500, 0, 0), receiving, receiving);
        AddReceiver(Vector3f(-3, -80, 0), receiving, receiving);
        EXPECT_EQ(DrawCalls(), 3);
        EXPECT_EQ(projector->GetLastReceiverCount(), 2);

        // Ignored layers are not projected onto.
        AddReceiver(Vector3f(-3, 0, 4), receiving, receiving, 5);
        EXPECT_EQ(DrawCalls(), 5);
        projector->SetIgnoreLayers(1u << 5);
        EXPECT_EQ(DrawCalls(), 3);
    }

    TEST_F(ProjectorTest, TheCamerasLayerDistancesLimitTheReceiversButNotItsMask)
    {
        AddReceiver(Vector3f(-3, -8, 10), receiving, receiving, 4);
        EXPECT_EQ(DrawCalls(), 2);
        // The camera does not render layer 4, yet its renderers receive the projection.
        camera->SetCullingMask(~(1u << 4));
        EXPECT_EQ(DrawCalls(), 2);
        float distances[kCullingLayerCount] = {};
        distances[4] = 15.0f;
        camera->SetLayerCullDistances(distances);
        EXPECT_EQ(DrawCalls(), 0) << "beyond its layer's cull distance";
    }

    TEST_F(ProjectorTest, AProjectorOnALayerTheCameraDoesNotSeeProjectsNothing)
    {
        AddReceiver(Vector3f(-3, 0, 0), receiving, receiving);
        projector->GetGameObject()->SetLayer(3);
        camera->SetCullingMask(~(1u << 3));
        EXPECT_EQ(DrawCalls(), 0);
        camera->SetCullingMask(~0u);
        EXPECT_EQ(DrawCalls(), 2);
    }

    TEST_F(ProjectorTest, OneFrameRenderersOfTheSceneAndOfTheDrawingCameraReceiveToo)
    {
        Mesh* mesh = scene->NewTwoPartMesh();
        Camera& other = cameras->AddWithTransform();
        const auto queue = [&](Camera* owner, const Vector3f& position, Material* material, int layer)
        {
            Matrix4x4f matrix;
            matrix.SetTranslate(position);
            AddIntermediateRenderer(MeshIntermediateRenderer::Create(matrix, mesh, material, layer, true, true, 0),
                                    owner);
        };
        // Each lies in both frusta unless its case says otherwise; one pass over one sub-mesh is one draw.
        struct Case
        {
            const char* what;
            Camera* owner;
            Vector3f position;
            Material* material;
            int layer;
            int draws;
        };
        const Case cases[] = {
            {"queued on the drawing camera", camera, Vector3f(-3, 0, 0), receiving, 0, 1},
            {"queued on the scene", nullptr, Vector3f(-3, 0, 2), receiving, 0, 1},
            {"queued on another camera", &other, Vector3f(-3, 0, 0), receiving, 0, 0},
            {"outside the projector's frustum", camera, Vector3f(500, 0, 0), receiving, 0, 0},
            {"outside the camera's frustum", camera, Vector3f(-3, -80, 0), receiving, 0, 0},
            {"on an ignored layer", camera, Vector3f(-3, 0, 0), receiving, 5, 0},
            {"with a material that ignores projectors", camera, Vector3f(-3, 0, 0), ignoring, 0, 0},
        };
        projector->SetIgnoreLayers(1u << 5);
        for (const Case& c : cases)
        {
            queue(c.owner, c.position, c.material, c.layer);
            EXPECT_EQ(DrawCalls(), c.draws) << c.what;
            EXPECT_EQ(projector->GetLastReceiverCount(), c.material == ignoring ? 1 : c.draws) << c.what;
            ClearIntermediateRenderers(c.owner != nullptr ? c.owner->GetIntermediateRenderers()
                                                          : GetSceneIntermediateRenderers());
        }

        // The receiver's matrix reaches the projected material: its origin lies 10 below the projector.
        queue(camera, Vector3f(-3, 0, 0), receiving, 0);
        ASSERT_EQ(DrawCalls(), 1);
        const Vector3f atOrigin = m_Device->GetBuiltinParamValues().GetMatrix(8).MultiplyPoint3(Vector3f(0, 0, 0));
        EXPECT_NEAR(atOrigin.x, 10.0f / 100.0f, 1e-5f);
        ClearIntermediateRenderers(camera->GetIntermediateRenderers());
    }

    TEST_F(ProjectorTest, TheDistanceMatrixMeasuresAlongTheProjectorsForwardAxis)
    {
        AddReceiver(Vector3f(-3, 0, 0), receiving, receiving);
        ASSERT_EQ(DrawCalls(), 2);
        // The receiver's world matrix is a translation; its local origin lies 10 below the projector.
        const BuiltinShaderParamValues& values = m_Device->GetBuiltinParamValues();
        const Vector3f atOrigin = values.GetMatrix(8).MultiplyPoint3(Vector3f(3, 0, 0));
        EXPECT_NEAR(atOrigin.x, 10.0f / 100.0f, 1e-5f);
        const Vector3f halfway = values.GetMatrix(8).MultiplyPoint3(Vector3f(3, -40, 0));
        EXPECT_NEAR(halfway.x, 0.5f, 1e-5f);
        const Vector3f nearPlane = values.GetMatrix(9).MultiplyPoint3(Vector3f(3, 10 - 0.1f, 0));
        EXPECT_NEAR(nearPlane.x, 0.0f, 1e-5f);
        // Straight below the projector the projected texture coordinate is the middle of the image.
        const Vector4f centre = values.GetMatrix(7).MultiplyVector4(Vector4f(3, 0, 0, 1));
        EXPECT_NEAR(centre.x / centre.w, 0.5f, 1e-5f);
        EXPECT_NEAR(centre.y / centre.w, 0.5f, 1e-5f);
    }

    /// Cameras' frames on the headless device: the projection among the opaque and transparent objects.
    class ProjectorFrameTest : public RenderLoopTest::WorldTest
    {
    protected:
        Material& Solid(const char* name, const char* tags, const char* colour)
        {
            return m_World->MakeMaterial(std::string("Shader \"") + name + "\" { SubShader { Tags { " + tags +
                                         " } Pass { Cull Off ZTest Always ZWrite Off Color " + colour + " } } }");
        }
        std::vector<uint8_t> Rgb(int x, int y)
        {
            const std::vector<uint8_t> rgba = Pixel(x, y);
            return {rgba[0], rgba[1], rgba[2]};
        }
    };

    TEST_F(ProjectorFrameTest, AnOpaqueMaterialIsProjectedAfterTheOpaqueObjectsAndBeforeTheTransparentOnes)
    {
        // Every pass ignores depth, so the last to draw a pixel shows: a grey opaque square 4 ahead filling the
        // middle of the view, a blue transparent one in front of its left part, and the projector at the camera
        // casting red onto whatever it reaches.
        Material& grey = Solid("Test/Grey", "\"Queue\" = \"Geometry\"", "(0.5, 0.5, 0.5, 1)");
        Material& blue = Solid("Test/Blue", "\"Queue\" = \"Transparent\"", "(0, 0, 1, 1)");
        Material& red = Solid("Test/Red", "\"Queue\" = \"Geometry\"", "(1, 0, 0, 1)");
        m_World->AddCamera();
        m_World->AddRenderer(m_World->Square(2.0f), Vector3f(0, 0, 4), {&grey});
        m_World->AddRenderer(m_World->Square(1.0f), Vector3f(-0.6f, 0, 3.5f), {&blue});
        Fenra::GameObject& owner = m_World->renderers.AddGameObject({"Transform", "Projector"});
        Projector& projector = *owner.GetComponent<Projector>();
        projector.SetMaterial(&red);
        projector.SetEnabled(false);
        projector.SetEnabled(true);
        ASSERT_EQ(projector.GetRegisteredQueue(), 2501);

        m_World->Frame();
        EXPECT_EQ(projector.GetLastReceiverCount(), 2);
        EXPECT_EQ(Rgb(40, 32), (std::vector<uint8_t>{255, 0, 0})) << "projected over the opaque square";
        EXPECT_EQ(Rgb(22, 32), (std::vector<uint8_t>{0, 0, 255})) << "the transparent square drawn over it";
        EXPECT_EQ(Rgb(60, 32), (std::vector<uint8_t>{0, 0, 0})) << "no receiver, nothing projected";

        // Without the projector the opaque square shows as it is.
        projector.SetEnabled(false);
        m_World->Frame();
        const std::vector<uint8_t> plain = Rgb(40, 32);
        EXPECT_NEAR(plain[0], 128, 2);
        EXPECT_NEAR(plain[2], 128, 2);
    }
} // namespace

#pragma once
// Test-only: a small lit world on the headless device for the render-loop tests: the culling scene with mesh
// renderers, cameras, lights, render and quality settings, shaders made from text and materials on them, all
// destroyed with the world. The cameras' render hook runs the real render loop. Included by tests only.

#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/LightTestSupport.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Filters/RendererTestSupport.h"
#include "Runtime/GfxDevice/opengles20/GLES20TestFixture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace RenderLoopTest
{
    /// Where LitBaseProgram's vertex goes to clip space from: the object's clip matrix, or its world matrix and
    /// then the camera's matrices, which stay the same through a frame (so only one matrix changes per object).
    enum class LitPosition
    {
        ClipMatrix,
        WorldMatrix,
    };

    /// The GLSL of LitShader's passes other than "ForwardAdd", both stages (under VERTEX and FRAGMENT): the
    /// albedo `_Color` times the main light's N.L plus the harmonics' constant term, lit per vertex.
    inline std::string LitBaseProgram(LitPosition position = LitPosition::ClipMatrix)
    {
        const bool fromWorld = position == LitPosition::WorldMatrix;
        // The camera's world-to-camera matrix looks down +z, where the projection expects -z.
        const char* const placement = fromWorld
                                          ? "  vec4 eye = _WorldToCamera * (_Object2World * _glesVertex);\n"
                                            "  gl_Position = glstate_matrix_projection * vec4(eye.xy, -eye.z, eye.w);\n"
                                          : "  gl_Position = glstate_matrix_mvp * _glesVertex;\n";
        return std::string("#ifdef VERTEX\n"
                           "attribute vec4 _glesVertex;\n"
                           "attribute vec3 _glesNormal;\n") +
               (fromWorld ? "uniform mat4 glstate_matrix_projection;\n"
                            "uniform mat4 _WorldToCamera;\n"
                          : "uniform mat4 glstate_matrix_mvp;\n") +
               "uniform mat4 _Object2World;\n"
               "uniform vec4 _WorldSpaceLightPos0;\n"
               "uniform vec4 _LightColor0;\n"
               "uniform vec4 fenra_SHAr;\n"
               "uniform vec4 fenra_SHAg;\n"
               "uniform vec4 fenra_SHAb;\n"
               "uniform vec4 _Color;\n"
               "varying lowp vec4 xlv_COLOR;\n"
               "void main() {\n"
               "  vec3 n = normalize(mat3(_Object2World) * _glesNormal);\n"
               "  float d = max(0.0, dot(n, _WorldSpaceLightPos0.xyz));\n"
               "  vec3 sh = vec3(fenra_SHAr.w, fenra_SHAg.w, fenra_SHAb.w);\n"
               "  xlv_COLOR = vec4(_Color.rgb * (_LightColor0.rgb * d + sh), 1.0);\n" +
               placement +
               "}\n"
               "#endif\n"
               "#ifdef FRAGMENT\n"
               "varying lowp vec4 xlv_COLOR;\n"
               "void main() { gl_FragColor = xlv_COLOR; }\n"
               "#endif\n";
    }

    /// The GLSL of its "ForwardAdd" pass: the pixel light's colour times N.L through its attenuation, per pixel.
    inline const char* LitAddProgram()
    {
        return "#ifdef VERTEX\n"
               "attribute vec4 _glesVertex;\n"
               "attribute vec3 _glesNormal;\n"
               "uniform mat4 glstate_matrix_mvp;\n"
               "uniform mat4 _Object2World;\n"
               "uniform mat4 _LightMatrix0;\n"
               "varying mediump vec3 xlv_WORLD;\n"
               "varying mediump vec3 xlv_NORMAL;\n"
               "varying mediump vec3 xlv_LIGHTCOORD;\n"
               "void main() {\n"
               "  vec4 world = _Object2World * _glesVertex;\n"
               "  xlv_WORLD = world.xyz;\n"
               "  xlv_NORMAL = mat3(_Object2World) * _glesNormal;\n"
               "  xlv_LIGHTCOORD = (_LightMatrix0 * world).xyz;\n"
               "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
               "}\n"
               "#endif\n"
               "#ifdef FRAGMENT\n"
               "uniform sampler2D _LightTexture0;\n"
               "uniform mediump vec4 _WorldSpaceLightPos0;\n"
               "uniform lowp vec4 _LightColor0;\n"
               "uniform lowp vec4 _Color;\n"
               "varying mediump vec3 xlv_WORLD;\n"
               "varying mediump vec3 xlv_NORMAL;\n"
               "varying mediump vec3 xlv_LIGHTCOORD;\n"
               "void main() {\n"
               "  mediump vec3 l = normalize(_WorldSpaceLightPos0.xyz - xlv_WORLD * _WorldSpaceLightPos0.w);\n"
               "  mediump float ndotl = max(0.0, dot(normalize(xlv_NORMAL), l));\n"
               "  mediump float d = dot(xlv_LIGHTCOORD, xlv_LIGHTCOORD);\n"
               "  lowp float attenuation = texture2D(_LightTexture0, vec2(d, d)).a;\n"
               "  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * ndotl * attenuation, 1.0);\n"
               "}\n"
               "#endif\n";
    }

    /// One pass per light mode given, each drawing the albedo `_Color` times the main light's N.L plus the
    /// harmonics' constant term, or (for "ForwardAdd") the pixel light's colour times N.L through its
    /// attenuation, blended additively.
    inline std::string LitShader(const std::string& name, const std::vector<std::string>& lightModes,
                                 const std::string& queue = "Geometry",
                                 LitPosition basePosition = LitPosition::ClipMatrix)
    {
        const std::string base = "\"!!GLES\n" + LitBaseProgram(basePosition) + "\"";
        const std::string add = std::string("\"!!GLES\n") + LitAddProgram() + "\"";
        std::string text = "Shader \"" + name + "\" {\n Properties { _Color (\"Albedo\", Color) = (1,1,1,1) }\n" +
                           " SubShader {\n  Tags { \"Queue\" = \"" + queue + "\" }\n";
        for (const std::string& mode : lightModes)
        {
            if (mode == "ForwardAdd")
                text += "  Pass { Tags { \"LightMode\" = \"ForwardAdd\" } Blend One One ZWrite Off\n"
                        "   Program \"vp\" { SubProgram { " +
                        add + " } } }\n";
            else
                text += "  Pass { Tags { \"LightMode\" = \"" + mode + "\" }\n   Program \"vp\" { SubProgram { " + base +
                        " } } }\n";
        }
        return text + " }\n}\n";
    }

    /// A fixed-function shader whose passes, one per light mode, draw the albedo `_Color` under the lights.
    inline std::string FixedFunctionShader(const std::string& name, const std::vector<std::string>& lightModes,
                                           const std::string& queue = "Geometry")
    {
        std::string text = "Shader \"" + name + "\" {\n Properties { _Color (\"Albedo\", Color) = (1,1,1,1) }\n" +
                           " SubShader {\n  Tags { \"Queue\" = \"" + queue + "\" }\n";
        for (const std::string& mode : lightModes)
            text += "  Pass { Tags { \"LightMode\" = \"" + mode +
                    "\" } Material { Diffuse [_Color] Ambient [_Color] } Lighting On }\n";
        return text + " }\n}\n";
    }

    /// Everything a render-loop test draws with. Made after the device and destroyed before it.
    class World
    {
    public:
        World()
        {
            InstallSceneCulling();
            m_Time = ObjectTest::Create<TimeManager>(TimeManager::kClassID);
            SetGameManager(ManagerSlot::kTimeManager, m_Time);
            m_Settings = ObjectTest::Create<RenderSettings>(RenderSettings::kClassID);
            SetGameManager(ManagerSlot::kRenderSettings, m_Settings);
            m_Settings->SetAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
            m_Quality = ObjectTest::Create<QualitySettings>(QualitySettings::kClassID);
            SetGameManager(ManagerSlot::kQualitySettings, m_Quality);
            m_Quality->SetPixelLightCount(1);
        }
        ~World()
        {
            for (auto it = m_Materials.rbegin(); it != m_Materials.rend(); ++it)
                if (Object* material = InstanceIDToObject(*it))
                    DestroyObjectImmediate(material);
            DestroyObjectImmediate(m_Quality);
            SetGameManager(ManagerSlot::kQualitySettings, nullptr);
            DestroyObjectImmediate(m_Settings);
            SetGameManager(ManagerSlot::kRenderSettings, nullptr);
            DestroyObjectImmediate(m_Time);
            SetGameManager(ManagerSlot::kTimeManager, nullptr);
        }
        World(const World&) = delete;
        World& operator=(const World&) = delete;

        Material& MakeMaterial(const std::string& shaderText, const ColorRGBAf& albedo = ColorRGBAf(1, 1, 1, 1))
        {
            Shader* shader = shaders.MakeFromText(shaderText);
            Material* material = Material::CreateMaterialFromShader(shader, 0);
            m_Materials.push_back(material->GetInstanceID());
            material->SetColor(FastPropertyName("_Color"), albedo);
            return *material;
        }

        /// A square of the size in the xy plane around the origin, facing the camera (normals towards -z).
        Mesh* Square(float size = 2.0f)
        {
            Mesh* mesh = renderers.NewMesh();
            const float h = size * 0.5f;
            const Vector3f positions[4] = {{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}};
            const Vector3f normals[4] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
            mesh->SetVertices(positions, 4);
            mesh->SetNormals(normals, 4);
            const uint32_t indices[6] = {0, 2, 1, 1, 2, 3};
            mesh->SetIndices(indices, 6, 0, false);
            return mesh;
        }

        /// A mesh renderer of the mesh at the position, drawing with the materials in order.
        MeshRenderer& AddRenderer(Mesh* mesh, const Vector3f& position, std::initializer_list<Material*> materials)
        {
            MeshRenderer& renderer = renderers.AddRenderer(mesh, position);
            int index = 0;
            renderer.SetMaterialCount(static_cast<int>(materials.size()));
            for (Material* material : materials)
                renderer.SetMaterial(material, index++);
            Renderer::UpdateAllDirtyRenderers();
            return renderer;
        }

        /// A camera at the origin looking along +z, clearing to black.
        Camera& AddCamera()
        {
            Camera& camera = cameras.AddWithTransform();
            camera.SetClearFlags(CameraClearFlags::SolidColor);
            camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
            return camera;
        }

        /// One frame of the player: unseen slots go, then the cameras cull and render.
        void Frame()
        {
            ReleaseInvisibleSlots(m_Time->GetCullFrameCount() & 0xFFFF);
            m_Time->IncreaseCullFrameCount();
            cameras.Manager().RenderCameras();
        }

        ShaderTest::ShaderWorld shaders;
        RendererTestSupport::SceneFixture renderers;
        CameraTest::Cameras cameras{Rectf(0.0f, 0.0f, 64.0f, 64.0f)};
        LightTest::Scene lights;

    private:
        TimeManager* m_Time = nullptr;
        RenderSettings* m_Settings = nullptr;
        QualitySettings* m_Quality = nullptr;
        std::vector<int32_t> m_Materials;
    };

    /// A test on the headless device with a world made after the device and destroyed before it.
    class WorldTest : public GLES20DeviceTest
    {
    protected:
        void SetUp() override
        {
            GLES20DeviceTest::SetUp();
            m_World = std::make_unique<World>();
        }
        void TearDown() override
        {
            m_World.reset();
            GLES20DeviceTest::TearDown();
        }

        std::unique_ptr<World> m_World;
    };
} // namespace RenderLoopTest

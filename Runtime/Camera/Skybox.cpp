#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Tintforge/ShaderState.h"

#include <cstring>

namespace
{
    struct SkyVertex
    {
        float x, y, z;
        float u, v;
    };
    static_assert(sizeof(SkyVertex) == 20, "position and one texture coordinate, packed");

    // Face i is drawn with pass i: +z, -z, +x, -x, +y, -y as seen from inside the box.
    constexpr SkyVertex kFaces[6][4] = {
        {{-1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {1, -1, 1, 1, 0}, {-1, -1, 1, 0, 0}},
        {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}},
        {{1, 1, 1, 0, 1}, {1, 1, -1, 1, 1}, {1, -1, -1, 1, 0}, {1, -1, 1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {-1, 1, 1, 1, 1}, {-1, -1, 1, 1, 0}, {-1, -1, -1, 0, 0}},
        {{-1, 1, -1, 0, 1}, {1, 1, -1, 1, 1}, {1, 1, 1, 1, 0}, {-1, 1, 1, 0, 0}},
        {{-1, -1, 1, 0, 1}, {1, -1, 1, 1, 1}, {1, -1, -1, 1, 0}, {-1, -1, -1, 0, 0}},
    };
    // Materials without six passes: one quad at the far end of the eye's view (camera space looks down -z).
    constexpr SkyVertex kSingleQuad[4] = {{1, 1, -1, 0, 1}, {-1, 1, -1, 1, 1}, {-1, -1, -1, 1, 0}, {1, -1, -1, 0, 0}};

    constexpr int kSixSidedPassCount = 6;

    int NoFog()
    {
        return 0;
    }

    /// The sky lies beyond any fog distance: scene fog would paint it the fog colour whatever its material says.
    /// Passes that ask for fog of their own still get it.
    class SceneFogOffScope
    {
    public:
        SceneFogOffScope() : m_Saved(Tintforge::GetSceneFogModeFunction())
        {
            Tintforge::SetSceneFogModeFunction(&NoFog);
        }
        ~SceneFogOffScope() { Tintforge::SetSceneFogModeFunction(m_Saved); }
        SceneFogOffScope(const SceneFogOffScope&) = delete;
        SceneFogOffScope& operator=(const SceneFogOffScope&) = delete;

    private:
        Tintforge::SceneFogModeFunction m_Saved;
    };
    // Slightly inside the limits of an infinite projection, so depth stays below 1 at any distance.
    constexpr float kInfiniteDepthScale = -0.999999f;
    constexpr float kInfiniteDepthOffset = -1.999999f;

    void DrawQuad(DynamicVBO& dynamic, const SkyVertex (&quad)[4], Material& material, int pass, Shader* shader)
    {
        void* vertices = nullptr;
        void* indices = nullptr;
        if (!dynamic.GetChunk(ChannelMask::Vertex | ChannelMask::TexCoord0, 4, 0, DynamicVBOMode::Quads, &vertices,
                              &indices))
            return;
        std::memcpy(vertices, quad, sizeof(quad));
        dynamic.ReleaseChunk(4, 0);
        const Tintforge::ChannelBindings* channels = material.SetPassWithShader(pass, shader, 0);
        if (channels != nullptr)
            dynamic.DrawChunk(*channels, 2);
    }
} // namespace

FENRA_IMPLEMENT_CLASS(Skybox)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Skybox)

Skybox::Skybox(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox;
}

void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = material;
}

Matrix4x4f Skybox::CalculateSkyboxProjection(const Camera& camera)
{
    const float zNear = camera.GetNear() * 0.01f;
    Matrix4x4f projection = Matrix4x4f::identity;
    if (!camera.GetOrthographic())
        projection = camera.CalculateProjectionMatrixWithNear(zNear);
    projection.Get(2, 2) = kInfiniteDepthScale;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = zNear * kInfiniteDepthOffset;
    return projection;
}

void Skybox::RenderSkybox(Material* material, Camera& camera)
{
    if (material == nullptr)
        return;
    Shader* shader = material->GetShader();
    GfxDevice& device = GetGfxDevice();
    DeviceMatrices saved;
    SaveDeviceMatrices(saved);
    const SceneFogOffScope noSceneFog;

    const float halfSize = camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(halfSize, halfSize, halfSize));
    world.SetPosition(camera.GetPosition());
    device.SetWorldMatrix(world);
    device.SetProjectionMatrix(CalculateSkyboxProjection(camera), camera.GetOrthographic());

    DynamicVBO& dynamic = device.GetDynamicVBO();
    if (material->GetPassCount() == kSixSidedPassCount)
    {
        for (int face = 0; face < kSixSidedPassCount; ++face)
            DrawQuad(dynamic, kFaces[face], *material, face, shader);
    }
    else
    {
        // Straight ahead of the eye whatever way the camera turns.
        device.SetViewMatrix(Matrix4x4f::identity);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(halfSize, halfSize, halfSize));
        device.SetWorldMatrix(scale);
        DrawQuad(dynamic, kSingleQuad, *material, 0, shader);
    }
    RestoreDeviceMatrices(saved);
}

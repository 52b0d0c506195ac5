/*
 * Draws the renderers inside a projector's volume once more with the projector's material.
 * AddToUpdateLists enters the projector in the render manager's queue, and RenderRenderable does
 * the work for the camera current at that time. It builds the matrices and a ProjectionContext,
 * then has the scene culled against the projector's frustum. ProjectOntoNode is called back for
 * the nodes found, tests them against the camera as well, sets the device matrices and draws. The
 * device's view and world matrices are saved before that walk and put back after it.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/ObjectTransform.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Camera/SceneSlot.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"

namespace
{
    /// A projector on an opaque material draws just after the opaque objects, over what they left.
    constexpr int32_t kOpaqueQueue = 2000;
    constexpr int32_t kAfterOpaqueQueue = 2501;
    /// The device's built-in matrices the projected materials read.
    constexpr int kProjectorMatrix = 7;
    constexpr int kProjectorDistanceMatrix = 8;
    constexpr int kProjectorClipMatrix = 9;

    // The state of one draw, kept on RenderRenderable's stack and handed to the visitor as a plain
    // pointer, so it is valid just for that culling walk.
    struct ProjectionContext
    {
        Projector* projector;
        Material* material;
        Shader* shader;
        int subShader;
        int passCount;
        float cameraFarOffset;
        float layerCullDistances[kCullingLayerCount];
        Plane cameraPlanes[FrustumPlane::kCount];
        Matrix4x4f projectorMatrix;
        Matrix4x4f distanceMatrix;
        Matrix4x4f clipMatrix;
        int receivers;
    };

    /// The identity with its first row (0, 0, 1, 0): the first coordinate becomes the distance along forward.
    Matrix4x4f ForwardRow()
    {
        // Multiplied in last, it moves an already scaled z into x: (2, 3, 7) becomes (7, 3, 7).
        Matrix4x4f z = Matrix4x4f::identity;
        z.Get(0, 0) = 0.0f;
        z.Get(0, 2) = 1.0f;
        return z;
    }

    Matrix4x4f Scale(float x, float y, float z)
    {
        Matrix4x4f m;
        m.SetScale(Vector3f(x, y, z));
        return m;
    }

    Matrix4x4f Translate(float x, float y, float z)
    {
        Matrix4x4f m;
        m.SetTranslate(Vector3f(x, y, z));
        return m;
    }

    // A missing material, shader or parsed shader counts as not ignoring, so such a sub-mesh is
    // still projected onto.
    bool IgnoresProjectors(const Material* material)
    {
        const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        const Tintforge::IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
        return parsed != nullptr && parsed->GetIgnoreProjector();
    }

    void ProjectOntoNode(void* data, SceneNode& node, const Plane*, int32_t frame, bool intermediate)
    {
        auto& context = *static_cast<ProjectionContext*>(data);
        const int layer = node.m_Layer;
        // The planes are shared by all nodes of the walk, so the far plane is set anew from the
        // saved offset. Adding to the current value would pile up layer distances: with offset 100
        // and a layer value of -40, two nodes in a row must both get 60.
        context.cameraPlanes[FrustumPlane::kFar].d = context.cameraFarOffset + context.layerCullDistances[layer];
        if (!AABBIntersectsFrustum(node.m_WorldAABB, context.cameraPlanes))
            return;
        // A one-frame renderer's slot was filled when it was made; a scene renderer's is brought up to date.
        const SceneSlot* slot = intermediate ? node.m_Slot : UpdateSceneSlot(node, frame);
        const int transformType = slot != nullptr ? slot->transformType : 0;
        BaseRenderer& renderer = *node.m_Renderer;
        Matrix4x4f world;
        renderer.GetVisibleWorldMatrix(world);
        GfxDevice& device = GetGfxDevice();
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // The context's matrices start from world space; multiplying by the node's world matrix
        // lets them take object-space vertices, so they are set again for each receiver.
        values.SetMatrix(kProjectorMatrix, context.projectorMatrix * world);
        values.SetMatrix(kProjectorDistanceMatrix, context.distanceMatrix * world);
        values.SetMatrix(kProjectorClipMatrix, context.clipMatrix * world);
        SetupObjectTransform(world, transformType);
        // Counted once for a node that passed the camera test, however many passes and sub-meshes
        // follow.
        ++context.receivers;

        const int materialCount = renderer.GetMaterialCount();
        for (int pass = 0; pass < context.passCount; ++pass)
        {
            // The pass is set once and shared by the sub-meshes below. Without channels there is
            // nothing to draw with, and the next pass is tried.
            const ChannelAssigns* channels =
                context.material->SetPassWithShader(pass, context.shader, context.subShader);
            if (channels == nullptr)
                continue;
            // This slot is a material index and hides the scene slot of the same name above.
            for (int slot = 0; slot < materialCount; ++slot)
            {
                // The receiver's own material is asked only whether it ignores projectors; the
                // drawing uses the pass set from the projector's material.
                const Material* receiving = renderer.GetMaterial(slot);
                if (IgnoresProjectors(receiving))
                    continue;
                renderer.Render(renderer.GetSubsetIndex(slot), *channels);
            }
        }
    }
} // namespace

FENRA_IMPLEMENT_CLASS(Projector)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Projector)

Projector::Projector(BaseAllocator* allocator, ObjectCreationMode mode) : Behaviour(allocator, mode) {}

Projector::~Projector()
{
    // A projector destroyed while registered takes itself out, or the manager would keep a pointer
    // to a dead object. The manager may already be gone by then.
    if (m_RegisteredQueue != -1)
    {
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveCustomRenderObject(this);
    }
}

void Projector::Reset()
{
    Behaviour::Reset();
    // The same values as the member initialisers in the header. The material and the registration
    // are left as they are.
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_IgnoreLayers.m_Bits = 0;
}

Material* Projector::GetMaterial() const
{
    return m_Material;
}

void Projector::SetMaterial(Material* material)
{
    // The next draw uses the new material, but the queue stays the one chosen at registration.
    m_Material = material;
}

void Projector::AddToUpdateLists()
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    Material* material = m_Material;
    // Without a material the projector goes to 2501. Only exactly 2000 is moved there; 1999 or
    // 3000 stays as it is.
    int32_t queue = material != nullptr ? material->GetRenderQueue() : kAfterOpaqueQueue;
    if (queue == kOpaqueQueue)
        queue = kAfterOpaqueQueue;
    // Removed first, so that a repeated call moves the projector instead of entering it twice.
    manager->RemoveCustomRenderObject(this);
    manager->AddCustomRenderObject(queue, this);
    m_RegisteredQueue = queue;
}

void Projector::RemoveFromUpdateLists()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveCustomRenderObject(this);
    m_RegisteredQueue = -1;
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f projection;
    if (m_Orthographic)
    {
        // The size is half the height: 10 with an aspect ratio of 1.5 spans -15 to 15 across and
        // -10 to 10 up.
        const float height = m_OrthographicSize;
        const float width = m_OrthographicSize * m_AspectRatio;
        projection.SetOrtho(-width, width, -height, height, m_NearClipPlane, m_FarClipPlane);
    }
    else
        projection.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return projection;
}

void Projector::RenderRenderable()
{
    // Cleared before the early returns, so a draw that is skipped reports 0 receivers.
    m_LastReceiverCount = 0;
    Material* material = m_Material;
    RenderManager* renderManager = GetRenderManagerPtr();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    Fenra::GameObject* gameObject = GetGameObject();
    const Transform* transform = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    GfxDevice* device = GetGfxDevicePointer();
    if (material == nullptr || camera == nullptr || transform == nullptr || device == nullptr)
        return;
    const uint32_t layer = gameObject->GetLayer();
    // The projector's own layer has to be in the camera's mask. The range test comes first because
    // shifting a 32-bit value by 32 or more is undefined.
    if (layer >= 32 || (camera->GetCullingMask() & (1u << layer)) == 0)
        return;

    const Matrix4x4f projection = GetProjectionMatrix();
    // The projector looks along +z, while the projection expects what is in front at negative z.
    const Matrix4x4f flip = Scale(1.0f, 1.0f, -1.0f);
    const Matrix4x4f worldToProjector = transform->GetWorldToLocalMatrixNoScale();
    const Matrix4x4f projectorClip = projection * flip * worldToProjector;

    CullingParameters parameters;
    ExtractFrustumPlanes(projectorClip, parameters.planes);
    parameters.position = Vector3f(0.0f, 0.0f, 0.0f);
    // Inverted, since the culler takes the layers to keep: ignoring layer 3 gives 0xFFFFFFF7,
    // ignoring none keeps all 32.
    parameters.cullingMask = ~m_IgnoreLayers.m_Bits;
    // All layers reach to the projector's own far plane here; the camera's distances per layer are
    // applied later, in ProjectOntoNode.
    for (float& distance : parameters.farDistances)
        distance = parameters.planes[FrustumPlane::kFar].d;
    parameters.usePVS = false;
    const TimeManager* time = GetTimeManagerPtr();
    // Keeps the low 16 bits, so the count wraps from 65535 to 0.
    parameters.frame = (time != nullptr ? time->GetCullFrameCount() : 0) & 0xFFFF;
    parameters.cameraIntermediates = &camera->GetIntermediateRenderers();

    ProjectionContext context;
    context.projector = this;
    context.material = material;
    context.shader = material->GetShader();
    context.subShader = 0;
    context.passCount = context.shader != nullptr ? context.shader->GetPassCount(0) : 0;
    ExtractFrustumPlanes(camera->GetWorldToClipMatrix(), context.cameraPlanes);
    context.cameraFarOffset = context.cameraPlanes[FrustumPlane::kFar].d;
    camera->GetLayerCullDistancesForCuller(context.layerCullDistances);
    const Matrix4x4f forward = ForwardRow();
    // Maps the projector's view to 0 to 1 across and up. Halving x and y before the projection and
    // adding half of w after it takes the right edge, where x = w, to 0.5w + 0.5w, which is 1
    // after the divide; the left edge comes to 0.
    context.projectorMatrix =
        Translate(0.5f, 0.5f, 0.0f) * projection * flip * Scale(0.5f, 0.5f, 1.0f) * worldToProjector;
    const float inverseFar = 1.0f / m_FarClipPlane;
    // Distance along forward as a fraction of the far plane: 25 units ahead with far at 100 gives
    // 0.25.
    context.distanceMatrix = forward * Scale(inverseFar, inverseFar, inverseFar) * worldToProjector;
    const float k = 1.0f / (m_FarClipPlane - m_NearClipPlane);
    // Runs from 0 at the near plane to 1 at the far plane; the shift by near has to come before
    // the scale. With near 10 and far 110, a point 60 ahead gives 50 / 100 = 0.5.
    context.clipMatrix =
        forward * Scale(k, k, k) * Translate(-m_NearClipPlane, -m_NearClipPlane, -m_NearClipPlane) * worldToProjector;
    context.receivers = 0;
    if (context.shader == nullptr)
        return;

    // Copies, not the returned pointers, because drawing the receivers changes the device's
    // matrices and what the camera draws next relies on the old ones.
    const Matrix4x4f savedView = *device->GetViewMatrix();
    const Matrix4x4f savedWorld = *device->GetWorldMatrix();
    CullSceneWithVisitor(parameters, &ProjectOntoNode, &context);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
    m_LastReceiverCount = context.receivers;
}

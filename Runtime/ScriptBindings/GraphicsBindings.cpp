// Bindings of FenraEngine.Graphics (scripting-api/rendering/Graphics.cs): a mesh queued for this frame as a
// one-frame renderer, a mesh drawn now with the pass a script set, a texture drawn in screen pixels, and the
// vertex lights of immediate drawing. The records arrive by reference and come from scripts: every reference in
// them is resolved, and a null or destroyed one takes the documented way out.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshIntermediateRenderer.h"
#include "Runtime/Filters/Mesh/MeshUtility.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/ScriptBindings/ScriptPassState.h"
#include "Runtime/ScriptBindings/ScriptPropertyBlock.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/Log.h"

#include <cstring>
#include <vector>

namespace
{
    Rectf RectOf(const float (&values)[4])
    {
        return Rectf(values[0], values[1], values[2], values[3]);
    }

    Matrix4x4f MatrixOf(const float (&values)[16])
    {
        Matrix4x4f matrix;
        std::memcpy(matrix.GetPtr(), values, sizeof(values));
        return matrix;
    }

    /// Makes the renderer of a queued mesh and hands it to its camera, or to the scene without one (a destroyed
    /// camera counts as none). A null or destroyed mesh makes a renderer that draws nothing. The material is kept by
    /// its instance ID and resolved when drawn.
    void QueueMesh(const MonoLayouts::ScriptingDrawMeshHead& head, const Matrix4x4f& matrix, ScriptingBool castShadows,
                   ScriptingBool receiveShadows)
    {
        Camera* camera = ManagedWrapperToObjectOfClass<Camera>(head.camera);
        Mesh* mesh = ManagedWrapperToObjectOfClass<Mesh>(head.mesh);
        const PPtr<Material> material =
            PPtr<Material>::FromInstanceID(MonoLayouts::GetInstanceIDOfManagedObject(head.material));
        MeshIntermediateRenderer* renderer = MeshIntermediateRenderer::Create(
            matrix, mesh, material, head.layer, castShadows != 0, receiveShadows != 0, head.submeshIndex);
        if (renderer == nullptr)
            return;
        if (head.properties != nullptr)
        {
            if (ScriptPropertyBlock* block = ScriptPropertyBlockOfHandle(head.properties))
                renderer->SetPropertyBlock(block->values);
        }
        AddIntermediateRenderer(renderer, camera);
    }

    void Graphics_Internal_DrawMeshTR(MonoLayouts::ScriptingDrawMeshTRArguments* arguments, ScriptingBool castShadows,
                                      ScriptingBool receiveShadows)
    {
        if (arguments == nullptr)
            return;
        const Quaternionf rotation(arguments->rotation[0], arguments->rotation[1], arguments->rotation[2],
                                   arguments->rotation[3]);
        const Vector3f position(arguments->position[0], arguments->position[1], arguments->position[2]);
        Matrix4x4f matrix;
        matrix.SetTR(position, rotation);
        QueueMesh(arguments->head, matrix, castShadows, receiveShadows);
    }

    void Graphics_Internal_DrawMeshMatrix(MonoLayouts::ScriptingDrawMeshMatrixArguments* arguments,
                                          ScriptingBool castShadows, ScriptingBool receiveShadows)
    {
        if (arguments == nullptr)
            return;
        QueueMesh(arguments->head, MatrixOf(arguments->matrix), castShadows, receiveShadows);
    }

    /// The mesh to draw at once, or null when it must not be drawn: without a pass set before, an error is logged;
    /// a null or destroyed mesh raises the null-reference exception.
    Mesh* MeshToDrawNow(MonoObject* managedMesh)
    {
        if (ScriptPassState::GetShader() == nullptr)
        {
            FENRA_ERROR("DrawMesh requires material.SetPass before!");
            return nullptr;
        }
        Mesh* mesh = ManagedWrapperToObjectOfClass<Mesh>(managedMesh);
        if (mesh == nullptr)
            RaiseNullReferenceException();
        return mesh;
    }

    void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(MonoObject* managedMesh, const Vector3f* position,
                                                      const Quaternionf* rotation, int32_t materialIndex)
    {
        if (Mesh* mesh = MeshToDrawNow(managedMesh))
            DrawMeshNowPosRot(ScriptPassState::GetChannels(), *mesh, *position, *rotation, materialIndex);
    }

    void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(MonoObject* managedMesh, const Matrix4x4f* matrix,
                                                      int32_t materialIndex)
    {
        if (Mesh* mesh = MeshToDrawNow(managedMesh))
            DrawMeshNowMatrix(ScriptPassState::GetChannels(), *mesh, *matrix, materialIndex);
    }

    // DrawGUITexture reports a null texture itself.
    void Graphics_DrawTexture(MonoLayouts::ScriptingDrawTextureArguments* arguments)
    {
        if (arguments == nullptr)
            return;
        Texture* texture = ManagedWrapperToObjectOfClass<Texture>(arguments->texture);
        Material* material = ManagedWrapperToObjectOfClass<Material>(arguments->material);
        const ColorRGBA32 color(arguments->color[0], arguments->color[1], arguments->color[2], arguments->color[3]);
        DrawGUITexture(RectOf(arguments->screenRect), texture, RectOf(arguments->sourceRect), arguments->leftBorder,
                       arguments->rightBorder, arguments->topBorder, arguments->bottomBorder, color, material);
    }

    // [SECTION] Blits: a null or destroyed source binds nothing, a null or destroyed destination is the screen.

    void Graphics_Blit(MonoObject* source, MonoObject* destination)
    {
        ImageFilters::Blit(ManagedWrapperToObjectOfClass<Texture>(source),
                           ManagedWrapperToObjectOfClass<RenderTexture>(destination));
    }

    void Graphics_Internal_BlitMaterial(MonoObject* source, MonoObject* destination, MonoObject* managedMaterial,
                                        int32_t pass)
    {
        Material* material = ManagedWrapperToObjectOfClass<Material>(managedMaterial);
        if (material == nullptr)
        {
            FENRA_ERROR("Graphics.Blit: material is null");
            return;
        }
        ImageFilters::BlitMaterial(ManagedWrapperToObjectOfClass<Texture>(source),
                                   ManagedWrapperToObjectOfClass<RenderTexture>(destination), *material, pass);
    }

    void Graphics_Internal_BlitMultiTap(MonoObject* source, MonoObject* destination, MonoObject* managedMaterial,
                                        MonoArray* managedOffsets)
    {
        Material* material = ManagedWrapperToObjectOfClass<Material>(managedMaterial);
        if (material == nullptr)
        {
            FENRA_ERROR("Graphics.BlitMultiTap: material is null");
            return;
        }
        const size_t count = GetManagedArrayLengthOrZero(managedOffsets);
        std::vector<Vector2f> offsets(count);
        for (size_t i = 0; i < count; ++i)
            offsets[i] = mono_array_get(managedOffsets, Vector2f, i);
        ImageFilters::BlitMultiTap(ManagedWrapperToObjectOfClass<Texture>(source),
                                   ManagedWrapperToObjectOfClass<RenderTexture>(destination), *material,
                                   static_cast<int>(count), offsets.data());
    }

    // One entry per element, null where the element is null or destroyed; a null array is an empty list.
    void Graphics_SetupVertexLights(MonoArray* managedLights)
    {
        std::vector<Light*> lights;
        const size_t count = GetManagedArrayLengthOrZero(managedLights);
        lights.reserve(count);
        for (size_t i = 0; i < count; ++i)
            lights.push_back(ManagedWrapperToObjectOfClass<Light>(mono_array_get(managedLights, MonoObject*, i)));
        SetupVertexLights(lights);
    }
} // namespace

void RegisterGraphicsBindings()
{
    InternalCalls::Register("FenraEngine.Graphics::Internal_DrawMeshTR", Graphics_Internal_DrawMeshTR);
    InternalCalls::Register("FenraEngine.Graphics::Internal_DrawMeshMatrix", Graphics_Internal_DrawMeshMatrix);
    InternalCalls::Register("FenraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
                            Graphics_INTERNAL_CALL_Internal_DrawMeshNow1);
    InternalCalls::Register("FenraEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
                            Graphics_INTERNAL_CALL_Internal_DrawMeshNow2);
    InternalCalls::Register("FenraEngine.Graphics::Blit", Graphics_Blit);
    InternalCalls::Register("FenraEngine.Graphics::DrawTexture", Graphics_DrawTexture);
    InternalCalls::Register("FenraEngine.Graphics::Internal_BlitMaterial", Graphics_Internal_BlitMaterial);
    InternalCalls::Register("FenraEngine.Graphics::Internal_BlitMultiTap", Graphics_Internal_BlitMultiTap);
    InternalCalls::Register("FenraEngine.Graphics::SetupVertexLights", Graphics_SetupVertexLights);
}

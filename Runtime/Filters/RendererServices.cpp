/*
 * Supplies the functions that scene loading and primitive creation call through tables of function
 * pointers, so the table signatures need not name renderer or lightmap settings types. Helpers
 * that work on an object cast it first; a target of another type is left alone, or counts as
 * having no lightmaps. InstallRendererServices writes its entries straight into the shared loading
 * table, while InstallPrimitiveServices fills a local table and hands it over whole.
 */
#include "Runtime/Filters/RendererServices.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Renderer.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/CreatePrimitive.h"
#include "Runtime/Misc/LoadingServices.h"

namespace
{
    int32_t GetLightmapCount(Object* object)
    {
        const LightmapSettings* settings = ObjectCast<LightmapSettings>(object);
        return settings != nullptr ? static_cast<int32_t>(settings->GetLightmaps().size()) : 0;
    }

    void AppendLightmaps(Object* target, Object* source)
    {
        LightmapSettings* to = ObjectCast<LightmapSettings>(target);
        const LightmapSettings* from = ObjectCast<LightmapSettings>(source);
        // Settings are not appended to themselves, which would list their lightmaps twice.
        if (to != nullptr && from != nullptr && to != from)
            to->AppendLightmaps(from->GetLightmaps());
    }

    void ShiftLightmapIndex(Object* object, int32_t offset)
    {
        Renderer* renderer = ObjectCast<Renderer>(object);
        // Only a real lightmap index moves: 2 with an offset of 3 becomes 5, while a renderer
        // without a lightmap keeps its value.
        if (renderer != nullptr && renderer->IsLightmapped())
            renderer->SetLightmapIndex(renderer->GetLightmapIndex() + offset);
    }

    Object* GetPrimitiveResource(int32_t classID, const char* fileName)
    {
        return GetBuiltinResourceManager().GetResource(classID, fileName);
    }

    void SetPrimitiveMesh(Fenra::Component& meshFilter, Object* mesh)
    {
        if (MeshFilter* filter = ObjectCast<MeshFilter>(&meshFilter))
            filter->SetSharedMesh(ObjectCast<Mesh>(mesh));
    }

    /// Puts the object (null for none; anything but a material is refused) into the renderer's material slot.
    void SetRendererMaterial(Fenra::Component& component, int32_t index, Object* material)
    {
        Renderer* renderer = ObjectCast<Renderer>(&component);
        if (renderer == nullptr || index < 0 || index >= renderer->GetMaterialCount())
            return;
        // A refused object does not leave the old material in place: it becomes null here, so the
        // slot is emptied through instance ID 0 below.
        if (material != nullptr && !Object::IsKindOf(material, ClassTable::IDOf("Material")))
            material = nullptr;
        renderer->SetMaterial(PPtr<Material>::FromInstanceID(material != nullptr ? material->GetInstanceID() : 0),
                              index);
    }
} // namespace

void InstallRendererServices()
{
    LoadingServices& loading = GetLoadingServices();
    loading.updateSceneAfterLoad = &Renderer::UpdateAllDirtyRenderers;
    loading.destroyStaticBatchTransform = &Renderer::DestroyStaticBatchIdentityTransform;
    loading.getLightmapCount = &GetLightmapCount;
    loading.appendLightmaps = &AppendLightmaps;
    loading.shiftLightmapIndex = &ShiftLightmapIndex;
}

void InstallPrimitiveServices()
{
    PrimitiveServices primitives;
    primitives.getBuiltinResource = &GetPrimitiveResource;
    primitives.setSharedMesh = &SetPrimitiveMesh;
    primitives.setMaterial = &SetRendererMaterial;
    SetPrimitiveServices(primitives);
}

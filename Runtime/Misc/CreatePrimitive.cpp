/*
 * Builds a ready-made primitive from a table row: CreatePrimitive picks the row, creates the game
 * object with its components, then fills in mesh, collider and material in that order. Mesh and
 * material come through s_Services, a table shared by the whole program that SetPrimitiveServices
 * replaces as a whole. Each function pointer in it is tested before use, so a primitive can be
 * made with none installed.
 */
#include "Runtime/Misc/CreatePrimitive.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"

#include <iterator>

namespace
{
    // Indexed directly by type, so the rows must keep the order of PrimitiveType: 2 gives
    // Cylinder, which shares the capsule's collider class.
    constexpr PrimitiveDescription kPrimitives[] = {
        {"Sphere", "SphereCollider", "New-Sphere.fbx"},      {"Capsule", "CapsuleCollider", "New-Capsule.fbx"},
        {"Cylinder", "CapsuleCollider", "New-Cylinder.fbx"}, {"Cube", "BoxCollider", "Cube.fbx"},
        {"Plane", "MeshCollider", "New-Plane.fbx"},
    };

    // Class IDs of the class table. A class not registered in this program matches no component.
    constexpr int32_t kMaterialClassID = 21;
    constexpr int32_t kRendererClassID = 25;
    constexpr int32_t kMeshFilterClassID = 33;
    constexpr int32_t kMeshClassID = 43;

    PrimitiveServices s_Services;

    Object* GetBuiltinResource(int32_t classID, const char* fileName)
    {
        if (s_Services.getBuiltinResource == nullptr)
            return nullptr;
        Object* resource = s_Services.getBuiltinResource(classID, fileName);
        // A resource of the wrong class counts as missing, so a setter gets either an object of
        // the class asked for or null.
        return Object::IsKindOf(resource, classID) ? resource : nullptr;
    }
} // namespace

const PrimitiveDescription* GetPrimitiveDescription(int32_t type)
{
    if (type < 0 || type >= static_cast<int32_t>(std::size(kPrimitives)))
        return nullptr;
    return &kPrimitives[type];
}

void SetPrimitiveServices(const PrimitiveServices& services)
{
    s_Services = services;
}

Fenra::GameObject* CreatePrimitive(int32_t type)
{
    const PrimitiveDescription* description = GetPrimitiveDescription(type);
    if (description == nullptr)
        return nullptr;

    Fenra::GameObject& gameObject =
        CreateGameObject(description->gameObjectName, {"MeshFilter", description->colliderClass, "MeshRenderer"});

    if (Fenra::Component* meshFilter = gameObject.FindComponentByClassID(kMeshFilterClassID))
    {
        Object* mesh = GetBuiltinResource(kMeshClassID, description->meshFile);
        // A null mesh is still passed on, which tells the filter to show none.
        if (s_Services.setSharedMesh != nullptr)
            s_Services.setSharedMesh(*meshFilter, mesh);
    }

    // Reset after the mesh is in place, so the collider takes its size from it.
    const int32_t colliderClassID = Object::CStringToClassID(description->colliderClass);
    if (colliderClassID >= 0)
    {
        if (Fenra::Component* collider = gameObject.FindComponentByClassID(colliderClassID))
            ResetObject(*collider);
    }

    // The tests expect this lookup by 25 to reach the component whose own class ID is 23.
    if (Fenra::Component* renderer = gameObject.FindComponentByClassID(kRendererClassID))
    {
        Object* material = GetBuiltinResource(kMaterialClassID, kPrimitiveMaterialFile);
        if (s_Services.setMaterial != nullptr)
            s_Services.setMaterial(*renderer, 0, material);
    }
    return &gameObject;
}

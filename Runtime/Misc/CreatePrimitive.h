#pragma once
// Ready-made primitive shapes: a game object with a mesh filter showing one of the built-in meshes, a collider
// that fits it and a mesh renderer with the built-in default material.
//
// The mesh, material, mesh-filter and renderer classes and the built-in resources reach this code through
// PrimitiveServices, which the renderers' services install (InstallPrimitiveServices, at start-up); until then a
// primitive gets its components but no mesh and no material, exactly as when the built-in resources lack them.

#include <cstdint>

class Object;
namespace Fenra
{
    class Component;
    class GameObject;
} // namespace Fenra

/// The primitive types scripts ask for; stored as a 32-bit signed number.
enum class PrimitiveType : int32_t
{
    Sphere = 0,
    Capsule = 1,
    Cylinder = 2,
    Cube = 3,
    Plane = 4,
};

struct PrimitiveDescription
{
    const char* gameObjectName;
    const char* colliderClass;
    /// The built-in mesh's file name.
    const char* meshFile;
};

/// The row of a type, or null for a type outside 0 to 4.
const PrimitiveDescription* GetPrimitiveDescription(int32_t type);

/// The built-in material every primitive's renderer shows.
constexpr const char* kPrimitiveMaterialFile = "Default-Diffuse.mat";

/// A table because the mesh, material and renderer classes sit on the renderers' floor, above this one.
struct PrimitiveServices
{
    /// The built-in resource of the class (a mesh, a material) with the file name, or null.
    Object* (*getBuiltinResource)(int32_t classID, const char* fileName) = nullptr;
    /// Shows the mesh (null for none) in the mesh filter.
    void (*setSharedMesh)(Fenra::Component& meshFilter, Object* mesh) = nullptr;
    /// Puts the material (null for none) into the renderer's material slot.
    void (*setMaterial)(Fenra::Component& renderer, int32_t index, Object* material) = nullptr;
};

void SetPrimitiveServices(const PrimitiveServices& services);

/// A new, active game object of the type with its transform, mesh filter, collider and mesh renderer, in that
/// order; null, with nothing created, for a type outside 0 to 4.
Fenra::GameObject* CreatePrimitive(int32_t type);

#pragma once
// Cloning: working copies of objects, made by writing each source into memory and reading the bytes back into a
// fresh object of the same class, so every class copies exactly its serialized fields.
//
// - A game object is copied with its whole transform hierarchy (every descendant and every component); a
//   component copies the hierarchy of its game object and answers the copy of that component; anything else
//   (an asset, a component without a game object) is copied alone.
// - Afterwards every reference inside the copies that named a source names its copy; references to objects
//   outside the copied set stay, except fields that ask to be cleared (a copied child's parent link: the copy
//   becomes a root).
// - Copies are dormant until AwakeClonedObjects runs; wake them in the same frame, because the remap table and
//   the object list live in the per-frame scratch memory.
// Main thread only.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/STLAllocator.h"

#include <cstdint>
#include <utility>
#include <vector>

class Object;
namespace Fenra
{
    class Component;
    class GameObject;
} // namespace Fenra

/// (source instance ID, copy instance ID)
using CloneRemapPair = std::pair<int32_t, int32_t>;
/// Sorted by source instance ID once every copy exists. Its memory comes from the per-frame scratch memory.
using CloneRemapTable = std::vector<CloneRemapPair, STLAllocator<CloneRemapPair>>;

/// An empty remap table in the per-frame scratch memory.
CloneRemapTable MakeCloneRemapTable();

/// Copies without waking the copies and returns the copy of the source (null when its class cannot be made).
/// The pairs of every copy are appended to `remap`, which is then sorted.
Object* CloneObjectHierarchy(Object& source, CloneRemapTable& remap);
/// Clears the copies' hide flags and runs their AfterLoad in the awake queue's order (assets, rigid bodies, game
/// objects and components, terrain data, scripts), each group by ascending source instance ID.
void AwakeClonedObjects(const CloneRemapTable& remap);
/// Copies and wakes; the copy's name gets "(Clone)" appended (a component renames its game object).
Object* CloneObject(Object& source);
/// Copies, appends "(Clone)" and, when the copy's game object has a transform, moves it to the world position
/// and rotation. Does not wake the copies.
Object* CloneObjectAtPose(Object& source, const Vector3f& position, const Quaternionf& rotation,
                          CloneRemapTable& remap);
/// CloneObjectAtPose with a table of its own, then AwakeClonedObjects.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);

/// The object when it is a game object, else null (also for null).
Fenra::GameObject* DynamicCastToGameObject(Object* object);
/// The object when it is a component, else null (also for null).
Fenra::Component* DynamicCastToComponent(Object* object);

/// Destroys the object (DestroyObjectOrComponent) after `seconds`, at the earliest in the next fixed-step or
/// frame pass. Nothing is destroyed when the object is gone by then.
void DestroyObjectDelayed(Object* object, float seconds);

#pragma once
// The base of game objects, components and named assets. It adds no fields.

#include "Runtime/BaseClasses/BaseObject.h"

class EditorExtension : public Object
{
    FENRA_OBJECT(EditorExtension, Object)
public:
    EditorExtension(BaseAllocator* allocator, ObjectCreationMode mode) : Object(allocator, mode) {}

    /// Nothing in the player is a prefab asset.
    virtual bool IsPrefabAsset() const { return false; }
};

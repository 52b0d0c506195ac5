#pragma once
// Tree: marks a game object as a tree placed outside a terrain. Its one task at run time is to hand the wind of
// the wind zones to the object's mesh renderer each time the object is about to be drawn: "OnWillRenderObject"
// empties the renderer's property block and leaves exactly one entry in it, "_Wind". The tree's data object of
// the content tools is not kept at run time.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>

class Tree : public Fenra::Component
{
    FENRA_OBJECT(Tree, Fenra::Component)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// The renderers of the object send a tree "OnWillRenderObject" only when it asks for that message group.
    static constexpr uint32_t kSupportedMessages = 16;

    Tree(BaseAllocator* allocator, ObjectCreationMode mode) : Fenra::Component(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }

    uint32_t GetSupportedMessages() override { return kSupportedMessages; }

    /// The "OnWillRenderObject" handler (the class's post-init callback).
    static void RegisterMessages();
    /// Gives the first mesh renderer of the object the total wind on its world bounds as "_Wind".
    void OnWillRenderObject();

    /// Nothing is kept: the tree's data object belongs to the content tools.
    void SetTreeData(int32_t) {}
    Object* GetTreeData() const { return nullptr; }
};

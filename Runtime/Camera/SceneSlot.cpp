#include "Runtime/Camera/SceneSlot.h"

#include "Runtime/Utilities/MemoryPool.h"

#include <new>

namespace
{
    int s_SlotsInUse = 0;

    MemoryPool& SlotPool()
    {
        // Lives until exit: slots are given back by renderers that may outlive any owner we could name here.
        static MemoryPool* pool = new MemoryPool(false, "SceneSlot", sizeof(SceneSlot), 65536);
        return *pool;
    }
} // namespace

SceneSlot* AllocateSceneSlot()
{
    void* memory = SlotPool().AllocateElement();
    if (memory == nullptr)
        return nullptr;
    ++s_SlotsInUse;
    return new (memory) SceneSlot();
}

void FreeSceneSlot(SceneSlot* slot)
{
    if (slot == nullptr)
        return;
    slot->~SceneSlot();
    SlotPool().Deallocate(slot);
    --s_SlotsInUse;
}

int GetSceneSlotsInUse()
{
    return s_SlotsInUse;
}

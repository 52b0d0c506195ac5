#pragma once
// The native block behind a FenraEngine.MaterialPropertyBlock, whose first field holds its address. It is
// reference counted under its own lock because the managed finalizer gives the handle's reference back on the
// runtime's finalizer thread, while a draw queued on the main thread may hold another.

#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <mutex>

typedef struct _MonoObject MonoObject;

struct ScriptPropertyBlock
{
    MaterialPropertyBlock values;
    std::mutex lock;
    int references = 0;

    void Retain();
    /// Frees the block when this was the last reference.
    void Release();
};

/// The handle's block; null for a null handle or one whose block was given back.
ScriptPropertyBlock* ScriptPropertyBlockOfHandle(MonoObject* handle);

#pragma once
// FenraEngine.AnimationEvent (scripting-api/animation/AnimationEvent.cs) as the engine sees it: the record pointer
// and who made it. A script-made event (source 1) owns its record; one the engine makes for a handler (source 0)
// points at the event being delivered and goes out of scope when the handler returns.

#include "Runtime/BaseClasses/ScriptingObjectLayout.h"

#include <cstdint>

struct AnimationEvent;
typedef struct _MonoObject MonoObject;

struct ManagedAnimationEvent
{
    ScriptingObjectHeader header;
    AnimationEvent* event;
    int32_t source;
};

enum AnimationEventSource : int32_t
{
    kAnimationEventFromEngine = 0,
    kAnimationEventFromScript = 1,
};

inline ManagedAnimationEvent* AsManagedAnimationEvent(MonoObject* object)
{
    return reinterpret_cast<ManagedAnimationEvent*>(object);
}

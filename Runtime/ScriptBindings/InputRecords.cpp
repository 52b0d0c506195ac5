/*
 * Serves one touch or one accelerometer sample by index to script bindings, raising a script
 * exception when it can't be read.
 */
#include "Runtime/ScriptBindings/InputRecords.h"

#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
    constexpr const char* kIndexOutOfBounds = "Index out of bounds.";
} // namespace

Touch InputRecords::VisibleTouch(int32_t index)
{
    Touch touch;
    if (index < 0 || index >= GetTouchCount())
    {
        RaiseFenraException("%s", kIndexOutOfBounds);
        return Touch();
    }
    // The index has already passed the range check, so a failed read is reported as internal, not
    // as out of bounds.
    if (!GetTouch(index, touch))
    {
        RaiseFenraException("Internal error.");
        return Touch();
    }
    return touch;
}

AccelerationEvent InputRecords::QueuedAccelerationEvent(int32_t index)
{
    AccelerationEvent event;
    if (!GetAccelerationEvent(index, event))
    {
        RaiseFenraException("%s", kIndexOutOfBounds);
        return AccelerationEvent();
    }
    return event;
}

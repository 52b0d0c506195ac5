// Bindings of FenraEngine.LayerMask (scripting-api/math/LayerMask.cs).

#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    MonoString* LayerMask_LayerToName(int32_t layer)
    {
        // The layer table has 32 entries; an index from a script is checked before it is used.
        if (layer < 0 || layer >= kNumLayers)
            return MonoStringNew("");
        return MonoStringNewFromStd(LayerToName(layer));
    }

    int32_t LayerMask_NameToLayer(MonoString* name)
    {
        return NameToLayer(MonoStringToStd(name));
    }
} // namespace

void RegisterLayerMaskBindings()
{
    InternalCalls::Register("FenraEngine.LayerMask::LayerToName", LayerMask_LayerToName);
    InternalCalls::Register("FenraEngine.LayerMask::NameToLayer", LayerMask_NameToLayer);
}

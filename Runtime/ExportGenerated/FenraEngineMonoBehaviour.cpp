// Bindings of FenraEngine.MonoBehaviour (scripting-api/core/Components.cs).

#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"

typedef struct _MonoObject MonoObject;

namespace
{
    // The engine links a script's handle when it creates the script component, not here.
    void MonoBehaviour_ctor(MonoObject*)
    {
    }
}

void RegisterMonoBehaviourBindings()
{
    InternalCalls::Register("FenraEngine.MonoBehaviour::.ctor", MonoBehaviour_ctor);
}

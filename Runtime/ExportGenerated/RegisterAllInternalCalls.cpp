#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterDebugBindings();
    RegisterGUIUtilityBindings();
    RegisterMonoBehaviourBindings();
}

#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterBaseClassBindings();
    RegisterDebugBindings();
    RegisterGUIUtilityBindings();
    RegisterMonoBehaviourBindings();
}

#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterBaseClassBindings();
    RegisterDebugBindings();
    RegisterGUIUtilityBindings();
    RegisterLayerMaskBindings();
    RegisterMonoBehaviourBindings();
}

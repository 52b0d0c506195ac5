#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterBaseClassBindings();
    RegisterDebugBindings();
    RegisterGameObjectBindings();
    RegisterGUIUtilityBindings();
    RegisterLayerMaskBindings();
    RegisterMonoBehaviourBindings();
    RegisterWWWBindings();
}

#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
    RegisterAsyncOperationBindings();
    RegisterCachingBindings();
    RegisterComponentsBindings();
    RegisterDebugBindings();
    RegisterFenraLogWriterBindings();
    RegisterGUIShellsBindings();
    RegisterLayerMaskBindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterResourcesBindings();
    RegisterWWWBindings();
    RegisterYieldInstructionsBindings();
}

#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
    RegisterAssetBundleCreateRequestBindings();
    RegisterAsyncOperationBindings();
    RegisterBaseClassBindings();
    RegisterCachingBindings();
    RegisterDebugBindings();
    RegisterGameObjectBindings();
    RegisterGUIUtilityBindings();
    RegisterLayerMaskBindings();
    RegisterMonoBehaviourBindings();
    RegisterResourcesBindings();
    RegisterWWWBindings();
}

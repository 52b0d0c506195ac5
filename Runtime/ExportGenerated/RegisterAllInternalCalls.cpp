/*
 * Calls the registration function of each binding area in turn. A new area needs its function
 * declared in the header and called here, or its internal calls stay unregistered when a script
 * uses them.
 */
#include "Runtime/ExportGenerated/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
    RegisterAssetBundleCreateRequestBindings();
    RegisterAsyncOperationBindings();
    RegisterBoundsBindings();
    RegisterBaseClassBindings();
    RegisterCachingBindings();
    RegisterDebugBindings();
    RegisterGameObjectBindings();
    RegisterGUIUtilityBindings();
    RegisterLayerMaskBindings();
    RegisterMathfBindings();
    RegisterMatrix4x4Bindings();
    RegisterMonoBehaviourBindings();
    RegisterQuaternionBindings();
    RegisterResourcesBindings();
    RegisterVector3Bindings();
    RegisterWWWBindings();
}

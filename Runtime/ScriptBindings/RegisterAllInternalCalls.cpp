#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
    RegisterAsyncOperationBindings();
    RegisterBoundsBindings();
    RegisterCachingBindings();
    RegisterComponentsBindings();
    RegisterDebugBindings();
    RegisterFenraLogWriterBindings();
    RegisterGUIShellsBindings();
    RegisterLayerMaskBindings();
    RegisterMathfBindings();
    RegisterMatrix4x4Bindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterPlayerPrefsBindings();
    RegisterQualitySettingsBindings();
    RegisterQuaternionBindings();
    RegisterResourcesBindings();
    RegisterScreenBindings();
    RegisterSystemInfoBindings();
    RegisterTransformBindings();
    RegisterVector3Bindings();
    RegisterWWWBindings();
    RegisterYieldInstructionsBindings();
}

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
    RegisterProfilerBindings();
    RegisterQualitySettingsBindings();
    RegisterQuaternionBindings();
    RegisterReproductionBindings();
    RegisterResourcesBindings();
    RegisterScreenBindings();
    RegisterScriptableObjectBindings();
    RegisterSystemInfoBindings();
    RegisterTextAssetBindings();
    RegisterTransformBindings();
    RegisterVector3Bindings();
    RegisterWWWBindings();
    RegisterYieldInstructionsBindings();
}

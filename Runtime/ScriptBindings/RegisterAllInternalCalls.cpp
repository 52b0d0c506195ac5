#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"

void RegisterAllInternalCalls()
{
    RegisterAnimationCurveBindings();
    RegisterApplicationBindings();
    RegisterAssetBundleBindings();
    RegisterAsyncOperationBindings();
    RegisterBoundsBindings();
    RegisterCachingBindings();
    RegisterComponentsBindings();
    RegisterDebugBindings();
    RegisterFenraLogWriterBindings();
    RegisterGUIShellsBindings();
    RegisterGyroscopeBindings();
    RegisterInputBindings();
    RegisterLayerMaskBindings();
    RegisterMathfBindings();
    RegisterMatrix4x4Bindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterQuaternionBindings();
    RegisterRandomBindings();
    RegisterResourcesBindings();
    RegisterTimeBindings();
    RegisterTransformBindings();
    RegisterVector3Bindings();
    RegisterWWWBindings();
    RegisterYieldInstructionsBindings();
    RegisteriPhoneInputBindings();
    RegisteriPhoneKeyboardBindings();
    RegisteriPhoneSettingsBindings();
    RegisteriPhoneUtilsBindings();
}

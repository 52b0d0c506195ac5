/*
 * Runs a list of per-file registration functions one after another, so that the names they
 * register can be found by the managed code. A function takes part through its line here;
 * declaring it in the header does not add it.
 */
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
    RegisterLayerMaskBindings();
    RegisterMathfBindings();
    RegisterMatrix4x4Bindings();
    RegisterMonoBehaviourBindings();
    RegisterObjectBindings();
    RegisterQuaternionBindings();
    RegisterResourcesBindings();
    RegisterTransformBindings();
    RegisterVector3Bindings();
    RegisterWWWBindings();
    RegisterYieldInstructionsBindings();
}

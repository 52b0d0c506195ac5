#pragma once
// Registration of every internal call. Each glue file registers its area's calls in one function; the runtime
// start-up calls RegisterAllInternalCalls once, before any assembly is loaded.

void RegisterAllInternalCalls();

void RegisterApplicationBindings();
void RegisterAssetBundleBindings();
void RegisterAssetBundleCreateRequestBindings();
void RegisterAsyncOperationBindings();
void RegisterBoundsBindings();
void RegisterBaseClassBindings();
void RegisterCachingBindings();
void RegisterDebugBindings();
void RegisterGameObjectBindings();
void RegisterGUIUtilityBindings();
void RegisterLayerMaskBindings();
void RegisterMathfBindings();
void RegisterMatrix4x4Bindings();
void RegisterMonoBehaviourBindings();
void RegisterQuaternionBindings();
void RegisterResourcesBindings();
void RegisterVector3Bindings();
void RegisterWWWBindings();

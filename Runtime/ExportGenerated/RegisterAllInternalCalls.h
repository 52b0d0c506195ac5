#pragma once
// Registration of every internal call. Each glue file registers its area's calls in one function; the runtime
// start-up calls RegisterAllInternalCalls once, before any assembly is loaded.

void RegisterAllInternalCalls();

void RegisterApplicationBindings();
void RegisterAssetBundleBindings();
void RegisterAssetBundleCreateRequestBindings();
void RegisterAsyncOperationBindings();
void RegisterBaseClassBindings();
void RegisterCachingBindings();
void RegisterDebugBindings();
void RegisterGameObjectBindings();
void RegisterGUIUtilityBindings();
void RegisterLayerMaskBindings();
void RegisterMonoBehaviourBindings();
void RegisterResourcesBindings();
void RegisterWWWBindings();

#pragma once
// Registration of every internal call. The bindings of one C# file of the engine interface live in one file here,
// named after it (scripting-api/core/Object.cs -> ObjectBindings.cpp), which registers them in one function; the
// runtime start-up calls RegisterAllInternalCalls once, before any assembly is loaded. How to write a binding:
// README.md beside this file.

void RegisterAllInternalCalls();

void RegisterAnimationBindings();
void RegisterAnimationClipBindings();
void RegisterAnimationCurveBindings();
void RegisterApplicationBindings();
void RegisterAssetBundleBindings();
void RegisterAudioBindings();
void RegisterAudioFilterBindings();
void RegisterAsyncOperationBindings();
void RegisterBoundsBindings();
void RegisterCachingBindings();
void RegisterCameraBindings();
void RegisterComponentsBindings();
void RegisterCubemapBindings();
void RegisterDebugBindings();
void RegisterFenraLogWriterBindings();
void RegisterGUIShellsBindings();
void RegisterGyroscopeBindings();
void RegisterInputBindings();
void RegisterJointsBindings();
void RegisterLayerMaskBindings();
void RegisterLightBindings();
void RegisterMaterialBindings();
void RegisterMaterialPropertyBlockBindings();
void RegisterMathfBindings();
void RegisterMatrix4x4Bindings();
void RegisterLineRendererBindings();
void RegisterMeshBindings();
void RegisterMeshFilterBindings();
void RegisterMonoBehaviourBindings();
void RegisterObjectBindings();
void RegisterPhysicsBindings();
void RegisterPlayerPrefsBindings();
void RegisterProfilerBindings();
void RegisterQualitySettingsBindings();
void RegisterQuaternionBindings();
void RegisterRandomBindings();
void RegisterRendererBindings();
void RegisterRenderSettingsBindings();
void RegisterRenderTextureBindings();
void RegisterReproductionBindings();
void RegisterResourcesBindings();
void RegisterScreenBindings();
void RegisterScriptableObjectBindings();
void RegisterShaderBindings();
void RegisterSkyboxBindings();
void RegisterSystemInfoBindings();
void RegisterTextAssetBindings();
void RegisterTextureBindings();
void RegisterTexture2DBindings();
void RegisterTimeBindings();
void RegisterTrailRendererBindings();
void RegisterTransformBindings();
void RegisterVector3Bindings();
void RegisterWWWBindings();
void RegisterYieldInstructionsBindings();
void RegisteriPhoneInputBindings();
void RegisteriPhoneKeyboardBindings();
void RegisteriPhoneSettingsBindings();
void RegisteriPhoneUtilsBindings();

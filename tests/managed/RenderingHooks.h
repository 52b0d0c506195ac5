#pragma once
// The native hooks behind FenraEngineTests.RenderingHooks: render textures and shaders made as loaded content
// would make them, for the camera, renderer and material tests.

void RegisterRenderingHooks();

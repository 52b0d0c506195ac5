#pragma once
// The engine's start and stop. Start-up runs, in this order: InitializeEngine before any object exists,
// PreloadGlobalManagers (EngineSetup.h) for the settings the window and the graphics device need,
// InitializeEngineGraphics once the device exists, and PlayerLoadGlobalManagers for all global managers. At quit
// ShutdownEngine destroys every object and tears the engine-wide services down in reverse. Main thread only.

/// Records the main thread, registers and initialises every class, numbers the messages, fills the manager
/// table's classes and enters the default tags and layers: what the tools need of the engine, too.
void InitializeClassRegistry();
/// The class registry, then the engine-wide services: the render-buffer pool, the screen manager, the GUI manager
/// and the GUI clip state. Always true.
bool InitializeEngine();
/// The graphics half, on the first call only: the job scheduler, the shader library with the built-in textures,
/// the classes' post-init callbacks, the message tables, the built-in resources and the default shader. Always
/// true.
bool InitializeEngineGraphics();

void ShutdownEngine();

#include "Runtime/Player/EngineStartup.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/Tags.h"
#include "Runtime/GUI/GUIClip.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/GUI/TextMeshGenerator2.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/EngineSetup.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/Log.h"

namespace
{
    bool s_GraphicsInitialized = false;
} // namespace

void InitializeClassRegistry()
{
    CurrentThread::RecordAsMainThread();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    MessageHandler::NumberMessages();
    InitializeManagerClassIDs();
    RegisterDefaultTagsAndLayers();
}

bool InitializeEngine()
{
    InitializeClassRegistry();
    InitRenderBufferManager();
    CreateScreenManager();
    GUIManager::Create();
    GUIClip::InitializeGUIClip();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    s_GraphicsInitialized = true;

    CreateJobScheduler();
    Tintforge::InitializeShaderLibrary();
    // The built-in textures belong to the render settings' class start-up; until that class exists the shader
    // library's start-up makes them, once the device is there.
    InitializeBuiltinTextures();
    Object::CallPostInitializeClasses();
    MessageHandler::BuildTables();
    InitializeBuiltinResources();
    Shader::GetDefault();
    return true;
}

void ShutdownEngine()
{
    TextMeshGenerator2::Flush();
    UnloadAllObjects();
    // The list's instance IDs are those of the persistent manager deleted after shutdown.
    CleanupBuiltinResources();
    DeleteMessageIdentifierList();
    Object::CleanupAllClasses();
    CleanupBuiltinTextures();
    // Deletes the default parsed shader, then shuts the library down.
    Shader::ShutdownShaders();
    CleanupRenderBufferManager();
    GUIManager::Destroy();
    DestroyJobScheduler();
    GUIClip::CleanupGUIClip();
    ReleaseScreenManager();
    SetLogCallback(nullptr, false);
    s_GraphicsInitialized = false;
}

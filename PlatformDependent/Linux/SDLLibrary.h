#pragma once
// SDL2, opened when the player makes its window instead of linked (LocalLibrary.h): with it come the X11, Wayland,
// sound-server and input-method libraries, which a headless player never needs.

#include <SDL2/SDL.h>

struct SDLLibrary
{
    decltype(&::SDL_SetHint) setHint = nullptr;
    decltype(&::SDL_Init) init = nullptr;
    decltype(&::SDL_InitSubSystem) initSubSystem = nullptr;
    decltype(&::SDL_QuitSubSystem) quitSubSystem = nullptr;
    decltype(&::SDL_Quit) quit = nullptr;
    decltype(&::SDL_GetError) getError = nullptr;
    decltype(&::SDL_PollEvent) pollEvent = nullptr;
    decltype(&::SDL_StartTextInput) startTextInput = nullptr;
    decltype(&::SDL_SetTextInputRect) setTextInputRect = nullptr;
    decltype(&::SDL_CreateWindow) createWindow = nullptr;
    decltype(&::SDL_DestroyWindow) destroyWindow = nullptr;
    decltype(&::SDL_GetWindowSize) getWindowSize = nullptr;
    decltype(&::SDL_SetWindowSize) setWindowSize = nullptr;
    decltype(&::SDL_SetWindowFullscreen) setWindowFullscreen = nullptr;
    decltype(&::SDL_GL_SetAttribute) glSetAttribute = nullptr;
    decltype(&::SDL_GL_CreateContext) glCreateContext = nullptr;
    decltype(&::SDL_GL_DeleteContext) glDeleteContext = nullptr;
    decltype(&::SDL_GL_MakeCurrent) glMakeCurrent = nullptr;
    decltype(&::SDL_GL_GetProcAddress) glGetProcAddress = nullptr;
    decltype(&::SDL_GL_GetDrawableSize) glGetDrawableSize = nullptr;
    decltype(&::SDL_GL_SwapWindow) glSwapWindow = nullptr;
    decltype(&::SDL_GL_SetSwapInterval) glSetSwapInterval = nullptr;
};

/// Opens the library on the first call and answers its entry points then and afterwards; null, with one logged
/// error, when it cannot be opened or lacks one of them.
const SDLLibrary* GetSDLLibrary();
/// The library when it has already been opened, else null; never opens it.
const SDLLibrary* GetSDLLibraryIfOpened();
/// The opened library, for code that runs only once a window exists or the event queue has started, which needed
/// it open.
inline const SDLLibrary& OpenedSDL()
{
    return *GetSDLLibraryIfOpened();
}

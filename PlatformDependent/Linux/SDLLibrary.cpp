/*
 * Resolves the SDL functions the player uses from the shared library at run time and hands them
 * out as one table of function pointers. The table is filled through a lazy holder when the
 * library is first asked for. The second accessor only looks at the holder's state, so code that
 * must not cause SDL to load can use it.
 */
#include "PlatformDependent/Linux/SDLLibrary.h"

#include "PlatformDependent/Linux/LocalLibrary.h"

#include <iterator>

namespace
{
    const SDLLibrary* Open()
    {
        // Static, because callers keep using the pointer to this table after the function has
        // returned.
        static SDLLibrary s_Table;
        SDLLibrary& sdl = s_Table;
        // Each row ties an exported name to the field that receives its address. A field added to
        // SDLLibrary needs a row here as well: without one it stays null although the library
        // counts as opened.
        const LibrarySymbol symbols[] = {
            Symbol("SDL_SetHint", sdl.setHint),
            Symbol("SDL_Init", sdl.init),
            Symbol("SDL_InitSubSystem", sdl.initSubSystem),
            Symbol("SDL_QuitSubSystem", sdl.quitSubSystem),
            Symbol("SDL_Quit", sdl.quit),
            Symbol("SDL_GetError", sdl.getError),
            Symbol("SDL_PollEvent", sdl.pollEvent),
            Symbol("SDL_StartTextInput", sdl.startTextInput),
            Symbol("SDL_SetTextInputRect", sdl.setTextInputRect),
            Symbol("SDL_CreateWindow", sdl.createWindow),
            Symbol("SDL_DestroyWindow", sdl.destroyWindow),
            Symbol("SDL_GetWindowSize", sdl.getWindowSize),
            Symbol("SDL_SetWindowSize", sdl.setWindowSize),
            Symbol("SDL_SetWindowFullscreen", sdl.setWindowFullscreen),
            Symbol("SDL_GL_SetAttribute", sdl.glSetAttribute),
            Symbol("SDL_GL_CreateContext", sdl.glCreateContext),
            Symbol("SDL_GL_DeleteContext", sdl.glDeleteContext),
            Symbol("SDL_GL_MakeCurrent", sdl.glMakeCurrent),
            Symbol("SDL_GL_GetProcAddress", sdl.glGetProcAddress),
            Symbol("SDL_GL_GetDrawableSize", sdl.glGetDrawableSize),
            Symbol("SDL_GL_SwapWindow", sdl.glSwapWindow),
            Symbol("SDL_GL_SetSwapInterval", sdl.glSetSwapInterval),
        };
        // The name of every SDL 2 release.
        return OpenLocalLibrary("libSDL2-2.0.so.0", symbols, std::size(symbols)) ? &sdl : nullptr;
    }

    LazyLibrary<SDLLibrary> s_Library(&Open);
} // namespace

const SDLLibrary* GetSDLLibrary()
{
    return s_Library.Get();
}

const SDLLibrary* GetSDLLibraryIfOpened()
{
    return s_Library.GetIfOpened();
}

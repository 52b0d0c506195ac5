// The floor for the player's start-up and shutdown: what any player of ours must do at least, and nothing else.
// It starts the managed runtime, opens the engine assembly, makes a surfaceless OpenGL ES 2.0 context, clears it
// and reads one pixel back, then tears everything down. scripts/startup-time.sh times the player against it.
//
//     fenra_startup_baseline <engine assembly>

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>

#include <cstdio>
#include <cstring>

namespace
{
    EGLDisplay OpenSurfacelessDisplay()
    {
        const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        const auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (extensions == nullptr || std::strstr(extensions, "EGL_MESA_platform_surfaceless") == nullptr ||
            getPlatformDisplay == nullptr)
            return EGL_NO_DISPLAY;
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
            return EGL_NO_DISPLAY;
        return display;
    }

    /// Clears a 1x1 offscreen surface and answers the red byte read back; -1 when no context could be made.
    int ClearAndReadPixel()
    {
        EGLDisplay display = OpenSurfacelessDisplay();
        if (display == EGL_NO_DISPLAY)
            return -1;
        const EGLint configAttributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configCount = 0;
        int red = -1;
        if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, configAttributes, &config, 1, &configCount) &&
            configCount > 0)
        {
            const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
            const EGLint surfaceAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
            EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
            EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
            if (context != EGL_NO_CONTEXT && surface != EGL_NO_SURFACE &&
                eglMakeCurrent(display, surface, surface, context))
            {
                glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                unsigned char pixel[4] = {0, 0, 0, 0};
                glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
                red = pixel[0];
                eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            if (surface != EGL_NO_SURFACE)
                eglDestroySurface(display, surface);
            if (context != EGL_NO_CONTEXT)
                eglDestroyContext(display, context);
        }
        eglTerminate(display);
        return red;
    }
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <engine assembly>\n", argv[0]);
        return 2;
    }
    mono_set_dirs(nullptr, nullptr);
    mono_config_parse(nullptr);
    MonoDomain* domain = mono_jit_init_version("Startup Baseline", "v4.0.30319");
    if (domain == nullptr || mono_domain_assembly_open(domain, argv[1]) == nullptr)
    {
        std::fprintf(stderr, "could not open the assembly %s\n", argv[1]);
        return 1;
    }
    const int red = ClearAndReadPixel();
    mono_jit_cleanup(domain);
    if (red != 255)
    {
        std::fprintf(stderr, "the cleared pixel read back as %d, not 255\n", red);
        return 1;
    }
    return 0;
}

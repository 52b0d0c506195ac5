#pragma once
// What the graphics device needs of the platform layer. The platform layer defines the routines; the main
// framebuffer name is a value both sides share. The multisample routines are the device's own screen surface's
// (ScreenSurface.h).

#include <cstdint>

/// The framebuffer that stands for the screen; -1 until the platform layer (or the first render-target change)
/// knows it. A headless context without a window framebuffer publishes a framebuffer object of its own here.
int32_t GetMainFramebufferName();
void SetMainFramebufferName(int32_t name);

/// The size of the framebuffer that stands for the screen; false when the platform does not know it.
bool GetMainFramebufferSize(int& width, int& height);

/// Presents the finished frame of the current context.
void PresentGfxFrame();

/// True when the platform renders through its own multisampled framebuffer and `framebuffer` is not one of the
/// platform's own.
bool IsMultisampleActive(uint32_t framebuffer);

/// With multisampled rendering active and a framebuffer that is not the platform's own: attaches the given
/// colour and depth (texture, else renderbuffer) to it, resolves the screen into it, restores the previous
/// binding and answers true. Otherwise changes nothing and answers false.
bool ResolveMultisampleInto(uint32_t framebuffer, uint32_t colorTexture, uint32_t colorRenderbuffer,
                            uint32_t depthTexture, uint32_t depthRenderbuffer);

/// When the bound framebuffer is the screen's multisampled one: resolves the screen into the layer's framebuffer
/// and binds that, so a read of the screen sees the resolved pixels, and answers true; EndResolvedScreenRead then
/// binds the multisampled framebuffer again. Otherwise changes nothing and answers false.
bool BeginResolvedScreenRead();
void EndResolvedScreenRead();

/// BeginResolvedScreenRead for the scope's length.
class ScopedResolvedScreenRead
{
public:
    ScopedResolvedScreenRead() : m_Resolved(BeginResolvedScreenRead()) {}
    ~ScopedResolvedScreenRead()
    {
        if (m_Resolved)
            EndResolvedScreenRead();
    }
    ScopedResolvedScreenRead(const ScopedResolvedScreenRead&) = delete;
    ScopedResolvedScreenRead& operator=(const ScopedResolvedScreenRead&) = delete;

private:
    bool m_Resolved;
};

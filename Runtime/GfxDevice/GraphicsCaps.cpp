#include "Runtime/GfxDevice/GraphicsCaps.h"

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
{
    // Every uncompressed code and the three DXT codes start as supported; the probe corrects them.
    for (int format = 0; format < TexFormat::kCount; ++format)
        textureFormatSupported[format] = format <= TexFormat::DXT5;
    for (int format = 0; format < RenderTexFormat::kCount; ++format)
        renderTextureFormatSupported[format] = format == RenderTexFormat::Default;
}

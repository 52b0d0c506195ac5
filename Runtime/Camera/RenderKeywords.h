#pragma once
// The shader keywords the render loops switch: shadows, lightmaps and vertex lights. Their numbers are looked up
// by name once and kept.

#include <cstdint>

struct RenderKeywords
{
    int shadowsOff;
    int shadowsDepth;
    int shadowsScreen;
    int shadowsCube;
    int shadowsSoft;
    int shadowsSplitSpheres;
    int shadowsNative;
    int lightmapOff;
    int lightmapOn;
    int vertexLightOn;
};

const RenderKeywords& GetRenderKeywords();

/// "SHADOWS_OFF" on and every other shadow keyword off in the global set; the other bits stay. No render loop
/// draws shadow passes, so shaders always run their no-shadow variants.
void SetNoShadowKeywords();
/// "LIGHTMAP_ON" on and "LIGHTMAP_OFF" off, or the reverse.
void SetLightmapKeywords(bool lightmapped);

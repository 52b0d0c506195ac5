#pragma once
// The shader keywords the render loops switch (shadows, lightmaps and vertex lights; their numbers are looked up
// by name once and kept), and the lightmaps they bind for a renderer.

#include <cstdint>

class LightmapSettings;
class Vector4f;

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

/// Binds a renderer's lightmaps and switches the lightmap keywords; false (with "LIGHTMAP_OFF") when its index
/// has no lightmap. With vertexTextureMatrix the device's lightmap texture matrix maps the second texture
/// coordinates into the lightmap as the tiling and offset say.
bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset,
                    bool vertexTextureMatrix);

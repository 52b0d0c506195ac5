#include "Runtime/Camera/RenderKeywords.h"

#include "Runtime/Shaders/ShaderKeywords.h"

const RenderKeywords& GetRenderKeywords()
{
    static const RenderKeywords s_Keywords = {
        GetShaderKeyword("SHADOWS_OFF"),    GetShaderKeyword("SHADOWS_DEPTH"),
        GetShaderKeyword("SHADOWS_SCREEN"), GetShaderKeyword("SHADOWS_CUBE"),
        GetShaderKeyword("SHADOWS_SOFT"),   GetShaderKeyword("SHADOWS_SPLIT_SPHERES"),
        GetShaderKeyword("SHADOWS_NATIVE"), GetShaderKeyword("LIGHTMAP_OFF"),
        GetShaderKeyword("LIGHTMAP_ON"),    GetShaderKeyword("VERTEXLIGHT_ON"),
    };
    return s_Keywords;
}

void SetNoShadowKeywords()
{
    const RenderKeywords& keywords = GetRenderKeywords();
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    global.Enable(keywords.shadowsOff);
    for (int keyword : {keywords.shadowsDepth, keywords.shadowsScreen, keywords.shadowsCube, keywords.shadowsSoft,
                        keywords.shadowsSplitSpheres, keywords.shadowsNative})
        global.Disable(keyword);
}

void SetLightmapKeywords(bool lightmapped)
{
    const RenderKeywords& keywords = GetRenderKeywords();
    ShaderKeywordSet& global = GetGlobalShaderKeywords();
    if (lightmapped)
    {
        global.Enable(keywords.lightmapOn);
        global.Disable(keywords.lightmapOff);
    }
    else
    {
        global.Enable(keywords.lightmapOff);
        global.Disable(keywords.lightmapOn);
    }
}

/*
 * Switches the global shader keywords for shadows and lightmaps, and binds a renderer's lightmap
 * inputs. Keyword numbers and built-in parameter indices are looked up by name on first use and
 * then kept in function-local statics. SetupLightmaps picks the textures first, sets the lightmap
 * keywords to match, and only then writes the textures, the tiling vector and, on request, the
 * matrix.
 */
#include "Runtime/Camera/RenderKeywords.h"

#include "Runtime/GfxDevice/BuiltinShaderParamValues.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/TexEnv.h"

const RenderKeywords& GetRenderKeywords()
{
    // The initialisers are positional, so their order has to match the fields of RenderKeywords.
    // Every field is an int, so a swapped pair would still compile and switch the wrong keyword.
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

namespace
{
    /// Where the lightmap set-up writes among the device's built-in values, looked up by name once.
    struct LightmapParams
    {
        int lightmap = -1;
        int indirectLightmap = -1;
        int tilingOffset = -1;
        int matrix = -1;
    };

    const LightmapParams& GetLightmapParams()
    {
        static const LightmapParams s_Params = []
        {
            LightmapParams params;
            FindBuiltinTexture("fenra_Lightmap", &params.lightmap);
            FindBuiltinTexture("fenra_LightmapInd", &params.indirectLightmap);
            FindBuiltinVector("fenra_LightmapST", &params.tilingOffset);
            FindBuiltinMatrix("fenra_LightmapMatrix", &params.matrix);
            return params;
        }();
        return s_Params;
    }
} // namespace

bool SetupLightmaps(const LightmapSettings* settings, int lightmapIndex, const Vector4f& tilingOffset,
                    bool vertexTextureMatrix)
{
    const LightmapTextureIDs textures =
        settings != nullptr ? settings->GetLightmapData(lightmapIndex) : LightmapTextureIDs();
    // A texture ID of 0 means there is no lightmap. This returns before anything is bound, so
    // textures, vector and matrix from an earlier call stay as they were and only the keywords
    // change.
    if (textures.lightmap == 0)
    {
        SetLightmapKeywords(false);
        return false;
    }
    SetLightmapKeywords(true);

    const LightmapParams& params = GetLightmapParams();
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // Black fills in for a missing indirect lightmap, so that slot is assigned on each lightmapped
    // call and does not keep the previous renderer's texture.
    const TextureID indirect = textures.indirectLightmap != 0 ? textures.indirectLightmap : GetBlackTextureID();
    // The environments belong to a device that draws; the one that draws nothing has none.
    if (Tintforge::TexEnv* env = Tintforge::GetBuiltinTexEnv(params.lightmap))
        env->AssignTexture(textures.lightmap, Tintforge::TexDim::Tex2D, nullptr, nullptr);
    if (Tintforge::TexEnv* env = Tintforge::GetBuiltinTexEnv(params.indirectLightmap))
        env->AssignTexture(indirect, Tintforge::TexDim::Tex2D, nullptr, nullptr);
    values.SetVector(params.tilingOffset, tilingOffset);

    if (vertexTextureMatrix)
    {
        Matrix4x4f matrix;
        // Scale goes on the diagonal and offset in the last column, giving u' = x * u + z and v' =
        // y * v + w. With a tiling and offset of (0.5, 0.5, 0.25, 0), the corner (1, 1) lands at
        // (0.75, 0.5).
        matrix.Get(0, 0) = tilingOffset.x;
        matrix.Get(1, 1) = tilingOffset.y;
        matrix.Get(0, 3) = tilingOffset.z;
        matrix.Get(1, 3) = tilingOffset.w;
        values.SetMatrix(params.matrix, matrix);
    }
    return true;
}

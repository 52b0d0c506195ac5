#pragma once
// The one capability record of the graphics device. It holds the defaults below from program load until the
// active API's capability probe overwrites it, once, right before the device is constructed; after that it
// does not change for the rest of the run. Everyone but the probe only reads it.

#include "Runtime/GfxDevice/TextureFormat.h"

#include <cstdint>
#include <string>

struct GraphicsCaps
{
    GraphicsCaps();

    std::string rendererName;
    std::string vendorName;
    std::string versionText;
    /// The version shown to scripts; the probes copy versionText into it.
    std::string deviceVersionText;
    /// Nothing fills it.
    std::string extraText;
    int32_t vendorID = 0;
    int32_t deviceID = 0;
    /// Shader capability level; shadows need at least 20.
    int32_t shaderLevel = 5;
    float videoMemoryMB = 16.0f;

    /// Lights that GfxDevice::SetLight accepts.
    int32_t maxLights = 8;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureImageUnits = 1;
    int32_t maxTextureCoords = 1;
    int32_t maxTextureUnits = 1;
    int32_t maxTextureSize = 256;
    int32_t maxCubemapSize = 64;
    int32_t maxRenderTextureSize = 128;

    bool hasAnisotropicFilter = false;
    bool hasMipLodBias = false;
    bool hasMipMaxLevel = false;
    /// Passes without vertex and fragment programs are usable; neither GL device clears it.
    bool hasFixedFunction = true;
    bool hasVertexPrograms = false;
    bool shadowCapable = false;
    bool hasMultisampledRenderTargets = false;
    /// Asked together with hasSeparateAlphaBlend when a pass's blend factors are tested.
    bool hasSeparateAlphaBlendCheck = false;
    bool hasSeparateAlphaBlend = false;
    /// SrcColor and OneMinusSrcColor may be source factors, DstColor and OneMinusDstColor destination factors.
    bool hasBlendFactorsInAllPositions = false;
    /// GLSL programs can be created.
    bool hasShaders = false;
    /// Stencil function and operations can differ between front and back faces.
    bool hasTwoSidedStencil = false;
    bool hasMipMapRenderTextures = false;

    /// One flag per TextureFormat code: the hardware samples that format as stored.
    bool textureFormatSupported[TexFormat::kCount];
    /// One flag per RenderTextureFormat code; 7 is the default format.
    bool renderTextureFormatSupported[RenderTexFormat::kCount];

    /// Cube-map textures usable (cube-map uploads are skipped without it).
    bool hasCubemaps = false;
    bool has3DTextures = false;
    /// Non-power-of-two textures: 0 none, 1 restricted, 2 full.
    int32_t npotLevel = 0;
    bool canRenderToTexture = false;
    bool hasRenderToCubemap = false;
    bool hasPackedDepthStencil = false;
    bool hasDepthTextures = false;
    /// Depth textures and packed depth-stencil are both present.
    bool hasStencilInDepthTexture = false;
    /// The forward loop may use RGBM-encoded lightmap passes (with at least 3 texture units).
    bool hasRGBMLightmaps = true;
    /// Vertex colours are handed over with red and blue exchanged; both GL devices leave it false.
    bool vertexColorsBGRA = false;

    /// The OpenGL ES 2.0 device's own fields; the probe fills them, nothing else sets a default.
    struct GLES20Caps
    {
        bool hasDepth24 = false;
        bool hasVertexArrayObject = false;
        bool hasMapBuffer = false;
        /// Partial colour masks are widened to all channels while blending into a multisampled target.
        bool needsFullColorMaskWithMSAA = false;
        /// Alpha test "greater" with a reference near zero misbehaves on these renderers.
        bool hasBrokenAlphaTestNearZero = false;
        /// Vertex attribute slots; texture units beyond them get no texture coordinates.
        int32_t maxVertexAttribs = 0;
    } gles20;

    /// The OpenGL ES 1.1 device's own fields; its probe fills them.
    struct GLES11Caps
    {
        bool hasDepth24 = false;
        bool hasVertexArrayObject = false;
        /// Alpha test "greater" with a reference near zero misbehaves on these renderers.
        bool hasBrokenAlphaTestNearZero = false;
    } gles11;
};

extern GraphicsCaps gGraphicsCaps;

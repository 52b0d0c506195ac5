#pragma once
// Values the graphics device interface speaks in. Shader assets and settings store the enumerations as plain
// numbers, so every value keeps its number.

#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

#include <compare>
#include <cstdint>

enum class CompareFunction : int32_t
{
    Disabled = 0,
    Never = 1,
    Less = 2,
    Equal = 3,
    LessEqual = 4,
    Greater = 5,
    NotEqual = 6,
    GreaterEqual = 7,
    Always = 8,
    Count
};

enum class BlendMode : int32_t
{
    Zero = 0,
    One = 1,
    DstColor = 2,
    SrcColor = 3,
    OneMinusDstColor = 4,
    SrcAlpha = 5,
    OneMinusSrcColor = 6,
    DstAlpha = 7,
    OneMinusDstAlpha = 8,
    SrcAlphaSaturate = 9,
    OneMinusSrcAlpha = 10,
    Count
};

enum class StencilOperation : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    IncrementSaturate = 3,
    DecrementSaturate = 4,
    Invert = 5,
    IncrementWrap = 6,
    DecrementWrap = 7,
    Count
};

enum class CullMode : int32_t
{
    Off = 0,
    Front = 1,
    Back = 2,
    Count
};

enum class TextureDimension : int32_t
{
    None = 0,
    Tex2D = 2,
    /// Not available on either OpenGL ES device.
    Tex3D = 3,
    Cube = 4,
};

enum class TextureFilterMode : int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};

enum class TextureWrapMode : int32_t
{
    Repeat = 0,
    Clamp = 1,
};

enum class TexGenMode : int32_t
{
    /// Only in the device's own unit records, after a reset.
    Unset = -1,
    None = 0,
    SphereMap = 1,
    Object = 2,
    EyeLinear = 3,
    CubeReflect = 4,
    CubeNormal = 5,
};

enum class FogMode : int32_t
{
    /// After GfxDevice::InvalidateState, until fog is set again.
    Unset = -1,
    Disabled = 0,
    Linear = 1,
    Exp = 2,
    Exp2 = 3,
};

enum class NormalizationMode : int32_t
{
    None = 0,
    Normalize = 1,
    Rescale = 2,
};

enum class ColorMaterialMode : int32_t
{
    Disabled = 0,
    Emission = 1,
    AmbientAndDiffuse = 2,
};

enum class LightType : int32_t
{
    Spot = 0,
    Directional = 1,
    Point = 2,
};

/// Primitives of immediate mode and the dynamic vertex buffer.
enum class GfxPrimitiveType : int32_t
{
    Triangles = 0,
    TriangleStrip = 1,
    Quads = 2,
    Lines = 3,
};

namespace ClearFlags
{
    constexpr uint32_t Color = 1;
    constexpr uint32_t Depth = 2;
    constexpr uint32_t Stencil = 4;
    constexpr uint32_t All = Color | Depth | Stencil;
} // namespace ClearFlags

/// Colour write mask bits of GfxBlendState.
namespace ColorWriteMask
{
    constexpr uint32_t Alpha = 1;
    constexpr uint32_t Blue = 2;
    constexpr uint32_t Green = 4;
    constexpr uint32_t Red = 8;
    constexpr uint32_t All = Red | Green | Blue | Alpha;
} // namespace ColorWriteMask

/// Depth formats of render surfaces.
enum class DepthBufferFormat : int32_t
{
    None = 0,
    Depth16 = 1,
    Depth24 = 2,
};

/// A texture name; allocated by GfxDevice::CreateTextureID, the first one is 1.
using TextureID = uint32_t;

/// What a device uploads a stored texture format as (GfxDevice::ChooseTextureUpload).
struct TextureUploadChoice
{
    TextureFormat uploadFormat = 0;
    /// The stored data is compressed and must be decoded into uploadFormat (RGBA32) before it reaches the device.
    bool decompress = false;
};

/// Rows of pixels in memory: width x height pixels of the format, rowBytes apart, the first row at data.
struct GfxPixelRows
{
    uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
    TextureFormat format = 0;
};

/// A colour or depth surface of a render texture, owned by the device.
struct RenderSurfaceBase
{
    /// 0 when the surface is a renderbuffer.
    TextureID textureID = 0;
    int width = 0;
    int height = 0;
    bool powerOfTwo = false;
    bool colorSurface = false;
    /// The API renderbuffer name; 0 when none.
    uint32_t renderbuffer = 0;
    /// A RenderTextureFormat for colour surfaces, a DepthBufferFormat for depth surfaces.
    int32_t format = 0;
    bool cube = false;
    bool mipMap = false;
};

/// Null means the main framebuffer.
using RenderSurfaceHandle = RenderSurfaceBase*;

// State descriptors. A caller describes a block once, exchanges it for a device-owned state object and then
// sets that object as often as it likes. Descriptors compare field by field in declaration order.

struct GfxBlendState
{
    BlendMode srcBlend = BlendMode::One;
    BlendMode dstBlend = BlendMode::Zero;
    BlendMode srcBlendAlpha = BlendMode::One;
    BlendMode dstBlendAlpha = BlendMode::Zero;
    uint32_t renderTargetWriteMask = ColorWriteMask::All;
    CompareFunction alphaTest = CompareFunction::Disabled;
    /// Takes part in comparisons only; the GL devices do not read it.
    uint8_t flags = 0;

    auto operator<=>(const GfxBlendState&) const = default;

    /// One, zero, one, zero: the source replaces the destination.
    bool IsBlendingOff() const
    {
        return srcBlend == BlendMode::One && dstBlend == BlendMode::Zero && srcBlendAlpha == BlendMode::One &&
               dstBlendAlpha == BlendMode::Zero;
    }
};

struct GfxDepthState
{
    uint8_t depthWrite = 1;
    CompareFunction depthFunc = CompareFunction::LessEqual;

    auto operator<=>(const GfxDepthState&) const = default;
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0xFF;
    uint8_t writeMask = 0xFF;
    CompareFunction stencilFuncFront = CompareFunction::Always;
    StencilOperation stencilFailOpFront = StencilOperation::Keep;
    StencilOperation depthFailOpFront = StencilOperation::Keep;
    StencilOperation stencilPassOpFront = StencilOperation::Keep;
    CompareFunction stencilFuncBack = CompareFunction::Always;
    StencilOperation stencilFailOpBack = StencilOperation::Keep;
    StencilOperation depthFailOpBack = StencilOperation::Keep;
    StencilOperation stencilPassOpBack = StencilOperation::Keep;

    auto operator<=>(const GfxStencilState&) const = default;
};

struct GfxRasterState
{
    CullMode cullMode = CullMode::Back;
    /// Polygon offset units.
    int32_t depthBias = 0;
    /// Polygon offset factor.
    float slopeScaledDepthBias = 0.0f;

    auto operator<=>(const GfxRasterState&) const = default;
};

// The device-owned objects. Each holds a copy of its descriptor; a device derives its own API values beside it.
// Pointers stay valid for the device's lifetime.

struct DeviceBlendState
{
    GfxBlendState sourceState;
};

struct DeviceDepthState
{
    GfxDepthState sourceState;
};

struct DeviceStencilState
{
    GfxStencilState sourceState;
};

struct DeviceRasterState
{
    GfxRasterState sourceState;
};

/// One light for GfxDevice::SetLight.
struct GfxVertexLight
{
    /// w 0 for a directional light, whose xyz is then its forward direction; 1 otherwise.
    Vector4f position;
    /// w 0.
    Vector4f spotDirection;
    /// Colour times intensity.
    ColorRGBAf color;
    float range = 0.0f;
    /// 25 / range^2 for point and spot lights, 0 for directional ones.
    float quadAtten = 0.0f;
    /// Degrees; -1 unless a spot light.
    float spotAngle = -1.0f;
    LightType type = LightType::Point;
};

/// The renderer kind of a device; GPU programs for OpenGL ES build only for kinds 8 and 10.
namespace GfxRenderer
{
    constexpr int32_t OpenGLES11 = 7;
    constexpr int32_t OpenGLES20 = 8;
} // namespace GfxRenderer

// Bindings of FenraEngine.SystemInfo (scripting-api/platform/SystemInfo.cs): the platform's device facts and the
// graphics device's capability record. Processor type, memory size and fill rate are the fixed answers scripts
// have always been given; the engine's own queries keep the machine's.

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptingStrings.h"

namespace
{
    // Returned to scripts whatever the machine is; changing one changes what existing scripts
    // read, not how the engine behaves.
    constexpr const char* kScriptProcessorType = "ARMv7";
    constexpr int32_t kScriptSystemMemoryMB = 90;
    // Handed out as it stands, on each device: no fill rate is measured in these bindings, and a
    // negative number cannot be mistaken for a rate.
    constexpr int32_t kUnmeasuredFillrate = -1;

    MonoString* SystemInfo_get_operatingSystem()
    {
        return MonoStringNewFromStd(GetOperatingSystem());
    }

    MonoString* SystemInfo_get_processorType()
    {
        return MonoStringNew(kScriptProcessorType);
    }

    // Unlike the processor type and memory size beside it, this is the machine's own count, so the
    // three answers need not describe one real device.
    int32_t SystemInfo_get_processorCount()
    {
        return GetProcessorCount();
    }

    int32_t SystemInfo_get_systemMemorySize()
    {
        return kScriptSystemMemoryMB;
    }

    // Read from the capability record, not from a constant as the system memory is. The cast fits
    // the count into the signed integer the managed side takes.
    int32_t SystemInfo_get_graphicsMemorySize()
    {
        return static_cast<int32_t>(gGraphicsCaps.videoMemoryMB);
    }

    // The name, vendor and version getters read the capability record at the moment of the call;
    // nothing is cached here, so they show whatever the record holds then.
    MonoString* SystemInfo_get_graphicsDeviceName()
    {
        return MonoStringNewFromStd(gGraphicsCaps.rendererName);
    }

    MonoString* SystemInfo_get_graphicsDeviceVendor()
    {
        return MonoStringNewFromStd(gGraphicsCaps.vendorName);
    }

    MonoString* SystemInfo_get_graphicsDeviceVersion()
    {
        return MonoStringNewFromStd(gGraphicsCaps.deviceVersionText);
    }

    int32_t SystemInfo_get_graphicsDeviceID()
    {
        return gGraphicsCaps.deviceID;
    }

    int32_t SystemInfo_get_graphicsDeviceVendorID()
    {
        return gGraphicsCaps.vendorID;
    }

    int32_t SystemInfo_get_graphicsShaderLevel()
    {
        return gGraphicsCaps.shaderLevel;
    }

    int32_t SystemInfo_get_graphicsPixelFillrate()
    {
        return kUnmeasuredFillrate;
    }

    /// The capability record's flag of a render-texture format; a number outside its table is no format.
    bool IsRenderTextureFormatSupported(int32_t format)
    {
        // The range tests stand before the table read and short-circuit it: format -1 or kCount
        // itself gives false without indexing, while 0 to kCount - 1 reach the table. With render
        // textures disabled every format is refused.
        return RenderTexture::IsEnabled() && format >= 0 && format < RenderTexFormat::kCount &&
               gGraphicsCaps.renderTextureFormatSupported[format];
    }

    // Shadows need a depth render texture as well as a capable device. Going through the helper
    // means disabled render textures also turn this answer to 0.
    ScriptingBool SystemInfo_get_supportsShadows()
    {
        return gGraphicsCaps.shadowCapable && IsRenderTextureFormatSupported(RenderTexFormat::Depth) ? 1 : 0;
    }

    // Reports the general switch alone: no particular format is promised, which is what
    // SupportsRenderTextureFormat is for.
    ScriptingBool SystemInfo_get_supportsRenderTextures()
    {
        return RenderTexture::IsEnabled() ? 1 : 0;
    }

    ScriptingBool SystemInfo_get_supportsImageEffects()
    {
        // Any npotLevel above zero will do: 0 gives 0, 1 gives 1, provided render textures are
        // enabled.
        return RenderTexture::IsEnabled() && gGraphicsCaps.npotLevel > 0 ? 1 : 0;
    }

    ScriptingBool SystemInfo_get_supportsVertexPrograms()
    {
        return gGraphicsCaps.hasVertexPrograms ? 1 : 0;
    }

    // The number comes straight from the script, so the range check in the helper is what keeps it
    // inside the table.
    ScriptingBool SystemInfo_SupportsRenderTextureFormat(int32_t format)
    {
        return IsRenderTextureFormatSupported(format) ? 1 : 0;
    }

    MonoString* SystemInfo_get_deviceUniqueIdentifier()
    {
        return MonoStringNewFromStd(GetDeviceUniqueIdentifier());
    }

    MonoString* SystemInfo_get_deviceName()
    {
        return MonoStringNewFromStd(GetDeviceName());
    }

    MonoString* SystemInfo_get_deviceModel()
    {
        return MonoStringNewFromStd(GetDeviceModel());
    }
} // namespace

// Every property here is registered by its getter alone, so scripts can read these values but not
// set them; SupportsRenderTextureFormat is the one plain method.
void RegisterSystemInfoBindings()
{
    InternalCalls::Register("FenraEngine.SystemInfo::get_operatingSystem", SystemInfo_get_operatingSystem);
    InternalCalls::Register("FenraEngine.SystemInfo::get_processorType", SystemInfo_get_processorType);
    InternalCalls::Register("FenraEngine.SystemInfo::get_processorCount", SystemInfo_get_processorCount);
    InternalCalls::Register("FenraEngine.SystemInfo::get_systemMemorySize", SystemInfo_get_systemMemorySize);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsMemorySize", SystemInfo_get_graphicsMemorySize);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsDeviceName", SystemInfo_get_graphicsDeviceName);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsDeviceVendor", SystemInfo_get_graphicsDeviceVendor);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsDeviceVersion", SystemInfo_get_graphicsDeviceVersion);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsDeviceID", SystemInfo_get_graphicsDeviceID);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsDeviceVendorID",
                            SystemInfo_get_graphicsDeviceVendorID);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsShaderLevel", SystemInfo_get_graphicsShaderLevel);
    InternalCalls::Register("FenraEngine.SystemInfo::get_graphicsPixelFillrate", SystemInfo_get_graphicsPixelFillrate);
    InternalCalls::Register("FenraEngine.SystemInfo::get_supportsShadows", SystemInfo_get_supportsShadows);
    InternalCalls::Register("FenraEngine.SystemInfo::get_supportsRenderTextures",
                            SystemInfo_get_supportsRenderTextures);
    InternalCalls::Register("FenraEngine.SystemInfo::get_supportsImageEffects", SystemInfo_get_supportsImageEffects);
    InternalCalls::Register("FenraEngine.SystemInfo::get_supportsVertexPrograms",
                            SystemInfo_get_supportsVertexPrograms);
    InternalCalls::Register("FenraEngine.SystemInfo::SupportsRenderTextureFormat",
                            SystemInfo_SupportsRenderTextureFormat);
    InternalCalls::Register("FenraEngine.SystemInfo::get_deviceUniqueIdentifier",
                            SystemInfo_get_deviceUniqueIdentifier);
    InternalCalls::Register("FenraEngine.SystemInfo::get_deviceName", SystemInfo_get_deviceName);
    InternalCalls::Register("FenraEngine.SystemInfo::get_deviceModel", SystemInfo_get_deviceModel);
}

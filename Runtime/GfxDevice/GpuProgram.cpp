/*
 * Turns shader program texts into reference-counted GPU programs and shares one program among
 * identical texts. CreateGpuProgram looks the whole text up in s_ProgramCache first; only on a
 * miss does ClassifyAndCreate go by the prefix, and its result is stored even when null. Every
 * call that returns a program must be matched by one Release. Null entries are not removed again,
 * so the device must exist before a GLES text is first requested.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles20/GpuProgramsGLES20.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <map>

namespace
{
    std::map<std::string, GpuProgram*> s_ProgramCache;
    int s_CreatedCount = 0;
    int s_HitCount = 0;

    const char kGlesPrefix[] = "!!GLES";

    // Dialects of other platforms: no program here, and nothing to say about it.
    const char* const s_SilentlyUnsupported[] = {
        "!!ARBvp1.0", "3.0-!!ARBvp1.0", "!!ARBfp1.0", "3.0-!!ARBfp1.0", "!!GLSL",  "vs_1_1",
        "vs_2_0",     "vs_3_0",         "ps_2_0",     "ps_3_0",         "vs_dx11", "ps_dx11",
        "vs_360",     "ps_360",         "sce_vp_rsx", "sce_fp_rsx",     "agal_vs", "agal_ps",
    };

    bool StartsWith(const std::string& text, const char* prefix)
    {
        return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
    }

    bool IsSilentlyUnsupported(const std::string& text)
    {
        for (const char* prefix : s_SilentlyUnsupported)
        {
            if (StartsWith(text, prefix))
                return true;
        }
        return false;
    }

    bool DeviceRunsGlslES()
    {
        const GfxDevice* device = GetGfxDevicePointer();
        return device != nullptr && (device->GetRenderer() == GfxRenderer::OpenGLES20 || device->GetRenderer() == 10);
    }

    void LogATIfs()
    {
        FENRA_ERROR("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
    }

    GpuProgram* ClassifyAndCreate(const std::string& source, std::vector<std::string>* shaderErrors)
    {
        if (StartsWith(source, kGlesPrefix))
        {
            if (!DeviceRunsGlslES())
                return nullptr;
            // sizeof counts the literal's closing zero, so 1 is taken off: the 6 prefix characters
            // go and the rest is passed on as the program source.
            return CreateGlslGpuProgramGLES20(source.substr(sizeof(kGlesPrefix) - 1));
        }
        if (IsSilentlyUnsupported(source))
            return nullptr;
        if (StartsWith(source, "!!ATIfs1.0"))
        {
            LogATIfs();
            return nullptr;
        }
        if (source == "!!error")
        {
            FENRA_ERROR("Shader had programs with errors, disabling subshader\n");
            return nullptr;
        }
        // A repeated request finds the cached null and returns before reaching this point, so only
        // the first caller of a bad text gets the message.
        if (shaderErrors != nullptr)
        {
            if (source.empty())
                shaderErrors->push_back("Empty program string");
            else
                shaderErrors->push_back(
                    FormatString("Unrecognized program string: %s ...", source.substr(0, 10).c_str()));
        }
        return nullptr;
    }
} // namespace

// [SECTION] Parameters

void GpuProgramParameters::AddVectorParam(int location, int32_t property, int dimension)
{
    // m_ValuesSize counts bytes and offsets count floats, hence the division. A vector added first
    // gets offset 0 and raises the size to 16; a matrix after it gets offset 4, and whatever
    // follows starts at 20.
    m_Vectors.push_back({location, property, dimension, m_ValuesSize / 4});
    m_ValuesSize += 16;
}

void GpuProgramParameters::AddMatrixParam(int location, int32_t property, int rows, int columns)
{
    m_Matrices.push_back({location, property, rows, columns, m_ValuesSize / 4});
    m_ValuesSize += 64;
}

void GpuProgramParameters::AddTextureParam(int location, int32_t property, TextureDimension dimension)
{
    m_Textures.push_back({location, property, dimension});
    // No offset is recorded for a texture, yet its 80 bytes push the next vector or matrix 20
    // floats further on.
    m_ValuesSize += 80;
}

// [SECTION] Programs and the cache

GpuProgram::~GpuProgram() = default;

void GpuProgram::Release()
{
    if (--m_ReferenceCount > 0)
        return;
    // The entry goes before the program does, so no later lookup can return a deleted pointer.
    if (m_CacheKey != nullptr)
        s_ProgramCache.erase(*m_CacheKey);
    delete this;
}

GpuProgramGL::~GpuProgramGL()
{
    if (GfxDevice* device = GetGfxDevicePointer())
        device->ReleaseGpuProgram(this);
}

GpuProgram* CreateGpuProgram(const std::string& source, std::vector<std::string>* shaderErrors)
{
    auto found = s_ProgramCache.find(source);
    if (found != s_ProgramCache.end())
    {
        // A text that gave no program gives none again, and there is nothing to count a reference on.
        GpuProgram* cached = found->second;
        if (cached == nullptr)
            return nullptr;
        ++cached->m_ReferenceCount;
        ++s_HitCount;
        return cached;
    }

    GpuProgram* program = ClassifyAndCreate(source, shaderErrors);
    auto entered = s_ProgramCache.emplace(source, program).first;
    // A std::map key keeps its address until its entry is erased, so this pointer survives later
    // insertions and lets Release find the entry.
    if (program != nullptr)
        program->m_CacheKey = &entered->first;
    ++s_CreatedCount;
    return program;
}

bool CanUseGpuProgram(const std::string& source)
{
    if (StartsWith(source, kGlesPrefix))
        return DeviceRunsGlslES();
    if (IsSilentlyUnsupported(source))
        return false;
    if (StartsWith(source, "!!ATIfs1.0"))
    {
        LogATIfs();
        return false;
    }
    // Empty texts and "!!error" also get here and count as usable, although CreateGpuProgram
    // returns null for them.
    return true;
}

GpuProgramCacheStats GetGpuProgramCacheStats()
{
    GpuProgramCacheStats stats;
    stats.created = s_CreatedCount;
    stats.hits = s_HitCount;
    stats.entries = static_cast<int>(s_ProgramCache.size());
    return stats;
}

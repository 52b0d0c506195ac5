/*
 * Draws one triangle with the ordinary passes of the loaded shaders, one keyword variant after
 * another. The vertex chunk is filled once and drawn again for each combination, while the global
 * keyword mask selects the variant that ApplyPass puts on the device. Two sets of pointers
 * remember the passes and program lists already handled. The matrices are saved ahead of the loop
 * and the keyword mask ahead of each shader's passes, and both are put back afterwards.
 */
#include "Runtime/Camera/ShaderWarmup.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/ShaderState.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{
    /// Position, normal, colour, two texture coordinates and tangent.
    constexpr uint32_t kAllChannels = 63;
    constexpr int kWarmupVertices = 3;
    /// Three vertices of all six channels: 12 + 12 + 4 + 8 + 8 + 16 bytes each.
    constexpr size_t kWarmupBytes = 180;

    /// The program list whose variants a pass draws: the longer of its two, or the one it has.
    Tintforge::ProgramSet* VariantList(const Tintforge::Pass& pass)
    {
        Tintforge::ProgramSet* vertex = pass.GetState().GetProgramSet(Tintforge::ProgramSlot::Vertex);
        Tintforge::ProgramSet* fragment = pass.GetState().GetProgramSet(Tintforge::ProgramSlot::Fragment);
        // On a tie the vertex list wins. With 2 vertex and 4 fragment programs the fragment list
        // is returned and the pass is drawn 4 times.
        if (vertex != nullptr && fragment != nullptr)
            return fragment->GetProgramCount() > vertex->GetProgramCount() ? fragment : vertex;
        return vertex != nullptr ? vertex : fragment;
    }

    void DrawPass(DynamicVBO& chunk, Tintforge::Pass& pass, const Tintforge::PropertySheet* properties)
    {
        // Without channels nothing is drawn, but the caller counts the combination all the same.
        if (const ChannelAssigns* channels = Tintforge::ApplyPass(pass, properties))
            chunk.DrawChunk(*channels, 1);
    }
} // namespace

ShaderWarmupCounts WarmupAllShaders()
{
    ShaderWarmupCounts counts;
    const double start = GetTimeSinceStartup();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& chunk = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Comes before any matrix or keyword is touched, so this early return has nothing to restore;
    // the counts are zero and no line is logged.
    if (!chunk.GetChunk(kAllChannels, kWarmupVertices, 0, DynamicVBOMode::TriangleStrip, &vertices, &indices))
        return counts;
    // Zero positions put all three corners on one point, so the triangle covers no pixels.
    std::memset(vertices, 0, kWarmupBytes);
    chunk.ReleaseChunk(kWarmupVertices, 0);

    // Copied by value: the getters return pointers, and the matrices are about to be replaced.
    const Matrix4x4f world = *device.GetWorldMatrix();
    const Matrix4x4f view = *device.GetViewMatrix();
    const Matrix4x4f projection = *device.GetProjectionMatrix();
    GLLoadOrtho(-1.0f, 100.0f, false);

    std::set<const Tintforge::Pass*> warmedPasses;
    std::set<const Tintforge::ProgramSet*> warmedLists;
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    std::vector<Object*> shaders;
    Object::FindAllDerivedObjectPointers(Shader::kClassID, shaders);
    for (Object* object : shaders)
    {
        const Shader& shader = static_cast<const Shader&>(*object);
        const Tintforge::IntShader* parsed = shader.GetParsedShader();
        // Counted before the null check, so a shader without a parsed form still counts as a
        // shader.
        ++counts.shaders;
        if (parsed == nullptr)
            continue;
        const uint32_t savedKeywords = keywords.GetMask();
        const Tintforge::PropertySheet* properties = shader.GetDefaultProperties();
        for (int s = 0; s < parsed->GetSubShaderCount(); ++s)
        {
            const Tintforge::SubShader& subShader = parsed->GetSubShader(s);
            for (int p = 0; p < subShader.GetPassCount(); ++p)
            {
                Tintforge::Pass& pass = *subShader.GetPass(p);
                if (pass.GetKind() != Tintforge::PassKind::Normal || !warmedPasses.insert(&pass).second)
                    continue;
                Tintforge::ProgramSet* list = VariantList(pass);
                if (list == nullptr)
                {
                    DrawPass(chunk, pass, properties);
                    ++counts.combinations;
                    continue;
                }
                // A second pass that shares the list is skipped whole, even if its other program
                // list is a different one.
                if (!warmedLists.insert(list).second)
                    continue;
                for (int v = 0; v < list->GetProgramCount(); ++v)
                {
                    // Replaces the whole mask, so keywords that were set before the warm-up do not
                    // influence which variant is chosen.
                    keywords.SetMask(list->GetKeywordMask(v));
                    DrawPass(chunk, pass, properties);
                    ++counts.combinations;
                }
            }
        }
        keywords.SetMask(savedKeywords);
    }
    PrintConsole("Shader warmup: %i shaders %i combinations %.3fs\n", counts.shaders, counts.combinations,
                 GetTimeSinceStartup() - start);
    device.SetWorldMatrix(world);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection, false);
    return counts;
}

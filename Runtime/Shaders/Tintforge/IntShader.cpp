/*
 * Builds the list of ways a shader can draw and chooses among them per lighting path. AddFallback
 * appends shared copies of another shader's subshaders, ResolveDependencies drops those that
 * cannot run and merges the channel needs of the rest, and PostParse derives the lighting masks
 * and makes the choice. The choice is stored as indices into the subshader list, so PostParse has
 * to run again after either of the others changes that list. Fallback copies need to be in the
 * list before ResolveDependencies, or they are not validated. Passes are shared between subshaders
 * by reference count.
 */
#include "Runtime/Shaders/Tintforge/IntShader.h"

#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ProgramSet.h"
#include "Runtime/Shaders/Tintforge/PropertySheet.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Utilities/Log.h"

#include <climits>
#include <cstdlib>

namespace Tintforge
{
    namespace
    {
        ShaderLookupFunction s_Lookup = nullptr;

        // Names are stored in upper case because ParseQueueName compares them with upper-cased
        // text.
        struct QueueName
        {
            const char* name;
            int value;
        };
        // Tried in this order, so "GEOMETRY" is tested before the longer names that do not share its start.
        const QueueName kQueueNames[] = {
            {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
        };

        /// The value id of the pass's "LIGHTMODE" tag, -1 without one.
        int LightModeValue(const Pass& pass, int lightModeKey)
        {
            const auto found = pass.GetTags().find(lightModeKey);
            return found != pass.GetTags().end() ? found->second : -1;
        }
    } // namespace

    void SetShaderLookupFunction(ShaderLookupFunction function)
    {
        s_Lookup = function;
    }

    IntShader* LookupShaderForParser(const std::string& name, int32_t& instanceID)
    {
        instanceID = 0;
        return s_Lookup != nullptr ? s_Lookup(name, instanceID) : nullptr;
    }

    // [SECTION] SubShader

    SubShader::~SubShader()
    {
        // Walks the list and not the pass count, since shadow passes that stopped counting still
        // hold a reference.
        for (Pass* pass : m_Passes)
            pass->Release();
    }

    // A shadow pass that ValidatePasses stopped counting in the original counts again in the copy,
    // so the copy needs a validation of its own.
    std::unique_ptr<SubShader> SubShader::Clone() const
    {
        std::unique_ptr<SubShader> copy = std::make_unique<SubShader>();
        copy->m_Passes = m_Passes;
        for (Pass* pass : copy->m_Passes)
            pass->Retain();
        copy->m_PassCount = static_cast<int>(m_Passes.size());
        copy->m_Tags = m_Tags;
        copy->m_Channels = m_Channels;
        copy->m_LOD = m_LOD;
        return copy;
    }

    // Does not retain, unlike InsertPassAtFront: a caller that shares a pass has to retain it
    // first, as AppendPassesNamed does.
    void SubShader::AppendPass(Pass* pass)
    {
        m_Passes.push_back(pass);
        ++m_PassCount;
    }

    void SubShader::InsertPassAtFront(Pass* pass)
    {
        pass->Retain();
        m_Passes.insert(m_Passes.begin(), pass);
        ++m_PassCount;
    }

    // The target must be another subshader, since appending to the list being walked would
    // invalidate the loop.
    int SubShader::AppendPassesNamed(const std::string& name, SubShader& target) const
    {
        int appended = 0;
        for (Pass* pass : m_Passes)
        {
            if (pass->GetName() != name)
                continue;
            pass->Retain();
            target.AppendPass(pass);
            ++appended;
        }
        return appended;
    }

    // Lowers the count from its present value, so it is meant to run once per list: a second run
    // would subtract the same shadow passes again. With a working forward pass, a failing shadow
    // caster and a failing VertexLMRGBM pass, the count goes 3, 2, 1 and the list keeps two
    // passes.
    bool SubShader::ValidatePasses(const PropertySheet* sheet)
    {
        const int lightModeKey = ShaderTags::GetTagId("LIGHTMODE");
        const int shadowCaster = ShaderTags::GetTagId("SHADOWCASTER");
        const int shadowCollector = ShaderTags::GetTagId("SHADOWCOLLECTOR");
        const int vertexLMRGBM = ShaderTags::GetTagId("VertexLMRGBM");
        bool lostPasses = false;
        for (size_t i = 0; i < m_Passes.size();)
        {
            Pass* pass = m_Passes[i];
            if (pass->IsSupported(sheet))
            {
                ++i;
                continue;
            }
            const int lightMode = LightModeValue(*pass, lightModeKey);
            if (lightMode == shadowCaster || lightMode == shadowCollector)
            {
                --m_PassCount;
                lostPasses = true;
                ++i;
            }
            else if (lightMode == vertexLMRGBM)
            {
                // The list's reference is released before the erase drops the pointer. The index
                // stays put because the next pass moves into this slot.
                pass->Release();
                m_Passes.erase(m_Passes.begin() + static_cast<std::ptrdiff_t>(i));
                --m_PassCount;
                lostPasses = true;
            }
            else
            {
                // Earlier passes may already have been removed or uncounted by now, so a subshader
                // that fails is not fit for use; ResolveDependencies discards it.
                return false;
            }
        }
        // A lone failing shadow caster gives count 0 with one pass still listed, so true. A lone
        // failing VertexLMRGBM pass leaves an empty list, so false.
        m_OnlyShadowPasses = lostPasses && m_PassCount <= 0 && !m_Passes.empty();
        return true;
    }

    // Several passes may set the same bit: PrepassBase and PrepassFinal together still give 8,
    // while Vertex with ForwardBase gives 1 | 4 = 5.
    void SubShader::ComputeLightingPaths()
    {
        m_LightingPathMask = 0;
        m_HasForwardAdd = false;
        m_ForwardAddShadows = false;
        bool hasAlways = false;
        for (Pass* pass : m_Passes)
        {
            switch (pass->GetLightMode())
            {
                case LightMode::Vertex:
                    m_LightingPathMask |= LightingPath::Bit(LightingPath::Vertex);
                    break;
                case LightMode::VertexLM:
                case LightMode::VertexLMRGBM:
                    m_LightingPathMask |= LightingPath::Bit(LightingPath::VertexLightmapped);
                    break;
                case LightMode::ForwardBase:
                    m_LightingPathMask |= LightingPath::Bit(LightingPath::Forward);
                    break;
                case LightMode::PrepassBase:
                case LightMode::PrepassFinal:
                    m_LightingPathMask |= LightingPath::Bit(LightingPath::Deferred);
                    break;
                // Sets no path bit, so a subshader with nothing but ForwardAdd passes is chosen
                // for no path. One program set with shadow variants is enough for the shadow flag,
                // and program slots may be null.
                case LightMode::ForwardAdd:
                    m_HasForwardAdd = true;
                    for (ProgramSet* set : pass->GetState().programs)
                    {
                        if (set != nullptr && set->HasShadowVariants())
                            m_ForwardAddShadows = true;
                    }
                    break;
                case LightMode::Always:
                    hasAlways = true;
                    break;
                default:
                    break;
            }
        }
        // A subshader of passes that ignore lighting draws on the vertex-lit and the forward path.
        if (m_LightingPathMask == 0 && hasAlways)
            m_LightingPathMask = LightingPath::Bit(LightingPath::Vertex) | LightingPath::Bit(LightingPath::Forward);
    }

    void SubShader::ComputeChannels(const PropertySheet* sheet)
    {
        // Cleared first because the passes add to the table, and needs from an earlier run would
        // otherwise remain.
        m_Channels.Clear();
        for (Pass* pass : m_Passes)
            pass->ComputeChannels(sheet, m_Channels);
    }

    // [SECTION] IntShader

    IntShader::IntShader() = default;
    // Defined here, where PropertySheet is a complete type; the header only declares it, and the
    // unique_ptr member needs the full type to delete it.
    IntShader::~IntShader() = default;

    // The previous sheet is destroyed, so pointers obtained earlier from GetDefaultProperties stop
    // being valid.
    void IntShader::SetDefaultProperties(std::unique_ptr<PropertySheet> sheet)
    {
        m_DefaultProperties = std::move(sheet);
    }

    // Id 0 stands for no shader and is ignored, which lets AddFallback pass on a failed lookup's
    // id. Repeated ids are kept.
    void IntShader::AddUsedShader(int32_t instanceID)
    {
        if (instanceID != 0)
            m_UsedShaders.push_back(instanceID);
    }

    void IntShader::PostParse()
    {
        // The masks come first because the selection below reads them; a fresh fallback copy has
        // an empty mask and would never be picked.
        for (const std::unique_ptr<SubShader>& subShader : m_SubShaders)
            subShader->ComputeLightingPaths();

        // A limit of -1 means the shader has none of its own. The first subshader within the limit
        // wins, so list order decides and not the highest LOD.
        const int limit = m_MaximumLOD != -1 ? m_MaximumLOD : GetGlobalMaximumShaderLOD();
        for (int path = 0; path < LightingPath::Count; ++path)
        {
            m_Best[path] = -1;
            for (int i = 0; i < GetSubShaderCount(); ++i)
            {
                const SubShader& subShader = GetSubShader(i);
                if (subShader.GetLOD() <= limit && (subShader.GetLightingPathMask() & LightingPath::Bit(path)) != 0)
                {
                    m_Best[path] = i;
                    break;
                }
            }
        }
        // A forward or deferred subshader further down than an earlier path's choice is never drawn with: the
        // earlier subshader is the better one, and it does not draw on this path.
        for (int path = LightingPath::Forward; path <= LightingPath::Deferred; ++path)
        {
            // Choices of {0, -1, 1, -1} become {0, -1, -1, -1}, as 0 comes before 1. An equal
            // index survives, so one subshader can serve several paths.
            for (int earlier = 0; earlier < path && m_Best[path] != -1; ++earlier)
            {
                if (m_Best[earlier] != -1 && m_Best[earlier] < m_Best[path])
                    m_Best[path] = -1;
            }
        }

        // Reset on each run, so a tag that is missing or cannot be parsed gives the defaults and
        // not the previous result.
        m_RenderQueue = 2000;
        m_IgnoreProjector = false;
        if (m_SubShaders.empty())
            return;
        const ShaderTagMap& tags = m_SubShaders.front()->GetTags();
        const auto queue = tags.find(ShaderTags::GetTagId("QUEUE"));
        if (queue != tags.end())
        {
            const std::string& value = ShaderTags::GetTagName(queue->second);
            int parsed = 2000;
            if (ParseQueueName(value, parsed))
                m_RenderQueue = parsed;
            else
                FENRA_LOG_AT(LogMode::Error, "External/tintforge/Library/intshader", 183,
                             "Undefined Queue: '" + value + "'", 0);
        }
        const auto ignoreProjector = tags.find(ShaderTags::GetTagId("IGNOREPROJECTOR"));
        m_IgnoreProjector = ignoreProjector != tags.end() && ignoreProjector->second == ShaderTags::GetTagId("true");
    }

    // Setting -1 goes back to the global limit. A change of the global limit itself is not noticed
    // here and takes a PostParse call.
    void IntShader::SetMaximumLOD(int lod)
    {
        if (lod == m_MaximumLOD)
            return;
        m_MaximumLOD = lod;
        PostParse();
    }

    // "Current" means the first in the list, not the subshader chosen for a lighting path.
    int IntShader::GetTag(int tagId, bool currentSubShaderOnly) const
    {
        for (const std::unique_ptr<SubShader>& subShader : m_SubShaders)
        {
            const auto found = subShader->GetTags().find(tagId);
            if (found != subShader->GetTags().end())
                return found->second;
            if (currentSubShaderOnly)
                break;
        }
        return -1;
    }

    void IntShader::AddFallback(const std::string& shaderName)
    {
        if (m_FallbackName.empty())
            return;
        int32_t instanceID = 0;
        IntShader* fallback = LookupShaderForParser(m_FallbackName, instanceID);
        if (fallback != nullptr)
        {
            // Copies go behind the shader's own subshaders, so at an acceptable LOD its own are
            // preferred for a path both can draw.
            for (const std::unique_ptr<SubShader>& subShader : fallback->m_SubShaders)
                m_SubShaders.push_back(subShader->Clone());
        }
        else
        {
            PrintConsole("Shader '%s': fallback shader '%s' not found\n", shaderName.c_str(), m_FallbackName.c_str());
        }
        AddUsedShader(instanceID);
    }

    void IntShader::ResolveDependencies(const std::string& shaderName)
    {
        for (const std::pair<std::string, std::string>& dependency : m_Dependencies)
        {
            int32_t instanceID = 0;
            // The returned shader only tells whether the lookup succeeded; what is kept is its id.
            if (LookupShaderForParser(dependency.second, instanceID) != nullptr)
                AddUsedShader(instanceID);
            else
                PrintConsole("Shader '%s': dependency '%s' shader '%s' not found\n", shaderName.c_str(),
                             dependency.first.c_str(), dependency.second.c_str());
        }
        // Runs from the back so that an erase shifts only entries already visited.
        for (size_t i = m_SubShaders.size(); i-- > 0;)
        {
            if (!m_SubShaders[i]->ValidatePasses(m_DefaultProperties.get()))
                m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Done after validation, so removed passes no longer ask for channels.
        for (const std::unique_ptr<SubShader>& subShader : m_SubShaders)
            subShader->ComputeChannels(m_DefaultProperties.get());
    }

    // Leaves `queue` untouched when it returns false. "Geometry-10" matches GEOMETRY, reads -10
    // from the rest and gives 1990.
    bool ParseQueueName(const std::string& text, int& queue)
    {
        std::string upper = text;
        // Changes ASCII letters one for one, so positions in `upper` and `text` still agree when
        // the offset is read from `text` below.
        for (char& c : upper)
        {
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        }
        for (const QueueName& entry : kQueueNames)
        {
            const std::string name = entry.name;
            if (upper.size() < name.size() || upper.compare(0, name.size(), name) != 0)
                continue;
            if (upper.size() == name.size())
            {
                queue = entry.value;
                return true;
            }
            const char* start = text.c_str() + name.size();
            char* end = nullptr;
            // strtol skips leading spaces and stops at the first character that is not a digit, so
            // "Geometry 7" gives 2007 and text after the number is ignored. With no digits, as in
            // "Geometry+", `end` stays at `start` and the name does not match.
            const long offset = std::strtol(start, &end, 10);
            if (end == start)
                continue;
            // An offset beyond int counts as int's limit, and the sum stays inside int rather than wrapping.
            const long long clamped = offset > INT_MAX ? INT_MAX : offset < INT_MIN ? INT_MIN : offset;
            // Added in long long: 4000 + 2147483647 does not fit an int and is cut to 2147483647
            // on the next line.
            const long long sum = entry.value + clamped;
            queue = static_cast<int>(sum > INT_MAX ? INT_MAX : sum < INT_MIN ? INT_MIN : sum);
            return true;
        }
        return false;
    }
} // namespace Tintforge

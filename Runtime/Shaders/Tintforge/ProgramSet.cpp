/*
 * Keeps the GPU program variants of a slot in two parallel arrays, the programs and their keyword
 * masks, and picks the best match for a mask. Adding fills both arrays and drops the cached pick.
 * Selecting scores every variant only when the mask differs from the cached one or nothing is
 * cached. The set owns one reference per stored program and gives them back when its own count
 * reaches zero.
 */
#include "Runtime/Shaders/Tintforge/ProgramSet.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <bit>

namespace Tintforge
{
    namespace
    {
        constexpr uint32_t kShadowKeywordMask = (1u << BuiltinShaderKeyword::ShadowsDepth) |
                                                (1u << BuiltinShaderKeyword::ShadowsScreen) |
                                                (1u << BuiltinShaderKeyword::ShadowsCube);

        /// Each enabled keyword the variant lists counts one; each listed keyword that is off costs 16.
        int Score(uint32_t enabled, uint32_t listed)
        {
            // With keywords A and B on and a variant listing B and C, the score is 1 - 16 = -15.
            return std::popcount(enabled & listed) - 16 * std::popcount(listed & ~enabled);
        }
    } // namespace

    ProgramSet::ProgramSet(int capacity)
    {
        if (capacity > 0)
        {
            m_Programs.reserve(static_cast<size_t>(capacity));
            m_KeywordMasks.reserve(static_cast<size_t>(capacity));
        }
    }

    ProgramSet::~ProgramSet()
    {
        for (GpuProgram* program : m_Programs)
            program->Release();
    }

    void ProgramSet::Release()
    {
        if (--m_ReferenceCount == 0)
            delete this;
    }

    void ProgramSet::AddProgram(GpuProgram* program, uint32_t keywordMask)
    {
        if (program == nullptr)
            return;
        // Set before the support check, so a set whose only program failed still counts as holding
        // programs, though not as usable.
        m_HoldsPrograms = true;
        if (!program->IsSupported())
        {
            m_LostProgram = true;
            program->Release();
            return;
        }
        m_Programs.push_back(program);
        m_KeywordMasks.push_back(keywordMask);
        // A new variant may fit the cached mask better.
        m_CachedIndex = -1;
    }

    GpuProgram* ProgramSet::SelectVariant(uint32_t keywordMask)
    {
        if (m_CachedIndex >= 0 && m_CachedMask == keywordMask)
            return m_Programs[m_CachedIndex];
        // Tested after the cache, as a cached index exists only once there is a program.
        if (m_Programs.empty())
            return nullptr;
        ++m_ScoringCount;
        int best = 0;
        int bestScore = Score(keywordMask, m_KeywordMasks[0]);
        for (size_t i = 1; i < m_KeywordMasks.size(); ++i)
        {
            const int score = Score(keywordMask, m_KeywordMasks[i]);
            // Strictly greater, so the earlier variant wins a tie.
            if (score > bestScore)
            {
                bestScore = score;
                best = static_cast<int>(i);
            }
        }
        // Mask and index must change together, since the test at the top trusts the pair.
        m_CachedMask = keywordMask;
        m_CachedIndex = best;
        return m_Programs[best];
    }

    GpuProgram* ProgramSet::SelectVariant()
    {
        return SelectVariant(GetGlobalShaderKeywords().GetMask());
    }

    bool ProgramSet::HasShadowVariants()
    {
        m_HasShadowVariants = false;
        for (uint32_t mask : m_KeywordMasks)
        {
            if ((mask & kShadowKeywordMask) != 0)
            {
                m_HasShadowVariants = true;
                break;
            }
        }
        return m_HasShadowVariants;
    }

    void ProgramSet::ComputeChannels(ChannelBindings& table) const
    {
        for (const GpuProgram* program : m_Programs)
        {
            // Programs without channel needs of their own return null and add nothing.
            if (const ChannelAssigns* channels = program->GetChannels())
                table.Merge(*channels);
        }
    }
} // namespace Tintforge

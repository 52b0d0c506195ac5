#pragma once
// The program variants of one program slot of a pass (vertex or fragment). Each variant is a GPU program with the
// mask of the shader keywords its source lists; at draw time the set picks the variant that best fits the global
// keyword mask. The pick is cached per mask, so frames whose keywords do not change pay one comparison per set.
//
// Sets are shared by reference count: the pass state that holds a set owns one reference, and the last release
// deletes the set with its programs' references. Main thread only.

#include "Runtime/Shaders/Tintforge/ChannelBindings.h"

#include <cstdint>
#include <vector>

class GpuProgram;

namespace Tintforge
{
    class ProgramSet
    {
    public:
        /// Reference count 1; room for `capacity` variants before the arrays grow.
        explicit ProgramSet(int capacity);
        ProgramSet(const ProgramSet&) = delete;
        ProgramSet& operator=(const ProgramSet&) = delete;

        void Retain() { ++m_ReferenceCount; }
        /// The last release deletes the set and releases its programs.
        void Release();
        int GetReferenceCount() const { return m_ReferenceCount; }

        /// Takes over one reference of `program`. Null is ignored; a program whose compile failed is released and
        /// marks the set as having lost a variant.
        void AddProgram(GpuProgram* program, uint32_t keywordMask);
        /// A text the device accepted but could not make a program of: the set has lost a variant.
        void AddFailedProgram()
        {
            m_HoldsPrograms = true;
            m_LostProgram = true;
        }
        /// Holds programs and lost none.
        bool IsUsable() const { return m_HoldsPrograms && !m_LostProgram; }

        /// The variant for the keyword mask (null when the set is empty): the most enabled keywords it lists, with
        /// a heavy penalty for each listed keyword that is off; the earlier variant on equal scores.
        GpuProgram* SelectVariant(uint32_t keywordMask);
        /// The same for the global keywords.
        GpuProgram* SelectVariant();

        /// Whether a variant lists one of the shadow keywords (depth, screen, cube).
        bool HasShadowVariants();
        /// Merges every program's own channel needs into the table.
        void ComputeChannels(ChannelBindings& table) const;

        int GetProgramCount() const { return static_cast<int>(m_Programs.size()); }
        GpuProgram* GetProgram(int index) const { return m_Programs[index]; }
        uint32_t GetKeywordMask(int index) const { return m_KeywordMasks[index]; }
        /// How often the variants were scored: a cache miss each.
        int GetScoringCount() const { return m_ScoringCount; }

    private:
        ~ProgramSet();

        int m_ReferenceCount = 1;
        std::vector<GpuProgram*> m_Programs;
        std::vector<uint32_t> m_KeywordMasks;
        uint32_t m_CachedMask = 0;
        int m_CachedIndex = -1;
        int m_ScoringCount = 0;
        bool m_HoldsPrograms = false;
        bool m_LostProgram = false;
        bool m_HasShadowVariants = false;
    };
} // namespace Tintforge

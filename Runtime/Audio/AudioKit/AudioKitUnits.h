#pragma once
// Inside the audio kit: the signal processing behind each effect unit type. A unit holds its parameters (each
// with a range and a default) and its state (filter memories, delay lines), and processes one stereo block in
// place on the mixer thread. Only the kit's own files (and its tests, benchmark and fuzzer) include this.

#include "Runtime/Audio/AudioKit/AudioKit.h"

#include <array>
#include <cstdint>
#include <memory>

namespace AudioKit
{
    struct ParameterRange
    {
        float minimum;
        float maximum;
        float initial;
    };

    class EffectUnit
    {
    public:
        static constexpr int32_t kMaxParameters = 16;

        virtual ~EffectUnit() = default;

        int32_t Type() const { return m_Type; }
        int32_t ParameterCount() const { return m_ParameterCount; }
        /// Stores the value clamped to the parameter's range; an unknown index or a value that is not finite
        /// answers kErrInvalidParam and changes nothing (one NaN in a recursive unit would silence the mix).
        Result SetParameter(int32_t index, float value);
        Result GetParameter(int32_t index, float* value) const;
        const ParameterRange& Range(int32_t index) const { return m_Ranges[index]; }

        /// Processes `frames` interleaved stereo frames in place at the given output rate.
        void Process(float* stereo, uint32_t frames, int32_t sampleRate);

    protected:
        EffectUnit(int32_t type, const ParameterRange* ranges, int32_t count);
        float Parameter(int32_t index) const { return m_Parameters[index]; }

        /// Recomputes coefficients (and sizes state) after a parameter or the output rate changed.
        virtual void Prepare(int32_t sampleRate) = 0;
        virtual void Run(float* stereo, uint32_t frames) = 0;

    private:
        int32_t m_Type;
        const ParameterRange* m_Ranges;
        int32_t m_ParameterCount;
        std::array<float, kMaxParameters> m_Parameters{};
        int32_t m_PreparedRate = 0;
        bool m_Changed = true;
    };

    /// A unit of one of the kit's types (DSPType), or null for a type the kit does not have.
    std::unique_ptr<EffectUnit> MakeEffectUnit(int32_t type);
} // namespace AudioKit

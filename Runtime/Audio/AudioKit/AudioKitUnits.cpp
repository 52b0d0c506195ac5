// The kit's effect units: gain, resonant low- and high-pass biquads, echo, soft-clipping distortion, a three-tap
// chorus and a room reverb. Each keeps its state between blocks; coefficients are recomputed only when a
// parameter or the output rate changed, so a block costs the arithmetic of its frames and nothing else.

#include "Runtime/Audio/AudioKit/AudioKitUnits.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace AudioKit
{
    namespace
    {
        constexpr double kPi = 3.14159265358979323846;

        /// Millibels to a linear gain; the bottom of every level's range (-10000) is silence.
        float FromMillibels(float millibels)
        {
            return millibels <= -10000.0f ? 0.0f : std::pow(10.0f, millibels / 2000.0f);
        }

        /// A delay line of one channel with room for `capacity` frames of history.
        class DelayLine
        {
        public:
            void Resize(size_t capacity)
            {
                m_Samples.assign(std::max<size_t>(capacity, 2), 0.0f);
                m_Write = 0;
            }
            /// The sample written `delay` frames ago (1 .. capacity).
            float Read(size_t delay) const
            {
                // No modulo: a division per read would cost more than the rest of a unit's work.
                const size_t size = m_Samples.size();
                const size_t d = std::min(delay, size);
                return m_Samples[m_Write >= d ? m_Write - d : m_Write + size - d];
            }
            /// Linear interpolation between whole delays; `delay` at least 1.
            float ReadFractional(float delay) const
            {
                const size_t whole = static_cast<size_t>(delay);
                const float fraction = delay - static_cast<float>(whole);
                return Read(whole) + (Read(whole + 1) - Read(whole)) * fraction;
            }
            void Write(float sample)
            {
                m_Samples[m_Write] = sample;
                m_Write = m_Write + 1 == m_Samples.size() ? 0 : m_Write + 1;
            }
            size_t Capacity() const { return m_Samples.size(); }

        private:
            std::vector<float> m_Samples;
            size_t m_Write = 0;
        };

        // [SECTION] Gain

        constexpr ParameterRange kGainRanges[] = {{0.0f, 16.0f, 1.0f}};

        class GainUnit final : public EffectUnit
        {
        public:
            GainUnit() : EffectUnit(DSPType::kGain, kGainRanges, 1) {}

        protected:
            void Prepare(int32_t) override {}
            void Run(float* stereo, uint32_t frames) override
            {
                const float gain = Parameter(0);
                for (uint32_t i = 0; i < 2 * frames; ++i)
                    stereo[i] *= gain;
            }
        };

        // [SECTION] Biquads

        constexpr ParameterRange kBiquadRanges[] = {{10.0f, 22000.0f, 5000.0f}, {1.0f, 10.0f, 1.0f}};

        /// The cookbook low- and high-pass biquads, with double state so that low cutoffs at high rates stay
        /// stable and quiet.
        class BiquadUnit final : public EffectUnit
        {
        public:
            explicit BiquadUnit(int32_t type) : EffectUnit(type, kBiquadRanges, 2) {}

        protected:
            void Prepare(int32_t sampleRate) override
            {
                // Keep the cutoff below Nyquist: at 22050 Hz output a 22000 Hz cutoff would fold over.
                const double cutoff = std::min<double>(Parameter(0), 0.45 * sampleRate);
                const double w = 2.0 * kPi * cutoff / sampleRate;
                const double alpha = std::sin(w) / (2.0 * Parameter(1));
                const double c = std::cos(w);
                const double a0 = 1.0 + alpha;
                const bool low = Type() == DSPType::kLowPass;
                const double edge = low ? (1.0 - c) : (1.0 + c);
                m_B0 = edge / 2.0 / a0;
                m_B1 = (low ? edge : -edge) / a0;
                m_B2 = m_B0;
                m_A1 = -2.0 * c / a0;
                m_A2 = (1.0 - alpha) / a0;
            }
            void Run(float* stereo, uint32_t frames) override
            {
                // Direct form I, both channels in one pass: everything but the last product with the previous
                // output is known early, so each frame waits on one multiply-add per channel, and the two
                // channels' chains overlap.
                double lx1 = m_X1[0], lx2 = m_X2[0], ly1 = m_Y1[0], ly2 = m_Y2[0];
                double rx1 = m_X1[1], rx2 = m_X2[1], ry1 = m_Y1[1], ry2 = m_Y2[1];
                for (uint32_t i = 0; i < frames; ++i)
                {
                    const double xl = stereo[2 * i];
                    const double xr = stereo[2 * i + 1];
                    const double tl = m_B0 * xl + m_B1 * lx1 + m_B2 * lx2 - m_A2 * ly2;
                    const double tr = m_B0 * xr + m_B1 * rx1 + m_B2 * rx2 - m_A2 * ry2;
                    const double yl = tl - m_A1 * ly1;
                    const double yr = tr - m_A1 * ry1;
                    lx2 = lx1;
                    lx1 = xl;
                    ly2 = ly1;
                    ly1 = yl;
                    rx2 = rx1;
                    rx1 = xr;
                    ry2 = ry1;
                    ry1 = yr;
                    stereo[2 * i] = static_cast<float>(yl);
                    stereo[2 * i + 1] = static_cast<float>(yr);
                }
                m_X1[0] = lx1;
                m_X2[0] = lx2;
                m_Y1[0] = ly1;
                m_Y2[0] = ly2;
                m_X1[1] = rx1;
                m_X2[1] = rx2;
                m_Y1[1] = ry1;
                m_Y2[1] = ry2;
            }

        private:
            double m_B0 = 1.0, m_B1 = 0.0, m_B2 = 0.0, m_A1 = 0.0, m_A2 = 0.0;
            double m_X1[2] = {0.0, 0.0}, m_X2[2] = {0.0, 0.0};
            double m_Y1[2] = {0.0, 0.0}, m_Y2[2] = {0.0, 0.0};
        };

        // [SECTION] Echo

        constexpr ParameterRange kEchoRanges[] = {
            {10.0f, 5000.0f, 500.0f}, {0.0f, 1.0f, 0.5f}, {0.0f, 16.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f}};

        class EchoUnit final : public EffectUnit
        {
        public:
            EchoUnit() : EffectUnit(DSPType::kEcho, kEchoRanges, 5) {}

        protected:
            void Prepare(int32_t sampleRate) override
            {
                // The line holds the longest delay at this rate, so a delay change never reallocates.
                const size_t capacity = static_cast<size_t>(std::ceil(kEchoRanges[0].maximum * sampleRate / 1000.0f));
                if (m_Rate != sampleRate)
                {
                    for (DelayLine& line : m_Lines)
                        line.Resize(capacity + 1);
                    m_Rate = sampleRate;
                }
                m_Delay = std::clamp<size_t>(static_cast<size_t>(std::lround(Parameter(0) * sampleRate / 1000.0)), 1,
                                             capacity);
            }
            void Run(float* stereo, uint32_t frames) override
            {
                const float decay = Parameter(1);
                const float dry = Parameter(3);
                const float wet = Parameter(4);
                for (uint32_t i = 0; i < frames; ++i)
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        float& sample = stereo[2 * i + channel];
                        const float echo = m_Lines[channel].Read(m_Delay);
                        m_Lines[channel].Write((sample + echo) * decay);
                        sample = dry * sample + wet * echo;
                    }
            }

        private:
            DelayLine m_Lines[2];
            int32_t m_Rate = 0;
            size_t m_Delay = 1;
        };

        // [SECTION] Distortion

        constexpr ParameterRange kDistortionRanges[] = {{0.0f, 1.0f, 0.5f}};

        /// Soft clipping (1 + k) x / (1 + k |x|): level 0 is the identity, higher levels drive towards a square.
        class DistortionUnit final : public EffectUnit
        {
        public:
            DistortionUnit() : EffectUnit(DSPType::kDistortion, kDistortionRanges, 1) {}

        protected:
            void Prepare(int32_t) override
            {
                const float level = std::min(Parameter(0), 0.99f);
                m_Drive = 2.0f * level / (1.0f - level);
            }
            void Run(float* stereo, uint32_t frames) override
            {
                if (m_Drive == 0.0f)
                    return;
                for (uint32_t i = 0; i < 2 * frames; ++i)
                    stereo[i] = (1.0f + m_Drive) * stereo[i] / (1.0f + m_Drive * std::fabs(stereo[i]));
            }

        private:
            float m_Drive = 0.0f;
        };

        // [SECTION] Chorus

        constexpr ParameterRange kChorusRanges[] = {{0.0f, 1.0f, 0.5f},  {0.0f, 1.0f, 0.5f},    {0.0f, 1.0f, 0.5f},
                                                    {0.0f, 1.0f, 0.5f},  {0.1f, 100.0f, 40.0f}, {0.0f, 20.0f, 0.8f},
                                                    {0.0f, 1.0f, 0.03f}, {0.0f, 1.0f, 0.0f}};

        /// Three taps around the delay, each swept by the same sine a third of a cycle apart (the right channel a
        /// quarter cycle further), fed back into the line. Feedback 1 keeps 95 % per pass so the line stays bounded.
        class ChorusUnit final : public EffectUnit
        {
        public:
            ChorusUnit() : EffectUnit(DSPType::kChorus, kChorusRanges, 8) {}

        protected:
            void Prepare(int32_t sampleRate) override
            {
                if (m_Rate != sampleRate)
                {
                    // Longest tap: the longest delay swept by the full depth, and room to interpolate.
                    const size_t capacity = static_cast<size_t>(std::ceil(2.0f * 100.0f * sampleRate / 1000.0f)) + 4;
                    for (DelayLine& line : m_Lines)
                        line.Resize(capacity);
                    m_Rate = sampleRate;
                }
                m_DelayFrames = Parameter(4) * static_cast<float>(sampleRate) / 1000.0f;
                const double step = 2.0 * kPi * Parameter(5) / sampleRate;
                m_StepCos = std::cos(step);
                m_StepSin = std::sin(step);
                for (int channel = 0; channel < 2; ++channel)
                    for (int tap = 0; tap < 3; ++tap)
                    {
                        const double offset = 2.0 * kPi * (tap / 3.0 + channel * 0.25);
                        m_OffsetCos[channel][tap] = static_cast<float>(std::cos(offset));
                        m_OffsetSin[channel][tap] = static_cast<float>(std::sin(offset));
                    }
            }
            void Run(float* stereo, uint32_t frames) override
            {
                const float dry = Parameter(0);
                const float wet[3] = {Parameter(1), Parameter(2), Parameter(3)};
                const float depth = Parameter(6);
                const float feedback = 0.95f * Parameter(7) / 3.0f;
                const float maxDelay = static_cast<float>(m_Lines[0].Capacity() - 2);
                for (uint32_t i = 0; i < frames; ++i)
                {
                    // The sweep is a rotating phasor; each tap's sine is a fixed rotation of it, so a frame costs
                    // one complex multiply instead of six sines.
                    const float sine = static_cast<float>(m_Sin);
                    const float cosine = static_cast<float>(m_Cos);
                    for (int channel = 0; channel < 2; ++channel)
                    {
                        float& sample = stereo[2 * i + channel];
                        const float input = sample;
                        float taps = 0.0f;
                        float out = dry * input;
                        for (int tap = 0; tap < 3; ++tap)
                        {
                            const float sweep = sine * m_OffsetCos[channel][tap] + cosine * m_OffsetSin[channel][tap];
                            const float delay = std::clamp(m_DelayFrames * (1.0f + depth * sweep), 1.0f, maxDelay);
                            const float value = m_Lines[channel].ReadFractional(delay);
                            taps += value;
                            // A silent tap adds nothing, not even a sign change of a zero.
                            if (wet[tap] != 0.0f)
                                out += wet[tap] * value;
                        }
                        m_Lines[channel].Write(input + feedback * taps);
                        sample = out;
                    }
                    const double nextSin = m_Sin * m_StepCos + m_Cos * m_StepSin;
                    m_Cos = m_Cos * m_StepCos - m_Sin * m_StepSin;
                    m_Sin = nextSin;
                }
                // Rounding would slowly grow or shrink the phasor: put it back on the unit circle once a block.
                const double radius = std::sqrt(m_Sin * m_Sin + m_Cos * m_Cos);
                m_Sin /= radius;
                m_Cos /= radius;
            }

        private:
            DelayLine m_Lines[2];
            int32_t m_Rate = 0;
            float m_DelayFrames = 1.0f;
            double m_Sin = 0.0, m_Cos = 1.0;
            double m_StepSin = 0.0, m_StepCos = 1.0;
            float m_OffsetCos[2][3] = {};
            float m_OffsetSin[2][3] = {};
        };

        // [SECTION] Reverb

        constexpr ParameterRange kReverbRanges[] = {{-10000.0f, 0.0f, 0.0f},
                                                    {-10000.0f, 0.0f, 0.0f},
                                                    {-10000.0f, 0.0f, 0.0f},
                                                    {0.0f, 10.0f, 10.0f},
                                                    {0.1f, 20.0f, 1.0f},
                                                    {0.1f, 2.0f, 0.5f},
                                                    {-10000.0f, 1000.0f, -10000.0f},
                                                    {0.0f, 0.3f, 0.02f},
                                                    {-10000.0f, 2000.0f, 0.0f},
                                                    {0.0f, 0.1f, 0.04f},
                                                    {0.0f, 100.0f, 100.0f},
                                                    {0.0f, 100.0f, 100.0f},
                                                    {20.0f, 20000.0f, 5000.0f},
                                                    {-10000.0f, 0.0f, 0.0f},
                                                    {20.0f, 1000.0f, 250.0f}};

        /// One-pole low-pass y += a (x - y).
        struct OnePole
        {
            float coefficient = 1.0f;
            float state = 0.0f;
            float Run(float x)
            {
                state += coefficient * (x - state);
                return state;
            }
            void SetCutoff(float hz, int32_t sampleRate)
            {
                coefficient = static_cast<float>(1.0 - std::exp(-2.0 * kPi * hz / sampleRate));
            }
        };

        /// The room: the input shaped by the room's LF and HF levels, a pre-delay line whose taps give four early
        /// reflections and then feed two diffusing all-passes into four delay lines mixed by a Householder matrix.
        /// Each line loses 60 dB per decay time, and the loop's low-pass makes high frequencies decay in the decay
        /// HF ratio of that time at the HF reference.
        class ReverbUnit final : public EffectUnit
        {
        public:
            ReverbUnit() : EffectUnit(DSPType::kReverb, kReverbRanges, 15) {}

        protected:
            static constexpr float kLineMilliseconds[4] = {29.7f, 37.1f, 41.1f, 43.7f};
            static constexpr float kDiffuserMilliseconds[2] = {4.77f, 3.59f};
            static constexpr float kReflectionMilliseconds[4] = {0.0f, 3.3f, 7.9f, 12.1f};

            void Prepare(int32_t sampleRate) override
            {
                const float perMs = static_cast<float>(sampleRate) / 1000.0f;
                if (m_Rate != sampleRate)
                {
                    m_PreDelay.Resize(static_cast<size_t>((300.0f + 100.0f + 20.0f) * perMs) + 4);
                    for (int i = 0; i < 2; ++i)
                        m_Diffusers[i].Resize(static_cast<size_t>(kDiffuserMilliseconds[i] * perMs) + 2);
                    for (int i = 0; i < 4; ++i)
                        m_Lines[i].Resize(static_cast<size_t>(kLineMilliseconds[i] * perMs) + 2);
                    m_Rate = sampleRate;
                }
                m_Dry = FromMillibels(Parameter(0));
                m_Room = FromMillibels(Parameter(1));
                m_RoomHF = FromMillibels(Parameter(2));
                m_RoomLF = FromMillibels(Parameter(13));
                m_HFSplit.SetCutoff(Parameter(12), sampleRate);
                m_LFSplit.SetCutoff(Parameter(14), sampleRate);
                m_Reflections = FromMillibels(Parameter(6));
                m_Reverb = FromMillibels(Parameter(8));
                const size_t reflectionsDelay = std::max<size_t>(1, static_cast<size_t>(Parameter(7) * sampleRate));
                for (int r = 0; r < 4; ++r)
                    m_ReflectionTaps[r] = reflectionsDelay + static_cast<size_t>(kReflectionMilliseconds[r] * perMs);
                m_LateDelay = std::max<size_t>(1, static_cast<size_t>((Parameter(7) + Parameter(9)) * sampleRate));
                m_Diffusion = 0.7f * Parameter(10) / 100.0f;

                // Density shortens the lines towards half their length: fewer, sparser echoes when low.
                const float lineScale = 0.5f + 0.5f * Parameter(11) / 100.0f;
                const float decay = Parameter(4);
                const float hfRatio = std::min(Parameter(5), 1.0f);
                const double w = 2.0 * kPi * std::min(Parameter(12), 0.45f * sampleRate) / sampleRate;
                for (int i = 0; i < 4; ++i)
                {
                    m_Length[i] = std::clamp<size_t>(static_cast<size_t>(kLineMilliseconds[i] * lineScale * perMs), 1,
                                                     m_Lines[i].Capacity());
                    const double seconds = static_cast<double>(m_Length[i]) / sampleRate;
                    const double gain = std::pow(10.0, -3.0 * seconds / decay);
                    const double hfGain = std::pow(10.0, -3.0 * seconds / (decay * hfRatio));
                    m_LineGain[i] = static_cast<float>(gain);
                    m_Damping[i].coefficient = DampingCoefficient(hfGain / gain, w);
                }
            }

            /// The one-pole coefficient whose gain at angular frequency w is `target` (at most 1).
            static float DampingCoefficient(double target, double w)
            {
                if (target >= 0.9999)
                    return 1.0f;
                // |H|^2 = b^2 / (1 - 2 (1 - b) cos w + (1 - b)^2) for y += b (x - y); solved for the pole a = 1 - b.
                const double t2 = target * target;
                const double c = std::cos(w);
                const double p = 1.0 - t2 * c;
                const double q = 1.0 - t2;
                const double a = (p - std::sqrt(std::max(0.0, p * p - q * q))) / q;
                return static_cast<float>(1.0 - std::clamp(a, 0.0, 0.999));
            }

            void Run(float* stereo, uint32_t frames) override
            {
                for (uint32_t i = 0; i < frames; ++i)
                {
                    const float left = stereo[2 * i];
                    const float right = stereo[2 * i + 1];
                    const float mono = 0.5f * (left + right);
                    // Three bands around the LF and HF references, each at the room's level for it.
                    const float belowHF = m_HFSplit.Run(mono);
                    const float low = m_LFSplit.Run(mono);
                    const float shaped = m_Room * (m_RoomLF * low + (belowHF - low) + m_RoomHF * (mono - belowHF));
                    m_PreDelay.Write(shaped);

                    float earlyLeft = 0.0f;
                    float earlyRight = 0.0f;
                    for (int r = 0; r < 4; ++r)
                    {
                        const float value = m_PreDelay.Read(m_ReflectionTaps[r]) * 0.5f;
                        (r % 2 == 0 ? earlyLeft : earlyRight) += value;
                    }

                    float late = m_PreDelay.Read(m_LateDelay);
                    for (DelayLine& diffuser : m_Diffusers)
                    {
                        const float delayed = diffuser.Read(diffuser.Capacity() - 1);
                        const float v = late + m_Diffusion * delayed;
                        diffuser.Write(v);
                        late = delayed - m_Diffusion * v;
                    }

                    float outputs[4];
                    float sum = 0.0f;
                    for (int l = 0; l < 4; ++l)
                    {
                        outputs[l] = m_Damping[l].Run(m_Lines[l].Read(m_Length[l])) * m_LineGain[l];
                        sum += outputs[l];
                    }
                    // Householder: orthogonal, so the loop loses exactly what the line gains take.
                    for (int l = 0; l < 4; ++l)
                        m_Lines[l].Write(outputs[l] - 0.5f * sum + late);

                    const float lateLeft = outputs[0] + outputs[2];
                    const float lateRight = outputs[1] + outputs[3];
                    stereo[2 * i] = m_Dry * left + m_Reflections * earlyLeft + m_Reverb * 0.5f * lateLeft;
                    stereo[2 * i + 1] = m_Dry * right + m_Reflections * earlyRight + m_Reverb * 0.5f * lateRight;
                }
                // Decayed memories end as zeros, not as denormals that slow every later block.
                for (OnePole& damping : m_Damping)
                    if (std::fabs(damping.state) < 1e-20f)
                        damping.state = 0.0f;
            }

        private:
            int32_t m_Rate = 0;
            DelayLine m_PreDelay;
            DelayLine m_Diffusers[2];
            DelayLine m_Lines[4];
            OnePole m_Damping[4];
            OnePole m_HFSplit;
            OnePole m_LFSplit;
            size_t m_Length[4] = {1, 1, 1, 1};
            float m_LineGain[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            float m_Dry = 1.0f, m_Room = 1.0f, m_RoomHF = 1.0f, m_RoomLF = 1.0f;
            float m_Reflections = 0.0f, m_Reverb = 1.0f, m_Diffusion = 0.0f;
            size_t m_ReflectionTaps[4] = {1, 1, 1, 1};
            size_t m_LateDelay = 1;
        };
    } // namespace

    EffectUnit::EffectUnit(int32_t type, const ParameterRange* ranges, int32_t count)
        : m_Type(type), m_Ranges(ranges), m_ParameterCount(count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_Parameters[i] = ranges[i].initial;
    }

    Result EffectUnit::SetParameter(int32_t index, float value)
    {
        if (index < 0 || index >= m_ParameterCount || !std::isfinite(value))
            return kErrInvalidParam;
        m_Parameters[index] = std::clamp(value, m_Ranges[index].minimum, m_Ranges[index].maximum);
        m_Changed = true;
        return kOk;
    }

    Result EffectUnit::GetParameter(int32_t index, float* value) const
    {
        if (value == nullptr || index < 0 || index >= m_ParameterCount)
            return kErrInvalidParam;
        *value = m_Parameters[index];
        return kOk;
    }

    void EffectUnit::Process(float* stereo, uint32_t frames, int32_t sampleRate)
    {
        if (sampleRate <= 0)
            return;
        if (m_Changed || sampleRate != m_PreparedRate)
        {
            Prepare(sampleRate);
            m_PreparedRate = sampleRate;
            m_Changed = false;
        }
        Run(stereo, frames);
    }

    std::unique_ptr<EffectUnit> MakeEffectUnit(int32_t type)
    {
        switch (type)
        {
            case DSPType::kGain:
                return std::make_unique<GainUnit>();
            case DSPType::kLowPass:
            case DSPType::kHighPass:
                return std::make_unique<BiquadUnit>(type);
            case DSPType::kEcho:
                return std::make_unique<EchoUnit>();
            case DSPType::kDistortion:
                return std::make_unique<DistortionUnit>();
            case DSPType::kChorus:
                return std::make_unique<ChorusUnit>();
            case DSPType::kReverb:
                return std::make_unique<ReverbUnit>();
            default:
                return nullptr;
        }
    }
} // namespace AudioKit

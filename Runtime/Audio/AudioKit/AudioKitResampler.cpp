// The resampler's runs. Adding the step to a position rounds the sum to a multiple of the ulp of the binade
// [2^e, 2^(e+1)) it falls in, so while the positions stay inside one binade every addition adds the same amount:
// the step rounded to that ulp (unless the step lies exactly halfway between two multiples, when the rounding
// depends on each position's last bit). A run of frames inside one binade then computes position k as
// start + k * amount, exactly the value k additions give, and no frame waits on the one before it. Frames a run
// cannot take (the two around a loop's wrap or the sound's end, a binade's edge, a halfway step) take the
// frame-by-frame route, which is the mixer's arithmetic as it always was.

#include "Runtime/Audio/AudioKit/AudioKitResampler.h"

#include <cmath>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace AudioKit
{
    namespace
    {
        struct Run
        {
            uint32_t frames = 0;
            double advance = 0.0;
        };

        /// The longest run from `position` of at most `limit` frames in which frame k sits at position + k *
        /// advance and reads frames floor(p) and floor(p) + 1 of the sound (lastStart is the sound's last frame,
        /// where the next frame would wrap or repeat). Empty when the next position already leaves the binade.
        Run RunFrom(double position, double step, double lastStart, uint32_t limit)
        {
            Run run;
            if (!(position > 0.0) || !(position < lastStart) || limit == 0)
                return run;
            int exponent = 0;
            std::frexp(position, &exponent); // position is in [2^(exponent - 1), 2^exponent)
            const double ulp = std::ldexp(1.0, exponent - 53);
            // A margin of one ulp inside the binade keeps every exact sum p + step inside it too, so it rounds
            // to a multiple of this ulp.
            const double low = std::ldexp(1.0, exponent - 1) + ulp;
            const double high = std::ldexp(1.0, exponent) - ulp;
            const double next = position + step;
            if (!(next >= low && next <= high))
                return run;
            const double advance = next - position; // exact: two multiples of the ulp inside the binade
            if (std::fabs(step - advance) == 0.5 * ulp)
                return run;

            // The quotients may round either way: a run one frame too long is cut back by the exact checks that
            // follow (rounding is monotonic, so a position past a bound never computes inside it), and one a
            // frame too short only leaves that frame to the next run.
            double estimate = static_cast<double>(limit);
            if (advance > 0.0)
                estimate = std::fmin(estimate, std::fmin(std::ceil((lastStart - position) / advance),
                                                         std::floor((high - position) / advance)));
            else if (advance < 0.0)
                estimate = std::fmin(estimate, std::floor((position - low) / -advance));
            uint32_t frames = estimate > 0.0 ? static_cast<uint32_t>(estimate) : 0;
            const auto fits = [&](uint32_t n)
            {
                const double last = position + static_cast<double>(n - 1) * advance;
                const double after = position + static_cast<double>(n) * advance;
                return last < lastStart && after >= low && after <= high;
            };
            while (frames > 0 && !fits(frames))
                --frames;
            run.frames = frames;
            run.advance = advance;
            return run;
        }

        /// A run at exactly one frame a frame: the fraction stays the start's, and SSE takes four values at a
        /// time with the same single-precision operations in the same order as the scalar frames.
        template <int Channels>
        void UnitRun(const float* __restrict pcm, double position, uint32_t frames, ResampleGains gains,
                     float* __restrict out)
        {
            const int64_t whole = static_cast<int64_t>(position);
            const float fraction = static_cast<float>(position - static_cast<double>(whole));
            const float* __restrict a = pcm + whole * Channels;
            uint32_t k = 0;
#if defined(__SSE__)
            const __m128 f = _mm_set1_ps(fraction);
            if constexpr (Channels == 1)
            {
                const __m128 left = _mm_set1_ps(gains.left);
                const __m128 right = _mm_set1_ps(gains.right);
                for (; k + 4 <= frames; k += 4)
                {
                    const __m128 here = _mm_loadu_ps(a + k);
                    const __m128 next = _mm_loadu_ps(a + k + 1);
                    const __m128 value = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(next, here), f));
                    const __m128 l = _mm_mul_ps(value, left);
                    const __m128 r = _mm_mul_ps(value, right);
                    _mm_storeu_ps(out + 2 * k, _mm_unpacklo_ps(l, r));
                    _mm_storeu_ps(out + 2 * k + 4, _mm_unpackhi_ps(l, r));
                }
            }
            else
            {
                const __m128 sides = _mm_setr_ps(gains.left, gains.right, gains.left, gains.right);
                for (; k + 2 <= frames; k += 2)
                {
                    const __m128 here = _mm_loadu_ps(a + 2 * k);
                    const __m128 next = _mm_loadu_ps(a + 2 * k + 2);
                    const __m128 value = _mm_add_ps(here, _mm_mul_ps(_mm_sub_ps(next, here), f));
                    _mm_storeu_ps(out + 2 * k, _mm_mul_ps(value, sides));
                }
            }
#endif
            for (; k < frames; ++k)
            {
                const float left = a[k * Channels] + (a[(k + 1) * Channels] - a[k * Channels]) * fraction;
                const float right =
                    Channels == 1 ? left : a[k * 2 + 1] + (a[(k + 1) * 2 + 1] - a[k * 2 + 1]) * fraction;
                out[2 * k] = left * gains.left;
                out[2 * k + 1] = right * gains.right;
            }
        }

        /// A run at any other rate, forwards or backwards. Its reads go wherever the positions fall, so it stays
        /// scalar, but no frame waits on the addition of the one before.
        template <int Channels>
        void StepRun(const float* __restrict pcm, double position, double advance, uint32_t frames, ResampleGains gains,
                     float* __restrict out)
        {
            for (uint32_t k = 0; k < frames; ++k)
            {
                const double p = position + static_cast<double>(k) * advance;
                const int64_t whole = static_cast<int64_t>(p);
                const float fraction = static_cast<float>(p - static_cast<double>(whole));
                const float* a = pcm + whole * Channels;
                const float left = a[0] + (a[Channels] - a[0]) * fraction;
                const float right = Channels == 1 ? left : a[1] + (a[3] - a[1]) * fraction;
                out[2 * k] = left * gains.left;
                out[2 * k + 1] = right * gains.right;
            }
        }

        template <int Channels>
        uint32_t ResampleChannels(const ResampleSource& source, double step, ResampleGains gains, double& position,
                                  float* out, uint32_t first, uint32_t frames, bool* ended)
        {
            const double length = static_cast<double>(source.length);
            const double lastStart = length - 1.0;
            double p = position;
            uint32_t i = first;
            while (i < frames)
            {
                if (p >= length || p < 0.0)
                {
                    if (!source.loop)
                    {
                        *ended = true;
                        break;
                    }
                    p = std::fmod(p, length);
                    if (p < 0.0)
                        p += length;
                }
                const Run run = RunFrom(p, step, lastStart, frames - i);
                if (run.frames > 0)
                {
                    if (run.advance == 1.0)
                        UnitRun<Channels>(source.pcm, p, run.frames, gains, out + 2 * i);
                    else
                        StepRun<Channels>(source.pcm, p, run.advance, run.frames, gains, out + 2 * i);
                    p += static_cast<double>(run.frames) * run.advance;
                    i += run.frames;
                }
                else
                {
                    const uint64_t whole = static_cast<uint64_t>(p);
                    const float fraction = static_cast<float>(p - static_cast<double>(whole));
                    uint64_t next = whole + 1;
                    if (next >= source.length)
                        next = source.loop ? 0 : whole;
                    const float* a = source.pcm + whole * Channels;
                    const float* b = source.pcm + next * Channels;
                    const float left = a[0] + (b[0] - a[0]) * fraction;
                    const float right = Channels == 1 ? left : a[1] + (b[1] - a[1]) * fraction;
                    out[2 * i] = left * gains.left;
                    out[2 * i + 1] = right * gains.right;
                    p += step;
                    ++i;
                }
                if (!source.loop && (p >= length || p < 0.0))
                {
                    *ended = true;
                    break;
                }
            }
            position = p;
            return i;
        }
    } // namespace

    uint32_t Resample(const ResampleSource& source, double step, ResampleGains gains, double& position, float* out,
                      uint32_t first, uint32_t frames, bool* ended)
    {
        *ended = false;
        if (source.channels == 2)
            return ResampleChannels<2>(source, step, gains, position, out, first, frames, ended);
        return ResampleChannels<1>(source, step, gains, position, out, first, frames, ended);
    }
} // namespace AudioKit

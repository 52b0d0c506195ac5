#pragma once
// Inside the audio kit: the mixer's resampler for decoded samples. It steps a voice through its frames at a fixed
// rate, interpolates linearly between neighbouring frames and scales the two sides by their gains. Only the kit's
// own files (and its tests) include this.
//
// The position advances by one addition of the step per output frame, in double precision, and each frame's value
// is the same arithmetic as ever: whatever route a run of frames takes below, its positions and samples are the
// ones that sequence gives, bit for bit.

#include <cstdint>

namespace AudioKit
{
    /// Decoded samples of one or two interleaved channels.
    struct ResampleSource
    {
        const float* pcm = nullptr;
        int32_t channels = 1;
        uint64_t length = 0; // frames
        /// A looping voice wraps in both directions; any other ends where its position leaves the sound.
        bool loop = false;
    };

    struct ResampleGains
    {
        float left = 1.0f;
        float right = 1.0f;
    };

    /// Writes stereo frames [first, frames) of out from position onwards, advancing position by step a frame.
    /// Answers the frame after the last one written: frames, or earlier when the voice ended (*ended set), and the
    /// caller keeps the frames after it. A mono source plays the same value on both sides.
    uint32_t Resample(const ResampleSource& source, double step, ResampleGains gains, double& position, float* out,
                      uint32_t first, uint32_t frames, bool* ended);
} // namespace AudioKit

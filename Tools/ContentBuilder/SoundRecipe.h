#pragma once
// Sound recipes: the game's sounds and music are written as short text recipes that the builder renders into
// audio clips (`import: Audio/arrowPlaced.sound`), so no recorded audio has to be kept in the tree.
//
// A recipe is a list of lines, one word and its values each; a word that starts with `#` begins a comment. The file's
// own lines come first, then one block per voice, begun by `voice <wave>`; each voice is mixed into one mono channel.
//
//   rate 22050            samples per second, 8000 to 48000 (default 22050)
//   tempo 120             music only: beats per minute, 20 to 400
//   voice square          a wave: sine, square, triangle, saw or noise
//     pitch 440 [880]     sounds: the frequency in Hz, swept linearly to the second over the voice's length
//     length 0.25         sounds: seconds the voice sounds, its release included
//     start 0.05          sounds: seconds before the voice begins (default 0)
//     envelope A D S R    attack, decay and release in seconds, sustain level 0 to 1 (default 0.005 0 1 0.005)
//     lowpass 2000        a one-pole low-pass at that many Hz; or `highpass 200`; at most one of the two
//     volume 0.4          the voice's gain, 0 to 1 (default 0.5)
//     seed 7              noise only: the integer the noise starts from (default 1)
//     notes C4 E4:2 - [G4 A4]x2 Bb3:0.5
//                         music: notes by name (C to B, # or b, octave 0 to 8), `-` a rest; `:n` the length in
//                         beats (default 1); `[ ... ]xN` repeats what it holds N times (1 to 64, nested). Several
//                         `notes` lines follow each other.
//
// A music recipe (any with a `tempo`) lasts as long as its longest voice; every note's envelope is released
// within the note, so a looping track joins without a click. A sound lasts until its last voice ends.
//
// Rendering is deterministic: the noise comes from an integer generator, and the file is compiled without fused
// multiply-add contraction, so every build tree writes the same samples. Sounds are stored as 16-bit PCM WAV,
// music as Ogg Vorbis.
//
// A recipe that cannot be rendered (an unknown word, a number out of range, a note above half the sample rate, a
// length of 0, an empty repeat) is refused with the line and the word at fault; nothing is rendered.

#include <cstdint>
#include <string>
#include <vector>

namespace SoundRecipe
{
    /// The longest a recipe may last, in seconds: a safe bound for outside text.
    constexpr double kMaxSeconds = 120.0;
    /// The most voices a recipe may mix.
    constexpr size_t kMaxVoices = 16;

    struct Rendered
    {
        int sampleRate = 0;
        bool music = false;
        /// Mono samples in -1..1.
        std::vector<float> samples;
    };

    /// Renders the recipe text. False with `error` set ("line 3, 'C9': ...") when it cannot be rendered; a recipe
    /// longer than `maxSeconds` is refused after it has been read whole.
    bool Render(const std::string& text, Rendered& out, std::string& error, double maxSeconds = kMaxSeconds);

    /// The samples as a 16-bit PCM mono WAV file.
    std::vector<uint8_t> EncodeWav(const Rendered& rendered);
    /// The samples as an Ogg Vorbis stream (fixed stream serial, so the bytes repeat); empty when the encoder fails.
    std::vector<uint8_t> EncodeVorbis(const Rendered& rendered);

    /// Whether a path names a recipe (".sound" or ".music").
    bool IsRecipePath(const std::string& path);
} // namespace SoundRecipe

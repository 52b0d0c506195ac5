// Reading and rendering sound recipes (the format is described in SoundRecipe.h). This file is compiled with
// floating-point contraction off, so a multiply followed by an add rounds twice in every build tree.

#include "Tools/ContentBuilder/SoundRecipe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace SoundRecipe
{
    namespace
    {
        constexpr double kTwoPi = 6.283185307179586;
        // Bounds one voice after its repeats are written out. Nested repeats multiply, so a short
        // line could otherwise ask for a huge list: three levels of ]x64 around one note make
        // 262144.
        constexpr size_t kMaxNotes = 65536;

        // The order must match kWaves in ReadLine, which turns a word's index straight into this
        // enum.
        enum class Wave
        {
            kSine,
            kSquare,
            kTriangle,
            kSaw,
            kNoise
        };

        enum class Filter
        {
            kNone,
            kLowPass,
            kHighPass
        };

        struct Note
        {
            double frequency = 0.0; // 0 for a rest
            // A note or rest written without a colon lasts one beat.
            double beats = 1.0;
        };

        // The settings of one voice, with the defaults for lines the recipe leaves out. A sound
        // voice uses pitch, length and start, a music voice uses notes; ReadVoiceLine refuses the
        // words of the other kind.
        struct Voice
        {
            // The line of the word "voice", which FinishVoice names when the voice turns out to be
            // incomplete.
            int line = 0;
            Wave wave = Wave::kSine;
            bool hasPitch = false;
            double pitchFrom = 0.0;
            // Equal to pitchFrom unless the pitch line gives a second value to glide to.
            double pitchTo = 0.0;
            // In seconds; 0 means no length line was read, which is why a written length of 0 is
            // refused.
            double length = 0.0;
            double start = 0.0;
            // Attack, decay and release are in seconds, sustain is a level from 0 to 1. The short
            // default attack and release keep a voice from starting or ending with a jump.
            double attack = 0.005;
            double decay = 0.0;
            double sustain = 1.0;
            double release = 0.005;
            Filter filter = Filter::kNone;
            double cutoff = 0.0;
            double volume = 0.5;
            uint32_t seed = 1;
            std::vector<Note> notes;
        };

        struct Recipe
        {
            int rate = 22050;
            // Also decides how the voices are read and rendered, so it has to be known before the
            // first of them.
            double tempo = 0.0; // 0: a sound, not music
            std::vector<Voice> voices;
        };

        /// The reader of one recipe: it keeps where it is for its messages.
        class Reader
        {
        public:
            // Keeps a reference to the caller's string, which must outlive the reader.
            explicit Reader(std::string& error) : m_Error(error) {}

            // Splits the text into words line by line and stops at the first failure, whose
            // message is then in m_Error. The recipe may be half filled at that point, so a caller
            // must drop it when this returns false.
            bool Read(const std::string& text, Recipe& recipe)
            {
                std::istringstream lines(text);
                std::string line;
                while (std::getline(lines, line))
                {
                    ++m_Line;
                    // A comment is a word that starts with '#' and the rest of its line: F#4 is a note.
                    std::istringstream words(line);
                    std::vector<std::string> tokens;
                    std::string token;
                    while (words >> token && token[0] != '#')
                        tokens.push_back(token);
                    // Blank and comment lines end here, so ReadLine and what it calls can rely on
                    // tokens[0].
                    if (!tokens.empty() && !ReadLine(tokens, recipe))
                        return false;
                }
                // A voice is checked when the next one begins; the last has no successor and is
                // checked here.
                if (!FinishVoice(recipe))
                    return false;
                if (recipe.voices.empty())
                    return Fail("rate", "the recipe has no voice");
                return true;
            }

        private:
            // Returns false so that a caller can report and give up in one return statement, or
            // write a condition followed by || Fail(...).
            bool Fail(const std::string& word, const std::string& message)
            {
                m_Error = "line " + std::to_string(m_Line) + ", '" + word + "': " + message;
                return false;
            }

            // Accepts a word only if the whole of it is a finite number from low to high, both
            // included; value is left alone on failure.
            bool Number(const std::string& word, double low, double high, double& value)
            {
                // strtod sets errno on a range error but doesn't clear it, so an old value would
                // make a good number fail.
                errno = 0;
                char* end = nullptr;
                const double parsed = std::strtod(word.c_str(), &end);
                // The four tests catch, in order, a word with no number, one with trailing
                // characters such as "12x", one strtod can't represent, and "inf" or "nan".
                if (end == word.c_str() || *end != '\0' || errno != 0 || !std::isfinite(parsed))
                    return Fail(word, "not a number");
                if (parsed < low || parsed > high)
                    return Fail(word, "out of range (" + Format(low) + " to " + Format(high) + ")");
                value = parsed;
                return true;
            }

            static std::string Format(double value)
            {
                std::ostringstream text;
                text << value;
                return text.str();
            }

            /// The numbers after a line's word: exactly `count` of them.
            bool Arguments(const std::vector<std::string>& tokens, size_t lowCount, size_t highCount)
            {
                // The word itself isn't counted. Both bounds are inclusive, and equal bounds ask
                // for an exact number.
                const size_t given = tokens.size() - 1;
                if (given < lowCount || given > highCount)
                    return Fail(tokens[0], lowCount == highCount ? "takes " + std::to_string(lowCount) + " value(s)"
                                                                 : "takes " + std::to_string(lowCount) + " to " +
                                                                       std::to_string(highCount) + " values");
                return true;
            }

            bool ReadLine(const std::vector<std::string>& tokens, Recipe& recipe)
            {
                const std::string& word = tokens[0];
                // Rate and tempo are closed once a voice exists, because the voice's lines are
                // checked against half the rate and against the kind of recipe as they are read; a
                // later change would undo those checks.
                const bool inVoice = !recipe.voices.empty();
                if (word == "rate" || word == "tempo")
                {
                    if (inVoice)
                        return Fail(word, "belongs before the first voice");
                    double value = 0.0;
                    if (!Arguments(tokens, 1, 1))
                        return false;
                    if (word == "rate")
                    {
                        if (!Number(tokens[1], 8000, 48000, value))
                            return false;
                        recipe.rate = static_cast<int>(value);
                        // The cast drops a fraction: 22050.5 becomes 22050, differs from the value
                        // read and is refused. The range check before it keeps the cast within
                        // int.
                        if (recipe.rate != value)
                            return Fail(tokens[1], "a rate is a whole number");
                        return true;
                    }
                    if (!Number(tokens[1], 20, 400, value))
                        return false;
                    // At least 20, so a tempo that was given can't be mistaken for the 0 that
                    // marks a sound.
                    recipe.tempo = value;
                    return true;
                }
                if (word == "voice")
                {
                    // The previous voice is finished before the new one is added, since
                    // FinishVoice looks at the last voice in the list.
                    if (!Arguments(tokens, 1, 1) || !FinishVoice(recipe))
                        return false;
                    if (recipe.voices.size() == kMaxVoices)
                        return Fail(word, "a recipe mixes at most " + std::to_string(kMaxVoices) + " voices");
                    static const char* const kWaves[] = {"sine", "square", "triangle", "saw", "noise"};
                    const auto* found = std::find(std::begin(kWaves), std::end(kWaves), tokens[1]);
                    // No match leaves the pointer at the end of the array, which must not reach
                    // the cast below.
                    if (found == std::end(kWaves))
                        return Fail(tokens[1], "not a wave (sine, square, triangle, saw or noise)");
                    Voice voice;
                    voice.line = m_Line;
                    voice.wave = static_cast<Wave>(found - std::begin(kWaves));
                    recipe.voices.push_back(voice);
                    return true;
                }
                if (!inVoice)
                    return Fail(word, "not a word of the recipe's own lines (rate, tempo, voice)");
                return ReadVoiceLine(tokens, recipe, recipe.voices.back());
            }

            // Handles one line of the current voice. The voice is a reference into recipe.voices,
            // so nothing here may add to that list. A repeated line overwrites the earlier one,
            // except that a second filter is refused and notes are appended.
            bool ReadVoiceLine(const std::vector<std::string>& tokens, const Recipe& recipe, Voice& voice)
            {
                const std::string& word = tokens[0];
                const bool music = recipe.tempo > 0.0;
                // At the default rate of 22050 this is 11025 Hz, the bound that pitches, cutoffs
                // and notes must stay below.
                const double nyquist = recipe.rate / 2.0;
                if (word == "pitch")
                {
                    if (music)
                        return Fail(word, "a music voice takes notes");
                    if (!Arguments(tokens, 1, 2) || !Frequency(tokens[1], nyquist, voice.pitchFrom))
                        return false;
                    // Both ends get the first value, so a pitch line with one number holds a
                    // steady pitch; a second number then replaces the end.
                    voice.pitchTo = voice.pitchFrom;
                    voice.hasPitch = true;
                    return tokens.size() < 3 || Frequency(tokens[2], nyquist, voice.pitchTo);
                }
                if (word == "length" || word == "start")
                {
                    if (music)
                        return Fail(word, "a music voice lasts as long as its notes");
                    if (!Arguments(tokens, 1, 1))
                        return false;
                    if (word == "start")
                        return Number(tokens[1], 0.0, kMaxSeconds, voice.start);
                    if (!Number(tokens[1], 0.0, kMaxSeconds, voice.length))
                        return false;
                    return voice.length > 0.0 || Fail(tokens[1], "a length of 0");
                }
                if (word == "envelope")
                {
                    // The && chain stops at the first bad value, so the message names that one and
                    // isn't overwritten by a later one.
                    return Arguments(tokens, 4, 4) && Number(tokens[1], 0.0, kMaxSeconds, voice.attack) &&
                           Number(tokens[2], 0.0, kMaxSeconds, voice.decay) &&
                           Number(tokens[3], 0.0, 1.0, voice.sustain) &&
                           Number(tokens[4], 0.0, kMaxSeconds, voice.release);
                }
                if (word == "lowpass" || word == "highpass")
                {
                    // Either filter word counts, so lowpass followed by highpass is refused as
                    // well as the same word twice.
                    if (voice.filter != Filter::kNone)
                        return Fail(word, "a voice has one filter");
                    voice.filter = word == "lowpass" ? Filter::kLowPass : Filter::kHighPass;
                    return Arguments(tokens, 1, 1) && Frequency(tokens[1], nyquist, voice.cutoff);
                }
                if (word == "volume")
                    return Arguments(tokens, 1, 1) && Number(tokens[1], 0.0, 1.0, voice.volume);
                if (word == "seed")
                {
                    double seed = 0.0;
                    // The upper bound is the largest 32-bit value, which a double holds exactly,
                    // so the cast below can't overflow. A seed of 0 is accepted; Noise replaces
                    // it.
                    if (!Arguments(tokens, 1, 1) || !Number(tokens[1], 0, 4294967295.0, seed))
                        return false;
                    if (seed != std::floor(seed))
                        return Fail(tokens[1], "a seed is a whole number");
                    voice.seed = static_cast<uint32_t>(seed);
                    return true;
                }
                if (word == "notes")
                {
                    if (!music)
                        return Fail(word, "notes need a tempo before the first voice");
                    // The upper count is more than a line can hold, so this asks only for at least
                    // one. Several notes lines in a voice follow on from each other.
                    return Arguments(tokens, 1, tokens.size()) && ReadNotes(tokens, nyquist, voice.notes);
                }
                return Fail(word, "not a word of a voice (pitch, length, start, envelope, lowpass, highpass, "
                                  "volume, seed, notes)");
            }

            // Takes frequencies strictly between 0 and half the rate. The wide range given to
            // Number leaves a value that is merely too high for this rate to the clearer message
            // below.
            bool Frequency(const std::string& word, double nyquist, double& value)
            {
                if (!Number(word, 0.0, 1e9, value))
                    return false;
                if (value <= 0.0)
                    return Fail(word, "a frequency above 0");
                if (value >= nyquist)
                    return Fail(word, "at or above half the sample rate (" + Format(nyquist) + " Hz)");
                return true;
            }

            /// One `notes` line: notes, rests and repeats, each repeat closed on the line that opens it.
            bool ReadNotes(const std::vector<std::string>& tokens, double nyquist, std::vector<Note>& notes)
            {
                // A stack: groups[0] collects the line's own notes and each open "[" adds a group
                // on top, so there is one more group than there are openers. "[ C4 [ D4 ]x2 ]x3"
                // first puts two D4 after the C4, then repeats those three notes three times, nine
                // in all.
                std::vector<std::vector<Note>> groups(1);
                std::vector<std::string> openers;
                for (size_t i = 1; i < tokens.size(); ++i)
                {
                    const std::string& token = tokens[i];
                    if (token == "[")
                    {
                        groups.emplace_back();
                        openers.push_back(token);
                        continue;
                    }
                    if (token[0] == ']')
                    {
                        double count = 0.0;
                        // Checked before anything is popped, so groups[0] stays in place.
                        if (openers.empty())
                            return Fail(token, "closes no repeat");
                        if (token.size() < 3 || token[1] != 'x')
                            return Fail(token, "a repeat ends as ]xN, N from 1 to 64");
                        // Number has already written its own message by now; this one replaces it
                        // and shows the whole token.
                        if (!Number(token.substr(2), 1, 64, count) || count != std::floor(count))
                            return Fail(token, "a repeat ends as ]xN, N a whole number from 1 to 64");
                        std::vector<Note> members = std::move(groups.back());
                        groups.pop_back();
                        openers.pop_back();
                        if (members.empty())
                            return Fail(token, "a repeat with no members");
                        // Checked before the copies are made, so the list doesn't grow past the
                        // limit first. With at most 65536 members and a count of 64 the product
                        // can't overflow.
                        if (groups.back().size() + members.size() * static_cast<size_t>(count) > kMaxNotes)
                            return Fail(token, "more than " + std::to_string(kMaxNotes) + " notes");
                        for (int r = 0; r < static_cast<int>(count); ++r)
                            groups.back().insert(groups.back().end(), members.begin(), members.end());
                        continue;
                    }
                    Note note;
                    if (!ReadNote(token, nyquist, note))
                        return false;
                    if (groups.back().size() >= kMaxNotes)
                        return Fail(token, "more than " + std::to_string(kMaxNotes) + " notes");
                    groups.back().push_back(note);
                }
                if (!openers.empty())
                    return Fail(openers.back(), "a repeat left open at the line's end");
                // The checks above see one line only; this one also counts the notes of the
                // voice's earlier lines.
                if (notes.size() + groups[0].size() > kMaxNotes)
                    return Fail(tokens[0], "more than " + std::to_string(kMaxNotes) + " notes");
                notes.insert(notes.end(), groups[0].begin(), groups[0].end());
                return true;
            }

            // Reads a name and an optional length in beats, as in "F#3:0.5"; a rest takes a length
            // in the same way, as in "-:2".
            bool ReadNote(const std::string& token, double nyquist, Note& note)
            {
                const size_t colon = token.find(':');
                // Without a colon, find gives npos and substr takes the whole token.
                const std::string name = token.substr(0, colon);
                if (colon != std::string::npos)
                {
                    if (!Number(token.substr(colon + 1), 0.0, 64.0, note.beats))
                        return false;
                    if (note.beats <= 0.0)
                        return Fail(token, "a length of 0");
                }
                // The frequency stays 0, which RenderMusicVoice takes as silence for the note's
                // beats.
                if (name == "-")
                    return true;
                // Counted from C, because an octave's number changes at C and not at A.
                static const int kSemitones[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
                if (name.size() < 2 || name.size() > 3 || name[0] < 'A' || name[0] > 'G')
                    return Fail(token, "not a note (C4, F#3, Bb2) or a rest (-)");
                int semitone = kSemitones[name[0] - 'A'];
                size_t at = 1;
                if (name.size() == 3)
                {
                    if (name[1] != '#' && name[1] != 'b')
                        return Fail(token, "not a note (C4, F#3, Bb2) or a rest (-)");
                    // The result may leave the 0 to 11 range, which the key absorbs: Cb4 gives -1
                    // and so key 59, the same as B3.
                    semitone += name[1] == '#' ? 1 : -1;
                    at = 2;
                }
                if (name[at] < '0' || name[at] > '8')
                    return Fail(token, "not a note (octaves 0 to 8)");
                // C4 is 12 * 5 + 0 = 60 and A4 is 60 + 9 = 69. Twelve keys double the frequency,
                // so A4 is 440 Hz and C4 about 261.6 Hz.
                const int key = 12 * (name[at] - '0' + 1) + semitone; // 69 is A4
                note.frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
                if (note.frequency >= nyquist)
                    return Fail(token, "a note at or above half the sample rate (" + Format(nyquist) + " Hz)");
                return true;
            }

            // Checks what can't be known until all of a voice's lines are read. With no voice yet
            // there is nothing to check, as when the first voice line calls it.
            bool FinishVoice(const Recipe& recipe)
            {
                if (recipe.voices.empty())
                    return true;
                const Voice& voice = recipe.voices.back();
                const int saved = m_Line;
                // Fail reports m_Line, so it is pointed at the voice's own line for these messages
                // and restored afterwards; otherwise they would name the line where the next voice
                // begins.
                m_Line = voice.line;
                bool fine = true;
                if (recipe.tempo > 0.0 && voice.notes.empty())
                    fine = Fail("voice", "a music voice without notes");
                else if (recipe.tempo <= 0.0 && voice.length <= 0.0)
                    fine = Fail("voice", "a sound voice without a length");
                else if (recipe.tempo <= 0.0 && voice.wave != Wave::kNoise && !voice.hasPitch)
                    fine = Fail("voice", "a sound voice without a pitch");
                m_Line = saved;
                return fine;
            }

            std::string& m_Error;
            // Raised before a line is read, so the first line is 1.
            int m_Line = 0;
        };

        /// The noise voices' generator: a 32-bit xorshift, the same numbers on every machine.
        class Noise
        {
        public:
            // An xorshift state of 0 stays 0 for good, so seed 0 is swapped for a fixed other
            // value.
            explicit Noise(uint32_t seed) : m_State(seed != 0 ? seed : 0x9E3779B9u) {}

            double Next()
            {
                // The shifts, their order and the 32-bit wrap fix the sequence; changing one
                // changes the sound of every recipe with noise.
                m_State ^= m_State << 13;
                m_State ^= m_State >> 17;
                m_State ^= m_State << 5;
                // The upper 24 bits divided by 2^23 run from 0 to just under 2, so the result runs
                // from -1 to just under 1.
                return static_cast<double>(m_State >> 8) / 8388608.0 - 1.0;
            }

        private:
            uint32_t m_State;
        };

        /// One voice's oscillator and filter; the phase and the filter run on across notes, so notes join smoothly.
        class Oscillator
        {
        public:
            // Keeps a reference to the voice, which must outlive the oscillator.
            Oscillator(const Voice& voice, int rate) : m_Voice(voice), m_Rate(rate), m_Noise(voice.seed)
            {
                // Drawn in advance, so a noise voice begins with a random value and not with 0.
                m_Held = m_Noise.Next();
                // The share of the remaining distance that the filter covers in one sample. A
                // cutoff of 1000 Hz at a rate of 22050 gives about 0.25.
                if (voice.filter != Filter::kNone)
                    m_Coefficient = 1.0 - std::exp(-kTwoPi * voice.cutoff / rate);
            }

            // Gives the sample at the current phase, then moves the phase on; each call is one
            // sample, so the callers must call it once per sample and in order. The phase counts
            // cycles and is kept from 0 up to but not including 1.
            double Next(double frequency)
            {
                double value = 0.0;
                switch (m_Voice.wave)
                {
                    case Wave::kSine:
                        value = std::sin(kTwoPi * m_Phase);
                        break;
                    case Wave::kSquare:
                        value = m_Phase < 0.5 ? 1.0 : -1.0;
                        break;
                    case Wave::kTriangle:
                        // Rises from -1 at phase 0 through 0 at 0.25 to 1 at 0.5, then falls back.
                        value = 1.0 - 4.0 * std::fabs(m_Phase - 0.5);
                        break;
                    case Wave::kSaw:
                        value = 2.0 * m_Phase - 1.0;
                        break;
                    case Wave::kNoise:
                        value = m_Held;
                        break;
                }
                // A noise voice without a pitch draws a new value every sample; with one, at that rate.
                m_Phase += frequency > 0.0 ? frequency / m_Rate : 1.0;
                // Pitches lie below half the rate, so a step is under 0.5 and wraps once per
                // cycle. A noise voice at 2205 Hz and a rate of 22050 thus holds each value for
                // about ten samples; without a pitch the step of 1 wraps at every call.
                if (m_Phase >= 1.0)
                {
                    m_Phase -= std::floor(m_Phase);
                    if (m_Voice.wave == Wave::kNoise)
                        m_Held = m_Noise.Next();
                }
                if (m_Voice.filter == Filter::kNone)
                    return value;
                // The smoothed value follows the input and is the low-pass output; what it fails
                // to follow is the high-pass output, so a constant input dies away there.
                m_Smoothed += m_Coefficient * (value - m_Smoothed);
                return m_Voice.filter == Filter::kLowPass ? m_Smoothed : value - m_Smoothed;
            }

        private:
            const Voice& m_Voice;
            int m_Rate;
            Noise m_Noise;
            double m_Phase = 0.0;
            double m_Held = 0.0;
            double m_Coefficient = 0.0;
            double m_Smoothed = 0.0;
        };

        // Turns a time into a count of samples, rounded to the nearest: 0.005 s at 22050 is
        // 110.25, so 110. The time must not be negative, as the result is unsigned.
        size_t Samples(double seconds, int rate)
        {
            return static_cast<size_t>(std::llround(seconds * rate));
        }

        /// The envelope's level at sample `i` of a span of `span` samples, released to 0 at the span's end.
        class Envelope
        {
        public:
            // A release longer than the span is cut to it, so m_Span - m_Release can't wrap below
            // 0.
            Envelope(const Voice& voice, int rate, size_t span)
                : m_Attack(Samples(voice.attack, rate)), m_Decay(Samples(voice.decay, rate)),
                  m_Release(std::min(Samples(voice.release, rate), span)), m_Span(span), m_Sustain(voice.sustain)
            {
                // The release falls from the level reached where it begins, not from the sustain
                // level, so there is no jump when it cuts the attack short. With an attack of 1600
                // samples, a span of 1000 and a release of 200, it starts at 800 / 1600 = 0.5.
                m_ReleaseFrom = Held(m_Span - m_Release);
            }

            double Level(size_t i) const
            {
                // Written as a sum because the values are unsigned and a difference could wrap. An
                // index beyond the span isn't allowed for: m_Span - i below would wrap.
                if (i + m_Release < m_Span)
                    return Held(i);
                // The fall reaches 0 at i = m_Span, one past the last sample. The test for a
                // release of 0 avoids dividing by it.
                return m_Release == 0 ? 0.0 : m_ReleaseFrom * static_cast<double>(m_Span - i) / m_Release;
            }

        private:
            /// Attack, decay and sustain, as if the key were held.
            double Held(size_t i) const
            {
                // With an attack of 0 this is never true, so there is no division by 0; the decay
                // below is guarded in the same way.
                if (i < m_Attack)
                    return static_cast<double>(i) / m_Attack;
                // Falls in a straight line from 1 to the sustain level: halfway through the decay
                // to a sustain of 0.25 the level is 1 - 0.75 * 0.5 = 0.625.
                if (i - m_Attack < m_Decay)
                    return 1.0 - (1.0 - m_Sustain) * static_cast<double>(i - m_Attack) / m_Decay;
                return m_Sustain;
            }

            size_t m_Attack;
            size_t m_Decay;
            size_t m_Release;
            size_t m_Span;
            double m_Sustain;
            double m_ReleaseFrom = 0.0;
        };

        // Adds one sound voice to the mix, which Render has already sized for the longest voice.
        void RenderSoundVoice(const Voice& voice, int rate, std::vector<double>& mix)
        {
            const size_t from = Samples(voice.start, rate);
            const size_t span = Samples(voice.length, rate);
            Oscillator oscillator(voice, rate);
            const Envelope envelope(voice, rate, span);
            // The mix's size is rounded from start plus length together, here each is rounded
            // alone, so the voice may come out a sample longer: 1.5 and 1.5 samples round to 2 + 2
            // but their sum to 3. The second test stops it at the end.
            for (size_t i = 0; i < span && from + i < mix.size(); ++i)
            {
                // A straight glide in Hz: from 440 to 880 it is at 660 halfway. A noise voice
                // without a pitch gets 0 here, which Next takes as a new value per sample.
                const double frequency =
                    voice.pitchFrom + (voice.pitchTo - voice.pitchFrom) * static_cast<double>(i) / span;
                mix[from + i] += voice.volume * envelope.Level(i) * oscillator.Next(frequency);
            }
        }

        void RenderMusicVoice(const Voice& voice, int rate, double secondsPerBeat, std::vector<double>& mix)
        {
            // One oscillator serves all the notes, while each note gets an envelope of its own.
            Oscillator oscillator(voice, rate);
            double beat = 0.0;
            for (const Note& note : voice.notes)
            {
                // Each note starts where the beats so far fall, so voices stay in step however the lengths round.
                const size_t from = Samples(beat * secondsPerBeat, rate);
                // The beat moves on before the skip below, so a rest still takes its time. The end
                // computed next is the same expression as the next note's start, so neighbours
                // neither overlap nor leave a gap. At tempo 130 and a rate of 22050, 13 beats end
                // at sample 132300; adding up rounded beats of 10177 would give 132301.
                beat += note.beats;
                const size_t to = std::min(Samples(beat * secondsPerBeat, rate), mix.size());
                // Skips rests and notes too short to cover a sample. The oscillator isn't called,
                // so its phase and filter wait where they were.
                if (note.frequency <= 0.0 || to <= from)
                    continue;
                const Envelope envelope(voice, rate, to - from);
                for (size_t i = from; i < to; ++i)
                    mix[i] += voice.volume * envelope.Level(i - from) * oscillator.Next(note.frequency);
            }
        }

        double VoiceSeconds(const Voice& voice, double secondsPerBeat)
        {
            // A sound has no beat, so Render passes 0 for it.
            if (secondsPerBeat <= 0.0)
                return voice.start + voice.length;
            // Summed in the same order as in RenderMusicVoice, so both arrive at the same end for
            // the voice.
            double beats = 0.0;
            for (const Note& note : voice.notes)
                beats += note.beats;
            return beats * secondsPerBeat;
        }
    } // namespace

    // Reads the recipe, measures its longest voice, mixes the voices and clips the sum. out is
    // written only after the last check, so a failed call leaves it as it was and puts the reason
    // in error.
    bool Render(const std::string& text, Rendered& out, std::string& error, double maxSeconds)
    {
        error.clear();
        Recipe recipe;
        Reader reader(error);
        if (!reader.Read(text, recipe))
            return false;
        // Tempo 120 gives 0.5 s per beat; 0 marks a sound in the rest of this function.
        const double secondsPerBeat = recipe.tempo > 0.0 ? 60.0 / recipe.tempo : 0.0;
        double seconds = 0.0;
        for (const Voice& voice : recipe.voices)
            seconds = std::max(seconds, VoiceSeconds(voice, secondsPerBeat));
        // Checked before the mix is allocated, so an overlong recipe costs no memory.
        if (seconds > maxSeconds)
        {
            error = "line 1, 'voice': the recipe lasts " + std::to_string(seconds) + " s, more than " +
                    std::to_string(maxSeconds) + " s";
            return false;
        }
        std::vector<double> mix(Samples(seconds, recipe.rate), 0.0);
        // A length above 0 can still round to nothing: 0.00001 s at 22050 is 0.22 of a sample.
        // After this check a successful render has at least one sample.
        if (mix.empty())
        {
            error = "line 1, 'voice': the recipe lasts no whole sample";
            return false;
        }
        // The voices are added in the recipe's order. Floating-point sums depend on the order, so
        // changing it could change the rendered bytes.
        for (const Voice& voice : recipe.voices)
        {
            if (secondsPerBeat > 0.0)
                RenderMusicVoice(voice, recipe.rate, secondsPerBeat, mix);
            else
                RenderSoundVoice(voice, recipe.rate, mix);
        }
        out.sampleRate = recipe.rate;
        out.music = secondsPerBeat > 0.0;
        out.samples.resize(mix.size());
        // Clipping comes after all voices are in, so a loud moment is cut only if the sum is too
        // high: 0.8 and 0.8 make 1.6 and become 1, while 0.8 and -0.8 cancel out.
        for (size_t i = 0; i < mix.size(); ++i)
            out.samples[i] = static_cast<float>(std::clamp(mix[i], -1.0, 1.0));
        return true;
    }

    // Looks only at the end of the path, with case counting; whether the file exists or holds a
    // readable recipe is left to Render's caller.
    bool IsRecipePath(const std::string& path)
    {
        auto endsWith = [&](const char* suffix)
        {
            const std::string end(suffix);
            // The size test comes first because the subtraction is unsigned and would wrap for a
            // path shorter than the suffix.
            return path.size() >= end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
        };
        return endsWith(".sound") || endsWith(".music");
    }
} // namespace SoundRecipe

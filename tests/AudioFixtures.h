/*
 * Builds sounds in memory as complete file images, so tests need no sound files. Sine makes
 * interleaved floats, and Wav, Ogg and Mp3 each turn such a buffer into one file; Ogg and Mp3
 * answer an empty vector when the encoder refuses the settings. The tracker writers take no input:
 * each lays out a module byte by byte around the wave from SquareSample. All multi-byte fields go
 * through Put16 and Put32, which write little-endian, except the MOD ones, which are pushed high
 * byte first. Nothing is shared between calls, so the same arguments can be encoded again
 * independently.
 */
#pragma once
// Test helper: synthesised sounds in every format the audio kit reads. A sine of known frequency and length is
// written as WAV (8, 16, 24, 32-bit PCM, float), encoded as Ogg Vorbis (libvorbisenc) and MP3 (LAME), and a
// one-pattern tracker module plays a looped square-wave sample for a known number of rows.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <lame/lame.h>
#include <vorbis/vorbisenc.h>

namespace AudioFixtures
{
    /// Interleaved samples of a sine, the same on every channel.
    inline std::vector<float> Sine(uint32_t frames, int channels, int rate, float frequency, float amplitude = 0.5f)
    {
        // Widening to size_t before the multiplication keeps a long multi-channel sound from
        // overflowing 32 bits.
        std::vector<float> samples(static_cast<size_t>(frames) * channels);
        // Frame i, channel c sits at i * channels + c: in stereo, frame 3 fills samples 6 and 7.
        // The phase is computed from i each time, so no rounding error adds up from frame to
        // frame.
        for (uint32_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c)
                samples[static_cast<size_t>(i) * channels + c] =
                    amplitude * std::sin(2.0f * 3.14159265358979f * frequency * static_cast<float>(i) / rate);
        return samples;
    }

    // Appends the low 16 bits, low byte first, and drops the rest: 0x1320 becomes 20 13.
    inline void Put16(std::vector<uint8_t>& out, uint32_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    inline void Put32(std::vector<uint8_t>& out, uint32_t v)
    {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    }
    // Appends exactly size bytes: shorter text is filled up with zeros and longer text is cut.
    // Text that fills the field gets no terminator, which is what four-letter tags such as "RIFF"
    // need.
    inline void PutText(std::vector<uint8_t>& out, const char* text, size_t size)
    {
        const size_t n = std::strlen(text);
        for (size_t i = 0; i < size; ++i)
            out.push_back(i < n ? static_cast<uint8_t>(text[i]) : 0);
    }

    /// bits 8, 16, 24, 32 (PCM) or -32 (float).
    inline std::vector<uint8_t> Wav(const std::vector<float>& samples, int channels, int rate, int bits)
    {
        // The sign of bits only selects float, so the sample size comes from its absolute value:
        // -32 gives 4 bytes.
        const int bytes = std::abs(bits) / 8;
        std::vector<uint8_t> data;
        for (float s : samples)
        {
            // Clamping first keeps every scaled value inside its integer range. A NaN comes out as
            // 1.0, because fmin returns its other operand.
            const double v = std::fmax(-1.0, std::fmin(1.0, static_cast<double>(s)));
            // 8-bit WAV is unsigned with silence at 128, while the wider formats are signed. A
            // sample of 0.5 becomes lround(63.5) + 128 = 192, and the full range is 1 to 255.
            if (bits == 8)
                data.push_back(static_cast<uint8_t>(std::lround(v * 127.0) + 128));
            else if (bits == 16)
                Put16(data, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767.0))));
            else if (bits == 24)
            {
                // Three bytes are taken from the low end of the two's complement value, so the
                // sign survives: -0.5 gives -4194304, stored as 00 00 C0.
                const int32_t x = static_cast<int32_t>(std::lround(v * 8388607.0));
                data.push_back(static_cast<uint8_t>(x));
                data.push_back(static_cast<uint8_t>(x >> 8));
                data.push_back(static_cast<uint8_t>(x >> 16));
            }
            else if (bits == 32)
                Put32(data, static_cast<uint32_t>(static_cast<int32_t>(std::llround(v * 2147483647.0))));
            else
            {
                float f = static_cast<float>(v);
                uint32_t u;
                // Copies the bit pattern of the float; a cast would convert its value to an
                // integer instead.
                std::memcpy(&u, &f, 4);
                Put32(data, u);
            }
        }
        std::vector<uint8_t> out;
        PutText(out, "RIFF", 4);
        // The RIFF size counts everything after this field: 4 bytes of "WAVE", 24 of the format
        // chunk, 8 of the data chunk's header, then the samples. That makes 36 plus the data,
        // which is why the samples are built first.
        Put32(out, static_cast<uint32_t>(36 + data.size()));
        PutText(out, "WAVE", 4);
        PutText(out, "fmt ", 4);
        Put32(out, 16);
        // Format tag 3 is IEEE float and 1 is integer PCM.
        Put16(out, bits < 0 ? 3 : 1);
        Put16(out, static_cast<uint16_t>(channels));
        Put32(out, static_cast<uint32_t>(rate));
        // Bytes per second, then bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
        Put32(out, static_cast<uint32_t>(rate * channels * bytes));
        Put16(out, static_cast<uint16_t>(channels * bytes));
        Put16(out, static_cast<uint16_t>(std::abs(bits)));
        PutText(out, "data", 4);
        Put32(out, static_cast<uint32_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

    // Encodes at variable bitrate, quality 0.6, in the order libvorbis asks for: three header
    // packets, then blocks of samples, then an end mark that drains the encoder. Samples that do
    // not fill a last whole frame are left out.
    inline std::vector<uint8_t> Ogg(const std::vector<float>& samples, int channels, int rate)
    {
        std::vector<uint8_t> out;
        vorbis_info info;
        vorbis_info_init(&info);
        if (vorbis_encode_init_vbr(&info, channels, rate, 0.6f) != 0)
            return out;
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        vorbis_dsp_state dsp;
        vorbis_block block;
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_state stream;
        // The serial number is fixed at 1, since the file holds a single logical stream.
        ogg_stream_init(&stream, 1);
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        ogg_page page;
        auto writePage = [&]()
        {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        };
        // Flushing, rather than waiting for full pages, ends the header pages here, because Vorbis
        // audio must begin on a fresh page.
        while (ogg_stream_flush(&stream, &page) != 0)
            writePage();
        const size_t frames = samples.size() / channels;
        size_t done = 0;
        bool eos = false;
        while (!eos)
        {
            // done never passes frames, so the subtraction cannot wrap. 2500 frames go in as 1024,
            // 1024 and 452, and the next pass gets 0.
            const size_t n = std::min<size_t>(1024, frames - done);
            if (n == 0)
            {
                // Writing zero frames tells the encoder that the input is over. Without it no
                // packet would carry the end-of-stream mark and the outer loop would not finish.
                vorbis_analysis_wrote(&dsp, 0);
            }
            else
            {
                // libvorbis lends one array per channel, so the interleaved samples are split
                // apart here.
                float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
                for (size_t i = 0; i < n; ++i)
                    for (int c = 0; c < channels; ++c)
                        buffer[c][i] = samples[(done + i) * channels + c];
                vorbis_analysis_wrote(&dsp, static_cast<int>(n));
                done += n;
            }
            // One write may complete no block or several, so the blocks are drained until none is
            // ready. Each passes through the bitrate manager, which hands out the finished
            // packets.
            while (vorbis_analysis_blockout(&dsp, &block) == 1)
            {
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet))
                {
                    ogg_stream_packetin(&stream, &packet);
                    // A page comes out once enough data has gathered; the last packet's end mark
                    // forces out the remainder and sets the flag that stops the outer loop.
                    while (ogg_stream_pageout(&stream, &page) != 0)
                    {
                        writePage();
                        if (ogg_page_eos(&page))
                            eos = true;
                    }
                }
            }
        }
        // Torn down in reverse order of set-up: the block refers to the dsp state, which refers to
        // info, so info goes last.
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        return out;
    }

    /// MP3 with a LAME info frame, so a gapless decoder gives back exactly the frames encoded.
    inline std::vector<uint8_t> Mp3(const std::vector<float>& samples, int channels, int rate)
    {
        std::vector<uint8_t> out;
        lame_global_flags* lame = lame_init();
        lame_set_num_channels(lame, channels);
        lame_set_in_samplerate(lame, rate);
        lame_set_out_samplerate(lame, rate);
        lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
        lame_set_brate(lame, 192);
        lame_set_bWriteVbrTag(lame, 1);
        lame_set_quality(lame, 5);
        if (lame_init_params(lame) < 0)
        {
            lame_close(lame);
            return out;
        }
        // Counted in frames, not samples, as LAME expects the length per channel.
        const int frames = static_cast<int>(samples.size() / channels);
        std::vector<float> left(frames), right(frames);
        for (int i = 0; i < frames; ++i)
        {
            left[i] = samples[static_cast<size_t>(i) * channels];
            // The right side takes the frame's last channel: sample 1 in stereo, and sample 0
            // again in mono, so both arrays are filled either way.
            right[i] = samples[static_cast<size_t>(i) * channels + (channels - 1)];
        }
        // LAME's worst-case output size: 1.25 bytes a frame plus 7200. For 44100 frames that is
        // 62325 bytes. The flush below reuses the buffer and needs the 7200 even for a very short
        // sound.
        std::vector<unsigned char> buffer(static_cast<size_t>(1.25 * frames + 7200));
        int n = lame_encode_buffer_ieee_float(lame, left.data(), right.data(), frames, buffer.data(),
                                              static_cast<int>(buffer.size()));
        // A negative count is an error code, so max keeps it from moving the end of the range
        // before its beginning; such a call adds nothing.
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(n, 0));
        n = lame_encode_flush(lame, buffer.data(), static_cast<int>(buffer.size()));
        out.insert(out.end(), buffer.begin(), buffer.begin() + std::max(n, 0));
        // The info frame (with the delay and padding) goes over the first frame, which LAME kept free for it.
        std::vector<unsigned char> tag(4096);
        // Asked for after the flush, when the final frame count and padding are known, and before
        // lame_close frees the state.
        const size_t tagSize = lame_get_lametag_frame(lame, tag.data(), tag.size());
        if (tagSize > 0 && tagSize <= out.size())
            std::memcpy(out.data(), tag.data(), tagSize);
        lame_close(lame);
        return out;
    }

    // [SECTION] Tracker modules
    // Each plays one looped 8-bit square-wave sample on channel 1 from row 0 of one 64-row pattern, at speed 6
    // and tempo 125: 64 rows x 6 ticks x 882 frames at 44100 Hz.

    constexpr uint32_t kModuleFrames = 64 * 6 * 882;

    // One cycle in 64 signed samples, half at 100 and half at -100, so looping the whole sample
    // gives a steady tone. Played at 8363 samples a second it sounds at 8363 / 64, about 131 Hz.
    inline std::vector<int8_t> SquareSample()
    {
        std::vector<int8_t> sample(64);
        for (size_t i = 0; i < sample.size(); ++i)
            sample[i] = i < 32 ? 100 : -100;
        return sample;
    }

    // A four-channel MOD without an offset table: a reader finds each part by adding up fixed
    // sizes, so no field may change width. Title 20, 31 sample headers of 30, two bytes and 128
    // orders put the tag at 1080, the pattern at 1084 and the sample at 2108.
    inline std::vector<uint8_t> Mod()
    {
        std::vector<uint8_t> out;
        PutText(out, "fixture", 20);
        const std::vector<int8_t> sample = SquareSample();
        for (int s = 0; s < 31; ++s)
        {
            PutText(out, s == 0 ? "square" : "", 22);
            // Lengths are in 16-bit words, so the 64-byte sample is stored as 32. The other 30
            // slots have length 0 and carry no data at the end.
            const uint16_t words = s == 0 ? static_cast<uint16_t>(sample.size() / 2) : 0;
            out.push_back(static_cast<uint8_t>(words >> 8)); // big-endian length in words
            out.push_back(static_cast<uint8_t>(words));
            out.push_back(0);               // finetune
            out.push_back(s == 0 ? 64 : 0); // volume
            out.push_back(0);               // loop start (words)
            out.push_back(0);
            out.push_back(static_cast<uint8_t>(words >> 8)); // loop length (words)
            out.push_back(static_cast<uint8_t>(s == 0 ? words : 1));
        }
        out.push_back(1);   // song length
        out.push_back(127); // restart
        // The order table has 128 entries whatever the song length; all zero means pattern 0.
        for (int i = 0; i < 128; ++i)
            out.push_back(0);
        PutText(out, "M.K.", 4);
        for (int row = 0; row < 64; ++row)
            for (int channel = 0; channel < 4; ++channel)
            {
                if (row == 0 && channel == 0)
                {
                    // The period sets the pitch, and its top four bits share a byte with the
                    // sample number's high half. 428 is 0x1AC, stored as 01 AC.
                    const uint16_t period = 428;                      // C-2
                    out.push_back(static_cast<uint8_t>(period >> 8)); // sample high nibble 0
                    out.push_back(static_cast<uint8_t>(period));
                    out.push_back(0x10); // sample 1, no effect
                    out.push_back(0);
                }
                else
                {
                    for (int b = 0; b < 4; ++b)
                        out.push_back(0);
                }
            }
        for (int8_t v : sample)
            out.push_back(static_cast<uint8_t>(v));
        return out;
    }

    // Zero-fills up to an absolute offset and does nothing if out is already that long. A part
    // that outgrows its place therefore shifts all that follows, and the offsets written in the
    // headers no longer match.
    inline void PadTo(std::vector<uint8_t>& out, size_t size)
    {
        while (out.size() < size)
            out.push_back(0);
    }

    // The header is 96 bytes, followed by orders at 96 and pointers at 98 and 100. The instrument
    // sits at 112, the pattern at 192 and the sample at 272; these offsets are repeated in the
    // pointers and the PadTo calls, so change them together.
    inline std::vector<uint8_t> S3m()
    {
        // Header, orders, one instrument and one pattern, each placed on a 16-byte paragraph.
        std::vector<uint8_t> out;
        PutText(out, "fixture", 28);
        out.push_back(0x1A);
        out.push_back(16); // a module
        Put16(out, 0);
        Put16(out, 2);      // orders
        Put16(out, 1);      // instruments
        Put16(out, 1);      // patterns
        Put16(out, 0);      // flags
        Put16(out, 0x1320); // made with
        Put16(out, 2);      // unsigned samples
        PutText(out, "SCRM", 4);
        out.push_back(64);   // global volume
        out.push_back(6);    // speed
        out.push_back(125);  // tempo
        out.push_back(0xB0); // stereo, master volume 48
        out.push_back(0);
        out.push_back(0); // no pan table
        PadTo(out, 62);
        Put16(out, 0);
        // One setting byte per channel: 0 puts channel 0 on the left, and 255 marks the others
        // unused.
        for (int channel = 0; channel < 32; ++channel)
            out.push_back(channel == 0 ? 0 : 255);
        out.push_back(0);     // order 0: pattern 0
        out.push_back(255);   // end of song
        // Pointers count 16-byte paragraphs, so each target must be a multiple of 16: 112 is
        // stored as 7, 192 as 12 and the sample's 272 as 17.
        Put16(out, 112 / 16); // instrument paragraph
        Put16(out, 192 / 16); // pattern paragraph
        PadTo(out, 112);

        const std::vector<int8_t> sample = SquareSample();
        out.push_back(1); // a sample
        PutText(out, "square.raw", 12);
        out.push_back(0); // sample data paragraph, high byte
        Put16(out, 272 / 16);
        Put32(out, static_cast<uint32_t>(sample.size()));
        Put32(out, 0);
        Put32(out, static_cast<uint32_t>(sample.size()));
        out.push_back(64); // volume
        out.push_back(0);
        out.push_back(0); // not packed
        out.push_back(1); // looped
        Put32(out, 8363);
        PadTo(out, 112 + 48);
        PutText(out, "square", 28);
        PutText(out, "SCRS", 4);
        PadTo(out, 192);

        // 0x20 says that note and instrument follow for channel 0, 0x40 is octave 4, note C, and
        // the zero ends the row. Each remaining row is just that closing zero.
        std::vector<uint8_t> pattern = {0x20, 0x40, 0x01, 0x00}; // channel 0: C-4, instrument 1
        for (int row = 1; row < 64; ++row)
            pattern.push_back(0);
        // The stored length includes its own two bytes: 4 + 63 + 2 = 69. The pattern thus ends at
        // 261, short of the sample at 272.
        Put16(out, static_cast<uint32_t>(pattern.size() + 2));
        out.insert(out.end(), pattern.begin(), pattern.end());
        PadTo(out, 272);
        // The header declares unsigned samples, so silence moves to 128: 100 is stored as 228 and
        // -100 as 28.
        for (int8_t v : sample)
            out.push_back(static_cast<uint8_t>(v + 128));
        return out;
    }

    // XM has no pointers: each block states its own size and the next follows directly, so a wrong
    // size misplaces everything after it.
    inline std::vector<uint8_t> Xm()
    {
        std::vector<uint8_t> out;
        PutText(out, "Extended Module: ", 17);
        PutText(out, "fixture", 20);
        out.push_back(0x1A);
        PutText(out, "fixture writer", 20);
        Put16(out, 0x0104);
        Put32(out, 276);      // header size, counted from here
        Put16(out, 1);        // song length
        Put16(out, 0);        // restart
        Put16(out, 2);        // channels
        Put16(out, 1);        // patterns
        Put16(out, 1);        // instruments
        Put16(out, 1);        // linear frequencies
        Put16(out, 6);        // speed
        Put16(out, 125);      // tempo
        PadTo(out, 60 + 276); // order table: pattern 0 first

        // A set top bit marks a packed cell whose low bits list the fields present: 0x83 means
        // note and instrument. 0x80 alone is an empty cell, and every row needs one cell for each
        // of the two channels.
        std::vector<uint8_t> pattern = {0x83, 49, 1, 0x80}; // channel 0: C-4, instrument 1; channel 1 empty
        for (int row = 1; row < 64; ++row)
        {
            pattern.push_back(0x80);
            pattern.push_back(0x80);
        }
        // Pattern header: its own length of 9, packing type 0, 64 rows, and the packed size, here
        // 4 + 63 * 2 = 130.
        Put32(out, 9);
        out.push_back(0);
        Put16(out, 64);
        Put16(out, static_cast<uint32_t>(pattern.size()));
        out.insert(out.end(), pattern.begin(), pattern.end());

        const size_t instrument = out.size();
        Put32(out, 263);
        PutText(out, "square", 22);
        out.push_back(0);
        Put16(out, 1);  // samples
        Put32(out, 40); // sample header size
        // The stated size of 263 counts from the instrument's first byte. The zeros filled in
        // include the note table, which maps every note to sample 0.
        PadTo(out, instrument + 263);
        const std::vector<int8_t> sample = SquareSample();
        Put32(out, static_cast<uint32_t>(sample.size()));
        Put32(out, 0);
        Put32(out, static_cast<uint32_t>(sample.size()));
        out.push_back(64);  // volume
        out.push_back(0);   // finetune
        out.push_back(1);   // forward loop, 8-bit
        out.push_back(128); // centre
        out.push_back(0);   // relative note
        out.push_back(0);
        PutText(out, "square", 22);
        int8_t previous = 0;
        // Each byte is the difference from the previous sample, wrapped to 8 bits. The drop from
        // 100 to -100 is -200, stored as 56; a reader adding 100 + 56 in 8 bits is back at -100.
        for (int8_t v : sample) // delta-coded
        {
            out.push_back(static_cast<uint8_t>(static_cast<int8_t>(v - previous)));
            previous = v;
        }
        return out;
    }

    inline std::vector<uint8_t> It()
    {
        // Sample mode (no instruments): header and tables, one sample header, one pattern, the sample data.
        constexpr uint32_t kSampleHeader = 208;
        // The sample header takes 80 bytes, so the pattern follows at 208 + 80 = 288.
        constexpr uint32_t kPattern = 288;
        // The pattern takes 8 bytes of header and 68 of data, ending at 364; the sample starts at
        // the next multiple of 16.
        constexpr uint32_t kSampleData = 368;
        std::vector<uint8_t> out;
        PutText(out, "IMPM", 4);
        PutText(out, "fixture", 26);
        Put16(out, 0x1004);
        Put16(out, 2); // orders
        Put16(out, 0); // instruments
        Put16(out, 1); // samples
        Put16(out, 1); // patterns
        Put16(out, 0x0214);
        Put16(out, 0x0200);
        Put16(out, 1); // stereo
        Put16(out, 0);
        out.push_back(128); // global volume
        out.push_back(48);  // mixing volume
        out.push_back(6);   // speed
        out.push_back(125); // tempo
        out.push_back(128); // separation
        out.push_back(0);
        Put16(out, 0);
        Put32(out, 0);
        Put32(out, 0);
        for (int channel = 0; channel < 64; ++channel)
            out.push_back(32); // centre
        for (int channel = 0; channel < 64; ++channel)
            out.push_back(64);
        // Play pattern 0, then the end mark. Tables follow without a gap: two orders, one sample
        // offset, one pattern offset.
        out.push_back(0);
        out.push_back(255);
        Put32(out, kSampleHeader);
        Put32(out, kPattern);
        PadTo(out, kSampleHeader);

        const std::vector<int8_t> sample = SquareSample();
        PutText(out, "IMPS", 4);
        PutText(out, "square.raw", 12);
        out.push_back(0);
        out.push_back(64);   // global volume
        out.push_back(0x11); // present, looped, 8-bit
        out.push_back(64);   // volume
        PutText(out, "square", 26);
        out.push_back(1); // signed
        out.push_back(0);
        Put32(out, static_cast<uint32_t>(sample.size()));
        Put32(out, 0);
        Put32(out, static_cast<uint32_t>(sample.size()));
        Put32(out, 8363);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, kSampleData);
        Put32(out, 0);
        PadTo(out, kPattern);

        // 0x81 is channel 1 with a mask byte following, and mask 0x03 announces note and
        // instrument. The last zero ends the row, as does the single zero of each later row.
        std::vector<uint8_t> pattern = {0x81, 0x03, 60, 1, 0}; // channel 1: C-5, sample 1
        for (int row = 1; row < 64; ++row)
            pattern.push_back(0);
        // Unlike in S3M, this length leaves out the 8-byte header: 5 + 63 = 68.
        Put16(out, static_cast<uint32_t>(pattern.size()));
        Put16(out, 64);
        Put32(out, 0);
        out.insert(out.end(), pattern.begin(), pattern.end());
        PadTo(out, kSampleData);
        for (int8_t v : sample)
            out.push_back(static_cast<uint8_t>(v));
        return out;
    }
} // namespace AudioFixtures

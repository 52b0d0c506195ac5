// Writing rendered recipes: sounds as 16-bit PCM WAV, music as Ogg Vorbis through libvorbisenc. Both write the
// same bytes for the same samples: the WAV's are rounded in integers, and the Ogg stream has a fixed serial.

#include "Tools/ContentBuilder/SoundRecipe.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace SoundRecipe
{
    namespace
    {
        // Appends the low 16 bits, low byte first as WAV fields are stored: 0x1234 goes out as 34
        // 12.
        void Put16(std::vector<uint8_t>& out, uint32_t value)
        {
            out.push_back(static_cast<uint8_t>(value));
            out.push_back(static_cast<uint8_t>(value >> 8));
        }

        void Put32(std::vector<uint8_t>& out, uint32_t value)
        {
            Put16(out, value & 0xFFFFu);
            Put16(out, value >> 16);
        }

        // Copies exactly four characters and no terminator, so a tag must be at least four long;
        // "fmt " keeps its trailing space for that.
        void PutTag(std::vector<uint8_t>& out, const char* tag)
        {
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<uint8_t>(tag[i]));
        }

        /// The quality the tracks are encoded at (libvorbis's -0.1 to 1 scale): small files, clean enough for tones.
        constexpr float kVorbisQuality = 0.3f;
        /// Frames handed to the encoder at a time.
        constexpr size_t kEncodeBlock = 1024;
    } // namespace

    std::vector<uint8_t> EncodeWav(const Rendered& rendered)
    {
        // Two bytes per mono sample. The longest default recipe, 120 s at 48000 Hz, gives
        // 11,520,000, well within 32 bits.
        const uint32_t dataBytes = static_cast<uint32_t>(rendered.samples.size() * 2);
        std::vector<uint8_t> out;
        out.reserve(44 + dataBytes);
        PutTag(out, "RIFF");
        // The RIFF size leaves out the tag and the size field itself: the 44 header bytes less 8,
        // plus the data.
        Put32(out, 36 + dataBytes);
        PutTag(out, "WAVE");
        PutTag(out, "fmt ");
        // The length of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 bytes.
        Put32(out, 16);
        Put16(out, 1); // integer PCM
        Put16(out, 1); // mono
        Put32(out, static_cast<uint32_t>(rendered.sampleRate));
        // Bytes per second, then bytes per frame and bits per sample; these must change together
        // if the sample format does.
        Put32(out, static_cast<uint32_t>(rendered.sampleRate * 2));
        Put16(out, 2);
        Put16(out, 16);
        PutTag(out, "data");
        Put32(out, dataBytes);
        for (const float sample : rendered.samples)
        {
            // Clamping comes before scaling so that a loud mix saturates instead of wrapping in
            // the 16-bit cast. -1 becomes -32767, and 0.5 gives 16383.5, which rounds away from
            // zero to 16384.
            const long value = std::lround(std::clamp(static_cast<double>(sample), -1.0, 1.0) * 32767.0);
            Put16(out, static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(value))));
        }
        return out;
    }

    // Feeds the samples through analysis block by block, collects packets into Ogg pages and
    // appends each page to the result.
    std::vector<uint8_t> EncodeVorbis(const Rendered& rendered)
    {
        std::vector<uint8_t> out;
        vorbis_info info;
        vorbis_info_init(&info);
        // On refusal only `info` has been set up, so it alone is cleared, and the empty result
        // reports the failure.
        if (vorbis_encode_init_vbr(&info, 1, rendered.sampleRate, kVorbisQuality) != 0)
        {
            vorbis_info_clear(&info);
            return out;
        }
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        vorbis_dsp_state dsp;
        vorbis_block block;
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        ogg_stream_state stream;
        ogg_stream_init(&stream, 1);

        ogg_page page;
        // A page points into memory the stream owns, so its bytes are copied out before the next
        // call on the stream.
        auto writePage = [&]()
        {
            out.insert(out.end(), page.header, page.header + page.header_len);
            out.insert(out.end(), page.body, page.body + page.body_len);
        };
        ogg_packet header, headerComment, headerCode;
        vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
        ogg_stream_packetin(&stream, &header);
        ogg_stream_packetin(&stream, &headerComment);
        ogg_stream_packetin(&stream, &headerCode);
        // Flushing forces out even a part-filled page, so the audio packets begin on a new page,
        // as Vorbis in Ogg requires.
        while (ogg_stream_flush(&stream, &page) != 0)
            writePage();

        const size_t frames = rendered.samples.size();
        size_t done = 0;
        bool ended = false;
        // Runs until the last page is written, not until the samples run out, since the encoder
        // still holds audio then.
        while (!ended)
        {
            // 2500 frames go in as 1024, 1024 and 452; the next count of 0 signals the end. An
            // empty clip signals it at once.
            const size_t count = std::min(kEncodeBlock, frames - done);
            if (count == 0)
                vorbis_analysis_wrote(&dsp, 0); // the end of the stream
            else
            {
                float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
                std::copy(rendered.samples.begin() + static_cast<std::ptrdiff_t>(done),
                          rendered.samples.begin() + static_cast<std::ptrdiff_t>(done + count), buffer[0]);
                vorbis_analysis_wrote(&dsp, static_cast<int>(count));
                done += count;
            }
            while (vorbis_analysis_blockout(&dsp, &block) == 1)
            {
                // No packet is taken here: the block passes through the bitrate manager, which
                // hands packets out below.
                vorbis_analysis(&block, nullptr);
                vorbis_bitrate_addblock(&block);
                ogg_packet packet;
                while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
                {
                    ogg_stream_packetin(&stream, &packet);
                    // Yields a page only once enough data has gathered or the stream has ended, so
                    // many packets write nothing yet.
                    while (ogg_stream_pageout(&stream, &page) != 0)
                    {
                        writePage();
                        ended = ended || ogg_page_eos(&page) != 0;
                    }
                }
            }
        }
        // Torn down in reverse order of setup; `info` goes last because the encoder state refers
        // to it.
        ogg_stream_clear(&stream);
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        return out;
    }
} // namespace SoundRecipe

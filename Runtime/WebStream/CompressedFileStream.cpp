#include "Runtime/WebStream/CompressedFileStream.h"

#include "Runtime/WebStream/BigEndianReader.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
    // The decoder's dictionary and state must fit in this; a header asking for more is refused as bad properties.
    constexpr uint64_t kDecoderMemoryLimit = uint64_t(2) << 30;
    // The smallest dictionary the decoder works with.
    constexpr uint32_t kMinimumDictionary = 4096;

    uint32_t ReadLittleEndian32(const uint8_t* bytes)
    {
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    }

} // namespace

bool IsValidBundleFileName(const char* name, size_t length)
{
    if (length == 0)
        return false;
    const std::string_view text(name, length);
    if (text.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos)
        return false;
    if (text.find("..") != std::string_view::npos)
        return false;
    return text != "." && text != "__info" && text != "__lock";
}

struct CompressedFileStream::Decoder
{
    lzma_stream stream = LZMA_STREAM_INIT;
    std::unique_ptr<uint8_t[]> output;

    ~Decoder() { lzma_end(&stream); }
};

CompressedFileStream::CompressedFileStream() = default;

CompressedFileStream::~CompressedFileStream() = default;

void CompressedFileStream::SetError(const char* text)
{
    const char* expected = nullptr;
    m_Error.compare_exchange_strong(expected, text, std::memory_order_acq_rel);
}

void CompressedFileStream::Feed(const uint8_t* bytes, size_t count)
{
    if (GetError() != nullptr || m_StreamEnded)
        return;
    if (!IsHeaderRead())
    {
        const size_t taken = std::min(count, kLzmaHeaderSize - m_PendingHeaderSize);
        std::memcpy(m_PendingHeader + m_PendingHeaderSize, bytes, taken);
        m_PendingHeaderSize += taken;
        bytes += taken;
        count -= taken;
        if (m_PendingHeaderSize < kLzmaHeaderSize)
            return;
        ReadLzmaHeader(m_PendingHeader);
        if (GetError() != nullptr)
            return;
    }
    Decompress(bytes, count);
}

void CompressedFileStream::ReadLzmaHeader(const uint8_t* bytes)
{
    // Only the low half of the size counts. The decoder itself is told no size: decoding stops where the size
    // says, and a stream whose end marker comes first simply ends short.
    const uint32_t total = ReadLittleEndian32(bytes + 5);
    if (const char* refusal = CheckTotal(total))
    {
        SetError(refusal);
        return;
    }

    lzma_filter filters[2] = {};
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[1].id = LZMA_VLI_UNKNOWN;
    if (lzma_properties_decode(&filters[0], nullptr, bytes, 5) != LZMA_OK)
    {
        SetError(CompressedFileStreamErrors::kDecodeProperties);
        return;
    }
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // A dictionary never needs to reach further back than the data is long, and the decoder sets all of it aside
    // at once: a tiny body must not claim gigabytes.
    options->dict_size = std::max(kMinimumDictionary, std::min(options->dict_size, total));

    auto decoder = std::make_unique<Decoder>();
    const bool started = lzma_raw_decoder_memusage(filters) <= kDecoderMemoryLimit &&
                         lzma_raw_decoder(&decoder->stream, filters) == LZMA_OK;
    std::free(options);
    if (!started)
    {
        SetError(CompressedFileStreamErrors::kDecodeProperties);
        return;
    }
    decoder->output.reset(new (std::nothrow) uint8_t[kOutputBufferSize]);
    if (!decoder->output)
    {
        SetError(CompressedFileStreamErrors::kOutOfMemory);
        return;
    }

    m_Decoder = std::move(decoder);
    m_Total.store(total, std::memory_order_release);
    m_HeaderRead.store(true, std::memory_order_release);
}

void CompressedFileStream::Decompress(const uint8_t* bytes, size_t count)
{
    // Every call of the loop below ends only once the decoder stops making progress, so without new input there
    // is nothing to do (and a second call without progress would count as a decoder error).
    if (!m_Decoder || count == 0)
        return;
    lzma_stream& stream = m_Decoder->stream;
    size_t consumed = 0;
    while (consumed < count || GetProduced() < GetTotal())
    {
        const uint64_t produced = GetProduced();
        const uint64_t remaining = GetTotal() - produced;
        const size_t room = size_t(std::min<uint64_t>(kOutputBufferSize, remaining));

        stream.next_in = bytes + consumed;
        stream.avail_in = count - consumed;
        stream.next_out = m_Decoder->output.get();
        stream.avail_out = room;
        const lzma_ret result = lzma_code(&stream, LZMA_RUN);
        const size_t used = (count - consumed) - stream.avail_in;
        const size_t made = room - stream.avail_out;
        consumed += used;

        if (made > 0)
        {
            WriteDecompressed(m_Decoder->output.get(), made);
            if (GetError() != nullptr)
                return;
            m_Produced.store(produced + made, std::memory_order_release);
        }
        // Reaching the announced size ends decoding, whatever follows; a decoder that stopped short is refused.
        if (produced + made == GetTotal())
        {
            m_StreamEnded = true;
            return;
        }
        if (result == LZMA_STREAM_END)
        {
            m_StreamEnded = true;
            return;
        }
        if (result != LZMA_OK)
        {
            SetError(CompressedFileStreamErrors::kDecompressionFailure);
            return;
        }
        if (used == 0 && made == 0)
            return;
    }
}

void CompressedFileStream::Complete()
{
    ReleaseDecompressionState();
}

void CompressedFileStream::ReleaseDecompressionState()
{
    m_Decoder.reset();
}

bool CompressedFileStream::ParseDirectory(const uint8_t* data, size_t length)
{
    m_Directory.clear();
    BigEndianReader reader(data, data + length);
    uint32_t count = 0;
    bool valid = reader.ReadU32(count);
    const uint64_t total = GetTotal();
    for (uint32_t i = 0; valid && i < count; ++i)
    {
        std::string name;
        uint32_t offset = 0;
        uint32_t size = 0;
        valid = reader.ReadCString(name) && reader.ReadU32(offset) && reader.ReadU32(size);
        if (!valid)
            break;
        const uint64_t end = uint64_t(offset) + size;
        if (!IsValidBundleFileName(name) || end > total)
        {
            valid = false;
            break;
        }
        AddFile(name, offset, end);
    }
    if (!valid)
    {
        m_Directory.clear();
        SetError(CompressedFileStreamErrors::kReadDirectory);
    }
    return valid;
}

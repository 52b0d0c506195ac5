#pragma once
// Test helper: writes streamed bundles ("FenraWeb" header, LZMA body, directory and files) for the reader's tests,
// its fuzzers' seeds and its benchmark. The LZMA body comes from liblzma's encoder; its 8-byte size field is set
// to the decoded size (or any size a test wants to announce).

#include <lzma.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace StreamedBundleWriter
{
    struct File
    {
        std::string name;
        std::string bytes;
    };

    struct Level
    {
        uint32_t compressedEnd;
        uint32_t decompressedEnd;
    };

    struct Header
    {
        uint32_t formatVersion = 2;
        std::string text1 = "fenra";
        std::string text2 = "3.4.0f5";
        uint32_t field32 = 0;
        uint32_t levelsNeeded = 1;
        std::vector<Level> levels;
        uint32_t extraField = 0;
        /// Bytes between the header's last field and the body.
        uint32_t padding = 0;
        /// When set, written as the header size in place of the true one.
        int64_t headerSizeOverride = -1;
        /// When set, written as the level count in place of levels.size().
        int64_t levelCountOverride = -1;
    };

    inline void PutU32(std::string& out, uint32_t value)
    {
        out.push_back(char(value >> 24));
        out.push_back(char(value >> 16));
        out.push_back(char(value >> 8));
        out.push_back(char(value));
    }

    inline void PutCString(std::string& out, const std::string& text)
    {
        out += text;
        out.push_back('\0');
    }

    /// One directory entry as stored, for directories a test lays out by hand.
    inline std::string DirectoryEntry(const std::string& name, uint32_t offset, uint32_t size)
    {
        std::string out;
        PutCString(out, name);
        PutU32(out, offset);
        PutU32(out, size);
        return out;
    }

    inline std::string U32(uint32_t value)
    {
        std::string out;
        PutU32(out, value);
        return out;
    }

    /// The directory bytes alone, for files laid out one after the other right behind it.
    inline std::string Directory(const std::vector<File>& files)
    {
        uint64_t directorySize = 4;
        for (const File& file : files)
            directorySize += file.name.size() + 1 + 8;
        std::string out;
        PutU32(out, uint32_t(files.size()));
        uint64_t offset = directorySize;
        for (const File& file : files)
        {
            PutCString(out, file.name);
            PutU32(out, uint32_t(offset));
            PutU32(out, uint32_t(file.bytes.size()));
            offset += file.bytes.size();
        }
        return out;
    }

    /// Decoded body: the directory, then every file's bytes in order.
    inline std::string DecodedBody(const std::vector<File>& files)
    {
        std::string out = Directory(files);
        for (const File& file : files)
            out += file.bytes;
        return out;
    }

    /// The LZMA body (13-byte header and coded data) of data, announcing announcedSize (the true size when -1).
    inline std::string Compress(const std::string& data, int64_t announcedSize = -1, uint32_t preset = 6)
    {
        lzma_options_lzma options;
        if (lzma_lzma_preset(&options, preset))
            throw std::runtime_error("bad LZMA preset");
        lzma_stream stream = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&stream, &options) != LZMA_OK)
            throw std::runtime_error("no LZMA encoder");
        std::string out(data.size() + data.size() / 2 + 1024, '\0');
        stream.next_in = reinterpret_cast<const uint8_t*>(data.data());
        stream.avail_in = data.size();
        stream.next_out = reinterpret_cast<uint8_t*>(out.data());
        stream.avail_out = out.size();
        const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
        const size_t written = out.size() - stream.avail_out;
        lzma_end(&stream);
        if (result != LZMA_STREAM_END)
            throw std::runtime_error("LZMA encoding failed");
        out.resize(written);
        const uint64_t size = announcedSize < 0 ? data.size() : uint64_t(announcedSize);
        for (int i = 0; i < 8; ++i)
            out[5 + i] = char(size >> (8 * i));
        return out;
    }

    inline std::string HeaderBytes(const Header& header)
    {
        std::string out;
        PutCString(out, "FenraWeb");
        PutU32(out, header.formatVersion);
        PutCString(out, header.text1);
        PutCString(out, header.text2);
        PutU32(out, header.field32);
        const size_t headerSizeAt = out.size();
        PutU32(out, 0);
        PutU32(out, header.levelsNeeded);
        PutU32(out,
               header.levelCountOverride >= 0 ? uint32_t(header.levelCountOverride) : uint32_t(header.levels.size()));
        for (const Level& level : header.levels)
        {
            PutU32(out, level.compressedEnd);
            PutU32(out, level.decompressedEnd);
        }
        if (header.formatVersion >= 2)
            PutU32(out, header.extraField);
        out.append(header.padding, '\0');
        std::string size;
        PutU32(size, header.headerSizeOverride >= 0 ? uint32_t(header.headerSizeOverride) : uint32_t(out.size()));
        out.replace(headerSizeAt, 4, size);
        return out;
    }

    /// A whole bundle: the header, then the body. Without levels in the header, one level covers everything.
    inline std::string Bundle(const std::string& body, uint32_t decodedSize, Header header = Header())
    {
        if (header.levels.empty())
            header.levels.push_back({uint32_t(body.size()), decodedSize});
        return HeaderBytes(header) + body;
    }

    inline std::string Bundle(const std::vector<File>& files, Header header = Header())
    {
        const std::string decoded = DecodedBody(files);
        return Bundle(Compress(decoded), uint32_t(decoded.size()), std::move(header));
    }

    /// Bytes that LZMA cannot shrink, so compressed and decoded positions stay close.
    inline std::string RandomBytes(size_t count, uint32_t seed)
    {
        std::mt19937 generator(seed);
        std::string out(count, '\0');
        for (char& byte : out)
            byte = char(generator() & 0xFF);
        return out;
    }

    /// Bytes that compress well, like real serialized files.
    inline std::string RepetitiveBytes(size_t count, uint32_t seed)
    {
        std::mt19937 generator(seed);
        std::string out;
        out.reserve(count);
        while (out.size() < count)
        {
            const std::string word = "m_Field" + std::to_string(generator() % 64) + (generator() % 3 ? " " : "\n");
            out += word;
        }
        out.resize(count);
        return out;
    }
} // namespace StreamedBundleWriter

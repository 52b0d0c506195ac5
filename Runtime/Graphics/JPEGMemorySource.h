#pragma once
// libjpeg's data source over bytes in memory. When the bytes run out before the decoder is done it warns once per
// request (the library's premature-end warning) and supplies an end-of-image marker, so a file cut short decodes
// as if it ended there: the missing part becomes what libjpeg makes of an early end.

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <jpeglib.h>

namespace JPEGMemorySource
{
    /// Makes `data` the decompressor's input. The source manager comes from the decompressor's permanent pool on
    /// the first call and is reused by later ones; the bytes must outlive the decode.
    void Install(j_decompress_ptr decompressor, const uint8_t* data, size_t size);
} // namespace JPEGMemorySource

/*
 * Lets libjpeg read straight from the caller's buffer without copying it. Install points the
 * decompressor's source at the bytes and fills in the callbacks, which libjpeg then calls during
 * the decode. Refills and skips past the end both land on the two marker bytes stored beside the
 * manager.
 */
#include "Runtime/Graphics/JPEGMemorySource.h"

#include <jerror.h>

namespace
{
    struct MemorySourceManager
    {
        // Must stay the first member: FillInputBuffer casts the library's pointer to this field
        // back to the whole struct.
        jpeg_source_mgr manager;
        /// What the source supplies once the data is exhausted.
        JOCTET endOfImage[2];
    };

    void DoNothing(j_decompress_ptr) {}

    boolean FillInputBuffer(j_decompress_ptr decompressor)
    {
        MemorySourceManager* source = reinterpret_cast<MemorySourceManager*>(decompressor->src);
        WARNMS(decompressor, JWRN_JPEG_EOF);
        source->endOfImage[0] = 0xFF;
        source->endOfImage[1] = JPEG_EOI;
        source->manager.next_input_byte = source->endOfImage;
        source->manager.bytes_in_buffer = 2;
        return TRUE;
    }

    void SkipInputData(j_decompress_ptr decompressor, long count)
    {
        if (count <= 0)
            return;
        jpeg_source_mgr& source = *decompressor->src;
        // With 10 bytes left, a skip of 13 uses those 10, refills with the 2-byte marker, uses
        // both, refills again and steps 1 byte in.
        while (count > static_cast<long>(source.bytes_in_buffer))
        {
            count -= static_cast<long>(source.bytes_in_buffer);
            source.fill_input_buffer(decompressor);
        }
        source.next_input_byte += count;
        source.bytes_in_buffer -= static_cast<size_t>(count);
    }
} // namespace

void JPEGMemorySource::Install(j_decompress_ptr decompressor, const uint8_t* data, size_t size)
{
    if (decompressor->src == nullptr)
        decompressor->src = static_cast<jpeg_source_mgr*>(decompressor->mem->alloc_small(
            reinterpret_cast<j_common_ptr>(decompressor), JPOOL_PERMANENT, sizeof(MemorySourceManager)));
    jpeg_source_mgr& source = *decompressor->src;
    source.init_source = DoNothing;
    source.fill_input_buffer = FillInputBuffer;
    source.skip_input_data = SkipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = DoNothing;
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
}

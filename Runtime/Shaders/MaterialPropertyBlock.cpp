/*
 * Packs named floats, vectors and matrices into the block's fixed buffer and later plays them back
 * into a property sheet. The typed adders go through AppendRecord, which checks the room before it
 * copies header and payload, while AppendData copies raw bytes behind the same check. ApplyToSheet
 * walks that layout from the start, so a change to the record format has to be made on both sides.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "Runtime/Shaders/Tintforge/PropertySheet.h"

#include <cstring>

bool MaterialPropertyBlock::AppendData(const void* bytes, size_t length)
{
    // Comparing with the room left cannot wrap for a huge length, as a sum with m_UsedBytes could.
    if (length > kCapacityBytes - m_UsedBytes)
        return false;
    // memcpy needs valid pointers even for zero bytes, so an empty append skips it.
    if (length != 0)
        std::memcpy(m_Buffer + m_UsedBytes, bytes, length);
    m_UsedBytes += length;
    return true;
}

bool MaterialPropertyBlock::AppendRecord(FastPropertyName name, RecordKind kind, const float* payload,
                                         size_t floatCount)
{
    const size_t recordBytes = (2 + floatCount) * 4;
    if (recordBytes > kCapacityBytes - m_UsedBytes)
        return false;
    const int32_t header[2] = {name.index, kind};
    std::memcpy(m_Buffer + m_UsedBytes, header, sizeof(header));
    std::memcpy(m_Buffer + m_UsedBytes + sizeof(header), payload, floatCount * 4);
    m_UsedBytes += recordBytes;
    return true;
}

bool MaterialPropertyBlock::AddFloat(FastPropertyName name, float value)
{
    return AppendRecord(name, kFloatRecord, &value, 1);
}

bool MaterialPropertyBlock::AddVector(FastPropertyName name, const Vector4f& value)
{
    const float payload[4] = {value.x, value.y, value.z, value.w};
    return AppendRecord(name, kVectorRecord, payload, 4);
}

bool MaterialPropertyBlock::AddMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    return AppendRecord(name, kMatrixRecord, value.GetPtr(), 16);
}

void MaterialPropertyBlock::ApplyToSheet(Tintforge::PropertySheet& sheet) const
{
    size_t position = 0;
    while (position + 8 <= m_UsedBytes)
    {
        int32_t header[2];
        // Copied out rather than cast: raw appends of odd length can leave a record at an
        // unaligned position.
        std::memcpy(header, m_Buffer + position, sizeof(header));
        const FastPropertyName name = FastPropertyName::FromIndex(header[0]);
        const uint8_t* payload = m_Buffer + position + sizeof(header);
        // Cannot go below zero, because the loop condition guarantees the 8 header bytes.
        const size_t left = m_UsedBytes - position - sizeof(header);
        if (header[1] == kFloatRecord && left >= 4)
        {
            float value;
            std::memcpy(&value, payload, 4);
            sheet.SetFloat(name, value);
            position += kFloatRecordBytes;
        }
        else if (header[1] == kVectorRecord && left >= 16)
        {
            float v[4];
            std::memcpy(v, payload, sizeof(v));
            sheet.SetVector(name, v[0], v[1], v[2], v[3]);
            position += kVectorRecordBytes;
        }
        else if (header[1] == kMatrixRecord && left >= 64)
        {
            Matrix4x4f matrix;
            std::memcpy(matrix.GetPtr(), payload, 64);
            sheet.SetMatrix(name, matrix);
            position += kMatrixRecordBytes;
        }
        else
            return;
    }
}

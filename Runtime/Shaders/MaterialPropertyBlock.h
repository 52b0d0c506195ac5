#pragma once
// A small list of property values a renderer lays over its material just before drawing: floats, vectors and
// matrices, each a record of 32-bit words (name, kind, payload) back to back in a fixed 192-byte buffer, so
// filling one per draw allocates nothing.
//
// Applying writes the records into the material's runtime sheet in order, and they stay there after the draw: a
// block applied to a shared material changes that material for everyone who draws it until it is set again.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstddef>
#include <cstdint>

class Material;

namespace Tintforge
{
    class PropertySheet;
}

class MaterialPropertyBlock
{
public:
    static constexpr size_t kCapacityBytes = 192;

    enum RecordKind : int32_t
    {
        kFloatRecord = 0,
        kVectorRecord = 1,
        kMatrixRecord = 2,
    };

    /// Name and kind, then the payload.
    static constexpr size_t kFloatRecordBytes = (2 + 1) * 4;
    static constexpr size_t kVectorRecordBytes = (2 + 4) * 4;
    static constexpr size_t kMatrixRecordBytes = (2 + 16) * 4;

    /// Each false, leaving the block as it was, when the record does not fit.
    bool AddFloat(FastPropertyName name, float value);
    bool AddVector(FastPropertyName name, const Vector4f& value);
    bool AddMatrix(FastPropertyName name, const Matrix4x4f& value);
    /// Raw record bytes; false when they would overflow the buffer.
    bool AppendData(const void* bytes, size_t length);

    void Clear() { m_UsedBytes = 0; }
    size_t GetUsedBytes() const { return m_UsedBytes; }
    /// The records, GetUsedBytes long.
    const uint8_t* GetData() const { return m_Buffer; }

    /// Writes every record into `sheet` in order; a record of an unknown kind, or one cut short, ends the walk.
    void ApplyToSheet(Tintforge::PropertySheet& sheet) const;
    /// The same into the material's runtime sheet, which is built first when it has none.
    static void ApplyToMaterial(const MaterialPropertyBlock& block, Material& material);

private:
    bool AppendRecord(FastPropertyName name, RecordKind kind, const float* payload, size_t floatCount);

    alignas(4) uint8_t m_Buffer[kCapacityBytes];
    size_t m_UsedBytes = 0;
};

#pragma once
// The in-memory byte stream handed to the physics kit's cooking and loading: a mesh cooks its collision data into
// an empty stream and keeps it; the kit later reads its collision mesh back from the same stream. Values are stored
// as their native bytes. Reading is bounded by the capacity, not by what was written: the kit reads back exactly
// what it stored.

#include "Runtime/Dynamics/PhysicsKit/PhysicsKitStream.h"

#include <cstddef>
#include <cstdint>

class MemoryStream final : public PhysicsKit::Stream
{
public:
    /// With data: reads that memory (capacity size) and never frees it. Without: owns size new bytes (possibly 0).
    MemoryStream(uint8_t* data, size_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // A typed read past the capacity answers 0 and leaves the read position.
    uint8_t ReadByte() const override;
    uint16_t ReadWord() const override;
    uint32_t ReadDword() const override;
    float ReadFloat() const override;
    double ReadDouble() const override;
    /// Copies nothing and keeps the position when fewer than size bytes remain before the capacity.
    bool ReadBuffer(void* destination, size_t size) const override;

    MemoryStream& StoreByte(uint8_t value) override;
    MemoryStream& StoreWord(uint16_t value) override;
    MemoryStream& StoreDword(uint32_t value) override;
    MemoryStream& StoreFloat(float value) override;
    MemoryStream& StoreDouble(double value) override;
    /// Grows first when the bytes would reach the capacity: by 4096 bytes for stores of up to 4096, else by twice
    /// the store. The grown buffer is the stream's own (a stream over caller memory copies it).
    MemoryStream& StoreBuffer(const void* source, size_t size) override;

    const uint8_t* GetData() const { return m_Data; }
    size_t GetWrittenSize() const { return m_WritePosition; }
    size_t GetCapacity() const { return m_Capacity; }
    size_t GetReadPosition() const { return m_ReadPosition; }
    bool OwnsBuffer() const { return m_OwnsBuffer; }

private:
    bool m_OwnsBuffer;
    mutable size_t m_ReadPosition = 0;
    size_t m_WritePosition = 0;
    size_t m_Capacity;
    uint8_t* m_Data;
};

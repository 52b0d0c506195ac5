#pragma once
// The byte stream through which the physics kit cooks collision data and reads it back. Every store returns the
// stream so that stores chain.

#include <cstddef>
#include <cstdint>

namespace PhysicsKit
{
    class Stream
    {
    public:
        virtual ~Stream() = default;
        virtual uint8_t ReadByte() const = 0;
        virtual uint16_t ReadWord() const = 0;
        virtual uint32_t ReadDword() const = 0;
        virtual float ReadFloat() const = 0;
        virtual double ReadDouble() const = 0;
        /// False, copying nothing, when fewer than size bytes remain.
        virtual bool ReadBuffer(void* destination, size_t size) const = 0;
        virtual Stream& StoreByte(uint8_t value) = 0;
        virtual Stream& StoreWord(uint16_t value) = 0;
        virtual Stream& StoreDword(uint32_t value) = 0;
        virtual Stream& StoreFloat(float value) = 0;
        virtual Stream& StoreDouble(double value) = 0;
        virtual Stream& StoreBuffer(const void* source, size_t size) = 0;
    };
} // namespace PhysicsKit

/*
 * Packs a view ID into a stream as 16 or 32 bits and unpacks it again. Leading flag bits tell the
 * form and the kind, so the reader knows which fields follow without a length. Write checks the
 * range first, gathers the whole form in a FormBits and hands it over in one call; Read mirrors it
 * field by field. The two must agree on widths and order, or whatever follows the ID is misread.
 */
#include "Runtime/Network/NetworkViewID.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstdio>

namespace
{
    // The field goes out as the kit's right-aligned bit-field write of the little-endian word: bits 7..0 first,
    // then the high bits.
    /// A form's bits gathered in the order they go out, so that the form is one write to the stream.
    struct FormBits
    {
        uint64_t value = 0;
        size_t count = 0;

        void Flag(bool bit)
        {
            value = (value << 1) | (bit ? 1u : 0u);
            ++count;
        }
        /// As the stream's bit-field write puts a field: its whole bytes from the lowest, then its remaining
        /// high bits.
        void Field(uint32_t field, size_t bits)
        {
            // Ten bits of 0x2C5 append 0xC5 first and then the two high bits 10, so an empty value
            // becomes 0x316 with a count of 10.
            size_t at = 0;
            for (; at + 8 <= bits; at += 8)
            {
                value = (value << 8) | ((field >> at) & 0xFFu);
                count += 8;
            }
            // At most 7; the 4-bit prefix has no whole byte and goes out through this step alone.
            const size_t rest = bits - at;
            if (rest != 0)
            {
                value = (value << rest) | ((field >> at) & ((1u << rest) - 1u));
                count += rest;
            }
        }
    };

    uint32_t ReadField(NetworkKit::BitStream& stream, size_t bits)
    {
        // Four bytes hold the widest field, 29 bits; the zeros stand for the high bytes that a
        // narrower field does not reach.
        uint8_t bytes[4] = {0, 0, 0, 0};
        stream.ReadBits(bytes, bits);
        return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
               (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
    }
} // namespace

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (type == kSceneType)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %d", static_cast<int32_t>(id));
    return text;
}

bool NetworkViewID::IsEncodable() const
{
    if (type == kSceneType)
        return id <= kMaxSceneID && levelPrefix <= kMaxLevelPrefix;
    // A kind other than 0 or 1 fits no form, and an allocated ID's level prefix is not looked at.
    return type == kAllocatedType && id <= kMaxAllocatedID;
}

bool NetworkViewID::Write(NetworkKit::BitStream& stream) const
{
    if (!IsEncodable())
    {
        FENRA_ERROR(FormatString("View ID %s lies outside every encodable range and is not sent.", ToString().c_str()));
        return false;
    }
    FormBits bits;
    if (type == kSceneType)
    {
        // Both numbers must fit: prefix 16 with ID 5 already takes the long form, 3 flags, 15 bits
        // and 14 bits.
        if (id <= 1023 && levelPrefix <= 15)
        {
            bits.Flag(false);
            bits.Flag(false);
            bits.Field(levelPrefix, 4);
            bits.Field(id, 10);
        }
        else
        {
            bits.Flag(true);
            bits.Flag(false);
            bits.Flag(false);
            bits.Field(levelPrefix, 15);
            bits.Field(id, 14);
        }
    }
    else if (id <= 16383)
    {
        bits.Flag(false);
        bits.Flag(true);
        bits.Field(id, 14);
    }
    else
    {
        bits.Flag(true);
        bits.Flag(false);
        bits.Flag(true);
        bits.Field(id, 29);
    }
    stream.WriteLowBits(bits.value, bits.count);
    return true;
}

bool NetworkViewID::Read(NetworkKit::BitStream& stream)
{
    *this = NetworkViewID();
    // The shortest form is 16 bits, so a short form needs no further check once this passes.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    stream.ReadBit(bit);
    bool longForm = false;
    if (bit)
    {
        stream.ReadBit(bit);
        if (bit)
        {
            // The 64-bit form: never written, so nothing it could name is real.
            if (stream.GetNumberOfUnreadBits() >= 62)
                stream.IgnoreBits(62);
            return false;
        }
        // Two of the 32 bits are read by now; failing before the kind is set leaves the ID
        // unassigned.
        if (stream.GetNumberOfUnreadBits() < 30)
            return false;
        longForm = true;
    }
    bool allocated = false;
    stream.ReadBit(allocated);
    type = allocated ? kAllocatedType : kSceneType;
    if (!longForm)
    {
        if (allocated)
            id = ReadField(stream, 14);
        else
        {
            levelPrefix = ReadField(stream, 4);
            id = ReadField(stream, 10);
        }
    }
    else if (allocated)
        id = ReadField(stream, 29);
    else
    {
        levelPrefix = ReadField(stream, 15);
        id = ReadField(stream, 14);
    }
    return true;
}

/*
 * Serialize calls advance two cursors in step: one over the previous state's entries and one over
 * the new state's. In delta mode a call takes its old entry, moves the value through the stream
 * and appends one entry, whether the value changed or not. Nothing tags an entry or a stream value
 * with its kind, so both peers must make the same calls in the same order. Without a new-state
 * buffer the state steps drop out and values travel bare. A failed read, other than of a string,
 * clears m_Ok, and reads after that leave the stream alone.
 */
#include "Runtime/Network/BitStreamPacker.h"

#include <cmath>
#include <cstring>

BitStreamPacker::BitStreamPacker(NetworkKit::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

// The buffer pointers are borrowed and must outlive the packer. A null previous state forces the
// size to zero, so the bounds checks turn down each entry before the pointer is used. The mode
// hangs on newState alone: with newState set and no previous state, values are still delta-coded,
// against zeros.
BitStreamPacker::BitStreamPacker(NetworkKit::BitStream& stream, std::vector<uint8_t>* newState,
                                 const uint8_t* previousState, size_t previousSize, bool reading)
    : m_Stream(stream), m_PreviousState(previousState), m_PreviousSize(previousState != nullptr ? previousSize : 0),
      m_NewState(newState), m_Reading(reading)
{
}

// [SECTION] State records

template <class T> T BitStreamPacker::ReadPrevious()
{
    // With a 6-byte record, an int at position 0 is read, but a second one would end at 8, so it
    // comes back as 0 and the position still becomes 8.
    T value{};
    // An entry that would end past the previous state reads as zero; the position moves on all the same.
    if (static_cast<size_t>(m_ReadPosition) + sizeof(T) <= m_PreviousSize)
        std::memcpy(&value, m_PreviousState + m_ReadPosition, sizeof(T));
    m_ReadPosition += sizeof(T);
    return value;
}

std::string BitStreamPacker::ReadPreviousString()
{
    const uint32_t length = ReadPrevious<uint32_t>();
    std::string text;
    // The second test keeps the subtraction in the third from wrapping below zero. In a 10-byte
    // record at position 4, a length of 4 passes (4 <= 6), while a length of 7 fails (4 <= 3) and
    // gives an empty string.
    if (length > 0 && length <= m_PreviousSize && m_ReadPosition <= m_PreviousSize - length)
        text.assign(reinterpret_cast<const char*>(m_PreviousState + m_ReadPosition), length);
    m_ReadPosition += length;
    return text;
}

// The three fields are read one by one, in the order AppendViewID stores them; changing one side
// means changing the other and kViewIDEntryBytes.
NetworkViewID BitStreamPacker::ReadPreviousViewID()
{
    NetworkViewID id;
    id.levelPrefix = ReadPrevious<uint32_t>();
    id.id = ReadPrevious<uint32_t>();
    id.type = ReadPrevious<uint32_t>();
    return id;
}

template <class T> void BitStreamPacker::Append(const T& value)
{
    const size_t end = static_cast<size_t>(m_WritePosition) + sizeof(T);
    // The buffer grows but does not shrink. One that starts at 8 bytes still has 8 after a 4-byte
    // append, with bytes 4 to 7 as the caller left them.
    if (m_NewState->size() < end)
        m_NewState->resize(end);
    std::memcpy(m_NewState->data() + m_WritePosition, &value, sizeof(T));
    m_WritePosition += sizeof(T);
}

void BitStreamPacker::AppendString(const std::string& text)
{
    // The length goes first, so an empty string still takes a 4-byte entry and ReadPreviousString
    // knows where the next entry starts.
    Append(static_cast<uint32_t>(text.size()));
    const size_t end = static_cast<size_t>(m_WritePosition) + text.size();
    if (m_NewState->size() < end)
        m_NewState->resize(end);
    if (!text.empty())
        std::memcpy(m_NewState->data() + m_WritePosition, text.data(), text.size());
    m_WritePosition += static_cast<uint32_t>(text.size());
}

void BitStreamPacker::AppendViewID(const NetworkViewID& id)
{
    Append(id.levelPrefix);
    Append(id.id);
    Append(id.type);
}

// [SECTION] Stream values

bool BitStreamPacker::ReadValue(char& value)
{
    // Reading into a local byte leaves value untouched when the stream runs out.
    uint8_t byte = 0;
    if (!m_Stream.ReadUInt8(byte))
        return false;
    value = static_cast<char>(byte);
    return true;
}

bool BitStreamPacker::ReadValue(int16_t& value)
{
    uint16_t word = 0;
    if (!m_Stream.ReadUInt16(word))
        return false;
    value = static_cast<int16_t>(word);
    return true;
}

bool BitStreamPacker::ReadCompressedString(std::string& text)
{
    return m_Stream.ReadString(text);
}

template <class T, class Read> void BitStreamPacker::ReadPlain(T& value, Read read)
{
    // A failed read leaves the value, and once one failed every later read fails the same way.
    T result = value;
    // Testing m_Ok first means that bits left over after a failure are not decoded as some later
    // value. The read works on a copy, so a partly filled result does not reach the caller.
    if (m_Ok && read(result))
        value = result;
    else
        m_Ok = false;
}

// A missing changed bit clears the ok flag and keeps value; a 0 bit restores the previous entry; a
// 1 bit hands over to ReadPlain, which clears the flag itself if the payload is short.
template <class T, class Read> void BitStreamPacker::ReadDelta(T& value, const T& previous, Read read)
{
    bool changed = false;
    if (!m_Ok || !m_Stream.ReadBit(changed))
        m_Ok = false;
    else if (!changed)
        value = previous;
    else
        ReadPlain(value, read);
}

// [SECTION] Serialize calls

void BitStreamPacker::SerializeBool(bool& value)
{
    // A bool has no changed bit: it always costs its one bit, with or without a previous state.
    const bool previous = IsDeltaCoding() && ReadPrevious<uint8_t>() != 0;
    if (m_Reading)
    {
        bool bit = value;
        if (m_Ok && m_Stream.ReadBit(bit))
            value = bit;
        else
            m_Ok = false;
    }
    else
    {
        m_Stream.WriteBit(value);
        // The bit itself is sent regardless, so in delta mode the flag is set by a difference
        // alone: true after true costs a bit but does not count as new data.
        m_Written = m_Written || !IsDeltaCoding() || value != previous;
    }
    // This must follow the read, so that the receiver records the value it ended up with.
    if (IsDeltaCoding())
        Append(static_cast<uint8_t>(value ? 1 : 0));
}

template <class T> void BitStreamPacker::SerializeDeltaValue(T& value)
{
    if (!IsDeltaCoding())
    {
        if (m_Reading)
            ReadPlain(value, [this](T& read) { return ReadValue(read); });
        else
        {
            WriteValue(value);
            m_Written = true;
        }
        return;
    }
    // Taken before the directions part, so the read position moves by the same amount on sender
    // and receiver.
    const T previous = ReadPrevious<T>();
    if (m_Reading)
    {
        ReadDelta(value, previous, [this](T& read) { return ReadValue(read); });
        // Appended even after a failed read, when value is still the caller's own: skipping it
        // would shift the entries that follow.
        Append(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        WriteValue(value);
        Append(value);
        m_Written = true;
    }
    else
    {
        m_Stream.Write0();
        Append(previous);
    }
}

void BitStreamPacker::SerializeChar(char& value)
{
    SerializeDeltaValue(value);
}

void BitStreamPacker::SerializeShort(int16_t& value)
{
    SerializeDeltaValue(value);
}

void BitStreamPacker::SerializeInt(int32_t& value)
{
    SerializeDeltaValue(value);
}

void BitStreamPacker::SerializeInt(uint32_t& value)
{
    // The cast shares the signed path and keeps the bits: 4294967295 travels as -1 and is turned
    // back below.
    int32_t signedValue = static_cast<int32_t>(value);
    SerializeDeltaValue(signedValue);
    value = static_cast<uint32_t>(signedValue);
}

void BitStreamPacker::SerializeFloat(float& value, float maxDelta)
{
    uint32_t bits = 0;
    // Floats travel as their 32-bit pattern, with no rounding on the way.
    auto readFloat = [this](float& read)
    {
        uint32_t word = 0;
        if (!m_Stream.ReadUInt32(word))
            return false;
        std::memcpy(&read, &word, sizeof(read));
        return true;
    };
    if (!IsDeltaCoding())
    {
        if (m_Reading)
            ReadPlain(value, readFloat);
        else
        {
            std::memcpy(&bits, &value, sizeof(value));
            m_Stream.WriteUInt32(bits);
            m_Written = true;
        }
        return;
    }
    const float previous = ReadPrevious<float>();
    if (m_Reading)
    {
        ReadDelta(value, previous, readFloat);
        Append(value);
        return;
    }
    // Written as "not below the delta" so that a difference that is not a number counts as a change.
    const bool changed = !(std::fabs(value - previous) < maxDelta);
    // The limit itself counts as a change: with a previous value of 2 and a maxDelta of 0.5, 2.25
    // is held back and 2.5 is sent. A maxDelta of 0 sends even an equal value, because 0 is not
    // below 0.
    if (changed)
    {
        std::memcpy(&bits, &value, sizeof(value));
        m_Stream.Write1();
        m_Stream.WriteUInt32(bits);
        Append(value);
        m_Written = true;
    }
    else
    {
        // The receiver keeps the old value, so the record does too: drift adds up until it reaches the delta.
        m_Stream.Write0();
        Append(previous);
    }
}

// The delta applies to each axis, not to the distance moved. In delta mode a move along x alone
// costs three changed bits and one float, 35 bits.
void BitStreamPacker::SerializeVector3(Vector3f& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
}

void BitStreamPacker::SerializeQuaternion(Quaternionf& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
    SerializeFloat(value.w, maxDelta);
}

void BitStreamPacker::SerializeViewID(NetworkViewID& value)
{
    // The stream layout is left to NetworkViewID, while the state record uses the three fields of
    // AppendViewID, so the two layouts need not match.
    auto readID = [this](NetworkViewID& read) { return read.Read(m_Stream); };
    if (!IsDeltaCoding())
    {
        if (m_Reading)
            ReadPlain(value, readID);
        else
        {
            value.Write(m_Stream);
            m_Written = true;
        }
        return;
    }
    const NetworkViewID previous = ReadPreviousViewID();
    if (m_Reading)
    {
        ReadDelta(value, previous, readID);
        AppendViewID(value);
        return;
    }
    if (value != previous)
    {
        m_Stream.Write1();
        value.Write(m_Stream);
        AppendViewID(value);
        m_Written = true;
    }
    else
    {
        m_Stream.Write0();
        AppendViewID(previous);
    }
}

void BitStreamPacker::SerializeString(std::string& value)
{
    // String reads leave the ok flag alone: a string the reader cannot decode is taken as empty (plain) or as
    // the previous one (delta).
    if (!IsDeltaCoding())
    {
        if (m_Reading)
        {
            std::string read;
            value = m_Ok && ReadCompressedString(read) ? read : std::string();
        }
        else
        {
            m_Stream.WriteString(value);
            m_Written = true;
        }
        return;
    }
    std::string previous = ReadPreviousString();
    if (m_Reading)
    {
        bool changed = false;
        std::string read;
        // A missing bit, a 0 bit and a text that fails to decode all end in the else branch, so
        // the record then repeats the old entry.
        if (m_Ok && m_Stream.ReadBit(changed) && changed && ReadCompressedString(read))
            value = read;
        else
            value = previous;
        AppendString(value);
        return;
    }
    const bool changed = value != previous;
    m_Stream.WriteBit(changed);
    if (changed)
    {
        m_Stream.WriteString(value);
        m_Written = true;
    }
    // Strings have no tolerance, so an unchanged value equals the previous one and one append
    // serves both cases.
    AppendString(value);
}

void BitStreamPacker::SerializeBytes(uint8_t* data, size_t size)
{
    if (m_Reading)
    {
        // Bytes land straight in the caller's buffer, without the temporary the other reads use,
        // so check IsOk before using them. No state entry is read or appended here.
        if (!m_Ok || !m_Stream.ReadBytes(data, size))
            m_Ok = false;
        return;
    }
    m_Stream.WriteBytes(data, size);
    m_Written = true;
}

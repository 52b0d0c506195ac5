#pragma once
// Moves synchronised values between an object and a kit bit stream, in either direction: the same serialize
// routine runs on the sender with a writing packer and on the receiver with a reading one.
//
// Given a new-state buffer the packer delta-codes: each value is compared with the entry the same position holds
// in the previous state, only changed values travel (behind a changed bit), and the value the other side now
// holds is appended to the new state, which the caller keeps as the previous state of the next message. A state
// is a plain host-order record of entries in call order; it never leaves the peer.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class BitStreamPacker
{
public:
    /// Plain coding: no previous state.
    BitStreamPacker(NetworkKit::BitStream& stream, bool reading);
    /// Delta coding against the previous state's bytes; appended entries go to newState.
    BitStreamPacker(NetworkKit::BitStream& stream, std::vector<uint8_t>* newState, const uint8_t* previousState,
                    size_t previousSize, bool reading);

    void SerializeBool(bool& value);
    void SerializeChar(char& value);
    void SerializeShort(int16_t& value);
    void SerializeInt(int32_t& value);
    void SerializeInt(uint32_t& value);
    /// The maximum delta only matters when writing against a previous state.
    void SerializeFloat(float& value, float maxDelta);
    void SerializeVector3(Vector3f& value, float maxDelta);
    void SerializeQuaternion(Quaternionf& value, float maxDelta);
    void SerializeViewID(NetworkViewID& value);
    void SerializeString(std::string& value);
    /// A block of bytes whose length both sides know; plain coding only.
    void SerializeBytes(uint8_t* data, size_t size);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsOk() const { return m_Ok; }
    /// Whether anything that the receiver does not hold yet was written.
    bool HasWrittenData() const { return m_Written; }
    bool IsDeltaCoding() const { return m_NewState != nullptr; }

    /// The size each kind of entry takes in a state record.
    static constexpr size_t kViewIDEntryBytes = 12;
    static size_t StringEntryBytes(const std::string& text) { return 4 + text.size(); }

private:
    template <class T> T ReadPrevious();
    std::string ReadPreviousString();
    template <class T> void Append(const T& value);
    void AppendString(const std::string& text);
    template <class T> void SerializeDeltaValue(T& value);
    template <class T, class Read> void ReadPlain(T& value, Read read);
    template <class T, class Read> void ReadDelta(T& value, const T& previous, Read read);
    NetworkViewID ReadPreviousViewID();
    void AppendViewID(const NetworkViewID& id);
    void WriteValue(char value) { m_Stream.WriteUInt8(static_cast<uint8_t>(value)); }
    void WriteValue(int16_t value) { m_Stream.WriteUInt16(static_cast<uint16_t>(value)); }
    void WriteValue(int32_t value) { m_Stream.WriteInt32(value); }
    bool ReadValue(char& value);
    bool ReadValue(int16_t& value);
    bool ReadValue(int32_t& value) { return m_Stream.ReadInt32(value); }
    bool ReadCompressedString(std::string& text);

    NetworkKit::BitStream& m_Stream;
    uint32_t m_ReadPosition = 0;
    const uint8_t* m_PreviousState = nullptr;
    size_t m_PreviousSize = 0;
    std::vector<uint8_t>* m_NewState = nullptr;
    uint32_t m_WritePosition = 0;
    bool m_Written = false;
    bool m_Reading = false;
    bool m_Ok = true;
};

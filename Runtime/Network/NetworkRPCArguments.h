#pragma once
// The arguments of a remote procedure call, as they travel after the call's envelope: tested against the called
// method's declaration and packed by the sender, unpacked against the same declaration by the receiver. The
// script host turns managed arguments into these values and back; nothing here knows the runtime.
//
// On the wire, in declaration order: a bool as 1 bit; an int, a float and a player index as 32 bits; a string as
// the kit's string (16-bit length and UTF-8 bytes, at most 4095 bytes); a view ID in its compact form; a Vector3
// as x, y, z and a Quaternion as x, y, z, w floats; a byte array as an int32 length and the bytes. A message info
// travels not at all: as the last parameter it is filled on arrival.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <string>
#include <vector>

enum class RPCValueType : uint8_t
{
    Bool,
    Int,
    Float,
    String,
    Player,
    ViewID,
    Vector3,
    Quaternion,
    ByteArray,
    MessageInfo,
    /// Any other type: refused as a parameter, compared by its type name as an argument.
    Unsupported,
};

/// The longest string a call carries, in UTF-8 bytes.
constexpr size_t kMaxRPCStringBytes = 4095;

/// One value of a call: what a script supplied, or what arrived for one declared parameter.
struct RPCValue
{
    // Every member has its default below. A constructor of its own keeps value-initialisation (a value made in
    // place in a list) from zeroing the whole record before setting them: one is made for each argument of a call.
    RPCValue() {}

    RPCValueType type = RPCValueType::Unsupported;
    /// The type's own name, for the messages ("Int32", "Single", "String", ...).
    std::string typeName;
    /// A null reference (a supplied null, or an arriving string that cannot be decoded).
    bool isNull = false;
    bool boolValue = false;
    /// An int, or a player's index.
    int32_t intValue = 0;
    float floatValue = 0.0f;
    std::string text;
    NetworkViewID viewID;
    Vector3f vector{0.0f, 0.0f, 0.0f};
    Quaternionf quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<uint8_t> bytes;
    NetworkMessageInfo info;
};

/// One declared parameter of an RPC method.
struct RPCParameter
{
    RPCValueType type = RPCValueType::Unsupported;
    std::string typeName;
};

/// Tests the supplied arguments against the declaration and, with a stream, packs them. False with the reason
/// in error (a refused list may leave the stream partly written: the caller drops it).
bool PackRPCArguments(const std::string& method, const std::vector<RPCParameter>& declared,
                      const std::vector<RPCValue>& supplied, NetworkKit::BitStream* stream, std::string& error);

/// Reads one value per declared parameter from the stream; a message info parameter gets the info. False when
/// the stream ends early, a byte array's length is negative or longer than what is left, or a parameter has no
/// wire form.
bool UnpackRPCArguments(const std::vector<RPCParameter>& declared, NetworkKit::BitStream& stream,
                        const NetworkMessageInfo& info, std::vector<RPCValue>& values);

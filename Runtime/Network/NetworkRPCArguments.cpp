/*
 * Carries the arguments of a remote call between typed values and a bit stream, with the declared
 * parameter list as the shared schema. The sender walks declared and supplied lists side by side,
 * tests each pair and packs it at once, so a refusal can come after earlier arguments are already
 * written. The receiver walks the same declaration and reads one value per parameter. No type tags
 * go on the wire, so both directions must keep the same order and the same width for each type; a
 * change to one switch needs its counterpart in the other.
 */
#include "Runtime/Network/NetworkRPCArguments.h"

#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    // MessageInfo is left out because the receiver fills it locally, and Unsupported because no
    // packing exists for it.
    bool HasWireForm(RPCValueType type)
    {
        return type != RPCValueType::MessageInfo && type != RPCValueType::Unsupported;
    }

    // For known types the enum alone decides. Unsupported covers many types, so a declared
    // "Object" and a supplied "Int32[]" share the enum value yet differ here by name.
    bool SameType(const RPCParameter& declared, const RPCValue& supplied)
    {
        if (declared.type != supplied.type)
            return false;
        // Two types without a wire form are the same only by name.
        return declared.type != RPCValueType::Unsupported || declared.typeName == supplied.typeName;
    }

    void PackValue(const RPCValue& value, NetworkKit::BitStream& stream)
    {
        // The packer's serializers take their values by reference: small values go through copies, texts and
        // bytes straight to the stream, as the plain packer writes them.
        BitStreamPacker packer(stream, false);
        // Each case must write exactly what the same case in UnpackRPCArguments reads.
        switch (value.type)
        {
            case RPCValueType::Bool:
            {
                bool flag = value.boolValue;
                packer.SerializeBool(flag);
                return;
            }
            case RPCValueType::Int:
            case RPCValueType::Player:
            {
                // A player travels as its index, which is kept in intValue just like an int.
                int32_t number = value.intValue;
                packer.SerializeInt(number);
                return;
            }
            case RPCValueType::Float:
            {
                float number = value.floatValue;
                packer.SerializeFloat(number, 0.0f);
                return;
            }
            case RPCValueType::String:
                stream.WriteString(value.text);
                return;
            case RPCValueType::ViewID:
            {
                NetworkViewID id = value.viewID;
                packer.SerializeViewID(id);
                return;
            }
            case RPCValueType::Vector3:
            {
                Vector3f vector = value.vector;
                packer.SerializeVector3(vector, 0.0f);
                return;
            }
            case RPCValueType::Quaternion:
            {
                Quaternionf rotation = value.quaternion;
                packer.SerializeQuaternion(rotation, 0.0f);
                return;
            }
            case RPCValueType::ByteArray:
                // The length goes first so that the receiver can size its buffer; an empty array
                // is these 32 bits alone.
                stream.WriteInt32(static_cast<int32_t>(value.bytes.size()));
                stream.WriteBytes(value.bytes.data(), value.bytes.size());
                return;
            case RPCValueType::MessageInfo:
            case RPCValueType::Unsupported:
                // PackRPCArguments turns both types away through HasWireForm before it gets here,
                // so nothing is written.
                return;
        }
    }
} // namespace

// The tests on each argument run in a fixed order: null, type, wire form, string length. The first
// one that fails decides the message in error, and error is left untouched on success.
bool PackRPCArguments(const std::string& method, const std::vector<RPCParameter>& declared,
                      const std::vector<RPCValue>& supplied, NetworkKit::BitStream* stream, std::string& error)
{
    const size_t n = supplied.size();
    const size_t p = declared.size();
    // One argument fewer than declared is let through here, because the last parameter may be a
    // message info. Whether it really is one is settled in the loop, when i reaches n.
    if (p != n && p != n + 1)
    {
        error = FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match the rpc "
                             "declaration. Expected %d but got %d parameters.",
                             method.c_str(), static_cast<int>(p), static_cast<int>(n));
        return false;
    }
    for (size_t i = 0; i < p; ++i)
    {
        const RPCParameter& parameter = declared[i];
        // Reached only when p is n + 1, on the last parameter. With declared (int, string, info)
        // and two arguments, i = 2 ends the call successfully and nothing is written for the info.
        if (i == n)
        {
            if (parameter.type == RPCValueType::MessageInfo)
                return true;
            error = FormatString("Sending RPC '%s' failed because the number of supplied parameters doesn't match "
                                 "the RPC declaration. Expected %d but got %d parameters.",
                                 method.c_str(), static_cast<int>(p), static_cast<int>(n));
            return false;
        }
        const RPCValue& argument = supplied[i];
        // Tested before the type, since a null may carry no useful type: a default RPCValue is
        // Unsupported and would be reported as a mismatch.
        if (argument.isNull)
        {
            error = FormatString("Sending RPC failed because '%s' parameter %d was null", method.c_str(),
                                 static_cast<int>(i));
            return false;
        }
        if (!SameType(parameter, argument))
        {
            error = FormatString("Sending RPC failed because '%s' parameter %d didn't match the RPC declaration. "
                                 "Expected '%s' but got '%s'",
                                 method.c_str(), static_cast<int>(i), parameter.typeName.c_str(),
                                 argument.typeName.c_str());
            return false;
        }
        // A message info that the caller supplied itself matches its declaration and is refused
        // here.
        if (!HasWireForm(parameter.type))
        {
            error = FormatString("Sending RPC failed because '%s' parameter %d (%s) is not supported.", method.c_str(),
                                 static_cast<int>(i), parameter.typeName.c_str());
            return false;
        }
        // A longer string would arrive cut: the call is refused instead of changing what it says.
        if (argument.type == RPCValueType::String && argument.text.size() > kMaxRPCStringBytes)
        {
            error = "Strings sent via RPC calls may not be larger than 4096 UTF8 characters";
            return false;
        }
        // Without a stream the same tests run and nothing is packed, so a caller can check a call
        // first.
        if (stream != nullptr)
            PackValue(argument, *stream);
    }
    return true;
}

// On failure, values keeps the parameters read before the failing one, so a caller must go by the
// result and not by the list being empty.
bool UnpackRPCArguments(const std::vector<RPCParameter>& declared, NetworkKit::BitStream& stream,
                        const NetworkMessageInfo& info, std::vector<RPCValue>& values)
{
    values.clear();
    values.reserve(declared.size());
    BitStreamPacker packer(stream, true);
    for (const RPCParameter& parameter : declared)
    {
        // Read in place; a value that fails to read is not kept.
        RPCValue& value = values.emplace_back();
        // Only the type is taken from the declaration; typeName stays empty in a received value.
        value.type = parameter.type;
        switch (parameter.type)
        {
            case RPCValueType::Bool:
                packer.SerializeBool(value.boolValue);
                break;
            case RPCValueType::Int:
            case RPCValueType::Player:
                packer.SerializeInt(value.intValue);
                break;
            case RPCValueType::Float:
                packer.SerializeFloat(value.floatValue, 0.0f);
                break;
            case RPCValueType::String:
            {
                std::string read;
                // The packer takes a string it cannot decode as empty; it arrives as null instead.
                const size_t before = stream.GetReadOffset();
                packer.SerializeString(read);
                // An empty string still has its 16-bit length on the wire, so the offset moves and
                // it arrives as empty, not null. Only a read that consumed nothing counts as null,
                // and it does not end the call.
                value.isNull = stream.GetReadOffset() == before;
                value.text = std::move(read);
                break;
            }
            case RPCValueType::ViewID:
                packer.SerializeViewID(value.viewID);
                break;
            case RPCValueType::Vector3:
                packer.SerializeVector3(value.vector, 0.0f);
                break;
            case RPCValueType::Quaternion:
                packer.SerializeQuaternion(value.quaternion, 0.0f);
                break;
            case RPCValueType::ByteArray:
            {
                // Starts out negative, so a length that was never read cannot pass for a valid
                // one.
                int32_t length = -1;
                packer.SerializeInt(length);
                // The length comes from the remote system: only what the stream really holds is read.
                if (!packer.IsOk() || length < 0 || static_cast<size_t>(length) > stream.GetNumberOfUnreadBits() / 8)
                {
                    values.pop_back();
                    return false;
                }
                // Resized only after the length has been held against the unread bits, so a
                // claimed length of 2147483647 with no data behind it allocates nothing.
                value.bytes.resize(static_cast<size_t>(length));
                packer.SerializeBytes(value.bytes.data(), value.bytes.size());
                break;
            }
            // Consumes no bits, matching the sender, which writes none.
            case RPCValueType::MessageInfo:
                value.info = info;
                break;
            case RPCValueType::Unsupported:
                values.pop_back();
                return false;
        }
        // Checked after every parameter, so reading stops at the first value the stream could not
        // supply.
        if (!packer.IsOk())
        {
            values.pop_back();
            return false;
        }
    }
    return true;
}

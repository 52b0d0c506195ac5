// Bindings of FenraEngine.BitStream (scripting-api/network/BitStream.cs). A managed stream holds the native state
// packer in m_Ptr only while the engine's OnSerializeNetworkView call runs; a stream without one, or a null
// stream, raises the null-reference exception. Characters travel as their low 8 bits, flags as one bit.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <string>

namespace
{
    // Carries single values between a script's variables and the network packer, in whichever
    // direction the packer is running. A call fetches the packer with PackerOf and hands it the
    // script's variable, so one script method serves both for sending and for receiving. Bool,
    // char and string have a managed form that differs from the packer's, so they pass through a
    // local that is written back afterwards. The packer is borrowed from the stream: it is fetched
    // anew on each call and not kept or freed here.
    BitStreamPacker* PackerOf(MonoObject* self)
    {
        // The handle is tested before the cast because reading nativePtr through a null stream
        // would crash rather than raise.
        BitStreamPacker* packer =
            self != nullptr
                ? static_cast<BitStreamPacker*>(reinterpret_cast<MonoLayouts::ManagedHandleObject*>(self)->nativePtr)
                : nullptr;
        if (packer == nullptr)
            RaiseNullReferenceException();
        return packer;
    }

    // The script's flag arrives as a 32-bit integer. Any nonzero value counts as true and is
    // written back as 1, so a 5 becomes 1 even when the stream is writing.
    void BitStream_Serializeb(MonoObject* self, int32_t* value)
    {
        if (BitStreamPacker* packer = PackerOf(self))
        {
            bool flag = *value != 0;
            packer->SerializeBool(flag);
            *value = flag ? 1 : 0;
        }
    }

    // The high byte stays as it was in the script's variable: if that holds 0x0416 and 0x41 is
    // read, the result is 0x0441. The cast through uint8_t matters where char is signed; without
    // it 0xE9 would widen to 0xFFE9 and overwrite the high byte.
    void BitStream_Serializec(MonoObject* self, uint16_t* value)
    {
        if (BitStreamPacker* packer = PackerOf(self))
        {
            char low = static_cast<char>(*value & 0xFF);
            packer->SerializeChar(low);
            *value = static_cast<uint16_t>((*value & 0xFF00) | static_cast<uint8_t>(low));
        }
    }

    void BitStream_Serializes(MonoObject* self, int16_t* value)
    {
        // No local is needed here or in the calls below that take numbers and structs, since the
        // packer works on the script's variable directly.
        if (BitStreamPacker* packer = PackerOf(self))
            packer->SerializeShort(*value);
    }

    void BitStream_Serializei(MonoObject* self, int32_t* value)
    {
        if (BitStreamPacker* packer = PackerOf(self))
            packer->SerializeInt(*value);
    }

    void BitStream_Serializef(MonoObject* self, float* value, float maxDelta)
    {
        if (BitStreamPacker* packer = PackerOf(self))
            packer->SerializeFloat(*value, maxDelta);
    }

    void BitStream_INTERNAL_CALL_Serializeq(MonoObject* self, Quaternionf* value, float maxDelta)
    {
        if (BitStreamPacker* packer = PackerOf(self))
            packer->SerializeQuaternion(*value, maxDelta);
    }

    void BitStream_INTERNAL_CALL_Serializev(MonoObject* self, Vector3f* value, float maxDelta)
    {
        if (BitStreamPacker* packer = PackerOf(self))
            packer->SerializeVector3(*value, maxDelta);
    }

    void BitStream_INTERNAL_CALL_Serializen(MonoObject* self, NetworkViewID* viewID)
    {
        if (BitStreamPacker* packer = PackerOf(self))
            packer->SerializeViewID(*viewID);
    }

    // Takes the address of the script's reference, because reading has to replace the string
    // object itself; managed strings are not changed in place.
    void BitStream_Serialize(MonoObject* self, MonoString** value)
    {
        BitStreamPacker* packer = PackerOf(self);
        if (packer == nullptr)
            return;
        // A null string travels as the empty one.
        std::string text = *value != nullptr ? MonoStringToStd(*value) : std::string();
        packer->SerializeString(text);
        // A writing stream leaves the script's reference alone, so a null string that was sent
        // stays null for the sender.
        if (packer->IsReading())
            *value = MonoStringNewFromStd(text);
    }

    ScriptingBool BitStream_get_isReading(MonoObject* self)
    {
        BitStreamPacker* packer = PackerOf(self);
        // After the exception both this and isWriting give 0, so a stream without a packer counts
        // as neither.
        return packer != nullptr && packer->IsReading() ? 1 : 0;
    }

    ScriptingBool BitStream_get_isWriting(MonoObject* self)
    {
        BitStreamPacker* packer = PackerOf(self);
        return packer != nullptr && packer->IsWriting() ? 1 : 0;
    }
} // namespace

void RegisterBitStreamBindings()
{
    using InternalCalls::Register;
    // The names must match the script's declarations letter for letter, including the
    // INTERNAL_CALL_ prefix on the calls that take a struct by address.
    Register("FenraEngine.BitStream::Serializeb", BitStream_Serializeb);
    Register("FenraEngine.BitStream::Serializec", BitStream_Serializec);
    Register("FenraEngine.BitStream::Serializes", BitStream_Serializes);
    Register("FenraEngine.BitStream::Serializei", BitStream_Serializei);
    Register("FenraEngine.BitStream::Serializef", BitStream_Serializef);
    Register("FenraEngine.BitStream::INTERNAL_CALL_Serializeq", BitStream_INTERNAL_CALL_Serializeq);
    Register("FenraEngine.BitStream::INTERNAL_CALL_Serializev", BitStream_INTERNAL_CALL_Serializev);
    Register("FenraEngine.BitStream::INTERNAL_CALL_Serializen", BitStream_INTERNAL_CALL_Serializen);
    Register("FenraEngine.BitStream::Serialize", BitStream_Serialize);
    Register("FenraEngine.BitStream::get_isReading", BitStream_get_isReading);
    Register("FenraEngine.BitStream::get_isWriting", BitStream_get_isWriting);
}

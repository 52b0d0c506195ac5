// Native ends of the test assembly's FenraEngineTests.NetworkHooks.

#include "tests/managed/NetworkHooks.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptNetworkRPC.h"
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    NetworkView* NetworkHooksView(MonoObject* managed)
    {
        NetworkView* view = ManagedWrapperToObjectOfClass<NetworkView>(managed);
        if (view == nullptr)
            RaiseNullReferenceException(managed);
        return view;
    }

    // The view's whole state message without a previous state, or null when nothing was written.
    MonoArray* NetworkHooks_WriteState(MonoObject* managedView)
    {
        NetworkView* view = NetworkHooksView(managedView);
        if (view == nullptr)
            return nullptr;
        NetworkKit::BitStream stream;
        if (!view->WriteState(stream, nullptr, nullptr, 127))
            return nullptr;
        return CreateScriptingArrayCopy(stream.GetData(), stream.GetNumberOfBytesUsed(), mono_get_byte_class());
    }

    // The view's state message delta-coded against a previous state record (the record it leaves goes to
    // newState), or null when nothing changed.
    MonoArray* NetworkHooks_WriteDeltaState(MonoObject* managedView, MonoArray* previousState, MonoArray** newState)
    {
        NetworkView* view = NetworkHooksView(managedView);
        if (view == nullptr || previousState == nullptr)
            return nullptr;
        const auto* bytes = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(previousState, 1, 0));
        const std::vector<uint8_t> previous(bytes, bytes + mono_array_length(previousState));
        std::vector<uint8_t> next;
        NetworkKit::BitStream stream;
        const bool written = view->WriteState(stream, &next, &previous, 127);
        *newState = CreateScriptingArrayCopy(next.data(), next.size(), mono_get_byte_class());
        if (!written)
            return nullptr;
        return CreateScriptingArrayCopy(stream.GetData(), stream.GetNumberOfBytesUsed(), mono_get_byte_class());
    }

    // Reads a state message (as WriteState makes it) into the view, as an unreliable update from player 1.
    void NetworkHooks_ReceiveState(MonoObject* managedView, MonoArray* message)
    {
        NetworkView* view = NetworkHooksView(managedView);
        if (view == nullptr || message == nullptr)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(message, 1, 0));
        NetworkKit::BitStream stream(bytes, mono_array_length(message));
        uint8_t id = 0;
        uint64_t time = 0;
        NetworkViewID viewID;
        if (!stream.ReadUInt8(id) || !stream.ReadUInt64(time) || !stream.ReadUInt8(id) || !viewID.Read(stream))
            return;
        NetworkMessageInfo info{static_cast<double>(time) / 1000.0, 1, viewID};
        view->ReceiveState(stream, info, id);
    }
    // Hands the view's game object a call carrying one float, as the manager does once a call from player 1 has
    // arrived and passed its routing.
    void NetworkHooks_ReceiveRPC(MonoObject* managedView, MonoString* managedName, float value)
    {
        NetworkView* view = NetworkHooksView(managedView);
        Fenra::GameObject* gameObject = view != nullptr ? view->GetGameObject() : nullptr;
        const NetworkScriptHooks& hooks = GetNetworkScriptHooks();
        if (gameObject == nullptr || managedName == nullptr || !hooks.invokeRPC)
            return;
        char* text = mono_string_to_utf8(managedName);
        const std::string name = text != nullptr ? text : "";
        mono_free(text);
        RPCValue argument;
        argument.type = RPCValueType::Float;
        argument.typeName = "Single";
        argument.floatValue = value;
        NetworkKit::BitStream stream;
        std::string error;
        if (!PackRPCArguments(name, {{RPCValueType::Float, "Single"}}, {argument}, &stream, error))
            return;
        const NetworkMessageInfo info{0.0, 1, view->GetViewID()};
        hooks.invokeRPC(*gameObject, name, stream, info, *view);
    }
    void NetworkHooks_SetRPCMethodCache(ScriptingBool enabled)
    {
        SetRPCMethodCacheEnabled(enabled != 0);
    }
} // namespace

void RegisterNetworkHooks()
{
    InternalCalls::Register("FenraEngineTests.NetworkHooks::SetRPCMethodCache", NetworkHooks_SetRPCMethodCache);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::WriteState", NetworkHooks_WriteState);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::ReceiveState", NetworkHooks_ReceiveState);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::ReceiveRPC", NetworkHooks_ReceiveRPC);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::WriteDeltaState", NetworkHooks_WriteDeltaState);
}

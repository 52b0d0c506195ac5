// Native ends of the test assembly's FenraEngineTests.NetworkHooks.

#include "tests/managed/NetworkHooks.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/ScriptNetworkRPC.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
    // Lets managed tests drive network views and the master-server host list directly, without a
    // second peer or a server. Calls that take a view resolve the managed wrapper here first, then
    // write its state to a byte array, read such a message back, or pass an RPC to the installed
    // script hook. A message from the full-state writer can be fed to the state reader, and the
    // record left by one delta write can serve as the previous state of the next. Callers still
    // test the returned view for null after the exception is raised.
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
        // The two nulls stand where the delta variant passes its new and previous records, so this
        // write neither compares with an earlier state nor keeps one.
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
        // Copies the managed bytes into a native vector, the form WriteState takes for a previous
        // record. An empty array gives an empty record, which is still passed as a non-null
        // pointer, unlike in the full write.
        const std::vector<uint8_t> previous(bytes, bytes + mono_array_length(previousState));
        std::vector<uint8_t> next;
        NetworkKit::BitStream stream;
        const bool written = view->WriteState(stream, &next, &previous, 127);
        *newState = CreateScriptingArrayCopy(next.data(), next.size(), mono_get_byte_class());
        // newState has already been assigned by now, so the caller gets the record even when the
        // returned message is null.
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
        // The header is a byte, a 64-bit time, a second byte and the view ID, and must be consumed
        // in that order so the stream stands at the state data. Both bytes go into id: the second
        // overwrites the first and is the one handed to ReceiveState. A message too short for the
        // header is dropped without touching the view.
        if (!stream.ReadUInt8(id) || !stream.ReadUInt64(time) || !stream.ReadUInt8(id) || !viewID.Read(stream))
            return;
        // The time on the wire is an integer in thousandths of the unit used here, so 2500 becomes
        // 2.5; the cast comes first to keep the fraction.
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
        // A non-null game object implies a non-null view, so view can be used below without
        // another test. The hook may be unset, in which case the call is dropped.
        if (gameObject == nullptr || managedName == nullptr || !hooks.invokeRPC)
            return;
        char* text = mono_string_to_utf8(managedName);
        // The name is copied before mono_free releases Mono's buffer; a failed conversion leaves
        // an empty name.
        const std::string name = text != nullptr ? text : "";
        mono_free(text);
        RPCValue argument;
        argument.type = RPCValueType::Float;
        argument.typeName = "Single";
        argument.floatValue = value;
        NetworkKit::BitStream stream;
        std::string error;
        // The declared parameter list and the argument must describe the same type, here one Float
        // named Single. If packing fails, the error text is discarded and nothing is invoked.
        if (!PackRPCArguments(name, {{RPCValueType::Float, "Single"}}, {argument}, &stream, error))
            return;
        const NetworkMessageInfo info{0.0, 1, view->GetViewID()};
        hooks.invokeRPC(*gameObject, name, stream, info, *view);
    }
    // Hands the view's game object a call whose arguments are these bytes as they came off the wire, as the
    // manager does once a call from player 1 has arrived and passed its routing.
    void NetworkHooks_ReceiveRPCBytes(MonoObject* managedView, MonoString* managedName, MonoArray* arguments)
    {
        NetworkView* view = NetworkHooksView(managedView);
        Fenra::GameObject* gameObject = view != nullptr ? view->GetGameObject() : nullptr;
        const NetworkScriptHooks& hooks = GetNetworkScriptHooks();
        if (gameObject == nullptr || managedName == nullptr || arguments == nullptr || !hooks.invokeRPC)
            return;
        const auto* bytes = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(arguments, 1, 0));
        // The bytes are neither checked nor repacked here, so a truncated or mistyped argument
        // list reaches the hook exactly as the test built it.
        NetworkKit::BitStream stream(bytes, mono_array_length(arguments));
        const NetworkMessageInfo info{0.0, 1, view->GetViewID()};
        hooks.invokeRPC(*gameObject, MonoStringToStd(managedName), stream, info, *view);
    }
    // Any nonzero value turns the cache on. The switch takes no view, so a test that changes it
    // should restore it afterwards.
    void NetworkHooks_SetRPCMethodCache(ScriptingBool enabled)
    {
        SetRPCMethodCacheEnabled(enabled != 0);
    }
} // namespace

namespace
{
    // The master-server interface's host list becomes one host, as if the master server had listed it.
    void NetworkHooks_ListHost(MonoString* name, int32_t port, MonoString* address, MonoString* guid, ScriptingBool nat)
    {
        using namespace NetworkKit::Table;
        using TableData = NetworkKit::Table::Table;
        TableData table;
        table.columns.resize(13);
        // Column types are positional and must agree with the cells filled below: numbers use a
        // cell's second field, text the third, bytes the fourth.
        const CellType types[13] = {CellType::Numeric, CellType::Text,  CellType::Numeric, CellType::Numeric,
                                    CellType::Numeric, CellType::Text,  CellType::Numeric, CellType::Numeric,
                                    CellType::Numeric, CellType::Bytes, CellType::Numeric, CellType::Text,
                                    CellType::Text};
        for (size_t c = 0; c < 13; ++c)
            table.columns[c].type = types[c];
        // Cells 0 to 3 and 11 are not assigned afterwards and keep their default value.
        Row row{1, std::vector<CellValue>(13)};
        row.cells[4] = CellValue{true, nat != 0 ? 1.0 : 0.0, "", {}};
        row.cells[5] = CellValue{true, 0.0, MonoStringToStd(name), {}};
        row.cells[6] = CellValue{true, 2.0, "", {}};
        row.cells[7] = CellValue{true, 8.0, "", {}};
        row.cells[8] = CellValue{true, 1.0, "", {}};
        const std::string text = MonoStringToStd(address);
        std::vector<uint8_t> block(16, 0);
        // At most 15 characters are copied into the 16 zeroed bytes, so the text stays
        // zero-terminated: 11 characters leave five zeros, and 20 are cut to 15.
        text.copy(reinterpret_cast<char*>(block.data()), 15);
        row.cells[9] = CellValue{true, 0.0, "", block};
        row.cells[10] = CellValue{true, static_cast<double>(port), "", {}};
        row.cells[12] = CellValue{true, 0.0, MonoStringToStd(guid), {}};
        table.rows.push_back(row);
        GetMasterServerInterface().ReadHostList(table);
    }
} // namespace

// Must run before managed code first calls one of these methods. Each key joins the managed type's
// full name and the method name with two colons, so a rename on the managed side has to be
// repeated here.
void RegisterNetworkHooks()
{
    InternalCalls::Register("FenraEngineTests.NetworkHooks::SetRPCMethodCache", NetworkHooks_SetRPCMethodCache);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::WriteState", NetworkHooks_WriteState);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::ReceiveState", NetworkHooks_ReceiveState);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::ReceiveRPC", NetworkHooks_ReceiveRPC);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::ReceiveRPCBytes", NetworkHooks_ReceiveRPCBytes);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::WriteDeltaState", NetworkHooks_WriteDeltaState);
    InternalCalls::Register("FenraEngineTests.NetworkHooks::ListHost", NetworkHooks_ListHost);
}

// Bindings of FenraEngine.MasterServer (scripting-api/network/MasterServer.cs): the master-server interface's
// settings, registration and host list. PollHostList fills new FenraEngine.HostData records field by field, by
// name, in the record's order.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>
#include <vector>

namespace
{
    // Passes static script calls on to the one object GetMasterServerInterface returns, so there
    // is no handle to resolve. The address and port setters change in place the address object
    // their getters read. Fetching hosts takes two calls: RequestHostList starts a query for a
    // game type, and PollHostList later turns the hosts the interface then holds into managed
    // records, written through SetField and SetString. Strings are converted at this border in
    // both directions, so the interface sees only std::string.
    MonoString* MasterServer_get_ipAddress()
    {
        return MonoStringNewFromStd(GetMasterServerInterface().GetAddress().ToString(false));
    }

    void MasterServer_set_ipAddress(MonoString* text)
    {
        GetMasterServerInterface().GetAddress().FromString(MonoStringToStd(text));
    }

    int32_t MasterServer_get_port()
    {
        return GetMasterServerInterface().GetAddress().port;
    }

    void MasterServer_set_port(int32_t port)
    {
        // The cast keeps the low 16 bits: 70000 is stored as 4464, and -1 as 65535.
        GetMasterServerInterface().GetAddress().port = static_cast<uint16_t>(port);
    }

    void MasterServer_RequestHostList(MonoString* gameType)
    {
        GetMasterServerInterface().QueryHostList(MonoStringToStd(gameType));
    }

    // Mono expects the address of the data for a value-type field, but the object pointer itself
    // for a reference field; the caller must pass the right one. A name the class lacks is skipped
    // silently, so renaming a managed field leaves it at its default with no error.
    void SetField(MonoObject* record, MonoClass* klass, const char* name, void* value)
    {
        if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
            mono_field_set_value(record, field, value);
    }

    void SetString(MonoObject* record, MonoClass* klass, const char* name, const std::string& text)
    {
        MonoString* managed = MonoStringNewFromStd(text);
        // The string object is passed itself, not the address of the local, because the field
        // holds a reference.
        SetField(record, klass, name, managed);
    }

    MonoArray* MasterServer_PollHostList()
    {
        const MonoManager* mono = GetMonoManagerPtr();
        MonoClass* klass = mono != nullptr ? mono->GetCommonClasses().hostData : nullptr;
        // Without the record class no array can be typed. This returns null before the interface
        // is polled, whereas a poll that finds no hosts gives an empty array.
        if (klass == nullptr)
            return nullptr;
        // A local list keeps the array length and the loop below in step, whatever happens to the
        // interface's own list meanwhile.
        const std::vector<HostData> hosts = GetMasterServerInterface().PollHostList();
        MonoArray* result = CreateScriptingArray(klass, hosts.size());
        if (result == nullptr)
            return nullptr;
        for (size_t i = 0; i < hosts.size(); ++i)
        {
            const HostData& host = hosts[i];
            MonoObject* record = MonoObjectNew(klass);
            // A failed allocation ends the copy early: the script gets an array of full length
            // whose remaining entries are null.
            if (record == nullptr)
                return result;
            // Mono copies as many bytes as the managed field has, so each number and flag goes
            // through an int32 local first and the address of that local is passed.
            int32_t nat = host.useNat != 0 ? 1 : 0;
            SetField(record, klass, "m_Nat", &nat);
            SetString(record, klass, "m_GameType", host.gameType);
            SetString(record, klass, "m_GameName", host.gameName);
            int32_t connected = host.connectedPlayers;
            SetField(record, klass, "m_ConnectedPlayers", &connected);
            int32_t limit = host.playerLimit;
            SetField(record, klass, "m_PlayerLimit", &limit);
            MonoArray* ips = CreateScriptingArray(mono_get_string_class(), host.IP.size());
            // If the array could not be made, the null test skips the loop and m_IP is set to
            // null; the other fields are still filled.
            for (size_t a = 0; ips != nullptr && a < host.IP.size(); ++a)
                mono_array_setref(ips, a, MonoStringNewFromStd(host.IP[a]));
            SetField(record, klass, "m_IP", ips);
            int32_t port = host.port;
            SetField(record, klass, "m_Port", &port);
            int32_t password = host.passwordProtected ? 1 : 0;
            SetField(record, klass, "m_PasswordProtected", &password);
            SetString(record, klass, "m_Comment", host.comment);
            SetString(record, klass, "m_GUID", host.guid);
            // The record is stored once its fields are set. mono_array_setref also tells the
            // garbage collector about the reference, which a plain pointer store would not.
            mono_array_setref(result, i, record);
        }
        return result;
    }

    void MasterServer_ClearHostList()
    {
        GetMasterServerInterface().ClearHostList();
    }

    void MasterServer_RegisterHost(MonoString* gameType, MonoString* gameName, MonoString* comment)
    {
        GetMasterServerInterface().RegisterHost(MonoStringToStd(gameType), MonoStringToStd(gameName),
                                                MonoStringToStd(comment));
    }

    void MasterServer_UnregisterHost()
    {
        GetMasterServerInterface().UnregisterHost();
    }

    int32_t MasterServer_get_updateRate()
    {
        return GetMasterServerInterface().GetUpdateRate();
    }

    void MasterServer_set_updateRate(int32_t seconds)
    {
        GetMasterServerInterface().SetUpdateRate(seconds);
    }

    ScriptingBool MasterServer_get_dedicatedServer()
    {
        // Booleans cross the border as ScriptingBool: exactly 1 or 0 on the way out, while the
        // setter takes any nonzero value as true.
        return GetMasterServerInterface().GetDedicatedServer() ? 1 : 0;
    }

    void MasterServer_set_dedicatedServer(ScriptingBool dedicated)
    {
        GetMasterServerInterface().SetDedicatedServer(dedicated != 0);
    }
} // namespace

void RegisterMasterServerBindings()
{
    using InternalCalls::Register;
    // A property is reached through its accessor methods, hence the get_ and set_ names. The two
    // halves are registered separately, and each text must match the managed declaration.
    Register("FenraEngine.MasterServer::get_ipAddress", MasterServer_get_ipAddress);
    Register("FenraEngine.MasterServer::set_ipAddress", MasterServer_set_ipAddress);
    Register("FenraEngine.MasterServer::get_port", MasterServer_get_port);
    Register("FenraEngine.MasterServer::set_port", MasterServer_set_port);
    Register("FenraEngine.MasterServer::RequestHostList", MasterServer_RequestHostList);
    Register("FenraEngine.MasterServer::PollHostList", MasterServer_PollHostList);
    Register("FenraEngine.MasterServer::ClearHostList", MasterServer_ClearHostList);
    Register("FenraEngine.MasterServer::RegisterHost", MasterServer_RegisterHost);
    Register("FenraEngine.MasterServer::UnregisterHost", MasterServer_UnregisterHost);
    Register("FenraEngine.MasterServer::get_updateRate", MasterServer_get_updateRate);
    Register("FenraEngine.MasterServer::set_updateRate", MasterServer_set_updateRate);
    Register("FenraEngine.MasterServer::get_dedicatedServer", MasterServer_get_dedicatedServer);
    Register("FenraEngine.MasterServer::set_dedicatedServer", MasterServer_set_dedicatedServer);
}

// Bindings of FenraEngine.Network, FenraEngine.NetworkPlayer and FenraEngine.NetworkViewID
// (scripting-api/network/): the network manager's connections, settings and players, and view IDs. Players cross
// as their bare index, view IDs as their three words through a pointer. Without a network manager (a tool's
// engine) getters answer defaults and the rest does nothing.

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkUtility.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"

#include <string>
#include <vector>

namespace
{
    /// FenraEngine.NetworkPlayer as it lies in memory: the bare index.
    struct ManagedNetworkPlayer
    {
        // Must stay the only field and 32 bits wide: Network_get_connections fills a managed array
        // of this type straight from int32_t values, and GetOwner writes the index through a
        // pointer to it.
        int32_t index;
    };

    // The one place where the bindings fetch the manager. It may return null, so callers test the
    // result on each call and do not keep it.
    NetworkManager* Manager()
    {
        return GetNetworkManagerIfExists();
    }

    // [SECTION] Network: connections

    int32_t Network_InitializeServer(int32_t connections, int32_t listenPort, ScriptingBool useNat)
    {
        NetworkManager* manager = Manager();
        // Without a manager the answer is -2, the same value the connect and connection-test calls
        // below give in that case.
        return manager != nullptr ? manager->InitializeServer(connections, listenPort, useNat != 0) : -2;
    }

    // The older form without a NAT argument. It goes through Network_InitializeServer with useNat
    // 0, so both share the same handling of a missing manager.
    int32_t Network_Internal_InitializeServerDeprecated(int32_t connections, int32_t listenPort)
    {
        return Network_InitializeServer(connections, listenPort, 0);
    }

    // Both strings are copied into std::string before Connect runs, so the manager works on native
    // text and not on managed objects.
    int32_t Network_Internal_ConnectToSingleIP(MonoString* ip, int32_t remotePort, int32_t localPort,
                                               MonoString* password)
    {
        NetworkManager* manager = Manager();
        return manager != nullptr
                   ? manager->Connect(MonoStringToStd(ip), remotePort, localPort, MonoStringToStd(password))
                   : -2;
    }

    // Offers the manager several addresses for one connection attempt, with the ports and password
    // common to the whole list.
    int32_t Network_Internal_ConnectToIPs(MonoArray* ips, int32_t remotePort, int32_t localPort, MonoString* password)
    {
        NetworkManager* manager = Manager();
        // Tested before the array is read, so no text is converted when there is nobody to
        // connect.
        if (manager == nullptr)
            return -2;
        std::vector<std::string> texts;
        // A null array counts as length 0, so the loop is skipped and the manager receives an
        // empty list instead of the code reading through null.
        const size_t count = ips != nullptr ? GetManagedArrayLength(ips) : 0;
        // Order is kept: element 0 of the managed array becomes texts[0], and duplicates are
        // passed on as they are.
        for (size_t i = 0; i < count; ++i)
            texts.push_back(MonoStringToStd(mono_array_get(ips, MonoString*, i)));
        return manager->ConnectToIPs(texts, remotePort, localPort, MonoStringToStd(password));
    }

    // The script chooses only the timeout; the second argument of the manager's Disconnect is
    // fixed at true.
    void Network_Disconnect(int32_t timeout)
    {
        if (NetworkManager* manager = Manager())
            manager->Disconnect(timeout, true);
    }

    // player is the bare index taken from a NetworkPlayer. notify is turned into a real bool, with
    // any non-zero value meaning true.
    void Network_Internal_CloseConnection(int32_t player, ScriptingBool notify)
    {
        if (NetworkManager* manager = Manager())
            manager->CloseConnection(player, notify != 0);
    }

    // Returns a new managed array of NetworkPlayer. Two cases differ: with no script manager or no
    // NetworkPlayer class the result is null, while with no network manager it is an array of
    // length 0.
    MonoArray* Network_get_connections()
    {
        NetworkManager* manager = Manager();
        const MonoManager* scripts = GetMonoManagerPtr();
        // The element class is needed to create the array at all, so this is checked before the
        // players are collected.
        if (scripts == nullptr || scripts->GetCommonClasses().networkPlayer == nullptr)
            return nullptr;
        const std::vector<int32_t> players = manager != nullptr ? manager->GetConnections() : std::vector<int32_t>();
        // The indices are copied as raw elements, which works because a NetworkPlayer is one
        // int32_t. Connections 1 and 3 become two NetworkPlayer values with index 1 and 3.
        return CreateScriptingArrayCopy(players.data(), players.size(), scripts->GetCommonClasses().networkPlayer);
    }

    // Answers the local player's index, or -1 without a manager. It is registered twice, for
    // Network and for NetworkPlayer, so a change here reaches both classes.
    int32_t Network_Internal_GetPlayer()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetPlayerID() : -1;
    }

    // Without a manager both this and isServer answer 0, so a script must not take "not a client"
    // to mean "a server".
    ScriptingBool Network_get_isClient()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr && manager->IsClient() ? 1 : 0;
    }

    ScriptingBool Network_get_isServer()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr && manager->IsServer() ? 1 : 0;
    }

    // The manager's peer type crosses as a plain number, so its values have to agree with those
    // the managed side expects.
    int32_t Network_get_peerType()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetPeerType() : 0;
    }

    // The result goes out through the pointer. It is written in both cases, so the caller's
    // variable never keeps an old ID: without a manager it becomes the unassigned one.
    void Network_Internal_AllocateViewID(NetworkViewID* viewID)
    {
        NetworkManager* manager = Manager();
        *viewID = manager != nullptr ? manager->AllocateViewID() : NetworkViewID::Unassigned();
    }

    // Creates a copy of the prefab through the network manager and returns its managed wrapper.
    // Position and rotation come by pointer and are read without a null test, so the managed side
    // has to pass them by reference.
    MonoObject* Network_INTERNAL_CALL_Instantiate(MonoObject* prefab, const Vector3f* position,
                                                  const Quaternionf* rotation, int32_t group)
    {
        Object* original = ManagedWrapperToObject(prefab);
        // Comes before the manager is looked up, so a null or destroyed prefab raises even where
        // there is no manager. A valid prefab without a manager returns null and raises nothing.
        if (original == nullptr)
        {
            RaiseNullReferenceException(prefab);
            return nullptr;
        }
        NetworkManager* manager = Manager();
        return manager != nullptr ? ObjectToManagedWrapper(manager->Instantiate(*original, *position, *rotation, group))
                                  : nullptr;
    }

    // Names the object to destroy by its view ID and not by a managed handle, so no wrapper is
    // resolved here and nothing is raised.
    void Network_INTERNAL_CALL_Destroy(NetworkViewID* viewID)
    {
        if (NetworkManager* manager = Manager())
            manager->DestroyViewID(*viewID);
    }

    // Takes only a player index; which objects belong to that player is left to the manager.
    void Network_Internal_DestroyPlayerObjects(int32_t player)
    {
        if (NetworkManager* manager = Manager())
            manager->DestroyPlayerObjects(player);
    }

    // Player, view ID and group mask are handed on together and unchanged. The mask is unsigned,
    // so it can carry all 32 bits, one per group.
    void Network_INTERNAL_CALL_Internal_RemoveRPCs(int32_t player, NetworkViewID* viewID, uint32_t groupMask)
    {
        if (NetworkManager* manager = Manager())
            manager->RemoveRPCs(player, *viewID, groupMask);
    }

    // Switches sending for a group without naming a player; the next function does it for a single
    // player.
    void Network_Internal_SetSendingGlobal(int32_t group, ScriptingBool enabled)
    {
        if (NetworkManager* manager = Manager())
            manager->SetSendingGlobal(group, enabled != 0);
    }

    // The player comes first and the group second, in the manager's call as well. Both are
    // int32_t, so swapping them would still compile.
    void Network_Internal_SetSendingSpecific(int32_t player, int32_t group, ScriptingBool enabled)
    {
        if (NetworkManager* manager = Manager())
            manager->SetSendingEnabled(player, group, enabled != 0);
    }

    // Receiving is set per player and group only; unlike sending, it has no variant here without a
    // player.
    void Network_Internal_SetReceivingEnabled(int32_t player, int32_t group, ScriptingBool enabled)
    {
        if (NetworkManager* manager = Manager())
            manager->SetReceivingEnabled(player, group, enabled != 0);
    }

    void Network_SetLevelPrefix(int32_t prefix)
    {
        if (NetworkManager* manager = Manager())
            manager->SetLevelPrefix(prefix);
    }

    // Answers -1 without a manager, which keeps "no measurement" apart from a ping of 0.
    int32_t Network_Internal_GetLastPing(int32_t player)
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetLastPing(player) : -1;
    }

    int32_t Network_Internal_GetAveragePing(int32_t player)
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetAveragePing(player) : -1;
    }

    // A double is returned through the pointer, and it is written even without a manager, as 0.0,
    // so the caller does not read an unset value.
    void Network_Internal_GetTime(double* time)
    {
        NetworkManager* manager = Manager();
        *time = manager != nullptr ? manager->GetTime() : 0.0;
    }

    void Network_InitializeSecurity()
    {
        if (NetworkManager* manager = Manager())
            manager->InitializeSecurity();
    }

    // Asks NetworkUtility directly and needs no network manager, so unlike its neighbours it gives
    // a real answer in an engine that has none.
    ScriptingBool Network_HavePublicAddress()
    {
        return NetworkUtility::CheckForPublicAddress() ? 1 : 0;
    }

    // The manager's first flag is false here and true in TestConnectionNAT, which is what sets the
    // two tests apart. force lets the script fill the second flag.
    int32_t Network_TestConnection(ScriptingBool force)
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->TestConnection(false, force != 0) : -2;
    }

    int32_t Network_TestConnectionNAT()
    {
        NetworkManager* manager = Manager();
        // Both flags are true, so this test behaves as TestConnection does with force set, and the
        // script cannot choose otherwise.
        return manager != nullptr ? manager->TestConnection(true, true) : -2;
    }

    // Connects to a server by its GUID, given as text. Only the missing manager is answered here,
    // with -2; other results come from ConnectByGUID.
    int32_t Network_Internal_ConnectToGuid(MonoString* guid, MonoString* password)
    {
        NetworkManager* manager = Manager();
        if (manager == nullptr)
            return -2;
        // Text that is no GUID number connects to GUID 0, which the facilitator does not know.
        NetworkKit::GUID64 server;
        // server was declared without a value, so a failed parse sets it to 0 outright and the
        // result does not depend on what FromString left behind.
        if (!server.FromString(MonoStringToStd(guid)))
            server.value = 0;
        return manager->ConnectByGUID(server, 0, MonoStringToStd(password));
    }

    // [SECTION] Network: settings

    float Network_get_sendRate()
    {
        NetworkManager* manager = Manager();
        // The fallback is 15 and not 0. Since the setter drops its value when there is no manager,
        // a script that sets 30 there still reads 15.
        return manager != nullptr ? manager->GetSendRate() : 15.0f;
    }

    void Network_set_sendRate(float rate)
    {
        if (NetworkManager* manager = Manager())
            manager->SetSendRate(rate);
    }

    // Answers 0 without a manager: no queue is running when nothing owns one.
    ScriptingBool Network_get_isMessageQueueRunning()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr && manager->GetMessageQueueRunning() ? 1 : 0;
    }

    void Network_set_isMessageQueueRunning(ScriptingBool running)
    {
        if (NetworkManager* manager = Manager())
            manager->SetMessageQueueRunning(running != 0);
    }

    int32_t Network_get_minimumAllocatableViewIDs()
    {
        NetworkManager* manager = Manager();
        // As with sendRate the fallback is a fixed non-zero number, 100, and a value set without a
        // manager is not remembered.
        return manager != nullptr ? manager->GetMinimumAllocatableViewIDs() : 100;
    }

    void Network_set_minimumAllocatableViewIDs(int32_t minimum)
    {
        if (NetworkManager* manager = Manager())
            manager->SetMinimumAllocatableViewIDs(minimum);
    }

    // Reads 0 without a manager, in contrast to the non-zero fallbacks of sendRate and
    // minimumAllocatableViewIDs.
    int32_t Network_get_maxConnections()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetMaxConnections() : 0;
    }

    void Network_set_maxConnections(int32_t connections)
    {
        if (NetworkManager* manager = Manager())
            manager->SetMaxConnections(connections);
    }

    MonoString* Network_get_incomingPassword()
    {
        NetworkManager* manager = Manager();
        // Without a manager the script gets an empty string and not null, so it can use the result
        // without a null test. The other text getters below follow the same rule.
        return MonoStringNewFromStd(manager != nullptr ? manager->GetIncomingPassword() : std::string());
    }

    void Network_set_incomingPassword(MonoString* password)
    {
        if (NetworkManager* manager = Manager())
            manager->SetIncomingPassword(MonoStringToStd(password));
    }

    // The log level is the manager's debug level under another name, passed as a plain number in
    // both directions.
    int32_t Network_get_logLevel()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetDebugLevel() : 0;
    }

    void Network_set_logLevel(int32_t level)
    {
        if (NetworkManager* manager = Manager())
            manager->SetDebugLevel(level);
    }

    // Reads the manager's stored setting. The useNat argument of InitializeServer is a separate
    // value passed with that call.
    ScriptingBool Network_get_useNat()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr && manager->GetUseNat() ? 1 : 0;
    }

    void Network_set_useNat(ScriptingBool useNat)
    {
        if (NetworkManager* manager = Manager())
            manager->SetUseNat(useNat != 0);
    }

    // The facilitator's text carries its port; the tester's and the proxy's do not.
    MonoString* Network_get_natFacilitatorIP()
    {
        NetworkManager* manager = Manager();
        // Returns early because the code below would otherwise append a port: the script gets an
        // empty text, not ":0".
        if (manager == nullptr)
            return MonoStringNewFromStd(std::string());
        const NetworkKit::SystemAddress& address = manager->GetFacilitatorAddress(true);
        // ToString(false) leaves the port out, so it is added by hand. With port 5000 the text
        // ends in ":5000".
        return MonoStringNewFromStd(address.ToString(false) + ":" + std::to_string(address.port));
    }

    // Parses straight into the address the manager holds. GetFacilitatorAddress takes false when
    // the address is about to be changed and true in the two getters, so keep that difference when
    // adding a member.
    void Network_set_natFacilitatorIP(MonoString* text)
    {
        if (NetworkManager* manager = Manager())
            manager->GetFacilitatorAddress(false).FromString(MonoStringToStd(text));
    }

    int32_t Network_get_natFacilitatorPort()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetFacilitatorAddress(true).port : 0;
    }

    // Assigns through the reference the manager returns, so no separate setter call follows. The
    // cast keeps the low 16 bits: 5000 stays 5000, while 65537 becomes 1.
    void Network_set_natFacilitatorPort(int32_t port)
    {
        if (NetworkManager* manager = Manager())
            manager->GetFacilitatorAddress(false).port = static_cast<uint16_t>(port);
    }

    MonoString* Network_get_connectionTesterIP()
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetConnectionTesterAddress().ToString(false)
                                                       : std::string());
    }

    // Replaces only the tester's IP. It edits a copy and hands it back through
    // SetConnectionTesterAddress, so text that does not parse leaves the manager's address
    // untouched.
    void Network_set_connectionTesterIP(MonoString* text)
    {
        NetworkManager* manager = Manager();
        if (manager == nullptr)
            return;
        NetworkKit::SystemAddress address = manager->GetConnectionTesterAddress();
        // Remembered before parsing, because FromString works on the whole address and may change
        // the port.
        const uint16_t port = address.port;
        if (address.FromString(MonoStringToStd(text)))
        {
            // Puts the old port back. With port 5000 stored, setting a new IP leaves 5000 in
            // force, and the port changes only through connectionTesterPort.
            address.port = port;
            manager->SetConnectionTesterAddress(address);
        }
    }

    int32_t Network_get_connectionTesterPort()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetConnectionTesterAddress().port : 0;
    }

    // The counterpart of the IP setter: the copy keeps the current IP and only the port is
    // replaced before the address is stored again. The port is cut to 16 bits as for the
    // facilitator.
    void Network_set_connectionTesterPort(int32_t port)
    {
        NetworkManager* manager = Manager();
        if (manager == nullptr)
            return;
        NetworkKit::SystemAddress address = manager->GetConnectionTesterAddress();
        address.port = static_cast<uint16_t>(port);
        manager->SetConnectionTesterAddress(address);
    }

    ScriptingBool Network_get_useProxy()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr && manager->GetUseProxy() ? 1 : 0;
    }

    void Network_set_useProxy(ScriptingBool useProxy)
    {
        if (NetworkManager* manager = Manager())
            manager->SetUseProxy(useProxy != 0);
    }

    // Gives the IP alone; the port has its own property, so the two are read separately.
    MonoString* Network_get_proxyIP()
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetProxyAddress().ToString(false) : std::string());
    }

    void Network_set_proxyIP(MonoString* text)
    {
        // The proxy address is edited in place, unlike the tester's. This relies on
        // GetProxyAddress returning a reference; with a copy the line would still compile but the
        // new IP would be lost.
        if (NetworkManager* manager = Manager())
            manager->GetProxyAddress().FromString(MonoStringToStd(text));
    }

    int32_t Network_get_proxyPort()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetProxyAddress().port : 0;
    }

    void Network_set_proxyPort(int32_t port)
    {
        // Also written in place through the reference, so the IP part stays as it was.
        if (NetworkManager* manager = Manager())
            manager->GetProxyAddress().port = static_cast<uint16_t>(port);
    }

    MonoString* Network_get_proxyPassword()
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetProxyPassword() : std::string());
    }

    void Network_set_proxyPassword(MonoString* password)
    {
        if (NetworkManager* manager = Manager())
            manager->SetProxyPassword(MonoStringToStd(password));
    }

    // [SECTION] NetworkPlayer

    MonoString* NetworkPlayer_Internal_GetIPAddress(int32_t player)
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetIPAddress(player) : std::string());
    }

    int32_t NetworkPlayer_Internal_GetPort(int32_t player)
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetPort(player) : 0;
    }

    MonoString* NetworkPlayer_Internal_GetExternalIP()
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetExternalIP() : std::string());
    }

    int32_t NetworkPlayer_Internal_GetExternalPort()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetExternalPort() : 0;
    }

    // The managed name says local where the manager says internal; both mean this machine's own
    // address as opposed to the external one.
    MonoString* NetworkPlayer_Internal_GetLocalIP()
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetInternalIP() : std::string());
    }

    int32_t NetworkPlayer_Internal_GetLocalPort()
    {
        NetworkManager* manager = Manager();
        return manager != nullptr ? manager->GetLocalPort() : 0;
    }

    // The GUID crosses as text, the same form that Internal_ConnectToGuid parses back into a
    // number.
    MonoString* NetworkPlayer_Internal_GetGUID(int32_t player)
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetGUID(player) : std::string());
    }

    MonoString* NetworkPlayer_Internal_GetLocalGUID()
    {
        NetworkManager* manager = Manager();
        return MonoStringNewFromStd(manager != nullptr ? manager->GetLocalGUID() : std::string());
    }

    // [SECTION] NetworkViewID

    NetworkViewID NetworkViewID_get_unassigned()
    {
        return NetworkViewID::Unassigned();
    }

    // Ownership is known only to the manager, so without one no view ID counts as the script's
    // own, not even a valid one.
    ScriptingBool NetworkViewID_INTERNAL_CALL_Internal_IsMine(NetworkViewID* viewID)
    {
        NetworkManager* manager = Manager();
        return manager != nullptr && manager->IsViewIDMine(*viewID) ? 1 : 0;
    }

    void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(NetworkViewID* viewID, ManagedNetworkPlayer* player)
    {
        NetworkManager* manager = Manager();
        // Written in both cases. Without a manager the owner is index -1, the same answer
        // Internal_GetPlayer gives there.
        player->index = manager != nullptr ? manager->GetViewIDOwner(*viewID) : -1;
    }

    // Formats the ID from its own contents, so it works without a manager. Compare below does not
    // need one either.
    MonoString* NetworkViewID_INTERNAL_CALL_Internal_GetString(NetworkViewID* viewID)
    {
        return MonoStringNewFromStd(viewID->ToString());
    }

    // Equality is that of NetworkViewID's own operator, applied to the values behind the pointers:
    // two separate variables holding the same ID compare equal.
    ScriptingBool NetworkViewID_INTERNAL_CALL_Internal_Compare(NetworkViewID* lhs, NetworkViewID* rhs)
    {
        return *lhs == *rhs ? 1 : 0;
    }
} // namespace

// Connects the managed names of three classes to the functions above. A name must match its
// managed declaration letter for letter, and the function's parameters must match in order and
// width, since Mono calls it through a bare pointer.
void RegisterNetworkBindings()
{
    using InternalCalls::Register;
    Register("FenraEngine.Network::InitializeServer", Network_InitializeServer);
    Register("FenraEngine.Network::Internal_InitializeServerDeprecated", Network_Internal_InitializeServerDeprecated);
    Register("FenraEngine.Network::Internal_ConnectToSingleIP", Network_Internal_ConnectToSingleIP);
    Register("FenraEngine.Network::Internal_ConnectToIPs", Network_Internal_ConnectToIPs);
    Register("FenraEngine.Network::Disconnect", Network_Disconnect);
    Register("FenraEngine.Network::Internal_CloseConnection", Network_Internal_CloseConnection);
    Register("FenraEngine.Network::get_connections", Network_get_connections);
    Register("FenraEngine.Network::Internal_GetPlayer", Network_Internal_GetPlayer);
    Register("FenraEngine.Network::get_isClient", Network_get_isClient);
    Register("FenraEngine.Network::get_isServer", Network_get_isServer);
    Register("FenraEngine.Network::get_peerType", Network_get_peerType);
    Register("FenraEngine.Network::Internal_AllocateViewID", Network_Internal_AllocateViewID);
    // The INTERNAL_CALL_ names belong to functions that take structs such as positions or view IDs
    // by pointer. The prefix is part of the managed method's name and has to stay in the string.
    Register("FenraEngine.Network::INTERNAL_CALL_Instantiate", Network_INTERNAL_CALL_Instantiate);
    Register("FenraEngine.Network::INTERNAL_CALL_Destroy", Network_INTERNAL_CALL_Destroy);
    Register("FenraEngine.Network::Internal_DestroyPlayerObjects", Network_Internal_DestroyPlayerObjects);
    Register("FenraEngine.Network::INTERNAL_CALL_Internal_RemoveRPCs", Network_INTERNAL_CALL_Internal_RemoveRPCs);
    Register("FenraEngine.Network::Internal_SetSendingGlobal", Network_Internal_SetSendingGlobal);
    Register("FenraEngine.Network::Internal_SetSendingSpecific", Network_Internal_SetSendingSpecific);
    Register("FenraEngine.Network::Internal_SetReceivingEnabled", Network_Internal_SetReceivingEnabled);
    Register("FenraEngine.Network::SetLevelPrefix", Network_SetLevelPrefix);
    Register("FenraEngine.Network::Internal_GetLastPing", Network_Internal_GetLastPing);
    Register("FenraEngine.Network::Internal_GetAveragePing", Network_Internal_GetAveragePing);
    Register("FenraEngine.Network::Internal_GetTime", Network_Internal_GetTime);
    Register("FenraEngine.Network::InitializeSecurity", Network_InitializeSecurity);
    Register("FenraEngine.Network::HavePublicAddress", Network_HavePublicAddress);
    Register("FenraEngine.Network::TestConnection", Network_TestConnection);
    Register("FenraEngine.Network::TestConnectionNAT", Network_TestConnectionNAT);
    Register("FenraEngine.Network::Internal_ConnectToGuid", Network_Internal_ConnectToGuid);
    Register("FenraEngine.Network::get_sendRate", Network_get_sendRate);
    Register("FenraEngine.Network::set_sendRate", Network_set_sendRate);
    Register("FenraEngine.Network::get_isMessageQueueRunning", Network_get_isMessageQueueRunning);
    Register("FenraEngine.Network::set_isMessageQueueRunning", Network_set_isMessageQueueRunning);
    Register("FenraEngine.Network::get_minimumAllocatableViewIDs", Network_get_minimumAllocatableViewIDs);
    Register("FenraEngine.Network::set_minimumAllocatableViewIDs", Network_set_minimumAllocatableViewIDs);
    Register("FenraEngine.Network::get_maxConnections", Network_get_maxConnections);
    Register("FenraEngine.Network::set_maxConnections", Network_set_maxConnections);
    Register("FenraEngine.Network::get_incomingPassword", Network_get_incomingPassword);
    Register("FenraEngine.Network::set_incomingPassword", Network_set_incomingPassword);
    Register("FenraEngine.Network::get_logLevel", Network_get_logLevel);
    Register("FenraEngine.Network::set_logLevel", Network_set_logLevel);
    Register("FenraEngine.Network::get_useNat", Network_get_useNat);
    Register("FenraEngine.Network::set_useNat", Network_set_useNat);
    Register("FenraEngine.Network::get_natFacilitatorIP", Network_get_natFacilitatorIP);
    Register("FenraEngine.Network::set_natFacilitatorIP", Network_set_natFacilitatorIP);
    Register("FenraEngine.Network::get_natFacilitatorPort", Network_get_natFacilitatorPort);
    Register("FenraEngine.Network::set_natFacilitatorPort", Network_set_natFacilitatorPort);
    Register("FenraEngine.Network::get_connectionTesterIP", Network_get_connectionTesterIP);
    Register("FenraEngine.Network::set_connectionTesterIP", Network_set_connectionTesterIP);
    Register("FenraEngine.Network::get_connectionTesterPort", Network_get_connectionTesterPort);
    Register("FenraEngine.Network::set_connectionTesterPort", Network_set_connectionTesterPort);
    Register("FenraEngine.Network::get_useProxy", Network_get_useProxy);
    Register("FenraEngine.Network::set_useProxy", Network_set_useProxy);
    Register("FenraEngine.Network::get_proxyIP", Network_get_proxyIP);
    Register("FenraEngine.Network::set_proxyIP", Network_set_proxyIP);
    Register("FenraEngine.Network::get_proxyPort", Network_get_proxyPort);
    Register("FenraEngine.Network::set_proxyPort", Network_set_proxyPort);
    Register("FenraEngine.Network::get_proxyPassword", Network_get_proxyPassword);
    Register("FenraEngine.Network::set_proxyPassword", Network_set_proxyPassword);

    Register("FenraEngine.NetworkPlayer::Internal_GetIPAddress", NetworkPlayer_Internal_GetIPAddress);
    Register("FenraEngine.NetworkPlayer::Internal_GetPort", NetworkPlayer_Internal_GetPort);
    Register("FenraEngine.NetworkPlayer::Internal_GetExternalIP", NetworkPlayer_Internal_GetExternalIP);
    Register("FenraEngine.NetworkPlayer::Internal_GetExternalPort", NetworkPlayer_Internal_GetExternalPort);
    Register("FenraEngine.NetworkPlayer::Internal_GetLocalIP", NetworkPlayer_Internal_GetLocalIP);
    Register("FenraEngine.NetworkPlayer::Internal_GetLocalPort", NetworkPlayer_Internal_GetLocalPort);
    // Reuses the Network function: both managed methods ask for the local player's index, so there
    // is no NetworkPlayer version of it.
    Register("FenraEngine.NetworkPlayer::Internal_GetPlayerIndex", Network_Internal_GetPlayer);
    Register("FenraEngine.NetworkPlayer::Internal_GetGUID", NetworkPlayer_Internal_GetGUID);
    Register("FenraEngine.NetworkPlayer::Internal_GetLocalGUID", NetworkPlayer_Internal_GetLocalGUID);

    // View ID members that need the manager and those that work on the value alone are registered
    // alike; the difference lies only in the functions.
    Register("FenraEngine.NetworkViewID::get_unassigned", NetworkViewID_get_unassigned);
    Register("FenraEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine", NetworkViewID_INTERNAL_CALL_Internal_IsMine);
    Register("FenraEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
             NetworkViewID_INTERNAL_CALL_Internal_GetOwner);
    Register("FenraEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString",
             NetworkViewID_INTERNAL_CALL_Internal_GetString);
    Register("FenraEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare", NetworkViewID_INTERNAL_CALL_Internal_Compare);
}

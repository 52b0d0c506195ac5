#pragma once
// The global manager of multiplayer networking (manager slot 15): it owns the kit peer, the table of connected
// players with their group masks, the view-ID allocator and the settings, starts servers and clients, and runs
// the per-frame network update that receives and dispatches packets.
//
// A remote system is never trusted: each engine message is accepted only in the role and from the system it
// belongs to (the init message only on a connecting client from its server, the connect and buffered-RPC
// messages only on a server, a second connect from a known address is ignored), and every field is read with
// its length checked.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkKit/NetworkKitPeer.h"
#include "Runtime/Network/NetworkKit/NetworkKitPlugins.h"
#include "Runtime/Network/NetworkPingQueue.h"
#include "Runtime/Network/NetworkViewIDAllocator.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Utilities/GUID.h"

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace Fenra
{
    class GameObject;
}
class ConnectionTester;
class NetworkView;
class Transform;

/// The prefab map's keys in the order of the stored map: word by word from data[0], as unsigned numbers.
struct GUIDWordOrder
{
    bool operator()(const GUID& a, const GUID& b) const
    {
        for (int i = 0; i < 4; ++i)
        {
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        }
        return false;
    }
};

template <> struct SerializeTraits<GUID>
{
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction> static void Transfer(GUID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.data[0], "data[0]");
        transfer.Transfer(data.data[1], "data[1]");
        transfer.Transfer(data.data[2], "data[2]");
        transfer.Transfer(data.data[3], "data[3]");
    }
    static constexpr bool kMightContainReference = false;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 16;
};

/// One connected player: on a server one per client, on a client one for the server.
struct NetworkPlayerRecord
{
    int32_t playerIndex = -1;
    int32_t scopeSlot = 0;
    NetworkKit::SystemAddress address;
    uint32_t receivingMask = 0xFFFFFFFFu;
    uint32_t sendingMask = 0xFFFFFFFFu;
    /// Set while the player's departure is announced, so sends from those handlers skip it.
    bool disconnected = false;
    bool relayed = false;
    std::string guid;
};

/// One call kept for the players who join later: the whole parameter stream (envelope and arguments).
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    int32_t player = -1;
    int32_t group = 0;
    NetworkKit::BitStream stream;
};

/// What "__RPCNetworkInstantiate" carries, as read from its parameter stream.
struct NetworkInstantiateParameters
{
    int32_t group = 0;
    GUID asset;
    /// 255 for the game object itself.
    uint8_t componentIndex = 255;
    Vector3f position{0.0f, 0.0f, 0.0f};
    Quaternionf rotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<NetworkViewID> viewIDs;
};

/// Reads the parameters; false (with the reason) when the stream ends early or the ID count is negative or
/// larger than the stream can hold. Only what the stream holds is ever allocated.
bool ReadNetworkInstantiateParameters(NetworkKit::BitStream& stream, NetworkInstantiateParameters& parameters,
                                      std::string& error);
void WriteNetworkInstantiateParameters(NetworkKit::BitStream& stream, const NetworkInstantiateParameters& parameters);

/// A named call's parameter bits as a stream to read.
NetworkKit::BitStream RPCParameterStream(const NetworkKit::RPCCall& call);

/// Script method names that carry the RPC attribute: the script host reports each one when it builds a class's
/// method table, and every network manager registers them with its kit peer, ReceiveRPC as the handler.
void RegisterScriptRPCName(const std::string& name);

namespace NetworkPeerType
{
    constexpr int32_t kDisconnected = 0;
    constexpr int32_t kServer = 1;
    constexpr int32_t kClient = 2;
} // namespace NetworkPeerType

namespace NetworkMessageID
{
    constexpr uint8_t kStateUpdate = 127;
    constexpr uint8_t kInitialState = 128;
    constexpr uint8_t kClientInit = 129;
    constexpr uint8_t kRemoveRPCs = 130;
    constexpr uint8_t kRequestConnect = 131;
    constexpr uint8_t kProxyClientInit = 132;
    constexpr uint8_t kProxyClientMessage = 133;
    constexpr uint8_t kProxyServerMessage = 134;
    constexpr uint8_t kProxyRelayed = 135;
    constexpr uint8_t kProxyServerInit = 136;
} // namespace NetworkMessageID

/// The manager's own named calls, beside the user RPCs of scripts.
namespace NetworkInternalRPC
{
    constexpr const char kInstantiate[] = "__RPCNetworkInstantiate";
    constexpr const char kRequestViewIDBatch[] = "__RPCRequestViewIDBatch";
    constexpr const char kReceiveViewIDBatch[] = "__RPCReceiveViewIDBatch";
    constexpr const char kDestroy[] = "__RPCNetworkDestroy";
} // namespace NetworkInternalRPC

class NetworkManager : public GlobalGameManager
{
    FENRA_OBJECT(NetworkManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkManager() override;

    void AfterLoad(AfterLoadMode mode) override;
    void NetworkUpdate() override { Update(); }
    void ApplicationWillQuit() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // Stored under the type name "int", as the files of other versions have it.
        transfer.TransferWithTypeString(m_DebugLevel, "m_DebugLevel", "int");
        transfer.Transfer(m_Sendrate, "m_Sendrate");
        transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab", 1);
    }

    // [SECTION] Connections
    /// 0, or -2 when the peer cannot start.
    int32_t InitializeServer(int32_t connections, int32_t listenPort, bool useNat);
    /// 0, -2 when the peer cannot start, -3 when the kit refuses the connect.
    int32_t Connect(const std::string& ip, int32_t remotePort, int32_t listenPort, const std::string& password);
    /// Pings every address and connects to the first that answers; -4 for an empty list.
    int32_t ConnectToIPs(const std::vector<std::string>& ips, int32_t remotePort, int32_t listenPort,
                         const std::string& password);
    void Disconnect(int32_t timeoutMS, bool resetSecurity);
    void CloseConnection(int32_t player, bool sendNotification);
    /// The per-frame update: receives and dispatches packets while the message queue runs.
    void Update();
    /// Dispatches one packet as the update does: by its id, or by the id behind a timestamp.
    void HandlePacket(std::unique_ptr<NetworkKit::Packet> packet);
    void ProcessPacket(uint8_t messageID);

    // [SECTION] Settings and queries
    int32_t GetPeerType() const { return m_PeerType; }
    bool IsServer() const { return m_PeerType == NetworkPeerType::kServer; }
    bool IsClient() const { return m_PeerType == NetworkPeerType::kClient; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    int32_t GetMinimumAllocatableViewIDs() const { return m_MinimumAllocatableViewIDs; }
    void SetMinimumAllocatableViewIDs(int32_t minimum);
    void SetLevelPrefix(int32_t prefix) { m_LevelPrefix = prefix; }
    int32_t GetLevelPrefix() const { return m_LevelPrefix; }
    int32_t GetMaxConnections() const { return m_MaxConnections; }
    void SetMaxConnections(int32_t connections);
    std::string GetIncomingPassword() const { return m_Peer->GetIncomingPassword(); }
    void SetIncomingPassword(const std::string& password) { m_Peer->SetIncomingPassword(password); }
    bool IsPasswordProtected() const { return !m_Peer->GetIncomingPassword().empty(); }
    /// The kit has no cryptography: security stays off, and saying so is an error.
    void InitializeSecurity();
    bool GetUseNat() const { return m_UseNat; }
    void SetUseNat(bool useNat) { m_UseNat = useNat; }
    double GetTime() const;
    uint64_t GetTimeMS() const;

    int32_t GetConnectionCount() const { return static_cast<int32_t>(m_Players.size()); }
    std::vector<int32_t> GetConnections() const;
    std::string GetInternalIP() const;
    int32_t GetLocalPort() const;
    std::string GetExternalIP() const;
    int32_t GetExternalPort() const;
    std::string GetLocalGUID() const { return m_Peer->GetGuid().ToString(); }
    std::string GetIPAddress(int32_t player) const;
    int32_t GetPort(int32_t player) const;
    std::string GetGUID(int32_t player) const;
    int32_t GetLastPing(int32_t player) const;
    int32_t GetAveragePing(int32_t player) const { return GetLastPing(player); }

    // [SECTION] Service addresses (facilitator, connection tester, relay proxy)
    /// The facilitator's address, changeable in place; an unset one takes the default host first when resolve
    /// is asked (an error when that fails).
    NetworkKit::SystemAddress& GetFacilitatorAddress(bool resolve);
    const NetworkKit::SystemAddress& GetConnectionTesterAddress() const { return m_ConnectionTesterAddress; }
    /// Stores the address and points the tester at it (made when there is none): a running test ends and the
    /// result is unknown again.
    void SetConnectionTesterAddress(const NetworkKit::SystemAddress& address);
    NetworkKit::SystemAddress& GetProxyAddress() { return m_ProxyAddress; }
    /// An unset proxy address takes the default host (an error when that fails).
    void ResolveProxyAddress();
    bool GetUseProxy() const { return m_UseProxy; }
    void SetUseProxy(bool useProxy) { m_UseProxy = useProxy; }
    const std::string& GetProxyPassword() const { return m_ProxyPassword; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    /// The port the proxy relays this server on; 0 while it granted none.
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // [SECTION] NAT punch-through and the connection test (NetworkManagerServices.cpp)
    /// Connects to a server behind an address translator through the facilitator; 0, or -2.
    int32_t ConnectByGUID(const NetworkKit::GUID64& server, int32_t localPort, const std::string& password);
    /// The master server moved the facilitator: a connection to the old one moves to the new one.
    void ChangeFacilitator(const NetworkKit::SystemAddress& address);
    /// The master server's replaced address, whose disconnection a server then ignores.
    void SetOldMasterServerAddress(const NetworkKit::SystemAddress& address) { m_OldMasterServerAddress = address; }
    /// The cached result unless forced or unknown; otherwise a test starts (Connection tester results in
    /// ConnectionTester.h).
    int32_t TestConnection(bool forceNATTest, bool forceTest);
    int32_t GetConnectionTestResult() const { return m_ConnectionTestResult; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    const NetworkKit::GUID64& GetNATTargetGUID() const { return m_NATTargetGUID; }
    /// Makes the kit peers of the services' own connections (the connection tester's); ENet ones by default. Tests
    /// give peers over the in-memory wire.
    using PeerFactory = std::function<std::unique_ptr<NetworkKit::Peer>()>;
    void SetServicePeerFactory(PeerFactory factory) { m_ServicePeerFactory = std::move(factory); }

    // [SECTION] Groups
    void SetSendingGlobal(int32_t group, bool enabled);
    bool GetSendingGlobal(int32_t group) const;
    void SetSendingEnabled(int32_t player, int32_t group, bool enabled);
    void SetReceivingEnabled(int32_t player, int32_t group, bool enabled);
    bool GetSendingEnabled(const NetworkKit::SystemAddress& address, int32_t group) const;
    bool GetReceivingEnabled(const NetworkKit::SystemAddress& address, int32_t group) const;

    // [SECTION] Players and view IDs
    const NetworkPlayerRecord* GetPlayerRecord(int32_t player) const;
    const NetworkPlayerRecord* GetPlayerRecord(const NetworkKit::SystemAddress& address) const;
    NetworkKit::SystemAddress GetPlayerAddress(int32_t player) const;
    int32_t GetPlayerIndex(const NetworkKit::SystemAddress& address) const;
    std::vector<NetworkPlayerRecord> GetPlayerTable() const { return m_Players; }
    const std::vector<bool>& GetUsedPlayerSlots() const { return m_UsedPlayerSlots; }
    /// Tops the batches up to the minimum (a client asks the server) and hands out the next free ID.
    NetworkViewID AllocateViewID();
    int32_t GetViewIDOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id); }
    bool IsViewIDMine(const NetworkViewID& id) const { return GetViewIDOwner(id) == m_PlayerID; }
    NetworkViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }

    // [SECTION] Logging: errors and warnings while the level is 0 or more, info from 1, detail from 2.
    void LogNetworkError(const std::string& message) const;
    void LogNetworkWarning(const std::string& message) const;
    void LogNetworkInfo(const std::string& message) const;
    void LogNetworkDetail(const std::string& message) const;

    // [SECTION] Prefabs that can be instantiated over the network
    using AssetToPrefab = std::map<GUID, PPtr<Fenra::GameObject>, GUIDWordOrder>;
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    const std::map<int32_t, GUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }
    /// The reverse map again, after the prefab map changed.
    void RebuildPrefabLookup();

    // [SECTION] Network views (NetworkManagerViews.cpp)
    /// Every loaded view is registered; an enabled one is also filed as synced or unsynced by its mode.
    void RegisterView(NetworkView& view);
    void UnregisterView(NetworkView& view);
    void FileView(NetworkView& view, bool synced);
    void UnfileView(NetworkView& view);
    /// A filed view's ID changed: the lookup table is rebuilt on the next lookup.
    void ViewIDsChanged() { m_ViewLookupDirty = true; }
    /// Among the filed views; a miss logs and answers null.
    NetworkView* ViewIDToNetworkView(const NetworkViewID& id);
    /// One above the highest scene view-ID number of the registered views (1 when none); the unassigned ID
    /// with an error once the numbers run past the largest encodable scene ID.
    NetworkViewID NextSceneViewID() const;
    NetworkViewID ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id) const;
    const std::vector<NetworkView*>& GetAllViews() const { return m_AllViews; }
    const std::vector<NetworkView*>& GetSyncedViews() const { return m_SyncedViews; }
    /// The stream views write their state messages into.
    NetworkKit::BitStream& GetSendStream() { return m_SendStream; }
    /// Sends every synced view's state when the send interval has passed (the update's last step).
    void SendStates();
    /// Reads a state message (127 or 128) from m_BitStream, which holds the packet.
    void MsgStateUpdate(const NetworkKit::SystemAddress& sender);

    /// Among the filed views, without logging a miss.
    NetworkView* FindView(const NetworkViewID& id);

    // [SECTION] Remote procedure calls, relaying and the buffer (NetworkManagerRPC.cpp)
    /// Sent with the time given (the peer's clock when null).
    void SendRPC(const std::string& name, int32_t mode, const NetworkKit::BitStream& stream, const NetworkViewID& id,
                 int32_t group, const uint64_t* sentAt = nullptr);
    void SendRPCToPlayer(const std::string& name, const NetworkPlayerRecord& record,
                         const NetworkKit::BitStream& stream, int32_t group);
    void BroadcastRPC(const std::string& name, const NetworkKit::BitStream& stream,
                      const NetworkKit::SystemAddress& excluded, const uint64_t* timestamp, int32_t group);
    void RelayRPC(const std::string& name, int32_t mode, const NetworkViewID& id, int32_t group, uint64_t timestamp,
                  const NetworkKit::SystemAddress& sender, const NetworkKit::BitStream& stream);
    void RelayRPCToPlayer(const std::string& name, const NetworkKit::BitStream& stream, int32_t target);
    void AddRPCToBuffer(const std::string& name, int32_t player, const NetworkViewID& id, int32_t group,
                        const NetworkKit::BitStream& stream);
    void SendBufferedRPCs(const NetworkPlayerRecord& record);
    /// Player -1 is any player, the unassigned ID any view; bit g of the mask selects group g. A client asks the
    /// server (message 130).
    void RemoveRPCs(int32_t player, const NetworkViewID& id, uint32_t groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    /// The one handler of every user RPC: reads the envelope, relays a call to one player, else finds the view
    /// and, when the sender may reach its group, relays and invokes the call.
    void ReceiveRPC(const NetworkKit::RPCCall& call);
    /// The player index of an address; the own address is the own player.
    int32_t SenderPlayerIndex(const NetworkKit::SystemAddress& address) const;
    /// The record calls for the server go to: player 0's on a client.
    const NetworkPlayerRecord* GetServerRecord() const;

    // [SECTION] Network instantiation and destruction (NetworkManagerInstantiate.cpp)
    /// The prefab is a game object or a component of one; the local clone, or null.
    Object* Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation, int32_t group);
    Object* InstantiateFromStream(NetworkKit::BitStream& stream, const NetworkKit::SystemAddress& sender,
                                  uint64_t timestampMS);
    Object* InstantiateFromParameters(const NetworkInstantiateParameters& parameters,
                                      const NetworkKit::SystemAddress& sender, uint64_t timestampMS);
    void DestroyViewID(const NetworkViewID& id);
    void DestroyPlayerObjects(int32_t player);
    /// Counts (assign false) or hands out (assign true) view IDs to the views of the hierarchy in visiting
    /// order; count ends at 0 when they matched, -1 when views were left over.
    static void AssignViewIDs(Transform& root, const NetworkViewID* ids, int32_t& count, bool assign);

    /// The kit peer, for tests and the kit's own users.
    NetworkKit::Peer& GetPeer() { return *m_Peer; }
    /// Replaces the kit peer (disconnecting first): tests give the manager one over the in-memory wire.
    void UsePeer(std::unique_ptr<NetworkKit::Peer> peer);
    /// Where the script messages go; every active game object by default. Tests hear them here.
    using MessageSink = std::function<void(const MessageIdentifier&, int32_t argument, bool hasArgument)>;
    void SetMessageSink(MessageSink sink) { m_MessageSink = std::move(sink); }

    // [SECTION] Pings
    /// Takes a reference on the ping and runs it on the ping thread, now or from a later frame's update.
    void StartPing(NetworkUtility::Ping* ping) { m_Pings.Start(ping); }
    const NetworkPingQueue& GetPingQueue() const { return m_Pings; }

private:
    void RegisterRPCHandlers();
    void RegisterUserRPC(const std::string& name);
    void UnregisterFromRPCNames();
    friend void RegisterScriptRPCName(const std::string& name);
    void NetworkInstantiateRPC(const NetworkKit::RPCCall& call);
    void NetworkDestroyRPC(const NetworkKit::RPCCall& call);
    void RequestViewIDBatchRPC(const NetworkKit::RPCCall& call);
    void ReceiveViewIDBatchRPC(const NetworkKit::RPCCall& call);
    /// A remote player's instantiation: each ID must be the sender's, unused and unrepeated, at most one per view
    /// of the prefab. False with the refusal logged.
    bool CheckRemoteInstantiation(const NetworkInstantiateParameters& parameters, int32_t player);
    /// The player used an ID of one of its batches: that batch no longer counts as held unused.
    void NoteViewIDUsed(int32_t player, const NetworkViewID& id);
    int32_t MaxUnusedBatches() const;
    void SendScriptMessage(const MessageIdentifier& message, int32_t argument);
    void SendScriptMessage(const MessageIdentifier& message);
    bool StartPeer(int32_t slots, int32_t port);
    int32_t ConnectInternal(const std::string& ip, int32_t port, const std::string& password);
    void MsgNewConnection(const NetworkKit::SystemAddress* relayed);
    void MsgClientDidConnect();
    void MsgProxyRelayed();
    void MsgProxyServerInit();
    void OnNewIncomingConnection();
    void OnDisconnected(uint8_t messageID);
    void OnNATEvent(uint8_t messageID);
    /// Whether proxy traffic may come from this sender: the proxy is on and it is the configured proxy.
    bool AcceptProxyMessage(const char* what);
    /// Sends a message to a player: directly, or wrapped in 134 through the proxy for a relayed one.
    bool SendToPlayer(const NetworkKit::BitStream& message, const NetworkPlayerRecord& record);
    void ConnectToFacilitatorForServer();
    void ConnectToProxyForServer();
    void MsgRemoveRPCs();
    void OnConnectionAccepted();
    void OnPong();
    void PlayerDisconnected(const NetworkKit::SystemAddress& address);
    void ServerDisconnected(int32_t reason);
    int32_t TakeScopeSlot();
    void FailedToConnect(int32_t code, const std::string& message);
    NetworkPlayerRecord* FindRecord(int32_t player);
    std::string PacketSender() const;

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    /// Seconds on the peer's clock of the last state-send round.
    double m_LastSendTime = -1.0;
    int32_t m_PeerType = NetworkPeerType::kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_HighestPlayerID = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    std::unique_ptr<NetworkKit::Peer> m_Peer;
    std::unique_ptr<NetworkKit::Packet> m_Packet;
    int32_t m_LevelPrefix = 0;
    NetworkKit::BitStream m_BitStream;
    NetworkKit::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    std::vector<NetworkPlayerRecord> m_Players;
    int32_t m_DebugLevel = 0;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingGroups = 0;
    bool m_UseNat = false;
    bool m_PingConnectPending = false;
    uint64_t m_PingConnectTime = 0;
    /// The addresses a connect by list pinged: only their pongs may end it.
    std::vector<NetworkKit::SystemAddress> m_PingTargets;
    std::vector<bool> m_UsedPlayerSlots;
    int32_t m_MaxConnections = 0;
    NetworkKit::SystemAddress m_FacilitatorAddress{0xFFFFFFFFu, 50005};
    NetworkKit::SystemAddress m_ConnectionTesterAddress{0xFFFFFFFFu, 10737};
    NetworkKit::SystemAddress m_ProxyAddress{0xFFFFFFFFu, 10746};
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    uint16_t m_RelayPort = 0;
    NetworkKit::GUID64 m_NATTargetGUID;
    NetworkKit::SystemAddress m_OldFacilitatorAddress;
    NetworkKit::SystemAddress m_OldMasterServerAddress;
    NetworkKit::NatPunchthroughClient m_Punchthrough;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    int32_t m_ConnectionTestResult = -1;
    PeerFactory m_ServicePeerFactory;
    AssetToPrefab m_AssetToPrefab;
    std::map<int32_t, GUID> m_PrefabToAsset;
    MessageSink m_MessageSink;
    std::vector<NetworkView*> m_AllViews;
    std::vector<NetworkView*> m_SyncedViews;
    std::vector<NetworkView*> m_UnsyncedViews;
    /// The filed views by their 12-byte ID, rebuilt lazily after the lists or an ID changed.
    std::unordered_map<NetworkViewID, NetworkView*, NetworkViewIDHash> m_ViewLookup;
    bool m_ViewLookupDirty = true;
    NetworkKit::BitStream m_SendStream;
    std::vector<BufferedRPC> m_RPCBuffer;
    /// On a server, per player: the batches handed out whose IDs the player was not yet seen to use.
    std::map<int32_t, std::set<uint32_t>> m_UnusedBatches;
    NetworkPingQueue m_Pings;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerIfExists();

// The network manager's connections: starting a server or a client, the handshake (131 from the client, 129 from
// the server), players joining and leaving, the kit's events and the per-frame update that dispatches packets.
// The ways through the facilitator and the relay proxy, and the connection test, are in
// NetworkManagerServices.cpp.

#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
    using NetworkKit::BitStream;
    using NetworkKit::Priority;
    using NetworkKit::Reliability;
    namespace KitID = NetworkKit::MessageID;

    constexpr int32_t kProtocolVersion = 1;
    constexpr int32_t kInitVersion = 1;
    // Number of view IDs in one batch. The server sets its allocator up with it, and
    // MsgNewConnection divides by it to work out how many batches a joining player gets.
    constexpr int32_t kBatchSize = 50;
    /// A connect by list gives up when no pong came in more than this many whole seconds.
    constexpr uint64_t kPingConnectSeconds = 5;

    // Forces a slot count into 1 to 65535 before narrowing it, since a plain cast would wrap:
    // 65536 would become 0 slots. Here 0 gives 1 and 70000 gives 65535.
    uint16_t ClampSlots(int32_t slots)
    {
        return static_cast<uint16_t>(slots < 1 ? 1 : (slots > 0xFFFF ? 0xFFFF : slots));
    }
} // namespace

// [SECTION] Starting and ending

bool NetworkManager::StartPeer(int32_t slots, int32_t port)
{
    // The range is checked before the cast to 16 bits, which would otherwise turn port 65536 into
    // port 0. Port 0 itself passes.
    if (port < 0 || port > 0xFFFF)
        return false;
    return m_Peer->Startup(ClampSlots(slots), static_cast<uint16_t>(port));
}

// Returns 0 once the peer listens and -2 if it could not start. With the proxy in use, 0 does not
// yet mean ready: scripts get kServerInitialized here only when no proxy is used.
int32_t NetworkManager::InitializeServer(int32_t connections, int32_t listenPort, bool useNat)
{
    // Must come first, because it resets the peer type, player ID, sending groups and player table
    // that the lines below fill in. Passing false keeps an incoming password that was set before
    // the server starts.
    Disconnect(200, false);
    m_MaxConnections = connections;
    m_UseNat = useNat;
    // A negative limit counts as zero incoming connections, while m_MaxConnections keeps the value
    // as given.
    const int32_t incoming = connections < 0 ? 0 : connections;
    if (!StartPeer(incoming + 2, listenPort))
    {
        LogNetworkError("Failed to initialize network interface. Is the listen port already in use?");
        return -2;
    }
    // The peer was started with two slots more than this limit, which leaves room for connections
    // the server opens itself, such as those to the facilitator and the proxy. For 4 connections
    // that makes 6 slots, of which 4 may be taken from outside.
    m_Peer->SetMaximumIncomingConnections(static_cast<uint16_t>(incoming > 0xFFFF ? 0xFFFF : incoming));
    m_PlayerID = 0;
    // One bit per group: all 32 groups start enabled. Disconnect sets the mask back to 0.
    m_SendingGroups = 0xFFFFFFFFu;
    m_HighestPlayerID = 0;
    m_ViewIDAllocator.Initialize(kBatchSize, m_MinimumAllocatableViewIDs, 0, -1);
    // The server takes its own first batch from the allocator as player 0 and feeds it straight
    // back as available, the same supply a client receives in its init message.
    m_ViewIDAllocator.FeedAvailableBatchOnServer(m_ViewIDAllocator.AllocateBatch(0));
    m_PeerType = NetworkPeerType::kServer;
    LogNetworkInfo("Running as server. Player ID is 0.");
    if (useNat)
    {
        m_Peer->AttachPlugin(&m_Punchthrough);
        ConnectToFacilitatorForServer();
    }
    // Behind the proxy the server is ready only once the proxy has granted it a relay port.
    if (m_UseProxy)
        ConnectToProxyForServer();
    else
        SendScriptMessage(kServerInitialized, 0);
    return 0;
}

// Drops any current session, then starts a fresh peer with two slots. A return of 0 only says that
// the request went out: the outcome arrives later as a packet, and the peer becomes a client in
// MsgClientDidConnect.
int32_t NetworkManager::Connect(const std::string& ip, int32_t remotePort, int32_t listenPort,
                                const std::string& password)
{
    // Unlike InitializeServer, this also clears the incoming password. Shutting down first matters
    // too, because StartPeer then starts the peer anew on the requested listen port.
    Disconnect(200, true);
    if (!StartPeer(2, listenPort))
    {
        LogNetworkError("Failed to initialize network connection before connecting.");
        return -2;
    }
    return ConnectInternal(ip, remotePort, password);
}

// Sends the connect request on a peer that is already started, either to the server itself or,
// with m_UseProxy, to the proxy. Connect and OnPong both end here. It returns -3 for a bad address
// or port or a refused direct request, and -2 when the proxy could not be asked.
int32_t NetworkManager::ConnectInternal(const std::string& ip, int32_t port, const std::string& password)
{
    // With this false, a client's accepted connection goes on to the handshake in
    // OnConnectionAccepted instead of into the NAT punch-through branch.
    m_UseNat = false;
    if (m_UseProxy)
    {
        ResolveProxyAddress();
        NetworkKit::SystemAddress server;
        // The server's address has to parse here because no connection to it is opened: it is
        // stored and later written into the request that the proxy receives.
        if (port < 0 || port > 0xFFFF || !server.FromString(ip))
        {
            LogNetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too "
                            "many existing connections.");
            return -3;
        }
        server.port = static_cast<uint16_t>(port);
        // The proxy's own password goes only to the proxy's connection; the server's travels inside 132.
        if (!m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword, 12, 500))
        {
            LogNetworkError(
                FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        LogNetworkInfo(FormatString("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        // Kept for OnConnectionAccepted, which names this server to the proxy. MsgClientDidConnect
        // also refuses an init while this address is unassigned. In the direct case the address is
        // set only when the connection is accepted.
        m_ServerAddress = server;
        if (!password.empty())
            m_ServerPassword = password;
        return 0;
    }
    if (port < 0 || port > 0xFFFF || !m_Peer->Connect(ip, static_cast<uint16_t>(port), password, 12, 500))
    {
        LogNetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                        "existing connections.");
        return -3;
    }
    LogNetworkInfo("Running as client. No player ID set yet.");
    return 0;
}

// Finds out which of several addresses answers by pinging them all; OnPong connects to the first
// listed one that replies. A single address skips the pings and goes through Connect. An empty
// list returns -4, and 0 means only that the wait has begun.
int32_t NetworkManager::ConnectToIPs(const std::vector<std::string>& ips, int32_t remotePort, int32_t listenPort,
                                     const std::string& password)
{
    if (ips.size() == 1)
        return Connect(ips[0], remotePort, listenPort, password);
    if (ips.empty())
    {
        LogNetworkError("Empty host IP list given in Connect\n");
        return -4;
    }
    // Stored because the connect happens later: OnPong hands this password to ConnectInternal once
    // a target has answered.
    if (!password.empty())
        m_ServerPassword = password;
    m_PingTargets.clear();
    for (const std::string& ip : ips)
    {
        if (ip.empty())
            continue;
        // The peer is started at the first non-empty address and found active for the ones after
        // it, so the listen port is opened once.
        if (!m_Peer->IsActive() && !StartPeer(2, listenPort))
        {
            LogNetworkError("Failed to initialize network connection before connecting.");
            return -2;
        }
        NetworkKit::SystemAddress target;
        // An address that does not parse is skipped without an error, so one bad entry does not
        // spoil the rest of the list. A remote port out of range skips them all.
        if (remotePort < 0 || remotePort > 0xFFFF || !target.FromString(ip))
            continue;
        target.port = static_cast<uint16_t>(remotePort);
        m_PingTargets.push_back(target);
        m_Peer->Ping(target.ToString(false), target.port);
    }
    // The wait starts even if no entry was usable. In that case Update ends it with
    // kFailedToConnect and code -5, just as when nobody answers.
    m_PingConnectPending = true;
    m_PingConnectTime = NetworkKit::GetTimeMS();
    return 0;
}

// Shuts the peer down and returns the session state to its starting values. It can be called when
// nothing is running, which is how InitializeServer and Connect use it. The NAT and proxy settings
// are left alone, so they carry over to the next session.
void NetworkManager::Disconnect(int32_t timeoutMS, bool resetSecurity)
{
    if (MasterServerInterface* masterServer = GetMasterServerInterfaceIfExists())
    {
        masterServer->UnregisterHost();
        masterServer->CloseQueryConnection();
    }
    // A negative timeout counts as zero; cast to unsigned, -1 would become a wait of over four
    // billion milliseconds.
    m_Peer->Shutdown(timeoutMS < 0 ? 0 : static_cast<uint32_t>(timeoutMS));
    // Read before m_PeerType is overwritten below. It lets scripts hear of a disconnect only if
    // there was a session, so ending an idle manager or a connect still in progress sends no
    // message.
    const bool wasConnected = m_PeerType == NetworkPeerType::kServer || m_PeerType == NetworkPeerType::kClient;
    // The state is reset before scripts hear of it, so a handler sees a disconnected manager.
    m_Players.clear();
    m_PeerType = NetworkPeerType::kDisconnected;
    // A session that ended while the queue was stopped must not leave it stopped, or Update would
    // receive no packets in the next one.
    m_MessageQueueRunning = true;
    m_SendingGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = NetworkKit::kUnassignedSystemAddress;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_HighestPlayerID = 0;
    m_PingConnectPending = false;
    m_PingTargets.clear();
    m_LastSendTime = -1.0;
    m_UsedPlayerSlots.clear();
    m_RPCBuffer.clear();
    m_UnusedBatches.clear();
    m_RelayPort = 0;
    for (NetworkView* view : m_AllViews)
        view->ResetNetworkState();
    if (resetSecurity)
        m_Peer->SetIncomingPassword(std::string());
    if (wasConnected)
        SendScriptMessage(kDisconnectedFromServer, KitID::kDisconnectionNotification);
}

// Only asks the kit to close the connection. The player's record stays in m_Players here;
// PlayerDisconnected is where it is removed and its scope slot freed.
void NetworkManager::CloseConnection(int32_t player, bool sendNotification)
{
    const NetworkPlayerRecord* record = GetPlayerRecord(player);
    if (record == nullptr)
    {
        LogNetworkError("Couldn't close connection because the player is not connected.");
        return;
    }
    m_Peer->CloseConnection(record->address, sendNotification);
}

// [SECTION] The per-frame update

void NetworkManager::Update()
{
    // Handles one frame: takes the first packet, checks the ping wait, runs pings and the
    // connection test, dispatches packets until none are left or the queue is stopped, and sends
    // states last, so that they go out after this frame's packets took effect.
    m_Packet.reset();
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->Receive();

    // The division drops the fraction, so the wait ends at six seconds, not five: 5999 ms gives 5,
    // which is not above the limit, and 6000 ms gives 6.
    if (m_PingConnectPending && (NetworkKit::GetTimeMS() - m_PingConnectTime) / 1000 > kPingConnectSeconds)
    {
        m_PingConnectPending = false;
        m_PingTargets.clear();
        LogNetworkError("Unable to connect internally to NAT target(s), no response.");
        SendScriptMessage(kFailedToConnect, -5);
    }

    m_Pings.StartNextIfIdle();
    if (m_ConnectionTester != nullptr)
        m_ConnectionTestResult = m_ConnectionTester->Update();

    while (m_Packet != nullptr)
    {
        // The move leaves m_Packet null, and HandlePacket resets it again when done. If a handler
        // stops the queue, nothing refills it and the loop ends.
        HandlePacket(std::move(m_Packet));
        // A handler may stop the queue (while a level loads, say): the rest waits for a later frame.
        if (m_MessageQueueRunning)
            m_Packet = m_Peer->Receive();
    }
    SendStates();
}

void NetworkManager::HandlePacket(std::unique_ptr<NetworkKit::Packet> packet)
{
    // The packet is kept in the member for the length of the dispatch, because the handlers take
    // the sender and the data from m_Packet and not from parameters.
    m_Packet = std::move(packet);
    if (m_Packet == nullptr)
        return;
    const std::vector<uint8_t>& data = m_Packet->data;
    MasterServerInterface* masterServer = GetMasterServerInterfaceIfExists();
    // Packets from the master server's address go to its interface and never reach ProcessPacket,
    // whatever their message ID.
    if (masterServer != nullptr && m_Packet->systemAddress == masterServer->GetAddress())
        masterServer->ProcessPacket(*m_Packet);
    else if (!data.empty())
        ProcessPacket(data[0] == KitID::kTimestamp && data.size() > 9 ? data[9] : data[0]);
    m_Packet.reset();
}

std::string NetworkManager::PacketSender() const
{
    return m_Packet != nullptr ? m_Packet->systemAddress.ToString() : std::string();
}

// Reports a failed attempt to the log and to scripts but changes no state. None is needed for a
// connecting client, which counts as disconnected until the server's init arrives.
void NetworkManager::FailedToConnect(int32_t code, const std::string& message)
{
    LogNetworkError(message);
    SendScriptMessage(kFailedToConnect, code);
}

void NetworkManager::ProcessPacket(uint8_t messageID)
{
    if (m_Packet == nullptr)
        return;
    // Copied, not referenced, so that the address stays valid if a handler replaces or drops
    // m_Packet.
    const NetworkKit::SystemAddress sender = m_Packet->systemAddress;
    switch (messageID)
    {
        case NetworkMessageID::kStateUpdate:
        case NetworkMessageID::kInitialState:
            m_BitStream.SetData(m_Packet->data.data(), m_Packet->data.size());
            MsgStateUpdate(sender);
            return;
        case NetworkMessageID::kClientInit:
            MsgClientDidConnect();
            return;
        case NetworkMessageID::kRemoveRPCs:
            MsgRemoveRPCs();
            return;
        case NetworkMessageID::kRequestConnect:
            if (!IsServer())
            {
                LogNetworkError(FormatString("Ignored a connect message from %s: this peer is not a server.",
                                             sender.ToString().c_str()));
                return;
            }
            // One connect message per address: a second would add another record, scope slot and
            // set of view ID batches for the same player.
            if (GetPlayerRecord(sender) != nullptr)
            {
                LogNetworkError(FormatString("Ignored a second connect message from %s, which is already a player.",
                                             sender.ToString().c_str()));
                return;
            }
            // Null marks a player who connected directly, so the handler reads the stream and the
            // address from m_Packet.
            MsgNewConnection(nullptr);
            return;
        case NetworkMessageID::kProxyRelayed:
            MsgProxyRelayed();
            return;
        case NetworkMessageID::kProxyServerInit:
            MsgProxyServerInit();
            return;
        case KitID::kInternalPing:
            return;
        case KitID::kRPC:
        {
            // The kit returns an error text, and an empty one means that there is nothing to
            // report.
            const std::string error = m_Peer->HandleRPCPacket(m_Packet->data.data(), m_Packet->Length(), sender);
            if (!error.empty())
                LogNetworkError(error);
            return;
        }
        case KitID::kConnectionRequestAccepted:
            OnConnectionAccepted();
            return;
        case KitID::kConnectionAttemptFailed:
            FailedToConnect(15, FormatString("The connection request to %s failed. Are you sure the server can be "
                                             "connected to?",
                                             sender.ToString().c_str()));
            return;
        case KitID::kAlreadyConnected:
            FailedToConnect(16, FormatString("Failed to connect to %s because this system is already connected. "
                                             "This can occur when the network connection is disconnected too "
                                             "quickly for the remote system to receive the disconnect "
                                             "notification, for example when using Network.Disconnect(0).",
                                             sender.ToString().c_str()));
            return;
        case KitID::kNewIncomingConnection:
            OnNewIncomingConnection();
            return;
        case KitID::kNoFreeIncomingConnections:
            FailedToConnect(18, "The system we attempted to connect to is not accepting new connections.");
            return;
        case KitID::kDisconnectionNotification:
        case KitID::kConnectionLost:
            OnDisconnected(messageID);
            return;
        case KitID::kPublicKeyMismatch:
            FailedToConnect(21, "We preset an RSA public key which does not match what the system we connected to is "
                                "using.");
            return;
        case KitID::kConnectionBanned:
            FailedToConnect(22, "We are banned from the system we attempted to connect to.");
            return;
        case KitID::kInvalidPassword:
            // Both refusals reach scripts with code 23; only the logged text tells whether the
            // proxy or the server turned the password down.
            if (!m_ProxyAddress.IsUnassigned() && sender == m_ProxyAddress)
                FailedToConnect(23, "The proxy server is using a password and has refused our connection because we "
                                    "did not set it correctly.");
            else
                FailedToConnect(23, "The remote system is using a password and has refused our connection because we "
                                    "did not set the correct password.");
            return;
        case KitID::kModifiedPacket:
            LogNetworkError("A packet has been tampered with in transit.");
            return;
        case KitID::kPong:
            OnPong();
            return;
        case KitID::kNATTargetNotConnected:
        case KitID::kNATTargetConnectionLost:
        case KitID::kNATPunchthroughFailed:
        case KitID::kNATPunchthroughSucceeded:
            OnNATEvent(messageID);
            return;
        default:
            LogNetworkError(FormatString("Unhandled message %d from %s", m_Packet->data[0], sender.ToString().c_str()));
            return;
    }
}

// [SECTION] Kit events

void NetworkManager::OnConnectionAccepted()
{
    const NetworkKit::SystemAddress sender = m_Packet->systemAddress;
    // The unassigned check keeps an address that was never set from matching a sender.
    const bool fromFacilitator = !m_FacilitatorAddress.IsUnassigned() && sender == m_FacilitatorAddress;
    const bool fromProxy = !m_ProxyAddress.IsUnassigned() && sender == m_ProxyAddress;
    if (fromFacilitator && (m_UseNat || IsServer()))
    {
        LogNetworkInfo(FormatString("Connected to facilitator at %s\n", sender.ToString().c_str()));
        if (IsServer())
            return;
        LogNetworkInfo(FormatString("Doing NAT punch through to %s using %s\n", m_NATTargetGUID.ToString().c_str(),
                                    sender.ToString().c_str()));
        m_Punchthrough.OpenNAT(*m_Peer, m_NATTargetGUID, sender);
        return;
    }
    if (fromProxy && IsServer())
    {
        if (!m_UseProxy)
        {
            LogNetworkError("Connected to proxy server but proxy support not enabled.");
            return;
        }
        BitStream init;
        init.WriteUInt8(NetworkMessageID::kProxyServerInit);
        init.WriteInt32(1);
        if (!m_Peer->Send(init, Priority::High, Reliability::ReliableOrdered, 0, sender, false))
            LogNetworkError("Failed to send server init to proxy server.");
        else
            LogNetworkInfo(FormatString("Sending init req. to proxy server at %s", sender.ToString().c_str()));
        return;
    }
    // The requests below are a client's part of the handshake, so a server stops here for any
    // other system that accepted it.
    if (IsServer())
        return;
    bool sent = false;
    if (m_UseProxy)
    {
        // The proxy hands the server's password on to the server's side as the relay requires: it travels in
        // the clear inside 132, so it is only as private as the connection to the proxy.
        BitStream request;
        request.WriteUInt8(NetworkMessageID::kProxyClientInit);
        request.WriteInt32(1);
        request.WriteAddress(m_ServerAddress);
        // This bit tells the reader whether a length and the password bytes follow, so an empty
        // password takes up a single bit.
        request.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            request.WriteUInt32(static_cast<uint32_t>(m_ServerPassword.size()));
            request.WriteBytes(m_ServerPassword.data(), m_ServerPassword.size());
        }
        request.WriteBit(m_UseNat);
        request.WriteInt32(1);
        sent = m_Peer->Send(request, Priority::High, Reliability::ReliableOrdered, 0, sender, false);
        LogNetworkInfo(
            FormatString("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
    }
    else
    {
        // Remembers who accepted, since MsgClientDidConnect takes the init only from this address.
        m_ServerAddress = sender;
        BitStream request;
        request.WriteUInt8(NetworkMessageID::kRequestConnect);
        // The whole message is five bytes: the ID 131 and the version as four bytes, which for
        // version 1 are 0, 0, 0, 1.
        request.WriteInt32(kProtocolVersion);
        sent = m_Peer->Send(request, Priority::High, Reliability::ReliableOrdered, 0, m_ServerAddress, false);
    }
    if (!sent)
        LogNetworkError("Failed to send client init to server.");
    LogNetworkInfo(FormatString("Connected to %s\n", sender.ToString().c_str()));
}

void NetworkManager::OnNewIncomingConnection()
{
    const NetworkKit::SystemAddress sender = m_Packet->systemAddress;
    if (!m_ConnectionTesterAddress.IsUnassigned() && sender == m_ConnectionTesterAddress)
    {
        // The tester server reached our listen port: this host can be connected to from outside.
        if (m_ConnectionTester != nullptr)
        {
            m_ConnectionTestResult = 2;
            m_ConnectionTester->ReportReachable();
        }
        return;
    }
    // A new connection is not yet a player. The server only logs it here and creates the record
    // when the client's connect message arrives.
    if (IsServer())
        LogNetworkInfo(FormatString("New connection established (%s)", sender.ToString().c_str()));
    else
    {
        m_Peer->CloseConnection(sender, true);
        LogNetworkError("New incoming connection but not a server.");
    }
}

// Sorts out whose connection ended. The services are tested before the players, so that losing one
// of them is not treated as a player leaving.
void NetworkManager::OnDisconnected(uint8_t messageID)
{
    const NetworkKit::SystemAddress sender = m_Packet->systemAddress;
    auto is = [&](const NetworkKit::SystemAddress& address) { return !address.IsUnassigned() && sender == address; };
    if (IsServer() && (is(m_OldMasterServerAddress) || is(m_OldFacilitatorAddress)))
        return;
    if (is(m_ConnectionTesterAddress))
        return;
    // A server keeps its facilitator connection up by asking for it again at once. Its players and
    // its state are not touched.
    if (IsServer() && is(m_FacilitatorAddress))
    {
        LogNetworkInfo("Connection lost to NAT facilitator, reconnecting.\n");
        if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, std::string(), 12, 500))
            LogNetworkError(FormatString("Failed to reconnect to NAT facilitator at %s\n",
                                         m_FacilitatorAddress.ToString().c_str()));
        return;
    }
    if (is(m_ProxyAddress))
    {
        LogNetworkDetail(FormatString("Lost connection to proxy server at %s", sender.ToString().c_str()));
        // For a client the proxy stands for the server, so losing it ends the session. A server
        // only notes the loss.
        if (!IsServer())
            ServerDisconnected(messageID);
        return;
    }
    if (IsServer())
    {
        LogNetworkInfo(FormatString("A client has disconnected from this server. Player ID %d, IP %s",
                                    GetPlayerIndex(sender), sender.ToString().c_str()));
        PlayerDisconnected(sender);
    }
    else
    {
        FENRA_LOG_ENTRY(::LogMode::Log,
                        "The server has disconnected from the client. Most likely the server has shut down.",
                        GetInstanceID());
        ServerDisconnected(messageID);
    }
}

void NetworkManager::OnPong()
{
    const NetworkKit::SystemAddress sender = m_Packet->systemAddress;
    FENRA_LOG_ENTRY(::LogMode::Log, FormatString("Received pong from %s", sender.ToString().c_str()), GetInstanceID());
    if (!m_PingConnectPending)
        return;
    // Only a system the list named may end the wait: anyone else's pong would receive the password.
    bool listed = false;
    for (const NetworkKit::SystemAddress& target : m_PingTargets)
        listed = listed || target == sender;
    if (!listed)
        return;
    // Cleared before connecting, so that pongs still to come from other listed targets do not
    // start a second connect.
    m_PingConnectPending = false;
    m_PingTargets.clear();
    // ConnectInternal and not Connect: the peer is already running, and Connect would begin with
    // Disconnect, which clears the stored password.
    ConnectInternal(sender.ToString(false), sender.port, m_ServerPassword);
}

// [SECTION] Players joining and leaving

void NetworkManager::MsgNewConnection(const NetworkKit::SystemAddress* relayed)
{
    // A relayed connect comes inside 135, whose reader leaves the stream at the protocol version.
    if (relayed == nullptr)
    {
        m_BitStream.SetData(m_Packet->data.data(), m_Packet->data.size());
        m_BitStream.IgnoreBytes(1);
    }
    int32_t version = 0;
    m_BitStream.ReadInt32(version);
    LogNetworkDetail(FormatString("Network protocol version %d connected", version));

    NetworkPlayerRecord record;
    // The server is player 0, so the first to join gets 1. The counter only grows while the server
    // runs, so the index of a player who left is not given out again.
    record.playerIndex = ++m_HighestPlayerID;
    record.scopeSlot = TakeScopeSlot();
    // The slot may have belonged to a player who left, so each view forgets what it kept for it.
    for (NetworkView* view : m_AllViews)
        view->ResetSlot(record.scopeSlot);
    if (relayed != nullptr)
    {
        // A relayed player keeps its own address; everything for it goes through the proxy.
        record.address = *relayed;
        record.relayed = true;
    }
    else
    {
        record.address = m_Packet->systemAddress;
        record.guid = m_Packet->guid.ToString();
    }
    m_Players.push_back(record);

    const int32_t minimum = m_MinimumAllocatableViewIDs;
    // Rounds up to whole batches so that they cover the minimum: 50 IDs need (50 - 1) / 50 + 1 = 1
    // batch, 51 need 2 and 120 need 3. A minimum of zero or less still gives one.
    const int32_t batches = minimum > 0 ? (minimum - 1) / kBatchSize + 1 : 1;
    BitStream init;
    // The order of these fields is the wire format: MsgClientDidConnect reads version, server's
    // player, own player, batch size, batch count and then the batches in the same order. Change
    // both together.
    init.WriteUInt8(NetworkMessageID::kClientInit);
    init.WriteInt32(kInitVersion);
    init.WriteInt32(m_PlayerID);
    init.WriteInt32(record.playerIndex);
    init.WriteInt32(m_ViewIDAllocator.GetBatchSize());
    init.WriteInt32(batches);
    std::set<uint32_t>& unused = m_UnusedBatches[record.playerIndex];
    for (int32_t i = 0; i < batches; ++i)
    {
        const uint32_t batch = m_ViewIDAllocator.AllocateBatch(record.playerIndex);
        unused.insert(batch);
        init.WriteUInt32(batch);
    }
    LogNetworkDetail(FormatString("Allocated %d batches of size %d for player %d", batches,
                                  m_ViewIDAllocator.GetBatchSize(), record.playerIndex));
    if (SendToPlayer(init, record))
        LogNetworkInfo(FormatString("Sent initalization to player %d", record.playerIndex));
    else
        LogNetworkError("Failed to send initialization message to new client");
    // Sent after the init, which carries the player ID and the view ID batches the client needs
    // first.
    SendBufferedRPCs(record);
    SendScriptMessage(kPlayerConnected, record.playerIndex);
}

// Completes the handshake on the client: takes the player ID and view ID batches from the server's
// init, makes the server its only player record and becomes a client.
void NetworkManager::MsgClientDidConnect()
{
    const NetworkKit::SystemAddress sender = m_Packet->systemAddress;
    // Through the proxy the init comes from the proxy, which stands for the server from then on.
    const NetworkKit::SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // The peer type makes the init count once: after the first one this peer is a client, and a
    // repeat is refused before it can change the player ID or the allocator.
    if (m_PeerType != NetworkPeerType::kDisconnected || m_ServerAddress.IsUnassigned() || expected.IsUnassigned() ||
        !(sender == expected))
    {
        LogNetworkError(FormatString("Ignored an init message from %s: only the server this peer is connecting to "
                                     "sends one.",
                                     sender.ToString().c_str()));
        return;
    }
    m_BitStream.SetData(m_Packet->data.data(), m_Packet->data.size());
    m_BitStream.IgnoreBytes(1);
    int32_t version = 0;
    int32_t serverPlayer = 0;
    int32_t ownPlayer = 0;
    int32_t batchSize = 0;
    int32_t batchCount = 0;
    m_BitStream.ReadInt32(version);
    m_BitStream.ReadInt32(serverPlayer);
    m_BitStream.ReadInt32(ownPlayer);
    m_BitStream.ReadInt32(batchSize);
    m_BitStream.ReadInt32(batchCount);

    // Through the proxy this replaces the real server's address with the proxy's, so that later
    // traffic for the server is addressed to the proxy.
    m_ServerAddress = sender;
    m_PlayerID = ownPlayer;
    m_ViewIDAllocator.Initialize(batchSize, m_MinimumAllocatableViewIDs, serverPlayer, ownPlayer);
    // The count comes from the remote system: only the batches the packet really holds are read.
    uint32_t batch = 0;
    // A count of zero or below reads nothing, and one that is too large ends at the first failed
    // read: a count of 1000 with two batches in the packet feeds two.
    for (int32_t i = 0; i < batchCount && m_BitStream.ReadUInt32(batch); ++i)
        m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);

    NetworkPlayerRecord server;
    server.playerIndex = serverPlayer;
    server.scopeSlot = 0;
    server.address = sender;
    m_Players.clear();
    m_Players.push_back(server);
    // Set before scripts are told, so that a kConnectedToServer handler already finds a client
    // with its ID and its server record.
    m_PeerType = NetworkPeerType::kClient;
    m_SendingGroups = 0xFFFFFFFFu;
    SendScriptMessage(kConnectedToServer);
    LogNetworkInfo(FormatString("Set player ID to %d\n", ownPlayer));
}

void NetworkManager::MsgRemoveRPCs()
{
    if (!IsServer())
    {
        LogNetworkError(
            FormatString("Ignored a buffered-RPC removal from %s: this peer is not a server.", PacketSender().c_str()));
        return;
    }
    m_BitStream.SetData(m_Packet->data.data(), m_Packet->data.size());
    m_BitStream.IgnoreBytes(1);
    int32_t player = 0;
    uint32_t groupMask = 0;
    NetworkViewID viewID;
    m_BitStream.ReadInt32(player);
    viewID.Read(m_BitStream);
    m_BitStream.ReadUInt32(groupMask);
    // A client clears only its own calls, whichever player it names.
    const int32_t sender = GetPlayerIndex(m_Packet->systemAddress);
    if (sender == -1)
    {
        LogNetworkError(
            FormatString("Ignored a buffered-RPC removal from %s, who is not a player.", PacketSender().c_str()));
        return;
    }
    // A different player in the message is only logged; the removal below uses the index found
    // from the sender's address.
    if (player != sender)
        LogNetworkInfo(FormatString("A buffered-RPC removal from player %d named player %d: only its own calls are "
                                    "removed.",
                                    sender, player));
    LogNetworkDetail(FormatString("Removing buffered RPCs of player %d, view %s, groups 0x%x", sender,
                                  viewID.ToString().c_str(), groupMask));
    RemoveRPCs(sender, viewID, groupMask);
}

// Takes a player out of the server's table in two steps: the record is marked and scripts are told
// while it still exists, then its scope slot is freed and the record erased.
void NetworkManager::PlayerDisconnected(const NetworkKit::SystemAddress& address)
{
    const int32_t player = GetPlayerIndex(address);
    if (player == -1)
    {
        LogNetworkError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    FindRecord(player)->disconnected = true;
    // Batches the player never used are no longer tracked once it has gone.
    m_UnusedBatches.erase(player);
    SendScriptMessage(kPlayerDisconnected, player);
    // The handler may have changed the table: find the record again.
    for (auto record = m_Players.begin(); record != m_Players.end(); ++record)
    {
        if (record->playerIndex != player)
            continue;
        const size_t slot = static_cast<size_t>(record->scopeSlot);
        // The bound also covers a negative slot, which turns into a huge value in the cast and so
        // fails the test.
        if (slot < m_UsedPlayerSlots.size())
            m_UsedPlayerSlots[slot] = false;
        m_Players.erase(record);
        // Erasing invalidates the iterator, so the loop has to end here.
        break;
    }
}

// The client's side of a lost session. Scripts are told first, so a handler can still see the
// server's record; after that the peer counts as disconnected and its table is empty.
void NetworkManager::ServerDisconnected(int32_t reason)
{
    SendScriptMessage(kDisconnectedFromServer, reason);
    m_PeerType = NetworkPeerType::kDisconnected;
    m_Players.clear();
}

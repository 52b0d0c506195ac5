// The network manager's ways around address translators: the punch-through through the facilitator (a server
// stays connected to it; a client connects by the server's GUID), the relay proxy (a server registers with it
// and gets a relay port; clients reach it through the proxy, their messages wrapped in 135 and ours to them in
// 134), and the connection test.
//
// Proxy messages are taken only with the proxy on, only on a server and only from the configured proxy, and
// read with their lengths checked: a stranger cannot pose as relayed players or move the proxy.

#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkManager.h"

#include "Runtime/Utilities/StringFormat.h"

namespace
{
    using NetworkKit::BitStream;
    using NetworkKit::Priority;
    using NetworkKit::Reliability;
    using NetworkKit::SystemAddress;
    namespace KitID = NetworkKit::MessageID;

    // Stands in for the host of the connection tester, the facilitator or the proxy when its
    // address is still unset.
    constexpr const char kServicesDefaultHost[] = "127.0.0.1";
    /// 135: the id, the relayed client's address (6 bytes), then the client's message.
    constexpr size_t kRelayedHeaderBytes = 7;
    /// A timestamp prefix: its marker and 64-bit time.
    constexpr size_t kTimestampBytes = 9;
} // namespace

// [SECTION] Service addresses

void NetworkManager::ResolveProxyAddress()
{
    // 0xFFFFFFFF marks an address without a host. An address that has one is left alone, so
    // calling this again changes nothing.
    if (m_ProxyAddress.binaryAddress != 0xFFFFFFFFu)
        return;
    // The port may be configured while the host is not. It is saved before FromString works on the
    // whole address and put back afterwards, even when the host could not be resolved.
    const uint16_t port = m_ProxyAddress.port;
    if (!m_ProxyAddress.FromString(kServicesDefaultHost))
        LogNetworkError("Cannot resolve proxy address, make sure you are connected to the internet before connecting "
                        "to a server.");
    m_ProxyAddress.port = port;
}

// The tester is built on the first call and redirected on later ones. Its peer comes from
// m_ServicePeerFactory when one is set, which lets a caller supply its own peer, and is otherwise
// a plain one.
void NetworkManager::SetConnectionTesterAddress(const SystemAddress& address)
{
    m_ConnectionTesterAddress = address;
    if (m_ConnectionTester == nullptr)
        m_ConnectionTester = std::make_unique<ConnectionTester>(
            *this, address, m_ServicePeerFactory ? m_ServicePeerFactory() : std::make_unique<NetworkKit::Peer>());
    m_ConnectionTester->SetAddress(address);
    // A result got from the former address says nothing about the new one. Resetting it makes the
    // next TestConnection run the tester instead of answering from the cache.
    m_ConnectionTestResult = ConnectionTestResult::kUndetermined;
}

// [SECTION] The connection test

int32_t NetworkManager::TestConnection(bool forceNATTest, bool forceTest)
{
    // A settled result is returned as it is unless forceTest is set. While the result is
    // kUndetermined each call goes on to RunTest, so a caller can poll this method until it
    // settles.
    if (m_ConnectionTestResult != ConnectionTestResult::kUndetermined && !forceTest)
        return m_ConnectionTestResult;
    if (m_ConnectionTester == nullptr)
    {
        // The default host is filled in just before the tester is built, because the tester is
        // given the address in its constructor. The configured port is kept, as in
        // ResolveProxyAddress.
        if (m_ConnectionTesterAddress.binaryAddress == 0xFFFFFFFFu)
        {
            const uint16_t port = m_ConnectionTesterAddress.port;
            if (!m_ConnectionTesterAddress.FromString(kServicesDefaultHost))
                LogNetworkError("Cannot resolve connection tester address, you must be connected to the internet "
                                "before performing this or set the address to something accessible to you.");
            m_ConnectionTesterAddress.port = port;
        }
        m_ConnectionTester = std::make_unique<ConnectionTester>(
            *this, m_ConnectionTesterAddress,
            m_ServicePeerFactory ? m_ServicePeerFactory() : std::make_unique<NetworkKit::Peer>());
    }
    m_ConnectionTestResult = m_ConnectionTester->RunTest(forceNATTest);
    return m_ConnectionTestResult;
}

// [SECTION] NAT punch-through

void NetworkManager::ConnectToFacilitatorForServer()
{
    SystemAddress& facilitator = GetFacilitatorAddress(true);
    // The plugin is told the address even when the connection already exists, so the two cannot
    // differ after the early return below.
    m_Punchthrough.SetFacilitator(facilitator);
    if (m_Peer->IsConnected(facilitator))
        return;
    if (!m_Peer->Connect(facilitator.ToString(false), facilitator.port, std::string(), 12, 500))
        LogNetworkError("Failed to connect to NAT facilitator\n");
}

// Starts a connect that ends elsewhere: this method gets as far as asking for the facilitator
// connection, and OnNATEvent connects to the server itself once the punch-through succeeds. 0
// therefore means under way, not connected; -2 means that the peer did not start or the
// facilitator request was refused at once.
int32_t NetworkManager::ConnectByGUID(const NetworkKit::GUID64& server, int32_t localPort, const std::string& password)
{
    m_UseNat = true;
    // The earlier session is ended before StartPeer sets the peer up again for this connect.
    Disconnect(200, true);
    if (!StartPeer(2, localPort))
    {
        LogNetworkError("Failed to initialize network connection before connecting.");
        return -2;
    }
    // Attached once the peer has started and before the facilitator is contacted, so the plugin is
    // in place when the facilitator's answers arrive.
    m_Peer->AttachPlugin(&m_Punchthrough);
    if (m_FacilitatorAddress.binaryAddress == 0xFFFFFFFFu)
    {
        const uint16_t port = m_FacilitatorAddress.port;
        if (!m_FacilitatorAddress.FromString(kServicesDefaultHost))
            LogNetworkError("Cannot resolve facilitator address, make sure you are connected to the internet before "
                            "connecting to a server with NAT punchthrough enabled");
        m_FacilitatorAddress.port = port;
    }
    m_Punchthrough.SetFacilitator(m_FacilitatorAddress);
    if (!m_Peer->Connect(m_FacilitatorAddress.ToString(false), m_FacilitatorAddress.port, std::string(), 12, 500))
    {
        LogNetworkError(
            FormatString("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
        return -2;
    }
    LogNetworkInfo(
        FormatString("Sent connect request to facilitator at %s\n", m_FacilitatorAddress.ToString().c_str()));
    // Kept after the request to the facilitator has gone out; the server is not contacted here.
    // The failure returns above leave the earlier target untouched.
    m_NATTargetGUID = server;
    // Held for OnNATEvent, which passes it to Connect when the way to the server is open. The
    // facilitator connection above uses an empty password.
    if (!password.empty())
        m_ServerPassword = password;
    return 0;
}

// Moves to another facilitator and reconnects if the old one was connected; otherwise the new
// address is just stored for later use.
void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    // Must be asked before CloseConnection, which would make the answer useless for deciding
    // whether to reconnect.
    const bool wasConnected = m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true);
    // Copied before the next line overwrites it, so the address being left stays known.
    m_OldFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    m_Punchthrough.SetFacilitator(address);
    if (wasConnected && !m_Peer->Connect(address.ToString(false), address.port, std::string(), 12, 500))
        LogNetworkError("Internal problem connecting to new facilitator address");
}

// Works on m_Packet, so it has to run while that packet is the current one. Failures of a connect
// this side began go through FailedToConnect with a code; those of the accepting side are just
// logged.
void NetworkManager::OnNATEvent(uint8_t messageID)
{
    const SystemAddress sender = m_Packet->systemAddress;
    BitStream in(m_Packet->data.data(), m_Packet->data.size());
    in.IgnoreBytes(1);
    switch (messageID)
    {
        case KitID::kNATTargetNotConnected:
        {
            // The 64-bit GUID follows the id byte skipped above. The sender is the facilitator, so
            // the target can be named by its GUID alone.
            NetworkKit::GUID64 target;
            in.ReadUInt64(target.value);
            FailedToConnect(69, FormatString("NAT target %s not connected to NAT facilitator %s\n",
                                             target.ToString().c_str(), sender.ToString().c_str()));
            return;
        }
        case KitID::kNATTargetConnectionLost:
        {
            NetworkKit::GUID64 target;
            in.ReadUInt64(target.value);
            FailedToConnect(71, FormatString("Connection to target %s lost\n", target.ToString().c_str()));
            return;
        }
        case KitID::kNATPunchthroughFailed:
        {
            bool initiated = false;
            in.ReadBit(initiated);
            const std::string guid = m_Packet->guid.ToString();
            // The accepting side has no connect of its own under way, so reporting a failed
            // connect there would be wrong; it logs the error and carries on.
            if (initiated)
                FailedToConnect(
                    73, FormatString("Initiating NAT punchthrough attempt to target %s failed\n", guid.c_str()));
            else
                LogNetworkError(
                    FormatString("Receiving NAT punchthrough attempt from target %s failed\n", guid.c_str()));
            return;
        }
        case KitID::kNATPunchthroughSucceeded:
        {
            // The length is tested before the byte after the id is read. A packet holding the id
            // alone counts as not initiated.
            const bool initiated = m_Packet->data.size() > 1 && m_Packet->data[1] != 0;
            // The accepting side stops here, since the connect comes from the other end. If both
            // went on, each would try to connect to the other.
            if (!initiated)
            {
                LogNetworkInfo(FormatString("Successfully accepted NAT punchthrough connection from %s\n",
                                            sender.ToString().c_str()));
                return;
            }
            LogNetworkInfo(FormatString("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str()));
            // The sender is the address the punch-through reached, so it becomes the server's
            // address and the real connect goes there with the password ConnectByGUID kept.
            m_ServerAddress = sender;
            if (!m_Peer->Connect(sender.ToString(false), sender.port, m_ServerPassword, 12, 500))
                LogNetworkError("Failed to connect. This is caused by an incorrect parameters, internal error or too "
                                "many existing connections.");
            return;
        }
        default:
            return;
    }
}

// [SECTION] Relay proxy

void NetworkManager::ConnectToProxyForServer()
{
    // Comes first so that Connect has a host to use even when just the port was configured.
    ResolveProxyAddress();
    // A successful call just sends the request. Whether the server gets a relay port is known when
    // MsgProxyServerInit handles the proxy's answer.
    if (!m_Peer->Connect(m_ProxyAddress.ToString(false), m_ProxyAddress.port, m_ProxyPassword, 12, 500))
        LogNetworkError(FormatString("Failed to connect to proxy server at %s.", m_ProxyAddress.ToString().c_str()));
}

// The gate in front of both proxy handlers, which call it before they read the packet or change
// state. The argument names the message in the log line.
bool NetworkManager::AcceptProxyMessage(const char* what)
{
    const SystemAddress& sender = m_Packet->systemAddress;
    // The unassigned test is needed beside the comparison: with no proxy address set, a sender
    // whose address is also unassigned would compare equal.
    if (!m_UseProxy || !IsServer() || m_ProxyAddress.IsUnassigned() || !(sender == m_ProxyAddress))
    {
        LogNetworkError(FormatString("Ignored a %s from %s: only the relay proxy this server uses sends one.", what,
                                     sender.ToString().c_str()));
        return false;
    }
    return true;
}

// Lets callers send to a player without knowing the route. Both routes use ordered channel 0, so
// messages to one player keep their order either way.
bool NetworkManager::SendToPlayer(const BitStream& message, const NetworkPlayerRecord& record)
{
    if (!record.relayed)
        return m_Peer->Send(message, Priority::High, Reliability::ReliableOrdered, 0, record.address, false);
    BitStream wrapped;
    wrapped.WriteUInt8(NetworkMessageID::kProxyServerMessage);
    // Names the client for the proxy, as the packet itself is addressed to the proxy. With the id
    // and a 6-byte address, a 10-byte message goes out as 1 + 6 + 10 = 17 bytes.
    wrapped.WriteAddress(record.address);
    wrapped.WriteBytes(message.GetData(), message.GetNumberOfBytesUsed());
    return m_Peer->Send(wrapped, Priority::High, Reliability::ReliableOrdered, 0, m_ProxyAddress, false);
}

// Unwraps a client's message and hands it to the same handlers a direct one reaches, with the
// client's address in place of the packet's sender, which is the proxy.
void NetworkManager::MsgProxyRelayed()
{
    if (!AcceptProxyMessage("relayed message"))
        return;
    const std::vector<uint8_t>& data = m_Packet->data;
    const size_t size = data.size();
    // The inner id follows the client's address, or a timestamp prefix there.
    size_t innerAt = kRelayedHeaderBytes;
    // The size test keeps data[7] inside the packet. A plain message has its inner id at byte 7;
    // one that begins with a timestamp has it at 7 + 9 = 16.
    if (size > kRelayedHeaderBytes && data[kRelayedHeaderBytes] == KitID::kTimestamp)
        innerAt += kTimestampBytes;
    // Guarantees that data[innerAt] exists: a plain message needs at least 8 bytes, a timestamped
    // one at least 17.
    if (size <= innerAt)
    {
        LogNetworkError(FormatString("Ignored a relayed message of %u bytes from the proxy: it is too short to hold "
                                     "a client's message.",
                                     static_cast<unsigned>(size)));
        return;
    }
    // The shared stream is left at byte 7, after the id and the address, which is where the
    // client's own message begins. The handlers called below go on from there.
    m_BitStream.SetData(data.data(), size);
    m_BitStream.IgnoreBytes(1);
    SystemAddress relayed;
    m_BitStream.ReadAddress(relayed);
    const uint8_t inner = data[innerAt];
    switch (inner)
    {
        case NetworkMessageID::kStateUpdate:
        case NetworkMessageID::kInitialState:
            LogNetworkDetail(FormatString("State update from client %s, through proxy", relayed.ToString().c_str()));
            MsgStateUpdate(relayed);
            return;
        case KitID::kRPC:
        {
            // The RPC code gets the raw bytes from byte 7 on, any timestamp prefix included, as if
            // the client had sent them directly.
            const std::string error =
                m_Peer->HandleRPCPacket(data.data() + kRelayedHeaderBytes, size - kRelayedHeaderBytes, relayed);
            if (!error.empty())
                LogNetworkError(FormatString("Error receiving proxy RPC: %s", error.c_str()));
            return;
        }
        case KitID::kDisconnectionNotification:
            // The index is looked up before PlayerDisconnected, while the player's record is still
            // there to be found.
            LogNetworkInfo(FormatString("A proxied client has disconnected from this server. Player ID %d, IP %s",
                                        GetPlayerIndex(relayed), relayed.ToString().c_str()));
            PlayerDisconnected(relayed);
            return;
        case NetworkMessageID::kRequestConnect:
        {
            // With a timestamp in front the stream would stand at the prefix and the version would
            // be read from the wrong bytes, so such a connect falls through to the unhandled
            // message below.
            if (innerAt != kRelayedHeaderBytes)
                break;
            // An address already in the player table must not be added twice, or one client would
            // own two records.
            if (GetPlayerRecord(relayed) != nullptr)
            {
                LogNetworkError(FormatString("Ignored a second relayed connect message for %s, which is already a "
                                             "player.",
                                             relayed.ToString().c_str()));
                return;
            }
            // Steps over the inner id at byte 7, so the version is read from bytes 8 to 11.
            m_BitStream.IgnoreBytes(1);
            int32_t proxyVersion = 0;
            m_BitStream.ReadInt32(proxyVersion);
            LogNetworkDetail(FormatString("Proxy version %d", proxyVersion));
            MsgNewConnection(&relayed);
            return;
        }
        default:
            break;
    }
    LogNetworkError(FormatString("Unhandled relayed message %d from %s", inner, relayed.ToString().c_str()));
}

// Takes the proxy's answer to the server's registration: the id, a 32-bit version and a 16-bit
// relay port, 7 bytes in all. Port 0 means that none was free.
void NetworkManager::MsgProxyServerInit()
{
    if (!AcceptProxyMessage("relay service answer"))
        return;
    m_BitStream.SetData(m_Packet->data.data(), m_Packet->data.size());
    m_BitStream.IgnoreBytes(1);
    int32_t proxyVersion = 0;
    uint16_t port = 0;
    // A short answer leaves m_RelayPort as it was and sends no script message, so scripts do not
    // take it for either outcome.
    if (!m_BitStream.ReadInt32(proxyVersion) || !m_BitStream.ReadUInt16(port))
    {
        LogNetworkError("Ignored a relay service answer from the proxy: it is too short to hold the relay port.");
        return;
    }
    LogNetworkDetail(FormatString("Proxy version %d", proxyVersion));
    if (port != 0)
    {
        // Stored before the script message goes out, so a handler that asks for the relay port
        // already finds it.
        m_RelayPort = port;
        LogNetworkDetail(
            FormatString("Successfully initialized relay service from proxy server. Using port %u.", unsigned{port}));
        // The argument tells the outcomes apart: -2 when a relay port was given, -1 when none was
        // available.
        SendScriptMessage(kServerInitialized, -2);
    }
    else
    {
        LogNetworkDetail("Failed to initialize relay service from proxy server. No available ports reported.");
        SendScriptMessage(kServerInitialized, -1);
    }
}

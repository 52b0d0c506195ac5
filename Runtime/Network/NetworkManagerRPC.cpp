// The network manager's remote procedure calls: sending by mode, to one player, relaying a client's calls to
// the others, the buffer of calls that later players receive, and the view-ID batches a client asks for.
//
// Every call from a remote system is checked before it acts: the envelope and the arguments are read with their
// lengths checked, a removal from the buffer names only the sender's own calls, batches are handed out only on a
// server and only up to a bound per player, and the buffer keeps at most a bounded number of calls and bytes per
// player.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>

using NetworkKit::BitStream;
using NetworkKit::Priority;
using NetworkKit::Reliability;
using NetworkKit::RPCCall;
using NetworkKit::SystemAddress;

namespace
{
    /// What the buffer keeps of one remote player at most.
    constexpr size_t kMaxBufferedCallsPerPlayer = 1000;
    // 256 * 1024 is 262144 bytes, counted as the stream bytes plus the length of the call's name.
    constexpr size_t kMaxBufferedBytesPerPlayer = 256 * 1024;

    // These names are reserved for the manager's own handlers, and RegisterScriptRPCName turns
    // them away.
    bool IsInternalRPCName(const std::string& name)
    {
        return name == NetworkInternalRPC::kInstantiate || name == NetworkInternalRPC::kRequestViewIDBatch ||
               name == NetworkInternalRPC::kReceiveViewIDBatch || name == NetworkInternalRPC::kDestroy;
    }

    // The set is created on first use, so a registration that runs during static initialization
    // finds it ready. It is shared by all managers.
    std::set<std::string>& ScriptRPCNames()
    {
        static std::set<std::string> names;
        return names;
    }

    // The pointers are not owned. RegisterRPCHandlers adds a manager and UnregisterFromRPCNames
    // must take it out before it is destroyed, or the next new script name would be registered
    // through a dead pointer.
    std::vector<NetworkManager*>& LiveManagers()
    {
        static std::vector<NetworkManager*> managers;
        return managers;
    }

    // The range is tested before the shift, because shifting a 32-bit value by a negative count or
    // by 32 and more is undefined. Group 5 is in mask 0x20; group 32 is in no mask.
    bool GroupInMask(uint32_t mask, int32_t group)
    {
        return group >= 0 && group < 32 && (mask & (1u << group)) != 0;
    }
} // namespace

// Copies the call's bits into a stream of its own, so that handlers can read, rewind and relay it
// without touching the call.
BitStream RPCParameterStream(const RPCCall& call)
{
    // The bits go most significant first, the last byte padded.
    BitStream stream;
    stream.WriteBytes(call.bits, call.bitCount / 8);
    // Handles the bits after the last whole byte. For 19 bits, two bytes are copied above, and
    // bits 16 to 18 are taken from the third byte with shifts of 7, 6 and 5.
    for (uint32_t bit = call.bitCount - call.bitCount % 8; bit < call.bitCount; ++bit)
        stream.WriteBit(((call.bits[bit / 8] >> (7 - bit % 8)) & 1u) != 0);
    return stream;
}

void RegisterScriptRPCName(const std::string& name)
{
    // A script method may not take over the manager's own calls.
    if (name.empty() || IsInternalRPCName(name) || !ScriptRPCNames().insert(name).second)
        return;
    // Managers already running learn the new name here; later ones pick it up from the set in
    // RegisterRPCHandlers. A name that was already in the set has returned above, so it is not
    // registered twice.
    for (NetworkManager* manager : LiveManagers())
        manager->RegisterUserRPC(name);
}

// All script calls share one handler, which tells them apart by the name in the call. The lambda
// holds this manager's address, so the peer must not deliver calls after the manager is gone.
void NetworkManager::RegisterUserRPC(const std::string& name)
{
    m_Peer->RegisterRPC(name, [this](const RPCCall& call) { ReceiveRPC(call); });
}

void NetworkManager::RegisterRPCHandlers()
{
    // The search keeps the manager in the list once, however often its handlers are registered.
    if (std::find(LiveManagers().begin(), LiveManagers().end(), this) == LiveManagers().end())
        LiveManagers().push_back(this);
    m_Peer->RegisterRPC(NetworkInternalRPC::kInstantiate, [this](const RPCCall& call) { NetworkInstantiateRPC(call); });
    m_Peer->RegisterRPC(NetworkInternalRPC::kRequestViewIDBatch,
                        [this](const RPCCall& call) { RequestViewIDBatchRPC(call); });
    m_Peer->RegisterRPC(NetworkInternalRPC::kReceiveViewIDBatch,
                        [this](const RPCCall& call) { ReceiveViewIDBatchRPC(call); });
    m_Peer->RegisterRPC(NetworkInternalRPC::kDestroy, [this](const RPCCall& call) { NetworkDestroyRPC(call); });
    for (const std::string& name : ScriptRPCNames())
        RegisterUserRPC(name);
}

void NetworkManager::UnregisterFromRPCNames()
{
    std::vector<NetworkManager*>& managers = LiveManagers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
}

// This peer's own address gives its own player number without a search. NetworkInstantiateRPC and
// others rely on the lookup giving -1 for a sender that is not in the list.
int32_t NetworkManager::SenderPlayerIndex(const SystemAddress& address) const
{
    if (address == m_Peer->GetInternalID())
        return m_PlayerID;
    return GetPlayerIndex(address);
}

const NetworkPlayerRecord* NetworkManager::GetServerRecord() const
{
    // The server is player 0. If no record has that number, its address is tried, and the result
    // can still be null.
    if (const NetworkPlayerRecord* server = GetPlayerRecord(0))
        return server;
    return GetPlayerRecord(m_ServerAddress);
}

// [SECTION] Sending

void NetworkManager::SendRPC(const std::string& name, int32_t mode, const BitStream& stream, const NetworkViewID& id,
                             int32_t group, const uint64_t* sentAt)
{
    // The time is taken once, so every receiver of a broadcast gets the same timestamp.
    const uint64_t now = sentAt != nullptr ? *sentAt : m_Peer->NowMS();
    // A client sends to its server alone, and neither mode nor id is used on this path. Spreading
    // and buffering the call is the server's work, done in RelayRPC.
    if (IsClient())
    {
        if (m_UseProxy && GetSendingEnabled(m_ServerAddress, group))
        {
            LogNetworkDetail(FormatString("Performing proxied RPC '%s' to server %s", name.c_str(),
                                          m_ServerAddress.ToString().c_str()));
            if (!m_Peer->RPCThroughRelay(name, stream, Reliability::ReliableOrdered, m_ProxyAddress, nullptr, &now))
                LogNetworkError(
                    FormatString("Couldn't send proxied RPC function '%s' to proxy server\n", name.c_str()));
        }
        else if (!m_Peer->RPC(name, stream, Priority::High, Reliability::ReliableOrdered, 0, m_ServerAddress, false,
                              &now))
            LogNetworkError(FormatString("Couldn't send RPC function '%s' to server\n", name.c_str()));
        return;
    }
    if (!IsServer())
        return;
    BroadcastRPC(name, stream, NetworkKit::kUnassignedSystemAddress, &now, group);
    // Every call passes here: its line is formatted only when it is logged.
    if (m_DebugLevel >= 1)
        LogNetworkInfo(FormatString("Sent RPC call '%s' to all connected clients\n", name.c_str()));
    // Buffered under the server's own player number, which AddRPCToBuffer exempts from the
    // per-player limits.
    if ((mode & RPCModeBits::kBuffered) != 0)
        AddRPCToBuffer(name, m_PlayerID, id, group, stream);
}

void NetworkManager::BroadcastRPC(const std::string& name, const BitStream& stream, const SystemAddress& excluded,
                                  const uint64_t* timestamp, int32_t group)
{
    for (const NetworkPlayerRecord& record : m_Players)
    {
        // A player is skipped if it is the excluded one, if sending to it is off for this group,
        // or if it is marked as disconnected. A group outside 0 to 31 reaches nobody.
        if (record.address == excluded || !GroupInMask(record.sendingMask, group) || record.disconnected)
            continue;
        // Players behind the proxy are reached through it, with their own address given as the
        // destination. A failed send is logged and the loop goes on to the next player.
        if (record.relayed)
        {
            if (!m_Peer->RPCThroughRelay(name, stream, Reliability::ReliableOrdered, m_ProxyAddress, &record.address,
                                         timestamp))
                LogNetworkError(FormatString("Couldn't send RPC function '%s' through proxy\n", name.c_str()));
        }
        else if (!m_Peer->RPC(name, stream, Priority::High, Reliability::ReliableOrdered, 0, record.address, false,
                              timestamp))
            LogNetworkError(FormatString("Couldn't send RPC function '%s'\n", name.c_str()));
    }
}

void NetworkManager::SendRPCToPlayer(const std::string& name, const NetworkPlayerRecord& record,
                                     const BitStream& stream, int32_t group)
{
    const uint64_t now = m_Peer->NowMS();
    // A group that is switched off for this player drops the call without a log line.
    if (!GroupInMask(record.sendingMask, group))
        return;
    bool sent = false;
    if (IsClient() && m_UseProxy)
    {
        LogNetworkDetail(FormatString("Client sending specific target RPC '%s' to %s", name.c_str(),
                                      record.address.ToString().c_str()));
        // A client passes no destination, while the server branch below names the player's
        // address, because the proxy serves several players there.
        sent = m_Peer->RPCThroughRelay(name, stream, Reliability::ReliableOrdered, m_ProxyAddress, nullptr, &now);
    }
    else if (IsServer() && record.relayed)
    {
        LogNetworkDetail(FormatString("Server sending specific target RPC '%s' to %s", name.c_str(),
                                      record.address.ToString().c_str()));
        sent =
            m_Peer->RPCThroughRelay(name, stream, Reliability::ReliableOrdered, m_ProxyAddress, &record.address, &now);
    }
    else
        sent = m_Peer->RPC(name, stream, Priority::High, Reliability::ReliableOrdered, 0, record.address, false, &now);
    if (!sent)
        LogNetworkError(FormatString("Couldn't send RPC function '%s'\n", name.c_str()));
}

// [SECTION] Relaying

void NetworkManager::RelayRPCToPlayer(const std::string& name, const BitStream& stream, int32_t target)
{
    const NetworkPlayerRecord* record = GetPlayerRecord(target);
    if (record == nullptr)
    {
        LogNetworkError(
            FormatString("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), target));
        return;
    }
    // A call relayed to one player carries the server's current time, unlike RelayRPC, which
    // passes on the sender's timestamp.
    const uint64_t now = m_Peer->NowMS();
    bool sent = false;
    if (record->relayed)
    {
        LogNetworkDetail(FormatString("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                                      record->address.ToString().c_str()));
        sent =
            m_Peer->RPCThroughRelay(name, stream, Reliability::ReliableOrdered, m_ProxyAddress, &record->address, &now);
    }
    else
        sent = m_Peer->RPC(name, stream, Priority::High, Reliability::ReliableOrdered, 0, record->address, false, &now);
    if (!sent)
        LogNetworkError(FormatString("Couldn't relay RPC call '%s'", name.c_str()));
}

void NetworkManager::RelayRPC(const std::string& name, int32_t mode, const NetworkViewID& id, int32_t group,
                              uint64_t timestamp, const SystemAddress& sender, const BitStream& stream)
{
    if (m_DebugLevel >= 2)
        LogNetworkDetail(FormatString("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3,
                                      sender.ToString().c_str()));
    // Handlers call this on any peer; on a client it ends here.
    if (!IsServer())
        return;
    // The two low bits name the receivers and are separated here from the buffered flag. Modes
    // other than kOthers and kAll stay with the server and are not buffered either.
    const int32_t receivers = mode & 3;
    if (receivers != RPCModeBits::kOthers && receivers != RPCModeBits::kAll)
        return;
    BroadcastRPC(name, stream, sender, &timestamp, group);
    // Buffered under the player who made the call, so it counts against that player's limits and
    // RemoveRPCs can find it by player.
    if ((mode & RPCModeBits::kBuffered) != 0)
        AddRPCToBuffer(name, SenderPlayerIndex(sender), id, group, stream);
}

// [SECTION] The buffer

void NetworkManager::AddRPCToBuffer(const std::string& name, int32_t player, const NetworkViewID& id, int32_t group,
                                    const BitStream& stream)
{
    // A remote player could otherwise grow the server's memory without end: its calls are bounded.
    if (player != m_PlayerID)
    {
        // The totals are counted afresh from the buffer each time, so calls that RemoveRPCs erased
        // make room again with no separate counter to maintain.
        size_t calls = 0;
        size_t bytes = 0;
        for (const BufferedRPC& buffered : m_RPCBuffer)
        {
            if (buffered.player != player)
                continue;
            ++calls;
            bytes += buffered.stream.GetNumberOfBytesUsed() + buffered.name.size();
        }
        // The new call is included in the byte test but not in the call test: with 999 calls held
        // one more is accepted, with 1000 it is refused. A total of exactly 262144 bytes still
        // fits.
        if (calls >= kMaxBufferedCallsPerPlayer ||
            bytes + stream.GetNumberOfBytesUsed() + name.size() > kMaxBufferedBytesPerPlayer)
        {
            LogNetworkError(FormatString("RPC '%s' of player %d was not added to the RPC buffer: the player's buffered "
                                         "calls are at their limit (%d calls, %d bytes).",
                                         name.c_str(), player, static_cast<int>(kMaxBufferedCallsPerPlayer),
                                         static_cast<int>(kMaxBufferedBytesPerPlayer)));
            return;
        }
    }
    BufferedRPC buffered;
    buffered.name = name;
    buffered.viewID = id;
    buffered.player = player;
    buffered.group = group;
    buffered.stream = stream;
    // The caller may have read part of the stream, and later players need the call from its first
    // bit.
    buffered.stream.ResetReadPointer();
    m_RPCBuffer.push_back(std::move(buffered));
    LogNetworkInfo(FormatString("Added RPC '%s' to buffer.", name.c_str()));
}

// Sends in the order of buffering over one ordered channel, so an instantiation arrives before the
// buffered calls made later on its views. The calls carry the current time, not the time at which
// they were first made.
void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& record)
{
    const uint64_t now = m_Peer->NowMS();
    for (const BufferedRPC& buffered : m_RPCBuffer)
    {
        if (record.relayed)
        {
            if (!m_Peer->RPCThroughRelay(buffered.name, buffered.stream, Reliability::ReliableOrdered, m_ProxyAddress,
                                         &record.address, &now))
                LogNetworkError("Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(buffered.name, buffered.stream, Priority::High, Reliability::ReliableOrdered, 0,
                              record.address, false, &now))
            LogNetworkError("Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int32_t player, const NetworkViewID& id, uint32_t groupMask)
{
    // A client holds no authoritative buffer, so it sends the three criteria to its server and
    // leaves its own list alone.
    if (IsClient())
    {
        BitStream message;
        message.WriteUInt8(NetworkMessageID::kRemoveRPCs);
        message.WriteInt32(player);
        id.Write(message);
        message.WriteUInt32(groupMask);
        if (m_Peer->Send(message, Priority::High, Reliability::ReliableOrdered, 0, m_ServerAddress, false))
            LogNetworkInfo("Sent remove RPCs player command to server");
        else
            LogNetworkError("Failed to send remove RPCs command to network");
        return;
    }
    // The unassigned view ID matches every view and -1 matches every player, but the group mask
    // always applies. Player 2 with the unassigned ID and mask 1 << 3 removes only that player's
    // calls in group 3.
    const NetworkViewID any = NetworkViewID::Unassigned();
    int32_t removed = 0;
    // The loop header does not advance, because erase already returns the following element;
    // advancing again would skip one.
    for (auto call = m_RPCBuffer.begin(); call != m_RPCBuffer.end();)
    {
        const bool matches = GroupInMask(groupMask, call->group) && (id == any || call->viewID == id) &&
                             (player == -1 || call->player == player);
        if (!matches)
        {
            ++call;
            continue;
        }
        LogNetworkInfo(FormatString("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                                    call->name.c_str(), call->viewID.ToString().c_str(), call->player, call->group));
        call = m_RPCBuffer.erase(call);
        ++removed;
    }
    LogNetworkInfo(FormatString("%d RPC function were removed with RemoveRPC", removed));
}

// [SECTION] Receiving user calls

void NetworkManager::ReceiveRPC(const RPCCall& call)
{
    // One copy stays unread for relaying. The other is consumed field by field until it stands at
    // the script's arguments, which is how the hook receives it.
    const BitStream whole = RPCParameterStream(call);
    BitStream stream = whole;
    NetworkViewID id;
    uint8_t mode = 0;
    // The mode takes three bits: two for the receivers and one for the buffered flag.
    if (!id.Read(stream) || !stream.ReadBits(&mode, 3))
    {
        LogNetworkError(FormatString("Received RPC '%s' from %s whose view ID or mode is cut short.", call.name.c_str(),
                                     call.sender.ToString().c_str()));
        return;
    }
    if (m_DebugLevel >= 2)
        LogNetworkDetail(FormatString("Received RPC '%s'- mode %d - sender %s", call.name.c_str(), mode & 3,
                                      call.sender.ToString().c_str()));
    if ((mode & 3) == RPCModeBits::kTarget)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            LogNetworkError(FormatString("Received RPC '%s' whose relay bit is missing.", call.name.c_str()));
            return;
        }
        if (relay)
        {
            int32_t target = 0;
            // The target number is read only on a server. On a client the first test fails and the
            // relay request is dropped.
            if (!IsServer() || !stream.ReadInt32(target))
            {
                LogNetworkError(FormatString("Ignored RPC '%s' from %s asking to be relayed: only a server relays, "
                                             "and only to a named player.",
                                             call.name.c_str(), call.sender.ToString().c_str()));
                return;
            }
            // The message is rebuilt with the same view ID and mode, a cleared relay bit, and the
            // remaining argument bits without the target number. The cleared bit makes the
            // receiver run the call instead of trying to relay it, and the server does not run it
            // itself.
            BitStream relayed;
            id.Write(relayed);
            relayed.WriteBits(&mode, 3);
            relayed.Write0();
            relayed.WriteUnreadBitsOf(stream);
            RelayRPCToPlayer(call.name, relayed, target);
            return;
        }
    }
    // Looked up before relaying, so a call on a view this peer does not have is not passed on.
    NetworkView* view = FindView(id);
    if (view == nullptr)
    {
        LogNetworkError(FormatString("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                                     call.name.c_str(), id.ToString().c_str()));
        return;
    }
    const int32_t group = static_cast<int32_t>(view->GetGroup());
    // A disabled group stops both the local run and the relay.
    if (!GetReceivingEnabled(call.sender, group))
    {
        LogNetworkInfo(
            FormatString("RPC %s is ignored since the group of the network view is disabled.", call.name.c_str()));
        return;
    }
    const int32_t sender = SenderPlayerIndex(call.sender);
    // A call on a view shows that its ID is in use, which takes the batch off the sender's count
    // of unused ones.
    if (IsServer())
        NoteViewIDUsed(sender, id);
    // The relay goes first, so the other clients are sent this call ahead of any that the script
    // sends while handling it.
    RelayRPC(call.name, mode, id, group, call.remoteTimestamp, call.sender, whole);
    // Relaying may have run nothing of the script's, but the view may have gone with a destroy in the same frame.
    view = FindView(id);
    Fenra::GameObject* gameObject = view != nullptr ? view->GetGameObject() : nullptr;
    const NetworkScriptHooks& hooks = GetNetworkScriptHooks();
    if (gameObject == nullptr || !hooks.invokeRPC)
        return;
    const NetworkMessageInfo info{static_cast<double>(call.remoteTimestamp) / 1000.0, sender, id};
    hooks.invokeRPC(*gameObject, call.name, stream, info, *view);
}

// [SECTION] View-ID batches

int32_t NetworkManager::MaxUnusedBatches() const
{
    const int32_t size = m_ViewIDAllocator.GetBatchSize();
    const int32_t minimum = m_MinimumAllocatableViewIDs > 0 ? m_MinimumAllocatableViewIDs : 0;
    // Rounds up to whole batches and allows two more. With a batch size of 50 and a minimum of 100
    // this gives (100 + 49) / 50 + 2 = 4; with a minimum of 0 it gives 2. The batch size must be
    // above zero.
    return (minimum + size - 1) / size + 2;
}

void NetworkManager::NoteViewIDUsed(int32_t player, const NetworkViewID& id)
{
    auto batches = m_UnusedBatches.find(player);
    if (batches == m_UnusedBatches.end() || id.IsSceneID())
        return;
    // Dividing an ID by the batch size gives its batch: ID 120 with size 50 lies in batch 2. The
    // first ID used clears the whole batch, and erasing one that is not listed has no effect.
    batches->second.erase(id.id / static_cast<uint32_t>(m_ViewIDAllocator.GetBatchSize()));
}

NetworkViewID NetworkManager::AllocateViewID()
{
    const int32_t missing = m_ViewIDAllocator.ShouldRequestMoreBatches();
    // A server makes its missing batches on the spot, so they are ready for the allocation below.
    if (missing > 0 && IsServer())
    {
        for (int32_t i = 0; i < missing; ++i)
            m_ViewIDAllocator.FeedAvailableBatchOnServer(m_ViewIDAllocator.AllocateBatch(m_PlayerID));
    }
    else if (missing > 0 && IsClient())
    {
        // The allocator is told how many batches are on their way; ReceiveViewIDBatchRPC reports
        // each arrival back to it. The answers come later, so the allocation below has to draw on
        // what the client already holds.
        m_ViewIDAllocator.AddRequestedBatches(missing);
        const uint64_t now = m_Peer->NowMS();
        for (int32_t i = 0; i < missing; ++i)
        {
            // Each missing batch is a separate request with no arguments, and the server answers
            // each with one batch number.
            if (!m_Peer->RPC(NetworkInternalRPC::kRequestViewIDBatch, BitStream(), Priority::High,
                             Reliability::ReliableOrdered, 0, m_ServerAddress, false, &now))
                LogNetworkError("Failed to request view id batch");
        }
    }
    const NetworkViewID id = m_ViewIDAllocator.AllocateViewID();
    // When the allocator has run dry, the unassigned ID is logged and still returned, so callers
    // must expect it.
    if (id == NetworkViewID::Unassigned())
        LogNetworkError("Failed to allocate view id because no NetworkView's were available to allocate from. You "
                        "should increase the minimum client NetworkViewID count.");
    LogNetworkInfo(FormatString("Allocating view ID %s.\n", id.ToString().c_str()));
    return id;
}

void NetworkManager::RequestViewIDBatchRPC(const RPCCall& call)
{
    if (!IsServer())
    {
        LogNetworkError(FormatString("Ignored a view-ID batch request from %s: this peer is not a server.",
                                     call.sender.ToString().c_str()));
        return;
    }
    const int32_t player = GetPlayerIndex(call.sender);
    if (player == -1)
    {
        LogNetworkError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    // The subscript creates an empty set at a player's first request. NoteViewIDUsed uses find
    // instead, so it does not create entries.
    std::set<uint32_t>& unused = m_UnusedBatches[player];
    // At a limit of 4, a fifth request is refused while four batches are untouched. Using one ID
    // from any of them makes room for another.
    if (static_cast<int32_t>(unused.size()) >= MaxUnusedBatches())
    {
        LogNetworkError(FormatString("Refused a view-ID batch to player %d: it holds %d batches whose IDs it has not "
                                     "used.",
                                     player, static_cast<int>(unused.size())));
        return;
    }
    const uint32_t batch = m_ViewIDAllocator.AllocateBatch(player);
    unused.insert(batch);
    BitStream answer;
    answer.WriteUInt32(batch);
    const uint64_t now = m_Peer->NowMS();
    if (!m_Peer->RPC(NetworkInternalRPC::kReceiveViewIDBatch, answer, Priority::High, Reliability::ReliableOrdered, 0,
                     call.sender, false, &now))
        LogNetworkError("Failed to send RPC batch to client!");
    else
        LogNetworkDetail(FormatString("Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                                      m_ViewIDAllocator.GetBatchSize(), player));
}

void NetworkManager::ReceiveViewIDBatchRPC(const RPCCall& call)
{
    BitStream stream = RPCParameterStream(call);
    uint32_t batch = 0;
    // All three conditions share one error. The batch is fed to the allocator only if this peer is
    // a client, the number was read whole, and the sender is its server.
    if (!IsClient() || !stream.ReadUInt32(batch) || !(call.sender == m_ServerAddress))
    {
        LogNetworkError("Failed receiving RPC batch index");
        return;
    }
    m_ViewIDAllocator.FeedAvailableBatchOnClient(batch);
    m_ViewIDAllocator.ReceivedBatches(1);
}

// The network manager's data, settings, queries, player look-ups, groups and logging. Connections, the
// per-frame update and packet dispatch are in NetworkManagerConnections.cpp.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

FENRA_IMPLEMENT_CLASS(NetworkManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(NetworkManager)

namespace
{
    constexpr const char kDefaultServiceHost[] = "127.0.0.1";

    // A group outside 0..31 has no bit: setting it changes nothing, testing it is false.
    bool GroupBit(int32_t group, uint32_t& bit)
    {
        // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so
        // the range is checked before the shift.
        if (group < 0 || group >= 32)
            return false;
        // The unsigned literal lets group 31 reach the top bit, 0x80000000, without signed
        // overflow.
        bit = 1u << group;
        return true;
    }

    void SetBit(uint32_t& mask, int32_t group, bool enabled)
    {
        uint32_t bit = 0;
        if (!GroupBit(group, bit))
            return;
        // Touches just the one bit: with mask 0101, enabling group 1 gives 0111, and disabling
        // group 2 gives 0001.
        mask = enabled ? (mask | bit) : (mask & ~bit);
    }

    bool TestBit(uint32_t mask, int32_t group)
    {
        uint32_t bit = 0;
        return GroupBit(group, bit) && (mask & bit) != 0;
    }
} // namespace

// Dereferences without a check, so the manager must already exist; code that may run earlier or
// later than that has to use GetNetworkManagerIfExists and test for null.
NetworkManager& GetNetworkManager()
{
    return *GetNetworkManagerIfExists();
}

NetworkManager* GetNetworkManagerIfExists()
{
    // The cast is unchecked: it relies on this slot holding nothing but a NetworkManager.
    return static_cast<NetworkManager*>(GetGameManager(ManagerSlot::kNetworkManager));
}

NetworkManager::NetworkManager(BaseAllocator* allocator, ObjectCreationMode mode)
    : GlobalGameManager(allocator, mode), m_Peer(std::make_unique<NetworkKit::Peer>())
{
    // Runs in the body because m_Peer is created in the initializer list and so already exists
    // here.
    RegisterRPCHandlers();
}

NetworkManager::~NetworkManager()
{
    UnregisterFromRPCNames();
    // Clears each view's link to this manager, so that a view which outlives it is not left with a
    // pointer to a destroyed object.
    for (NetworkView* view : m_AllViews)
        view->SetManager(nullptr);
    m_Packet.reset();
    m_ConnectionTester.reset();
    m_Peer->Shutdown(0);
    // The peer knows the plugin by address and m_Punchthrough is a member of this object, so it is
    // detached explicitly and not left to the order in which members are destroyed.
    m_Peer->DetachPlugin(&m_Punchthrough);
}

// Swaps the transport. The current connections are closed first in either case; a null argument
// therefore means only a disconnect, with the existing peer kept.
void NetworkManager::UsePeer(std::unique_ptr<NetworkKit::Peer> peer)
{
    Disconnect(0, true);
    if (peer != nullptr)
    {
        // Has to come before the move, which destroys the old peer and leaves nothing to detach
        // from.
        m_Peer->DetachPlugin(&m_Punchthrough);
        m_Peer = std::move(peer);
        // The registration done in the constructor ran with the previous peer, so it is repeated
        // for the new one.
        RegisterRPCHandlers();
    }
}

void NetworkManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    RebuildPrefabLookup();
}

void NetworkManager::RebuildPrefabLookup()
{
    // The reverse table is derived entirely from m_AssetToPrefab; clearing it first drops instance
    // IDs that are no longer listed there.
    m_PrefabToAsset.clear();
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToAsset.emplace(prefab.GetInstanceID(), guid);
}

void NetworkManager::ApplicationWillQuit()
{
    // Comes first, so that connections are closed while the settings and addresses they were made
    // with are still in place.
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    m_ViewIDAllocator.SetMinimumAvailable(100);
    m_UseNat = false;
    // Only the IP part is unassigned; the port is a real value, so IsUnassigned() is false for
    // this address. Code that asks whether it still needs resolving must look at binaryAddress
    // alone, as GetFacilitatorAddress does.
    m_FacilitatorAddress = NetworkKit::SystemAddress{0xFFFFFFFFu, 50005};
    m_ConnectionTesterAddress = NetworkKit::SystemAddress{0xFFFFFFFFu, 10737};
    m_MaxConnections = 0;
    m_Pings.WaitForThread();
    m_ProxyAddress = NetworkKit::SystemAddress{0xFFFFFFFFu, 10746};
    m_UseProxy = false;
    m_ProxyPassword.clear();
    m_ConnectionTester.reset();
    m_ConnectionTestResult = -1;
}

// Resolves lazily: a lookup happens only when asked for and while the IP part is still all ones.
// FromString keeps the port when the text names none, so a port of 50005 survives the lookup. On
// failure the address stays unchanged, the error is logged, and a later call tries again.
NetworkKit::SystemAddress& NetworkManager::GetFacilitatorAddress(bool resolve)
{
    // Our own facilitator runs beside the game by default (the tests start it on the loopback).
    if (resolve && m_FacilitatorAddress.binaryAddress == 0xFFFFFFFFu &&
        !m_FacilitatorAddress.FromString(kDefaultServiceHost))
        LogNetworkError("Cannot resolve facilitator address, make sure you are connected to the internet before "
                        "attempting operations which require access to the facilitator (like connection testing) "
                        "or set the address to something accessible to you.");
    // Returns the member itself, so a caller that writes through the reference changes the stored
    // setting.
    return m_FacilitatorAddress;
}

// [SECTION] Settings and queries

void NetworkManager::SetMinimumAllocatableViewIDs(int32_t minimum)
{
    m_MinimumAllocatableViewIDs = minimum;
    m_ViewIDAllocator.SetMinimumAvailable(minimum);
}

void NetworkManager::SetMaxConnections(int32_t connections)
{
    // -1 stands for the present number of connections: with three players connected, the limit
    // becomes 3.
    if (connections == -1)
        connections = GetConnectionCount();
    // Brings the value into the 16-bit range before the cast, which would otherwise wrap: 70000
    // becomes 65535 here, where a bare cast would give 4464. Other negative values become 0.
    const int32_t clamped = connections < 0 ? 0 : (connections > 0xFFFF ? 0xFFFF : connections);
    m_Peer->SetMaximumIncomingConnections(static_cast<uint16_t>(clamped));
    m_MaxConnections = connections;
}

void NetworkManager::InitializeSecurity()
{
    // Both paths only log and change no state; an active peer just gets a different message.
    if (m_Peer->IsActive())
    {
        LogNetworkError("You may not be connected when initializing security layer.");
        return;
    }
    // Reporting security as on would let a game believe its traffic is protected when it is not.
    LogNetworkError("The network security layer is not available: connections stay unencrypted.");
}

// Seconds on the same monotonic clock as GetTimeMS, so 1500 ms gives 1.5. The starting point has
// no meaning; use differences.
double NetworkManager::GetTime() const
{
    return static_cast<double>(GetTimeMS()) / 1000.0;
}

uint64_t NetworkManager::GetTimeMS() const
{
    return NetworkKit::GetTimeMS();
}

// A snapshot of player indices in the order of m_Players; it does not follow later joins or
// leaves.
std::vector<int32_t> NetworkManager::GetConnections() const
{
    std::vector<int32_t> players;
    players.reserve(m_Players.size());
    for (const NetworkPlayerRecord& record : m_Players)
        players.push_back(record.playerIndex);
    return players;
}

std::string NetworkManager::GetInternalIP() const
{
    return m_Peer->GetInternalID().ToString(false);
}

// Reports 0 while the peer is inactive, so a caller can tell that no port is in use.
int32_t NetworkManager::GetLocalPort() const
{
    return m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

std::string NetworkManager::GetExternalIP() const
{
    return m_Peer->GetExternalID(NetworkKit::kUnassignedSystemAddress).ToString(false);
}

// An unassigned address carries port 65535, so if that is what the peer returns, the result is
// 65535 and not 0.
int32_t NetworkManager::GetExternalPort() const
{
    return m_Peer->GetExternalID(NetworkKit::kUnassignedSystemAddress).port;
}

// Player -2 is this server as clients reach it through the proxy.
std::string NetworkManager::GetIPAddress(int32_t player) const
{
    if (player == -2)
        return m_ProxyAddress.ToString(false);
    const NetworkPlayerRecord* record = GetPlayerRecord(player);
    return record != nullptr ? record->address.ToString(false) : std::string();
}

// For player -2 the port comes from m_RelayPort, not from the port in m_ProxyAddress, although
// GetIPAddress takes the IP from there. An unknown player gives 0.
int32_t NetworkManager::GetPort(int32_t player) const
{
    if (player == -2)
        return m_RelayPort;
    const NetworkPlayerRecord* record = GetPlayerRecord(player);
    return record != nullptr ? record->address.port : 0;
}

std::string NetworkManager::GetGUID(int32_t player) const
{
    // The proxy's GUID is asked of the peer by address, whereas a player's GUID is text already
    // stored in the record.
    if (player == -2)
        return m_Peer->GetGuidFromSystemAddress(m_ProxyAddress).ToString();
    const NetworkPlayerRecord* record = GetPlayerRecord(player);
    return record != nullptr ? record->guid : std::string();
}

// An unknown player is not caught here: GetPlayerAddress turns it into the unassigned address, and
// the peer is asked about that. Unlike the getters above, -2 has no branch of its own.
int32_t NetworkManager::GetLastPing(int32_t player) const
{
    return m_Peer->GetLastPing(GetPlayerAddress(player));
}

// [SECTION] Groups

void NetworkManager::SetSendingGlobal(int32_t group, bool enabled)
{
    SetBit(m_SendingGroups, group, enabled);
}

bool NetworkManager::GetSendingGlobal(int32_t group) const
{
    return TestBit(m_SendingGroups, group);
}

void NetworkManager::SetSendingEnabled(int32_t player, int32_t group, bool enabled)
{
    NetworkPlayerRecord* record = FindRecord(player);
    if (record == nullptr)
    {
        LogNetworkError("SetSendingEnabled failed because the player is not connected.");
        return;
    }
    SetBit(record->sendingMask, group, enabled);
    // Both formats take the group first and the player second, so they must be changed together
    // with the arguments.
    LogNetworkInfo(
        FormatString(enabled ? "Enabling sending group %d for player %d" : "Disabling sending group %d for player %d",
                     group, player));
}

void NetworkManager::SetReceivingEnabled(int32_t player, int32_t group, bool enabled)
{
    NetworkPlayerRecord* record = FindRecord(player);
    if (record == nullptr)
    {
        LogNetworkError("SetReceivingEnabled failed because the player is not connected.");
        return;
    }
    SetBit(record->receivingMask, group, enabled);
}

// Answers false both for an address without a player and for a group that is switched off or
// outside 0..31; only the first is logged, at info level.
bool NetworkManager::GetSendingEnabled(const NetworkKit::SystemAddress& address, int32_t group) const
{
    const NetworkPlayerRecord* record = GetPlayerRecord(address);
    if (record == nullptr)
    {
        LogNetworkInfo(FormatString("NetworkPlayer instance not found for address %s, probably not connected",
                                    address.ToString().c_str()));
        return false;
    }
    return TestBit(record->sendingMask, group);
}

// Same lookup as GetSendingEnabled, but an unknown address gives false without a log entry.
bool NetworkManager::GetReceivingEnabled(const NetworkKit::SystemAddress& address, int32_t group) const
{
    const NetworkPlayerRecord* record = GetPlayerRecord(address);
    return record != nullptr && TestBit(record->receivingMask, group);
}

// [SECTION] Players and view IDs

const NetworkPlayerRecord* NetworkManager::GetPlayerRecord(int32_t player) const
{
    // The result points into m_Players, so it must not be kept across a change to that container.
    for (const NetworkPlayerRecord& record : m_Players)
    {
        if (record.playerIndex == player)
            return &record;
    }
    return nullptr;
}

// Shares the const search. Casting const away is valid because this method is not const, so the
// records it reaches are modifiable.
NetworkPlayerRecord* NetworkManager::FindRecord(int32_t player)
{
    return const_cast<NetworkPlayerRecord*>(GetPlayerRecord(player));
}

const NetworkPlayerRecord* NetworkManager::GetPlayerRecord(const NetworkKit::SystemAddress& address) const
{
    for (const NetworkPlayerRecord& record : m_Players)
    {
        if (record.address == address)
            return &record;
    }
    return nullptr;
}

NetworkKit::SystemAddress NetworkManager::GetPlayerAddress(int32_t player) const
{
    const NetworkPlayerRecord* record = GetPlayerRecord(player);
    return record != nullptr ? record->address : NetworkKit::kUnassignedSystemAddress;
}

// Returns -1 for an unknown address, so the result has to be checked before it is used as an
// index.
int32_t NetworkManager::GetPlayerIndex(const NetworkKit::SystemAddress& address) const
{
    const NetworkPlayerRecord* record = GetPlayerRecord(address);
    return record != nullptr ? record->playerIndex : -1;
}

// Hands out the lowest free slot and marks it used. With slots used, free, used it returns 1; with
// all three used it appends a fourth and returns 3. The slot number is the position in the vector,
// so freeing one means clearing its flag in place, as erasing an entry would renumber those after
// it.
int32_t NetworkManager::TakeScopeSlot()
{
    for (size_t slot = 0; slot < m_UsedPlayerSlots.size(); ++slot)
    {
        if (!m_UsedPlayerSlots[slot])
        {
            m_UsedPlayerSlots[slot] = true;
            return static_cast<int32_t>(slot);
        }
    }
    m_UsedPlayerSlots.push_back(true);
    return static_cast<int32_t>(m_UsedPlayerSlots.size() - 1);
}

// [SECTION] Logging

void NetworkManager::LogNetworkError(const std::string& message) const
{
    // The debug level is a threshold: errors need 0 or more, info 1 and detail 2, so a negative
    // level silences them all.
    if (m_DebugLevel >= 0)
        FENRA_ERROR_OBJECT(message, GetInstanceID());
}

void NetworkManager::LogNetworkWarning(const std::string& message) const
{
    if (m_DebugLevel >= 0)
        FENRA_ERROR_OBJECT(message, GetInstanceID());
}

void NetworkManager::LogNetworkInfo(const std::string& message) const
{
    if (m_DebugLevel >= 1)
        FENRA_LOG_ENTRY(::LogMode::Log, message, GetInstanceID());
}

void NetworkManager::LogNetworkDetail(const std::string& message) const
{
    if (m_DebugLevel >= 2)
        FENRA_LOG_ENTRY(::LogMode::Log, message, GetInstanceID());
}

// [SECTION] Script messages

void NetworkManager::SendScriptMessage(const MessageIdentifier& message, int32_t argument)
{
    // An installed sink replaces the broadcast to game objects. Its last argument says whether the
    // message carries a value.
    if (m_MessageSink)
        m_MessageSink(message, argument, true);
    else
        SendMessageToEveryActiveGameObject(message, MessageData::FromInt(argument));
}

void NetworkManager::SendScriptMessage(const MessageIdentifier& message)
{
    if (m_MessageSink)
        m_MessageSink(message, 0, false);
    else
        SendMessageToEveryActiveGameObject(message);
}

/*
 * Carries the state of one observed component between peers and keeps the view's ID, group and
 * scope. SendState sorts the players into those that already had an initial state and those that
 * did not, WriteState fills the manager's shared send stream, and SendToRecipients posts it
 * directly or through the proxy. ReceiveState runs the same serializer in reading mode. With delta
 * compression, m_SendState and m_ReceiveState are the records that the next message is coded
 * against, so they must advance in step. Scope and initial-state flags are indexed by a player's
 * scope slot.
 */
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <array>

FENRA_IMPLEMENT_CLASS(NetworkView)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(NetworkView)

using NetworkKit::BitStream;
using NetworkKit::Priority;
using NetworkKit::Reliability;

namespace
{
    constexpr float kNetworkPositionDelta = 0.00001f;
    constexpr float kNetworkRotationDelta = 0.0001f;
    constexpr float kNetworkScaleDelta = 0.00001f;
    constexpr uint8_t kNetworkTimestampID = 27;
    // Lead bytes of proxy traffic: WriteState puts 133 before a message when this peer is a client
    // using the proxy, and SendToRecipients puts 134 before the destination address of a relayed
    // player.
    constexpr uint8_t kNetworkProxyClientMessage = 133;
    constexpr uint8_t kNetworkProxyServerMessage = 134;

    // One function serves both directions, so the order and the deltas of the three values cannot
    // differ between sender and receiver. When writing, the packer takes the locals; when reading,
    // it replaces them. The cast relies on SerializeObserved having matched the class ID first.
    bool SerializeTransformState(Fenra::Component& observed, BitStreamPacker& packer, const NetworkMessageInfo&)
    {
        Transform& transform = static_cast<Transform&>(observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.SerializeVector3(position, kNetworkPositionDelta);
        packer.SerializeQuaternion(rotation, kNetworkRotationDelta);
        packer.SerializeVector3(scale, kNetworkScaleDelta);
        // A truncated message would move the object to whatever the failed reads left: apply only whole states,
        // all three values at once (one change notification).
        if (packer.IsReading() && packer.IsOk())
            transform.SetLocalTRS(position, NormalizeSafe(rotation), scale);
        // For a writer this tells whether there is anything to send: WriteState passes it on, and
        // SendState skips an update when it is false.
        return packer.HasWrittenData();
    }

    /// The observed classes in the order they are tested: bodies, transforms, animations, scripts.
    struct ObservedStateEntry
    {
        int32_t classID;
        ObservedStateSerializer serializer;
    };
    // SerializeObserved takes the first entry that has a serializer and whose class the component
    // derives from, so the order decides when several would match. A null entry is passed over;
    // SetObservedStateSerializer can fill it.
    std::array<ObservedStateEntry, 4> g_ObservedStateSerializers = {{
        {54, nullptr},
        {4, &SerializeTransformState},
        {111, nullptr},
        {114, nullptr},
    }};
} // namespace

// Replaces the serializer for all views at once, since the table is shared. A null pointer
// switches the class off again, and a class ID outside the four entries changes nothing.
void SetObservedStateSerializer(int32_t classID, ObservedStateSerializer serializer)
{
    for (ObservedStateEntry& entry : g_ObservedStateSerializers)
    {
        if (entry.classID == classID)
            entry.serializer = serializer;
    }
}

NetworkView::NetworkView(BaseAllocator* allocator, ObjectCreationMode mode) : Super(allocator, mode) {}

NetworkView::~NetworkView()
{
    // Goes by m_Manager alone, without GetManager's fallback, so a view that has no manager of its
    // own leaves the existing one untouched.
    if (m_Manager != nullptr)
        m_Manager->UnregisterView(*this);
}

NetworkManager* NetworkView::GetManager() const
{
    // The view's own manager wins over the existing one. The result can be null, which callers
    // have to check; SendToRecipients relies on SendState having done so.
    return m_Manager != nullptr ? m_Manager : GetNetworkManagerIfExists();
}

// [SECTION] Life cycle

void NetworkView::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    NetworkManager* manager = GetManager();
    if (manager == nullptr)
        return;
    manager->RegisterView(*this);
    // Both loading modes (1 and 3) carry the read-from-file bit.
    const bool fromFile = (static_cast<int32_t>(mode) & 1) != 0;
    // Only an ID that came from a file and belongs to the scene takes the current level prefix.
    // This changes the ID after the view was registered, so the manager is told right away.
    if (fromFile && m_ViewID.IsSceneID())
    {
        m_ViewID.SetLevelPrefix(static_cast<uint32_t>(manager->GetLevelPrefix()));
        manager->ViewIDsChanged();
    }
}

void NetworkView::Reset()
{
    Super::Reset();
    // An observed component that was already chosen is kept. Otherwise the view falls back to the
    // Transform of its own game object, if it has one.
    if (m_Observed.Get() == nullptr && GetGameObject() != nullptr)
        m_Observed = GetGameObject()->FindComponentByClassID(Transform::kClassID);
}

void NetworkView::AddToUpdateLists()
{
    if (NetworkManager* manager = GetManager())
        manager->FileView(*this, m_StateSynchronization != NetworkStateSynchronization::kOff);
}

void NetworkView::RemoveFromUpdateLists()
{
    if (NetworkManager* manager = GetManager())
        manager->UnfileView(*this);
}

void NetworkView::SetViewID(const NetworkViewID& id)
{
    NetworkManager* manager = GetManager();
    if (manager != nullptr)
    {
        // Logged before m_ViewID is assigned at the end, while the old ID is still there to print.
        manager->LogNetworkDetail(FormatString("Assigning a view ID: old view ID '%s', new view ID '%s'\n",
                                               m_ViewID.ToString().c_str(), id.ToString().c_str()));
        // The owner's address follows from the new ID: this peer's own address if the ID is its
        // own, the owning player's address on a server, and unassigned on a client, for an ID that
        // is not its own. All three use the parameter, because m_ViewID still holds the old ID
        // here.
        if (manager->IsViewIDMine(id))
            m_OwnerAddress = manager->GetPeer().GetInternalID();
        else if (manager->IsServer())
            m_OwnerAddress = manager->GetPlayerAddress(manager->GetViewIDOwner(id));
        else
            m_OwnerAddress = NetworkKit::kUnassignedSystemAddress;
        // One flag per used player slot. Slots added here start in scope, while existing flags
        // keep their value.
        m_Scope.resize(manager->GetUsedPlayerSlots().size(), true);
    }
    m_ViewID = id;
    if (manager != nullptr)
        manager->ViewIDsChanged();
}

void NetworkView::SetGroup(uint32_t group)
{
    // SendState tests the group as 1u << m_Group, and a shift by 32 or more is undefined for a
    // 32-bit value. A refused group leaves the old one in place.
    if (group > 31)
    {
        FENRA_ERROR_OBJECT("Groups must be between 0 and 31.", GetInstanceID());
        return;
    }
    m_Group = static_cast<uint8_t>(group);
}

// [SECTION] Scope

bool NetworkView::SetScope(int32_t player, bool relevant)
{
    NetworkManager* manager = GetManager();
    const NetworkPlayerRecord* record = manager != nullptr ? manager->GetPlayerRecord(player) : nullptr;
    // A player that has a record but no scope slot is treated like an unknown one, since there is
    // no index to store the flag under.
    if (record == nullptr || record->scopeSlot < 0)
    {
        FENRA_ERROR_OBJECT(FormatString("Player index %d not found when setting scope in network view %s", player,
                                        m_ViewID.ToString().c_str()),
                           GetInstanceID());
        return false;
    }
    const size_t slot = static_cast<size_t>(record->scopeSlot);
    const bool grew = slot >= m_Scope.size();
    // Slots skipped by the growth start in scope. With two flags and slot 4, the vector grows to
    // five: slots 2 and 3 become true, and slot 4 takes the given value.
    if (grew)
        m_Scope.resize(slot + 1, true);
    m_Scope[slot] = relevant;
    manager->LogNetworkInfo(
        FormatString(grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
                     record->scopeSlot, relevant ? "in" : "out of", m_ViewID.ToString().c_str()));
    return true;
}

// Not const, because asking about a slot beyond the end adds it. Such a slot is in scope until
// SetScope says otherwise, and a negative slot is out of scope.
bool NetworkView::CheckScope(int32_t slot)
{
    if (slot < 0)
        return false;
    if (static_cast<size_t>(slot) >= m_Scope.size())
        m_Scope.resize(static_cast<size_t>(slot) + 1, true);
    return m_Scope[static_cast<size_t>(slot)];
}

bool NetworkView::GetInitialStateSent(int32_t slot) const
{
    // Unlike CheckScope this does not grow the vector: a slot beyond its end reads as not sent, so
    // that player gets an initial state first.
    return slot >= 0 && static_cast<size_t>(slot) < m_InitialStateSent.size() &&
           m_InitialStateSent[static_cast<size_t>(slot)];
}

void NetworkView::ResetSlot(int32_t slot)
{
    if (slot < 0)
        return;
    const size_t index = static_cast<size_t>(slot);
    // No growth is needed here, because a missing flag already reads as not sent. The scope flag
    // is set to true, so an earlier "out of scope" does not carry over to the slot's next use.
    if (index < m_InitialStateSent.size())
        m_InitialStateSent[index] = false;
    if (index >= m_Scope.size())
        m_Scope.resize(index + 1, true);
    m_Scope[index] = true;
}

void NetworkView::ResetNetworkState()
{
    // With the flags gone, SendState treats every matching player as one that still needs an
    // initial state. Scope flags are kept.
    m_InitialStateSent.clear();
    m_OwnerAddress = NetworkKit::kUnassignedSystemAddress;
}

// [SECTION] Sending

bool NetworkView::SerializeObserved(BitStreamPacker& packer, const NetworkMessageInfo& info, bool reading)
{
    Fenra::Component* observed = m_Observed.Get();
    if (observed == nullptr)
    {
        // The missing component is reported just for incoming state; a sender returns false
        // without a message.
        if (reading)
            FENRA_LOG_ENTRY(::LogMode::Log,
                            "Receiving state for an object whose network view exists but the observed object no "
                            "longer exists",
                            GetInstanceID());
        return false;
    }
    for (const ObservedStateEntry& entry : g_ObservedStateSerializers)
    {
        if (entry.serializer != nullptr && observed->IsDerivedFromClassID(entry.classID))
            return entry.serializer(*observed, packer, info);
    }
    if (reading)
        FENRA_ERROR_OBJECT("Network View synchronization error. Received packet but the observed class is not "
                           "supported as a synchronization type",
                           GetInstanceID());
    else
        FENRA_ERROR_OBJECT(FormatString("Network View synchronization of  %s is not supported. Pack the state "
                                        "manually from a script.",
                                        GetName()),
                           GetInstanceID());
    return false;
}

bool NetworkView::WriteState(BitStream& stream, std::vector<uint8_t>* newState,
                             const std::vector<uint8_t>* previousState, uint8_t messageID)
{
    NetworkManager* manager = GetManager();
    // The stream is shared and still holds the previous message, so it is emptied first. The order
    // after that is the wire format: the proxy byte if used, the timestamp byte and the time, the
    // message ID, the view ID, then the state.
    stream.Reset();
    if (manager != nullptr && manager->GetUseProxy() && manager->IsClient())
        stream.WriteUInt8(kNetworkProxyClientMessage);
    stream.WriteUInt8(kNetworkTimestampID);
    stream.WriteUInt64(manager != nullptr ? manager->GetPeer().NowMS() : 0);
    stream.WriteUInt8(messageID);
    if (!m_ViewID.Write(stream))
        return false;
    const NetworkMessageInfo info{-1.0, -1, m_ViewID};
    // Without newState the whole state is written. With it the packer codes against previousState,
    // which must then not be null, and collects the new record in newState for the caller to keep.
    if (newState == nullptr)
    {
        BitStreamPacker packer(stream, false);
        return SerializeObserved(packer, info, false);
    }
    BitStreamPacker packer(stream, newState, previousState->data(), previousState->size(), false);
    return SerializeObserved(packer, info, false);
}

void NetworkView::SendToRecipients(const BitStream& stream, const std::vector<const NetworkPlayerRecord*>& players,
                                   bool reliable, bool initial)
{
    NetworkManager& manager = *GetManager();
    // A delta can be decoded only if all earlier ones arrived in order, so it travels reliable and
    // ordered. A whole state stands on its own, so a lost or overtaken one may be dropped.
    const Reliability reliability = reliable ? Reliability::ReliableOrdered : Reliability::UnreliableSequenced;
    for (const NetworkPlayerRecord* player : players)
    {
        if (player->relayed)
        {
            // The message is wrapped in a stream of its own, because the shared one must stay
            // unchanged for the recipients that follow. The proxy receives the destination address
            // and then the complete message.
            BitStream relayed;
            relayed.WriteUInt8(kNetworkProxyServerMessage);
            relayed.WriteAddress(player->address);
            relayed.WriteBytes(stream.GetData(), stream.GetNumberOfBytesUsed());
            if (!manager.GetPeer().Send(relayed, Priority::High, reliability, 0, manager.GetProxyAddress(), false))
                manager.LogNetworkError(initial ? "Failed to send relayed initial update"
                                                : "Failed to send relayed state update");
            manager.LogNetworkDetail(FormatString(initial ? "Sending initial state relay message through proxy, "
                                                            "destination is %s"
                                                          : "Sending state update relay message through proxy, "
                                                            "destination is %s",
                                                  player->address.ToString().c_str()));
            continue;
        }
        // A failed send is logged and the loop goes on, so one player cannot hold up the rest.
        if (!manager.GetPeer().Send(stream, Priority::High, reliability, 0, player->address, false))
            manager.LogNetworkError(initial ? "Failed to send initial update" : "Failed to send state update");
    }
}

void NetworkView::SendState(const NetworkKit::SystemAddress& target, bool broadcast)
{
    NetworkManager* manager = GetManager();
    if (manager == nullptr)
        return;
    // A copy: the script a state write calls may close connections while the recipients are served.
    const std::vector<NetworkPlayerRecord> players = manager->GetPlayerTable();
    // These point into the copy above, which is const and so does not reallocate while they are in
    // use.
    std::vector<const NetworkPlayerRecord*> updates;
    std::vector<const NetworkPlayerRecord*> initials;
    const bool client = manager->IsClient();
    for (const NetworkPlayerRecord& player : players)
    {
        // The target's meaning flips with broadcast: it is the one address left out of a
        // broadcast, and otherwise the one address served.
        const bool matches = broadcast ? !(player.address == target) : player.address == target;
        // Group 3 tests bit 3 of the player's mask, the value 8. A client skips this test and
        // sends whatever the mask says.
        const bool groupOpen = (player.sendingMask & (1u << m_Group)) != 0 || client;
        // CheckScope comes last because it may add a flag for the slot. It refuses negative slots,
        // so the conversion to size_t below cannot wrap around.
        if (!matches || !groupOpen || !CheckScope(player.scopeSlot))
            continue;
        const size_t slot = static_cast<size_t>(player.scopeSlot);
        if (GetInitialStateSent(player.scopeSlot))
        {
            updates.push_back(&player);
            continue;
        }
        if (slot >= m_InitialStateSent.size())
            m_InitialStateSent.resize(slot + 1, false);
        // Each player gets one initial state per slot: with the flag set here, the next call files
        // the player under updates.
        m_InitialStateSent[slot] = true;
        initials.push_back(&player);
    }

    const bool delta = m_StateSynchronization == NetworkStateSynchronization::kReliableDeltaCompressed;
    BitStream& stream = manager->GetSendStream();
    // Updates go first. Their delta has to be taken against the record those players hold, and the
    // initial branch below replaces that record. They must also be sent before WriteState empties
    // the shared stream again.
    if (!updates.empty())
    {
        std::vector<uint8_t> newState;
        newState.reserve(m_SendState.size());
        const bool written = delta ? WriteState(stream, &newState, &m_SendState, NetworkMessageID::kStateUpdate)
                                   : WriteState(stream, nullptr, nullptr, NetworkMessageID::kStateUpdate);
        // False when nothing was written, so an unchanged state costs no message. The old record
        // then stays as the base of the next delta.
        if (written)
        {
            SendToRecipients(stream, updates, delta, false);
            manager->LogNetworkDetail(FormatString("Sending generic state update, broadcast %s, view ID '%s'\n",
                                                   broadcast ? "on" : "off", m_ViewID.ToString().c_str()));
            if (delta)
                m_SendState.swap(newState);
        }
    }
    if (!initials.empty())
    {
        // Against an empty state every value travels: the joiner holds nothing yet.
        std::vector<uint8_t> newState;
        const std::vector<uint8_t> empty;
        if (delta)
            WriteState(stream, &newState, &empty, NetworkMessageID::kInitialState);
        else
            WriteState(stream, nullptr, nullptr, NetworkMessageID::kInitialState);
        // Initial states go out reliably even without delta compression, whereas ordinary updates
        // are reliable only with it.
        SendToRecipients(stream, initials, true, true);
        manager->LogNetworkDetail(FormatString("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                                               broadcast ? "on" : "off", m_ViewID.ToString().c_str()));
        if (delta)
            m_SendState.swap(newState);
    }
}

// [SECTION] Receiving

void NetworkView::LogTruncatedState() const
{
    FENRA_ERROR_OBJECT(FormatString("Dropped a state message for view ID %s that ends before its state does.",
                                    m_ViewID.ToString().c_str()),
                       GetInstanceID());
}

void NetworkView::ReceiveState(BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID)
{
    NetworkManager* manager = GetManager();
    if (messageID == NetworkMessageID::kInitialState)
    {
        m_InitialStateReceived = true;
        // The sender codes an initial state against an empty record, so the receiver has to start
        // from an empty one too.
        m_ReceiveState.clear();
    }
    const bool delta = m_StateSynchronization == NetworkStateSynchronization::kReliableDeltaCompressed;
    // A delta without its base cannot be decoded. Whole states need no base, so without delta
    // compression an update is accepted even if no initial state came first.
    if (messageID == NetworkMessageID::kStateUpdate && delta && !m_InitialStateReceived)
    {
        FENRA_ERROR_OBJECT(FormatString("Received state update for view ID %s but no initial state has ever been "
                                        "sent. Ignoring message.\n",
                                        m_ViewID.ToString().c_str()),
                           GetInstanceID());
        return;
    }
    if (delta)
    {
        // The new record is built beside the old one, because the packer reads the old values
        // while it fills in the new. It starts at the old size, all zero.
        std::vector<uint8_t> newState(m_ReceiveState.size(), 0);
        BitStreamPacker packer(stream, &newState, m_ReceiveState.data(), m_ReceiveState.size(), true);
        SerializeObserved(packer, info, true);
        // A damaged message leaves the record as it was, so the next update still decodes against it.
        if (!packer.IsOk())
        {
            LogTruncatedState();
            return;
        }
        // From here on this state is the base for the next update, matching the swap that
        // SendState made after sending it.
        m_ReceiveState.swap(newState);
    }
    else
    {
        // Without delta compression no record is kept: the message carries the whole state and is
        // read on its own.
        BitStreamPacker packer(stream, true);
        SerializeObserved(packer, info, true);
        if (!packer.IsOk())
        {
            LogTruncatedState();
            return;
        }
    }
    if (manager != nullptr)
        manager->LogNetworkDetail(FormatString("Received state update for view ID %s\n", m_ViewID.ToString().c_str()));
}

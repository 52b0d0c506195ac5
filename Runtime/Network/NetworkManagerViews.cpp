// The manager's side of the network views: the view lists, the lookup by view ID, scene view-ID numbering, the
// state-send round of the update and the reading of state messages.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>

namespace
{
    bool NetworkViewListHas(const std::vector<NetworkView*>& list, const NetworkView* view)
    {
        return std::find(list.begin(), list.end(), view) != list.end();
    }

    // Reports whether the view was there, which tells UnfileView if the lookup went stale. The
    // erase keeps the order of the rest, and FindView's choice between duplicate IDs depends on
    // that order.
    bool NetworkViewListRemove(std::vector<NetworkView*>& list, const NetworkView* view)
    {
        auto it = std::find(list.begin(), list.end(), view);
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    }
} // namespace

// [SECTION] View lists

void NetworkManager::RegisterView(NetworkView& view)
{
    view.SetManager(this);
    if (!NetworkViewListHas(m_AllViews, &view))
        m_AllViews.push_back(&view);
}

void NetworkManager::UnregisterView(NetworkView& view)
{
    // Unfiling first clears the view from the filed lists and marks the lookup stale, so FindView
    // rebuilds its map before the old pointer could be returned.
    UnfileView(view);
    NetworkViewListRemove(m_AllViews, &view);
}

// Leaves the view in exactly one filed list, whatever its state before: an unsynced view filed
// with synced true leaves m_UnsyncedViews and goes to the end of m_SyncedViews.
void NetworkManager::FileView(NetworkView& view, bool synced)
{
    RegisterView(view);
    UnfileView(view);
    (synced ? m_SyncedViews : m_UnsyncedViews).push_back(&view);
    // UnfileView raises the flag only when it removed something, so a view filed for the first
    // time needs it raised here.
    m_ViewLookupDirty = true;
}

void NetworkManager::UnfileView(NetworkView& view)
{
    const bool removed = NetworkViewListRemove(m_SyncedViews, &view) || NetworkViewListRemove(m_UnsyncedViews, &view);
    m_ViewLookupDirty = m_ViewLookupDirty || removed;
}

NetworkView* NetworkManager::ViewIDToNetworkView(const NetworkViewID& id)
{
    if (NetworkView* view = FindView(id))
        return view;
    LogNetworkError(
        FormatString("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()));
    return nullptr;
}

// Searches filed views through a map that is rebuilt on the first lookup after a change, so filing
// many views costs one rebuild. The map holds the IDs read at that moment: a filed view that
// changes its ID is found under the new one only after m_ViewLookupDirty is raised again.
NetworkView* NetworkManager::FindView(const NetworkViewID& id)
{
    if (m_ViewLookupDirty)
    {
        // The first view filed with an ID wins, as a search of the synced list, then the unsynced one, would.
        m_ViewLookup.clear();
        for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_UnsyncedViews})
        {
            for (NetworkView* view : *list)
                m_ViewLookup.emplace(view->GetViewID(), view);
        }
        m_ViewLookupDirty = false;
    }
    auto it = m_ViewLookup.find(id);
    return it != m_ViewLookup.end() ? it->second : nullptr;
}

// Adds one to the highest scene number among the registered views, filed or not: 1, 2 and 5 give
// 6, and none gives 1. Nothing is reserved, so a second call before the ID is assigned returns the
// same number.
NetworkViewID NetworkManager::NextSceneViewID() const
{
    uint32_t highest = 0;
    for (const NetworkView* view : m_AllViews)
    {
        const NetworkViewID id = view->GetViewID();
        if (id.IsSceneID())
            highest = std::max(highest, id.id);
    }
    if (highest >= NetworkViewID::kMaxSceneID)
    {
        // A larger number has no compact form: its messages could never be sent.
        FENRA_ERROR(
            FormatString("No scene view ID is left: the largest one, %u, is taken.", NetworkViewID::kMaxSceneID));
        return NetworkViewID::Unassigned();
    }
    return NetworkViewID::MakeSceneID(highest + 1);
}

// Keeps a nonzero scene ID that no other filed view holds, else asks for a new one. If the ID is
// 3, another filed view has 3 and the highest registered number is 7, the result is 8.
NetworkViewID NetworkManager::ValidateSceneViewID(const NetworkView& view, const NetworkViewID& id) const
{
    bool valid = id.IsSceneID() && id.id != 0;
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_UnsyncedViews})
    {
        for (const NetworkView* other : *list)
        {
            if (other != &view && other->GetViewID() == id)
                valid = false;
        }
    }
    if (valid)
        return id;
    FENRA_LOG(FormatString("Fixing invalid scene view ID %s", id.ToString().c_str()));
    return NextSceneViewID();
}

// [SECTION] State messages

void NetworkManager::SendStates()
{
    if (!m_Peer->IsActive() || m_Sendrate <= 0.0f || m_Players.empty())
        return;
    const double now = static_cast<double>(m_Peer->NowMS()) / 1000.0;
    // At a send rate of 20 the interval is 0.05 s: after a round at 10.00, a call at 10.03 returns
    // and one at 10.06 sends.
    if (!(m_LastSendTime + 1.0 / static_cast<double>(m_Sendrate) < now))
        return;
    const NetworkKit::SystemAddress own = m_Peer->GetInternalID();
    // A view's send may run a script that files or removes views: walk a copy.
    const std::vector<NetworkView*> views = m_SyncedViews;
    for (NetworkView* view : views)
    {
        // Each group is one bit of the mask, group 3 being 1u << 3 = 8, so a group number must
        // stay below 32 for the shift to be defined.
        if ((m_SendingGroups & (1u << view->GetGroup())) == 0)
            continue;
        if (IsServer())
            view->SendToAllButOwner();
        else if (IsClient() && view->GetOwnerAddress() == own)
            view->SendState(m_ServerAddress, false);
    }
    m_LastSendTime = now;
}

// Reads the header in wire order and leaves m_BitStream just past the view ID, where ReceiveState
// takes over. A check that fails logs its reason and returns before the view receives anything.
void NetworkManager::MsgStateUpdate(const NetworkKit::SystemAddress& sender)
{
    uint8_t id = 0;
    uint64_t timeMS = 0;
    NetworkViewID viewID;
    bool ok = m_BitStream.ReadUInt8(id);
    // A timestamped message puts kTimestamp and a 64-bit time before the real message ID, so id is
    // read a second time and ReceiveState gets the real one.
    if (ok && id == NetworkKit::MessageID::kTimestamp)
        ok = m_BitStream.ReadUInt64(timeMS) && m_BitStream.ReadUInt8(id);
    if (!ok || !viewID.Read(m_BitStream))
    {
        LogNetworkError(
            FormatString("Dropped a state message from %s that ends before its view ID.", sender.ToString().c_str()));
        return;
    }
    NetworkView* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        LogNetworkError(FormatString("Received state update for view id' %s' but the NetworkView doesn't exist",
                                     viewID.ToString().c_str()));
        return;
    }
    // A sender who is no player has no masks: the checks below refuse it with the reason.
    if (GetPlayerRecord(sender) != nullptr && !GetReceivingEnabled(sender, static_cast<int32_t>(view->GetGroup())))
    {
        LogNetworkInfo(FormatString("Received state update for view '%s' and ignored it because the channel %d is "
                                    "disabled.\n",
                                    viewID.ToString().c_str(), view->GetGroup()));
        return;
    }
    if (IsClient())
    {
        if (!view->GetOwnerAddress().IsUnassigned())
        {
            LogNetworkError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        const NetworkKit::SystemAddress& server = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
        if (!(sender == server))
        {
            LogNetworkError(FormatString("State update was received from someone else than the server. Packet was "
                                         "ignored. Sender was %s",
                                         sender.ToString().c_str()));
            return;
        }
    }
    else if (!(view->GetOwnerAddress() == sender))
    {
        // A server takes a view's state only from the player who owns it, never for its own views.
        LogNetworkError(FormatString("State update for view ID %s from %s, who does not own it. Packet was ignored.",
                                     viewID.ToString().c_str(), sender.ToString().c_str()));
        return;
    }
    NetworkMessageInfo info;
    // Milliseconds become seconds, so 1500 gives 1.5; without the kTimestamp prefix the value is
    // 0.
    info.timestamp = static_cast<double>(timeMS) / 1000.0;
    info.sender = GetPlayerIndex(sender);
    info.viewID = viewID;
    view->ReceiveState(m_BitStream, info, id);
}

// A network view's side of remote procedure calls: the envelope (view ID, 3 mode bits, for a call to one player a
// relay bit and, when set, the target), the arguments packed by the script host, and the hand-over to the
// manager, which sends, relays and buffers.

#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/Utilities/ScratchObject.h"
#include "Runtime/Utilities/StringFormat.h"

using NetworkKit::BitStream;

namespace
{
    NetworkScriptHooks& ScriptHooks()
    {
        static NetworkScriptHooks hooks;
        return hooks;
    }

    void WriteEnvelope(BitStream& stream, const NetworkViewID& id, int32_t mode)
    {
        id.Write(stream);
        stream.WriteLowBits(static_cast<uint32_t>(mode & 7), 3);
    }

    /// A call's stream, borrowed with the room the last call's grew (a script's call may send another inside it).
    class CallStream
    {
    public:
        CallStream() { m_Scratch.Get().Reset(); }
        ~CallStream()
        {
            // A call with a large argument does not keep its memory for every later one.
            constexpr size_t kKeptBytes = 4096;
            if (m_Scratch.Get().GetNumberOfBytesUsed() > kKeptBytes)
                m_Scratch.Get() = BitStream();
        }
        CallStream(const CallStream&) = delete;
        CallStream& operator=(const CallStream&) = delete;

        BitStream& Get() { return m_Scratch.Get(); }

    private:
        ScratchObject<BitStream> m_Scratch;
    };
} // namespace

void SetNetworkScriptHooks(NetworkScriptHooks hooks)
{
    ScriptHooks() = std::move(hooks);
}

const NetworkScriptHooks& GetNetworkScriptHooks()
{
    return ScriptHooks();
}

NetworkManager* NetworkView::ManagerForRPC(const std::string& name) const
{
    NetworkManager* manager = GetManager();
    if (manager == nullptr || manager->GetPeerType() == NetworkPeerType::kDisconnected)
    {
        if (manager != nullptr)
            manager->LogNetworkError("Can't send RPC function since no connection was started.");
        return nullptr;
    }
    if (!manager->GetSendingGlobal(static_cast<int32_t>(m_Group)))
    {
        manager->LogNetworkInfo(
            FormatString("RPC %s is ignored since the group of its network view is disabled.", name.c_str()));
        return nullptr;
    }
    return manager;
}

void NetworkView::RPC(const std::string& name, int32_t mode, void* arguments)
{
    NetworkManager* manager = ManagerForRPC(name);
    Fenra::GameObject* gameObject = GetGameObject();
    const NetworkScriptHooks& hooks = GetNetworkScriptHooks();
    if (manager == nullptr || gameObject == nullptr || !hooks.packRPC)
        return;
    // Mode 3 means a call to one player, whose envelope carries more; only RPCToPlayer writes it.
    if ((mode & 3) == RPCModeBits::kTarget)
    {
        manager->LogNetworkError(
            FormatString("RPC '%s' was not sent: a call to one player names its player.", name.c_str()));
        return;
    }
    CallStream call;
    BitStream& stream = call.Get();
    WriteEnvelope(stream, m_ViewID, mode);
    const size_t argumentsStart = stream.GetNumberOfBitsUsed();
    if (!hooks.packRPC(*gameObject, name, stream, arguments, *this))
        return;
    if ((mode & 3) == RPCModeBits::kAll && hooks.invokeRPC)
    {
        // The scripts here read the arguments from the stream that is sent, not from a copy of it: a copy would
        // cost an allocation on every call. The read position goes back to the start for the send.
        stream.IgnoreBits(argumentsStart);
        // The scripts here and the receivers see the same time: the clock is read once for both.
        const uint64_t now = manager->GetPeer().NowMS();
        const NetworkMessageInfo info{static_cast<double>(now) / 1000.0,
                                      manager->SenderPlayerIndex(manager->GetPeer().GetInternalID()), m_ViewID};
        const int32_t selfID = GetInstanceID();
        const int32_t managerID = manager->GetInstanceID();
        hooks.invokeRPC(*gameObject, name, stream, info, *this);
        stream.ResetReadPointer();
        // The script may have destroyed the view or the manager, or disconnected: send only while both still
        // stand. Each is still itself only while its instance ID names the same object; the pointers are only
        // compared until then.
        if (InstanceIDToObject(selfID) != this || InstanceIDToObject(managerID) != manager ||
            manager->GetPeerType() == NetworkPeerType::kDisconnected)
            return;
        manager->SendRPC(name, mode & 7, stream, m_ViewID, static_cast<int32_t>(m_Group), &now);
        return;
    }
    manager->SendRPC(name, mode & 7, stream, m_ViewID, static_cast<int32_t>(m_Group));
}

void NetworkView::RPCToPlayer(const std::string& name, int32_t target, void* arguments)
{
    NetworkManager* manager = ManagerForRPC(name);
    Fenra::GameObject* gameObject = GetGameObject();
    const NetworkScriptHooks& hooks = GetNetworkScriptHooks();
    if (manager == nullptr || gameObject == nullptr || !hooks.packRPC)
        return;
    CallStream call;
    BitStream& stream = call.Get();
    WriteEnvelope(stream, m_ViewID, RPCModeBits::kTarget);
    const NetworkPlayerRecord* record = manager->GetPlayerRecord(target);
    if (record != nullptr)
        stream.Write0();
    else if (manager->IsServer())
    {
        manager->LogNetworkError("Can't send RPC function because the target is not connected to the server.");
        return;
    }
    else
    {
        stream.Write1();
        stream.WriteInt32(target);
        record = manager->GetServerRecord();
        if (record == nullptr)
            return;
    }
    if (!hooks.packRPC(*gameObject, name, stream, arguments, *this))
        return;
    // The packer may have run script code: take the record again by its player.
    const int32_t recordPlayer = record->playerIndex;
    record = manager->GetPlayerRecord(recordPlayer);
    if (record != nullptr)
        manager->SendRPCToPlayer(name, *record, stream, static_cast<int32_t>(m_Group));
}

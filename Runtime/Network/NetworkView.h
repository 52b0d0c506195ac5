#pragma once
// NetworkView: the component that gives a game object its network identity and synchronises one observed
// component of it from the owner to the other peers. The manager's update asks each synchronised view to send
// at the send rate; each arriving state message goes to the view it names. Scope (by player slot) and the
// view's group decide who receives what. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Network/NetworkKit/NetworkKitTypes.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BitStreamPacker;
class NetworkManager;
class NetworkView;
struct NetworkPlayerRecord;

/// Stored as its number and kind; the level prefix comes from the level that loads it.
template <> struct SerializeTraits<NetworkViewID>
{
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction> static void Transfer(NetworkViewID& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.id, "m_ID");
        transfer.Transfer(data.type, "m_Type");
    }
    static constexpr bool kMightContainReference = false;
    static constexpr bool kIsOneByte = false;
    static constexpr uint64_t kMinimumBytes = 8;
};

/// What a script hears about a state message: when it was sent, by whom, for which view.
struct NetworkMessageInfo
{
    double timestamp = -1.0;
    int32_t sender = -1;
    NetworkViewID viewID;
};

namespace NetworkStateSynchronization
{
    constexpr int32_t kOff = 0;
    constexpr int32_t kReliableDeltaCompressed = 1;
    constexpr int32_t kUnreliable = 2;
} // namespace NetworkStateSynchronization

/// Packs or unpacks one observed component's state; false when nothing was written.
using ObservedStateSerializer = bool (*)(Fenra::Component& observed, BitStreamPacker& packer,
                                         const NetworkMessageInfo& info);
/// Layers above this one (bodies, animations, scripts) install the packing of their observed classes here.
void SetObservedStateSerializer(int32_t classID, ObservedStateSerializer serializer);

/// RPC modes: the low two bits choose the receivers (0 the server, 1 the others, 2 all, also invoked on the
/// sender at once, 3 one player); the bit of value 4 keeps the call in the server's buffer.
namespace RPCModeBits
{
    constexpr int32_t kServer = 0;
    constexpr int32_t kOthers = 1;
    constexpr int32_t kAll = 2;
    constexpr int32_t kTarget = 3;
    constexpr int32_t kBuffered = 4;
} // namespace RPCModeBits

/// How calls reach scripts: the script host installs these; until then no call is packed or invoked.
struct NetworkScriptHooks
{
    /// Tests and packs the arguments (opaque to this layer) against the scripts of the game object; false,
    /// logged, refuses the call.
    std::function<bool(Fenra::GameObject& gameObject, const std::string& name, NetworkKit::BitStream& stream,
                       void* arguments, NetworkView& view)>
        packRPC;
    /// Invokes the method on every script of the game object that declares it, each reading the arguments from
    /// the stream's read position.
    std::function<bool(Fenra::GameObject& gameObject, const std::string& name, NetworkKit::BitStream& stream,
                       const NetworkMessageInfo& info, NetworkView& view)>
        invokeRPC;
    /// "OnNetworkInstantiate" for the scripts of a clone's hierarchy.
    std::function<void(Fenra::GameObject& root, const NetworkMessageInfo& info)> instantiated;
};
void SetNetworkScriptHooks(NetworkScriptHooks hooks);
const NetworkScriptHooks& GetNetworkScriptHooks();

class NetworkView : public Behaviour
{
    FENRA_OBJECT(NetworkView, Behaviour)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    NetworkView(BaseAllocator* allocator, ObjectCreationMode mode);
    ~NetworkView() override;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
        transfer.Transfer(m_Observed, "m_Observed");
        transfer.Transfer(m_ViewID, "m_ViewID", 16);
    }

    void AfterLoad(AfterLoadMode mode) override;
    void Reset() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;

    NetworkViewID GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id);
    Fenra::Component* GetObserved() const { return m_Observed.Get(); }
    void SetObserved(Fenra::Component* observed) { m_Observed = observed; }
    uint32_t GetGroup() const { return m_Group; }
    void SetGroup(uint32_t group);
    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode) { m_StateSynchronization = mode; }
    const NetworkKit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }

    // [SECTION] Scope and per-player state
    bool SetScope(int32_t player, bool relevant);
    /// A slot beyond the vector is in scope (and the vector grows to hold it set).
    bool CheckScope(int32_t slot);
    bool GetInitialStateSent(int32_t slot) const;
    /// A new player took the slot: its initial state is owed and it starts in scope.
    void ResetSlot(int32_t slot);
    /// Forgets the initial states sent and the owner: the manager disconnected.
    void ResetNetworkState();

    // [SECTION] Remote procedure calls (NetworkViewRPC.cpp)
    /// Sends the call by mode (the arguments are the script host's); mode 2 invokes it here first.
    void RPC(const std::string& name, int32_t mode, void* arguments);
    /// Sends the call to one player; a client reaches a player it has no record of through the server.
    void RPCToPlayer(const std::string& name, int32_t target, void* arguments);

    // [SECTION] State messages
    void SendState(const NetworkKit::SystemAddress& target, bool broadcast);
    void SendToAllButOwner() { SendState(m_OwnerAddress, true); }
    /// Writes the whole state message (byte 27, time, id, view ID, payload); answers the packer's written flag.
    bool WriteState(NetworkKit::BitStream& stream, std::vector<uint8_t>* newState,
                    const std::vector<uint8_t>* previousState, uint8_t messageID);
    /// The stream stands after the view ID.
    void ReceiveState(NetworkKit::BitStream& stream, const NetworkMessageInfo& info, uint8_t messageID);

    /// The manager the view is filed with: the global one unless a test files it with another.
    NetworkManager* GetManager() const;
    void SetManager(NetworkManager* manager) { m_Manager = manager; }

    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    const std::vector<uint8_t>& GetSendState() const { return m_SendState; }

private:
    /// The shared checks of both sends; the manager when the call may go on.
    NetworkManager* ManagerForRPC(const std::string& name) const;
    void LogTruncatedState() const;
    bool SerializeObserved(BitStreamPacker& packer, const NetworkMessageInfo& info, bool reading);
    void SendToRecipients(const NetworkKit::BitStream& stream, const std::vector<const NetworkPlayerRecord*>& players,
                          bool reliable, bool initial);

    NetworkViewID m_ViewID;
    PPtr<Fenra::Component> m_Observed;
    NetworkKit::SystemAddress m_OwnerAddress;
    uint8_t m_Group = 0;
    int32_t m_StateSynchronization = NetworkStateSynchronization::kReliableDeltaCompressed;
    std::vector<uint8_t> m_SendState;
    std::vector<uint8_t> m_ReceiveState;
    std::vector<bool> m_InitialStateSent;
    std::vector<bool> m_Scope;
    bool m_InitialStateReceived = false;
    NetworkManager* m_Manager = nullptr;
};

// Network instantiation and destruction: a prefab of the manager's prefab map is cloned on every peer with the
// view IDs its instantiator allocated, and destroyed everywhere by the ID of one of its views.
//
// A server accepts a player's instantiation only with IDs that the player owns, that no view carries and that
// do not repeat, at most one per view of the prefab; it accepts a player's destroy only for a view ID that the
// player owns. A client takes both only from its server.

#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>

using NetworkKit::BitStream;
using NetworkKit::RPCCall;
using NetworkKit::SystemAddress;

namespace
{
    // The buffered bit makes a server keep the call for players who connect later, and kAll is one
    // of the two receiver modes that RelayRPC passes on. SendRPC looks at nothing but the buffered
    // bit.
    constexpr int32_t kInstantiateMode = RPCModeBits::kAll | RPCModeBits::kBuffered;
    /// The shortest compact view ID, which bounds how many IDs a stream of a given length can hold.
    constexpr size_t kShortestViewIDBits = 16;

    /// The prefab's game object, or null.
    Fenra::GameObject* PrefabGameObject(Object& prefab)
    {
        // A component stands for the game object that carries it, so callers may hold either kind.
        // A component without a game object gives null too.
        if (Fenra::GameObject* gameObject = DynamicCastToGameObject(&prefab))
            return gameObject;
        if (Fenra::Component* component = DynamicCastToComponent(&prefab))
            return component->GetGameObject();
        return nullptr;
    }

    // Walks depth first: an object's own views in component order, then each child's subtree in
    // child order. View IDs are matched to views by position alone, so every peer must walk in
    // this same order. A root with one view and two children with one view each takes IDs 0, 1 and
    // 2 of the list as root, first child, second child.
    void CollectViews(Transform& transform, std::vector<NetworkView*>& views)
    {
        Fenra::GameObject* gameObject = transform.GetGameObject();
        if (gameObject != nullptr)
        {
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                // The class ID is compared for equality, which is what allows the static_cast.
                if (gameObject->GetComponentClassIDAtIndex(i) == NetworkView::kClassID)
                    views.push_back(static_cast<NetworkView*>(gameObject->GetComponentAtIndex(i)));
            }
        }
        for (int child = 0; child < transform.GetChildrenCount(); ++child)
        {
            if (Transform* next = transform.GetChild(child))
                CollectViews(*next, views);
        }
    }
} // namespace

// [SECTION] Parameters

void WriteNetworkInstantiateParameters(BitStream& stream, const NetworkInstantiateParameters& parameters)
{
    // The packer's calls serve both directions and take their values by reference, so writing
    // needs a copy that may be modified.
    NetworkInstantiateParameters copy = parameters;
    BitStreamPacker packer(stream, false);
    packer.SerializeInt(copy.group);
    for (uint32_t& word : copy.asset.data)
        packer.SerializeInt(word);
    // The index crosses the wire as one char and is cast back to uint8_t on reading, so the value
    // 255, which means "no component", survives the round trip.
    char index = static_cast<char>(copy.componentIndex);
    packer.SerializeChar(index);
    packer.SerializeVector3(copy.position, 0.0f);
    packer.SerializeQuaternion(copy.rotation, 0.0f);
    // The count goes before the IDs so that the reader can test it against the remaining bits
    // before it makes room for them.
    int32_t count = static_cast<int32_t>(copy.viewIDs.size());
    packer.SerializeInt(count);
    for (NetworkViewID& id : copy.viewIDs)
        packer.SerializeViewID(id);
}

// Reads the fields in exactly the order WriteNetworkInstantiateParameters writes them; a change to
// one needs the same change in the other. Everything lands in a local first, so on failure the
// caller's parameters stay as they were and only the error is set.
bool ReadNetworkInstantiateParameters(BitStream& stream, NetworkInstantiateParameters& parameters, std::string& error)
{
    BitStreamPacker packer(stream, true);
    NetworkInstantiateParameters read;
    packer.SerializeInt(read.group);
    for (uint32_t& word : read.asset.data)
        packer.SerializeInt(word);
    char index = 0;
    packer.SerializeChar(index);
    read.componentIndex = static_cast<uint8_t>(index);
    packer.SerializeVector3(read.position, 0.0f);
    packer.SerializeQuaternion(read.rotation, 0.0f);
    int32_t count = 0;
    packer.SerializeInt(count);
    // One test covers all the reads above, so the count is used only when every field up to it has
    // arrived.
    if (!packer.IsOk())
    {
        error = "Network.Instantiate parameters are cut short.";
        return false;
    }
    // The count comes from the remote system: nothing is reserved beyond what the stream can hold.
    if (count < 0 || static_cast<size_t>(count) > stream.GetNumberOfUnreadBits() / kShortestViewIDBits)
    {
        // With 100 unread bits, at most 100 / 16 = 6 IDs can follow, so a count of 7 ends here, as
        // does a negative one.
        error = FormatString("Network.Instantiate names %d view IDs, more than its message holds.", count);
        return false;
    }
    read.viewIDs.resize(static_cast<size_t>(count));
    for (NetworkViewID& id : read.viewIDs)
        packer.SerializeViewID(id);
    // The bound above assumes the shortest form of an ID. Longer ones can still run past the end
    // of a stream whose count passed.
    if (!packer.IsOk())
    {
        error = "Network.Instantiate view IDs are cut short.";
        return false;
    }
    parameters = std::move(read);
    return true;
}

// [SECTION] Instantiating

void NetworkManager::AssignViewIDs(Transform& root, const NetworkViewID* ids, int32_t& count, bool assign)
{
    // One walk serves two purposes. Without assign, the number of views is added to count and ids
    // is not touched, so it may be null. With assign, count comes in as the number of IDs and goes
    // out as 0 when they fit exactly, as the number left over when there are too many, and as -1
    // when there are too few.
    std::vector<NetworkView*> views;
    CollectViews(root, views);
    if (!assign)
    {
        // This adds to count instead of setting it, so callers start from zero.
        count += static_cast<int32_t>(views.size());
        return;
    }
    size_t next = 0;
    for (NetworkView* view : views)
    {
        if (count <= 0)
        {
            // With two IDs for three views, count falls to 0 after the second view and becomes -1
            // at the third, which keeps the ID it had. The -1 sets a shortage apart from an exact
            // fit.
            count = -1;
            continue;
        }
        view->SetViewID(ids[next++]);
        --count;
    }
}

// Gathers the parameters, sends them, and then clones locally through the same
// InstantiateFromParameters that remote peers use. A client does not wait for its server: its own
// clone exists when this returns, and the server leaves it out when it relays the call.
Object* NetworkManager::Instantiate(Object& prefab, const Vector3f& position, const Quaternionf& rotation,
                                    int32_t group)
{
    if (m_PeerType == NetworkPeerType::kDisconnected)
    {
        LogNetworkError("Failed Network.Instantiate because we are not connected.");
        return nullptr;
    }
    Fenra::GameObject* gameObject = PrefabGameObject(prefab);
    if (gameObject == nullptr)
    {
        LogNetworkError(
            FormatString("The prefab '%s' reference must be a component or game object.", prefab.GetName()));
        return nullptr;
    }
    // Peers name a prefab by its asset and not by the local instance ID, so an object absent from
    // this map cannot be instantiated over the network.
    auto asset = m_PrefabToAsset.find(gameObject->GetInstanceID());
    if (asset == m_PrefabToAsset.end())
    {
        LogNetworkError(FormatString("The object %s must be a prefab in the project view.", gameObject->GetName()));
        return nullptr;
    }
    NetworkInstantiateParameters parameters;
    parameters.group = group;
    parameters.asset = asset->second;
    parameters.position = position;
    parameters.rotation = rotation;
    // Sending the component's index lets each peer clone from the same component, and lets the
    // caller get back a component when it passed one.
    if (Fenra::Component* component = DynamicCastToComponent(&prefab))
        parameters.componentIndex = static_cast<uint8_t>(gameObject->GetComponentIndex(component));
    Transform* root = gameObject->GetComponent<Transform>();
    // The views are counted on the prefab itself, before any clone exists, because the IDs have to
    // travel in the message.
    int32_t count = 0;
    if (root != nullptr)
        AssignViewIDs(*root, nullptr, count, false);
    for (int32_t i = 0; i < count; ++i)
        parameters.viewIDs.push_back(AllocateViewID());

    BitStream stream;
    WriteNetworkInstantiateParameters(stream, parameters);
    // The first view ID labels the call in a server's buffer, so RemoveRPCs can find it by that
    // view. A prefab without views is labelled with the unassigned ID.
    SendRPC(NetworkInternalRPC::kInstantiate, kInstantiateMode, stream,
            parameters.viewIDs.empty() ? NetworkViewID::Unassigned() : parameters.viewIDs.front(), group);
    return InstantiateFromParameters(parameters, m_Peer->GetInternalID(), m_Peer->NowMS());
}

// Only reads and clones. The tests of sender, group and view IDs, and the relaying, belong to
// NetworkInstantiateRPC.
Object* NetworkManager::InstantiateFromStream(BitStream& stream, const SystemAddress& sender, uint64_t timestampMS)
{
    NetworkInstantiateParameters parameters;
    std::string error;
    if (!ReadNetworkInstantiateParameters(stream, parameters, error))
    {
        LogNetworkError(error);
        return nullptr;
    }
    return InstantiateFromParameters(parameters, sender, timestampMS);
}

// The order matters: clone, assign the view IDs, awake the objects, then tell the script hook.
// Null comes back when the prefab or component cannot be resolved or the cloning fails.
Object* NetworkManager::InstantiateFromParameters(const NetworkInstantiateParameters& parameters,
                                                  const SystemAddress& sender, uint64_t timestampMS)
{
    auto prefab = m_AssetToPrefab.find(parameters.asset);
    if (prefab == m_AssetToPrefab.end())
    {
        LogNetworkError(
            "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Fenra::GameObject* prefabObject = prefab->second.Get();
    if (prefabObject == nullptr)
    {
        LogNetworkError("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefabObject;
    // 255 selects the game object itself. Any other value may come from the wire, so it is held
    // against this peer's own prefab before it is used as an index.
    if (parameters.componentIndex != 255)
    {
        if (parameters.componentIndex >= prefabObject->GetComponentCount())
        {
            LogNetworkError("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefabObject->GetComponentAtIndex(parameters.componentIndex);
        if (source == nullptr)
            return nullptr;
    }
    // The table links the two halves of cloning: CloneObjectAtPose receives it, and
    // AwakeClonedObjects later works from it, which leaves room to set the view IDs in between.
    CloneRemapTable remap = MakeCloneRemapTable();
    Object* clone = CloneObjectAtPose(*source, parameters.position, parameters.rotation, remap);
    // Cloning a component returns a component, so the new game object has to be looked up from it.
    Fenra::GameObject* cloneObject = clone != nullptr ? PrefabGameObject(*clone) : nullptr;
    if (cloneObject == nullptr)
        return nullptr;
    if (Transform* root = cloneObject->GetComponent<Transform>())
    {
        // Views file themselves with the global manager; a clone made by another (a test's) files with it.
        if (GetNetworkManagerIfExists() != this)
        {
            std::vector<NetworkView*> views;
            CollectViews(*root, views);
            for (NetworkView* view : views)
                view->SetManager(this);
        }
        int32_t count = static_cast<int32_t>(parameters.viewIDs.size());
        AssignViewIDs(*root, parameters.viewIDs.data(), count, true);
        // A mismatch is logged but the clone is kept. Three views with two IDs leave -1 here, and
        // two views with three IDs leave 1.
        if (count != 0)
            LogNetworkError("Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Awaking waits until the IDs are in place, so code that runs on awake finds the views already
    // numbered.
    AwakeClonedObjects(remap);
    const NetworkScriptHooks& hooks = GetNetworkScriptHooks();
    if (hooks.instantiated)
    {
        // Milliseconds become seconds for the script: 2500 gives 2.5. For a local instantiation
        // the sender is this peer's own address, which SenderPlayerIndex turns into its own player
        // number.
        const NetworkMessageInfo info{static_cast<double>(timestampMS) / 1000.0, SenderPlayerIndex(sender),
                                      NetworkViewID::Unassigned()};
        hooks.instantiated(*cloneObject, info);
    }
    return clone;
}

// Fewer IDs than views pass this check. An asset that cannot be resolved counts as having zero
// views, so naming even one ID for it is refused.
bool NetworkManager::CheckRemoteInstantiation(const NetworkInstantiateParameters& parameters, int32_t player)
{
    auto prefab = m_AssetToPrefab.find(parameters.asset);
    Fenra::GameObject* prefabObject = prefab != m_AssetToPrefab.end() ? prefab->second.Get() : nullptr;
    Transform* root = prefabObject != nullptr ? prefabObject->GetComponent<Transform>() : nullptr;
    int32_t views = 0;
    if (root != nullptr)
        AssignViewIDs(*root, nullptr, views, false);
    if (static_cast<int32_t>(parameters.viewIDs.size()) > views)
    {
        LogNetworkError(FormatString("Refused a Network.Instantiate from player %d: it names %d view IDs for a prefab "
                                     "with %d network views.",
                                     player, static_cast<int>(parameters.viewIDs.size()), views));
        return false;
    }
    for (size_t i = 0; i < parameters.viewIDs.size(); ++i)
    {
        const NetworkViewID& id = parameters.viewIDs[i];
        // Only the entries before this one are searched, so the second of two equal IDs is
        // reported. For a, b, a the match shows at index 2. The size test above keeps the list no
        // longer than the prefab's views.
        const bool repeated =
            std::find(parameters.viewIDs.begin(), parameters.viewIDs.begin() + i, id) != parameters.viewIDs.begin() + i;
        const char* reason = nullptr;
        if (id.IsSceneID() || id == NetworkViewID::Unassigned() || GetViewIDOwner(id) != player)
            reason = "is not the player's";
        else if (repeated)
            reason = "is named twice";
        else if (FindView(id) != nullptr)
            reason = "is already in use";
        if (reason != nullptr)
        {
            LogNetworkError(FormatString("Refused a Network.Instantiate from player %d: view ID %s %s.", player,
                                         id.ToString().c_str(), reason));
            return false;
        }
    }
    return true;
}

void NetworkManager::NetworkInstantiateRPC(const RPCCall& call)
{
    if (IsClient() && !(call.sender == m_ServerAddress))
    {
        LogNetworkError(FormatString("Ignored a Network.Instantiate from %s: a client takes them only from its server.",
                                     call.sender.ToString().c_str()));
        return;
    }
    if (!IsClient() && !IsServer())
        return;
    BitStream stream = RPCParameterStream(call);
    NetworkInstantiateParameters parameters;
    std::string error;
    if (!ReadNetworkInstantiateParameters(stream, parameters, error))
    {
        LogNetworkError(error);
        return;
    }
    // The group comes from the message because no view exists yet. Returning here also keeps a
    // server from relaying the call.
    if (!GetReceivingEnabled(call.sender, parameters.group))
    {
        LogNetworkInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    if (IsServer())
    {
        const int32_t player = GetPlayerIndex(call.sender);
        if (!CheckRemoteInstantiation(parameters, player))
            return;
        // Noted only after the check has passed, so a refused call cannot clear batches from the
        // player's count of unused ones.
        for (const NetworkViewID& id : parameters.viewIDs)
            NoteViewIDUsed(player, id);
    }
    InstantiateFromParameters(parameters, call.sender, call.remoteTimestamp);
    // Reading has moved the pointer past the parameters, and the relay has to pass on the whole
    // message.
    stream.ResetReadPointer();
    // Does nothing on a client. On a server the sender is left out, since it has already made its
    // own clone, and the original timestamp is kept.
    RelayRPC(NetworkInternalRPC::kInstantiate, kInstantiateMode, NetworkViewID::Unassigned(), parameters.group,
             call.remoteTimestamp, call.sender, stream);
}

// [SECTION] Destroying

void NetworkManager::DestroyViewID(const NetworkViewID& id)
{
    if (m_DebugLevel >= 1)
        FENRA_LOG_ENTRY(::LogMode::Log, FormatString("Destroying object with view ID '%s'", id.ToString().c_str()),
                        GetInstanceID());
    NetworkView* view = FindView(id);
    if (view == nullptr)
    {
        LogNetworkError("Couldn't destroy object because the associate network view was not found");
        return;
    }
    // The group is needed for sending, so it is read while the view still exists.
    const int32_t group = static_cast<int32_t>(view->GetGroup());
    // The whole game object goes, along with any other views on it. A view without a game object
    // is destroyed alone.
    if (Fenra::GameObject* gameObject = view->GetGameObject())
        DestroyObjectOrComponent(gameObject);
    else
        DestroyObjectOrComponent(view);
    BitStream stream;
    id.Write(stream);
    // A client tells only its server, which passes the destroy on in NetworkDestroyRPC. Neither
    // branch touches the RPC buffer, so a buffered instantiation stays there until RemoveRPCs
    // takes it out.
    if (IsClient())
    {
        if (const NetworkPlayerRecord* server = GetServerRecord())
            SendRPCToPlayer(NetworkInternalRPC::kDestroy, *server, stream, group);
    }
    else if (IsServer())
        BroadcastRPC(NetworkInternalRPC::kDestroy, stream, NetworkKit::kUnassignedSystemAddress, nullptr, group);
}

void NetworkManager::NetworkDestroyRPC(const RPCCall& call)
{
    BitStream stream = RPCParameterStream(call);
    NetworkViewID id;
    if (!id.Read(stream))
    {
        LogNetworkError("Received a Network.Destroy whose view ID is cut short.");
        return;
    }
    LogNetworkDetail(FormatString("Network destroying view ID '%s'", id.ToString().c_str()));
    if (IsServer())
    {
        const int32_t player = GetPlayerIndex(call.sender);
        // The -1 test keeps a sender outside the player list from matching an ID by way of an
        // owner that is also -1.
        if (player == -1 || GetViewIDOwner(id) != player)
        {
            LogNetworkError(FormatString("Refused a Network.Destroy of view '%s' from player %d, who does not own it.",
                                         id.ToString().c_str(), player));
            return;
        }
    }
    else if (!IsClient() || !(call.sender == m_ServerAddress))
    {
        LogNetworkError(FormatString("Ignored a Network.Destroy from %s: a client takes them only from its server.",
                                     call.sender.ToString().c_str()));
        return;
    }
    // If the view is not found here, its group cannot be known, and the relay below goes out under
    // group 0.
    int32_t group = 0;
    NetworkView* view = FindView(id);
    if (view == nullptr)
        LogNetworkError(
            FormatString("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                         id.ToString().c_str()));
    else
    {
        group = static_cast<int32_t>(view->GetGroup());
        if (Fenra::GameObject* gameObject = view->GetGameObject())
            DestroyObjectOrComponent(gameObject);
        else
            DestroyObjectOrComponent(view);
    }
    // A server relays even when it did not find the view itself, since other clients may still
    // have it. The sender is excluded because it destroyed its own copy before sending.
    if (IsServer())
    {
        stream.ResetReadPointer();
        BroadcastRPC(NetworkInternalRPC::kDestroy, stream, call.sender, nullptr, group);
    }
}

// A client may clear only its own objects, while a server may do so for any player. Each object
// goes through DestroyViewID, so the other peers are told one view ID at a time.
void NetworkManager::DestroyPlayerObjects(int32_t player)
{
    if (IsClient() && player != m_PlayerID)
    {
        LogNetworkError(
            FormatString("A client can only destroy his own player objects, %d is a remote player", player));
        return;
    }
    LogNetworkInfo(FormatString("Destroying objects belonging to player %d", player));
    // The IDs first: each destroy changes the lists.
    std::vector<NetworkViewID> owned;
    for (const std::vector<NetworkView*>* list : {&m_SyncedViews, &m_UnsyncedViews})
    {
        for (NetworkView* view : *list)
        {
            if (GetViewIDOwner(view->GetViewID()) == player)
                owned.push_back(view->GetViewID());
        }
    }
    int32_t destroyed = 0;
    for (const NetworkViewID& id : owned)
    {
        // One game object can carry several of the player's views, and destroying it for the first
        // ID can take the others along. Their IDs are then skipped and not counted.
        if (FindView(id) == nullptr)
            continue;
        DestroyViewID(id);
        ++destroyed;
    }
    if (destroyed == 0)
        FENRA_LOG_ENTRY(::LogMode::Log, FormatString("No objects for the given player ID were deleted %d", player),
                        GetInstanceID());
}

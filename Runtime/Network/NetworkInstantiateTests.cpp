// Network instantiation and destruction between managers on the in-memory wire: clones with their view IDs on
// every peer, the refusals of the instantiator, and what the server refuses from a hostile client.

#include "Runtime/Network/NetworkRPCTestSupport.h"

#include "Runtime/Graphics/Transform.h"
#include "Runtime/Network/BitStreamPacker.h"
#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"
#include "tests/LogRecorder.h"

namespace
{
    // Fixture of one server and two joined clients that share the same three prefab objects. SetUp
    // adds the managers in a fixed order, and Server(), First() and Second() read them back by
    // position, so a test that needs a further peer must add it after these. Each test then acts
    // on one manager, calls Step so that the calls can travel, and looks at ClonesOn and the
    // recorded instantiations on the others.
    class NetworkInstantiateTest : public NetworkRPCTest::World
    {
    protected:
        void SetUp() override
        {
            World::SetUp();
            // Added first because Server() is managers[0]; the clients look for their host among
            // the managers after that.
            NetworkManager* server = AddManager("10.0.0.1");
            // One, no and two views: the three counts against which the tests set matching and
            // non-matching lists of view IDs.
            ball = &MakePrefab("Ball", 1);
            crate = &MakePrefab("Crate", 0);
            pair = &MakePrefab("Pair", 2);
            ASSERT_EQ(server->InitializeServer(8, 7000, false), 0);
            for (int i = 0; i < 2; ++i)
                ASSERT_TRUE(Join(AddManager("10.0.0." + std::to_string(2 + i))));
            // Every peer knows the prefabs by the same asset keys.
            for (NetworkManager* manager : managers)
            {
                manager->GetAssetToPrefab()[kBallAsset] = ball;
                manager->GetAssetToPrefab()[kCrateAsset] = crate;
                manager->GetAssetToPrefab()[kPairAsset] = pair;
                // Has to follow the changes to the map, here and wherever a test adds a peer of
                // its own.
                manager->RebuildPrefabLookup();
            }
        }

        /// A game object with that many network views (the second on a child), standing for a prefab.
        Fenra::GameObject& MakePrefab(const std::string& name, int views)
        {
            // The root is filed with the world's game objects at once, so it is released at the
            // end even if a later step of the test fails.
            Fenra::GameObject& root = CreateGameObject(name, {"Transform"});
            gameObjects.emplace_back(&root);
            if (views >= 1)
                AddComponent(root, NetworkView::kClassID);
            // Nested counts: 2 gives the root its view from the step above and the child a second
            // one, while 0 leaves a bare Transform.
            if (views >= 2)
            {
                Fenra::GameObject& child = CreateGameObject(name + "Child", {"Transform"});
                child.GetComponent<Transform>()->SetParent(root.GetComponent<Transform>());
                AddComponent(child, NetworkView::kClassID);
            }
            return root;
        }

        /// The clones of a prefab a manager filed, by their first view.
        std::vector<NetworkView*> ClonesOn(NetworkManager* manager, const std::string& name)
        {
            // Only a view on the clone's root can match. For "Pair" the root is "Pair(Clone)",
            // while the child's name starts with "PairChild", so a clone with two views still
            // counts once. A prefab without views can't be found this way; the crate's test counts
            // the recorded instantiations instead.
            std::vector<NetworkView*> views;
            for (NetworkView* view : manager->GetAllViews())
            {
                if (view->GetGameObject() != nullptr && view->GetGameObject()->GetName() == name + "(Clone)")
                    views.push_back(view);
            }
            return views;
        }

        // The clones are collected before World::TearDown because the managers' view lists are the
        // way to reach them.
        void TearDown() override
        {
            // The clones go with the world's game objects.
            for (NetworkManager* manager : managers)
            {
                for (NetworkView* view : manager->GetAllViews())
                {
                    if (Fenra::GameObject* gameObject = view->GetGameObject())
                        gameObjects.emplace_back(gameObject);
                }
            }
            World::TearDown();
        }

        NetworkManager* Server() { return managers[0]; }
        NetworkManager* First() { return managers[1]; }
        NetworkManager* Second() { return managers[2]; }

        // The keys need only differ from each other and be the same on every peer: an
        // instantiation names its prefab by this key, not by the object.
        const GUID kBallAsset{{1, 2, 3, 4}};
        const GUID kCrateAsset{{5, 6, 7, 8}};
        const GUID kPairAsset{{9, 10, 11, 12}};
        Fenra::GameObject* ball = nullptr;
        Fenra::GameObject* crate = nullptr;
        Fenra::GameObject* pair = nullptr;
    };
} // namespace

// Follows one ball through its whole life: made by a client, relayed by the server, buffered for a
// late player and destroyed by its owner.
TEST_F(NetworkInstantiateTest, AClientsBallAppearsEverywhereWithItsViewID)
{
    Object* clone = First()->Instantiate(*ball, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(clone, nullptr);
    // Looked up before any Step: the instantiator makes its own clone at once and doesn't wait for
    // the server.
    const std::vector<NetworkView*> own = ClonesOn(First(), "Ball");
    ASSERT_EQ(own.size(), 1u);
    const NetworkViewID id = own[0]->GetViewID();
    // The ID comes from the range the server gave this client, so its owner is player 1 and not
    // the server's player 0.
    EXPECT_EQ(First()->GetViewIDOwner(id), 1);
    // Two hops have to fit in here, from the first client to the server and from there to the
    // second client.
    Step(300);
    for (NetworkManager* manager : {Server(), Second()})
    {
        const std::vector<NetworkView*> clones = ClonesOn(manager, "Ball");
        ASSERT_EQ(clones.size(), 1u);
        EXPECT_EQ(clones[0]->GetViewID(), id);
        EXPECT_EQ(clones[0]->GetGameObject()->GetComponent<Transform>()->GetPosition(), Vector3f(1, 2, 3));
    }
    // "OnNetworkInstantiate" on each peer; the server knows the instantiator by its player.
    ASSERT_EQ(instantiated.size(), 3u);
    // The entries stand in the order in which the clones were made: the instantiator during its
    // own call, then the server, then the client behind it. The last one sees sender 0 because the
    // call reached it from the server.
    EXPECT_EQ(instantiated[0].info.sender, 1) << "the instantiator itself";
    EXPECT_EQ(instantiated[1].info.sender, 1) << "the server";
    EXPECT_EQ(instantiated[2].info.sender, 0) << "relayed by the server";
    ASSERT_EQ(Server()->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(Server()->GetRPCBuffer()[0].viewID, NetworkViewID::Unassigned()) << "relayed calls buffer without an ID";

    // A player joining later gets the ball from the buffer; the destroy then removes it everywhere.
    NetworkManager* late = AddManager("10.0.0.9");
    // The prefab has to be known before Join, since the buffered instantiation is played to the
    // new player while it joins. The clone is checked right after Join, with no Step between.
    late->GetAssetToPrefab()[kBallAsset] = ball;
    late->RebuildPrefabLookup();
    ASSERT_TRUE(Join(late));
    ASSERT_EQ(ClonesOn(late, "Ball").size(), 1u);
    // The owner asks for the destroy, so the server accepts it and passes it on. The loop below
    // takes in the late player too, whose clone came from the buffer.
    First()->DestroyViewID(id);
    Step(300);
    for (NetworkManager* manager : managers)
        EXPECT_TRUE(ClonesOn(manager, "Ball").empty());
}

TEST_F(NetworkInstantiateTest, ThePrefabAndTheConnectionAreChecked)
{
    ScopedLogRecorder log;
    // An ordinary scene object: it has no entry in the map from assets to prefabs, so there is no
    // key by which other peers could find it.
    Fenra::GameObject& loose = CreateGameObject("Loose", {"Transform"});
    gameObjects.emplace_back(&loose);
    EXPECT_EQ(First()->Instantiate(loose, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_EQ(log.CountContaining("The object Loose must be a prefab in the project view."), 1u);
    // The ball is a registered prefab, so after the disconnect the missing connection is the only
    // reason left to refuse it.
    Second()->Disconnect(0, true);
    EXPECT_EQ(Second()->Instantiate(*ball, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0), nullptr);
    EXPECT_EQ(log.CountContaining("Failed Network.Instantiate because we are not connected."), 1u);
}

TEST_F(NetworkInstantiateTest, APrefabWithoutViewsSendsNoIDsAndIsBufferedWithoutOne)
{
    ASSERT_NE(Server()->Instantiate(*crate, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0), nullptr);
    ASSERT_EQ(Server()->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(Server()->GetRPCBuffer()[0].viewID, NetworkViewID::Unassigned());
    // A copy, because reading moves a stream's position and the buffered call must stay as it is
    // for players who join later.
    NetworkKit::BitStream stream = Server()->GetRPCBuffer()[0].stream;
    NetworkInstantiateParameters parameters;
    std::string error;
    ASSERT_TRUE(ReadNetworkInstantiateParameters(stream, parameters, error)) << error;
    EXPECT_TRUE(parameters.viewIDs.empty());
    EXPECT_EQ(parameters.asset, kCrateAsset);
    EXPECT_EQ(parameters.componentIndex, 255);
    Step(300);
    // One clone each on the server and its two clients, counted by the callback because there are
    // no views to look for.
    EXPECT_EQ(instantiated.size(), 3u);
}

// A wrong count of IDs is no reason to drop the clone once the parameters have got as far as
// InstantiateFromParameters. The server's stricter check of a client's message is tested
// separately below.
TEST_F(NetworkInstantiateTest, MoreOrFewerViewsThanIDsAreLoggedAndTheCloneIsKept)
{
    const NetworkKit::SystemAddress serverAddress = Server()->GetPeer().GetInternalID();
    struct Case
    {
        const char* name;
        GUID asset;
        size_t ids;
    };
    // The pair falls one ID short and the ball gets one too many, so both directions of the
    // mismatch are covered.
    const Case cases[] = {
        {"two views, one ID", kPairAsset, 1},
        {"one view, two IDs", kBallAsset, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A recorder for each case, so the expected count of 1 is not raised by the case before.
        ScopedLogRecorder log;
        NetworkInstantiateParameters parameters;
        parameters.asset = c.asset;
        // One ID gives 400 alone, two give 400 and 401.
        for (size_t i = 0; i < c.ids; ++i)
            parameters.viewIDs.push_back(NetworkViewID::MakeAllocatedID(static_cast<uint32_t>(400 + i)));
        // Called directly with the server's address as the sender, so no message is sent and no
        // server check comes before it.
        EXPECT_NE(First()->InstantiateFromParameters(parameters, serverAddress, 0), nullptr);
        EXPECT_EQ(
            log.CountContaining("Network.Instantiate received non-matching number of view id's as contained in prefab"),
            1u);
    }
}

TEST_F(NetworkInstantiateTest, TheServerRefusesForeignRepeatedUsedOrTooManyIDs)
{
    const NetworkKit::SystemAddress serverAddress = Server()->GetPeer().GetInternalID();
    // Takes the client's first free ID and leaves it in use on the server, which the case of the
    // used ID needs.
    Object* own = First()->Instantiate(*ball, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    ASSERT_NE(own, nullptr);
    Step(300);
    const NetworkViewID used = ClonesOn(First(), "Ball")[0]->GetViewID();
    // The next ID after the one in use: it belongs to the same player and no view has it yet. A
    // case built from it can therefore fail only for the reason it names.
    const NetworkViewID mine = NetworkViewID::MakeAllocatedID(used.id + 1);
    struct Case
    {
        const char* name;
        GUID asset;
        std::vector<NetworkViewID> ids;
        const char* refusal;
    };
    // Each case breaks a single rule. The repeated ID goes to the pair, whose two views match two
    // IDs, so that the count is right and only the repetition is wrong. The last case names two
    // different free IDs of the player's own, so only the ball's single view speaks against it.
    const Case cases[] = {
        {"the server's ID", kBallAsset, {NetworkViewID::MakeAllocatedID(5)}, "is not the player's"},
        {"a scene ID", kBallAsset, {NetworkViewID::MakeSceneID(1)}, "is not the player's"},
        {"an ID in use", kBallAsset, {used}, "is already in use"},
        {"one ID twice", kPairAsset, {mine, mine}, "is named twice"},
        {"more IDs than views", kBallAsset, {mine, NetworkViewID::MakeAllocatedID(mine.id + 1)}, "for a prefab with 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The ball made above has already been recorded on the peers. Without clearing, the check
        // for no clones would fail on those old entries.
        invocations.clear();
        instantiated.clear();
        ScopedLogRecorder log;
        NetworkInstantiateParameters parameters;
        parameters.asset = c.asset;
        parameters.viewIDs = c.ids;
        NetworkKit::BitStream stream;
        WriteNetworkInstantiateParameters(stream, parameters);
        // Sent straight through the peer and not by Instantiate, which would pick proper IDs
        // itself and make a local clone. This way the server's own check is what meets the bad
        // list.
        First()->GetPeer().RPC("__RPCNetworkInstantiate", stream, NetworkKit::Priority::High,
                               NetworkKit::Reliability::ReliableOrdered, 0, serverAddress, false, nullptr);
        Step(300);
        EXPECT_TRUE(instantiated.empty()) << "neither the server nor the other client made a clone";
        EXPECT_EQ(log.CountContaining("Refused a Network.Instantiate from player 1"), 1u);
        EXPECT_EQ(log.CountContaining(c.refusal), 1u);
    }

    // A million IDs are refused before anything is reserved for them.
    ScopedLogRecorder log;
    NetworkInstantiateParameters parameters;
    parameters.asset = kBallAsset;
    NetworkKit::BitStream stream;
    WriteNetworkInstantiateParameters(stream, parameters);
    std::vector<uint8_t> bytes(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
    // With no view IDs the message ends in their count, four bytes with the highest first.
    // 0x000F4240 is 15 * 65536 + 16960 = 1000000, while no ID follows it.
    const size_t countAt = bytes.size() - 4;
    bytes[countAt] = 0x00;
    bytes[countAt + 1] = 0x0F;
    bytes[countAt + 2] = 0x42;
    bytes[countAt + 3] = 0x40;
    NetworkKit::BitStream million(bytes.data(), bytes.size());
    First()->GetPeer().RPC("__RPCNetworkInstantiate", million, NetworkKit::Priority::High,
                           NetworkKit::Reliability::ReliableOrdered, 0, serverAddress, false, nullptr);
    Step(300);
    EXPECT_EQ(log.CountContaining("Network.Instantiate names 1000000 view IDs, more than its message holds."), 1u);
    EXPECT_TRUE(instantiated.empty());
}

// The server lets a player destroy only views whose ID that player owns. Ownership goes by the ID
// alone, so it can be judged even for a view the server doesn't have.
TEST_F(NetworkInstantiateTest, DestroysAreCheckedByOwner)
{
    Server()->Instantiate(*ball, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), 0);
    Step(300);
    // The server's first allocated ID, 1, which is the number the refusal below has to name.
    const NetworkViewID serverBall = ClonesOn(Server(), "Ball")[0]->GetViewID();
    ScopedLogRecorder log;
    // A client destroying the server's object: refused at the server, so the others keep it.
    First()->DestroyViewID(serverBall);
    Step(300);
    EXPECT_EQ(log.CountContaining("Refused a Network.Destroy of view 'AllocatedID: 1' from player 1, who does not own "
                                  "it."),
              1u);
    // The server and the second client are checked, being the peers that a relayed destroy would
    // have reached. What the asking client did with its own clone is left open.
    EXPECT_EQ(ClonesOn(Server(), "Ball").size(), 1u);
    EXPECT_EQ(ClonesOn(Second(), "Ball").size(), 1u);

    // A destroy of an own view the server lacks is still passed on.
    // Batches 3 and 4 went to the second client, which joined after the first took 1 and 2.
    const NetworkViewID secondsOwn = NetworkViewID::MakeAllocatedID(150);
    ASSERT_EQ(Server()->GetViewIDOwner(secondsOwn), 2);
    // The view is put on both clients but not on the server, so the server's own lookup fails
    // while the first client still has something to lose.
    AddView(Second(), "Stray", secondsOwn);
    AddView(First(), "Stray", secondsOwn);
    Second()->DestroyViewID(secondsOwn);
    Step(300);
    // The recorder hears all peers, so a count of 1 means that one peer alone missed the view: the
    // server.
    EXPECT_EQ(log.CountContaining("Couldn't perform remote Network.Destroy because the network view"), 1u);
    EXPECT_EQ(First()->FindView(secondsOwn), nullptr) << "forwarded with group 0";

    // The first client is player 1, so player 2's objects are not its to destroy; the call ends in
    // the log.
    First()->DestroyPlayerObjects(2);
    EXPECT_EQ(log.CountContaining("A client can only destroy his own player objects, 2 is a remote player"), 1u);
    // Player 0 is the server itself, whose ball from the start of the test is still standing. This
    // time the destroy comes from its owner and clears it on every peer.
    Server()->DestroyPlayerObjects(0);
    Step(300);
    for (NetworkManager* manager : managers)
        EXPECT_TRUE(ClonesOn(manager, "Ball").empty());
}

// The reverse of the server's checks: here a client receives calls that only a server should get,
// or that only its server may send.
TEST_F(NetworkInstantiateTest, AClientTakesNoBatchRequestAndInstantiationsAndDestroysOnlyFromItsServer)
{
    const NetworkKit::SystemAddress serverAddress = Server()->GetPeer().GetInternalID();
    const NetworkKit::SystemAddress otherClient = Second()->GetPeer().GetInternalID();
    // An ID of the second client's, on a view of the first client's that a destroy would take.
    const NetworkViewID stray = NetworkViewID::MakeAllocatedID(150);
    ASSERT_EQ(Server()->GetViewIDOwner(stray), 2);
    AddView(First(), "Stray", stray);
    // A proper message: a known prefab with one view and one ID that the sender owns. Only the
    // sender is wrong.
    NetworkInstantiateParameters parameters;
    parameters.asset = kBallAsset;
    parameters.viewIDs = {NetworkViewID::MakeAllocatedID(151)};
    NetworkKit::BitStream instantiation;
    WriteNetworkInstantiateParameters(instantiation, parameters);
    NetworkKit::BitStream destroy;
    // The view ID comes first in a destroy's parameters.
    stray.Write(destroy);
    struct Case
    {
        const char* name;
        NetworkKit::SystemAddress sender;
        const char* rpc;
        // Points at streams of this test's own, which have to outlive the table.
        const NetworkKit::BitStream* parameters;
        const char* refusal;
    };
    const NetworkKit::BitStream none;
    // A batch request is refused even from the server, which a client knows as a player.
    const Case cases[] = {
        {"a batch request", serverAddress, "__RPCRequestViewIDBatch", &none, "this peer is not a server."},
        {"an instantiation", otherClient, "__RPCNetworkInstantiate", &instantiation,
         "a client takes them only from its server."},
        {"a destroy", otherClient, "__RPCNetworkDestroy", &destroy, "a client takes them only from its server."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedLogRecorder log;
        // The packet is built by hand and given to the client as if it had come from c.sender. The
        // two clients have no connection to each other, so it couldn't be sent over the wire.
        NetworkKit::BitStream packet;
        NetworkKit::Framing::WriteRPC(packet, c.rpc, nullptr, *c.parameters);
        EXPECT_TRUE(
            First()->GetPeer().HandleRPCPacket(packet.GetData(), packet.GetNumberOfBytesUsed(), c.sender).empty());
        // Leaves time for an answer or a relay to arrive, so that the checks for nothing happening
        // mean something.
        Step(300);
        EXPECT_EQ(log.CountContaining(c.refusal), 1u);
        EXPECT_EQ(log.CountContaining("from " + c.sender.ToString()), 1u) << "the refusal names the sender";
        // The sender's missing record would stop an instantiation later too; the refusal above is what names it.
        EXPECT_TRUE(instantiated.empty()) << "no clone";
        EXPECT_TRUE(ClonesOn(First(), "Ball").empty());
        EXPECT_NE(First()->FindView(stray), nullptr) << "the view stands";
        EXPECT_EQ(log.CountContaining("Failed receiving RPC batch index"), 0u) << "no batch was answered";
    }
}

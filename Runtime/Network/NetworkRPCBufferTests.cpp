// The server's RPC buffer and the view-ID batches: what a late player receives, what a removal takes, and the
// bounds a hostile client meets.

#include "Runtime/Network/NetworkRPCTestSupport.h"

#include "Runtime/Network/NetworkKit/NetworkKitFraming.h"
#include "tests/LogRecorder.h"

namespace
{
    // A server and one client in a running session, each with a view of the same scene ID. Calls
    // made on views[0] come from the server, player 0, and those on views[1] from the client,
    // player 1.
    class NetworkRPCBufferTest : public NetworkRPCTest::World
    {
    protected:
        void SetUp() override
        {
            // The test framework calls only the most derived SetUp, so the base has to be set up
            // explicitly, and before the session starts.
            World::SetUp();
            StartSession(1);
            server = managers[0];
            client = managers[1];
            views.push_back(AddView(server, "Board", kBoardID));
            views.push_back(AddView(client, "Board", kBoardID));
        }

        // The view is added before joining, so that the buffered calls sent to a new player find a
        // board to act on. The join is checked with EXPECT because ASSERT cannot be used in a
        // function that returns a value.
        NetworkManager* Late()
        {
            NetworkManager* late = AddManager("10.0.0.9");
            views.push_back(AddView(late, "Board", kBoardID));
            EXPECT_TRUE(Join(late));
            return late;
        }

        // Frames a call as raw packet bytes, so that a test can hand it to a peer under a sender
        // address of its own choice. The bytes are copied out because the stream ends with the
        // function.
        static std::vector<uint8_t> RPCPacket(const std::string& name, const NetworkKit::BitStream& parameters)
        {
            NetworkKit::BitStream out;
            NetworkKit::Framing::WriteRPC(out, name, nullptr, parameters);
            return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetNumberOfBytesUsed());
        }

        NetworkManager* server = nullptr;
        NetworkManager* client = nullptr;
        std::vector<NetworkView*> views;
        // Both sides must use the same ID, as it is what ties a call on one side to the view on
        // the other.
        const NetworkViewID kBoardID = NetworkViewID::MakeSceneID(3);
    };
} // namespace

TEST_F(NetworkRPCBufferTest, ALatePlayerGetsTheBufferedCallsInOrderStampedWithItsJoinTime)
{
    for (int32_t score : {1, 2, 3})
    {
        std::vector<int32_t> arguments = {score};
        // The second call goes out from the client and the others from the server, so the buffer
        // mixes two players.
        views[score == 2 ? 1 : 0]->RPC("SetScore", RPCModeBits::kAll | RPCModeBits::kBuffered, &arguments);
        // Lets the client's call reach the server before the next one is made; without it the
        // buffer order would not be 1, 2, 3.
        Step(200);
    }
    // Sent without the buffered flag: it must neither enter the buffer nor reach the late player.
    std::vector<int32_t> unbuffered = {4};
    views[0]->RPC("SetScore", RPCModeBits::kOthers, &unbuffered);
    ASSERT_EQ(server->GetRPCBuffer().size(), 3u);
    EXPECT_EQ(server->GetRPCBuffer()[1].player, 1) << "a client's call is kept under its player";
    invocations.clear();
    Step(1000);

    NetworkManager* late = Late();
    // All three read "from 0", even the one the client made, because the late player gets them
    // from the server.
    const std::vector<std::string> expected = {"Board.SetScore(1) from 0", "Board.SetScore(2) from 0",
                                               "Board.SetScore(3) from 0"};
    EXPECT_EQ(Heard(late), expected);
    std::vector<double> stamps;
    for (const NetworkRPCTest::Invocation& call : invocations)
    {
        if (call.manager == late)
            stamps.push_back(call.info.timestamp);
    }
    // Must hold before the stamps are indexed.
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_EQ(stamps[0], stamps[1]);
    EXPECT_EQ(stamps[1], stamps[2]);
    // The steps since the first call add up to 3 * 200 + 1000 = 1600. Taken as milliseconds, a
    // join stamp lies past 1.5 seconds.
    EXPECT_GT(stamps[0], 1.5) << "the join time, not the calls' own";
}

TEST_F(NetworkRPCBufferTest, RemovingWithWildcardsEmptiesTheBufferAndCountsEachCall)
{
    for (int32_t score : {1, 2, 3})
    {
        std::vector<int32_t> arguments = {score};
        views[0]->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
    }
    // The lines counted below are expected at debug level 1. The recorder is created after the
    // calls were made, so it holds only what the removal logs.
    server->SetDebugLevel(1);
    ScopedLogRecorder log;
    // Player -1, an unassigned view ID and a mask with all bits set each match everything, so
    // together they select the whole buffer.
    server->RemoveRPCs(-1, NetworkViewID::Unassigned(), 0xFFFFFFFFu);
    EXPECT_TRUE(server->GetRPCBuffer().empty());
    EXPECT_EQ(log.CountContaining("RPC SetScore with SceneID: 3 Level Prefix: 0, player ID 0 and group 0, removed from "
                                  "RPC buffer."),
              3u);
    EXPECT_EQ(log.CountContaining("3 RPC function were removed with RemoveRPC"), 1u);
}

TEST_F(NetworkRPCBufferTest, ARemovalTakesOnlyTheCallsItNames)
{
    NetworkView* other = AddView(server, "Other", NetworkViewID::MakeSceneID(4));
    // The group is set before the call is made, so that the call is buffered under group 2 while
    // the board's stays in group 0.
    other->SetGroup(2);
    std::vector<int32_t> arguments = {1};
    views[0]->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
    other->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
    struct Case
    {
        const char* name;
        int32_t player;
        NetworkViewID id;
        uint32_t mask;
        size_t left;
    };
    // The cases run in turn on one buffer, so each count includes the earlier removals and the
    // order matters. Both calls belong to player 0, so player 1 takes none. The mask has one bit
    // per group: 1 << 1 matches neither call, 1 << 2 takes the one in group 2. Scene ID 9 matches
    // nothing, and the board's own ID takes the last call.
    const Case cases[] = {
        {"another player's", 1, NetworkViewID::Unassigned(), 0xFFFFFFFFu, 2},
        {"group 1 only", -1, NetworkViewID::Unassigned(), 1u << 1, 2},
        {"group 2", -1, NetworkViewID::Unassigned(), 1u << 2, 1},
        {"another view", 0, NetworkViewID::MakeSceneID(9), 0xFFFFFFFFu, 1},
        {"the board by its ID", 0, kBoardID, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        server->RemoveRPCs(c.player, c.id, c.mask);
        EXPECT_EQ(server->GetRPCBuffer().size(), c.left);
    }
}

TEST_F(NetworkRPCBufferTest, AClientClearsOnlyItsOwnCallsThroughMessage130)
{
    std::vector<int32_t> arguments = {1};
    views[0]->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
    views[1]->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
    // The client's call has to travel before the server can buffer it; the server's own is there
    // already.
    Step(200);
    ASSERT_EQ(server->GetRPCBuffer().size(), 2u);
    client->SetDebugLevel(1);
    ScopedLogRecorder log;
    // The client names the server's player: the server clears the client's own calls instead.
    client->RemoveRPCs(0, NetworkViewID::Unassigned(), 0xFFFFFFFFu);
    EXPECT_EQ(log.CountContaining("Sent remove RPCs player command to server"), 1u);
    // The client keeps no buffer of its own, so its removal is a request to the server.
    EXPECT_EQ(client->GetRPCBuffer().size(), 0u);
    // The request takes effect only once it has been delivered. What is left must be the call of
    // player 0, the very player the client named.
    Step(200);
    ASSERT_EQ(server->GetRPCBuffer().size(), 1u);
    EXPECT_EQ(server->GetRPCBuffer()[0].player, 0);
}

TEST_F(NetworkRPCBufferTest, AClientCannotBufferWithoutEnd)
{
    // Either bound stops a client: the count for small calls, the bytes for calls of some 8 KB each (the envelope
    // and the name bring one to about 8011 bytes, so 32 fit in 256 KiB and a 33rd would not).
    struct Case
    {
        const char* name;
        int calls;
        size_t values;
        size_t kept;
    };
    // In the first case 1005 small calls meet the count limit and 5 are refused. In the second,
    // 2000 ints make 8000 bytes of arguments per call. At about 8011 bytes, 32 calls come to
    // 256352, within the 262144 allowed, and a 33rd would make 264363, so 8 of the 40 are refused.
    const Case cases[] = {
        {"1000 calls", 1005, 1, 1000},
        {"256 KiB", 40, 2000, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the buffer between cases, as the previous one leaves the client's calls and one
        // of the server's behind.
        server->RemoveRPCs(-1, NetworkViewID::Unassigned(), 0xFFFFFFFFu);
        std::vector<int32_t> arguments(c.values, 1);
        // Created anew for each case, so that the refusals of one are not counted in the next.
        ScopedLogRecorder log;
        for (int i = 0; i < c.calls; ++i)
            views[1]->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
        Step(300);
        EXPECT_EQ(server->GetRPCBuffer().size(), c.kept);
        EXPECT_EQ(log.CountContaining("was not added to the RPC buffer: the player's buffered calls are at their "
                                      "limit"),
                  static_cast<size_t>(c.calls) - c.kept);
        // Adds up stream and name sizes while the buffer holds only the client's calls; the
        // server's call comes after this sum.
        size_t bytes = 0;
        for (const BufferedRPC& buffered : server->GetRPCBuffer())
            bytes += buffered.stream.GetNumberOfBytesUsed() + buffered.name.size();
        EXPECT_LE(bytes, 256u * 1024u);
        // The server's own calls are not bounded by the client's.
        views[0]->RPC("SetScore", RPCModeBits::kOthers | RPCModeBits::kBuffered, &arguments);
        EXPECT_EQ(server->GetRPCBuffer().size(), c.kept + 1);
    }
}

// Goes through the life of a client's IDs in one session, so each part builds on the batches
// granted before it: a normal refill, a flood of requests, forged answers, and finally running
// dry.
TEST_F(NetworkRPCBufferTest, BatchesComeFromTheServerUpToABoundAndTheAllocatorSaysWhenItIsEmpty)
{
    // A client asks for more as its IDs run low and gets them from the server.
    for (int i = 0; i < 30; ++i)
        client->AllocateViewID();
    Step(200);
    // The 31st ID. The server must already know it as player 1's, since it handed out the batch.
    const NetworkViewID next = client->AllocateViewID();
    EXPECT_EQ(server->GetViewIDOwner(next), 1);

    // A hostile client asking for 1000 batches gets a bounded number.
    ScopedLogRecorder log;
    const NetworkKit::SystemAddress serverAddress = server->GetPeer().GetInternalID();
    // Sends the request straight through the peer, past the client manager's own decision on when
    // to ask.
    for (int i = 0; i < 1000; ++i)
        client->GetPeer().RPC("__RPCRequestViewIDBatch", NetworkKit::BitStream(), NetworkKit::Priority::High,
                              NetworkKit::Reliability::ReliableOrdered, 0, serverAddress, false, nullptr);
    Step(300);
    // ceil(100 / 50) + 2 = 4 unused batches at most: the first two and the one asked for above are held already.
    EXPECT_EQ(log.CountContaining("Refused a view-ID batch to player 1"), 999u);

    // A batch answer the server hears, or a client hears from anyone but its server, is refused.
    NetworkKit::BitStream batch;
    batch.WriteUInt32(77);
    const std::vector<uint8_t> answer = RPCPacket("__RPCReceiveViewIDBatch", batch);
    // Handed directly to the peers, so the sender address can be chosen: first the client's
    // address at the server, then one at the client that is not its server's.
    EXPECT_TRUE(
        server->GetPeer().HandleRPCPacket(answer.data(), answer.size(), client->GetPeer().GetInternalID()).empty());
    EXPECT_TRUE(client->GetPeer()
                    .HandleRPCPacket(answer.data(), answer.size(), NetworkKit::SystemAddress{0x0100000Au, 1})
                    .empty());
    EXPECT_EQ(log.CountContaining("Failed receiving RPC batch index"), 2u);
    // Batches hold 50 IDs, so batch 77 begins at ID 3850.
    EXPECT_EQ(client->GetViewIDOwner(NetworkViewID::MakeAllocatedID(77 * 50)), 0) << "batch 77 is not the client's";

    // Without requests answered, the IDs run out.
    client->SetMinimumAllocatableViewIDs(0);
    NetworkViewID id;
    // Four batches hold at most 200 IDs and 31 are used already, so no more than 169 are left and
    // 200 requests must drain them. No Step runs in between, so no further batch is delivered.
    for (int i = 0; i < 200; ++i)
        id = client->AllocateViewID();
    EXPECT_EQ(id, NetworkViewID::Unassigned());
    // Every allocation after the last ID may log this, so the test asks for at least one line and
    // not an exact count.
    EXPECT_GE(log.CountContaining("Failed to allocate view id because no NetworkView's were available to allocate "
                                  "from. You should increase the minimum client NetworkViewID count."),
              1u);
}

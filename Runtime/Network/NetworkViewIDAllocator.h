#pragma once
// View-ID batches: the server hands out batches of allocated IDs so that every peer can allocate without asking.
// The server's allocator records which player owns each batch; a client's records the batches it was given.

#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>
#include <vector>

class NetworkViewIDAllocator
{
public:
    NetworkViewIDAllocator() { Initialize(50, 100, 0, -1); }

    void Initialize(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayer, int32_t ownPlayer);

    /// Server: the next batch number, recorded as owned by the player.
    uint32_t AllocateBatch(int32_t player);
    /// Server: the batch's IDs become free here; batch 0 starts at 1, so ID 0 is never handed out.
    void FeedAvailableBatchOnServer(uint32_t batch);
    /// Client: records the batch as received and frees its IDs here.
    void FeedAvailableBatchOnClient(uint32_t batch);
    /// The batches to ask for so that free and requested IDs reach the minimum.
    int32_t ShouldRequestMoreBatches() const;
    /// The lowest free ID of the oldest range, or the unassigned ID when none is free.
    NetworkViewID AllocateViewID();
    /// The player that owns the ID: scene IDs are the server's; on the server the batch's recorded owner (-1 for
    /// a batch never handed out); on a client its own player for its batches, else the server.
    int32_t FindOwner(const NetworkViewID& id) const;

    int32_t GetBatchSize() const { return m_BatchSize; }
    void SetMinimumAvailable(int32_t minimum) { m_MinimumAvailable = minimum; }
    void AddRequestedBatches(int32_t count) { m_OutstandingRequests += count; }
    void ReceivedBatches(int32_t count) { m_OutstandingRequests -= count; }

private:
    struct FreeRange
    {
        uint32_t first;
        uint32_t count;
    };

    std::vector<int32_t> m_BatchOwners;
    std::vector<uint32_t> m_ReceivedBatches;
    std::vector<FreeRange> m_FreeRanges;
    int32_t m_BatchSize = 50;
    int32_t m_MinimumAvailable = 100;
    int32_t m_OutstandingRequests = 0;
    int32_t m_OwnPlayer = -1;
    int32_t m_ServerPlayer = 0;
};

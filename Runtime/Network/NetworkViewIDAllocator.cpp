/*
 * Hands out view IDs from ranges fed batch by batch and tells which player owns an ID. Batch n
 * starts at ID n times the batch size, so dividing an ID by that size finds its batch. Initialize
 * clears every range and record, so batches are fed after it.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <algorithm>

void NetworkViewIDAllocator::Initialize(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayer,
                                        int32_t ownPlayer)
{
    // A batch of no IDs would make every division below meaningless.
    m_BatchSize = batchSize > 0 ? batchSize : 50;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_FreeRanges.clear();
    m_OutstandingRequests = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int32_t player)
{
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void NetworkViewIDAllocator::FeedAvailableBatchOnServer(uint32_t batch)
{
    const uint32_t size = static_cast<uint32_t>(m_BatchSize);
    // An allocated ID 0 would equal the unassigned ID, so batch 0 of size 50 gives only 1 to 49.
    if (batch == 0)
        m_FreeRanges.push_back({1, size - 1});
    else
        m_FreeRanges.push_back({batch * size, size});
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    m_ReceivedBatches.push_back(batch);
    const uint32_t size = static_cast<uint32_t>(m_BatchSize);
    m_FreeRanges.push_back({batch * size, size});
}

int32_t NetworkViewIDAllocator::ShouldRequestMoreBatches() const
{
    int64_t available = static_cast<int64_t>(m_BatchSize) * m_OutstandingRequests;
    for (const FreeRange& range : m_FreeRanges)
        available += range.count;
    if (available >= m_MinimumAvailable)
        return 0;
    // Division rounded up: with a minimum of 100 and batches of 50, 99 available IDs ask for 1
    // batch and none ask for 2.
    return static_cast<int32_t>((m_MinimumAvailable - available - 1) / m_BatchSize + 1);
}

NetworkViewID NetworkViewIDAllocator::AllocateViewID()
{
    // With a batch size of 1, batch 0 is fed as a range of no IDs, which is dropped here.
    while (!m_FreeRanges.empty() && m_FreeRanges.front().count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    if (m_FreeRanges.empty())
        return NetworkViewID::Unassigned();
    FreeRange& range = m_FreeRanges.front();
    const uint32_t id = range.first;
    ++range.first;
    if (--range.count == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    return NetworkViewID::MakeAllocatedID(id);
}

int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.IsSceneID())
        return m_ServerPlayer;
    const uint32_t batch = id.id / static_cast<uint32_t>(m_BatchSize);
    // A received batch is what marks a client; without one the recorded owners answer, with -1
    // past their end.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    const bool own = std::find(m_ReceivedBatches.begin(), m_ReceivedBatches.end(), batch) != m_ReceivedBatches.end();
    return own ? m_OwnPlayer : m_ServerPlayer;
}

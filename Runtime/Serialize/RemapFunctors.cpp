/*
 * Answers references either from a sorted table, subject to flags and options, or with the ID
 * itself while collecting it. The collector is re-entered during its own walk: the outermost call
 * runs the loop, and the calls made by visited objects only queue new IDs.
 */
#include "Runtime/Serialize/RemapFunctors.h"

#include "Runtime/Serialize/FileReferenceResolver.h"

#include <algorithm>

int32_t RemapFunctorVectorMap::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & TransferMetaFlag::ClearableReference) != 0 && (m_Options & kClearClearable) != 0)
        return 0;
    if ((metaFlags & TransferMetaFlag::KeepReference) != 0)
        return instanceID;

    const auto found =
        std::lower_bound(m_Table.begin(), m_Table.end(), instanceID,
                         [](const std::pair<int32_t, int32_t>& entry, int32_t id) { return entry.first < id; });
    // lower_bound gives the first entry not below the ID: with old IDs -20, -10 and 6, looking up
    // -15 stops at -10, so equality must be checked.
    if (found != m_Table.end() && found->first == instanceID)
        return found->second;

    if ((metaFlags & TransferMetaFlag::ClearMissingReference) != 0)
        return 0;
    if ((m_Options & kClearUnpersistent) != 0 && !IsInstanceIDFileBacked(instanceID))
        return 0;
    return instanceID;
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if ((metaFlags & TransferMetaFlag::StrongReference) == 0 || instanceID == 0)
        return instanceID;
    // Entering the ID before its visit is what ends cycles.
    if (!m_IDs.insert(instanceID).second)
        return instanceID;
    m_Pending.push_back(instanceID);
    if (m_Walking)
        return instanceID;

    m_Walking = true;
    while (!m_Pending.empty())
    {
        const int32_t next = m_Pending.back();
        m_Pending.pop_back();
        ReferenceRemapTransfer transfer(0, false);
        transfer.SetGenerateIDFunctor(this);
        // Only objects that exist are collected.
        if (m_Visit == nullptr || !m_Visit(next, transfer))
            m_IDs.erase(next);
    }
    m_Walking = false;
    return instanceID;
}

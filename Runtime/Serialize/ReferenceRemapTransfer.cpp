/*
 * Keeps a stack of accumulated meta flags while fields are visited and offers each reference, with
 * the flags on top, to the functor.
 */
#include "Runtime/Serialize/ReferenceRemapTransfer.h"

ReferenceRemapTransfer::ReferenceRemapTransfer(uint32_t options, bool writeBack)
    : TransferBase(options), m_Functor(nullptr), m_MetaFlags(0), m_WriteBack(writeBack)
{
    m_MetaFlagStack.reserve(4);
    m_MetaFlagStack.push_back(0);
}

void ReferenceRemapTransfer::PushMetaFlag(uint32_t metaFlags)
{
    // Flags accumulate down the nesting: 0x4 and then 0x40 gives 0x44, and one pop goes back to
    // 0x4.
    m_MetaFlags |= metaFlags;
    m_MetaFlagStack.push_back(m_MetaFlags);
}

void ReferenceRemapTransfer::PopMetaFlag()
{
    // The bottom entry stays: an unbalanced pop leaves the flags at 0 instead of emptying the stack.
    if (m_MetaFlagStack.size() > 1)
        m_MetaFlagStack.pop_back();
    m_MetaFlags = m_MetaFlagStack.back();
}

void ReferenceRemapTransfer::TransferReference(int32_t& instanceID)
{
    if (m_Functor == nullptr)
        return;
    const int32_t answer = m_Functor->GenerateInstanceID(instanceID, m_MetaFlags);
    if (m_WriteBack)
        instanceID = answer;
}

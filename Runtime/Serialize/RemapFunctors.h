#pragma once
// The functors of the reference-remap pass: replacing references through a table, and collecting everything
// an object strongly references.

#include "Runtime/Serialize/ReferenceRemapTransfer.h"

#include <set>
#include <utility>
#include <vector>

/// Replaces references through a table of (old instance ID, new instance ID) pairs sorted by old ID.
class RemapFunctorVectorMap : public GenerateIDFunctor
{
public:
    using Table = std::vector<std::pair<int32_t, int32_t>>;

    /// Clears references to objects that belong to no file (nor the table).
    static constexpr uint32_t kClearUnpersistent = 1;
    /// Clears references flagged ClearableReference.
    static constexpr uint32_t kClearClearable = 4;

    /// Neither the table nor the options are copied; the table must stay sorted by its first member.
    RemapFunctorVectorMap(const Table& table, uint32_t options) : m_Table(table), m_Options(options) {}

    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    const Table& m_Table;
    uint32_t m_Options;
};

/// Runs a remap pass over the references of the object with `instanceID` (loading it when needed); false when
/// there is no such object.
using VisitObjectReferences = bool (*)(int32_t instanceID, ReferenceRemapTransfer& transfer);

/// Collects the instance IDs of an object and of everything it reaches through strong references
/// (StrongReference), each object once. The walk keeps its own stack of objects to visit, so a long chain of
/// references costs memory, not call depth.
class IDCollectorFunctor : public GenerateIDFunctor
{
public:
    IDCollectorFunctor(std::set<int32_t>& ids, VisitObjectReferences visit) : m_IDs(ids), m_Visit(visit) {}

    /// Strong references to objects not yet collected are collected and walked; every answer is the ID itself.
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    std::set<int32_t>& m_IDs;
    VisitObjectReferences m_Visit;
    std::vector<int32_t> m_Pending;
    bool m_Walking = false;
};

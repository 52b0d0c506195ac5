#pragma once
// The update lists: per-frame passes over the behaviours that want them.
//
// A list is bucketed by execution-order key (ascending); within a key behaviours run in the order they joined.
// A behaviour joins the pending list of its bucket; a pass first moves every pending node to the end of its
// active list and then runs the active lists. So callbacks may enable, disable and destroy behaviours of the same
// list while a pass runs: one that leaves before its turn does not run, one that joins waits for the next pass,
// and none runs twice in a pass. Main thread only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <map>

class BaseBehaviourManager
{
public:
    using BehaviourList = List<Behaviour>;

    BaseBehaviourManager() = default;
    /// Unlinks every node still linked.
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    /// The pass.
    virtual void Update() = 0;

    /// Links the node at the end of its key's pending list (unlinking it from wherever it is). Removal has no call
    /// of its own: the behaviour unlinks its node.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    /// Moves every pending node, in order, to the end of its bucket's active list.
    void IntegratePendingLists();

    /// Nodes linked under the key, active and pending (tests and diagnostics).
    size_t GetActiveCount(int32_t executionOrder) const;
    size_t GetPendingCount(int32_t executionOrder) const;

protected:
    void RunUpdatePass() { RunPass(&Behaviour::Update); }
    void RunFixedUpdatePass() { RunPass(&Behaviour::FixedUpdate); }
    void RunLateUpdatePass() { RunPass(&Behaviour::LateUpdate); }

private:
    struct Bucket
    {
        BehaviourList active;
        BehaviourList pending;
    };

    void RunPass(void (Behaviour::*slot)());

    // Map nodes never move, so the lists' roots stay where the linked nodes point.
    std::map<int32_t, Bucket> m_Buckets;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { RunUpdatePass(); }
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { RunFixedUpdatePass(); }
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { RunLateUpdatePass(); }
};

/// A generic pass later in the frame; nothing enters behaviours into it yet.
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override { RunUpdatePass(); }
};

/// The four lists; null outside CreateBehaviourManagers .. DestroyBehaviourManagers.
BehaviourManager* GetBehaviourManagerPtr();
FixedBehaviourManager* GetFixedBehaviourManagerPtr();
LateBehaviourManager* GetLateBehaviourManagerPtr();
UpdateManager* GetUpdateManagerPtr();
inline BehaviourManager& GetBehaviourManager()
{
    return *GetBehaviourManagerPtr();
}
inline FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *GetFixedBehaviourManagerPtr();
}
inline LateBehaviourManager& GetLateBehaviourManager()
{
    return *GetLateBehaviourManagerPtr();
}
inline UpdateManager& GetUpdateManager()
{
    return *GetUpdateManagerPtr();
}

/// Behaviour's post-init and cleanup callbacks: create the four lists in order, and delete them.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();

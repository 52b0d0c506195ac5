// The update lists and their passes.

#include "Runtime/BaseClasses/BehaviourManager.h"

namespace
{
    BehaviourManager* s_BehaviourManager = nullptr;
    FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
    LateBehaviourManager* s_LateBehaviourManager = nullptr;
    UpdateManager* s_UpdateManager = nullptr;

    template <class T> void Replace(T*& instance, T* replacement)
    {
        delete instance;
        instance = replacement;
    }
} // namespace

BaseBehaviourManager::~BaseBehaviourManager() = default;

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    m_Buckets[executionOrder].pending.push_back(node);
}

void BaseBehaviourManager::IntegratePendingLists()
{
    for (auto& [key, bucket] : m_Buckets)
        bucket.active.append(bucket.pending);
}

size_t BaseBehaviourManager::GetActiveCount(int32_t executionOrder) const
{
    auto found = m_Buckets.find(executionOrder);
    return found != m_Buckets.end() ? found->second.active.size() : 0;
}

size_t BaseBehaviourManager::GetPendingCount(int32_t executionOrder) const
{
    auto found = m_Buckets.find(executionOrder);
    return found != m_Buckets.end() ? found->second.pending.size() : 0;
}

void BaseBehaviourManager::RunPass(void (Behaviour::*slot)())
{
    IntegratePendingLists();
    // Buckets are never erased, and one created by a callback (a new key) only gains pending nodes, so the walk
    // over the map stays valid while behaviours come and go.
    for (auto& [key, bucket] : m_Buckets)
    {
        // The behaviours to run wait in a list of their own; each goes back to the active list just before its
        // call. One that leaves before its turn is unlinked from the waiting list and so never runs.
        BehaviourList waiting;
        waiting.swap(bucket.active);
        while (!waiting.empty())
        {
            BehaviourListNode& node = waiting.front();
            bucket.active.push_back(node);
            (node.GetData()->*slot)();
        }
    }
}

BehaviourManager* GetBehaviourManagerPtr()
{
    return s_BehaviourManager;
}

FixedBehaviourManager* GetFixedBehaviourManagerPtr()
{
    return s_FixedBehaviourManager;
}

LateBehaviourManager* GetLateBehaviourManagerPtr()
{
    return s_LateBehaviourManager;
}

UpdateManager* GetUpdateManagerPtr()
{
    return s_UpdateManager;
}

void CreateBehaviourManagers()
{
    Replace(s_BehaviourManager, new BehaviourManager());
    Replace(s_FixedBehaviourManager, new FixedBehaviourManager());
    Replace(s_LateBehaviourManager, new LateBehaviourManager());
    Replace(s_UpdateManager, new UpdateManager());
}

void DestroyBehaviourManagers()
{
    Replace<BehaviourManager>(s_BehaviourManager, nullptr);
    Replace<FixedBehaviourManager>(s_FixedBehaviourManager, nullptr);
    Replace<LateBehaviourManager>(s_LateBehaviourManager, nullptr);
    Replace<UpdateManager>(s_UpdateManager, nullptr);
}

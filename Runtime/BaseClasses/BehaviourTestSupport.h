#pragma once
// Test-only: a concrete behaviour that records the passes it runs in and can act during them, and a fixture part
// that brings up the update lists. Included by tests only.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace BehaviourTest
{
    /// "<label>:<pass>" for every pass call, in order.
    inline std::vector<std::string>& Runs()
    {
        static std::vector<std::string> s_Runs;
        return s_Runs;
    }

    /// Joins the update list, and the fixed and late lists when asked, with its execution order as key.
    class TestBehaviour : public Behaviour
    {
    public:
        TestBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
            : Behaviour(allocator, mode), m_UpdateNode(this), m_FixedNode(this), m_LateNode(this)
        {
        }

        int32_t GetDynamicClassID() const override { return classID; }
        void AddToUpdateLists() override
        {
            ++addCount;
            GetBehaviourManager().AddBehaviour(m_UpdateNode, executionOrder);
            if (joinsFixedAndLate)
            {
                GetFixedBehaviourManager().AddBehaviour(m_FixedNode, executionOrder);
                GetLateBehaviourManager().AddBehaviour(m_LateNode, executionOrder);
            }
        }
        void RemoveFromUpdateLists() override
        {
            ++removeCount;
            m_UpdateNode.RemoveFromList();
            m_FixedNode.RemoveFromList();
            m_LateNode.RemoveFromList();
        }
        void Update() override
        {
            Runs().push_back(label + ":Update");
            if (onUpdate)
                onUpdate(*this);
        }
        void FixedUpdate() override { Runs().push_back(label + ":FixedUpdate"); }
        void LateUpdate() override { Runs().push_back(label + ":LateUpdate"); }

        const BehaviourListNode& UpdateNode() const { return m_UpdateNode; }

        std::string label;
        int32_t executionOrder = 0;
        int32_t classID = Behaviour::kClassID;
        bool joinsFixedAndLate = false;
        std::function<void(TestBehaviour&)> onUpdate;
        int addCount = 0;
        int removeCount = 0;

    private:
        BehaviourListNode m_UpdateNode;
        BehaviourListNode m_FixedNode;
        BehaviourListNode m_LateNode;
    };

    /// The class registry, the four update lists and an active game object per behaviour; everything made here
    /// is destroyed with the fixture.
    class Scene
    {
    public:
        Scene()
        {
            ObjectTest::StartClassRegistry();
            CreateBehaviourManagers();
            Runs().clear();
        }
        ~Scene()
        {
            for (auto it = m_Created.rbegin(); it != m_Created.rend(); ++it)
                DestroyObjectImmediate(InstanceIDToObject(*it));
            DestroyBehaviourManagers();
        }
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        Fenra::GameObject& MakeGameObject(bool active = true)
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            if (active)
                gameObject->Activate();
            m_Created.push_back(gameObject->GetInstanceID());
            return *gameObject;
        }
        /// A behaviour on a game object of its own.
        TestBehaviour& AddBehaviour(const std::string& label, int32_t executionOrder = 0, bool active = true)
        {
            return AddBehaviourTo(MakeGameObject(active), label, executionOrder);
        }
        TestBehaviour& AddBehaviourTo(Fenra::GameObject& gameObject, const std::string& label,
                                      int32_t executionOrder = 0)
        {
            auto* behaviour = ObjectTest::CreateUnregistered<TestBehaviour>();
            behaviour->label = label;
            behaviour->executionOrder = executionOrder;
            m_Created.push_back(behaviour->GetInstanceID());
            gameObject.AddComponentInternal(behaviour);
            return *behaviour;
        }
        void Track(const Object& object) { m_Created.push_back(object.GetInstanceID()); }

    private:
        std::vector<int32_t> m_Created;
    };
} // namespace BehaviourTest

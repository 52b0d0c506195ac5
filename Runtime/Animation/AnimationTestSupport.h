#pragma once
// Test helper: hierarchies of game objects with transforms, destroyed with the fixture.

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Graphics/Transform.h"

#include <vector>

namespace AnimationTest
{
    class Hierarchy
    {
    public:
        Hierarchy() { ObjectTest::StartClassRegistry(); }
        ~Hierarchy()
        {
            for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
                if (Object* root = InstanceIDToObject(*it))
                    DestroyGameObjectHierarchy(*static_cast<Fenra::GameObject*>(root));
        }
        Hierarchy(const Hierarchy&) = delete;
        Hierarchy& operator=(const Hierarchy&) = delete;

        /// An active game object of the name with a transform, under the parent.
        Transform& Node(const char* name, Transform* parent = nullptr)
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            gameObject->SetName(name);
            auto* transform = static_cast<Transform*>(::AddComponent(*gameObject, Transform::kClassID));
            gameObject->Activate();
            if (parent != nullptr)
                transform->SetParent(parent, false);
            else
                m_Roots.push_back(gameObject->GetInstanceID());
            return *transform;
        }

    private:
        std::vector<int32_t> m_Roots;
    };
} // namespace AnimationTest

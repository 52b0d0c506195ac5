#pragma once
// Test-only: a render manager in its table slot and cameras on active game objects, all destroyed with the
// fixture part. Included by tests only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform.h"

#include <cstdint>
#include <vector>

namespace CameraTest
{
    class Cameras
    {
    public:
        explicit Cameras(const Rectf& window = Rectf(0.0f, 0.0f, 64.0f, 48.0f))
        {
            ObjectTest::StartClassRegistry();
            auto* manager = ObjectTest::Create<RenderManager>(RenderManager::kClassID);
            SetGameManager(ManagerSlot::kRenderManager, manager);
            manager->SetWindowRect(window);
        }
        ~Cameras()
        {
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            {
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            }
            DestroyObjectImmediate(GetRenderManagerPtr());
        }
        Cameras(const Cameras&) = delete;
        Cameras& operator=(const Cameras&) = delete;

        /// A reset camera of the depth on a game object of its own, active unless asked otherwise.
        Camera& Add(float depth = 0.0f, bool active = true)
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            m_GameObjects.push_back(gameObject->GetInstanceID());
            auto* camera = ObjectTest::Create<Camera>(Camera::kClassID);
            camera->Reset();
            camera->SetDepth(depth);
            gameObject->AddComponentInternal(camera);
            if (active)
                gameObject->Activate();
            return *camera;
        }

        /// Add, with a transform at the origin on the camera's game object.
        Camera& AddWithTransform(float depth = 0.0f)
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            m_GameObjects.push_back(gameObject->GetInstanceID());
            auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
            transform->Reset();
            gameObject->AddComponentInternal(transform);
            auto* camera = ObjectTest::Create<Camera>(Camera::kClassID);
            camera->Reset();
            camera->SetDepth(depth);
            gameObject->AddComponentInternal(camera);
            gameObject->Activate();
            return *camera;
        }

        RenderManager& Manager() { return GetRenderManager(); }

        /// The on-screen list as cameras, in order.
        std::vector<const Camera*> Onscreen()
        {
            std::vector<const Camera*> cameras;
            for (int32_t instanceID : Manager().GetOnscreenCameras())
                cameras.push_back(static_cast<const Camera*>(InstanceIDToObject(instanceID)));
            return cameras;
        }

    private:
        std::vector<int32_t> m_GameObjects;
    };
} // namespace CameraTest

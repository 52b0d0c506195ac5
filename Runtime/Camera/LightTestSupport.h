#pragma once
// Test-only: lights on game objects of their own with transforms, registered in the scene's light list while
// they are active, and the textures they use as cookies, all destroyed with the fixture. The engine's message
// handlers are registered as its graphics start registers them, so lights hear their transforms move.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform.h"

#include <cstdint>
#include <vector>

namespace LightTest
{
    class Scene
    {
    public:
        Scene()
        {
            ObjectTest::StartClassRegistry();
            static const bool s_Handlers = []
            {
                Object::CallPostInitializeClasses();
                MessageHandler::BuildTables();
                return true;
            }();
            (void)s_Handlers;
        }
        ~Scene()
        {
            for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            {
                if (auto* gameObject = static_cast<Fenra::GameObject*>(InstanceIDToObject(*it)))
                    DestroyGameObjectHierarchy(*gameObject);
            }
            for (int32_t instanceID : m_Assets)
                DestroyObjectImmediate(InstanceIDToObject(instanceID));
        }
        Scene(const Scene&) = delete;
        Scene& operator=(const Scene&) = delete;

        /// A white light of the type at the position, active unless asked otherwise.
        Light& Add(LightType type, float intensity = 1.0f, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f),
                   float range = 10.0f, bool active = true)
        {
            auto* gameObject = ObjectTest::Create<Fenra::GameObject>(Fenra::GameObject::kClassID);
            gameObject->Reset();
            m_GameObjects.push_back(gameObject->GetInstanceID());
            auto* transform = ObjectTest::Create<Transform>(Transform::kClassID);
            transform->Reset();
            transform->SetPosition(position);
            gameObject->AddComponentInternal(transform);
            auto* light = ObjectTest::Create<Light>(Light::kClassID);
            light->Reset();
            light->SetType(type);
            light->SetIntensity(intensity);
            light->SetRange(range);
            gameObject->AddComponentInternal(light);
            if (active)
                gameObject->Activate();
            return *light;
        }

        static Transform& TransformOf(Light& light) { return *light.GetGameObject()->GetComponent<Transform>(); }

        Texture2D& Texture(int width, int height)
        {
            auto* texture = ObjectTest::Create<Texture2D>(Texture2D::kClassID);
            texture->InitTexture(width, height, TexFormat::RGBA32, 0, 1);
            m_Assets.push_back(texture->GetInstanceID());
            return *texture;
        }

        Cubemap& CubeTexture(int size)
        {
            auto* texture = ObjectTest::Create<Cubemap>(Cubemap::kClassID);
            texture->InitTexture(size, size, TexFormat::RGBA32, 0, 6);
            m_Assets.push_back(texture->GetInstanceID());
            return *texture;
        }

    private:
        std::vector<int32_t> m_GameObjects;
        std::vector<int32_t> m_Assets;
    };
} // namespace LightTest

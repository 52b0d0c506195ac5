/*
 * Builds the callbacks through which a touch replay acts on the running player. Lookups of points
 * and objects answer false and leave their output alone when they fail, while keys and text go
 * into the same translator that handles the window's SDL events.
 */
#include "PlatformDependent/Linux/PlayerReplayScene.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/ScreenManager.h"

#include <cstdio>

bool WorldPointToViewPoint(const Vector3f& world, Vector2f& view)
{
    auto* camera = static_cast<Camera*>(FindMainCamera());
    const ScreenManager* screen = GetScreenManagerPtr();
    if (camera == nullptr || screen == nullptr)
        return false;
    bool projected = false;
    const Vector3f pixel = camera->WorldToScreenPoint(world, &projected);
    if (!projected || pixel.z <= 0.0f)
        return false;
    // The touch table takes view points and turns them into pixels with y up; this is its inverse.
    const float scale = GetTouchContentScale() > 0.0f ? GetTouchContentScale() : 1.0f;
    // With a scale of 2 and a screen 960 pixels high, pixel (200, 760) becomes view point (100,
    // 100).
    view = Vector2f(pixel.x / scale, (static_cast<float>(screen->GetHeight()) - pixel.y) / scale);
    return true;
}

bool FindActiveObjectPosition(const std::string& name, Vector3f& world)
{
    Fenra::GameObject* found = nullptr;
    for (GameObjectList* list : {&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects()})
    {
        for (Fenra::GameObject* gameObject : *list)
        {
            // Names need not be unique. Taking the lowest instance ID over both lists makes the
            // answer independent of list order and of whether an object is tagged.
            if (gameObject->IsActive() && name == gameObject->GetName() &&
                (found == nullptr || gameObject->GetInstanceID() < found->GetInstanceID()))
                found = gameObject;
        }
    }
    Transform* transform = found != nullptr ? found->GetComponent<Transform>() : nullptr;
    if (transform == nullptr)
        return false;
    world = transform->GetPosition();
    return true;
}

TouchReplayScene MakePlayerReplayScene(SDLInputTranslator& keyboard)
{
    TouchReplayScene scene;
    scene.worldToView = &WorldPointToViewPoint;
    scene.findObject = &FindActiveObjectPosition;
    // The lambda holds a reference, so the translator is used long after this function has
    // returned.
    scene.setKey = [&keyboard](int32_t code, bool down) { keyboard.HandleKeyCode(code, down); };
    scene.typeText = [&keyboard](std::string_view text) { keyboard.HandleTypedText(text); };
    scene.report = [](const std::string& message)
    {
        std::fprintf(stderr, "%s\n", message.c_str());
        std::fflush(stderr);
    };
    return scene;
}

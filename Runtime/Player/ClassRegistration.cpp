#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Filters/Mesh/LodMesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/TextAsset.h"

void RegisterAllClasses()
{
    Object::SetMaxClassID(ClassTable::kMaxClassID);

    // Ascending class ID; each new engine class adds its line here.
    Fenra::GameObject::RegisterClass();
    Fenra::Component::RegisterClass();
    LevelGameManager::RegisterClass();
    Transform::RegisterClass();
    TimeManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    Behaviour::RegisterClass();
    GameManager::RegisterClass();
    InputManager::RegisterClass();
    EditorExtension::RegisterClass();
    Camera::RegisterClass();
    RenderManager::RegisterClass();
    MeshFilter::RegisterClass();
    Mesh::RegisterClass();
    QualitySettings::RegisterClass();
    TextAsset::RegisterClass();
    PhysicsManager::RegisterClass();
    NotificationManager::RegisterClass();
    TagManager::RegisterClass();
    DelayedCallManager::RegisterClass();
    MonoBehaviour::RegisterClass();
    MonoScript::RegisterClass();
    MonoManager::RegisterClass();
    PlayerSettings::RegisterClass();
    NamedObject::RegisterClass();
    PhysicMaterial::RegisterClass();
    BuildSettings::RegisterClass();
    AssetBundle::RegisterClass();
    ResourceManager::RegisterClass();
    PreloadData::RegisterClass();
}

/*
 * Gives the registry the class table's ID bound, then has the engine classes register one by one.
 */
#include "Runtime/BaseClasses/ClassRegistration.h"

#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"

void RegisterAllClasses()
{
    // Left at 0, the bound would become the largest registered ID plus one when
    // InitializeAllClasses runs.
    Object::SetMaxClassID(ClassTable::kMaxClassID);

    // Ascending class ID; each new engine class adds its line here.
    Fenra::GameObject::RegisterClass();
    Fenra::Component::RegisterClass();
    LevelGameManager::RegisterClass();
    GlobalGameManager::RegisterClass();
    GameManager::RegisterClass();
    EditorExtension::RegisterClass();
    TagManager::RegisterClass();
    NamedObject::RegisterClass();
}

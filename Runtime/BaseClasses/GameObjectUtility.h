#pragma once
// High-level operations on game objects: adding components with the components they require, refusing removals
// that would break a requirement, destroying objects at once in a safe order, creating game objects with
// components by name, finding game objects by tag, messaging every active game object and describing objects in
// messages. Main thread only, except DeleteGameObjectAndComponents.
//
// Error texts: the operations that take one put their failure message there (the caller logs it); the others log
// themselves.

#include "Runtime/BaseClasses/GameObject.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class Transform;

// [SECTION] What the script host tells this layer

/// The `ScriptClassStatus` of a script: what keeps it from running as a component.
namespace ScriptClassStatus
{
    constexpr int32_t kOK = 0;
    constexpr int32_t kNotInitialized = -1;
    constexpr int32_t kClassNameMismatch = 4;
    constexpr int32_t kAbstractOrInterface = 5;
} // namespace ScriptClassStatus

/// A script asset, as the rules see it.
struct ScriptDescription
{
    std::string name;
    /// The managed class's name without and with its namespace.
    std::string className;
    std::string fullClassName;
    int32_t status = ScriptClassStatus::kOK;
    bool isEditorScript = false;
    bool isInterface = false;
    bool hasClass = true;
    bool isGeneric = false;
};

/// A component type that a script class requires beside it.
struct ScriptRequiredType
{
    /// The managed type, as the script host knows it.
    void* managedClass = nullptr;
    std::string namespaceName;
    std::string className;
};

/// Installed by the script host. Until it is, script components (class 114) cannot be added and scripts add no
/// requirements.
struct ScriptComponentHooks
{
    /// The script whose class has the name, or null.
    Object* (*findScriptByClassName)(const std::string& className) = nullptr;
    void (*describeScript)(Object* script, ScriptDescription& description) = nullptr;
    /// The types the script's class requires, in order.
    void (*getRequiredTypes)(Object* script, std::vector<ScriptRequiredType>& types) = nullptr;
    /// Whether the component's managed type is the class or derives from it.
    bool (*isComponentOfManagedClass)(Fenra::Component* component, void* managedClass) = nullptr;
    /// Binds the script to a new script component.
    void (*setScript)(Fenra::Component* behaviour, Object* script) = nullptr;
    /// The script a script component runs, or null.
    Object* (*getScript)(Fenra::Component* behaviour) = nullptr;
    /// Whether a script component is being destroyed already.
    bool (*isBeingDestroyed)(Fenra::Component* behaviour) = nullptr;
};

void SetScriptComponentHooks(const ScriptComponentHooks& hooks);
const ScriptComponentHooks& GetScriptComponentHooks();

// [SECTION] Adding

/// Adds a component of the class (for class 114, running the script), adding what it requires first. Null on
/// failure; required components added before the failure stay.
Fenra::Component* AddComponent(Fenra::GameObject& gameObject, int32_t classID, Object* script = nullptr,
                               std::string* error = nullptr);
/// By class name ("FenraEngine." is cut off) or, failing that, by script class name.
Fenra::Component* AddComponentByName(Fenra::GameObject& gameObject, const char* name, std::string* error);
/// AddComponentByName for each name; each failure is logged and the rest go on.
void AddComponentsByNames(Fenra::GameObject& gameObject, std::initializer_list<const char*> names);
/// Creates, attaches and awakens the component, without looking at any rule.
Fenra::Component* ProduceComponent(Fenra::GameObject& gameObject, int32_t classID, Object* script, std::string* error);

/// A new, active game object with the named components.
Fenra::GameObject& CreateGameObject(const std::string& name, std::initializer_list<const char*> componentNames);
Fenra::GameObject& CreateGameObjectWithHideFlags(const std::string& name, HideFlags flags,
                                                 std::initializer_list<const char*> componentNames);

// [SECTION] Removing and destroying

/// Whether the component may leave its game object: not a transform, and nothing there depends on it (unless
/// another component of the same class stays). The refusal is put into error.
bool CanRemoveComponent(Fenra::Component& component, std::string* error);
/// Destroys an object at once; a component leaves its game object first (after the requirement check unless
/// skipped), a game object takes its whole hierarchy with it. False, with the reason logged, when refused.
bool DestroyObjectOrComponent(Object* object, bool skipRequirementCheck = false);
/// Deactivates the hierarchy, detaches it from its parent and deletes it, children first.
void DestroyGameObjectHierarchy(Fenra::GameObject& gameObject);
/// Deletes the components and then the game object without any message, under the instance-ID lock (the
/// unloading of unreferenced assets).
void DeleteGameObjectAndComponents(Fenra::GameObject& gameObject);

// [SECTION] Finding and messaging

/// The first active game object with the tag; never one with tag 0.
Fenra::GameObject* FindGameObjectWithTag(uint32_t tag);
void FindGameObjectsWithTag(uint32_t tag, std::vector<Fenra::GameObject*>& gameObjects);
/// The enabled camera of the first "MainCamera"-tagged game object that has one.
Fenra::Component* FindMainCamera();
/// The first component of the class; for script components (class 114), the first whose managed class is
/// scriptClass or derives from it.
Fenra::Component* FindComponentOfType(Fenra::GameObject& gameObject, int32_t classID, void* scriptClass);
bool IsComponentOfManagedClass(Fenra::Component& component, void* managedClass);
/// Sends to every game object that is active now and still active when its turn comes.
void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData data = MessageData());
/// Reset, ResetFromContext and AfterLoad (0).
void ResetObject(Object& object);

// [SECTION] Descriptions

/// "<name> (<type>)", the type being "FenraEngine.<class>" or a script's full class name; "null" for none.
std::string GetObjectDescription(Object* object);
/// "<script> (Script)" for a script component, else the class name.
std::string GetComponentOrScriptName(Fenra::Component& component);

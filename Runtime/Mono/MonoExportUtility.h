#pragma once
// Operations with logic of their own behind the object bindings: equality of managed engine objects (a
// destroyed object equals null), finding every object of a managed type, and finding, adding and creating
// components and game objects from scripts.
//
// A managed class is an engine class when it comes from the engine assembly and does not derive from
// FenraEngine.MonoBehaviour; its native class is the registered class of the same name. Every other class is a
// script class, whose objects are script components.

#include <cstdint>
#include <functional>
#include <vector>

typedef struct _MonoArray MonoArray;
typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoReflectionType MonoReflectionType;
typedef struct _MonoString MonoString;
class MonoScript;
class Object;

namespace Fenra
{
    class GameObject;
}

/// Null stays null, else the runtime class of the type.
MonoClass* ManagedTypeToClass(MonoReflectionType* type);

/// When either side is dead (null, or no longer resolving to a native object), whether both are; otherwise
/// whether the two instance IDs are equal.
bool CompareBaseObjectsNative(MonoObject* lhs, MonoObject* rhs);

enum class FindObjectsMode : int32_t
{
    /// Every loaded object, assets included.
    IncludingAssets = 0,
    /// Scene objects only: no assets; game objects and components only when active.
    SceneObjects = 1,
    /// Also objects hidden from the finds (hide flag 4).
    All = 2,
};

/// The handles of the loaded objects of the type, in ascending instance-ID order, in an array of the type; null
/// (and a logged error) for a null type or one that is no engine-object type.
MonoArray* FindAllObjectsOfType(MonoReflectionType* type, FindObjectsMode mode);

bool IsEngineClass(MonoClass* klass);

/// The wrapper of the game object's first component of the type (for a script type, the first script instance
/// whose class is or derives from it, interfaces included); null when none matches.
MonoObject* ScriptingGetComponentOfType(Fenra::GameObject& gameObject, MonoReflectionType* type);
/// Every component of the game object of the type, in component order: for an engine type those of its class or
/// a derived one, for a script type the script instances that derive from it. The array's element type is the type
/// when typedResult is set, else FenraEngine.Component; null for a null type.
MonoArray* ScriptingGetComponentsOfType(Fenra::GameObject& gameObject, MonoReflectionType* type, bool typedResult);
/// Destroys the object of the instance ID after the delay (none for an ID that resolves to nothing). With no delay,
/// a behaviour is disabled at once, and so is every behaviour of a game object and of its direct children.
void DestroyObjectFromScripting(int32_t instanceID, float delay);
/// A native component class by name, else the first script component whose class derives from the class of the
/// script asset of that class name.
MonoObject* GetComponentByScriptClassName(Fenra::GameObject& gameObject, MonoString* name);
/// Adds a component of the type (a script type gets its script asset made when it has none yet) under the
/// component rules; its wrapper, or null with the refusal logged.
MonoObject* AddComponentFromScriptType(Fenra::GameObject& gameObject, MonoReflectionType* type);
/// The same by class name (engine classes first, then script classes).
MonoObject* AddComponentFromScriptName(Fenra::GameObject& gameObject, MonoString* name);
/// A new active game object with a transform, named (null: "New Game Object").
Fenra::GameObject& CreateGameObjectFromScript(MonoString* name);

/// The script asset for a scriptable-object class; null, with the reason logged, when there is none or it is no
/// usable scriptable object.
MonoScript* FindScriptForScriptableObject(MonoClass* klass);
/// A new script component without game object running the class (awake and enabled); its instance, or null.
MonoObject* CreateScriptableObjectFromType(MonoReflectionType* type);
/// The same for the script class of that name; null, with the reason logged, when there is no script by that name
/// or its class is no scriptable object.
MonoObject* CreateScriptableObjectFromName(MonoString* className);
/// Called by the managed constructor of every scriptable object: an instance the engine did not make (a script's
/// `new`) is warned about and then gets its native script object all the same.
void CheckScriptableObjectConstruction(MonoObject* instance);

/// Whether the object's wrapper is an instance of the class (a subclass, or an implementation of an interface);
/// the asset lookups of resources and bundles ask this of each object and component they meet.
std::function<bool(Object& object)> ManagedClassMatch(MonoClass* klass);
/// A new FenraEngine.Object array holding the objects' wrappers in order.
MonoArray* ObjectsToManagedArray(const std::vector<Object*>& objects);

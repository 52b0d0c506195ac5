// Adding and removing components under the component rules, immediate destruction, creation by name, tag
// searches, messages to every active game object and object descriptions.

#include "Runtime/BaseClasses/GameObjectUtility.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Utilities/BaseAllocator.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

using Fenra::Component;
using Fenra::GameObject;

namespace
{
    // Found in the class table by name at compile time, so the IDs follow the table instead of
    // being repeated here.
    constexpr int32_t kMonoBehaviourClassID = ClassTable::IDOf("MonoBehaviour");
    constexpr int32_t kCameraClassID = ClassTable::IDOf("Camera");
    // "MainCamera" among the built-in tags.
    constexpr uint32_t kMainCameraTag = 5;

    // Log readers and script-side log handlers know these messages by this location, wherever the code lives.
    const char* const kSourcePath = "Runtime/Misc/GameObjectUtility";
    // Fixed numbers instead of __LINE__, so that editing this file does not move the locations
    // that reach the log.
    constexpr int32_t kRequirementFailedLine = 139;
    constexpr int32_t kScriptRequirementFailedLine = 272;
    constexpr int32_t kFirstNamedComponentLine = 333;
    constexpr int32_t kFurtherNamedComponentLine = 341;
    constexpr int32_t kDestroyForbiddenLine = 885;
    constexpr int32_t kScriptDestroyedTwiceLine = 899;
    constexpr int32_t kOwnerDestroyedTwiceLine = 909;
    constexpr int32_t kRemovalRefusedLine = 916;
    constexpr int32_t kRemovalFailedLine = 954;
    constexpr int32_t kGameObjectDestroyedTwiceLine = 969;

    // Shared by three reports; only the line number passed with it tells which check was hit.
    const char* const kDestroyedTwice =
        "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or OnDestroy.";

    // Every function pointer in here is tested for null before it is called. Without the script
    // side the code carries on as if no component had a script.
    ScriptComponentHooks s_ScriptHooks;

    // Instance ID 0 means that the message belongs to no particular object.
    void LogError(int32_t line, const std::string& message, int32_t instanceID = 0)
    {
        FENRA_LOG_AT(LogMode::Error, kSourcePath, line, message, instanceID);
    }

    // Callers that do not care about the reason pass null, so every failure text goes through
    // here.
    void SetError(std::string* error, const std::string& message)
    {
        if (error != nullptr)
            *error = message;
    }

    // A class ID without a record counts as abstract too, because nothing can be created from it.
    bool IsAbstractClass(int32_t classID)
    {
        const RTTI* record = Object::ClassIDToRTTI(classID);
        return record == nullptr || record->isAbstract;
    }

    const char* ClassName(int32_t classID)
    {
        return Object::ClassIDToString(classID).c_str();
    }

    // By the class IDs the entries carry, so components that cannot be loaded still count.
    bool HoldsComponentOfClass(GameObject& gameObject, int32_t classID)
    {
        // Asks whether the entry derives from the class, not the reverse. A box collider entry
        // (65) therefore answers for its base class 56, but an entry of class 56 would not answer
        // for 65.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), classID))
                return true;
        }
        return false;
    }

    bool EqualsIgnoringCase(const std::string& a, const char* b)
    {
        // Equal lengths also keep the index into b within bounds in the loop below.
        if (a.size() != std::strlen(b))
            return false;
        for (size_t i = 0; i < a.size(); ++i)
        {
            // The casts matter: tolower is undefined for negative values, which a plain char above
            // 127 can be.
            if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
                return false;
        }
        return true;
    }

    // The script must not be null. The asset's name is filled in first, so there is a name even
    // without a hook, and the hook may overwrite it.
    ScriptDescription DescribeScript(Object* script)
    {
        ScriptDescription description;
        description.name = script->GetName();
        if (s_ScriptHooks.describeScript != nullptr)
            s_ScriptHooks.describeScript(script, description);
        return description;
    }

    // The script behind a component, or null for native components and while no hook is set.
    // Callers use null as the test for "not a script component".
    Object* GetScriptOf(Component& component)
    {
        if (component.GetDynamicClassID() != kMonoBehaviourClassID || s_ScriptHooks.getScript == nullptr)
            return nullptr;
        return s_ScriptHooks.getScript(&component);
    }

    // Accepts a null script and then returns an empty list, so callers can loop over the result
    // without a check.
    std::vector<ScriptRequiredType> GetRequiredTypes(Object* script)
    {
        std::vector<ScriptRequiredType> types;
        if (script != nullptr && s_ScriptHooks.getRequiredTypes != nullptr)
            s_ScriptHooks.getRequiredTypes(script, types);
        return types;
    }

    // Unlike HoldsComponentOfClass this needs the loaded object, as a stored class ID says nothing
    // about the managed class. Entries that cannot be loaded do not count.
    bool HoldsComponentOfManagedClass(GameObject& gameObject, void* managedClass)
    {
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            if (component != nullptr && IsComponentOfManagedClass(*component, managedClass))
                return true;
        }
        return false;
    }

    // Why a script cannot run as a component; empty when it can.
    std::string ScriptRefusal(const ScriptDescription& script)
    {
        const char* name = script.name.c_str();
        // Tested ahead of the general branch below, which would also catch this status and give a
        // less exact reason.
        if (script.status == ScriptClassStatus::kClassNameMismatch)
            return FormatString("Can't add script behaviour %s. The scripts file name does not match the name of the "
                                "class defined in the script!",
                                name);
        // The first matching reason wins: an editor script is reported as such even when its class
        // is not initialized either. What is left over gets the message about deriving from
        // MonoBehaviour.
        if (script.status != ScriptClassStatus::kOK)
        {
            if (script.isEditorScript)
                return FormatString("Can't add script behaviour %s because it is an editor script. To attach a "
                                    "script it needs to be outside the 'Editor' folder.",
                                    name);
            if (script.status == ScriptClassStatus::kNotInitialized)
                return FormatString("Script %s has not finished compilation yet. Please wait until compilation of "
                                    "the script has finished and try again.",
                                    name);
            if (script.status == ScriptClassStatus::kAbstractOrInterface)
                return script.isInterface
                           ? FormatString("Can't add script behaviour %s. The script can't be an interface!", name)
                           : FormatString("Can't add script behaviour %s. The script class can't be abstract!", name);
            return FormatString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
        }
        // The status may be fine while there is still no class to instantiate, or only a generic
        // one; both have to be refused before anything is created.
        if (!script.hasClass)
            return FormatString("Can't add script behaviour '%s'. The script needs to derive from MonoBehaviour!",
                                name);
        if (script.isGeneric)
            return FormatString("Can't add script behaviour '%s'. Generic MonoBehaviours are not supported.", name);
        // The empty string is the accepting answer that AddComponent tests for.
        return std::string();
    }

    // The components a script's class asks for. A failure is logged and the script is added all the same.
    void AddScriptRequirements(GameObject& gameObject, Object* script)
    {
        for (const ScriptRequiredType& type : GetRequiredTypes(script))
        {
            // Asked anew for each type, because adding an earlier one may have brought this one
            // along as its own requirement.
            if (HoldsComponentOfManagedClass(gameObject, type.managedClass))
                continue;
            std::string message;
            bool tried = false;
            bool added = false;
            // Only types of the engine namespace are looked up natively: "FenraEngine" with
            // "Rigidbody" gives 54. A class of the same name in another namespace gets -1 and goes
            // to the script lookup instead.
            const int32_t nativeID =
                EqualsIgnoringCase(type.namespaceName, "FenraEngine") ? Object::StringToClassID(type.className) : -1;
            if (Object::IsDerivedFromClassID(nativeID, Component::kClassID))
            {
                tried = true;
                added = AddComponent(gameObject, nativeID, nullptr, &message) != nullptr;
            }
            else if (s_ScriptHooks.findScriptByClassName != nullptr)
            {
                if (Object* required = s_ScriptHooks.findScriptByClassName(type.className))
                {
                    // Set only once a script was found. A type that neither lookup knows is passed
                    // over without a message.
                    tried = true;
                    added = AddComponent(gameObject, kMonoBehaviourClassID, required, &message) != nullptr;
                }
            }
            // An empty message after a failed attempt means that AddComponent has already logged
            // the reason deeper down.
            if (tried && !added && !message.empty())
                LogError(kScriptRequirementFailedLine, message, gameObject.GetInstanceID());
        }
    }

    // Joins the names for a message, so classes A and B become 'A' or 'B', quotes included.
    std::string ConcreteClassList(int32_t abstractClassID)
    {
        std::vector<int32_t> concrete;
        Object::FindAllDerivedClasses(abstractClassID, concrete, true);
        std::string list;
        for (int32_t classID : concrete)
        {
            if (!list.empty())
                list += " or ";
            list += "'" + Object::ClassIDToString(classID) + "'";
        }
        return list;
    }

    // Tells the whole tree, parent before children, without deleting anything. The callbacks thus
    // run while every object of the hierarchy still exists; DeleteHierarchy comes only afterwards.
    void PrepareHierarchyForDestruction(GameObject& gameObject)
    {
        gameObject.PrepareForDestruction();
        // The children hang on the transform, so an object without one is the end of its branch.
        Transform* transform = gameObject.GetComponent<Transform>();
        if (transform == nullptr)
            return;
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
        {
            Transform* child = transform->GetChild(i);
            GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
            if (childObject != nullptr)
                PrepareHierarchyForDestruction(*childObject);
        }
    }

    // Deletes from the leaves up: children first, then the object's own components, then the
    // object. PrepareHierarchyForDestruction must have run before, since no callbacks are called
    // from here.
    void DeleteHierarchy(GameObject& gameObject)
    {
        if (Transform* transform = gameObject.GetComponent<Transform>())
        {
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
            {
                Transform* child = transform->GetChild(i);
                GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
                if (childObject != nullptr)
                    DeleteHierarchy(*childObject);
            }
        }
        // The list keeps pointing at deleted components until the game object goes: collect them first.
        std::vector<Component*> components;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (Component* component = gameObject.GetComponentAtIndex(i))
                components.push_back(component);
        }
        // Goes straight to DestroyObjectImmediate. DestroyComponent would refuse, because the game
        // object is already marked as being destroyed.
        for (Component* component : components)
            DestroyObjectImmediate(component);
        DestroyObjectImmediate(&gameObject);
    }

    // Takes a pointer that may be dangling and only compares it. The ID must have been read while
    // the object was alive; if it now leads to nothing or to another address, the object is gone.
    bool StillExists(const Object* object, int32_t instanceID)
    {
        return InstanceIDToObject(instanceID) == object;
    }

    // Refusals come first, then Deactivate, OnBeforeDestroy, removal from the list and deletion,
    // in that order. False means refused or already gone during a callback, so a caller must not
    // touch the component after either result without looking it up again.
    bool DestroyComponent(Component& component, bool skipRequirementCheck)
    {
        // Only script components have this hook asked about them. It catches a script that
        // destroys itself again from within its own destruction callback.
        if (GetScriptOf(component) != nullptr && s_ScriptHooks.isBeingDestroyed != nullptr &&
            s_ScriptHooks.isBeingDestroyed(&component))
        {
            LogError(kScriptDestroyedTwiceLine, kDestroyedTwice);
            return false;
        }
        GameObject* gameObject = component.GetGameObject();
        // A component without a game object has no list to leave and nobody depending on it, so
        // the requirement check is skipped. CanRemoveComponent would refuse it.
        if (gameObject == nullptr)
        {
            component.OnBeforeDestroy();
            DestroyObjectImmediate(&component);
            return true;
        }
        // The owner's destruction deletes its components anyway, so a request for one of them in
        // the meantime is turned down.
        if (gameObject->IsDestroying())
        {
            LogError(kOwnerDestroyedTwiceLine, kDestroyedTwice);
            return false;
        }
        if (!skipRequirementCheck)
        {
            std::string refusal;
            if (!CanRemoveComponent(component, &refusal))
            {
                // CanRemoveComponent refuses without a text when the component is missing from its
                // owner's list; then there is nothing to log.
                if (!refusal.empty())
                    LogError(kRemovalRefusedLine, refusal, component.GetInstanceID());
                return false;
            }
        }

        // The component's own callbacks may destroy it; after each, it must still be there.
        const int32_t instanceID = component.GetInstanceID();
        // An inactive game object has no active components to switch off. The ID was read just
        // above because the component may be gone after this call.
        if (gameObject->IsActive())
        {
            component.Deactivate(DeactivateMode::RemovingComponent);
            // The callback has already destroyed it. Going on would use freed memory and delete it
            // a second time.
            if (!StillExists(&component, instanceID))
                return false;
        }
        component.OnBeforeDestroy();
        if (!StillExists(&component, instanceID))
            return false;

        // Looked up only now, as the callbacks may have added or removed entries and shifted the
        // positions.
        const int index = gameObject->GetComponentIndex(&component);
        if (index == -1)
            LogError(kRemovalFailedLine, "Component Removing internal failure");
        else
            gameObject->RemoveComponentAtIndex(index);
        // Comes after the entry has been removed, so the list holds no pointer to the deleted
        // component. It is reached even when no entry was found.
        DestroyObjectImmediate(&component);
        return true;
    }
} // namespace

// [SECTION] Script hooks

void SetScriptComponentHooks(const ScriptComponentHooks& hooks)
{
    // Replaces the whole set, so a hook left null in the new one is switched off even if it was
    // set before.
    s_ScriptHooks = hooks;
}

const ScriptComponentHooks& GetScriptComponentHooks()
{
    // A reference to the live set, not a snapshot: a caller who wants to restore the hooks later
    // must copy them first.
    return s_ScriptHooks;
}

// [SECTION] Adding

Component* AddComponent(GameObject& gameObject, int32_t classID, Object* script, std::string* error)
{
    // Null is returned on failure, and error says why. An error left unset together with null
    // means that a failed requirement has already been logged, which callers check with empty().
    if (!Object::IsDerivedFromClassID(classID, Component::kClassID))
    {
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", ClassName(classID)));
        return nullptr;
    }
    // Entries of derived classes count as well, so the class need not match exactly for a second
    // one to be refused.
    if (HoldsComponentOfClass(gameObject, classID) && !AllowsMultipleInstances(classID))
    {
        SetError(error, FormatString("Can't add component '%s' to %s because such a component is already added to the "
                                     "game object!",
                                     ClassName(classID), gameObject.GetName()));
        return nullptr;
    }

    for (int32_t requiredID : GetRequiredComponentClasses(classID))
    {
        // Checked at each turn, since an earlier requirement may have added this one through the
        // recursion below.
        if (HoldsComponentOfClass(gameObject, requiredID))
            continue;
        std::string message;
        bool met = false;
        // The recursion applies the same rules to the required class, including its own
        // requirements. An abstract requirement cannot be picked automatically, so the message
        // lists the concrete classes for the user to choose from.
        if (!IsAbstractClass(requiredID))
            met = AddComponent(gameObject, requiredID, nullptr, &message) != nullptr;
        else
            message = FormatString("Adding component failed. Add required component of type %s to the game object "
                                   "'%s' first.",
                                   ConcreteClassList(requiredID).c_str(), gameObject.GetName());
        if (!met)
        {
            // A nested requirement failure was logged where it happened.
            if (!message.empty())
                LogError(kRequirementFailedLine, message, gameObject.GetInstanceID());
            // The caller's error stays untouched because the reason is already in the log; setting
            // it would report the same failure twice. Requirements added in earlier turns stay on
            // the game object.
            return nullptr;
        }
    }

    if (classID == kMonoBehaviourClassID)
    {
        if (script == nullptr)
        {
            SetError(error, "Can't add script behaviour because the script couldn't be found.");
            return nullptr;
        }
        // Decided before the script's own requirements are added, so a refused script does not
        // leave those behind.
        const std::string refusal = ScriptRefusal(DescribeScript(script));
        if (!refusal.empty())
        {
            SetError(error, refusal);
            return nullptr;
        }
        // Comes before the script component itself is created, so its first callbacks already find
        // the required components in place.
        AddScriptRequirements(gameObject, script);
    }

    if (IsAbstractClass(classID))
    {
        SetError(error, FormatString("Cannot add component of type '%s' because it is abstract. Add component of type "
                                     "that is derived from '%s' instead.",
                                     ClassName(classID), ClassName(classID)));
        return nullptr;
    }
    return ProduceComponent(gameObject, classID, script, error);
}

Component* ProduceComponent(GameObject& gameObject, int32_t classID, Object* script, std::string* error)
{
    // Tested again although AddComponent has done so, because this function can be called directly
    // and the cast below is valid only for components.
    Object* created = Object::IsDerivedFromClassID(classID, Component::kClassID)
                          ? Object::CreateByClassID(classID, 0, &GetDefaultAllocator(), ObjectCreationMode::Normal)
                          : nullptr;
    if (created == nullptr)
    {
        SetError(error,
                 FormatString("Can't add component because the component '%s' can't be produced.", ClassName(classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(created);
    // Brings the fields to their defaults before the component is linked; the second Reset below
    // runs when it has its game object and script.
    component->Reset();
    gameObject.AddComponentInternal(component);
    // Needs the link to the game object made just above, and must come before the second Reset so
    // that resetting can take the script into account.
    if (classID == kMonoBehaviourClassID && s_ScriptHooks.setScript != nullptr)
        s_ScriptHooks.setScript(component, script);
    component->Reset();
    component->ResetFromContext();
    // Last, so that it sees the component linked, with its script and its reset values.
    component->AfterLoad(AfterLoadMode::CreatedOrCopied);
    return component;
}

Component* AddComponentByName(GameObject& gameObject, const char* name, std::string* error)
{
    static constexpr const char kEnginePrefix[] = "FenraEngine.";
    // A null name is treated as an empty one, as std::string cannot be built from null.
    std::string className = name != nullptr ? name : "";
    // "FenraEngine.Rigidbody" becomes "Rigidbody". The array size is 13 with the closing zero,
    // hence the minus one to erase 12 characters.
    if (className.starts_with(kEnginePrefix))
        className.erase(0, sizeof(kEnginePrefix) - 1);

    const int32_t classID = Object::StringToClassID(className);
    // Native components go first, so a script of the same name cannot take their place.
    if (Object::IsDerivedFromClassID(classID, Component::kClassID))
        return AddComponent(gameObject, classID, nullptr, error);
    // Also reached when the name belongs to an engine class that is no component, so a script may
    // share its name with one.
    if (s_ScriptHooks.findScriptByClassName != nullptr)
    {
        if (Object* script = s_ScriptHooks.findScriptByClassName(className))
            return AddComponent(gameObject, kMonoBehaviourClassID, script, error);
    }
    // A negative ID means the name is unknown to the class table; otherwise the class exists but
    // cannot be added.
    if (classID < 0)
        SetError(error, FormatString("Can't add component because class '%s' doesn't exist!", className.c_str()));
    else
        SetError(error,
                 FormatString("Can't add component because '%s' is not derived from Component.", className.c_str()));
    return nullptr;
}

void AddComponentsByNames(GameObject& gameObject, std::initializer_list<const char*> names)
{
    int32_t line = kFirstNamedComponentLine;
    for (const char* name : names)
    {
        std::string error;
        // One failure does not stop the rest. An empty error has already been logged further down.
        if (AddComponentByName(gameObject, name, &error) == nullptr && !error.empty())
            LogError(line, error);
        line = kFurtherNamedComponentLine;
    }
}

GameObject& CreateGameObjectWithHideFlags(const std::string& name, HideFlags flags,
                                          std::initializer_list<const char*> componentNames)
{
    GameObject& gameObject = *static_cast<GameObject*>(
        Object::CreateByClassID(GameObject::kClassID, 0, &GetDefaultAllocator(), ObjectCreationMode::Normal));
    // Set before any component is added, since each component takes over the flags its game object
    // has at that moment.
    gameObject.SetHideFlags(flags);
    gameObject.Reset();
    gameObject.SetName(name.c_str());
    gameObject.AfterLoad(AfterLoadMode::CreatedOrCopied);
    // Activated before the components arrive, so they are added to an active object one by one.
    gameObject.Activate();
    AddComponentsByNames(gameObject, componentNames);
    return gameObject;
}

GameObject& CreateGameObject(const std::string& name, std::initializer_list<const char*> componentNames)
{
    return CreateGameObjectWithHideFlags(name, 0, componentNames);
}

// [SECTION] Removing and destroying

bool CanRemoveComponent(Component& component, std::string* error)
{
    GameObject* gameObject = component.GetGameObject();
    // The one refusal without a text. Callers have to test the message for being empty before they
    // log it.
    if (gameObject == nullptr || gameObject->GetComponentIndex(&component) < 0)
        return false;
    const int32_t removedClassID = component.GetDynamicClassID();
    if (removedClassID == Transform::kClassID)
    {
        SetError(error, "Can't destroy Transform component. If you want to destroy the game object please call "
                        "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
        return false;
    }

    // Null for a native component. The comparison below then holds for every other component of
    // that native class.
    const Object* removedScript = GetScriptOf(component);
    std::string dependants;
    auto addDependant = [&](const std::string& name)
    {
        if (!dependants.empty())
            dependants += ", ";
        dependants += name;
    };
    // Counts the component itself too, so 1 means it is the last of its kind and 2 means that
    // another one remains.
    int sameClassCount = 0;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component* other = gameObject->GetComponentAtIndex(i);
        if (other == nullptr)
            continue;
        const int32_t otherClassID = other->GetDynamicClassID();
        const std::vector<int32_t>& required = GetRequiredComponentClasses(otherClassID);
        // By exact class ID, not by derivation: a requirement that names a base class is not
        // matched by a component of a derived one.
        if (std::find(required.begin(), required.end(), removedClassID) != required.end())
            addDependant(Object::ClassIDToString(otherClassID));
        if (Object* script = GetScriptOf(*other))
        {
            for (const ScriptRequiredType& type : GetRequiredTypes(script))
            {
                // Script requirements name managed classes, so the component being removed is
                // asked directly. The dependant is listed by its class name.
                if (IsComponentOfManagedClass(component, type.managedClass))
                    addDependant(DescribeScript(script).className + " (Script)");
            }
        }
        // The script must match as well: two script components with different scripts share a
        // class ID but cannot stand in for each other.
        if (otherClassID == removedClassID && GetScriptOf(*other) == removedScript)
            ++sameClassCount;
    }

    // With two of a kind the dependants keep the other one, so the removal is allowed however many
    // were listed.
    if (dependants.empty() || sameClassCount > 1)
    {
        // A successful answer leaves no stale text from an earlier call in the caller's string.
        if (error != nullptr)
            error->clear();
        return true;
    }
    SetError(error, FormatString("Can't remove %s because %s depends on it",
                                 GetComponentOrScriptName(component).c_str(), dependants.c_str()));
    return false;
}

bool DestroyObjectOrComponent(Object* object, bool skipRequirementCheck)
{
    // Tested before the null check, so a forbidden call is reported even when there is no object,
    // then with instance ID 0.
    if (Object::IsDestroyForbidden())
    {
        LogError(kDestroyForbiddenLine,
                 "Destroying object immediately is not permitted during physics trigger and contact callbacks. You "
                 "must use Destroy instead.",
                 object != nullptr ? object->GetInstanceID() : 0);
        return false;
    }
    if (object == nullptr)
        return false;
    if (Object::IsKindOf(object, Component::kClassID))
        return DestroyComponent(*static_cast<Component*>(object), skipRequirementCheck);
    if (Object::IsKindOf(object, GameObject::kClassID))
    {
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Stops a second pass through the hierarchy when a callback destroys the game object that
        // is already on its way out.
        if (gameObject.IsDestroying())
        {
            LogError(kGameObjectDestroyedTwiceLine, kDestroyedTwice);
            return false;
        }
        DestroyGameObjectHierarchy(gameObject);
        return true;
    }
    // Neither a component nor a game object, so there are no lists, owners or children to look
    // after.
    DestroyObjectImmediate(object);
    return true;
}

void DestroyGameObjectHierarchy(GameObject& gameObject)
{
    // The callbacks run while the object still hangs in its hierarchy. Only then is it taken from
    // its parent, so that the parent does not keep a deleted child, and only after that is
    // anything deleted.
    PrepareHierarchyForDestruction(gameObject);
    if (Transform* transform = gameObject.GetComponent<Transform>())
        transform->RemoveFromParent();
    DeleteHierarchy(gameObject);
}

// Leaves children alone and calls neither PrepareForDestruction nor OnBeforeDestroy; a caller who
// needs those must use DestroyGameObjectHierarchy.
void DeleteGameObjectAndComponents(GameObject& gameObject)
{
    Object::LockInstanceIDMap();
    // Collected before the first deletion, so the list is not read while its components disappear.
    std::vector<Component*> components;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (Component* component = gameObject.GetComponentAtIndex(i))
            components.push_back(component);
    }
    for (Component* component : components)
        Object::DeleteWithAllocator(component);
    Object::DeleteWithAllocator(&gameObject);
    // Must follow the last deletion: the instance-ID map stays locked for the whole group, so it
    // is taken once instead of being released between objects.
    Object::UnlockInstanceIDMap();
}

// [SECTION] Finding and messaging

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    // Searches active objects only and returns the first in list order. Objects with tag 0 stand
    // in the untagged list, so asking for 0 finds nothing here.
    for (GameObject* gameObject : GetActiveTaggedGameObjects())
    {
        if (gameObject->GetTag() == tag)
            return gameObject;
    }
    return nullptr;
}

// Appends to the vector without clearing it, so results for several tags can be gathered in one.
void FindGameObjectsWithTag(uint32_t tag, std::vector<GameObject*>& gameObjects)
{
    for (GameObject* gameObject : GetActiveTaggedGameObjects())
    {
        if (gameObject->GetTag() == tag)
            gameObjects.push_back(gameObject);
    }
}

Component* FindMainCamera()
{
    for (GameObject* gameObject : GetActiveTaggedGameObjects())
    {
        if (gameObject->GetTag() != kMainCameraTag)
            continue;
        // Looks at the first camera of each object only. If that one is disabled, the search goes
        // on with the next tagged object.
        auto* camera = static_cast<Behaviour*>(gameObject->FindComponentByClassID(kCameraClassID));
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

Component* FindComponentOfType(GameObject& gameObject, int32_t classID, void* scriptClass)
{
    // For native classes the ID is enough and scriptClass is ignored. All scripts share the one
    // MonoBehaviour ID, so there the managed class has to decide.
    if (classID != kMonoBehaviourClassID)
        return gameObject.FindComponentByClassID(classID);
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        // The stored ID is compared first, which saves loading components that cannot be scripts.
        if (gameObject.GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && IsComponentOfManagedClass(*component, scriptClass))
            return component;
    }
    return nullptr;
}

// A null class or a missing hook matches nothing, so a failed class lookup never passes for a
// match.
bool IsComponentOfManagedClass(Component& component, void* managedClass)
{
    return managedClass != nullptr && s_ScriptHooks.isComponentOfManagedClass != nullptr &&
           s_ScriptHooks.isComponentOfManagedClass(&component, managedClass);
}

void SendMessageToEveryActiveGameObject(const MessageIdentifier& message, MessageData data)
{
    // By instance ID, looked up again at each turn: receivers may destroy or deactivate the others.
    std::set<int32_t> receivers;
    // Both lists together hold the active objects. The set is complete before the first message
    // goes out, so objects activated by a receiver do not get this one, and delivery runs in
    // ascending order of instance ID.
    for (GameObjectList* list : {&GetActiveTaggedGameObjects(), &GetActiveUntaggedGameObjects()})
    {
        for (GameObject* gameObject : *list)
            receivers.insert(gameObject->GetInstanceID());
    }
    for (int32_t instanceID : receivers)
    {
        Object* object = InstanceIDToObject(instanceID);
        // An earlier receiver may have destroyed this one, so the ID has to be checked again
        // before the cast.
        if (!Object::IsKindOf(object, GameObject::kClassID))
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Still alive but possibly deactivated by an earlier receiver, in which case it no longer
        // hears the message.
        if (gameObject.IsActive())
            gameObject.SendMessage(message, data);
    }
}

// The same closing steps as for a new component, but AfterLoad gets the Default mode because the
// object already existed.
void ResetObject(Object& object)
{
    object.Reset();
    object.ResetFromContext();
    object.AfterLoad(AfterLoadMode::Default);
}

// [SECTION] Descriptions

std::string GetObjectDescription(Object* object)
{
    if (object == nullptr)
        return "null";
    // A wind zone on a game object named Thing gives "Thing (FenraEngine.WindZone)", as a
    // component answers with its owner's name.
    std::string type = "FenraEngine." + object->GetClassName();
    if (Object::IsKindOf(object, Component::kClassID))
    {
        // The full class name replaces the whole type text, engine prefix included, since a
        // script's class has a namespace of its own.
        if (Object* script = GetScriptOf(*static_cast<Component*>(object)))
            type = DescribeScript(script).fullClassName;
    }
    return FormatString("%s (%s)", object->GetName(), type.c_str());
}

std::string GetComponentOrScriptName(Component& component)
{
    // Takes the name from the script's description, not from the component, whose GetName would
    // answer with the game object's name.
    if (Object* script = GetScriptOf(component))
        return DescribeScript(script).name + " (Script)";
    return component.GetClassName();
}

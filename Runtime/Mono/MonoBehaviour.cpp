/*
 * Connects a native behaviour to one managed script instance and runs the script's methods on it
 * through Mono. Setting a script builds the instance and borrows the script's method tables;
 * joining the update lists then registers the behaviour just for the callbacks its class has.
 * Calls from the managers, the GUI and the message system come back here, and Start is run ahead
 * of the first update, render or GUI call. Script code can destroy the behaviour during a call, so
 * methods keep the instance pointer in a local and ask IsAlive before they touch members again.
 * Enumerators returned by scripts become coroutines owned by the behaviour.
 */
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptNetworkRPC.h"
#include "Runtime/Mono/ScriptNetworkState.h"

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/NotificationManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GUI/GUIManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/ManagedIDList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Mono/ScriptComponentHooks.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

FENRA_IMPLEMENT_CLASS_WITH_CALLBACKS(MonoBehaviour, &MonoBehaviour::InitializeScriptComponents,
                                     &MonoBehaviour::CleanupScriptComponents)

namespace
{
    // The three passes that run Start and Awake when their delayed calls come: fixed step, frame, frame start.
    constexpr int32_t kLifecycleCallMode =
        DelayedCallMode::kFixedStep | DelayedCallMode::kFrame | DelayedCallMode::kFrameStart;
    // Invoked calls run in the fixed-step and in the frame passes.
    constexpr int32_t kInvokeCallMode = DelayedCallMode::kFixedStep | DelayedCallMode::kFrame;
    // Sorts ahead of everything else due in the same pass.
    constexpr float kAwakeDelay = -1000.0f;
    // Lies between the Awake delay and zero: with both calls pending, Awake at -1000 is due before
    // Start at -10, and both are due before a call with no delay.
    constexpr float kStartDelay = -10.0f;
    constexpr float kSmallestRepeatRate = 0.00001f;

    MonoBehaviour::GUIEventFunctions s_GUIEventFunctions;
    // While this is null, HandleMessage drops a collision message whose method wants the collision
    // as a parameter.
    MonoBehaviour::CollisionToManaged s_CollisionToManaged = nullptr;

    // Null while there is no MonoManager, so callers test the result before they use a class from
    // it.
    const CommonMonoClasses* Common()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    }

    uint32_t ParameterCount(MonoMethod* method)
    {
        return mono_signature_get_param_count(mono_method_signature(method));
    }

    // A null iterator makes Mono start at the front of the parameter list, so a single step gives
    // the first one. Callers check ParameterCount first.
    MonoType* FirstParameter(MonoMethod* method)
    {
        void* iterator = nullptr;
        return mono_signature_get_params(mono_method_signature(method), &iterator);
    }

    // Compares the declared return type with IEnumerator exactly. A method declared to return
    // object, or a class that implements IEnumerator, does not count, even if the value it returns
    // could be enumerated.
    bool ReturnsEnumerator(MonoMethod* method)
    {
        const CommonMonoClasses* common = Common();
        MonoType* type = method != nullptr ? mono_signature_get_return_type(mono_method_signature(method)) : nullptr;
        return type != nullptr && common != nullptr && common->iEnumerator != nullptr &&
               mono_class_from_mono_type(type) == common->iEnumerator;
    }

    // Takes the instance ID from the managed object, because the call that threw may already have
    // destroyed the native one.
    void LogCallException(MonoObject* exception, MonoObject* instance)
    {
        LogManagedException(exception, MonoLayouts::GetInstanceIDOfManagedObject(instance), "");
    }

    // The address of this function also identifies the pending Start: RemoveFromUpdateLists
    // cancels by it, so scheduling and cancelling must name the same callback.
    void CallStartCallback(Object* object, void*)
    {
        static_cast<MonoBehaviour*>(object)->CallStart();
    }

    void CallAwakeCallback(Object* object, void*)
    {
        static_cast<MonoBehaviour*>(object)->CallAwake();
    }

    // Compares text, not pointers, since each pending invoked call carries its own duplicate of
    // the name.
    bool NamesEqual(void* callName, void* name)
    {
        return std::strcmp(static_cast<const char*>(callName), static_cast<const char*>(name)) == 0;
    }

    // Counterpart of the strdup in InvokeDelayed, hence free and not delete.
    void FreeName(void* name)
    {
        std::free(name);
    }

    // Float and double values out of the int range (and not-a-number) have no truncated int; they saturate.
    int32_t TruncateToInt(double value)
    {
        if (std::isnan(value))
            return 0;
        // Both limits are exact as doubles, and a cast from outside them would be undefined
        // behaviour. So 3000000000.0 gives 2147483647, -2.7 gives -2 and not-a-number gives 0.
        if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(value);
    }

    // Other number types, such as long or byte, are left out, so ConvertNumber leaves their
    // arguments as they are.
    bool IsNumberTypeCode(int type)
    {
        return type == MONO_TYPE_I4 || type == MONO_TYPE_R4 || type == MONO_TYPE_R8;
    }

    // An int, float or double argument for a parameter of another of these three: a new box of the parameter's
    // type holding the converted value. Null when no conversion applies.
    MonoObject* ConvertNumber(MonoType* parameter, MonoObject* argument)
    {
        const int parameterType = mono_type_get_type(parameter);
        const int argumentType = mono_type_get_type(mono_class_get_type(mono_object_get_class(argument)));
        if (!IsNumberTypeCode(parameterType) || !IsNumberTypeCode(argumentType) || parameterType == argumentType)
            return nullptr;

        // The value passes through a double, which holds any int32 or float exactly, so precision
        // can be lost only in the last step to the parameter's type. For example, a float 2.5 sent
        // to an int parameter arrives as 2, and an int 3 sent to a float parameter as 3.0.
        const void* raw = mono_object_unbox(argument);
        double value = 0.0;
        if (argumentType == MONO_TYPE_I4)
            value = *static_cast<const int32_t*>(raw);
        else if (argumentType == MONO_TYPE_R4)
            value = *static_cast<const float*>(raw);
        else
            value = *static_cast<const double*>(raw);

        MonoDomain* domain = mono_domain_get();
        if (parameterType == MONO_TYPE_I4)
        {
            int32_t converted = TruncateToInt(value);
            return mono_value_box(domain, mono_get_int32_class(), &converted);
        }
        if (parameterType == MONO_TYPE_R4)
        {
            float converted = static_cast<float>(value);
            return mono_value_box(domain, mono_get_single_class(), &converted);
        }
        return mono_value_box(domain, mono_get_double_class(), &value);
    }

    // The position in the message table is the message ID. Adding kFixedMethodCount to it gives
    // the slot in a script's method table. -1 means that no message has this name.
    int32_t MessageIndexByName(const char* name)
    {
        const std::vector<ScriptMessageInfo>& messages = NativeClassTables::GetMessages();
        for (size_t i = 0; i < messages.size(); ++i)
        {
            if (messages[i].name == name)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
} // namespace

// Each list node carries this behaviour as its data, which is how a walk over an intrusive list
// gets from the node back to the behaviour.
MonoBehaviour::MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode)
    : Behaviour(allocator, mode), m_GUINode(this), m_RenderObjectNode(this), m_UpdateNode(this),
      m_FixedUpdateNode(this), m_LateUpdateNode(this)
{
}

MonoBehaviour::~MonoBehaviour()
{
    Object::LockInstanceIDMap();
    ClearScriptInstance();
    StopAllCoroutines();
    Object::UnlockInstanceIDMap();
    // The ID list is a member and its memory goes with this object, so a wrapper that script code
    // still holds must lose the address now.
    ReleaseManagedIDList(m_GUIIDList);
    // Records still running a step let go of this behaviour; the nodes unlink themselves.
    while (!m_Coroutines.empty())
        m_Coroutines.front().GetData()->DetachFromOwner();
}

void MonoBehaviour::InitializeScriptComponents()
{
    MessageHandler::SetScriptHandler(kClassID, &MonoBehaviour::HandleMessage, &MonoBehaviour::WillHandleMessage);
    InstallScriptComponentHooks();
    InstallScriptNetworkState();
    InstallScriptNetworkRPC();
}

void MonoBehaviour::CleanupScriptComponents()
{
    UninstallScriptNetworkRPC();
    UninstallScriptComponentHooks();
}

void MonoBehaviour::SetGUIEventFunctions(const GUIEventFunctions& functions)
{
    s_GUIEventFunctions = functions;
}

const MonoBehaviour::GUIEventFunctions& MonoBehaviour::GetGUIEventFunctions()
{
    return s_GUIEventFunctions;
}

void MonoBehaviour::SetCollisionToManaged(CollisionToManaged convert)
{
    s_CollisionToManaged = convert;
}

// A local static is built on first use, so the registry is ready whichever translation unit asks
// for it first.
MonoBehaviourList& GetGUIScripts()
{
    static MonoBehaviourList s_List;
    return s_List;
}

MonoBehaviourList& GetRenderObjectScripts()
{
    static MonoBehaviourList s_List;
    return s_List;
}

// [SECTION] Script and instance

MonoObject* MonoBehaviour::GetInstance() const
{
    return reinterpret_cast<MonoObject*>(GetCachedScriptingObject());
}

// Reads the managed object alone and needs no native one. That is why callers can ask it about a
// saved instance pointer after a script call that may have deleted the behaviour itself.
bool MonoBehaviour::IsAlive(MonoObject* instance)
{
    return instance != nullptr && reinterpret_cast<ScriptingObjectLayout*>(instance)->cachedPtr != nullptr;
}

MonoScript* MonoBehaviour::GetScript() const
{
    return m_Script.Get();
}

// Takes a ScriptMethodIndex value, or kFixedMethodCount plus a message ID. The answer is null
// without an instance, for an index out of range and for a callback the class lacks; InvokeMethod
// ignores null, so the result can be handed straight to it.
MonoMethod* MonoBehaviour::GetMethod(int32_t index) const
{
    if (m_Methods == nullptr || GetInstance() == nullptr || index < 0 ||
        static_cast<size_t>(index) >= m_Methods->size())
        return nullptr;
    return (*m_Methods)[static_cast<size_t>(index)];
}

// Looks in the name map borrowed from the script and, like GetMethod, finds nothing once the
// instance is gone.
MonoMethod* MonoBehaviour::FindMethod(const char* name) const
{
    if (m_MethodMap == nullptr || GetInstance() == nullptr || name == nullptr)
        return nullptr;
    auto found = m_MethodMap->find(name);
    return found != m_MethodMap->end() ? found->second : nullptr;
}

std::string MonoBehaviour::GetScriptClassName() const
{
    MonoScript* script = GetScript();
    return script != nullptr ? script->GetScriptClassName() : std::string();
}

std::string MonoBehaviour::GetScriptFullClassName() const
{
    MonoScript* script = GetScript();
    return script != nullptr ? script->GetScriptFullClassName() : std::string();
}

// An attached behaviour goes by the name of its game object; m_Name serves only one without a game
// object. SetName makes the same choice, so a name set in one state is not seen in the other.
const char* MonoBehaviour::GetName() const
{
    if (Fenra::GameObject* gameObject = GetGameObject())
        return gameObject->GetName();
    return m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (Fenra::GameObject* gameObject = GetGameObject())
        gameObject->SetName(name);
    else
        m_Name = name != nullptr ? name : "";
}

void MonoBehaviour::SetScript(MonoScript* script, MonoObject* existing)
{
    // Compares instance IDs, with 0 for no script. Setting the same script again changes nothing
    // unless the caller brings an existing managed object, which still has to be adopted.
    if (m_Script.GetInstanceID() == (script != nullptr ? script->GetInstanceID() : 0))
    {
        if (script == nullptr && IsApplicationPlaying())
            FENRA_WARNING_OBJECT("The referenced script on this Behaviour is missing!", GetInstanceID());
        if (existing == nullptr)
            return;
    }
    m_Script = script;
    const bool inLists = IsAddedToManager();
    // The lists are left while the old instance and its method table are still in place, because
    // RemoveFromUpdateLists needs them to call OnDisable and to find the image filter. Joining
    // again after the rebuild registers the callbacks of the new class.
    if (inLists)
        RemoveFromUpdateLists();
    RebuildScriptInstance(existing);
    if (inLists)
        AddToUpdateLists();
}

// Warns only while the application plays. A status that matches none of the cases leaves the
// message empty, and then nothing is logged.
void MonoBehaviour::LogUnusableScript(MonoScript* script)
{
    if (!IsApplicationPlaying())
        return;
    std::string message;
    if (script == nullptr)
        message = "The referenced script on this Behaviour is missing!";
    else if (script->GetStatus() == ScriptClassStatus::ClassNotFound)
        message = FormatString("The class defined in script file named '%s' does not match the file name!",
                               script->GetName());
    else if (script->GetStatus() == ScriptClassStatus::NotAScript)
        message = "The class defined in the script is not derived from MonoBehaviour or ScriptableObject!";
    else if (script->GetStatus() == ScriptClassStatus::ClassIsAbstract)
        message = FormatString("The class in script file named '%s' is abstract. Change script to be not abstract!",
                               script->GetScriptClassName().c_str());
    else if (script->GetStatus() == ScriptClassStatus::Unresolved)
        message = FormatString("The class in script file named '%s' is not yet initialized!",
                               script->GetScriptClassName().c_str());
    if (!message.empty())
        FENRA_WARNING_OBJECT(message, GetInstanceID());
}

// Drops the old instance first, so a script that turns out to be unusable leaves the behaviour
// with no instance and null tables. The status is recorded even then, with -1 standing for no
// script at all.
void MonoBehaviour::RebuildScriptInstance(MonoObject* existing)
{
    ClearScriptInstance();
    MonoScript* script = GetScript();
    MonoClass* klass = script != nullptr ? script->GetClass() : nullptr;
    const int32_t status = script != nullptr ? script->GetStatus() : ScriptClassStatus::Unresolved;
    LogUnusableScript(script);
    m_ScriptStatus = script != nullptr ? status : -1;
    if (klass == nullptr ||
        (status != ScriptClassStatus::MonoBehaviour && status != ScriptClassStatus::ScriptableObject &&
         status != ScriptClassStatus::EditorScriptableObject))
        return;

    m_ScriptClass = klass;
    // These point into the script's own tables and are not copies, so they must not be used once
    // the script is gone; ClearScriptInstance resets them.
    m_Methods = &script->GetMethodTable();
    m_MethodMap = &script->GetMethodMap();
    // The object handed in already exists, so it is only connected; no constructor is run on it
    // here.
    if (existing != nullptr)
    {
        ConnectManagedWrapper(existing, this);
        return;
    }

    MonoObject* instance = MonoObjectNew(klass);
    if (instance == nullptr)
        return;
    // Connected before the constructor runs, so that constructor code which calls into the engine
    // already finds its native object.
    ConnectManagedWrapper(instance, this);
    // The constructor of the class itself: a base class's parameterless constructor is not a substitute.
    if (MonoMethod* constructor = mono_class_get_method_from_name(klass, ".ctor", 0))
    {
        // A constructor that throws is logged, but the instance stays connected and in use.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(constructor, instance, nullptr, &exception);
        if (exception != nullptr)
            LogCallException(exception, instance);
    }
}

void MonoBehaviour::ClearScriptInstance()
{
    if (ScriptingObjectLayout* instance = GetCachedScriptingObject())
    {
        // The link is cut in both places before the notification goes out, so a listener that asks
        // this behaviour for its instance gets null. Without an instance nothing is posted, but
        // the fields below are reset either way.
        instance->instanceID = 0;
        Object::SetCachedScriptingObject(this, nullptr);
        // Animation bindings point into the instance that goes now: they drop as for a component that goes.
        if (NotificationManager* notifications = GetNotificationManagerPtr())
            notifications->PostNotification(kDestroyedComponentNotification, this);
    }
    m_ScriptClass = nullptr;
    m_Methods = nullptr;
    m_MethodMap = nullptr;
    m_ScriptStatus = -1;
}

void MonoBehaviour::ReleaseScriptInstance(MonoBehaviour& behaviour)
{
    if (behaviour.GetInstance() == nullptr)
        return;
    // Pending calls are cancelled before the instance goes, so that no Awake, Start, invoked
    // method or coroutine resumption comes due for a behaviour without one.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelAllCallsOfObject(PPtr<Object>(&behaviour));
    behaviour.ClearScriptInstance();
}

// [SECTION] Loading and the update lists

bool MonoBehaviour::IsInList(ScriptList list) const
{
    // For the GUI this answers for the registry of GetGUIScripts. The GUI manager's own list uses
    // a separate node that is not asked here.
    switch (list)
    {
        case ScriptList::Update:
            return m_UpdateNode.IsInList();
        case ScriptList::FixedUpdate:
            return m_FixedUpdateNode.IsInList();
        case ScriptList::LateUpdate:
            return m_LateUpdateNode.IsInList();
        case ScriptList::GUI:
            return m_GUINode.IsInList();
        case ScriptList::RenderObject:
            return m_RenderObjectNode.IsInList();
    }
    return false;
}

void MonoBehaviour::AfterLoad(AfterLoadMode mode)
{
    if (Fenra::GameObject* gameObject = GetGameObject())
        gameObject->UpdateSupportedMessages();
    // Taken before the base class runs, so that the IsAlive test afterwards can tell whether this
    // behaviour survived it.
    MonoObject* instance = GetInstance();
    Behaviour::AfterLoad(mode);
    if (!IsAlive(instance))
        return;

    const int32_t modeBits = static_cast<int32_t>(mode);
    if (!m_DidAwake && IsActive())
    {
        // A behaviour that was just created, copied or activated gets Awake at once. With any
        // other mode Awake is scheduled, and its delay of -1000 puts it at the head of the pass
        // that runs it.
        if ((modeBits & (static_cast<int32_t>(AfterLoadMode::CreatedOrCopied) |
                         static_cast<int32_t>(AfterLoadMode::Activated))) != 0)
            CallAwake();
        else
            ScheduleDelayedCall(&CallAwakeCallback, PPtr<Object>(this), kAwakeDelay, nullptr, 0.0f, nullptr,
                                kLifecycleCallMode);
    }
    else if (!m_DidAwake && (m_ScriptStatus == ScriptClassStatus::ScriptableObject ||
                             m_ScriptStatus == ScriptClassStatus::EditorScriptableObject))
    {
        // Reached only when IsActive is false, so the methods go through InvokeMethod;
        // CallMethodByIndex would refuse them. The flag is set first so that a nested load cannot
        // run them again. Here OnEnable comes before Awake, the reverse of the order for
        // components.
        m_DidAwake = true;
        InvokeMethod(GetMethod(ScriptMethodIndex::OnEnable));
        if (IsAlive(instance))
            InvokeMethod(GetMethod(ScriptMethodIndex::Awake));
    }

    // OnValidate comes last, after any Awake made directly above. It is skipped when the lowest
    // mode bit is set, and for a component script that has no game object.
    if ((modeBits & 1) == 0 && IsAlive(instance))
    {
        const bool unattachedComponent =
            m_ScriptStatus == ScriptClassStatus::MonoBehaviour && GetGameObject() == nullptr;
        if (!unattachedComponent)
            InvokeMethod(GetMethod(ScriptMethodIndex::OnValidate));
    }
}

namespace
{
    void CallImageFilter(Object* object, RenderTexture* source, RenderTexture* destination)
    {
        static_cast<MonoBehaviour*>(object)->RenderImageFilter(source, destination);
    }

    // Reads the order from the script when asked, so a changed execution order is seen without
    // adding the filter again; 0 applies when there is no script.
    int ImageFilterOrder(Object* object)
    {
        const MonoScript* script = static_cast<MonoBehaviour*>(object)->GetScript();
        return script != nullptr ? script->m_ExecutionOrder : 0;
    }

    /// The image-filter entry of a behaviour, and the camera of its game object that takes it (null without).
    ImageFilter ImageFilterOf(MonoBehaviour& behaviour)
    {
        // Adding and removing each build a fresh entry. Both go through this function so that the
        // entries carry the same object and callbacks.
        ImageFilter filter;
        filter.object = &behaviour;
        filter.filter = &CallImageFilter;
        filter.order = &ImageFilterOrder;
        return filter;
    }
    Camera* FilteredCamera(MonoBehaviour& behaviour)
    {
        Fenra::GameObject* gameObject = behaviour.GetGameObject();
        return gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr;
    }
} // namespace

// Registers the behaviour for the callbacks its class has. Start is only scheduled here, while
// OnEnable runs at once, and the image filter and GUI come after it because OnEnable may undo the
// whole registration.
void MonoBehaviour::AddToUpdateLists()
{
    MonoObject* instance = GetInstance();
    if (!IsAlive(instance))
        return;

    // Scheduled on each entry into the lists, even if Start has already run; CallStart then
    // returns at once through m_DidStart. RemoveFromUpdateLists cancels the call if the behaviour
    // leaves before it is due.
    if (GetMethod(ScriptMethodIndex::StartCoroutine) != nullptr ||
        GetMethod(ScriptMethodIndex::MainCoroutine) != nullptr)
        ScheduleDelayedCall(&CallStartCallback, PPtr<Object>(this), kStartDelay, nullptr, 0.0f, nullptr,
                            kLifecycleCallMode);

    MonoScript* script = GetScript();
    const int32_t order = script != nullptr ? script->m_ExecutionOrder : 0;
    // Only a class that has the method gets its node linked, so a script without Update costs
    // nothing in the frame pass. The script's execution order goes along as the place in the list.
    if (GetMethod(ScriptMethodIndex::Update) != nullptr && GetBehaviourManagerPtr() != nullptr)
        GetBehaviourManagerPtr()->AddBehaviour(m_UpdateNode, order);
    if (GetMethod(ScriptMethodIndex::FixedUpdate) != nullptr && GetFixedBehaviourManagerPtr() != nullptr)
        GetFixedBehaviourManagerPtr()->AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(ScriptMethodIndex::LateUpdate) != nullptr && GetLateBehaviourManagerPtr() != nullptr)
        GetLateBehaviourManagerPtr()->AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(ScriptMethodIndex::OnRenderObject) != nullptr)
        GetRenderObjectScripts().push_back(m_RenderObjectNode);

    if (MonoMethod* onEnable = GetMethod(ScriptMethodIndex::OnEnable))
    {
        // Awake has to come before OnEnable, even if its delayed call is still pending; if it has
        // already run, this does nothing. Awake may disable the behaviour, which is why GetEnabled
        // is asked afterwards and not before.
        CallAwake();
        if (!IsAlive(instance))
            return;
        if (GetEnabled())
            InvokeMethod(onEnable);
        if (!IsAlive(instance))
            return;
    }
    // Awake or OnEnable may have switched the behaviour off again; what follows is only for one in the lists.
    if (!IsAddedToManager())
        return;
    if (GetMethod(ScriptMethodIndex::OnRenderImage) != nullptr)
    {
        if (Camera* camera = FilteredCamera(*this))
            camera->GetImageFilters().AddImageFilter(ImageFilterOf(*this));
    }
    if (GetMethod(ScriptMethodIndex::OnGUI) != nullptr)
    {
        // OnGUI needs two links, one in the registry here and one in the GUI manager's list, and
        // RemoveFromUpdateLists undoes both.
        GetGUIScripts().push_back(m_GUINode);
        if (GUIManager* gui = GetGUIManagerPtr())
            gui->GetGUIScripts().PushBack(GetGUIListNode());
    }
}

void MonoBehaviour::RemoveFromUpdateLists()
{
    // All nodes are unlinked before any script code runs, so OnDisable sees the behaviour already
    // out of the lists. This covers nodes that were never linked because the class lacks the
    // method.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    GetGUIListNode().RemoveFromList();
    m_RenderObjectNode.RemoveFromList();

    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    if (GetMethod(ScriptMethodIndex::OnRenderImage) != nullptr)
    {
        if (Camera* camera = FilteredCamera(*this))
            camera->GetImageFilters().RemoveImageFilter(ImageFilterOf(*this));
    }
    // OnDisable answers an earlier Awake, so a behaviour that was never awake is not told. The
    // life test is repeated for each call because the one before may have destroyed the behaviour.
    if (IsAlive(instance) && m_DidAwake)
        InvokeMethod(GetMethod(ScriptMethodIndex::OnDisable));
    if (IsAlive(instance) && m_DidAwake)
        InvokeMethod(GetMethod(ScriptMethodIndex::OnDisableInternal));
    // A behaviour switched off before its Start came due must not start while it is off. The next
    // AddToUpdateLists schedules the call again.
    if (IsAlive(instance) && (GetMethod(ScriptMethodIndex::StartCoroutine) != nullptr ||
                              GetMethod(ScriptMethodIndex::MainCoroutine) != nullptr))
    {
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallsMatching(PPtr<Object>(this), &CallStartCallback, nullptr, nullptr);
    }
}

void MonoBehaviour::OnBeforeDestroy()
{
    // Script code called further down can try to destroy this same object again. The flag turns
    // that nested call into an error message and keeps OnDestroy from running twice.
    if (m_IsDestroying)
    {
        FENRA_ERROR_OBJECT("DestroyImmediate should not be called on the same game object when destroying a "
                           "MonoBehaviour",
                           GetInstanceID());
        return;
    }
    m_IsDestroying = true;
    MonoObject* instance = GetInstance();
    if (!IsAlive(instance) || !m_DidAwake)
        return;
    // Script objects get their disable calls here. A component gets them from
    // RemoveFromUpdateLists, so calling them here as well would repeat them.
    if (m_ScriptStatus == ScriptClassStatus::ScriptableObject ||
        m_ScriptStatus == ScriptClassStatus::EditorScriptableObject)
    {
        InvokeMethod(GetMethod(ScriptMethodIndex::OnDisable));
        if (IsAlive(instance))
            InvokeMethod(GetMethod(ScriptMethodIndex::OnDisableInternal));
    }
    if (IsAlive(instance))
        InvokeMethod(GetMethod(ScriptMethodIndex::OnDestroy));
}

void MonoBehaviour::Deactivate(DeactivateMode mode)
{
    // Done before the base class deactivates, so no resumption of a coroutine is still pending
    // when OnDisable runs from there.
    if (mode != DeactivateMode::KeepCoroutines)
        StopAllCoroutines();
    Behaviour::Deactivate(mode);
}

// [SECTION] Calls

void MonoBehaviour::Update()
{
    CallUpdateMethod(ScriptMethodIndex::Update);
}

void MonoBehaviour::FixedUpdate()
{
    CallUpdateMethod(ScriptMethodIndex::FixedUpdate);
}

void MonoBehaviour::LateUpdate()
{
    CallUpdateMethod(ScriptMethodIndex::LateUpdate);
}

void MonoBehaviour::CallUpdateMethod(int32_t index)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Start always comes first, even when its delayed call has not come yet.
    CallStart();
    // Start may have destroyed the behaviour, so the saved instance decides whether members may
    // still be used. If Start merely deactivated the game object, CallMethodByIndex sees that and
    // skips the update.
    if (IsAlive(instance))
        CallMethodByIndex(index);
}

void MonoBehaviour::RenderObject()
{
    CallUpdateMethod(ScriptMethodIndex::OnRenderObject);
}

void MonoBehaviour::RenderImageFilter(RenderTexture* source, RenderTexture* destination)
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    CallStart();
    // Looked up after Start, which may have changed or removed the script.
    MonoMethod* method = GetMethod(ScriptMethodIndex::OnRenderImage);
    if (!IsAlive(instance) || method == nullptr)
        return;
    // Managed references go into the argument array as they are; only value types need a pointer
    // to their storage.
    void* arguments[] = {ObjectToManagedWrapper(source), ObjectToManagedWrapper(destination)};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
        LogCallException(exception, instance);
}

void InvokeRenderObjectScripts()
{
    MonoBehaviourList& scripts = GetRenderObjectScripts();
    if (scripts.empty())
        return;
    // Each script goes back to the registry just before its call, so one added meanwhile lands behind those still
    // waiting and is not called until the next pass.
    MonoBehaviourList waiting;
    waiting.swap(scripts);
    while (!waiting.empty())
    {
        // Linking the node into the registry takes it out of the waiting list, which is what ends
        // the loop. With A and B waiting, a script C that A adds goes into the registry and not
        // into the waiting list, so this pass calls A and B only.
        MonoBehaviourListNode& node = waiting.front();
        scripts.push_back(node);
        node.GetData()->RenderObject();
    }
}

// Adds the activity test that InvokeMethod lacks. Callbacks that must also reach an inactive
// behaviour, such as OnDisable, therefore go through InvokeMethod directly.
void MonoBehaviour::CallMethodByIndex(int32_t index)
{
    MonoMethod* method = GetMethod(index);
    if (method == nullptr || !IsActive())
        return;
    InvokeMethod(method);
}

// For methods without parameters. The returned value is dropped, so a method that returns an
// enumerator does not become a coroutine on this path; InvokeMethodChecked is the one that starts
// it.
void MonoBehaviour::InvokeMethod(MonoMethod* method)
{
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return;
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
        LogCallException(exception, instance);
}

// Calls a method with at most one argument and turns a returned enumerator into a coroutine. Null
// does not mean failure: it is also the answer for an ordinary method and for a coroutine that
// finished in its first step.
Coroutine* MonoBehaviour::InvokeMethodChecked(MonoMethod* method, MonoObject* argument)
{
    MonoObject* instance = GetInstance();
    if (method == nullptr || instance == nullptr)
        return nullptr;
    // Lets a script send an int to a method that takes a float, and the like. When no conversion
    // applies, the argument stays as it is for the check in InvokeScriptMethod.
    if (argument != nullptr && ParameterCount(method) == 1)
    {
        if (MonoObject* converted = ConvertNumber(FirstParameter(method), argument))
            argument = converted;
    }
    // Wrong parameter counts, the remaining argument matching and exceptions are the common call path's.
    MonoObject* result = InvokeScriptMethod(m_ScriptClass, instance, method, argument, GetInstanceID());
    // CreateCoroutine makes this behaviour the owner, so it must not be reached if the method
    // destroyed the behaviour.
    if (result == nullptr || !IsAlive(instance))
        return nullptr;
    return CreateCoroutine(result, method);
}

void MonoBehaviour::CallAwake()
{
    // An inactive behaviour returns without setting the flag, so its Awake is still to come when
    // it is activated. Once past this test the flag is set before the call, which stops an Awake
    // that re-enters here from running twice.
    if (m_DidAwake || GetInstance() == nullptr || !IsActive())
        return;
    m_DidAwake = true;
    CallMethodByIndex(ScriptMethodIndex::Awake);
}

void MonoBehaviour::CallStart()
{
    if (m_DidStart)
        return;
    // Set before any script code runs, so a Start that leads to another update or GUI call of this
    // behaviour is not entered a second time. It is set even when there is no instance.
    m_DidStart = true;
    MonoObject* instance = GetInstance();
    if (instance == nullptr)
        return;
    // Both methods go through the checked call, so either may return an enumerator and go on as a
    // coroutine. MainCoroutine comes first, and StartCoroutine is skipped if that destroyed the
    // behaviour.
    InvokeMethodChecked(GetMethod(ScriptMethodIndex::MainCoroutine), nullptr);
    if (IsAlive(instance))
        InvokeMethodChecked(GetMethod(ScriptMethodIndex::StartCoroutine), nullptr);
}

// The result tells the caller whether the behaviour is still there: false means that the instance
// is no longer alive, and a behaviour without an instance or script gives true. Script objects get
// their disable calls here; for a component this only reports.
bool MonoBehaviour::CallDisableMessages()
{
    MonoObject* instance = GetInstance();
    if (instance == nullptr || GetScript() == nullptr)
        return true;
    if (m_ScriptStatus == ScriptClassStatus::ScriptableObject ||
        m_ScriptStatus == ScriptClassStatus::EditorScriptableObject)
    {
        InvokeMethod(GetMethod(ScriptMethodIndex::OnDisable));
        if (IsAlive(instance))
            InvokeMethod(GetMethod(ScriptMethodIndex::OnDisableInternal));
    }
    return IsAlive(instance);
}

// [SECTION] GUI

bool MonoBehaviour::DoGUI(const InputEvent* event, bool useLayout, int32_t firstEndFlag, int32_t secondEndFlag,
                          int32_t guiInteger)
{
    // True means that the script used the event. A missing instance, a class without OnGUI and a
    // Start that destroyed the behaviour all give false.
    MonoObject* instance = GetInstance();
    MonoMethod* onGUI = GetMethod(ScriptMethodIndex::OnGUI);
    if (instance == nullptr || onGUI == nullptr)
        return false;
    CallStart();
    if (!IsAlive(instance))
        return false;
    return CallOnGUI(onGUI, event, guiInteger, useLayout, firstEndFlag, secondEndFlag);
}

// Turns the two switches into the 1 or 0 that DoGUI expects and goes through it, so this way in
// also runs a Start that is still due.
bool MonoBehaviour::CallOnGUI(const InputEvent& event, bool useLayout, bool endLayout, bool windowFlag,
                              int32_t skinMode)
{
    return DoGUI(&event, useLayout, endLayout ? 1 : 0, windowFlag ? 1 : 0, skinMode);
}

bool MonoBehaviour::CallOnGUI(MonoMethod* method, const InputEvent* event, int32_t guiInteger, bool useLayout,
                              int32_t firstEndFlag, int32_t secondEndFlag)
{
    if (method == nullptr)
        return false;
    if (ParameterCount(method) != 0)
    {
        FENRA_ERROR_OBJECT("Trying to call input method with no parameters but method requires parameters",
                           GetInstanceID());
        return false;
    }
    MonoObject* instance = GetInstance();
    if (!IsAlive(instance))
        return false;

    // The managed event stays null when there is no native event or no converter is installed.
    // OnGUI still runs then, but the result is false because there is no event that could be
    // marked as used.
    const CommonMonoClasses* common = Common();
    MonoObject* managedEvent = nullptr;
    if (event != nullptr && s_GUIEventFunctions.toManaged != nullptr)
        managedEvent = s_GUIEventFunctions.toManaged(*event);
    MonoObject* idList = GetGUIIDList();
    // A copy in a local serves two needs: the begin call takes its address, and the exception path
    // can still log it if OnGUI destroyed this behaviour.
    int32_t ownerID = GetInstanceID();
    MonoBoolean layout = useLayout ? 1 : 0;
    MonoBoolean firstEnd = firstEndFlag != 0 ? 1 : 0;
    MonoBoolean secondEnd = secondEndFlag != 0 ? 1 : 0;
    const bool framed = common != nullptr && common->beginGUI != nullptr && common->endGUI != nullptr;
    if (framed)
    {
        // Numbers and booleans are passed by address and managed objects directly, as Mono
        // expects. The order has to match the parameters of the managed begin method.
        void* beginArgs[] = {managedEvent, &guiInteger, &ownerID, &layout, idList};
        CallStaticMonoMethod(common->beginGUI, beginArgs);
    }

    // From here on only locals and file-level state are used, since the script may have deleted
    // this behaviour.
    MonoObject* exception = nullptr;
    mono_runtime_invoke(method, instance, nullptr, &exception);
    if (exception != nullptr)
    {
        // An exception replaces the normal end call. The managed side is offered it first, and
        // only when that does not answer true is it logged; in both cases the event counts as
        // unused.
        MonoMethod* fromException =
            framed && GetMonoManagerPtr() != nullptr
                ? GetMonoManagerPtr()->FindEngineMethodQuiet("GUIUtility", "EndGUIFromException")
                : nullptr;
        MonoObject* handled = nullptr;
        if (fromException != nullptr)
        {
            void* args[] = {exception};
            handled = CallStaticMonoMethod(fromException, args);
        }
        if (!IsManagedBooleanTrue(handled))
            LogManagedException(exception, ownerID, "");
        return false;
    }
    if (framed)
    {
        void* endArgs[] = {&firstEnd, &secondEnd, idList};
        CallStaticMonoMethod(common->endGUI, endArgs);
    }
    return managedEvent != nullptr && s_GUIEventFunctions.isUsed != nullptr && s_GUIEventFunctions.isUsed(managedEvent);
}

MonoObject* MonoBehaviour::GetGUIIDList()
{
    const CommonMonoClasses* common = Common();
    // Both names serve only the log line for a wrapper that was lost. Without the common classes a
    // live wrapper is still returned, but no new one can be made.
    return GetManagedIDList(m_GUIIDList, common != nullptr ? common->idList : nullptr, GetName(),
                            GetScriptClassName().c_str());
}

// [SECTION] Messages

bool MonoBehaviour::WillHandleMessage(Fenra::Component* receiver, int32_t messageID, MessageData&)
{
    // The method table holds the fixed callbacks first and then one slot for each message, so
    // message 4 is at kFixedMethodCount + 4. Whether the behaviour is enabled is not asked here;
    // HandleMessage decides that for each message.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    return behaviour->GetInstance() != nullptr &&
           behaviour->GetMethod(ScriptMethodIndex::kFixedMethodCount + messageID) != nullptr;
}

void MonoBehaviour::HandleMessage(Fenra::Component* receiver, int32_t messageID, MessageData& data)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(receiver);
    MonoObject* instance = behaviour->GetInstance();
    MonoMethod* method = behaviour->GetMethod(ScriptMethodIndex::kFixedMethodCount + messageID);
    if (instance == nullptr || method == nullptr)
        return;
    const std::vector<ScriptMessageInfo>& messages = NativeClassTables::GetMessages();
    // An ID outside the table gets no options and is then delivered to a disabled behaviour too,
    // as is any message without kDontSendToDisabled.
    const uint32_t options = static_cast<size_t>(messageID) < messages.size() ? messages[messageID].options : 0;
    if ((options & MessageIdentifier::kDontSendToDisabled) != 0 && !behaviour->GetEnabled())
        return;

    // Room for any one value word, typed as the method reads it.
    union
    {
        int32_t asInt;
        float asFloat;
        MonoBoolean asBool;
        intptr_t word;
    } value{};
    void* args[1] = {nullptr};
    // Stays null for a method without parameters, so a script may leave out a message's argument
    // and still be called.
    void** arguments = nullptr;
    if (ParameterCount(method) != 0)
    {
        MonoType* parameter = FirstParameter(method);
        const int parameterType = mono_type_get_type(parameter);
        // Mono numbers the simple types in one run from boolean through char and the integers to
        // double, so two comparisons cover them. Such a parameter is read straight from the value
        // word.
        const bool primitive = parameterType >= MONO_TYPE_BOOLEAN && parameterType <= MONO_TYPE_R8;
        const bool numberKind =
            data.type == MessageData::kInt || data.type == MessageData::kBool || data.type == MessageData::kFloat;
        if (data.type == MessageData::kInt)
            value.asInt = data.GetInt();
        else if (data.type == MessageData::kBool)
            value.asBool = data.GetBool() ? 1 : 0;
        else if (data.type == MessageData::kFloat)
            value.asFloat = data.GetFloat();

        if (parameterType == MONO_TYPE_OBJECT && numberKind)
        {
            // A System.Object parameter takes a box: the value word itself is no managed reference.
            MonoClass* boxClass = data.type == MessageData::kInt    ? mono_get_int32_class()
                                  : data.type == MessageData::kBool ? mono_get_boolean_class()
                                                                    : mono_get_single_class();
            // All union members begin at the same address, so one pointer serves whichever class
            // the box is made of.
            args[0] = mono_value_box(mono_domain_get(), boxClass, &value);
        }
        else if (primitive || data.type == MessageData::kInt)
            args[0] = &value;
        else if (data.type == MessageData::kCollision)
        {
            if (s_CollisionToManaged == nullptr)
                return;
            args[0] = s_CollisionToManaged(data.GetPointer<void>());
        }
        else if (data.type == MessageData::kControllerColliderHit)
        {
            MonoObject* object = data.GetPointer<MonoObject>();
            MonoClass* expected = mono_class_from_mono_type(parameter);
            // A null object is passed on without a check. Otherwise the exact class, a subclass or
            // an implementer of an expected interface is accepted, because Mono does not check
            // argument types when it invokes a method.
            MonoClass* actual = object != nullptr ? mono_object_get_class(object) : nullptr;
            if (actual != nullptr && actual != expected && !mono_class_is_subclass_of(actual, expected, true))
            {
                FENRA_ERROR_OBJECT(FormatString("%s couldn't be called because the expected parameter %s doesn't "
                                                "match %s.",
                                                mono_method_get_name(method), mono_class_get_name(actual),
                                                mono_class_get_name(expected)),
                                   behaviour->GetInstanceID());
                return;
            }
            args[0] = object;
        }
        else
            args[0] = ObjectToManagedWrapper(data.GetPointer<Object>());
        arguments = args;
    }

    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (exception != nullptr)
    {
        LogCallException(exception, instance);
        return;
    }
    // A message method may itself be a coroutine, for instance one that returns IEnumerator from a
    // collision callback. The life test protects the use of the behaviour after the call.
    if (result != nullptr && IsAlive(instance))
        behaviour->CreateCoroutine(result, method);
}

// Builds a mask from the message methods the class has; without an instance it is 0. Enter and
// exit share one bit: a script with just OnCollisionExit gives 2, and one that also has
// OnCollisionStay and OnWillRenderObject gives 2 + 1 + 16 = 19.
uint32_t MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    auto has = [this](const char* name)
    {
        // A name that is missing from the message table gives -1 and has to be stopped here: added
        // to kFixedMethodCount it would point at the last fixed callback.
        const int32_t index = MessageIndexByName(name);
        return index >= 0 && GetMethod(ScriptMethodIndex::kFixedMethodCount + index) != nullptr;
    };
    uint32_t mask = 0;
    if (has("OnCollisionEnter") || has("OnCollisionExit"))
        mask |= 2;
    if (has("OnCollisionStay"))
        mask |= 1;
    if (has("OnWillRenderObject"))
        mask |= 16;
    return mask;
}

// [SECTION] Coroutines

Coroutine* MonoBehaviour::CreateCoroutine(MonoObject* result, MonoMethod* startingMethod)
{
    // An ordinary method ends here silently. The test is on the declared return type, and only
    // after it does a missing MoveNext or get_Current count as a failure to log.
    if (result == nullptr || !ReturnsEnumerator(startingMethod))
        return nullptr;
    MonoClass* klass = mono_object_get_class(result);
    MonoMethod* moveNext = FindInstanceMethodWithoutParameters(klass, "MoveNext");
    // A class that implements the interface explicitly has the interface's name in front of
    // get_Current, so the search goes by the end of the name.
    MonoMethod* current = FindInstanceMethodBySuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        FENRA_LOG_ENTRY(LogMode::Log,
                        FormatString("Coroutine '%s' couldn't be started!", mono_method_get_name(startingMethod)),
                        GetInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine(result, startingMethod, moveNext, current, *this);
    // The first step runs inside the starting call, so the script's code up to its first yield is
    // done before the caller gets anything back.
    Coroutine::Step(coroutine);
    // The starting call's reference goes now; a pending resumption holds another.
    const int32_t references = coroutine->GetReferenceCount();
    Coroutine::Release(coroutine);
    return references > 1 ? coroutine : nullptr;
}

// Passing null gives null, so a coroutine that ended in its first step has no managed handle.
MonoObject* MonoBehaviour::CreateManagedCoroutine(Coroutine* coroutine)
{
    const CommonMonoClasses* common = Common();
    if (coroutine == nullptr || common == nullptr || common->coroutine == nullptr)
        return nullptr;
    MonoObject* handle = MonoObjectNew(common->coroutine);
    if (handle == nullptr)
        return nullptr;
    // Marks the record as held before its address is given to the managed object, since script
    // code may keep that object for longer than the routine runs.
    coroutine->SetHeldByScript();
    reinterpret_cast<MonoLayouts::ManagedHandleObject*>(handle)->nativePtr = coroutine;
    return handle;
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, MonoObject* argument)
{
    // An inactive game object is refused before the name is looked up, so no part of the method
    // runs.
    if (!IsActive())
    {
        FENRA_ERROR_OBJECT(FormatString("Coroutine '%s' couldn't be started because the the game object '%s' is "
                                        "inactive!",
                                        name, GetName()),
                           GetInstanceID());
        return nullptr;
    }
    // The map holds the script's methods by name alone; the argument is matched to the parameter
    // later, in InvokeMethodChecked.
    MonoMethod* method = FindMethod(name);
    if (method == nullptr)
    {
        FENRA_ERROR_OBJECT(FormatString("Coroutine '%s' couldn't be started!", name), GetInstanceID());
        return nullptr;
    }
    return InvokeMethodChecked(method, argument);
}

MonoObject* MonoBehaviour::StartCoroutineByNameManaged(const char* name, MonoObject* argument)
{
    return CreateManagedCoroutine(StartCoroutineByName(name, argument));
}

MonoObject* MonoBehaviour::StartCoroutineFromEnumerator(MonoObject* enumerator)
{
    // Checked before the enumerator is looked at, so it is not advanced at all for an inactive
    // game object. The enumerator itself must not be null, as its class is read right after this.
    if (!IsActive())
    {
        FENRA_ERROR_OBJECT(
            FormatString("Coroutine couldn't be started because the the game object '%s' is inactive!", GetName()),
            GetInstanceID());
        return nullptr;
    }
    MonoClass* klass = mono_object_get_class(enumerator);
    MonoMethod* moveNext = FindInstanceMethodWithoutParameters(klass, "MoveNext");
    MonoMethod* current = FindInstanceMethodBySuffix(klass, "get_Current");
    if (moveNext == nullptr || current == nullptr)
    {
        FENRA_LOG_ENTRY(LogMode::Log, "Coroutine couldn't be started!", GetInstanceID());
        return nullptr;
    }

    // There is no starting method here, since the script created the enumerator itself, so the
    // record has no method name that StopCoroutineByName could look for.
    Coroutine* coroutine = new Coroutine(enumerator, nullptr, moveNext, current, *this);
    Coroutine::Step(coroutine);
    // Same count as in CreateCoroutine: it is taken before the release, and a handle is made only
    // if a reference other than this one exists.
    const int32_t references = coroutine->GetReferenceCount();
    Coroutine::Release(coroutine);
    return references > 1 ? CreateManagedCoroutine(coroutine) : nullptr;
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    // Works through the delayed calls: a pending resumption is cancelled when its record matches
    // the name. The cast is there because the matcher takes untyped data.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallsMatching(PPtr<Object>(this), &Coroutine::ContinueCallback,
                                     &Coroutine::MatchesMethodNameCallback, const_cast<char*>(name));
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.empty())
        return;
    // Cancelled resumptions release their references through their cleanups.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallsWithCallback(PPtr<Object>(this), &Coroutine::ContinueCallback,
                                         Coroutine::GetDownloadPoll());
    while (!m_Coroutines.empty())
    {
        // Takes the front each time instead of iterating, because DetachFromOwner removes the
        // record from the list. That is also what lets the loop end.
        Coroutine* coroutine = m_Coroutines.front().GetData();
        coroutine->DetachFromOwner();
        if (coroutine->GetWaitingOn() != nullptr)
            coroutine->StopWaitingOnCoroutine();
        else
            coroutine->StopWaitingOnOperation();
        // Any other record is mid-step or awaited by nothing that can resume it; it ends with its references.
    }
}

// [SECTION] Invoked calls

void MonoBehaviour::InvokeDelayed(const char* name, float delay, float repeatRate)
{
    // Written as a negated comparison so that not-a-number is refused along with negative rates.
    // Zero passes and means a call that does not repeat, while 0.00001 itself is refused because
    // the rate has to be larger.
    if (repeatRate != 0.0f && !(repeatRate > kSmallestRepeatRate))
    {
        RaiseFenraException("Invoke repeat rate has to be larger than 0.00001F)");
        return;
    }
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr || name == nullptr)
        return;
    // The pending call gets its own copy of the name, as the caller's buffer may be gone when the
    // call comes due. FreeName goes along to release the copy.
    manager->CallDelayed(&MonoBehaviour::InvokeCallback, PPtr<Object>(this), delay, strdup(name), repeatRate, &FreeName,
                         kInvokeCallMode);
}

void MonoBehaviour::InvokeCallback(Object* object, void* userData)
{
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
    if (behaviour->GetInstance() == nullptr)
        return;
    // The method is looked up when the call comes due, in the class the behaviour has then. A name
    // without a parameterless method gives null, which InvokeMethod ignores, so the call passes
    // silently.
    MonoMethod* method =
        FindInstanceMethodWithoutParameters(behaviour->m_ScriptClass, static_cast<const char*>(userData));
    // InvokeMethod does not ask whether the behaviour is active, so an invoked call also reaches
    // one that is switched off, and an enumerator it returns is not started.
    behaviour->InvokeMethod(method);
}

bool MonoBehaviour::IsInvoking(const char* name) const
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    // Both the callback and the text of the name have to match. The callback keeps Start calls and
    // coroutine resumptions of the same behaviour from being taken for invoked calls.
    return manager != nullptr && name != nullptr &&
           manager->HasPendingCall(PPtr<Object>(this), &MonoBehaviour::InvokeCallback, &NamesEqual,
                                   const_cast<char*>(name));
}

bool MonoBehaviour::IsInvokingAny() const
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    return manager != nullptr &&
           manager->HasPendingCall(PPtr<Object>(this), &MonoBehaviour::InvokeCallback, nullptr, nullptr);
}

// A null name cancels nothing; CancelInvokeAll is the way to drop the calls under any name. The
// duplicated name of a cancelled call is left to the FreeName given when it was scheduled.
void MonoBehaviour::CancelInvoke(const char* name)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager != nullptr && name != nullptr)
        manager->CancelCallsMatching(PPtr<Object>(this), &MonoBehaviour::InvokeCallback, &NamesEqual,
                                     const_cast<char*>(name));
}

void MonoBehaviour::CancelInvokeAll()
{
    // Limited to InvokeCallback, so a pending Awake or Start and the resumptions of coroutines
    // stay scheduled.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallsMatching(PPtr<Object>(this), &MonoBehaviour::InvokeCallback, nullptr, nullptr);
}

// [SECTION] SendMessage family

namespace
{
    // Only compares the pointer and does not follow it, so it may be given one whose object is
    // already gone. The caller must have read the ID while the object was still there.
    bool StillExists(const Object* object, int32_t instanceID)
    {
        return InstanceIDToObject(instanceID) == object;
    }

    Transform* TransformOf(Fenra::GameObject& gameObject)
    {
        return gameObject.GetComponent<Transform>();
    }
} // namespace

// True means that some script had a method of this name, even if its call failed. An inactive game
// object receives nothing. The enabled state of a behaviour is not tested here.
bool SendMessageToScripts(Fenra::GameObject& gameObject, const char* name, MonoObject* argument)
{
    if (!gameObject.IsActive())
        return false;
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    // Receivers may add, remove or destroy components, and the game object itself: index, and look again.
    for (int i = 0; StillExists(&gameObject, gameObjectID) && i < gameObject.GetComponentCount(); ++i)
    {
        if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
            continue;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(i));
        if (behaviour == nullptr)
            continue;
        // Searches all methods of the script by name, not just the engine's callbacks. Each
        // behaviour that has it is called, so the first match does not end the loop.
        MonoMethod* method = behaviour->FindMethod(name);
        if (method == nullptr)
            continue;
        found = true;
        behaviour->InvokeMethodChecked(method, argument);
    }
    return found;
}

bool SendMessageUpwardsToScripts(Fenra::GameObject& gameObject, const char* name, MonoObject* argument)
{
    // The chain is taken before any receiver runs; receivers may re-parent or destroy its members.
    std::vector<int32_t> chain;
    // Runs from the object itself up to the root and stores IDs, not pointers, because a pointer
    // could not be checked after a receiver has destroyed its object.
    for (Transform* transform = TransformOf(gameObject); transform != nullptr; transform = transform->GetParent())
    {
        if (Fenra::GameObject* owner = transform->GetGameObject())
            chain.push_back(owner->GetInstanceID());
    }
    // Without a Transform there is no chain to climb, and the message goes to the object alone.
    if (chain.empty())
        chain.push_back(gameObject.GetInstanceID());

    bool found = false;
    for (int32_t instanceID : chain)
    {
        // Resolved just before use, so an object that an earlier receiver destroyed is passed
        // over. An inactive one is refused by SendMessageToScripts, but the walk goes on to the
        // objects above it.
        Object* object = InstanceIDToObject(instanceID);
        if (Object::IsKindOf(object, Fenra::GameObject::kClassID))
            found |= SendMessageToScripts(*static_cast<Fenra::GameObject*>(object), name, argument);
    }
    return found;
}

// Goes depth first: the object's own scripts, then each child with everything below it. An
// inactive object takes no message itself, but its children are still visited.
bool BroadcastMessageToScripts(Fenra::GameObject& gameObject, const char* name, MonoObject* argument)
{
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool found = SendMessageToScripts(gameObject, name, argument);
    // A receiver may have destroyed the game object, so this has to come before its Transform is
    // asked for.
    if (!StillExists(&gameObject, gameObjectID))
        return found;
    Transform* transform = TransformOf(gameObject);
    if (transform == nullptr)
        return found;
    const int32_t transformID = transform->GetInstanceID();
    // The Transform's existence and child count are read again on each turn, because the receivers
    // below may destroy it or change its children.
    for (int i = 0; StillExists(transform, transformID) && i < transform->GetChildrenCount(); ++i)
    {
        Transform* child = transform->GetChild(i);
        Fenra::GameObject* childObject = child != nullptr ? child->GetGameObject() : nullptr;
        if (childObject != nullptr)
            found |= BroadcastMessageToScripts(*childObject, name, argument);
    }
    return found;
}

bool SendMessageToScriptsManaged(Fenra::GameObject& gameObject, MonoString* name, MonoObject* argument)
{
    // The converted string is a temporary that lives to the end of the whole call, so the pointer
    // stays valid while the receivers run. The same holds for the two functions below.
    return SendMessageToScripts(gameObject, MonoStringToStd(name).c_str(), argument);
}

bool SendMessageUpwardsToScriptsManaged(Fenra::GameObject& gameObject, MonoString* name, MonoObject* argument)
{
    return SendMessageUpwardsToScripts(gameObject, MonoStringToStd(name).c_str(), argument);
}

bool BroadcastMessageToScriptsManaged(Fenra::GameObject& gameObject, MonoString* name, MonoObject* argument)
{
    return BroadcastMessageToScripts(gameObject, MonoStringToStd(name).c_str(), argument);
}

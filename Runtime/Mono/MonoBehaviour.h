#pragma once
// MonoBehaviour: the component that binds one managed script instance to a game object.
//
// The behaviour owns the instance (its managed wrapper is the script object itself) and calls the script's message
// methods through its script's method table: Awake, OnEnable and Start as it comes to life, the update passes while
// it sits in the update lists, OnDisable and OnDestroy as it goes, and every registered engine message. It answers
// SendMessage by name, runs coroutines and invoked calls (Coroutine.h), and, without a game object, carries the
// instance of a scriptable-object class.
//
// Rules:
// - Every call into managed code catches the exception, logs it with its stack trace and carries on.
// - Script code may destroy the behaviour (or drop its instance) during any call. The managed instance stays
//   readable (the caller holds it), and its native pointer is cleared when that happens; so every call sequence
//   keeps the instance in a local and tests IsAlive(instance) before it touches the behaviour again.
// - A behaviour without instance (its script is missing or unusable) is inert.
// Main thread only, except that destruction takes the instance-ID lock.

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GUI/GUIScript.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Coroutine;
class MonoScript;
struct InputEvent;
struct MessageData;
typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoObject MonoObject;
typedef struct _MonoString MonoString;

class MonoBehaviour;
class RenderTexture;
using MonoBehaviourListNode = ListNode<MonoBehaviour>;
using MonoBehaviourList = List<MonoBehaviour>;

// A behaviour whose script has "OnGUI" is one of the GUI manager's scripts while it is in the update lists.
class MonoBehaviour : public Behaviour, public GUIScript
{
    FENRA_OBJECT(MonoBehaviour, Behaviour)
public:
    MonoBehaviour(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Drops the instance and stops the coroutines under the instance-ID lock.
    ~MonoBehaviour() override;

    void AfterLoad(AfterLoadMode mode) override;
    /// The game object's name when attached, else the behaviour's own.
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool IsMonoBehaviour() const override { return true; }
    uint32_t GetSupportedMessages() override;
    void OnBeforeDestroy() override;
    /// Stops the coroutines unless the mode keeps them.
    void Deactivate(DeactivateMode mode) override;
    void Update() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void AddToUpdateLists() override;
    void RemoveFromUpdateLists() override;
    /// The GUI manager's call: Start if it has not run, then OnGUI. Returns whether the event was used.
    virtual bool DoGUI(const InputEvent* event, bool useLayout, int32_t firstEndFlag, int32_t secondEndFlag,
                       int32_t guiInteger);

    // The GUI manager's view of the behaviour.
    int32_t GetGUIScriptInstanceID() const override { return GetInstanceID(); }
    bool CallOnGUI(const InputEvent& event, bool useLayout, bool endLayout, bool windowFlag, int32_t skinMode) override;

    static void InitializeScriptComponents();
    static void CleanupScriptComponents();

    // [SECTION] Stored form: the behaviour's fields, "m_Script", "m_Name", then the script's own fields
    // (ScriptFieldTransfer.h) while the behaviour has an instance. Reading sets the script first, so the fields
    // are read into an instance whose constructor has run.

    void TransferTypeTree(TypeTreeTransfer& transfer) override;
    void TransferWrite(BinaryWriteTransfer& transfer) override;
    void TransferRead(BinaryReadTransfer& transfer) override;
    void TransferRemap(ReferenceRemapTransfer& transfer) override;

    // [SECTION] Script and instance

    /// Replaces the script and rebuilds the instance (linking `existing` instead of making a new one when
    /// given); a behaviour in the update lists leaves them and joins them again around the rebuild.
    void SetScript(MonoScript* script, MonoObject* existing = nullptr);
    MonoScript* GetScript() const;
    int32_t GetScriptInstanceID() const { return m_Script.GetInstanceID(); }
    void RebuildScriptInstance(MonoObject* existing);
    /// Unlinks the instance and forgets the class and the tables; the behaviour is inert afterwards.
    void ClearScriptInstance();
    /// The script asset of the behaviour goes away: its calls are cancelled and its instance dropped.
    static void ReleaseScriptInstance(MonoBehaviour& behaviour);

    /// The managed instance, or null.
    MonoObject* GetInstance() const;
    /// Whether the instance exists and still belongs to a live behaviour.
    static bool IsAlive(MonoObject* instance);
    MonoClass* GetClass() const { return m_ScriptClass; }
    /// The script's ScriptClassStatus when the instance was built; -1 when none.
    int32_t GetScriptStatus() const { return m_ScriptStatus; }
    /// The method-table entry; null without instance.
    MonoMethod* GetMethod(int32_t index) const;
    /// The method-map entry; null without instance.
    MonoMethod* FindMethod(const char* name) const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool GetUseGUILayout() const override { return m_UseGUILayout; }
    void SetUseGUILayout(bool useLayout) { m_UseGUILayout = useLayout; }
    bool DidAwake() const { return m_DidAwake; }
    bool DidStart() const { return m_DidStart; }
    bool IsBeingDestroyed() const { return m_IsDestroying; }
    /// The managed wrapper of the behaviour's GUI ID list (made, or made again, when needed); null without the
    /// runtime's IDList class.
    MonoObject* GetGUIIDList();
    IDList& GetNativeGUIIDList() { return m_GUIIDList; }

    /// The five lists a script component can sit in.
    enum class ScriptList
    {
        Update,
        FixedUpdate,
        LateUpdate,
        GUI,
        RenderObject,
    };
    /// Whether the behaviour's node of that list is linked (tests and diagnostics).
    bool IsInList(ScriptList list) const;

    // [SECTION] Calls

    /// The table entry without arguments, when the game object is active.
    void CallMethodByIndex(int32_t index);
    /// The method without arguments, whatever the game object's state.
    void InvokeMethod(MonoMethod* method);
    /// The one-argument call of SendMessage and of coroutines by name; the coroutine the method started, or null.
    Coroutine* InvokeMethodChecked(MonoMethod* method, MonoObject* argument);
    void CallAwake();
    /// Start when it has not run yet, then OnRenderObject.
    void RenderObject();
    /// Main and then Start, once.
    void CallStart();
    /// Start when it has not run yet, then OnRenderImage with the two textures (null destination: the screen).
    void RenderImageFilter(RenderTexture* source, RenderTexture* destination);
    /// OnDisable and OnDisableINTERNAL of a scriptable object; whether the instance is still alive afterwards.
    bool CallDisableMessages();
    /// Runs an OnGUI method between the GUI layer's begin and end steps; whether the event was used.
    bool CallOnGUI(MonoMethod* method, const InputEvent* event, int32_t guiInteger, bool useLayout,
                   int32_t firstEndFlag, int32_t secondEndFlag);

    // [SECTION] Messages

    /// The class-wide handler of every message sent to script components.
    static void HandleMessage(Fenra::Component* receiver, int32_t messageID, MessageData& data);
    static bool WillHandleMessage(Fenra::Component* receiver, int32_t messageID, MessageData& data);

    // [SECTION] Coroutines

    /// Turns a method's result into a running coroutine; the record when it still runs after its first step.
    Coroutine* CreateCoroutine(MonoObject* result, MonoMethod* startingMethod);
    Coroutine* StartCoroutineByName(const char* name, MonoObject* argument);
    /// The same, wrapped in a new managed FenraEngine.Coroutine; null when it did not keep running.
    MonoObject* StartCoroutineByNameManaged(const char* name, MonoObject* argument);
    MonoObject* StartCoroutineFromEnumerator(MonoObject* enumerator);
    /// Stops the coroutines started by that name that wait on a delayed call.
    void StopCoroutineByName(const char* name);
    void StopAllCoroutines();
    List<Coroutine>& GetCoroutines() { return m_Coroutines; }

    // [SECTION] Invoked calls

    /// Calls the named parameterless method after the delay, then every repeat rate when it is not 0. A rate
    /// that is neither 0 nor above 0.00001 raises FenraException (so only a binding may call this).
    void InvokeDelayed(const char* name, float delay, float repeatRate);
    static void InvokeCallback(Object* object, void* userData);
    bool IsInvoking(const char* name) const;
    bool IsInvokingAny() const;
    void CancelInvoke(const char* name);
    void CancelInvokeAll();

    /// How the GUI layer turns a native event into a managed Event and reads back whether it was used. Until it
    /// is installed, OnGUI methods run with a null event and never report it used.
    struct GUIEventFunctions
    {
        MonoObject* (*toManaged)(const InputEvent& event) = nullptr;
        bool (*isUsed)(MonoObject* managedEvent) = nullptr;
    };
    static void SetGUIEventFunctions(const GUIEventFunctions& functions);
    static const GUIEventFunctions& GetGUIEventFunctions();
    /// How physics makes the managed Collision of a collision message. Until it is installed, collision messages
    /// do not reach scripts.
    using CollisionToManaged = MonoObject* (*)(void* nativeCollision);
    static void SetCollisionToManaged(CollisionToManaged convert);

private:
    template <class TransferFunction> void TransferEngineFields(TransferFunction& transfer);
    template <class TransferFunction> void TransferScriptInstance(TransferFunction& transfer);
    void CallUpdateMethod(int32_t index);
    void LogUnusableScript(MonoScript* script);
    MonoObject* CreateManagedCoroutine(Coroutine* coroutine);

    MonoBehaviourListNode m_GUINode;
    MonoBehaviourListNode m_RenderObjectNode;
    PPtr<MonoScript> m_Script;
    MonoClass* m_ScriptClass = nullptr;
    // Views of the script's tables; they stay valid while the script lives (its destruction clears them here).
    const std::vector<MonoMethod*>* m_Methods = nullptr;
    const std::map<std::string, MonoMethod*>* m_MethodMap = nullptr;
    List<Coroutine> m_Coroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    int32_t m_ScriptStatus = -1;
    std::string m_Name;
    bool m_DidAwake = false;
    bool m_DidStart = false;
    bool m_UseGUILayout = true;
    bool m_IsDestroying = false;
    // Its managed wrapper holds this address, so the list lives inside the behaviour and never moves.
    IDList m_GUIIDList;
};

/// Script components with OnGUI and with OnRenderObject while they are enabled and active, in the order they
/// joined; the GUI manager and the render manager walk them.
MonoBehaviourList& GetGUIScripts();
MonoBehaviourList& GetRenderObjectScripts();
/// OnRenderObject to every script of that list once: a script that leaves the list during the pass is not called,
/// one that joins it waits for the next pass.
void InvokeRenderObjectScripts();

// [SECTION] SendMessage family: by name, to the script components of game objects

/// Every script component of an active game object with a method of that name gets the call, in component order;
/// native components get nothing. Whether any had the method.
bool SendMessageToScripts(Fenra::GameObject& gameObject, const char* name, MonoObject* argument);
/// The game object, then each parent up the transform chain.
bool SendMessageUpwardsToScripts(Fenra::GameObject& gameObject, const char* name, MonoObject* argument);
/// The game object, then each child's subtree, depth first in child order.
bool BroadcastMessageToScripts(Fenra::GameObject& gameObject, const char* name, MonoObject* argument);
bool SendMessageToScriptsManaged(Fenra::GameObject& gameObject, MonoString* name, MonoObject* argument);
bool SendMessageUpwardsToScriptsManaged(Fenra::GameObject& gameObject, MonoString* name, MonoObject* argument);
bool BroadcastMessageToScriptsManaged(Fenra::GameObject& gameObject, MonoString* name, MonoObject* argument);

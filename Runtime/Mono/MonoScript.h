#pragma once
// A script asset: names one managed class by assembly, namespace and class name. When it is loaded the class is
// resolved, classified and inspected once: every message method the engine may call on its instances is looked
// up and checked, and the result is kept as a method table indexed by ScriptMethodIndex. Script components call
// their methods only through this table, so a method that fails a check is never called.
//
// The manager keeps the set of script assets (by instance ID); the finds below walk it in instance-ID order.

#include "Runtime/Scripting/TextAsset.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct _MonoClass MonoClass;
typedef struct _MonoMethod MonoMethod;

/// Indexes of the fixed message methods; registered message m has index kFixedMethodCount + m.
namespace ScriptMethodIndex
{
    enum : int32_t
    {
        Update = 0,
        LateUpdate = 1,
        FixedUpdate = 2,
        Awake = 3,
        Start = 4,
        Main = 5,
        OnRenderObject = 6,
        OnEnable = 7,
        OnDisable = 8,
        OnDisableInternal = 9,
        StartCoroutine = 10,
        MainCoroutine = 11,
        OnRenderImage = 12,
        OnDrawGizmos = 13,
        OnGUI = 14,
        OnValidate = 15,
        OnSerializeNetworkView = 16,
        OnNetworkInstantiate = 17,
        OnDestroy = 18,
    };
    constexpr int32_t kFixedMethodCount = 19;
    const char* GetFixedMethodName(int32_t index);
} // namespace ScriptMethodIndex

/// A namespace rather than an enum class: the component rules (GameObjectUtility.h) add their own names for the
/// same numbers to it.
namespace ScriptClassStatus
{
    enum Value : int32_t
    {
        Unresolved = -1,
        MonoBehaviour = 0,
        ScriptableObject = 1,
        NotAScript = 2,
        EditorScriptableObject = 3,
        ClassNotFound = 4,
        ClassIsAbstract = 5,
    };
}

class MonoScript : public TextAsset
{
    FENRA_OBJECT(MonoScript, TextAsset)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kVersion = 4;

    MonoScript(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode) {}
    /// Script components that run this script lose their instances.
    ~MonoScript() override;

    /// Unless the mode has the bit of value 2 (read on the loading thread, resolved there), resolves the class
    /// and rebuilds the table.
    void AfterLoad(AfterLoadMode mode) override;
    void AfterLoadThreaded() override { Rebuild(); }

    // The text asset's own fields are not part of a script asset.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_ExecutionOrder, "m_ExecutionOrder", 16);
        transfer.Transfer(m_PropertiesHash, "m_PropertiesHash", 16);
        transfer.Transfer(m_ClassName, "m_ClassName", 16);
        transfer.Transfer(m_Namespace, "m_Namespace", 16);
        transfer.Transfer(m_AssemblyName, "m_AssemblyName", 16);
        transfer.Transfer(m_IsEditorScript, "m_IsEditorScript", 1);
    }

    /// Resolves the class through the manager and rebuilds the method table.
    void Rebuild();
    /// Classifies the class and fills the method table; true when a table was built.
    bool RebuildMethodTable(MonoClass* klass);

    /// The method of that name from the class or its script bases; null without a resolved class.
    MonoMethod* FindMethod(const char* name) const;
    /// The table entry; null for a method the script does not implement or that failed its check.
    MonoMethod* GetMethod(int32_t index) const;
    size_t GetMethodTableSize() const { return m_Methods.size(); }
    /// The table and the map, for script components to keep views of; both live until the next rebuild.
    const std::vector<MonoMethod*>& GetMethodTable() const { return m_Methods; }
    const std::map<std::string, MonoMethod*>& GetMethodMap() const { return m_MethodMap; }
    ScriptClassStatus::Value GetStatus() const { return m_Status; }
    MonoClass* GetClass() const { return m_Class; }

    /// Who hears the name of every method that carries the RPC attribute, as each method table is built (the
    /// networking layer registers them as remote procedures); none by default.
    using RPCMethodNameHook = void (*)(const std::string& name);
    static void SetRPCMethodNameHook(RPCMethodNameHook hook);

    std::string GetScriptClassName() const override { return m_ClassName; }
    std::string GetScriptFullClassName() const;
    uint32_t GetPropertiesHash() const { return m_PropertiesHash; }
    /// Names the class, clears the hash and the editor flag, and takes the assembly's display name.
    void InitFromClass(MonoClass* klass);

    int32_t m_ExecutionOrder = 0;
    uint32_t m_PropertiesHash = 0;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript = false;

private:
    void FillFixedEntries();
    void FillMessageEntries();
    void ReportRPCMethodNames() const;
    void LogScriptError(const std::string& message) const;
    bool AcceptsParameters(MonoMethod* method, const char* name, MonoClass* first, MonoClass* second,
                           const char* firstName, const char* secondName) const;

    MonoClass* m_Class = nullptr;
    std::vector<MonoMethod*> m_Methods;
    std::map<std::string, MonoMethod*> m_MethodMap;
    ScriptClassStatus::Value m_Status = ScriptClassStatus::Unresolved;
};

/// A new script asset for the class, entered in the manager's set and resolved; null without a class.
MonoScript* CreateMonoScriptForClass(MonoClass* klass);
/// The first script asset of the manager's set whose resolved class is the class; null when none.
MonoScript* FindMonoScriptForClass(MonoClass* klass);
/// By class name alone.
MonoScript* FindMonoScriptByClassName(const std::string& className);
/// By class name, namespace and assembly name.
MonoScript* FindMonoScript(const std::string& className, const std::string& space, const std::string& assemblyName);

/// The native class ID nearest to a managed class: the first of the class and its bases that lies in the engine
/// namespace and names a registered native class ("ScriptableObject" counts as "MonoBehaviour"); -1 for none.
int32_t ClassIDForScriptClass(MonoClass* klass);

/// Every instance (or static) method of the class and its bases up to, not including, `stopClass`, by name;
/// of a name found in several classes the most derived one is kept.
void CollectMethodsByName(std::map<std::string, MonoMethod*>& methods, MonoClass* klass, bool isStatic,
                          MonoClass* stopClass);

#pragma once
// A script asset: names one managed class by assembly, namespace and class name. When it is loaded the class is
// resolved, classified and inspected once: every message method the engine may call on its instances is looked
// up and checked, and the result is kept as a method table indexed by ScriptMethodIndex. Script components call
// their methods only through this table, so a method that fails a check is never called.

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
}

enum class ScriptClassStatus : int32_t
{
    Unresolved = -1,
    MonoBehaviour = 0,
    ScriptableObject = 1,
    NotAScript = 2,
    EditorScriptableObject = 3,
    ClassNotFound = 4,
    ClassIsAbstract = 5,
};

class MonoScript
{
public:
    /// Unless the mode has the bit of value 2, resolves the class and rebuilds the table.
    void AfterLoad(int32_t mode);
    /// Resolves the class through the manager and rebuilds the method table.
    void Rebuild();
    /// Classifies the class and fills the method table; true when a table was built.
    bool RebuildMethodTable(MonoClass* klass);

    /// The method of that name from the class or its script bases; null without a resolved class.
    MonoMethod* FindMethod(const char* name) const;
    /// The table entry; null for a method the script does not implement or that failed its check.
    MonoMethod* GetMethod(int32_t index) const;
    size_t GetMethodTableSize() const { return m_Methods.size(); }
    ScriptClassStatus GetStatus() const { return m_Status; }
    MonoClass* GetClass() const { return m_Class; }

    const std::string& GetScriptClassName() const { return m_ClassName; }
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
    void LogScriptError(const std::string& message) const;
    bool AcceptsParameters(MonoMethod* method, const char* name, MonoClass* first, MonoClass* second,
                           const char* firstName, const char* secondName) const;

    MonoClass* m_Class = nullptr;
    std::vector<MonoMethod*> m_Methods;
    std::map<std::string, MonoMethod*> m_MethodMap;
    ScriptClassStatus m_Status = ScriptClassStatus::Unresolved;
};

/// The native class ID nearest to a managed class: the first of the class and its bases that lies in the engine
/// namespace and names a registered native class ("ScriptableObject" counts as "MonoBehaviour"); -1 for none.
int32_t ClassIDForScriptClass(MonoClass* klass);

/// Every instance (or static) method of the class and its bases up to, not including, `stopClass`, by name;
/// of a name found in several classes the most derived one is kept.
void CollectMethodsByName(std::map<std::string, MonoMethod*>& methods, MonoClass* klass, bool isStatic,
                          MonoClass* stopClass);

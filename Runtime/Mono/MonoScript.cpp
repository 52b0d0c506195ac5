/*
 * Binds a script asset to its Mono class and builds the method table used to call into that class.
 * Rebuild finds the class by assembly, namespace and name, then RebuildMethodTable classifies it,
 * gathers its instance methods by name and fills two ranges of slots: fixed entry points first,
 * then one slot per engine message. A method whose signature does not fit is logged and its slot
 * stays null. The free functions at the end create script assets for classes and search the set of
 * scripts held by the manager, which also supplies the common classes that the signature checks
 * compare against.
 */
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <cstring>
#include <set>

namespace
{
    constexpr uint32_t kScriptErrorMode = 0x804;
    // Bit tested in a message's options; FillMessageEntries leaves the slot null for a message
    // without it, even if the script declares a method of that name.
    constexpr uint32_t kSendToScripts = 1;

    // clang-format off
    const char* const kFixedMethodNames[ScriptMethodIndex::kFixedMethodCount] = {
        "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
        "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
        "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy",
    };
    // clang-format on

    const CommonMonoClasses* Common()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    }

    // Prefers the class cached in the common classes and falls back to a lookup by name while that
    // cache entry is still null.
    MonoClass* EngineMonoBehaviourClass()
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return nullptr;
        MonoClass* klass = manager->GetCommonClasses().monoBehaviour;
        return klass != nullptr ? klass : manager->FindEngineClass("MonoBehaviour", true);
    }

    MonoClass* EngineClass(const char* name)
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? manager->FindEngineClass(name, true) : nullptr;
    }

    // A null on either side gives false, so a base class that could not be found matches nothing.
    // The last argument makes implemented interfaces count as bases too.
    bool DerivesFrom(MonoClass* klass, MonoClass* base)
    {
        return klass != nullptr && base != nullptr && (klass == base || mono_class_is_subclass_of(klass, base, true));
    }

    uint32_t ParameterCount(MonoMethod* method)
    {
        return mono_signature_get_param_count(mono_method_signature(method));
    }

    // Mono hands out parameter types one at a time through the iterator, so reaching index 1 takes
    // two calls. Callers check ParameterCount first, since running past the last parameter yields
    // null.
    MonoType* Parameter(MonoMethod* method, uint32_t index)
    {
        void* iterator = nullptr;
        MonoType* type = nullptr;
        for (uint32_t i = 0; i <= index; ++i)
            type = mono_signature_get_params(mono_method_signature(method), &iterator);
        return type;
    }

    // The return type must be exactly IEnumerator; a method declared to return a class that
    // implements it does not count as a coroutine.
    bool ReturnsEnumerator(MonoMethod* method)
    {
        const CommonMonoClasses* common = Common();
        MonoType* type = mono_signature_get_return_type(mono_method_signature(method));
        return common != nullptr && common->iEnumerator != nullptr && type != nullptr &&
               mono_class_from_mono_type(type) == common->iEnumerator;
    }

    // A parameter of class P accepts an argument of class E when P is System.Object or E derives from P.
    bool ParameterAccepts(MonoType* parameter, MonoClass* expected)
    {
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        return parameterClass == mono_get_object_class() || DerivesFrom(expected, parameterClass);
    }

    // Supplies the type name for the error text. Collision is tested first because the range test
    // after it gives every code from Int upwards an empty name; the codes left are native class
    // IDs.
    std::string MessageParameterClassName(int32_t parameterType)
    {
        if (parameterType == MessageParameterType::Collision)
            return "Collision";
        if (parameterType >= MessageParameterType::Int)
            return std::string();
        return NativeClassTables::GetClassName(parameterType);
    }
} // namespace

// Only covers the fixed range. Indices from kFixedMethodCount upwards belong to messages and give
// an empty string here, as negative ones do.
const char* ScriptMethodIndex::GetFixedMethodName(int32_t index)
{
    return index >= 0 && index < kFixedMethodCount ? kFixedMethodNames[index] : "";
}

// Climbs from the class to its nearest ancestor in the FenraEngine namespace that has a native
// class ID. A game class deriving from MonoBehaviour, for example, is skipped because of its own
// namespace and resolves to the ID of MonoBehaviour. The result is -1 when the chain ends without
// a match.
int32_t ClassIDForScriptClass(MonoClass* klass)
{
    for (; klass != nullptr; klass = mono_class_get_parent(klass))
    {
        if (std::strcmp(mono_class_get_namespace(klass), "FenraEngine") != 0)
            continue;
        const char* name = mono_class_get_name(klass);
        // ScriptableObject is looked up under the name MonoBehaviour, so both managed bases lead
        // to the same native class ID.
        if (std::strcmp(name, "ScriptableObject") == 0)
            name = "MonoBehaviour";
        const int32_t classID = NativeClassTables::FindClassID(name);
        if (classID != -1)
            return classID;
    }
    return -1;
}

// Walks from the class towards its root and stops before stopClass, whose own methods are left
// out. A null stopClass, or one that is not an ancestor, lets the walk run through to the root.
void CollectMethodsByName(std::map<std::string, MonoMethod*>& methods, MonoClass* klass, bool isStatic,
                          MonoClass* stopClass)
{
    for (; klass != nullptr && klass != stopClass; klass = mono_class_get_parent(klass))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            const bool methodIsStatic = (mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) != 0;
            // emplace keeps an existing entry, so the most derived method wins over a base method
            // of the same name. Among overloads in one class, the first one Mono lists is kept and
            // the others are dropped.
            if (methodIsStatic == isStatic)
                methods.emplace(mono_method_get_name(method), method);
        }
    }
}

FENRA_IMPLEMENT_CLASS(MonoScript)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(MonoScript)

// [SECTION] Resolving

MonoScript::~MonoScript()
{
    // The components' views of the tables die with this asset.
    std::vector<Object*> behaviours;
    // Components refer to their script by instance ID, so the owners are found by scanning every
    // live MonoBehaviour and comparing IDs.
    Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, behaviours);
    for (Object* object : behaviours)
    {
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetScriptInstanceID() == GetInstanceID())
            MonoBehaviour::ReleaseScriptInstance(*behaviour);
    }
}

void MonoScript::AfterLoad(AfterLoadMode mode)
{
    TextAsset::AfterLoad(mode);
    // With this bit set in the mode, the table is left as it is until something calls Rebuild or
    // RebuildMethodTable.
    if ((static_cast<int32_t>(mode) & 2) == 0)
        Rebuild();
}

// Looks the class up afresh from the three stored names. Without a manager or a match the class is
// null, which RebuildMethodTable records as ClassNotFound.
void MonoScript::Rebuild()
{
    MonoManager* manager = GetMonoManagerPtr();
    MonoClass* klass = manager != nullptr ? manager->GetScriptClass(m_AssemblyName, m_Namespace, m_ClassName) : nullptr;
    RebuildMethodTable(klass);
}

std::string MonoScript::GetScriptFullClassName() const
{
    return m_Namespace.empty() ? m_ClassName : m_Namespace + "." + m_ClassName;
}

// Stores the names that Rebuild later uses to find the class again, so this must run before the
// table is built from them. It does not set m_Class itself.
void MonoScript::InitFromClass(MonoClass* klass)
{
    m_ClassName = mono_class_get_name(klass);
    m_Namespace = mono_class_get_namespace(klass);
    m_PropertiesHash = 0;
    m_IsEditorScript = false;
    MonoAssembly* assembly = mono_image_get_assembly(mono_class_get_image(klass));
    MonoAssemblyName* name = assembly != nullptr ? mono_assembly_get_name(assembly) : nullptr;
    // Mono allocates this string for the caller, so it is copied and then released with mono_free.
    // If no name can be obtained, m_AssemblyName keeps its previous value.
    char* displayName = name != nullptr ? mono_stringify_assembly_name(name) : nullptr;
    if (displayName != nullptr)
    {
        m_AssemblyName = displayName;
        mono_free(displayName);
    }
}

MonoMethod* MonoScript::FindMethod(const char* name) const
{
    if (m_Class == nullptr)
        return nullptr;
    auto found = m_MethodMap.find(name);
    return found != m_MethodMap.end() ? found->second : nullptr;
}

// Null means an index outside the table, a slot whose method is absent or was refused, or a table
// left empty by a failed rebuild. Callers have to test the result before invoking it.
MonoMethod* MonoScript::GetMethod(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Methods.size())
        return nullptr;
    return m_Methods[static_cast<size_t>(index)];
}

void MonoScript::LogScriptError(const std::string& message) const
{
    FENRA_LOG_ENTRY(kScriptErrorMode, message, GetInstanceID());
}

// [SECTION] The method table

bool MonoScript::RebuildMethodTable(MonoClass* klass)
{
    // Everything is cleared before the first check, so each early return leaves empty tables and
    // no method pointers from the previous class.
    m_Methods.clear();
    m_MethodMap.clear();
    m_Class = nullptr;

    if (klass == nullptr)
    {
        m_Status = ScriptClassStatus::ClassNotFound;
        return false;
    }
    // Set before the remaining checks, so an abstract class or one that is not a script still
    // keeps its class pointer, with m_Status telling why the tables are empty.
    m_Class = klass;
    // C# static classes and interfaces carry the abstract flag as well, so they end here too.
    if ((mono_class_get_flags(klass) & MONO_TYPE_ATTR_ABSTRACT) != 0)
    {
        m_Status = ScriptClassStatus::ClassIsAbstract;
        return false;
    }

    MonoClass* monoBehaviour = EngineMonoBehaviourClass();
    if (DerivesFrom(klass, monoBehaviour))
        m_Status = ScriptClassStatus::MonoBehaviour;
    else if (DerivesFrom(klass, EngineClass("ScriptableObject")))
        m_Status = ScriptClassStatus::ScriptableObject;
    else
    {
        m_Status = ScriptClassStatus::NotAScript;
        return false;
    }
    // An editor script is valid only as a ScriptableObject. One deriving from MonoBehaviour is
    // turned into NotAScript and gets no table.
    if (m_IsEditorScript)
    {
        if (m_Status != ScriptClassStatus::ScriptableObject)
        {
            m_Status = ScriptClassStatus::NotAScript;
            return false;
        }
        m_Status = ScriptClassStatus::EditorScriptableObject;
    }

    // The map must be filled before the steps below, which all read it. For a ScriptableObject,
    // monoBehaviour is not an ancestor, so the methods of its engine bases are collected too.
    CollectMethodsByName(m_MethodMap, klass, false, monoBehaviour);
    ReportRPCMethodNames();

    // Sizes the table for both ranges and nulls every slot. The fill functions write by index and
    // only on success, so this has to come first.
    m_Methods.assign(ScriptMethodIndex::kFixedMethodCount + NativeClassTables::GetMessages().size(), nullptr);
    FillFixedEntries();
    FillMessageEntries();
    return true;
}

// A null secondName selects the one-parameter form, in which second is not used. If an expected
// class is null because it was not found, only a System.Object parameter passes. Each refusal is
// logged against this script.
bool MonoScript::AcceptsParameters(MonoMethod* method, const char* name, MonoClass* first, MonoClass* second,
                                   const char* firstName, const char* secondName) const
{
    const uint32_t count = ParameterCount(method);
    if (secondName == nullptr)
    {
        if (count != 1)
        {
            LogScriptError(FormatString("Script error: %s.\nThe function must have exactly 1 parameter.\n"
                                        "The function will be ignored.",
                                        name));
            return false;
        }
        if (!ParameterAccepts(Parameter(method, 0), first))
        {
            LogScriptError(FormatString("Script error: %s.\nThe function parameter has to be of type: %s\n"
                                        "The function will be ignored.",
                                        name, firstName));
            return false;
        }
        return true;
    }

    if (count != 2)
    {
        LogScriptError(FormatString("Script error: %s.\nThe function must have exactly 2 parameters.\n"
                                    "The function will be ignored.",
                                    name));
        return false;
    }
    if (!ParameterAccepts(Parameter(method, 0), first) || !ParameterAccepts(Parameter(method, 1), second))
    {
        LogScriptError(FormatString("Script error: %s.\nThe function parameters have to of type: %s and %s\n"
                                    "The function will be ignored.",
                                    name, firstName, secondName));
        return false;
    }
    return true;
}

namespace
{
    // One hook shared by all scripts; null turns the reporting off.
    MonoScript::RPCMethodNameHook g_RPCMethodNameHook = nullptr;
}

// Replaces the previous hook. Names are reported only while a table is being rebuilt, so scripts
// built before this call are not reported until their next rebuild.
void MonoScript::SetRPCMethodNameHook(RPCMethodNameHook hook)
{
    g_RPCMethodNameHook = hook;
}

// Passes the hook the name of each collected instance method that carries the RPC attribute. Names
// come in map order, and an overridden or overloaded name is judged only by the one method the map
// kept.
void MonoScript::ReportRPCMethodNames() const
{
    const CommonMonoClasses* common = Common();
    MonoClass* rpc = common != nullptr ? common->rpc : nullptr;
    if (g_RPCMethodNameHook == nullptr || rpc == nullptr)
        return;
    for (const auto& [name, method] : m_MethodMap)
    {
        MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method);
        if (attributes == nullptr)
            continue;
        const bool isRPC = mono_custom_attrs_has_attr(attributes, rpc);
        // The attribute info belongs to the caller and is freed here, before the hook runs, on
        // both outcomes of the test.
        mono_custom_attrs_free(attributes);
        if (isRPC)
            g_RPCMethodNameHook(name);
    }
}

// Checks each fixed name against the signature its slot demands. Three entries take parameters;
// the rest must take none, and only the coroutine slots admit an IEnumerator return.
void MonoScript::FillFixedEntries()
{
    const CommonMonoClasses* common = Common();
    MonoClass* bitStream = common != nullptr ? common->bitStream : nullptr;
    MonoClass* messageInfo = common != nullptr ? common->networkMessageInfo : nullptr;
    MonoClass* renderTexture = common != nullptr ? common->renderTexture : nullptr;

    for (int32_t i = 0; i < ScriptMethodIndex::kFixedMethodCount; ++i)
    {
        const char* name = kFixedMethodNames[i];
        MonoMethod* method = FindMethod(name);
        if (method == nullptr)
            continue;

        bool accepted = false;
        if (i == ScriptMethodIndex::OnSerializeNetworkView)
        {
            // Both a one-parameter and a two-parameter form are allowed. Any other count goes to
            // the two-parameter check, so a method with none or three is reported as needing
            // exactly 2.
            if (ParameterCount(method) == 1)
                accepted = AcceptsParameters(method, name, bitStream, nullptr, "BitStream", nullptr);
            else
                accepted = AcceptsParameters(method, name, bitStream, messageInfo, "BitStream", "NetworkMessageInfo");
        }
        else if (i == ScriptMethodIndex::OnNetworkInstantiate)
            accepted = AcceptsParameters(method, name, messageInfo, nullptr, "NetworkMessageInfo", nullptr);
        else if (i == ScriptMethodIndex::OnRenderImage)
            accepted = AcceptsParameters(method, name, renderTexture, renderTexture, "RenderTexture", "RenderTexture");
        else if (ParameterCount(method) != 0)
            LogScriptError(std::string("Script error: ") + name + "() can not take parameters.");
        else if (ReturnsEnumerator(method))
        {
            // Start and Main each appear twice in the name table, as a plain and a coroutine slot.
            // A Start returning IEnumerator fills only StartCoroutine, and the plain slot stays
            // null without an error. A Start with another return type reaches the last branch for
            // both indices and fills both slots.
            if (i == ScriptMethodIndex::StartCoroutine || i == ScriptMethodIndex::MainCoroutine)
                accepted = true;
            else if (i != ScriptMethodIndex::Start && i != ScriptMethodIndex::Main)
                LogScriptError(std::string("Script error: ") + name + "() can not be a coroutine.");
        }
        else
            accepted = true;

        if (accepted)
            m_Methods[static_cast<size_t>(i)] = method;
    }
}

// Message m lives in slot kFixedMethodCount + m, so the message at position 3 is found at
// kFixedMethodCount + 3. The table therefore depends on the order of GetMessages at the time of
// the rebuild.
void MonoScript::FillMessageEntries()
{
    const CommonMonoClasses* common = Common();
    MonoManager* manager = GetMonoManagerPtr();
    const std::vector<ScriptMessageInfo>& messages = NativeClassTables::GetMessages();
    for (size_t m = 0; m < messages.size(); ++m)
    {
        const ScriptMessageInfo& message = messages[m];
        if ((message.options & kSendToScripts) == 0)
            continue;
        MonoMethod* method = FindMethod(message.name.c_str());
        if (method == nullptr)
            continue;

        const std::string firstLine = "Script error: " + message.name + "\n";
        const uint32_t count = ParameterCount(method);
        bool accepted = false;
        // A message carries at most one argument. A method without parameters is accepted even
        // when the message has one to offer, while a method with one is refused if the message has
        // none.
        if (count >= 2)
            LogScriptError(firstLine + "The message must have 0 or 1 parameters.\n" + "The message will be ignored.");
        else if (count == 0)
            accepted = true;
        else if (message.parameterType == MessageParameterType::None)
            LogScriptError(firstLine + "The message may not have any parameters.\n");
        else
        {
            MonoType* parameter = Parameter(method, 0);
            MonoClass* parameterClass = mono_class_from_mono_type(parameter);
            const int typeCode = mono_type_get_type(parameter);
            const int32_t type = message.parameterType;

            MonoClass* named = nullptr;
            // Some messages name a managed class for their argument; a parameter of exactly that
            // class is accepted before any native class ID is considered.
            if (!message.managedParameterClass.empty() && manager != nullptr)
                named = manager->FindClassInAssemblies(message.managedParameterClass.c_str(), "FenraEngine");

            // Each rule below is an alternative; the first that holds accepts the method.
            if (named != nullptr && parameterClass == named)
                accepted = true;
            else if (parameterClass == mono_get_object_class())
                accepted = true;
            else if (type == MessageParameterType::Collision)
                accepted = common != nullptr && common->collision != nullptr && parameterClass == common->collision;
            else
            {
                // The parameter may be the message's own class or a base of it, because the test
                // asks whether the sent type derives from the declared one. Only codes below Int
                // are class IDs, hence the range check before IsDerivedFrom. AnyObject accepts the
                // method whatever class it declares.
                const int32_t parameterClassID = ClassIDForScriptClass(parameterClass);
                accepted = (parameterClassID != -1 && type < MessageParameterType::Int &&
                            NativeClassTables::IsDerivedFrom(type, parameterClassID)) ||
                           type == MessageParameterType::AnyObject;
            }
            // Bool, Int and Float have no native class ID, so they are matched by Mono type code.
            // The match is exact: for an Int message, int passes here but long or float does not.
            if (!accepted)
                accepted = (typeCode == MONO_TYPE_BOOLEAN && type == MessageParameterType::Bool) ||
                           (typeCode == MONO_TYPE_I4 && type == MessageParameterType::Int) ||
                           (typeCode == MONO_TYPE_R4 && type == MessageParameterType::Float);
            if (!accepted)
                LogScriptError(firstLine + "This message parameter has to be of type: " +
                               MessageParameterClassName(type) + "\n" + "The message will be ignored.");
        }
        if (accepted)
            m_Methods[ScriptMethodIndex::kFixedMethodCount + m] = method;
    }
}

// [SECTION] The manager's script set

MonoScript* CreateMonoScriptForClass(MonoClass* klass)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (klass == nullptr || manager == nullptr)
        return nullptr;
    MonoScript* script = static_cast<MonoScript*>(Object::CreateByClassID(MonoScript::kClassID));
    if (script == nullptr)
        return nullptr;
    script->Reset();
    script->InitFromClass(klass);
    manager->AddScript(*script);
    script->AfterLoad(AfterLoadMode::CreatedOrCopied);
    return script;
}

namespace
{
    // Walks the set in instance-ID order; entries whose asset is gone are erased on the way.
    template <class Predicate> MonoScript* FindScript(Predicate matches)
    {
        MonoManager* manager = GetMonoManagerPtr();
        if (manager == nullptr)
            return nullptr;
        std::set<PPtr<MonoScript>>& scripts = manager->GetScriptSet();
        for (auto it = scripts.begin(); it != scripts.end();)
        {
            Object* object = InstanceIDToObject(it->GetInstanceID());
            // An ID that now resolves to an object of another kind is dropped just like one that
            // resolves to nothing.
            if (!Object::IsKindOf(object, MonoScript::kClassID))
            {
                // erase returns the next position, which is why the loop header does not advance
                // the iterator. The walk ends at the first match, so stale entries behind it stay
                // until a later search reaches them.
                it = scripts.erase(it);
                continue;
            }
            MonoScript* script = static_cast<MonoScript*>(object);
            if (matches(*script))
                return script;
            ++it;
        }
        return nullptr;
    }
} // namespace

MonoScript* FindMonoScriptForClass(MonoClass* klass)
{
    // Scripts whose class was not found hold a null class pointer, so a null argument is turned
    // away instead of being compared.
    if (klass == nullptr)
        return nullptr;
    return FindScript([klass](const MonoScript& script) { return script.GetClass() == klass; });
}

// Ignores namespace and assembly. If several scripts share the class name, the first in set order
// is returned.
MonoScript* FindMonoScriptByClassName(const std::string& className)
{
    return FindScript([&](const MonoScript& script) { return script.m_ClassName == className; });
}

// All three strings must match exactly. InitFromClass stores the full assembly display name,
// including version and culture, so a bare assembly name does not find a script set up that way.
MonoScript* FindMonoScript(const std::string& className, const std::string& space, const std::string& assemblyName)
{
    return FindScript(
        [&](const MonoScript& script) {
            return script.m_ClassName == className && script.m_Namespace == space &&
                   script.m_AssemblyName == assemblyName;
        });
}

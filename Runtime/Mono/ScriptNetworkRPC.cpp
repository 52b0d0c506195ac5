#include "Runtime/Mono/ScriptNetworkRPC.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkRPCArguments.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/ScratchObject.h"
#include "Runtime/Utilities/StringFormat.h"

#include <array>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

struct ScriptRPCMethod
{
    MonoMethod* method = nullptr;
    bool hasAttribute = false;
    bool returnsEnumerator = false;
    std::vector<RPCParameter> parameters;
    /// The vtable of each parameter's class in the domain the method was described in (null when it has none): an
    /// argument of exactly that class takes the parameter's wire type and name without working them out again.
    std::vector<MonoVTable*> parameterVTables;
};

namespace
{
    /// FenraEngine.NetworkMessageInfo as the runtime lays it out: a double, a player index, a view ID.
    struct ManagedMessageInfo
    {
        double timestamp;
        int32_t sender;
        uint32_t levelPrefix;
        uint32_t id;
        uint32_t type;
    };
    static_assert(sizeof(ManagedMessageInfo) == 24);

    const CommonMonoClasses* Common()
    {
        MonoManager* manager = GetMonoManagerPtr();
        return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
    }

    bool g_CacheEnabled = true;

    /// Orders (class, name) keys; looks them up by a view of the name, so a call allocates nothing.
    struct MethodKeyLess
    {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const
        {
            if (a.first != b.first)
                return a.first < b.first;
            return std::string_view(a.second) < std::string_view(b.second);
        }
    };
    using MethodCacheMap = std::map<std::pair<MonoClass*, std::string>, ScriptRPCMethod, MethodKeyLess>;

    MethodCacheMap& MethodCache()
    {
        static MethodCacheMap cache;
        return cache;
    }

    /// The entry found last, in front of the map: a call looks its method up to pack and again to invoke, and a
    /// script sends the same call again and again. Entries stay where they are until the map is cleared.
    struct LastFoundMethod
    {
        MonoClass* klass = nullptr;
        std::string name;
        const ScriptRPCMethod* method = nullptr;
    };

    LastFoundMethod& LastFound()
    {
        static LastFoundMethod last;
        return last;
    }

    bool IsClass(MonoClass* klass, MonoClass* expected)
    {
        return expected != nullptr && klass == expected;
    }

    /// The wire type of a value of this class (a declared parameter's or a supplied argument's).
    RPCValueType TypeOfClass(MonoClass* klass)
    {
        const CommonMonoClasses* c = Common();
        if (klass == nullptr || c == nullptr)
            return RPCValueType::Unsupported;
        if (klass == mono_get_boolean_class())
            return RPCValueType::Bool;
        if (klass == mono_get_int32_class())
            return RPCValueType::Int;
        if (klass == mono_get_single_class())
            return RPCValueType::Float;
        if (klass == mono_get_string_class())
            return RPCValueType::String;
        if (IsClass(klass, c->networkPlayer))
            return RPCValueType::Player;
        if (IsClass(klass, c->networkViewID))
            return RPCValueType::ViewID;
        if (IsClass(klass, c->vector3))
            return RPCValueType::Vector3;
        if (IsClass(klass, c->quaternion))
            return RPCValueType::Quaternion;
        if (IsClass(klass, c->networkMessageInfo))
            return RPCValueType::MessageInfo;
        // Arrays of any other element would carry their memory as it lies: only bytes travel.
        if (mono_class_get_rank(klass) == 1 && mono_class_get_element_class(klass) == mono_get_byte_class())
            return RPCValueType::ByteArray;
        return RPCValueType::Unsupported;
    }

    std::string ClassName(MonoClass* klass)
    {
        return klass != nullptr ? mono_class_get_name(klass) : "null";
    }

    /// What a boxed value type holds: it follows the object header (held to the runtime's at start-up).
    const void* BoxedValue(MonoObject* object)
    {
        return reinterpret_cast<const uint8_t*>(object) + sizeof(MonoObject);
    }

    /// A supplied argument (a boxed value, a string, an array or another object) as a value to pack; declared, the
    /// parameter it goes to and the vtable of its class, or null.
    void ArgumentValue(MonoObject* object, const RPCParameter* declared, MonoVTable* declaredVTable, RPCValue& value)
    {
        if (object == nullptr)
        {
            value.isNull = true;
            return;
        }
        // An object's vtable is its class's in its domain: the same vtable is the same class.
        if (declared != nullptr && declaredVTable != nullptr && object->vtable == declaredVTable)
        {
            value.type = declared->type;
            value.typeName = declared->typeName;
        }
        else
        {
            MonoClass* klass = mono_object_get_class(object);
            value.type = TypeOfClass(klass);
            value.typeName = ClassName(klass);
        }
        // Every type read from its box here is a value type.
        switch (value.type)
        {
            case RPCValueType::Bool:
                value.boolValue = *static_cast<const MonoBoolean*>(BoxedValue(object)) != 0;
                break;
            case RPCValueType::Int:
            case RPCValueType::Player:
                std::memcpy(&value.intValue, BoxedValue(object), 4);
                break;
            case RPCValueType::Float:
                std::memcpy(&value.floatValue, BoxedValue(object), 4);
                break;
            case RPCValueType::String:
                MonoStringToStd(reinterpret_cast<MonoString*>(object), value.text);
                break;
            case RPCValueType::ViewID:
            {
                uint32_t words[3];
                std::memcpy(words, BoxedValue(object), sizeof(words));
                value.viewID = NetworkViewID{words[0], words[1], words[2]};
                break;
            }
            case RPCValueType::Vector3:
            {
                float v[3];
                std::memcpy(v, BoxedValue(object), sizeof(v));
                value.vector = Vector3f(v[0], v[1], v[2]);
                break;
            }
            case RPCValueType::Quaternion:
            {
                float q[4];
                std::memcpy(q, BoxedValue(object), sizeof(q));
                value.quaternion = Quaternionf(q[0], q[1], q[2], q[3]);
                break;
            }
            case RPCValueType::ByteArray:
            {
                MonoArray* array = reinterpret_cast<MonoArray*>(object);
                const size_t length = mono_array_length(array);
                const auto* bytes = reinterpret_cast<const uint8_t*>(mono_array_addr_with_size(array, 1, 0));
                value.bytes.assign(bytes, bytes + length);
                break;
            }
            case RPCValueType::MessageInfo:
            case RPCValueType::Unsupported:
                break;
        }
    }

    /// The supplied arguments as values, each taken against the parameter of the method at its place.
    void ArgumentValues(MonoArray* array, const ScriptRPCMethod& method, std::vector<RPCValue>& values)
    {
        values.clear();
        if (array == nullptr)
            return;
        const size_t count = mono_array_length(array);
        if (count == 0)
            return;
        // The elements lie one after another: their address is asked for once.
        MonoObject* const* arguments =
            reinterpret_cast<MonoObject* const*>(mono_array_addr_with_size(array, sizeof(MonoObject*), 0));
        const bool described = method.parameterVTables.size() == method.parameters.size();
        for (size_t i = 0; i < count; ++i)
        {
            const bool declared = described && i < method.parameters.size();
            ArgumentValue(arguments[i], declared ? &method.parameters[i] : nullptr,
                          declared ? method.parameterVTables[i] : nullptr, values.emplace_back());
        }
    }

    int32_t InstanceIDOf(NetworkView& view)
    {
        return view.GetInstanceID();
    }

    /// 1 found with the attribute, 0 not on this script, -1 refused (logged).
    const ScriptRPCMethod* LookUpRPCMethod(MonoBehaviour& script, const std::string& name);

    int32_t FindRPCMethod(MonoBehaviour& script, const std::string& name, const ScriptRPCMethod*& found,
                          NetworkView& view)
    {
        found = script.GetInstance() != nullptr ? LookUpRPCMethod(script, name) : nullptr;
        MonoMethod* method = found != nullptr ? found->method : nullptr;
        if (method == nullptr)
        {
            if (script.GetInstance() != nullptr)
                return 0;
            FENRA_ERROR_OBJECT(
                FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.",
                             name.c_str()),
                InstanceIDOf(view));
            return -1;
        }
        if (!found->hasAttribute)
        {
            MonoClass* owner = mono_method_get_class(method);
            FENRA_ERROR_OBJECT(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC "
                                            "attribute. You need to add the RPC attribute in front of the function "
                                            "declaration",
                                            name.c_str(), ClassName(owner).c_str()),
                               InstanceIDOf(view));
            return -1;
        }
        return 1;
    }

    /// A script component as it stood when the list was made, and as a reference that survives a destroy.
    struct ListedScript
    {
        MonoBehaviour* pointer;
        PPtr<MonoBehaviour> reference;
    };

    /// The script components of the game object, in component order.
    void ScriptsOf(Fenra::GameObject& gameObject, std::vector<ListedScript>& scripts)
    {
        scripts.clear();
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) == MonoBehaviour::kClassID)
            {
                MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(i));
                scripts.push_back(ListedScript{script, PPtr<MonoBehaviour>(script)});
            }
        }
    }

    bool PackScriptRPC(Fenra::GameObject& gameObject, const std::string& name, NetworkKit::BitStream& stream,
                       void* arguments, NetworkView& view)
    {
        MonoArray* array = static_cast<MonoArray*>(arguments);
        // Pooled: a log listener run by a refusal may send a call of its own.
        ScratchObject<std::vector<RPCValue>> scratch;
        std::vector<RPCValue>& values = scratch.Get();
        bool written = false;
        // Packing runs no script code, and it stops at the first line it logs (whose listeners might): the
        // components are walked as they stand, without the list of references that invoking needs.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (gameObject.GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
                continue;
            MonoBehaviour* script = static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(i));
            if (script == nullptr)
                continue;
            const ScriptRPCMethod* method = nullptr;
            const int32_t found = FindRPCMethod(*script, name, method, view);
            if (found == 0)
                continue;
            if (found < 0)
                return false;
            // The arguments are read once, against the first script's declaration; they are the same values
            // whatever declaration they are later tested against.
            if (!written)
                ArgumentValues(array, *method, values);
            std::string error;
            // The first script with the method packs; later ones only test the same arguments.
            if (!PackRPCArguments(name, method->parameters, values, written ? nullptr : &stream, error))
            {
                FENRA_ERROR_OBJECT(error, InstanceIDOf(view));
                return false;
            }
            written = true;
        }
        if (!written)
        {
            FENRA_ERROR_OBJECT(FormatString("RPC call failed because the function '%s' does not exist in the any "
                                            "script attached to'%s'",
                                            name.c_str(), gameObject.GetName()),
                               InstanceIDOf(view));
            return false;
        }
        return true;
    }

    bool UnpackAndInvokeRPC(MonoBehaviour& script, const ScriptRPCMethod& method, NetworkKit::BitStream& stream,
                            const NetworkMessageInfo& info, NetworkView& view)
    {
        // Pooled: the invoked method may send a call of its own.
        ScratchObject<std::vector<RPCValue>> pooledValues;
        std::vector<RPCValue>& values = pooledValues.Get();
        MonoObject* instance = script.GetInstance();
        if (instance == nullptr || !UnpackRPCArguments(method.parameters, stream, info, values))
        {
            FENRA_ERROR_OBJECT(FormatString("Failed to invoke arriving RPC method because the parameters didn't match "
                                            "the function declaration. '%s' of '%s'.",
                                            mono_method_get_name(method.method), script.GetScriptClassName().c_str()),
                               InstanceIDOf(view));
            return false;
        }
        // Each value in scratch memory of its own; reference types go as the reference itself. A method takes a
        // few parameters as a rule: their slots are on the stack, and only a longer list costs an allocation.
        using Slot = std::array<uint8_t, sizeof(ManagedMessageInfo)>;
        constexpr size_t kSlotsOnStack = 8;
        std::array<Slot, kSlotsOnStack> stackScratch;
        std::array<void*, kSlotsOnStack> stackArguments{};
        std::vector<Slot> heapScratch;
        std::vector<void*> heapArguments;
        Slot* scratch = stackScratch.data();
        void** arguments = stackArguments.data();
        if (values.size() > kSlotsOnStack)
        {
            heapScratch.resize(values.size());
            heapArguments.assign(values.size(), nullptr);
            scratch = heapScratch.data();
            arguments = heapArguments.data();
        }
        for (size_t i = 0; i < values.size(); ++i)
        {
            const RPCValue& value = values[i];
            uint8_t* slot = scratch[i].data();
            switch (value.type)
            {
                case RPCValueType::Bool:
                    *reinterpret_cast<MonoBoolean*>(slot) = value.boolValue ? 1 : 0;
                    arguments[i] = slot;
                    break;
                case RPCValueType::Int:
                case RPCValueType::Player:
                    std::memcpy(slot, &value.intValue, 4);
                    arguments[i] = slot;
                    break;
                case RPCValueType::Float:
                    std::memcpy(slot, &value.floatValue, 4);
                    arguments[i] = slot;
                    break;
                case RPCValueType::String:
                    arguments[i] = value.isNull ? nullptr
                                                : mono_string_new_len(mono_domain_get(), value.text.data(),
                                                                      static_cast<unsigned>(value.text.size()));
                    break;
                case RPCValueType::ViewID:
                {
                    const uint32_t words[3] = {value.viewID.levelPrefix, value.viewID.id, value.viewID.type};
                    std::memcpy(slot, words, sizeof(words));
                    arguments[i] = slot;
                    break;
                }
                case RPCValueType::Vector3:
                {
                    const float v[3] = {value.vector.x, value.vector.y, value.vector.z};
                    std::memcpy(slot, v, sizeof(v));
                    arguments[i] = slot;
                    break;
                }
                case RPCValueType::Quaternion:
                {
                    const float q[4] = {value.quaternion.x, value.quaternion.y, value.quaternion.z, value.quaternion.w};
                    std::memcpy(slot, q, sizeof(q));
                    arguments[i] = slot;
                    break;
                }
                case RPCValueType::ByteArray:
                    arguments[i] =
                        CreateScriptingArrayCopy(value.bytes.data(), value.bytes.size(), mono_get_byte_class());
                    break;
                case RPCValueType::MessageInfo:
                {
                    const ManagedMessageInfo managed{value.info.timestamp, value.info.sender,
                                                     value.info.viewID.levelPrefix, value.info.viewID.id,
                                                     value.info.viewID.type};
                    std::memcpy(slot, &managed, sizeof(managed));
                    arguments[i] = slot;
                    break;
                }
                case RPCValueType::Unsupported:
                    return false;
            }
        }
        // Taken before the call: a call the method sends looks its own method up, and without the cache that
        // description is worked out in the same place as this one.
        MonoMethod* invoked = method.method;
        const bool returnsEnumerator = method.returnsEnumerator;
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(invoked, instance, arguments, &exception);
        if (exception != nullptr)
        {
            LogManagedException(exception, script.GetInstanceID(), "");
            return false;
        }
        if (result != nullptr && returnsEnumerator)
            script.CreateCoroutine(result, invoked);
        return true;
    }

    bool InvokeScriptRPC(Fenra::GameObject& gameObject, const std::string& name, NetworkKit::BitStream& stream,
                         const NetworkMessageInfo& info, NetworkView& view)
    {
        // Every script reads the same arguments from where they start, and the caller's stream is left there: it
        // is rewound rather than copied, which would cost an allocation for each script on every call.
        const size_t argumentsStart = stream.GetReadOffset();
        auto rewind = [&stream, argumentsStart]()
        {
            stream.ResetReadPointer();
            stream.IgnoreBits(argumentsStart);
        };
        bool found = false;
        ScratchObject<std::vector<ListedScript>> scratch;
        std::vector<ListedScript>& scripts = scratch.Get();
        ScriptsOf(gameObject, scripts);
        // Until a script's method has run, no script code has, and the list's pointers still stand.
        bool scriptCodeRan = false;
        for (const ListedScript& listed : scripts)
        {
            MonoBehaviour* script = scriptCodeRan ? listed.reference.Get() : listed.pointer;
            if (script == nullptr)
                continue;
            const ScriptRPCMethod* method = nullptr;
            const int32_t result = FindRPCMethod(*script, name, method, view);
            if (result == 0)
                continue;
            if (result < 0)
                return false;
            found = true;
            rewind();
            const bool invoked = UnpackAndInvokeRPC(*script, *method, stream, info, view);
            scriptCodeRan = true;
            rewind();
            if (!invoked)
                return false;
        }
        // No script code ran, so the object still stands for its name.
        if (!found)
        {
            FENRA_ERROR(FormatString("RPC call failed because the function '%s' does not exist in any script attached "
                                     "to'%s'",
                                     name.c_str(), gameObject.GetName()));
            return false;
        }
        return true;
    }

    void SendNetworkInstantiateMessage(Transform& transform, const NetworkMessageInfo& info)
    {
        Fenra::GameObject* gameObject = transform.GetGameObject();
        if (gameObject == nullptr)
            return;
        const ManagedMessageInfo managed{info.timestamp, info.sender, info.viewID.levelPrefix, info.viewID.id,
                                         info.viewID.type};
        ScratchObject<std::vector<ListedScript>> scratch;
        std::vector<ListedScript>& scripts = scratch.Get();
        ScriptsOf(*gameObject, scripts);
        for (const ListedScript& listed : scripts)
        {
            MonoBehaviour* script = listed.reference.Get();
            if (script == nullptr)
                continue;
            if (script->GetScript() == nullptr)
            {
                FENRA_ERROR_OBJECT(FormatString("Network instantiated object, %s, has a missing script component "
                                                "attached",
                                                gameObject->GetName()),
                                   gameObject->GetInstanceID());
                continue;
            }
            MonoMethod* method = script->GetMethod(ScriptMethodIndex::OnNetworkInstantiate);
            MonoObject* instance = script->GetInstance();
            if (method == nullptr || instance == nullptr)
                continue;
            ManagedMessageInfo argument = managed;
            void* arguments[1] = {&argument};
            MonoObject* exception = nullptr;
            mono_runtime_invoke(method, instance, arguments, &exception);
            if (exception != nullptr)
                LogManagedException(exception, script->GetInstanceID(), "");
        }
        // The children as they are now: a handler may have changed the hierarchy.
        std::vector<PPtr<Transform>> children;
        for (int i = 0; i < transform.GetChildrenCount(); ++i)
            children.emplace_back(transform.GetChild(i));
        for (const PPtr<Transform>& child : children)
        {
            if (Transform* next = child.Get())
                SendNetworkInstantiateMessage(*next, info);
        }
    }

    void InstantiatedHook(Fenra::GameObject& root, const NetworkMessageInfo& info)
    {
        if (Transform* transform = root.GetComponent<Transform>())
            SendNetworkInstantiateMessage(*transform, info);
    }

    void RPCNameHook(const std::string& name)
    {
        RegisterScriptRPCName(name);
    }
} // namespace

namespace
{
    /// Empties a description, keeping the room of its lists.
    void ClearRPCMethod(ScriptRPCMethod& out)
    {
        out.method = nullptr;
        out.hasAttribute = false;
        out.returnsEnumerator = false;
        out.parameters.clear();
        out.parameterVTables.clear();
    }

    bool DescribeRPCMethod(MonoMethod* method, ScriptRPCMethod& out)
    {
        const CommonMonoClasses* common = Common();
        if (method == nullptr || common == nullptr)
            return false;
        ClearRPCMethod(out);
        out.method = method;
        if (common->rpc != nullptr)
        {
            if (MonoCustomAttrInfo* attributes = mono_custom_attrs_from_method(method))
            {
                out.hasAttribute = mono_custom_attrs_has_attr(attributes, common->rpc) != 0;
                mono_custom_attrs_free(attributes);
            }
        }
        MonoMethodSignature* signature = mono_method_signature(method);
        MonoType* returned = mono_signature_get_return_type(signature);
        out.returnsEnumerator = returned != nullptr && common->iEnumerator != nullptr &&
                                mono_class_from_mono_type(returned) == common->iEnumerator;
        MonoDomain* domain = mono_domain_get();
        void* iterator = nullptr;
        while (MonoType* type = mono_signature_get_params(signature, &iterator))
        {
            MonoClass* klass = mono_class_from_mono_type(type);
            RPCParameter parameter;
            parameter.type = TypeOfClass(klass);
            parameter.typeName = ClassName(klass);
            out.parameters.push_back(std::move(parameter));
            out.parameterVTables.push_back(klass != nullptr && domain != nullptr ? mono_class_vtable(domain, klass)
                                                                                 : nullptr);
        }
        return true;
    }
} // namespace

namespace
{
    /// The method as a call without the cache finds it: by name in the class and its script bases.
    MonoMethod* FindMethodByName(MonoClass* klass, const std::string& name)
    {
        const CommonMonoClasses* common = Common();
        MonoClass* stop = common != nullptr ? common->monoBehaviour : nullptr;
        for (; klass != nullptr && klass != stop; klass = mono_class_get_parent(klass))
        {
            if (MonoMethod* method = mono_class_get_method_from_name(klass, name.c_str(), -1))
            {
                if ((mono_method_get_flags(method, nullptr) & MONO_METHOD_ATTR_STATIC) == 0)
                    return method;
            }
        }
        return nullptr;
    }

    /// What the script's class offers under the name (the method null when it has none).
    const ScriptRPCMethod* LookUpRPCMethod(MonoBehaviour& script, const std::string& name)
    {
        MonoClass* klass = script.GetClass();
        if (!g_CacheEnabled || klass == nullptr)
        {
            // Worked out again on every call; only the lists' room is kept, so what is timed against the cache is
            // the look-up itself and not the allocator.
            static ScriptRPCMethod fresh;
            ClearRPCMethod(fresh);
            if (MonoMethod* method = FindMethodByName(klass, name))
                DescribeRPCMethod(method, fresh);
            return &fresh;
        }
        LastFoundMethod& last = LastFound();
        if (last.method != nullptr && last.klass == klass && last.name == name)
            return last.method;
        MethodCacheMap& cache = MethodCache();
        auto found = cache.find(std::pair<MonoClass*, std::string_view>(klass, name));
        const ScriptRPCMethod* entry = nullptr;
        if (found != cache.end())
            entry = &found->second;
        else
        {
            ScriptRPCMethod described;
            if (MonoMethod* method = script.FindMethod(name.c_str()))
                DescribeRPCMethod(method, described);
            entry = &(cache[std::make_pair(klass, name)] = std::move(described));
        }
        last.klass = klass;
        last.name = name;
        last.method = entry;
        return entry;
    }
} // namespace

void SetRPCMethodCacheEnabled(bool enabled)
{
    g_CacheEnabled = enabled;
}

void InstallScriptNetworkRPC()
{
    NetworkScriptHooks hooks;
    hooks.packRPC = &PackScriptRPC;
    hooks.invokeRPC = &InvokeScriptRPC;
    hooks.instantiated = &InstantiatedHook;
    SetNetworkScriptHooks(std::move(hooks));
    MonoScript::SetRPCMethodNameHook(&RPCNameHook);
}

void UninstallScriptNetworkRPC()
{
    SetNetworkScriptHooks(NetworkScriptHooks());
    MonoScript::SetRPCMethodNameHook(nullptr);
    LastFound() = LastFoundMethod();
    MethodCache().clear();
}

/*
 * Lets native tests set up script components, look into their managed instances by field name and
 * pass them through the serializer. The accessors share one lookup, Field, and reach the values
 * through Mono's embedding calls. The ScriptFieldTest fixture loads the assemblies in SetUp, notes
 * the instance ID of each object handed to Track and destroys those objects in TearDown. A test
 * typically gets a component from Behaviour and passes its instance to the accessors.
 */
#pragma once
// Script components of the test assembly's field scripts (tests/managed/FenraEngineTests/FieldScripts.cs), and
// reading and writing their managed fields from native code, for the script-field tests, fuzzer and benchmark.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldTransferFuzzSupport.h"
#include "Runtime/Mono/ScriptHostTestSupport.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"

#include <string>
#include <vector>

namespace ScriptFieldTesting
{
    // Searches from the object's own class upwards and gives null for an unknown name. The getters
    // then return a zero value and the setters do nothing, so a misspelt name raises no error.
    inline MonoClassField* Field(MonoObject* object, const char* name)
    {
        MonoClass* klass = mono_object_get_class(object);
        for (; klass != nullptr; klass = mono_class_get_parent(klass))
        {
            if (MonoClassField* field = mono_class_get_field_from_name(klass, name))
                return field;
        }
        return nullptr;
    }

    // Mono copies the field's bytes into value, so T must have the size and layout of the managed
    // field; for a reference field that is an object pointer.
    template <class T> T GetValue(MonoObject* object, const char* name)
    {
        T value{};
        if (MonoClassField* field = Field(object, name))
            mono_field_get_value(object, field, &value);
        return value;
    }

    // Meant for fields of value type: Mono gets the address of value and copies from there, so T
    // must match the field's type. References go through SetObject.
    template <class T> void SetValue(MonoObject* object, const char* name, T value)
    {
        if (MonoClassField* field = Field(object, name))
            mono_field_set_value(object, field, &value);
    }

    /// A static field of the class.
    template <class T> T GetStatic(MonoClass* klass, const char* name)
    {
        T value{};
        MonoClassField* field = mono_class_get_field_from_name(klass, name);
        // Static fields are kept per application domain, so they are read through the class's
        // vtable in the current domain.
        if (field != nullptr)
            mono_field_static_get_value(mono_class_vtable(mono_domain_get(), klass), field, &value);
        return value;
    }

    inline MonoObject* GetObject(MonoObject* object, const char* name)
    {
        return GetValue<MonoObject*>(object, name);
    }

    // For a reference field Mono expects the reference itself and not its address, which is why
    // SetValue does not serve here.
    inline void SetObject(MonoObject* object, const char* name, MonoObject* value)
    {
        if (MonoClassField* field = Field(object, name))
            mono_field_set_value(object, field, value);
    }

    inline std::string GetString(MonoObject* object, const char* name)
    {
        MonoString* text = reinterpret_cast<MonoString*>(GetObject(object, name));
        if (text == nullptr)
            return "<null>";
        // Mono allocates this buffer, so it is copied into the result and then released with
        // mono_free.
        char* utf8 = mono_string_to_utf8(text);
        std::string result = utf8;
        mono_free(utf8);
        return result;
    }

    inline MonoArray* GetArray(MonoObject* object, const char* name)
    {
        return reinterpret_cast<MonoArray*>(GetObject(object, name));
    }

    /// A list's backing array and its count.
    inline MonoArray* ListItems(MonoObject* list)
    {
        // The backing array can be longer than the list, as it grows ahead of need; only the first
        // ListCount entries are elements.
        return list != nullptr ? GetArray(list, "_items") : nullptr;
    }
    // A null list gives -1, which keeps it apart from an empty one with 0.
    inline int32_t ListCount(MonoObject* list)
    {
        return list != nullptr ? GetValue<int32_t>(list, "_size") : -1;
    }

    /// Calls a method of the instance with no argument or one (a reference, or the address of a value).
    inline void Call(MonoObject* instance, const char* method, void* argument = nullptr)
    {
        // The overload is chosen by argument count alone. A null argument means a call without
        // parameters, so a null reference cannot be passed to a one-parameter method this way.
        MonoMethod* found =
            mono_class_get_method_from_name(mono_object_get_class(instance), method, argument != nullptr ? 1 : 0);
        void* arguments[1] = {argument};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(found, instance, argument != nullptr ? arguments : nullptr, &exception);
    }

    inline std::vector<uint8_t> Write(Object& object)
    {
        std::vector<uint8_t> bytes;
        WriteObjectToMemory(object, bytes, 0);
        return bytes;
    }

    /// Whether the read consumed exactly the bytes.
    inline bool Read(Object& object, const std::vector<uint8_t>& bytes, uint32_t flags = 0)
    {
        return ReadFromMemory(bytes, flags, [&](BinaryReadTransfer& transfer) { object.TransferRead(transfer); });
    }

    inline void Describe(Object& object, TypeTree& tree)
    {
        GenerateTypeTree(object, tree, 0);
    }

    /// The script-host fixture with the field scripts' assembly loaded; objects it makes go with the test.
    class ScriptFieldTest : public ScriptHostTesting::ScriptHostTest
    {
    protected:
        void SetUp() override
        {
            ScriptHostTest::SetUp();
            NativeClassTables::SetClasses(ScriptFieldFuzz::FieldScriptNativeClasses());
            LoadTestAssemblies();
        }

        void TearDown() override
        {
            // Curves first: destroying a script asset drops the instances of its components.
            for (int32_t instanceID : m_Objects)
            {
                // The cast gives null for a tracked object that is no script component, such as a
                // script asset or a transform, and the loop passes it over.
                if (auto* behaviour = dynamic_cast<MonoBehaviour*>(InstanceIDToObject(instanceID)))
                    ScriptFieldFuzz::ReleaseCurves(behaviour->GetInstance());
            }
            // Goes from newest to oldest. Behaviour tracks the component before it asks for the
            // script, so a script asset made in that call is destroyed before its component; by
            // then the curves must already be released.
            for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            {
                if (Object* object = InstanceIDToObject(*it))
                    DestroyObjectImmediate(object);
            }
            m_Objects.clear();
            ScriptHostTest::TearDown();
        }

        // Takes a non-null object, whose ID is read at once, and hands it back as a reference so
        // that creation and tracking fit in one expression.
        template <class T> T& Track(T* object)
        {
            m_Objects.push_back(object->GetInstanceID());
            return *object;
        }

        // Reuses the asset a class already has, so two components of one class share a script.
        // Only an asset made here is tracked and destroyed with the test.
        MonoScript& Script(const char* className)
        {
            MonoScript* script = FindMonoScriptForClass(TestClass("FenraEngineTests.Fields", className));
            if (script == nullptr)
                script = &Track(CreateMonoScriptForClass(TestClass("FenraEngineTests.Fields", className)));
            return *script;
        }

        /// A script component without game object, its instance made.
        MonoBehaviour& Behaviour(const char* className)
        {
            MonoBehaviour& behaviour = Track(ObjectTest::Create<MonoBehaviour>(MonoBehaviour::kClassID));
            behaviour.SetScript(&Script(className));
            return behaviour;
        }

        Transform& MakeTransform() { return Track(ObjectTest::Create<Transform>(Transform::kClassID)); }

        // Holds IDs in order of creation rather than pointers: TearDown looks each one up again
        // and skips those that no longer lead to an object.
        std::vector<int32_t> m_Objects;
    };
} // namespace ScriptFieldTesting

#pragma once
// Shared by the script-field fuzzer, its seed test and the script-field tests: the fixed set of field scripts of
// the test assembly (tests/managed/FenraEngineTests/FieldScripts.cs) the fuzzer reads into, and its seeds
// (Runtime/Mono/FuzzCorpus/ScriptFieldTransfer/). A fuzz input is one byte choosing the script, then the bytes
// stored after the script component's engine fields. The web-response fuzzer starts the runtime through
// StartFieldScripts too.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Scripting/AnimationCurveHandle.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/FileUtilities.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ScriptFieldFuzz
{
    inline constexpr const char* kScriptClasses[] = {
        "EveryKind", "Containers", "MutualNesting", "PointList", "OneInnerArray", "PrivateDerived", "LongEnumHolder",
    };
    inline constexpr size_t kScriptClassCount = sizeof(kScriptClasses) / sizeof(kScriptClasses[0]);
    /// m_GameObject, m_Enabled (aligned), m_Script and an empty m_Name.
    inline constexpr size_t kEngineFieldBytes = 24;

    /// The native classes the script host knows in these tests: the script-host fixture's, and the classes the
    /// field scripts refer to.
    inline std::vector<NativeClassInfo> FieldScriptNativeClasses()
    {
        return {
            {0, -1, "Object"},         {1, 0, "GameObject"},   {2, 0, "Component"}, {4, 2, "Transform"},
            {8, 2, "Behaviour"},       {20, 8, "Camera"},      {27, 0, "Texture"},  {28, 27, "Texture2D"},
            {33, 2, "MeshFilter"},     {54, 2, "Rigidbody"},   {56, 2, "Collider"}, {65, 56, "BoxCollider"},
            {114, 8, "MonoBehaviour"}, {115, 0, "MonoScript"},
        };
    }

    /// Outside the unit tests (the fuzzer, the benchmarks): the class registry, the runtime over the data folder
    /// and a script manager with the engine and test assemblies, once per process. Null when they cannot start.
    inline MonoManager* StartFieldScripts(const std::string& dataFolder)
    {
        static MonoManager* s_Manager = [&]() -> MonoManager*
        {
            ObjectTest::StartClassRegistry();
            NativeClassTables::SetClasses(FieldScriptNativeClasses());
            if (!MonoManager::IsRuntimeRunning() && !MonoManager::InitializeDomain({dataFolder + "/Managed"}))
                return nullptr;
            SetBaseDirectory(dataFolder);
            auto* manager = static_cast<MonoManager*>(Object::CreateByClassID(MonoManager::kClassID));
            SetGameManager(ManagerSlot::kMonoManager, manager);
            manager->m_AssemblyNames = {"FenraEngine.dll", "", "FenraEngineTests.dll"};
            if (manager->LoadAssemblies(manager->GetAssembliesToLoad()) != AssemblyLoadResult::Success)
                return nullptr;
            return manager;
        }();
        return s_Manager;
    }

    /// A script component of the field script, its instance made; null when the class is missing.
    inline MonoBehaviour* MakeFieldScript(MonoManager& manager, const char* className)
    {
        MonoClass* klass = manager.FindClassInAssemblies(className, "FenraEngineTests.Fields");
        MonoScript* script = FindMonoScriptForClass(klass);
        if (script == nullptr && klass != nullptr)
            script = CreateMonoScriptForClass(klass);
        if (script == nullptr)
            return nullptr;
        auto* behaviour = static_cast<MonoBehaviour*>(Object::CreateByClassID(MonoBehaviour::kClassID));
        behaviour->SetScript(script);
        return behaviour;
    }

    /// Gives back the curves of a script's fields: engine memory their handles' finalizers would release, and no
    /// finalizer runs before a test or fuzzer process ends.
    inline void ReleaseCurves(MonoObject* instance)
    {
        if (instance == nullptr)
            return;
        for (MonoClass* klass = mono_object_get_class(instance); klass != nullptr; klass = mono_class_get_parent(klass))
        {
            void* iterator = nullptr;
            while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
            {
                MonoClass* type = mono_class_from_mono_type(mono_field_get_type(field));
                if ((mono_field_get_flags(field) & 0x10) == 0 && type != nullptr &&
                    std::string(mono_class_get_name(type)) == "AnimationCurve")
                {
                    MonoObject* curve = nullptr;
                    mono_field_get_value(instance, field, &curve);
                    if (curve != nullptr)
                        ReleaseAnimationCurveHandle(curve);
                }
            }
        }
    }

    struct Seed
    {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    /// The seeds: each script's defaults, and the filled ones. `make` gives a script component of the class;
    /// `fill` calls the script's method of that name, if any, on its instance.
    inline std::vector<Seed> MakeSeeds(const std::function<MonoBehaviour&(const char*)>& make,
                                       const std::function<void(MonoObject*, const char*)>& fill)
    {
        std::vector<Seed> seeds;
        auto add = [&](size_t index, const char* filler)
        {
            MonoBehaviour& behaviour = make(kScriptClasses[index]);
            if (filler != nullptr)
                fill(behaviour.GetInstance(), filler);
            std::vector<uint8_t> bytes;
            WriteObjectToMemory(behaviour, bytes, 0);
            Seed seed;
            seed.name = std::string(kScriptClasses[index]) + (filler != nullptr ? "-filled" : "");
            seed.bytes.push_back(static_cast<uint8_t>(index));
            seed.bytes.insert(seed.bytes.end(), bytes.begin() + kEngineFieldBytes, bytes.end());
            seeds.push_back(std::move(seed));
        };
        for (size_t i = 0; i < kScriptClassCount; ++i)
            add(i, nullptr);
        add(0, "Fill");
        add(1, "Fill");
        return seeds;
    }
} // namespace ScriptFieldFuzz

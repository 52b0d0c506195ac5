/*
 * Starts and stops the Mono runtime of the process, loads the engine and script assemblies into it
 * and keeps the tables that tie native class IDs to managed classes. InitializeDomain has to run
 * first; LoadAssemblies then reads the files, verifies the engine assembly, builds the class ID
 * table and after it the common classes. Lookups by name or ID work on the resulting images and
 * tables and give null for what is absent. Search folders, optimisation options and the started
 * flag are file statics shared by the process, while images and tables belong to the manager
 * object.
 */
#include "Runtime/Mono/MonoManager.h"

#include "Runtime/BaseClasses/ObjectCast.h"
#include "Runtime/Mono/MonoScript.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GUI/GUIState.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Mono/ManagedGUIEvent.h"
#include "Runtime/Mono/ManagedIDList.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/NativeClassTables.h"
#include "Runtime/Mono/ScriptFieldRules.h"
#include "Runtime/Mono/ScriptGUICalls.h"
#include "Runtime/Mono/WWWScriptWaits.h"
#include "Runtime/ScriptBindings/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/MonoIncludes.h"
#include "Runtime/Scripting/MonoLayouts.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingStrings.h"
#include "Runtime/Utilities/File.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringFormat.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace
{
    // Set by InitializeDomain and consulted each time the platform callback is asked about an
    // assembly.
    std::vector<std::string> s_SearchFolders;
    // The runtime cannot start a second time in one process, not even after a clean shutdown.
    bool s_RuntimeEverStarted = false;
    std::string s_JitOptimizations;

    constexpr uint32_t kAssemblyLoadErrorMode = 0x44;

    // Mono takes its assembly path as one string with ':' between the folders, so {"a", "b"}
    // becomes "a:b". An empty list gives an empty string.
    std::string JoinFolders(const std::vector<std::string>& folders)
    {
        std::string joined;
        for (const std::string& folder : folders)
        {
            if (!joined.empty())
                joined += ':';
            joined += folder;
        }
        return joined;
    }
} // namespace

// [SECTION] Runtime start-up and shutdown

bool MonoManager::InitializeDomain(const std::vector<std::string>& searchFolders)
{
    if (s_RuntimeEverStarted)
    {
        FENRA_ERROR("The script runtime can be started only once per process");
        return false;
    }

    for (size_t i = 0; i < searchFolders.size(); ++i)
        PrintConsole("Mono path[%d] = '%s'\n", static_cast<int>(i), searchFolders[i].c_str());

    // The system class library and the runtime's own configuration stay where the runtime installed them;
    // the assembly folders join the search path instead: the data folder has no runtime configuration of its own.
    mono_set_dirs(nullptr, nullptr);
    // Everything up to mono_jit_init_version is configuration that the runtime picks up while
    // starting, so a new setting of this kind belongs above that call.
    mono_config_parse(nullptr);
    mono_set_assemblies_path(JoinFolders(searchFolders).c_str());
    s_SearchFolders = searchFolders;

    mono_set_defaults(
        0, mono_parse_default_optimizations(s_JitOptimizations.empty() ? nullptr : s_JitOptimizations.c_str()));
    // With the cooperative default, formatting a managed exception's stack trace aborts an embedding process.
    setenv("MONO_THREADS_SUSPEND", "preemptive", 1);
    // Line numbers in managed stack traces come from the assemblies' debug files.
    mono_debug_init(MONO_DEBUG_FORMAT_MONO);

    // Set before the attempt and not after its success: a start that fails also uses up the one
    // chance.
    s_RuntimeEverStarted = true;
    MonoDomain* domain = mono_jit_init_version("Fenra Root Domain", "v4.0.30319");
    if (domain == nullptr)
        return false;

    // The calling thread becomes the runtime's main thread, so InitializeDomain has to be called
    // on the engine's main thread.
    mono_thread_set_main(mono_thread_current());
    InstallScriptingGCHandles();
    RegisterAllInternalCalls();
    InstallWWWScriptWaits();
    InstallManagedGUIEvents();
    // Raised last, after the internal calls and hooks are in place, because LoadAssemblies and
    // GetScriptClass take this flag as leave to use the runtime.
    ScriptingRuntime::SetRunning(true);
    return true;
}

// Takes effect only when called before InitializeDomain, which reads the string once. An empty
// string selects the runtime's default optimisations.
void MonoManager::SetJitOptimizations(const std::string& options)
{
    s_JitOptimizations = options;
}

// Does nothing when the runtime is not running, so a second call returns at once. Work that still
// needs managed handles comes before mono_jit_cleanup, and the running flag drops after it.
void MonoManager::CleanupRuntime()
{
    if (!ScriptingRuntime::IsRunning())
        return;
    // Removed first, so that log entries written during the shutdown no longer go through the
    // preprocess callback.
    SetLogPreprocessCallback(nullptr);
    // The in-game windows' list outlives every domain; its wrapper goes with the runtime.
    IDList& windows = GetGUIState().inGameWindowsIDList;
    ReleaseManagedIDList(windows);
    windows.Clear();
    mono_runtime_set_shutting_down();
    // mono_jit_cleanup stops the runtime's threads and its thread pool itself.
    mono_jit_cleanup(mono_get_root_domain());
    ScriptingRuntime::SetRunning(false);
}

bool MonoManager::IsRuntimeRunning()
{
    return ScriptingRuntime::IsRunning();
}

const std::vector<std::string>& MonoManager::GetSearchFolders()
{
    return s_SearchFolders;
}

// The answer rests on an exact string comparison between the file's folder and the search folders,
// with backslashes turned into slashes in the path first. "/game/Managed/A.dll" gives
// "/game/Managed", which matches a search folder spelled just so; one spelled with a trailing
// slash would not match.
bool IsPlatformAssemblyCallback(const char* path)
{
    std::string folder = path != nullptr ? path : "";
    for (char& c : folder)
    {
        if (c == '\\')
            c = '/';
    }
    const size_t slash = folder.find_last_of('/');
    // A bare file name has no folder and leaves the empty string to compare.
    folder = slash != std::string::npos ? folder.substr(0, slash) : std::string();

    bool found = false;
    for (const std::string& searchFolder : s_SearchFolders)
        found = found || searchFolder == folder;
    if (found)
        PrintConsole("Platform assembly: %s (this message is harmless)\n", path);
    else
        PrintConsole("Non platform assembly: %s (this message is harmless)\n", path);
    return found;
}

// [SECTION] The manager

FENRA_IMPLEMENT_CLASS(MonoManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(MonoManager)

MonoManager::~MonoManager()
{
    // BuildClassIDTable handed the address of this member to the scripting runtime, so it has to
    // be withdrawn before the table is destroyed with the object.
    ScriptingRuntime::WithdrawEngineClasses(&m_ClassIDToVTable);
    SetLogPreprocessCallback(nullptr);
    UninstallScriptGUICalls();
}

void MonoManager::AddScript(const MonoScript& script)
{
    m_Scripts.insert(PPtr<MonoScript>(&script));
}

MonoManager* GetMonoManagerPtr()
{
    return ObjectCast<MonoManager>(GetGameManager(ManagerSlot::kMonoManager));
}

// The mask is built from m_AssemblyNames, so the names must have been read by the time this runs.
// The load result is not passed on; failures show in the log.
void MonoManager::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    LoadAssemblies(GetAssembliesToLoad());
}

std::string MonoManager::GetDataFolder() const
{
    return GetBaseDirectory();
}

AssemblyMask MonoManager::GetAssembliesToLoad() const
{
    // Slot 0, the engine assembly, is wanted without looking for its file, so that its absence
    // comes out as a failed load. Slot 1 is never wanted, and from slot 2 on an assembly is wanted
    // only if its file exists. Names {engine, "", A.dll, B.dll} with B.dll absent give {true,
    // false, true, false}.
    AssemblyMask mask(m_AssemblyNames.size(), false);
    for (size_t i = 0; i < mask.size(); ++i)
    {
        if (i == 0)
            mask[i] = true;
        else if (i >= 2)
            mask[i] = IsFileCreated(MakeAbsolutePath(GetAssemblyPath(static_cast<int32_t>(i))));
    }
    return mask;
}

std::string MonoManager::GetAssemblyPath(int32_t index) const
{
    // An index out of range gives the bare folder, not an empty string, which is also what an
    // assembly with an empty name gives.
    if (index < 0 || static_cast<size_t>(index) >= m_AssemblyNames.size())
        return "Managed/";
    return "Managed/" + m_AssemblyNames[static_cast<size_t>(index)];
}

int32_t MonoManager::GetAssemblyIndexFromName(const std::string& name) const
{
    // Whole file names are compared, extension and letter case included: "FenraEngine.dll" is
    // found, "FenraEngine" is not.
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        if (m_AssemblyNames[i] == name)
            return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t MonoManager::GetImageIndex(MonoImage* image) const
{
    for (size_t i = 0; i < m_Images.size(); ++i)
    {
        // Assemblies that are not loaded are null slots, so without the null test a null image
        // would be found at the first of them instead of giving -1.
        if (image != nullptr && m_Images[i] == image)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The image list can be shorter than the name list, so a valid assembly index may lie past its
// end; that counts as not loaded.
MonoImage* MonoManager::GetImage(int32_t index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_Images.size())
        return nullptr;
    return m_Images[static_cast<size_t>(index)];
}

// [SECTION] Loading the assemblies

AssemblyLoadResult MonoManager::LoadAssembliesOfFolder(const std::string& managedFolder)
{
    // Builds the name list from a folder instead of taking the one the manager already has. Only
    // file names are kept; GetAssemblyPath rebuilds each path as "Managed/" plus the name.
    constexpr const char* kEngineAssembly = "FenraEngine.dll";
    std::vector<std::string> scripts;
    std::error_code error;
    // With an error_code argument a folder that cannot be opened gives an empty walk instead of an
    // exception, and the list then holds just the two fixed entries.
    for (const auto& entry : std::filesystem::directory_iterator(managedFolder, error))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && entry.path().extension() == ".dll" && name != kEngineAssembly)
            scripts.push_back(name);
    }
    // A directory walk has no defined order; sorting gives the same files the same assembly
    // indices on each run.
    std::sort(scripts.begin(), scripts.end());
    // The empty second name holds slot 1, which GetAssembliesToLoad never asks for, so that script
    // assemblies start at index 2.
    m_AssemblyNames = {kEngineAssembly, std::string()};
    m_AssemblyNames.insert(m_AssemblyNames.end(), scripts.begin(), scripts.end());
    return LoadAssemblies(GetAssembliesToLoad());
}

// The order of the steps follows from what each one needs: the loading thread stops, native
// objects let go of their old instances and wrappers, the files are loaded, and only then are the
// tables rebuilt. SomeFailed is returned only with a usable engine assembly; EngineAssemblyMissing
// means that the tables are empty and scripting is off.
AssemblyLoadResult MonoManager::LoadAssemblies(const AssemblyMask& assemblies)
{
    // Without a runtime (a data file read by a tool or a test that never started one) nothing can load: the
    // tables stay empty, as with a missing engine assembly.
    if (!IsRuntimeRunning())
    {
        FENRA_ERROR("The script runtime is not running; no script assembly can be loaded");
        BuildClassIDTable(nullptr);
        m_Common = CommonMonoClasses{};
        return AssemblyLoadResult::EngineAssemblyMissing;
    }

    // The loading thread runs managed code and holds objects of the old assemblies: it finishes its queue and is
    // gone before anything here changes. It starts again with the next queued operation.
    if (PreloadManager* loader = GetPreloadManagerPtr())
    {
        loader->WaitForAllOperations();
        loader->Stop();
    }
    // The message does not end the call: the load goes on, with the old instances cleared below.
    if (!m_Images.empty())
        FENRA_ERROR("Reload Assembly may not be called multiple times in the player");

    // Instances and wrappers made by the old assemblies must not be handed out again.
    std::vector<Object*> objects;
    // Script components come first, through ClearScriptInstance. The second pass then goes over
    // all objects and clears whatever cached wrapper is still set.
    Object::FindAllDerivedObjectPointers(NativeClassTables::kMonoBehaviourClassID, objects);
    for (Object* object : objects)
        static_cast<MonoBehaviour*>(object)->ClearScriptInstance();
    objects.clear();
    Object::FindAllDerivedObjectPointers(Object::kClassID, objects);
    for (Object* object : objects)
    {
        if (object->GetCachedScriptingObject() != nullptr)
            Object::SetCachedScriptingObject(object, nullptr);
    }

    mono_security_set_core_clr_platform_callback([](const char* path) -> mono_bool
                                                 { return IsPlatformAssemblyCallback(path) ? 1 : 0; });

    LoadAssemblyFiles(assemblies);

    // Only what the mask asked for is reported. With the mask {true, false, true} and an
    // unreadable third file, slot 1 passes unmentioned while slot 2 is logged and gives
    // SomeFailed. A missing engine assembly is logged here too, but the check further down
    // replaces the result.
    AssemblyLoadResult result = AssemblyLoadResult::Success;
    for (size_t i = 0; i < assemblies.size(); ++i)
    {
        if (assemblies[i] && GetImage(static_cast<int32_t>(i)) == nullptr)
        {
            const std::string message =
                "Loading script assembly \"" + GetAssemblyPath(static_cast<int32_t>(i)) + "\" failed!";
            FENRA_LOG_ENTRY(kAssemblyLoadErrorMode, message, GetInstanceID());
            result = AssemblyLoadResult::SomeFailed;
        }
    }

    // A full collection, placed where native objects have already let go of the old instances and
    // wrappers.
    mono_gc_collect(mono_gc_max_generation());

    MonoImage* engineImage = GetEngineImage();
    // Native code reads managed engine objects through fixed struct layouts, so an assembly with
    // other layouts is treated as missing and not used in part.
    if (engineImage != nullptr && !MonoLayouts::VerifyEngineLayouts(engineImage))
    {
        FENRA_ERROR("The engine assembly does not match the engine's native layouts; scripting is disabled");
        engineImage = nullptr;
    }
    if (engineImage == nullptr)
    {
        // The script images are dropped along with the engine's, so GetImage gives null for each
        // index and no script class is handed out without the engine classes it builds on.
        for (MonoImage*& image : m_Images)
            image = nullptr;
        BuildClassIDTable(nullptr);
        m_Common = CommonMonoClasses{};
        return AssemblyLoadResult::EngineAssemblyMissing;
    }

    // The table comes before the common classes, because CacheCommonClasses reads MonoBehaviour
    // from it. The windows' list follows both, because its wrapper is made with the cached IDList
    // class.
    BuildClassIDTable(engineImage);
    CacheCommonClasses();
    // Any wrapper the in-game windows' list had belonged to the assemblies just replaced.
    GetGUIState().inGameWindowsIDList.SetManagedHandle(0);
    GetManagedIDList(GetGUIState().inGameWindowsIDList, m_Common.idList, "", "");
    // Script objects made before the assemblies were loaded were made without their classes.
    if (Object::FindAllDerivedObjects(NativeClassTables::kMonoBehaviourClassID, nullptr) != 0)
        FENRA_ERROR("Object::FindAllDerivedObjects (ClassID(MonoBehaviour), NULL) != 0");
    if (Object::FindAllDerivedObjects(NativeClassTables::kMonoScriptClassID, nullptr) != 0)
        FENRA_ERROR("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");
    // Reached only with a usable engine assembly; the early returns above leave both hooks
    // uninstalled.
    InstallScriptLogPreprocessing();
    InstallScriptGUICalls();
    return result;
}

// A wanted slot is set to null before its file is tried, so whichever step fails leaves null
// behind, and LoadAssemblies reads that as the failure. One bad file does not keep the others from
// loading.
void MonoManager::LoadAssemblyFiles(const AssemblyMask& assemblies)
{
    for (size_t i = 0; i < assemblies.size(); ++i)
    {
        if (!assemblies[i])
        {
            // Slots past the end need no clearing, because the vector grows on demand: the mask
            // {true, false, true} first makes it one long, skips slot 1, then grows it to three
            // with slot 1 filled as null.
            if (i < m_Images.size())
                m_Images[i] = nullptr;
            continue;
        }
        if (m_Images.size() < i + 1)
            m_Images.resize(i + 1, nullptr);
        m_Images[i] = nullptr;

        const std::string relativePath = GetAssemblyPath(static_cast<int32_t>(i));
        const std::string absolutePath = MakeAbsolutePath(relativePath);
        std::string bytes;
        if (!ReadStringFromFile(&bytes, absolutePath))
            continue;

        // The image is named by its path, so that the runtime finds the debug file and an ahead-of-time image
        // ("<path>.so") beside it.
        MonoImageOpenStatus status = MONO_IMAGE_OK;
        // The argument 1 after the size makes Mono copy the data, which it needs because bytes is
        // gone at the end of this pass while the image lives on.
        MonoImage* image = mono_image_open_from_data_with_name(bytes.data(), static_cast<uint32_t>(bytes.size()), 1,
                                                               &status, 0, absolutePath.c_str());
        if (image == nullptr || status != MONO_IMAGE_OK)
        {
            PrintConsole("Failed loading assembly %s\n", relativePath.c_str());
            continue;
        }
        MonoAssembly* assembly = mono_assembly_load_from_full(image, absolutePath.c_str(), &status, 0);
        if (assembly == nullptr || status != MONO_IMAGE_OK)
        {
            PrintConsole("Failed loading assembly '%s'\n", relativePath.c_str());
            // The image was opened but no assembly came of it, so the reference taken above is
            // given back.
            mono_image_close(image);
            continue;
        }
        m_Images[i] = mono_assembly_get_image(assembly);
    }
}

// [SECTION] Class tables

void MonoManager::BuildClassIDTable(MonoImage* engineImage)
{
    // One slot per ID from 0 to the highest: a highest ID of 200 makes 201 slots. A negative
    // highest ID gives empty tables.
    const int32_t highest = NativeClassTables::GetHighestClassID();
    const size_t count = highest >= 0 ? static_cast<size_t>(highest) + 1 : 0;
    m_ClassIDToClass.assign(count, nullptr);
    m_ClassIDToVTable.assign(count, nullptr);
    // The address of the member is handed over while its slots are still null, and the loop below
    // fills that same vector, so it need not be published again. With a null image a table of
    // nulls is what stays published.
    ScriptingRuntime::PublishEngineClasses(engineImage, &m_ClassIDToVTable);
    if (engineImage == nullptr)
        return;

    MonoClass* objectClass = mono_class_from_name(engineImage, "FenraEngine", "Object");
    if (objectClass == nullptr)
        return;
    MonoDomain* domain = mono_domain_get();
    for (const NativeClassInfo& info : NativeClassTables::GetClasses())
    {
        MonoClass* found = nullptr;
        int32_t classID = info.classID;
        // Climbs the native base classes until one has a managed counterpart, so a class without
        // its own takes that of its nearest ancestor. If Child derives from Parent and the
        // assembly knows only Parent, both IDs map to the managed Parent. The step limit ends the
        // climb even if the base links formed a loop.
        for (size_t steps = 0; classID != -1 && steps <= count; ++steps)
        {
            const std::string& name = NativeClassTables::GetClassName(classID);
            MonoClass* candidate = mono_class_from_name(engineImage, "FenraEngine", name.c_str());
            // A managed class that merely shares the name, without deriving from the managed
            // Object, is passed over and the climb goes on.
            if (candidate != nullptr &&
                (candidate == objectClass || mono_class_is_subclass_of(candidate, objectClass, false)))
            {
                found = candidate;
                break;
            }
            if (classID == NativeClassTables::kObjectClassID)
                break;
            classID = NativeClassTables::GetBaseClassID(classID);
        }
        const size_t slot = static_cast<size_t>(info.classID);
        m_ClassIDToClass[slot] = found;
        m_ClassIDToVTable[slot] = found != nullptr ? mono_class_vtable(domain, found) : nullptr;
    }
}

// The result can be the class of a native ancestor, as the table was built that way. Null covers
// both an ID outside the table and a slot without a class.
MonoClass* MonoManager::ClassIDToScriptClass(int32_t classID) const
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[static_cast<size_t>(classID)];
}

MonoClass* MonoManager::GetScriptClass(const std::string& assemblyName, const std::string& space,
                                       const std::string& className) const
{
    // A script read from a data file with no runtime (a tool, a test) has no class to find.
    if (!IsRuntimeRunning())
        return nullptr;
    MonoImage* image = nullptr;
    // A name from the manager's own list is settled by its slot: if that assembly is not loaded
    // the result is null, and the runtime's other assemblies are not searched.
    const int32_t index = GetAssemblyIndexFromName(assemblyName);
    if (index >= 0)
        image = GetImage(index);
    else
    {
        // Not one of ours: a display name ("Name, Version=..., Culture=..., PublicKeyToken=...") of an assembly
        // the runtime has already loaded.
        MonoAssemblyName* name = mono_assembly_name_new(assemblyName.c_str());
        if (name != nullptr)
        {
            MonoAssembly* assembly = mono_assembly_loaded(name);
            if (assembly != nullptr)
                image = mono_assembly_get_image(assembly);
            // mono_assembly_name_free releases the strings inside the name but not the structure
            // itself, which mono_free then returns.
            mono_assembly_name_free(name);
            mono_free(name);
        }
    }
    if (image == nullptr)
        return nullptr;
    return mono_class_from_name(image, space.c_str(), className.c_str());
}

// The optional flag decides only whether a miss is logged; the result is null in both cases.
MonoClass* MonoManager::FindEngineClass(const char* name, bool optional) const
{
    MonoImage* engineImage = GetEngineImage();
    MonoClass* klass = engineImage != nullptr ? mono_class_from_name(engineImage, "FenraEngine", name) : nullptr;
    if (klass == nullptr && !optional)
        FENRA_ERROR(FormatString("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

// Images are searched in index order and the first hit wins, so an engine class in slot 0 hides a
// script class of the same namespace and name.
MonoClass* MonoManager::FindClassInAssemblies(const char* name, const char* space) const
{
    for (MonoImage* image : m_Images)
    {
        if (image == nullptr)
            continue;
        MonoClass* klass = mono_class_from_name(image, space, name);
        if (klass != nullptr)
            return klass;
    }
    return nullptr;
}

MonoClass* MonoManager::FindClassInEngineNamespace(const char* className) const
{
    return FindClassInAssemblies(className, "FenraEngine");
}

// Goes through all loaded assemblies, not just the engine's. The -1 matches any parameter count,
// so among overloads the choice is left to Mono.
MonoMethod* MonoManager::FindEngineMethodQuiet(const char* className, const char* methodName) const
{
    MonoClass* klass = FindClassInEngineNamespace(className);
    return klass != nullptr ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

// The message is the same whether the class or only its method is missing.
MonoMethod* MonoManager::FindEngineMethod(const char* className, const char* methodName) const
{
    MonoMethod* method = FindEngineMethodQuiet(className, methodName);
    if (method == nullptr)
        FENRA_ERROR(
            FormatString("Mono Class %s and method %s couldn't be found! This might lead to random crashes later on!",
                         className, methodName));
    return method;
}

MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
        return nullptr;
    // The first namespace that has the class decides: if that class lacks the method the result is
    // null, and the later namespaces are not tried.
    for (const char* space : {"FenraEngine", "FenraEditor", "FenraEditorInternal"})
    {
        MonoClass* klass = manager->FindClassInAssemblies(className, space);
        if (klass != nullptr)
            return mono_class_get_method_from_name(klass, methodName, -1);
    }
    return nullptr;
}

// Needs the images and the class ID table of the same load. Of the three lookups below, engine
// logs a miss while quiet and system do not; a miss leaves null in its slot and the rest are still
// looked up.
void MonoManager::CacheCommonClasses()
{
    CommonMonoClasses& c = m_Common;
    auto engine = [this](const char* name) { return FindEngineClass(name, false); };
    auto quiet = [this](const char* name) { return FindEngineClass(name, true); };
    auto system = [](const char* space, const char* name)
    { return mono_class_from_name(mono_get_corlib(), space, name); };

    // Taken from the table, so it agrees with the class that native script components are mapped
    // to.
    c.monoBehaviour = ClassIDToScriptClass(NativeClassTables::kMonoBehaviourClassID);
    c.component = engine("Component");
    c.scriptableObject = engine("ScriptableObject");
    c.vector2 = engine("Vector2");
    c.vector3 = engine("Vector3");
    c.vector4 = engine("Vector4");
    c.rect = engine("Rect");
    c.quaternion = engine("Quaternion");
    c.matrix4x4 = engine("Matrix4x4");
    c.resolution = engine("Resolution");
    c.particle = engine("Particle");
    c.color = engine("Color");
    c.color32 = engine("Color32");

    // An engine assembly may lack the classes fetched with quiet without this being reported. A
    // class that every engine assembly must have belongs with engine instead, so that its absence
    // shows in the log.
    c.raycastHit = quiet("RaycastHit");
    c.animationState = quiet("AnimationState");
    c.collider = quiet("Collider");
    c.camera = engine("Camera");
    c.renderTexture = engine("RenderTexture");
    c.layerMask = engine("LayerMask");
    c.serializeField = engine("SerializeField");

    // Mono hands out the enum class directly; the other system classes are searched by name in the
    // core library.
    c.systemEnum = mono_get_enum_class();
    c.iEnumerator = system("System.Collections", "IEnumerator");
    c.systemUInt16 = system("System", "UInt16");
    c.systemUInt32 = system("System", "UInt32");
    c.systemInt16 = system("System", "Int16");
    c.systemInt32 = system("System", "Int32");
    c.systemByte = system("System", "Byte");
    c.systemString = system("System", "String");
    c.systemSingle = system("System", "Single");
    c.systemDouble = system("System", "Double");

    c.waitForSeconds = engine("WaitForSeconds");
    c.waitForFixedUpdate = engine("WaitForFixedUpdate");
    c.waitForEndOfFrame = engine("WaitForEndOfFrame");
    c.www = quiet("WWW");
    c.iPhoneKeyboard = engine("iPhoneKeyboard");
    c.mesh = quiet("Mesh");
    c.coroutine = engine("Coroutine");
    c.collision = quiet("Collision");
    c.contactPoint = quiet("ContactPoint");
    c.controllerColliderHit = quiet("ControllerColliderHit");
    c.event = engine("Event");
    c.object = engine("Object");
    c.hideInInspector = engine("HideInInspector");
    c.serializePrivateVariables = engine("SerializePrivateVariables");
    c.rpc = quiet("RPC");
    c.hostData = quiet("HostData");
    c.bitStream = quiet("BitStream");
    c.networkPlayer = quiet("NetworkPlayer");
    c.networkViewID = quiet("NetworkViewID");
    c.networkMessageInfo = quiet("NetworkMessageInfo");
    c.guiStyle = engine("GUIStyle");
    c.animationCurve = engine("AnimationCurve");
    c.boneWeight = engine("BoneWeight");

    c.invokeMember = FindEngineMethod("SetupCoroutine", "InvokeMember");
    c.invokeStatic = FindEngineMethod("SetupCoroutine", "InvokeStatic");
    c.getRequiredComponents = FindEngineMethod("AttributeHelperEngine", "GetRequiredComponents");
    c.checkIsEditorScript = FindEngineMethod("AttributeHelperEngine", "CheckIsEditorScript");
    c.extractStackTrace = FindEngineMethod("StackTraceUtility", "ExtractStackTrace");
    c.extractStringFromExceptionInternal = FindEngineMethod("StackTraceUtility", "ExtractStringFromExceptionInternal");
    c.postprocessStacktrace = FindEngineMethod("StackTraceUtility", "PostprocessStacktrace");

    c.sendMouseEvents = FindEngineMethod("MouseMessageSender", "SendEvents");
    c.beginGUI = FindEngineMethodQuiet("GUIUtility", "BeginGUI");
    c.endGUI = FindEngineMethodQuiet("GUIUtility", "EndGUI");
    c.beginWindows = FindEngineMethodQuiet("GUI", "BeginWindows");
    c.beginTabControlSearch = FindEngineMethodQuiet("GUIUtility", "BeginTabControlSearch");
    c.endTabControlSearch = FindEngineMethodQuiet("GUIUtility", "EndTabControlSearch");
    c.getKeyboardControl = FindEngineMethod("GUIUtility", "Internal_GetKeyboardControl");
    c.setKeyboardControl = FindEngineMethod("GUIUtility", "Internal_SetKeyboardControl");
    c.endWindows = FindEngineMethodQuiet("GUI", "EndWindows");
    c.cullAllTerrains = FindEngineMethodQuiet("Terrain", "CullAllTerrains");
    c.cullAllTerrainsShadowCaster = FindEngineMethodQuiet("Terrain", "CullAllTerrainsShadowCaster");
    c.callLogCallback = FindEngineMethod("Application", "CallLogCallback");

    c.detailPrototype = quiet("DetailPrototype");
    c.treePrototype = quiet("TreePrototype");
    c.treeInstance = quiet("TreeInstance");
    c.splatPrototype = quiet("SplatPrototype");
    c.animationEvent = engine("AnimationEvent");
    c.assetBundleRequest = engine("AssetBundleRequest");
    c.assetBundleCreateRequest = engine("AssetBundleCreateRequest");
    c.asyncOperation = engine("AsyncOperation");
    c.cacheIndex = engine("CacheIndex");
    c.cachedFile = quiet("CachedFile");
    c.keyframe = engine("Keyframe");
    c.idList = engine("IDList");
    c.event = engine("Event");
    c.proceduralPropertyDescription = quiet("ProceduralPropertyDescription");
    // Script fields are stored through these layouts; a runtime that differs is reported now.
    CheckScriptValueLayouts(c);
    CheckListLayout();

    // What scripts write to the console goes to the engine console from now on.
    MonoMethod* classLibraryStartup = FindEngineMethodQuiet("ClassLibraryStartup", "Init");
    if (classLibraryStartup != nullptr)
    {
        // An exception comes back through the last argument and is logged, so a start-up method
        // that throws does not stop the load.
        MonoObject* exception = nullptr;
        mono_runtime_invoke(classLibraryStartup, nullptr, nullptr, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0, "");
    }

    MonoMethod* setProjectFolder = FindEngineMethodQuiet("StackTraceUtility", "SetProjectFolder");
    if (setProjectFolder != nullptr)
    {
        // "/game" becomes "/game/". An empty base directory stays empty, since a lone slash would
        // name the root folder.
        std::string folder = GetBaseDirectory();
        if (!folder.empty())
            folder += '/';
        // mono_runtime_invoke takes its arguments as an array of pointers; a string is a reference
        // type, so its object pointer goes in directly.
        void* args[] = {MonoStringNewFromStd(folder)};
        MonoObject* exception = nullptr;
        mono_runtime_invoke(setProjectFolder, nullptr, args, &exception);
        if (exception != nullptr)
            LogManagedException(exception, 0, "");
    }
}

#pragma once
// The script runtime's manager: starts and stops the Mono runtime, loads the script assemblies, and keeps the
// tables through which the engine finds managed classes (per native class ID, and the common classes by name).
//
// Runtime start-up (InitializeDomain) runs once per process, before the engine reads its data. The manager itself
// is a global manager stored in "mainData" (slot 5 of the manager table); its assemblies load when its data has been
// read (AfterLoad). Assembly paths resolve against the base directory (the player's data folder). Everything here
// runs on the main thread.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Mono/MonoCommonClasses.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

typedef struct _MonoImage MonoImage;
typedef struct _MonoObject MonoObject;
typedef struct MonoVTable MonoVTable;
class MonoScript;

/// One bit per entry of the assembly-name list.
using AssemblyMask = std::vector<bool>;

enum class AssemblyLoadResult : int32_t
{
    Success = 0,
    SomeFailed = 1,
    EngineAssemblyMissing = 2,
};

class MonoManager : public GlobalGameManager
{
    FENRA_OBJECT(MonoManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    /// Starts the runtime over the given assembly search folders (the first one holds the assemblies) and
    /// registers every internal call. False when the runtime cannot be started; it starts once per process.
    static bool InitializeDomain(const std::vector<std::string>& searchFolders);
    /// The JIT's optimisation list for the next InitializeDomain, in the runtime's own syntax ("-float32" evaluates
    /// float arithmetic in double); empty for the runtime's defaults. For test hosts.
    static void SetJitOptimizations(const std::string& options);
    /// Shuts the runtime down; after this no managed code runs in this process again.
    static void CleanupRuntime();
    static bool IsRuntimeRunning();
    /// The search folders InitializeDomain was given.
    static const std::vector<std::string>& GetSearchFolders();

    MonoManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}
    /// Clears the published class tables and the script log pre-processing.
    ~MonoManager() override;

    /// Loads the assemblies of the name list once the manager's data has been read.
    void AfterLoad(AfterLoadMode mode) override;

    AssemblyMask GetAssembliesToLoad() const;
    AssemblyLoadResult LoadAssemblies(const AssemblyMask& assemblies);
    /// False for a manager made with defaults, which the data did not bring.
    bool KnowsAssemblies() const { return !m_AssemblyNames.empty(); }
    /// Takes the assemblies of the folder as the name list (the engine assembly first, the unused second slot,
    /// then every other ".dll" of the folder by name) and loads them.
    AssemblyLoadResult LoadAssembliesOfFolder(const std::string& managedFolder);

    /// "Managed/<name of that index>", relative to the data folder.
    std::string GetAssemblyPath(int32_t index) const;
    int32_t GetAssemblyIndexFromName(const std::string& name) const;
    int32_t GetImageIndex(MonoImage* image) const;
    MonoImage* GetImage(int32_t index) const;
    /// Image 0; null when the engine assembly is not loaded.
    MonoImage* GetEngineImage() const { return GetImage(0); }
    /// The base directory, against which the assembly paths resolve.
    std::string GetDataFolder() const;

    /// The class of a script asset: the image of the assembly of that file name, or an already loaded assembly
    /// whose name matches; null when the assembly or the class is unknown.
    MonoClass* GetScriptClass(const std::string& assemblyName, const std::string& space,
                              const std::string& className) const;
    MonoClass* ClassIDToScriptClass(int32_t classID) const;

    /// A class of the engine namespace in the engine assembly; logs when missing unless optional.
    MonoClass* FindEngineClass(const char* name, bool optional) const;
    /// The first loaded image, in index order, that holds the class.
    MonoClass* FindClassInAssemblies(const char* name, const char* space) const;
    MonoMethod* FindEngineMethod(const char* className, const char* methodName) const;
    MonoMethod* FindEngineMethodQuiet(const char* className, const char* methodName) const;

    const CommonMonoClasses& GetCommonClasses() const { return m_Common; }

    /// Enters a script asset in the set of scripts (by instance ID).
    void AddScript(const MonoScript& script);
    /// The set itself, in instance-ID order; the script finds (MonoScript.h) walk and prune it.
    std::set<PPtr<MonoScript>>& GetScriptSet() { return m_Scripts; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_Scripts, "m_Scripts", 0);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames", 0);
    }

    /// Serialized: index 0 the engine assembly, index 1 never loaded, 2 and up the script assemblies.
    std::vector<std::string> m_AssemblyNames;

private:
    void LoadAssemblyFiles(const AssemblyMask& assemblies);
    void BuildClassIDTable(MonoImage* engineImage);
    void CacheCommonClasses();
    MonoClass* FindClassInEngineNamespace(const char* className) const;

    std::vector<MonoImage*> m_Images;
    std::vector<MonoClass*> m_ClassIDToClass;
    std::vector<MonoVTable*> m_ClassIDToVTable;
    CommonMonoClasses m_Common{};
    /// Serialized.
    std::set<PPtr<MonoScript>> m_Scripts;
};

/// The manager in slot 5 of the manager table, or null when none exists.
MonoManager* GetMonoManagerPtr();

/// Searches the class in "FenraEngine", "FenraEditor" and "FenraEditorInternal" across all loaded assemblies,
/// then the method by name with any parameter count.
MonoMethod* FindMethodInEngineNamespaces(const char* className, const char* methodName);
/// Whether a path lies in one of the start-up search folders; prints which, as the runtime asks.
bool IsPlatformAssemblyCallback(const char* path);

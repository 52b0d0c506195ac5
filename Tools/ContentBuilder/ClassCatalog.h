#pragma once
// ClassCatalog: what the content tools know of each registered class, learned from the class itself.
//
// For a class it creates one engine object, resets it to the class's defaults, describes it with the type-tree
// pass, writes it with the write pass and decodes those bytes: the layout and the default values. Nothing here
// knows any class by name; a class is authorable as soon as it registers and describes its fields.
//
// Script components and scriptable objects (class MonoBehaviour) are laid out per script: once the script runtime
// runs over the build's assemblies, the catalog makes the component in-process with its script, so the type tree
// and the defaults (what the script's constructor gives its fields) are the engine's own, like any class's.
//
// It also reads built bytes back into a fresh engine object with the engine's own read pass and writes them again,
// which shows whether the class reads exactly what was built, and which values it would store differently.

#include "Tools/ContentBuilder/FieldLayout.h"
#include "Tools/ContentBuilder/FieldValue.h"
#include "Tools/ContentBuilder/SourceEnumNames.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class MonoManager;

/// The source the build makes of the script assets that script components name by class. Never the name of a
/// file of a source tree, whose sources all end in ".yaml".
constexpr const char* kScriptsByClassSource = "(scripts named by class)";

/// The class a script asset names.
struct ScriptIdentity
{
    std::string className;
    std::string space;
    std::string assemblyName;

    /// "Namespace.Class", or the class alone.
    std::string FullName() const { return space.empty() ? className : space + "." + className; }
    bool operator==(const ScriptIdentity&) const = default;
};

struct ClassLayout
{
    int32_t classID = -1;
    std::string className;
    /// The root structure "Base".
    FieldLayout root;
    /// The fields of a newly created, reset object.
    FieldValue defaults;
    std::vector<uint8_t> defaultBytes;
    /// The layout of one script's components: the instance ID of the script asset made in-process for it, and the
    /// names of the script class and its bases.
    int32_t scriptInstanceID = 0;
    std::vector<std::string> scriptClassChain;
    /// A script's fields of enum types, by field name, and its lists of them, as "name[]": the names their values
    /// take.
    std::map<std::string, EnumNames> scriptEnumNames;
};

enum class ReadBackResult
{
    /// The class read the bytes and writes them again unchanged.
    Same,
    /// The class read the bytes but stores some value differently; the rewritten bytes show how.
    Changed,
    /// The class's read pass did not consume exactly the bytes.
    Unreadable,
};

class ClassCatalog
{
public:
    ClassCatalog() = default;
    ClassCatalog(const ClassCatalog&) = delete;
    ClassCatalog& operator=(const ClassCatalog&) = delete;

    /// The layout of a class the tools can create and describe; null, with the reason, otherwise.
    const ClassLayout* Find(int32_t classID, std::string& reason);
    /// The class's registered ID for a name; -1 when the registry has none.
    static int32_t ClassIDForName(const std::string& className);

    /// Reads `bytes` into a new object of the class with file references (each (file ID, path ID) pair stands for
    /// itself) and writes it again into `rewritten`.
    ReadBackResult ReadBack(const ClassLayout& layout, const std::vector<uint8_t>& bytes,
                            std::vector<uint8_t>& rewritten);

    // [SECTION] Scripts

    /// Starts the script runtime over the assemblies (FenraEngine.dll among them), once per process. False, with
    /// the reason, when it cannot start or already runs over other assemblies.
    bool StartScripts(const std::vector<std::string>& assemblies, std::string& error);
    /// The assemblies to start the runtime over when the first script component is laid out; a build without
    /// script components never starts it.
    void SetScriptAssemblies(const std::vector<std::string>& assemblies) { m_ScriptAssemblies = assemblies; }
    bool HasScriptAssemblies() const { return !m_ScriptAssemblies.empty() || ScriptsStarted(); }
    static bool ScriptsStarted();
    /// The script manager over those assemblies, made again when it was destroyed (the engine's own loading
    /// replaces it); false when the runtime has not started.
    static bool EnsureScriptManager();
    /// Forgets the script assets of the sources of an earlier build, and those it made by class.
    void ForgetScriptSources();
    /// Forgets the script assets an earlier parse registered under the source name.
    void ForgetScriptSourcesOf(const std::string& sourceName);
    /// The script assets of the sources, by (source name, local ID), known before any script component is parsed.
    void AddScriptSource(const std::string& sourceName, int32_t localID, const ScriptIdentity& script);
    /// Falls back to the object file of that name in the object-file folder.
    const ScriptIdentity* FindScriptSource(const std::string& sourceName, int32_t localID);
    /// The layout of the components of a script; null, with the reason (a class missing from the assemblies, one
    /// that is no script component or scriptable object), otherwise.
    const ClassLayout* FindScript(const ScriptIdentity& script, std::string& reason);
    /// Destroys the script assets and the script manager the catalog made, so the engine can load its own; the
    /// runtime and the assemblies stay, and the next script layout makes them again.
    void ReleaseScripts();
    /// The stored script reference at the start of a script component's bytes.
    bool ReadStoredScript(const std::vector<uint8_t>& bytes, int32_t& fileID, int32_t& pathID);
    /// The class the script asset stored under `pathID` in an object file names.
    bool ReadScriptOfObjectFile(const std::vector<uint8_t>& fileBytes, int32_t pathID, ScriptIdentity& script);
    /// The script class a source names by class (`script: Hello`, `Namespace.Class`, or `Game.dll:Hello` where
    /// two assemblies hold the name). False, with the reason (naming the nearest script classes when none
    /// matches), otherwise.
    bool FindScriptByName(const std::string& name, ScriptIdentity& script, std::string& reason);
    /// The script asset a script component named by class points at: a hand-written one of a source (of
    /// `onlyIn` alone when given), else the one the build makes for the class, once per class, in the source
    /// kScriptsByClassSource. False when `onlyIn` holds none.
    bool ScriptAssetFor(const ScriptIdentity& script, const std::string& onlyIn, std::string& sourceName,
                        int32_t& localID);
    /// A script asset the build makes for a class: its local ID in kScriptsByClassSource, the same for every call
    /// with the class.
    int32_t AddScriptByClass(const ScriptIdentity& script);
    /// The script assets the build makes, in the order of their local IDs (from 1).
    const std::vector<ScriptIdentity>& ScriptsByClass() const { return m_ScriptsByClass; }
    /// Single object files: a script component's script in another object file is looked up in this folder, by
    /// the name the file's external reference gives.
    void SetObjectFileFolder(const std::string& folder) { m_ObjectFileFolder = folder; }

private:
    /// The script manager over the build's assemblies, the runtime started first when it has not; null, with
    /// the reason, when there is none.
    MonoManager* ScriptManagerForLayouts(std::string& reason);

    std::map<int32_t, std::unique_ptr<ClassLayout>> m_Layouts;
    std::map<int32_t, std::string> m_Refusals;
    std::map<std::pair<std::string, int32_t>, ScriptIdentity> m_ScriptSources;
    std::string m_ObjectFileFolder;
    std::vector<std::string> m_ScriptAssemblies;
    std::map<std::string, std::unique_ptr<ClassLayout>> m_ScriptLayouts;
    std::map<std::string, std::string> m_ScriptRefusals;
    std::vector<ScriptIdentity> m_ScriptsByClass;
};

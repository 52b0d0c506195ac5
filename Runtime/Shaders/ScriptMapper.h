#pragma once
// ScriptMapper: the global manager that finds shaders by name, read from "mainData" (manager slot 4). It holds
// (shader, name) pairs for every shader the player may look up by name: scripts' Shader.Find, engine code that
// needs a shader by name, and the shader compiler's "Fallback" and "UsePass". A name that finds nothing is tried
// once more when it is an older name of a built-in shader, under that shader's current name.
//
// Entries come from reading the manager; a shader that is destroyed leaves the map. Main thread only.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <cstdint>
#include <map>
#include <string>

class Shader;

namespace Tintforge
{
    class IntShader;
} // namespace Tintforge

/// Shaders by name. One name per shader is stored, ordered by instance ID; several shaders may share a name.
class NameToObjectMap
{
public:
    using ObjectToName = std::map<PPtr<Shader>, std::string>;
    using NameToObject = std::multimap<std::string, PPtr<Shader>>;

    static const char* GetTypeString() { return "NameToObjectMap"; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsRemapPPtrTransfer())
        {
            // The remapper sees every reference; the stored entries stay as they are.
            ObjectToName copy = m_ObjectToName;
            transfer.Transfer(copy, "m_ObjectToName");
        }
        else
        {
            // Reading keeps the first pair of a shader (the map refuses a second key).
            transfer.Transfer(m_ObjectToName, "m_ObjectToName");
            if (transfer.IsReading())
                RebuildNameToObject();
        }
    }

    /// Registers the shader under the name unless it has one already (what the content builder stores).
    void Add(Shader* shader, const std::string& name);
    /// Of the loadable shaders of the name, the last one without hide flags 13; the first when all have them.
    Shader* Find(const std::string& name) const;
    /// Removes every entry of the instance ID; whether the map changed.
    bool Remove(int32_t instanceID);

    const ObjectToName& GetObjectToName() const { return m_ObjectToName; }
    const NameToObject& GetNameToObject() const { return m_NameToObject; }

private:
    void RebuildNameToObject();

    ObjectToName m_ObjectToName;
    NameToObject m_NameToObject;
};

class ScriptMapper : public GlobalGameManager
{
    FENRA_OBJECT(ScriptMapper, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    ScriptMapper(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Shaders, "m_Shaders");
    }

    /// By exact name, then under the current name of an older built-in name; null when neither finds one.
    Shader* FindShader(const std::string& name) const;
    /// A null shader stands for instance ID 0.
    bool RemoveShader(Shader* shader);

    NameToObjectMap& GetShaders() { return m_Shaders; }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

/// The manager in slot 4; null before "mainData" gave one.
ScriptMapper* GetScriptMapperPtr();
ScriptMapper& GetScriptMapper();

/// The current name of an older name of a built-in shader; null when the name is not an old one.
const char* GetCurrentBuiltinShaderName(const std::string& oldName);

/// The shader compiler's lookup for "Fallback", "UsePass" and "Dependency": the named shader's parsed form,
/// parsed first when it was dropped, and its instance ID. A shader whose own compile is under way, or a lookup
/// nested deeper than kMaxShaderParseDepth compiles, finds nothing. The compiler's last shader name is kept.
Tintforge::IntShader* FindShaderForParser(const std::string& name, int32_t& instanceID);
constexpr int kMaxShaderParseDepth = 16;

/*
 * Finds shaders by name, for general callers and for the shader compiler. NameToObjectMap keeps a
 * shader-to-name map and a reverse multimap; Add and Remove update both, and a read rebuilds the
 * second from the first. FindShader asks the reverse map for the given name and then, through the
 * table of old names, for one other. FindShaderForParser builds on that, parses the shader when it
 * needs it, and puts the compiler's last shader name back afterwards.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"

#include <utility>

FENRA_IMPLEMENT_CLASS(ScriptMapper)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)

namespace
{
    // Used as a whole mask: 13 is 8 + 4 + 1, and a shader counts as generated only when all three
    // bits are set.
    constexpr HideFlags kGeneratedHideFlags = 13;

    /// Older names of built-in shaders and their current names, searched in order. The leading blank of some
    /// old names is part of the name.
    const std::pair<const char*, const char*> kOldBuiltinShaderNames[] = {
        {" VertexLit", "VertexLit"},
        {" Diffuse", "Diffuse"},
        {" Glossy", "Specular"},
        {" Bumped", "Bumped Diffuse"},
        {" BumpedSpecular", "Bumped Specular"},
        {"ParallaxBump/Diffuse", "Parallax Diffuse"},
        {"ParallaxBump/Specular", "Parallax Specular"},
        {"Alpha/VertexLit", "Transparent/VertexLit"},
        {"Alpha/Diffuse", "Transparent/Diffuse"},
        {"Alpha/Glossy", "Transparent/Specular"},
        {"Alpha/Bumped", "Transparent/Bumped Diffuse"},
        {"Alpha/BumpedSpecular", "Transparent/Bumped Specular"},
        {"ParallaxBump/AlphaDiffuse", "Transparent/Parallax Diffuse"},
        {"ParallaxBump/AlphaSpecular", "Transparent/Parallax Specular"},
        {"Reflective/Glossy", "Reflective/Specular"},
        {"Reflective/Bumped", "Reflective/Bumped Diffuse"},
        {"Reflective/BumpedSpecular", "Reflective/Bumped Specular"},
        {"ParallaxBump/ReflectDiffuse", "Reflective/Parallax Diffuse"},
        {"ParallaxBump/ReflectSpecular", "Reflective/Parallax Specular"},
        {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit"},
        {"Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse"},
        {"Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular"},
        {"Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
        {"Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular"},
        {"Diffuse Fast", "Legacy Shaders/Diffuse Fast"},
        {"Self-Illumin/Glossy", "Self-Illumin/Specular"},
        {"Self-Illumin/Bumped", "Self-Illumin/Bumped Diffuse"},
        {"Self-Illumin/BumpedSpecular", "Self-Illumin/Bumped Specular"},
        {"ParallaxBump/IlluminDiffuse", "Self-Illumin/Parallax Diffuse"},
        {"ParallaxBump/IlluminSpecular", "Self-Illumin/Parallax Specular"},
        {" DiffuseDetail", "Diffuse Detail"},
        {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
        {" Decal", "Decal"},
    };
} // namespace

// [SECTION] NameToObjectMap

void NameToObjectMap::Add(Shader* shader, const std::string& name)
{
    // emplace refuses a shader that already has a name, and returning then keeps a second name out
    // of the reverse map.
    if (shader == nullptr || !m_ObjectToName.emplace(PPtr<Shader>(shader), name).second)
        return;
    m_NameToObject.emplace(name, PPtr<Shader>(shader));
}

Shader* NameToObjectMap::Find(const std::string& name) const
{
    Shader* found = nullptr;
    // Entries with equal names come in the order they were inserted. A reference that resolves to
    // no shader is skipped.
    for (auto [entry, end] = m_NameToObject.equal_range(name); entry != end; ++entry)
    {
        Shader* shader = entry->second.Get();
        if (shader == nullptr)
            continue;
        // Generated shaders (hidden, not saved) give way to a shader of the same name that is not.
        if (found != nullptr && (shader->GetHideFlags() & kGeneratedHideFlags) == kGeneratedHideFlags)
            continue;
        // A plain shader replaces whatever was found before, while a generated one only fills the
        // empty place. So generated then plain gives the second, and plain then generated the
        // first.
        found = shader;
    }
    return found;
}

bool NameToObjectMap::Remove(int32_t instanceID)
{
    bool changed = false;
    // This map is keyed by name, so removal by ID walks all of it; erase returns the next entry,
    // which keeps the iterator valid.
    for (auto entry = m_NameToObject.begin(); entry != m_NameToObject.end();)
    {
        if (entry->second.GetInstanceID() == instanceID)
        {
            entry = m_NameToObject.erase(entry);
            changed = true;
        }
        else
        {
            ++entry;
        }
    }
    // The erase stands left of the || so that it runs even when changed is already true.
    changed = m_ObjectToName.erase(PPtr<Shader>::FromInstanceID(instanceID)) > 0 || changed;
    return changed;
}

void NameToObjectMap::RebuildNameToObject()
{
    m_NameToObject.clear();
    // Walking in key order puts shaders of one name in instance ID order, whatever order they were
    // stored in, and Find's choice among them follows that order.
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

// [SECTION] ScriptMapper

Shader* ScriptMapper::FindShader(const std::string& name) const
{
    if (Shader* shader = m_Shaders.Find(name))
        return shader;
    // Reached only when the exact name found nothing, so a shader that really has an old name
    // wins. The result is not translated again.
    const char* current = GetCurrentBuiltinShaderName(name);
    return current != nullptr ? m_Shaders.Find(current) : nullptr;
}

bool ScriptMapper::RemoveShader(Shader* shader)
{
    return m_Shaders.Remove(shader != nullptr ? shader->GetInstanceID() : 0);
}

ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetGameManager(ManagerSlot::kScriptMapper));
}

ScriptMapper& GetScriptMapper()
{
    // Dereferences without a test, so the manager must exist; GetScriptMapperPtr is for callers
    // that may run earlier.
    return *GetScriptMapperPtr();
}

const char* GetCurrentBuiltinShaderName(const std::string& oldName)
{
    for (const auto& [old, current] : kOldBuiltinShaderNames)
    {
        if (oldName == old)
            return current;
    }
    return nullptr;
}

Tintforge::IntShader* FindShaderForParser(const std::string& name, int32_t& instanceID)
{
    // Cleared first, so each early return below leaves 0 and not the caller's former value.
    instanceID = 0;
    ScriptMapper* mapper = GetScriptMapperPtr();
    // Every level of nesting may load and compile another shader; a chain this deep is refused rather than
    // followed until the stack runs out.
    if (mapper == nullptr || Shader::GetParseDepth() >= kMaxShaderParseDepth)
        return nullptr;
    // Kept as a copy, because the lookup and the parse below may each run the compiler and change
    // the name.
    const std::string savedName = Tintforge::GetLastShaderName();
    Shader* shader = mapper->FindShader(name);
    Tintforge::SetLastShaderName(savedName);
    // A shader whose compile is under way has no parsed form to give: it is this compile's own shader or one
    // that led to it.
    if (shader == nullptr || shader->IsBeingParsed())
        return nullptr;
    if (shader->NeedsParsing())
    {
        shader->ParseAndSetup(shader->GetScript());
        shader->PostParseSetup();
        Tintforge::SetLastShaderName(savedName);
    }
    // The ID is set only together with a parsed form, so a null result comes with ID 0.
    if (shader->GetParsedShader() == nullptr)
        return nullptr;
    instanceID = shader->GetInstanceID();
    return shader->GetParsedShader();
}

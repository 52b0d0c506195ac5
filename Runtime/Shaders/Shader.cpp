/*
 * Turns shader text into a parsed shader, keeps the shared default that stands in when a compile
 * yields nothing usable, and carries LOD limits and reloads through the loaded shaders. New text
 * goes first to ParseAndSetup, which replaces m_ParsedShader, and then to PostParseSetup, which
 * prepares whatever pointer the first step installed. That pointer is either owned by its Shader,
 * equal to s_DefaultParsedShader, or null, so code that drops it must tell these cases apart. The
 * first constructor starts the library and makes the default; ShutdownShaders undoes both.
 */
#include "Runtime/Shaders/Shader.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderInternal.h"
#include "Runtime/Shaders/Tintforge/IntShader.h"
#include "Runtime/Shaders/Tintforge/Pass.h"
#include "Runtime/Shaders/Tintforge/ShaderCompiler.h"
#include "Runtime/Shaders/Tintforge/ShaderErrors.h"
#include "Runtime/Shaders/Tintforge/ShaderLibrary.h"
#include "Runtime/Shaders/Tintforge/ShaderParser.h"
#include "Runtime/Utilities/Log.h"

#include <algorithm>
#include <cstring>
#include <memory>

FENRA_IMPLEMENT_CLASS(Shader)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(Shader)

// Tabs, blanks and the line feed are part of the source: it is compiled exactly as written here.
const char* const Shader::kDefaultShaderSource =
    "Shader \"Default\" {\tSubShader { Tags { \"ForceSupported\" = \"True\" } Pass{ Cull Off SetTexture[_Dummy] { "
    "constantColor (1,0,1,1) combine constant }}}\t \n}";

namespace
{
    constexpr HideFlags kDefaultShaderHideFlags = 13;

    // Owned here and borrowed by any number of Shader objects. They recognise it by address, so it
    // must not be replaced while one of them still holds it.
    Tintforge::IntShader* s_DefaultParsedShader = nullptr;
    PPtr<Shader> s_DefaultShader;
    // Goes up around each ParseShader call in ParseAndSetup. A value of 2 means that a lookup made
    // during one shader's compile is compiling another.
    int s_ParseDepth = 0;

    /// Loaded shader objects, in the instance-ID map's order.
    std::vector<Shader*> LoadedShaders()
    {
        // The result is a snapshot, so shaders created while a caller walks it do not disturb the
        // loop.
        std::vector<Object*> objects;
        Object::FindAllDerivedObjectPointers(Shader::kClassID, objects);
        std::vector<Shader*> shaders;
        shaders.reserve(objects.size());
        for (Object* object : objects)
            shaders.push_back(static_cast<Shader*>(object));
        return shaders;
    }
} // namespace

void ShaderInternal::InitializeDefaultParsedShader(const char* source)
{
    // The pointer doubles as the "already started" flag. ShutdownShaders sets it back to null, so
    // a shader constructed after that starts the library again.
    if (s_DefaultParsedShader != nullptr)
        return;
    Tintforge::InitializeShaderLibrary();
    Tintforge::SetShaderLookupFunction(&FindShaderForParser);
    std::unique_ptr<Tintforge::IntShader> parsed;
    // The default is parsed once per process, and its passes keep the device states the parse makes; without a
    // device the parse makes none, and they would stay missing once a device exists. So it stays empty instead.
    if (IsGfxDevice())
    {
        Tintforge::ShaderErrors errors;
        // ParseAndSetup takes a shader's name from this global after its compile, so the default's
        // parse puts back the name it found.
        const std::string savedName = Tintforge::GetLastShaderName();
        parsed = Tintforge::ParseShader(source, std::strlen(source), nullptr, errors);
        Tintforge::SetLastShaderName(savedName);
        if (!errors.IsEmpty())
            FENRA_LOG_AT(LogMode::Error, "Runtime/Shaders/Shader", 506,
                         "Default Shader has errors! Something is wrong.", 0);
    }
    // Never null: a default that did not compile is an empty shader, which draws nothing.
    s_DefaultParsedShader = parsed != nullptr ? parsed.release() : new Tintforge::IntShader();
}

// [SECTION] ShaderUserLink

void ShaderUserLink::Unlink()
{
    if (m_Shader == nullptr)
        return;
    // Takes the link out of the list before forgetting the shader, so the list holds no pointer to
    // a link that is about to be destroyed.
    std::vector<ShaderUserLink*>& users = m_Shader->m_MaterialUsers;
    users.erase(std::remove(users.begin(), users.end(), this), users.end());
    m_Shader = nullptr;
}

// [SECTION] Construction and text

Shader::Shader(BaseAllocator* allocator, ObjectCreationMode mode) : TextAsset(allocator, mode)
{
    ShaderInternal::InitializeDefaultParsedShader(kDefaultShaderSource);
    // Borrowed, not owned. On the loading thread the setup is skipped, because PostParse would
    // work on the parsed shader that other objects share; AfterLoad does it later.
    m_ParsedShader = s_DefaultParsedShader;
    if (mode != ObjectCreationMode::FromLoadingThread)
        PostParseSetup();
}

Shader::~Shader()
{
    DeleteOwnParsedShader();
    if (!IsPersistent())
    {
        if (ScriptMapper* mapper = GetScriptMapperPtr())
            mapper->RemoveShader(this);
    }
    // Unlink erases the link from this very vector, so the loop takes the last element again each
    // time instead of iterating.
    while (!m_MaterialUsers.empty())
        m_MaterialUsers.back()->Unlink();
}

void Shader::DeleteOwnParsedShader()
{
    // Compares addresses to decide ownership. Null passes the test too, and deleting null does
    // nothing.
    if (m_ParsedShader != s_DefaultParsedShader)
        delete m_ParsedShader;
    m_ParsedShader = nullptr;
    // Both point at passes inside the parsed shader, so they must not outlive it.
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
}

bool Shader::SetScript(const std::string& text)
{
    m_Script = text;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    // Parses the stored copy, so m_Script holds the new text even when the compile fails and a
    // later reparse tries the same text again.
    ParseAndSetup(m_Script);
    PostParseSetup();
    return m_ParsedShader != s_DefaultParsedShader;
}

void Shader::AfterLoad(AfterLoadMode mode)
{
    TextAsset::AfterLoad(mode);
    ParseAndSetup(m_Script);
    PostParseSetup();
}

void Shader::AfterLoadThreaded()
{
    // A shader that already has a parsed shader of its own keeps it and is not marked as pending.
    if (m_ParsedShader != s_DefaultParsedShader)
        return;
    m_ParsedShader = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    m_NeedsParsing = true;
}

void Shader::ParseAndSetup(const std::string& text)
{
    // Cleared before the compile, so a failed parse does not leave the shader pending: it ends on
    // the default.
    m_NeedsParsing = false;
    // The old parsed shader goes before the compile, and the pointer with it: a "UsePass" or "Fallback" that
    // names this shader, directly or through a cycle, must find nothing rather than freed memory.
    DeleteOwnParsedShader();
    // Must be set for the whole compile, since a cycle such as A using B and B using A leads the
    // lookup back here while m_ParsedShader is null.
    m_BeingParsed = true;
    ++s_ParseDepth;
    Tintforge::ShaderErrors errors;
    std::unique_ptr<Tintforge::ParserShader> tree;
    std::unique_ptr<Tintforge::IntShader> parsed = Tintforge::ParseShader(text.data(), text.size(), &tree, errors);
    tree.reset();
    --s_ParseDepth;
    m_BeingParsed = false;

    // Read before the result is checked, because both failure messages below use the name.
    m_ShaderName = Tintforge::GetLastShaderName();
    if (parsed == nullptr)
    {
        PrintConsole("Unsupported: %s\n", m_ShaderName.c_str());
        m_ParsedShader = s_DefaultParsedShader;
        return;
    }
    // Here the text parsed but left nothing to draw with. The empty result is freed by its
    // unique_ptr on return.
    if (parsed->GetSubShaderCount() == 0)
    {
        FENRA_LOG_AT(LogMode::Error, "Runtime/Shaders/Shader", 371,
                     "No valid subshaders in '" + m_ShaderName + "'.shader", GetInstanceID());
        m_ParsedShader = s_DefaultParsedShader;
        return;
    }
    m_ParsedShader = parsed.release();
}

void Shader::PostParseSetup()
{
    if (m_ParsedShader == nullptr)
        return;
    m_ParsedShader->PostParse();
    FindShadowPasses();
}

void Shader::FindShadowPasses()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCollectorPass = nullptr;
    const int lightModeKey = Tintforge::ShaderTags::GetTagId("LIGHTMODE");
    const int caster = Tintforge::ShaderTags::GetTagId("SHADOWCASTER");
    const int collector = Tintforge::ShaderTags::GetTagId("SHADOWCOLLECTOR");
    // Takes the first match in subshader order, then pass order. With casters in subshaders 0 and
    // 2, the one in 0 is kept, and the second fails both tests below.
    for (const std::unique_ptr<Tintforge::SubShader>& subShader : m_ParsedShader->GetSubShaders())
    {
        for (Tintforge::Pass* pass : subShader->GetPasses())
        {
            const auto found = pass->GetTags().find(lightModeKey);
            if (found == pass->GetTags().end())
                continue;
            if (found->second == caster && m_ShadowCasterPass == nullptr)
                m_ShadowCasterPass = pass;
            else if (found->second == collector && m_ShadowCollectorPass == nullptr)
                m_ShadowCollectorPass = pass;
        }
    }
}

// [SECTION] Queries

bool Shader::IsSupported() const
{
    return m_ParsedShader != s_DefaultParsedShader;
}

int Shader::GetRenderQueue() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetRenderQueue() : 2000;
}

int Shader::GetSubShaderCount() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetSubShaderCount() : 0;
}

int Shader::GetPassCount(int subShader) const
{
    if (m_ParsedShader == nullptr || subShader < 0 || subShader >= m_ParsedShader->GetSubShaderCount())
        return 0;
    return m_ParsedShader->GetSubShader(subShader).GetPassCount();
}

int Shader::GetSubShaderWithTagValue(int tag, int value) const
{
    if (m_ParsedShader == nullptr)
        return -1;
    for (int i = 0; i < m_ParsedShader->GetSubShaderCount(); ++i)
    {
        const Tintforge::ShaderTagMap& tags = m_ParsedShader->GetSubShader(i).GetTags();
        const auto found = tags.find(tag);
        if (found != tags.end() && found->second == value)
            return i;
    }
    return -1;
}

const Tintforge::PropertySheet* Shader::GetDefaultProperties() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetDefaultProperties() : nullptr;
}

const ChannelAssigns* Shader::SetPass(int subShader, int pass, const Tintforge::PropertySheet* sheet)
{
    if (m_ParsedShader == nullptr || subShader < 0 || subShader >= m_ParsedShader->GetSubShaderCount())
        return nullptr;
    const Tintforge::SubShader& chosen = m_ParsedShader->GetSubShader(subShader);
    // The bound is the full pass list, not GetPassCount, which counts just the passes that draw.
    if (pass < 0 || pass >= static_cast<int>(chosen.GetPasses().size()))
        return nullptr;
    return Tintforge::ApplyPass(*chosen.GetPass(pass), sheet);
}

bool Shader::HasFallbackName() const
{
    return m_ParsedShader != nullptr && !m_ParsedShader->GetFallbackName().empty();
}

Shader* Shader::FindFallbackShader() const
{
    ScriptMapper* mapper = GetScriptMapperPtr();
    // Reads m_ParsedShader without a null check, so call HasFallbackName first, as Transfer does.
    return mapper != nullptr ? mapper->FindShader(m_ParsedShader->GetFallbackName()) : nullptr;
}

std::vector<PPtr<Shader>> Shader::GetUsedShaderReferences() const
{
    std::vector<PPtr<Shader>> used;
    if (m_ParsedShader == nullptr)
        return used;
    for (int32_t instanceID : m_ParsedShader->GetUsedShaders())
        used.push_back(PPtr<Shader>::FromInstanceID(instanceID));
    return used;
}

// [SECTION] Materials and LOD

void Shader::AddMaterialUser(ShaderUserLink& link)
{
    // Linking again to the same shader must not add a second entry.
    if (link.m_Shader == this)
        return;
    // Leaves the previous shader's list first, so a link sits in one list at most. Its renderQueue
    // stays as it was.
    link.Unlink();
    link.m_Shader = this;
    m_MaterialUsers.push_back(&link);
}

void Shader::PassQueueToMaterials()
{
    const int32_t queue = GetRenderQueue();
    for (ShaderUserLink* link : m_MaterialUsers)
    {
        // Clearing bit 31 keeps a queue from passing for a script's choice: 3000 stays 3000, while
        // -1 becomes 2147483647 and still follows the shader next time.
        if ((link->renderQueue & ShaderUserLink::kSetByScript) == 0)
            link->renderQueue = queue & ~ShaderUserLink::kSetByScript;
    }
}

int Shader::GetMaximumLOD() const
{
    return m_ParsedShader != nullptr ? m_ParsedShader->GetMaximumLOD() : -1;
}

void Shader::SetMaximumLOD(int lod)
{
    if (m_ParsedShader == nullptr)
        return;
    m_ParsedShader->SetMaximumLOD(lod);
    PassQueueToMaterials();
}

int Shader::GetGlobalMaximumLOD()
{
    return Tintforge::GetGlobalMaximumShaderLOD();
}

void Shader::SetGlobalMaximumLOD(int lod)
{
    if (lod == Tintforge::GetGlobalMaximumShaderLOD())
        return;
    // Set before the loop, so that each PostParse selects under the new limit. Shaders without a
    // parsed shader are skipped and select when PostParseSetup runs after their parse.
    Tintforge::SetGlobalMaximumShaderLOD(lod);
    for (Shader* shader : LoadedShaders())
    {
        if (shader->m_ParsedShader == nullptr)
            continue;
        shader->m_ParsedShader->PostParse();
        shader->PassQueueToMaterials();
    }
}

// [SECTION] The whole set of shaders

Shader* Shader::GetDefault()
{
    if (Shader* existing = s_DefaultShader.Get())
        return existing;
    Shader* shader = static_cast<Shader*>(Object::CreateByClassID(kClassID));
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    // Frees a parsed shader of its own, if Reset left one, before the shared default takes its
    // place.
    shader->DeleteOwnParsedShader();
    shader->m_ParsedShader = s_DefaultParsedShader;
    shader->PostParseSetup();
    shader->SetHideFlags(kDefaultShaderHideFlags);
    s_DefaultShader = shader;
    return shader;
}

bool Shader::IsDefaultParsedShader(const Tintforge::IntShader* parsed)
{
    // Without the null test, a pending shader's null would match the default before start-up or
    // after shutdown.
    return parsed != nullptr && parsed == s_DefaultParsedShader;
}

void Shader::DeleteAllParsedShaders()
{
    for (Shader* shader : LoadedShaders())
    {
        // Holders of the default have nothing to free and keep drawing with it until they are
        // parsed again.
        if (shader->m_ParsedShader == s_DefaultParsedShader)
            continue;
        shader->DeleteOwnParsedShader();
        shader->m_NeedsParsing = true;
    }
}

void Shader::ReparseAllShaders()
{
    Shader* defaultShader = s_DefaultShader.Get();
    for (Shader* shader : LoadedShaders())
    {
        // GetDefault gives this object the shared parsed shader directly and sets no text, so
        // there is no source to compile here.
        if (shader == defaultShader)
            continue;
        shader->ParseAndSetup(shader->m_Script);
        shader->PostParseSetup();
    }
}

void Shader::ReloadAllShaders()
{
    // Every own parsed shader goes before the first compile, so lookups cannot pick up passes from
    // before the reload.
    DeleteAllParsedShaders();
    ReparseAllShaders();
}

void Shader::ShutdownShaders()
{
    // Shaders still alive (none at engine shutdown) must not keep the pointer: they would delete it again.
    for (Shader* shader : LoadedShaders())
    {
        // DeleteOwnParsedShader knows the default by comparing with s_DefaultParsedShader, which
        // becomes null below, so the holders are cleared while the comparison still works.
        if (shader->m_ParsedShader == s_DefaultParsedShader)
        {
            shader->m_ParsedShader = nullptr;
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCollectorPass = nullptr;
        }
    }
    delete s_DefaultParsedShader;
    s_DefaultParsedShader = nullptr;
    s_DefaultShader = PPtr<Shader>();
    Tintforge::SetShaderLookupFunction(nullptr);
    Tintforge::CleanupShaderLibrary();
}

int Shader::GetParseDepth()
{
    return s_ParseDepth;
}

/*
 * Turns resource paths into loaded objects by way of the global manager's multimap of references.
 * A single lookup narrows the map to one key and stops at the first match, while the folder lookup
 * walks the whole map and tests each key as a path prefix. Both dereference the entries they visit
 * and ask the same helper for a game object's component when they look for matches.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Utilities/StringUtility.h"

FENRA_IMPLEMENT_CLASS(ResourceManager)
FENRA_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

ResourceManager& GetResourceManager()
{
    // The manager must already be in its slot here; code that may run earlier has to use the
    // pointer form and test it for null.
    return *GetResourceManagerPtr();
}

ResourceManager* GetResourceManagerPtr()
{
    return static_cast<ResourceManager*>(GetGameManager(ManagerSlot::kResourceManager));
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    return m_Container.equal_range(ToLower(path));
}

Object* FindMatchingComponent(Object& object, const ResourceMatch& matches)
{
    if (!Object::IsKindOf(&object, Fenra::GameObject::kClassID))
        return nullptr;
    Fenra::GameObject& gameObject = static_cast<Fenra::GameObject&>(object);
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Fenra::Component* component = gameObject.GetComponentAtIndex(i);
        if (component != nullptr && matches(*component))
            return component;
    }
    return nullptr;
}

bool IsResourceKeyInFolder(const std::string& key, const std::string& folder)
{
    if (folder.empty())
        return true;
    if (key.size() < folder.size() || !EqualsIgnoringCase(std::string_view(key).substr(0, folder.size()), folder))
        return false;
    // The prefix must end at a path boundary: for folder "ui", "ui/button" has '/' at index 2 and
    // passes, while "uiextra/thing" has 'e' there and fails.
    return key.size() == folder.size() || key[folder.size()] == '/';
}

Object* LoadResource(const std::string& path, const ResourceMatch& matches)
{
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    for (auto [entry, end] = resources->GetPathRange(path); entry != end; ++entry)
    {
        Object* object = entry->second.Get();
        if (object == nullptr)
            continue;
        if (matches(*object))
            return object;
        if (Object* component = FindMatchingComponent(*object, matches))
            return component;
    }
    return nullptr;
}

std::vector<Object*> LoadAllResources(const std::string& path, const ResourceMatch& matches)
{
    std::vector<Object*> found;
    ResourceManager* resources = GetResourceManagerPtr();
    if (resources == nullptr)
        return found;
    const std::string folder = ToLower(path);
    for (auto [entry, end] = resources->GetAll(); entry != end; ++entry)
    {
        // The key is tested before Get(), so entries outside the folder are not dereferenced.
        if (!IsResourceKeyInFolder(entry->first, folder))
            continue;
        Object* object = entry->second.Get();
        if (object == nullptr)
            continue;
        if (matches(*object))
            found.push_back(object);
        if (Object* component = FindMatchingComponent(*object, matches))
            found.push_back(component);
    }
    return found;
}

#pragma once
// ResourceManager: the global manager that maps the game's resource paths to objects of its data files, read
// from "mainData" like the other global managers. It holds references only; the objects are read on first use.
// Keys are stored lower case and compared byte for byte; a query is lower-cased (ASCII letters only) first, and
// nothing else is done to it. Several entries may share a key; they keep the order in which they were read.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/SerializeObject.h"

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ResourceManager : public GlobalGameManager
{
    FENRA_OBJECT(ResourceManager, GlobalGameManager)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    using Container = std::multimap<std::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    ResourceManager(BaseAllocator* allocator, ObjectCreationMode mode) : GlobalGameManager(allocator, mode) {}

    /// A store of references keeps nothing alive in the unused-asset collection.
    bool SkipsReferenceTracing() const override { return true; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.Transfer(m_Container, "m_Container", 0);
    }

    /// Every entry, in key order.
    Range GetAll() const { return {m_Container.begin(), m_Container.end()}; }
    /// The entries whose key equals the lower-cased path.
    Range GetPathRange(const std::string& path) const;
    Container& GetContainer() { return m_Container; }

private:
    Container m_Container;
};

/// The manager in slot 14.
ResourceManager& GetResourceManager();
ResourceManager* GetResourceManagerPtr();

/// Whether `object` (or one of a game object's components) is of the kind a caller asks for.
using ResourceMatch = std::function<bool(Object& object)>;

/// A game object's first component that matches; null for any other object.
Object* FindMatchingComponent(Object& object, const ResourceMatch& matches);
/// The walk behind loading one resource: the entries of the path in order, skipping those whose object cannot be
/// loaded; the first whose object matches gives it, or else, for a game object, its first matching component.
Object* LoadResource(const std::string& path, const ResourceMatch& matches);
/// The walk behind loading all resources of a folder: every entry in key order whose key is the path, or lies
/// below it as a folder ("path/..."), or any key for the empty path; each adds its object when it matches and,
/// for a game object, also its first matching component.
std::vector<Object*> LoadAllResources(const std::string& path, const ResourceMatch& matches);
/// The folder rule of LoadAllResources for one key.
bool IsResourceKeyInFolder(const std::string& key, const std::string& folder);

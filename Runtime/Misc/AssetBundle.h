#pragma once
// AssetBundle: the index object of a set of object files that arrived at run time (from memory, a streamed bundle
// or the download cache). It names the bundle's assets, says for each asset which other objects must be read with
// it (its preload range), names the main asset and lists the scripts whose serialized layout the bundle was built
// against. Opening and unloading bundles is AssetBundleUtility's business.
//
// The bundle keeps none of its assets alive in the unused-asset collection (it skips reference tracing), but it is
// itself a root of that collection: it lives until it is unloaded or destroyed.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Misc/ResourceManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FenraWebStream;

struct AssetInfo
{
    /// First entry of the asset's range in the preload table.
    int32_t preloadIndex = 0;
    /// Entries of the range; 0 or less reads nothing.
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(preloadIndex, "preloadIndex");
        transfer.Transfer(preloadSize, "preloadSize");
        transfer.Transfer(asset, "asset");
    }
};

struct AssetBundleScriptInfo
{
    std::string className;
    /// May be empty.
    std::string nameSpace;
    std::string assemblyName;
    /// The properties hash of the class's serialized fields when the bundle was built.
    uint32_t hash = 0;

    static const char* GetTypeString() { return "AssetBundleScriptInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(className, "className");
        transfer.Transfer(nameSpace, "nameSpace");
        transfer.Transfer(assemblyName, "assemblyName");
        transfer.Transfer(hash, "hash");
    }
};

/// The files of a bundle opened from the download cache.
struct AssetBundleCachedFiles
{
    int32_t version = 0;
    /// The names the files were registered under, in their stored order.
    std::vector<std::string> paths;
};

class AssetBundle : public NamedObject
{
    FENRA_OBJECT(AssetBundle, NamedObject)
    FENRA_DECLARE_OBJECT_SERIALIZE()
public:
    static constexpr int32_t kVersion = 2;
    /// The hide flags every new bundle starts with.
    static constexpr HideFlags kDefaultHideFlags = 4;

    /// Keys are compared byte for byte; entries of equal keys keep the order they were read in.
    using Container = std::multimap<std::string, AssetInfo>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    AssetBundle(BaseAllocator* allocator, ObjectCreationMode mode);
    /// Releases the streamed bundle; the files stay open (AssetBundle::Unload closes them).
    ~AssetBundle() override;

    bool SkipsReferenceTracing() const override { return true; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        transfer.SetVersion(kVersion);
        transfer.Transfer(m_PreloadTable, "m_PreloadTable");
        transfer.Transfer(m_Container, "m_Container");
        transfer.Transfer(m_MainAsset, "m_MainAsset");
        transfer.Transfer(m_ScriptCompatibility, "m_ScriptCompatibility");
    }

    // [SECTION] Lookups

    /// The entries whose key equals the name lower-cased (ASCII letters only); no extension or separator handling.
    Range GetPathRange(const std::string& name) const;
    Range GetAll() const { return {m_Container.begin(), m_Container.end()}; }
    bool Contains(const std::string& name) const;

    /// The first entry of the name whose asset reads and is of the class (or, for a game object, has a component
    /// of the class: then that component), with its preload range read after it; null when none.
    Object* LoadAssetByName(const std::string& name, int32_t classID);
    /// The same with the kind decided by the caller (scripts ask by managed type).
    Object* LoadAssetByName(const std::string& name, const ResourceMatch& matches);
    /// Appends every asset of the class, in key order, and every component of the class of a game object asset;
    /// a game object that matches both ways contributes both.
    void LoadAllAssetsOfType(int32_t classID, std::vector<Object*>& output);
    void LoadAllAssetsOfType(const ResourceMatch& matches, std::vector<Object*>& output);
    /// Reads every object of the asset's preload range that lies inside the preload table.
    void LoadPreloadRange(const AssetInfo& info);
    /// The part of the asset's preload range that lies inside the preload table, as [first, end) indices.
    std::pair<size_t, size_t> GetPreloadBounds(const AssetInfo& info) const;
    /// The main asset itself, without its preload range; null when the bundle names none.
    Object* GetMainAsset() const { return m_MainAsset.asset.Get(); }

    // [SECTION] Fields

    std::vector<PPtr<Object>>& GetPreloadTable() { return m_PreloadTable; }
    Container& GetContainer() { return m_Container; }
    AssetInfo& GetMainAssetInfo() { return m_MainAsset; }
    std::vector<AssetBundleScriptInfo>& GetScriptCompatibility() { return m_ScriptCompatibility; }

    /// Takes a reference on the stream (null clears) and releases the one held before.
    void SetStreamedBundle(FenraWebStream* stream);
    FenraWebStream* GetStreamedBundle() const { return m_StreamedBundle; }
    void SetCachedFiles(std::unique_ptr<AssetBundleCachedFiles> files) { m_CachedFiles = std::move(files); }
    const AssetBundleCachedFiles* GetCachedFiles() const { return m_CachedFiles.get(); }

private:
    std::vector<AssetBundleScriptInfo> m_ScriptCompatibility;
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    Container m_Container;
    FenraWebStream* m_StreamedBundle = nullptr;
    std::unique_ptr<AssetBundleCachedFiles> m_CachedFiles;
};

/// The object when it is an AssetBundle, else null.
AssetBundle* CastToAssetBundle(Object* object);

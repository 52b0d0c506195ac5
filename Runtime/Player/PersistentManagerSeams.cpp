/*
 * Connects the persistent manager to the parts of the engine that reach it through registered
 * interfaces and callbacks. Installing hands the manager to Object and to the file reference
 * resolver, and gives the web streams a table of plain functions. Those functions, like the
 * registry for cached bundles, look up the global manager on each call and do nothing or return
 * false when there is none. Removal undoes each link that still belongs to the given manager.
 */
#include "Runtime/Serialize/PersistentManagerSeams.h"

#include "Runtime/Misc/CachedBundleFiles.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/WebStream/FenraWebStream.h"

namespace
{
    // The stream's callbacks carry no context: they reach the one manager.
    void LockManager()
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->Lock();
    }

    void UnlockManager()
    {
        if (PersistentManager* manager = GetPersistentManagerPtr())
            manager->Unlock();
    }

    bool IsStreamLoaded(const std::string& path)
    {
        PersistentManager* manager = GetPersistentManagerPtr();
        return manager != nullptr && manager->IsStreamLoaded(path);
    }

    // Holds no manager pointer, so the one static instance stays usable when a manager is deleted
    // and another takes its place.
    class BundleFileRegistry : public CachedBundleFileRegistry
    {
    public:
        bool IsFileLoaded(const std::string& name) override { return IsStreamLoaded(name); }
        bool AddExternalStream(const std::string& name, const std::string& path) override
        {
            PersistentManager* manager = GetPersistentManagerPtr();
            return manager != nullptr && manager->LoadExternalStream(name, path);
        }
        void RemoveFile(const std::string& name) override
        {
            if (PersistentManager* manager = GetPersistentManagerPtr())
                manager->UnloadStream(name);
        }
    };
} // namespace

// The first two links store the address of the given manager, so RemovePersistentManagerSeams has
// to run before it dies. The stream callbacks use whichever manager is global at the time of the
// call.
void InstallPersistentManagerSeams(PersistentManager& manager)
{
    Object::SetPersistentObjectProvider(&manager);
    SetFileReferenceResolver(&manager);
    WebStreamFileRegistry registry;
    registry.lock = LockManager;
    registry.unlock = UnlockManager;
    registry.isStreamLoaded = IsStreamLoaded;
    registry.loadStreamFromMemory = LoadStreamFromMemoryBlocks;
    SetWebStreamFileRegistry(registry);
}

void RemovePersistentManagerSeams(PersistentManager& manager)
{
    // Each link is compared first, so removing an old manager leaves the links of a newer one
    // alone.
    if (Object::GetPersistentObjectProvider() == &manager)
        Object::SetPersistentObjectProvider(nullptr);
    if (GetFileReferenceResolver() == &manager)
        SetFileReferenceResolver(nullptr);
    // The callback table names no manager, so the global pointer decides here: call this while
    // that pointer still refers to the manager being removed.
    if (GetPersistentManagerPtr() == &manager)
        SetWebStreamFileRegistry(WebStreamFileRegistry());
}

CachedBundleFileRegistry& GetPersistentManagerBundleFileRegistry()
{
    static BundleFileRegistry s_Registry;
    return s_Registry;
}

bool LoadStreamFromMemoryBlocks(const std::string& path, uint8_t* const* blocks, uint64_t fileStart, uint64_t fileEnd)
{
    PersistentManager* manager = GetPersistentManagerPtr();
    if (manager == nullptr || blocks == nullptr || fileStart > fileEnd)
        return false;
    // The reader touches the blocks up to the file's end and no further.
    const uint64_t blockCount = (fileEnd + MemoryCacherReadBlocks::kBlockSize - 1) / MemoryCacherReadBlocks::kBlockSize;
    // The count is rounded up: a file ending one byte past the first block needs two blocks, and
    // an end of 0 gives an empty view. Blocks before fileStart stay in the view, so both offsets
    // still count from the first block. Only the pointers are copied, not the bytes.
    std::vector<uint8_t*> view(blocks, blocks + blockCount);
    return manager->LoadStreamFromMemory(path, std::move(view), fileStart, fileEnd);
}

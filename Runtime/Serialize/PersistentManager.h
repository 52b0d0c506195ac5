#pragma once
// PersistentManager: the owner of every object file the process has open.
//
// Three numbers name files and objects; keep them apart:
// - file index: this manager's number of a path, dense from 0 and valid for the life of the process;
// - file ID: a file's number as the file being read knows it (0 itself, n its n-th external reference);
// - path ID: an object's number inside its file.
// Every (file index, path ID) pair gets a positive even instance ID (see Remapper). A reference to an object that
// is not loaded is read from its file when it is followed on the main thread (LoadObject). The background loading
// thread reads objects too (the *Threaded operations); they stay invisible to lookups by ID until the main thread
// integrates them, a few milliseconds per frame (IntegrateThreadedObjects) or all at once.
//
// Locks, always taken in this order: the main mutex (files, tables, remapper, path list, active file stack; held
// for every object read), the integration mutex (thread-loaded list, loading set, integration request), then the
// instance-ID map lock. The main thread's per-frame integration only try-locks the integration mutex. All three
// mutexes are recursive, so AfterLoad may follow references and load more objects.
//
// Exactly one manager exists while the engine runs; it installs itself as the object model's provider of file
// objects, as the transfer passes' file-reference resolver and as the registry of streamed-bundle files.

#include "Runtime/Serialize/FileReferenceResolver.h"
#include "Runtime/Serialize/Remapper.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/WakeupEvent.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/MemoryPoolAllocator.h"

#include "Runtime/BaseClasses/BaseObject.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

/// One object read by the loading thread, waiting for the main thread.
struct ThreadedObjectRecord
{
    int32_t instanceID = 0;
    /// Null when the read produced nothing.
    Object* object = nullptr;
    bool threadPartDone = false;
};

namespace PersistentManagerPaths
{
    /// The logical name of the built-in resources file; start-up maps it to the data folder's file.
    inline constexpr const char* kBuiltinResources = "library/fenra default resources";
} // namespace PersistentManagerPaths

class PersistentManager : public PersistentObjectProvider, public FileReferenceResolver
{
public:
    /// Cache blocks the manager's file caches keep each (start-up passes 2). Installs the manager as the one
    /// instance.
    explicit PersistentManager(uint32_t cacheBlockCount);
    /// Closes every file, uninstalls the manager and deletes objects still waiting for integration.
    ~PersistentManager() override;
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // [SECTION] The path table (implemented by the concrete manager)

    /// The file index of the path; with create a new path gets the next index, without it -1.
    virtual int32_t PathToFileIndex(const std::string& path, bool create);
    virtual int32_t PathToFileIndexInternal(const std::string& path, bool create) = 0;
    /// The path as first given; empty for an unknown index.
    virtual std::string FileIndexToPath(int32_t fileIndex) = 0;
    /// An external reference naming the file: its path, type 0, no GUID.
    virtual ExternalReference FileIndexToExternalReference(int32_t fileIndex) = 0;

    // [SECTION] Files

    /// The file's reader, opening it when it is closed: null when the path is empty, no regular file exists at
    /// its real path or the file is rejected (a later call tries again).
    SerializedFile* OpenStream(int32_t fileIndex);
    SerializedFile* OpenStreamAtPath(const std::string& path);
    bool IsStreamOpen(const std::string& path);
    /// Opens a file that lies at [fileStart, fileEnd) of memory blocks (of MemoryCacherReadBlocks::kBlockSize,
    /// not owned: they must outlive the stream) under the path.
    bool LoadStreamFromMemory(const std::string& path, std::vector<uint8_t*> blocks, uint64_t fileStart,
                              uint64_t fileEnd);
    /// Opens the file at filePath under the name pathName, read from disk as it is needed.
    bool LoadExternalStream(const std::string& pathName, const std::string& filePath);
    /// Whether the path was opened from memory or as an external stream (exact comparison).
    bool IsStreamLoaded(const std::string& path);
    /// Closes the file; its objects keep their instance IDs.
    void UnloadStream(const std::string& path);
    /// Closes every file opened from disk (streams from memory and external streams stay) and prints how many.
    void UnloadUnusedStreams();
    /// Forgets the instance IDs of every object of the file; false when the path has no file index.
    bool RemoveObjectsFromPath(const std::string& path);
    /// Maps a logical path to a real one (case-insensitive); a mapping that exists is kept. An empty real path
    /// removes the mapping. Start-up only: the remaps are read without a lock.
    void SetPathRemap(const std::string& logicalPath, const std::string& realPath);
    std::string RemapToAbsolutePath(const std::string& path) const;
    /// The path of the object's file; empty when the ID is not a file object.
    std::string GetPathName(int32_t instanceID);
    /// The stored class of a live object of the file; -1 when the file does not open or holds none.
    int32_t GetSerializedClassID(const std::string& path, int32_t pathID);

    // [SECTION] Identity

    int32_t InstanceIDForFileReference(const std::string& path, int32_t pathID);
    /// For the read pass: (file ID, path ID) of the file being read. The caller holds the main mutex.
    int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) override;
    /// For the write pass: the pair that names the object from the file being written, adding an external
    /// reference to that file when it does not yet refer to the object's file.
    void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override;
    bool IsFileBacked(int32_t instanceID) override;
    bool IsObjectAvailable(int32_t instanceID) override;
    /// Detaches the object from its file: nothing for a loaded object that is not persistent. With markDestroyed
    /// the entry in its open file is marked destroyed (object destruction); without it the object merely unloads.
    void MakeObjectUnpersistent(int32_t instanceID, bool markDestroyed) override;
    /// Adds the ID of every loaded object of the path's file.
    void GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int32_t>& instanceIDs);
    /// After the global managers: file objects take IDs above 10000, run-time objects below -10000.
    void SetInstanceIDFloor();

    /// The file being read or written, whose file IDs the references use. Readers push and pop around each
    /// object; a writer that goes through InstanceIDToFileReference does the same.
    void PushActiveFile(int32_t fileIndex);
    void PopActiveFile();

    // [SECTION] Loading

    /// Main thread: the object read from its file (or integrated at once when the loading thread has read it).
    Object* LoadObject(int32_t instanceID) override;
    /// Loading thread: the object read on this thread and recorded for integration; not yet registered.
    Object* LoadObjectThreaded(int32_t instanceID) override;
    /// Loading thread: reads every listed object that is neither loaded nor waiting for integration.
    void LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count);
    /// Loading thread: reads the listed objects of the file (count -1: all of them, by ascending path ID) and
    /// stores their IDs in instanceIDs (may be null with count -1). With preallocate the file takes one fresh
    /// range of IDs, its objects are not persistent and it forgets them afterwards (a level file).
    void LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs, int32_t* instanceIDs,
                                    int32_t count, bool preallocate);
    /// Main thread: reads the object's stored data again into it.
    bool ReloadFromDisk(Object* object);
    /// Loading thread: asks the main thread to integrate and returns once the thread-loaded list is empty.
    void WaitForThreadedIntegration();
    /// Main thread, once per frame: integrates records for about timeLimit seconds (always at least one) while
    /// integration is requested; nothing when the integration mutex is busy.
    void IntegrateThreadedObjects(float timeLimit);
    /// Main thread: integrates every record now, AfterLoad in the awake queue's order.
    void IntegrateAllThreadedObjects();
    bool HasThreadedObjects();
    bool IsIntegrationRequested() const { return m_IntegrationRequested.load(std::memory_order_acquire); }
    /// Signalled whenever the loading thread asks for integration, so a main thread that waits for the loader
    /// can step it at once; null (the default) signals nothing.
    void SetIntegrationRequestWakeup(WakeupEvent* wakeup) { m_IntegrationRequestWakeup.store(wakeup); }

    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }
    Mutex& GetMainMutex() { return m_Mutex; }

    /// Inspection, for tests and tools.
    Remapper& GetRemapper() { return m_Remapper; }
    /// The file's table of (file index, file ID) and of (file ID, file index).
    std::vector<std::pair<int32_t, int32_t>> GetGlobalToLocalTable(int32_t fileIndex);
    std::vector<std::pair<int32_t, int32_t>> GetLocalToGlobalTable(int32_t fileIndex);
    uint32_t GetCacheBlockCount() const { return m_CacheBlockCount; }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

protected:
    /// A new file index: a closed entry and two empty tables.
    void AddStream();

private:
    using FileIDTable = std::vector<std::pair<int32_t, int32_t>>;
    struct StreamEntry
    {
        std::unique_ptr<SerializedFile> reader;
        FileIDTable globalToLocal;
        FileIDTable localToGlobal;
        bool external = false;
    };
    using RecordList = std::list<ThreadedObjectRecord, MemoryPoolAllocator<ThreadedObjectRecord>>;

    bool IsValidFileIndex(int32_t fileIndex) const
    {
        return fileIndex >= 0 && static_cast<size_t>(fileIndex) < m_Streams.size();
    }
    void PostLoadStream(int32_t fileIndex);
    void CloseStream(int32_t fileIndex);
    Object* ReadFromFile(SerializedFile& file, int32_t fileIndex, int32_t pathID, int32_t instanceID,
                         ObjectCreationMode mode, bool persistent, Object* existing);
    /// Reads one object on the loading thread into a new record; nothing when a record for the ID exists.
    Object* ReadThreaded(int32_t instanceID, const FileObjectID& identifier, bool persistent, bool addToLoadingSet);
    bool AddThreadedRecord(int32_t instanceID, bool addToLoadingSet);
    void FinishThreadedRead(int32_t instanceID, Object* object);
    /// Integrates the record of the ID at once; false when there is no finished record.
    bool ActivateThreadLoadedObject(int32_t instanceID, Object*& object);
    void FilterLoadedInstanceIDs(int32_t* instanceIDs, size_t count);
    bool IsInLoadingSet(int32_t instanceID);
    /// Removes the front record; the integration mutex is held.
    ThreadedObjectRecord PopFrontRecord();

    std::vector<StreamEntry> m_Streams;
    Remapper m_Remapper;
    /// Sorted by logical path, ignoring case.
    std::vector<std::pair<std::string, std::string>> m_PathRemaps;
    uint32_t m_CacheBlockCount;
    std::deque<int32_t> m_ActiveFiles;
    std::set<std::string> m_LoadedStreams;

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_LoadedStreamsMutex;

    MemoryPool m_RecordPool;
    std::atomic<bool> m_IntegrationRequested{false};
    /// Signalled when the main thread empties the thread-loaded list: the loading thread waiting for that looks
    /// at once instead of at its next poll.
    WakeupEvent m_ListEmptied;
    std::atomic<WakeupEvent*> m_IntegrationRequestWakeup{nullptr};
    RecordList m_ThreadLoaded;
    std::unordered_map<int32_t, RecordList::iterator> m_ThreadLoadedIndex;
    std::set<int32_t> m_LoadingSet;
};

/// The one manager; only valid while it exists.
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();

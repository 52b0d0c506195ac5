/*
 * Finds, opens and reads objects stored in serialized files, on the main thread or on a loading
 * thread. A path becomes a file index, the index selects a stream entry, and its reader yields
 * objects by path ID; the remapper ties each file index and path ID to an instance ID.
 * Loading-thread reads leave records in a list, from which objects are registered and given
 * AfterLoad. m_Mutex covers files and identity, m_IntegrationMutex the records and the loading
 * set; methods that need both take m_Mutex first.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/PersistentManagerSeams.h"
#include "Runtime/Utilities/FileUtilities.h"
#include "Runtime/Utilities/Log.h"
#include "Runtime/Utilities/StringUtility.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

#include <algorithm>

namespace
{
    PersistentManager* s_Instance = nullptr;

    constexpr size_t kCacheBlockSize = 16 * 1024;
    constexpr size_t kRecordNodeSize = 64;
    constexpr int32_t kFileInstanceIDFloor = 10000;
    constexpr int32_t kRuntimeInstanceIDFloor = -10000;
    // Longest single wait in WaitForThreadedIntegration before it looks at the record list again.
    constexpr double kIntegrationPollSeconds = 0.1;

    // The position matters: it is the slot of the image in OpenStream, and the entry at index 2 is
    // opened with a different flag.
    const char* const kResourceImageSuffixes[3] = {"gpuResourceImage", "resourceImage", "streamingResourceImage"};

    using FileIDTable = std::vector<std::pair<int32_t, int32_t>>;

    // Finds the first entry whose key is not below `key`. The search needs a table sorted by key,
    // which SetPair maintains by inserting at this very position.
    FileIDTable::iterator LowerBound(FileIDTable& table, int32_t key)
    {
        return std::lower_bound(table.begin(), table.end(), key,
                                [](const std::pair<int32_t, int32_t>& entry, int32_t k) { return entry.first < k; });
    }

    // Keys stay unique. In {(0, 4), (2, 7)}, setting key 1 inserts between the two entries, while
    // setting key 2 replaces the 7.
    void SetPair(FileIDTable& table, int32_t key, int32_t value)
    {
        FileIDTable::iterator found = LowerBound(table, key);
        if (found != table.end() && found->first == key)
            found->second = value;
        else
            table.insert(found, {key, value});
    }

    // Leaves `value` untouched when the key is missing.
    bool FindPair(FileIDTable& table, int32_t key, int32_t& value)
    {
        FileIDTable::iterator found = LowerBound(table, key);
        if (found == table.end() || found->first != key)
            return false;
        value = found->second;
        return true;
    }

    // The sort order of m_PathRemaps; insertion and both searches must use the same one.
    bool LessIgnoringCase(const std::string& a, const std::string& b)
    {
        return StrICmp(a.c_str(), b.c_str()) < 0;
    }
} // namespace

// A manager must exist when this is called; GetPersistentManagerPtr is the form for callers that
// may run without one.
PersistentManager& GetPersistentManager()
{
    return *s_Instance;
}

PersistentManager* GetPersistentManagerPtr()
{
    return s_Instance;
}

// The record list takes its nodes from m_RecordPool, so the pool has to be constructed before the
// list and outlive it.
PersistentManager::PersistentManager(uint32_t cacheBlockCount)
    : m_CacheBlockCount(cacheBlockCount), m_RecordPool(false, "Remapper pool", kRecordNodeSize, 16 * 1024),
      m_ThreadLoaded(RecordList::allocator_type(m_RecordPool))
{
    if (s_Instance != nullptr)
        FENRA_ERROR("A second persistent manager replaces the first.");
    s_Instance = this;
    InstallPersistentManagerSeams(*this);
}

PersistentManager::~PersistentManager()
{
    RemovePersistentManagerSeams(*this);
    {
        MutexAutoLock lock(m_Mutex);
        for (StreamEntry& stream : m_Streams)
            stream.reader.reset();
        // A manager that was replaced by a second one must not clear the pointer to its successor.
        if (s_Instance == this)
            s_Instance = nullptr;
    }
    // Objects read on the loading thread but never integrated belong to nobody else.
    MutexAutoLock integration(m_IntegrationMutex);
    for (ThreadedObjectRecord& record : m_ThreadLoaded)
        Object::DeleteWithAllocator(record.object);
    m_ThreadLoaded.clear();
    m_ThreadLoadedIndex.clear();
}

// [SECTION] Path table

int32_t PersistentManager::PathToFileIndex(const std::string& path, bool create)
{
    MutexAutoLock lock(m_Mutex);
    return PathToFileIndexInternal(path, create);
}

// The derived class calls this once for each new file index, which keeps the index valid in both
// its path table and m_Streams. The entry starts without a reader.
void PersistentManager::AddStream()
{
    m_Streams.emplace_back();
}

// [SECTION] Files

SerializedFile* PersistentManager::OpenStream(int32_t fileIndex)
{
    // m_Mutex has to be recursive: OpenStreamAtPath, LoadObject and others already hold it when
    // they get here.
    MutexAutoLock lock(m_Mutex);
    if (!IsValidFileIndex(fileIndex))
        return nullptr;
    // An open reader is returned whatever its source, so a stream loaded from memory or from
    // another path takes precedence over the file on disk.
    if (SerializedFile* reader = m_Streams[fileIndex].reader.get())
        return reader;

    const std::string path = FileIndexToPath(fileIndex);
    if (path.empty())
        return nullptr;
    // Only disk access uses the remapped path. The option below is chosen by the logical path, so
    // a remap does not change it.
    const std::string realPath = RemapToAbsolutePath(path);
    if (!IsFileCreated(realPath))
        return nullptr;

    const uint32_t options =
        EqualsIgnoringCase(path, PersistentManagerPaths::kBuiltinResources) ? TransferFlag::ReadAsHidden : 0;
    // An image that does not exist leaves its slot null; the others keep their positions.
    std::array<std::unique_ptr<ResourceImage>, 3> images;
    for (size_t i = 0; i < images.size(); ++i)
    {
        const std::string imagePath = realPath + "." + kResourceImageSuffixes[i];
        if (IsFileCreated(imagePath))
            images[i] = std::make_unique<ResourceImage>(imagePath, i == 2);
    }

    std::unique_ptr<SerializedFile> reader = std::make_unique<SerializedFile>();
    // The entry is filled only after the reader has initialised, so a failed open leaves it empty
    // and the next call tries again.
    if (!reader->InitFromFile(realPath, std::move(images), kCacheBlockSize, m_CacheBlockCount, options))
        return nullptr;
    SerializedFile* opened = reader.get();
    m_Streams[fileIndex].reader = std::move(reader);
    m_Streams[fileIndex].external = false;
    // Comes after the reader is stored, because PostLoadStream fetches it from the stream entry.
    PostLoadStream(fileIndex);
    return opened;
}

// Builds the two tables that translate between file IDs, which are local to one file, and file
// indices. If file 3 refers to files 5 and 8, localToGlobal becomes (0, 3), (1, 5), (2, 8) and
// globalToLocal becomes (3, 0), (5, 1), (8, 2). The caller holds m_Mutex.
void PersistentManager::PostLoadStream(int32_t fileIndex)
{
    // Copied: looking up the referenced paths may add file indices, which grows the stream table.
    const std::vector<ExternalReference> references = m_Streams[fileIndex].reader->GetExternalReferences();
    FileIDTable globalToLocal;
    FileIDTable localToGlobal;
    for (size_t i = 0; i < references.size(); ++i)
    {
        // Gives the referenced path an index without opening the file; that waits until one of its
        // objects is needed.
        const int32_t referenced = PathToFileIndexInternal(references[i].pathName, true);
        const int32_t fileID = static_cast<int32_t>(i) + 1;
        SetPair(globalToLocal, referenced, fileID);
        SetPair(localToGlobal, fileID, referenced);
    }
    // Set after the loop, so a file that lists itself among its references is still written as
    // file ID 0.
    SetPair(globalToLocal, fileIndex, 0);
    SetPair(localToGlobal, 0, fileIndex);
    // The entry is looked up again here because the loop may have grown m_Streams and moved its
    // entries.
    m_Streams[fileIndex].globalToLocal = std::move(globalToLocal);
    m_Streams[fileIndex].localToGlobal = std::move(localToGlobal);
}

// Empties the entry but keeps it, so the file index and the instance IDs built on it stay valid
// and OpenStream can fill it again. The caller holds m_Mutex and passes a valid index;
// m_LoadedStreams is left to the caller.
void PersistentManager::CloseStream(int32_t fileIndex)
{
    StreamEntry& stream = m_Streams[fileIndex];
    stream.reader.reset();
    stream.globalToLocal.clear();
    stream.localToGlobal.clear();
    stream.external = false;
}

SerializedFile* PersistentManager::OpenStreamAtPath(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    return OpenStream(PathToFileIndexInternal(path, true));
}

bool PersistentManager::IsStreamOpen(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    // Asks without creating, so a query does not add the path to the table.
    const int32_t fileIndex = PathToFileIndexInternal(path, false);
    return IsValidFileIndex(fileIndex) && m_Streams[fileIndex].reader != nullptr;
}

bool PersistentManager::LoadStreamFromMemory(const std::string& path, std::vector<uint8_t*> blocks, uint64_t fileStart,
                                             uint64_t fileEnd)
{
    MutexAutoLock lock(m_Mutex);
    const int32_t fileIndex = PathToFileIndexInternal(path, true);
    if (!IsValidFileIndex(fileIndex))
        return false;
    std::unique_ptr<SerializedFile> reader = std::make_unique<SerializedFile>();
    if (!reader->InitFromMemory(std::move(blocks), fileEnd, fileStart, TransferFlag::ReadFromSerializedFile))
        return false;
    // The old reader goes only after the new one has initialised; a failed load leaves the stream
    // as it was.
    CloseStream(fileIndex);
    m_Streams[fileIndex].reader = std::move(reader);
    PostLoadStream(fileIndex);
    // The set has its own mutex so that IsStreamLoaded can answer without waiting for m_Mutex,
    // which is held during whole object reads.
    MutexAutoLock streams(m_LoadedStreamsMutex);
    m_LoadedStreams.insert(path);
    return true;
}

bool PersistentManager::LoadExternalStream(const std::string& pathName, const std::string& filePath)
{
    MutexAutoLock lock(m_Mutex);
    const int32_t fileIndex = PathToFileIndexInternal(pathName, true);
    if (!IsValidFileIndex(fileIndex))
        return false;
    // Only reported: loading goes on, and if it succeeds the new reader replaces the old one.
    if (m_Streams[fileIndex].reader != nullptr)
        FENRA_ERROR("Tryng to load a stream which is already loaded.");
    if (!IsFileCreated(filePath))
        return false;
    std::unique_ptr<SerializedFile> reader = std::make_unique<SerializedFile>();
    if (!reader->InitFromFile(filePath, {}, kCacheBlockSize, m_CacheBlockCount, TransferFlag::ReadFromSerializedFile))
        return false;
    CloseStream(fileIndex);
    m_Streams[fileIndex].reader = std::move(reader);
    // Must follow CloseStream, which resets the flag. It keeps UnloadUnusedStreams from closing
    // this stream.
    m_Streams[fileIndex].external = true;
    PostLoadStream(fileIndex);
    MutexAutoLock streams(m_LoadedStreamsMutex);
    m_LoadedStreams.insert(pathName);
    return true;
}

bool PersistentManager::IsStreamLoaded(const std::string& path)
{
    MutexAutoLock streams(m_LoadedStreamsMutex);
    return m_LoadedStreams.count(path) != 0;
}

void PersistentManager::UnloadStream(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    const int32_t fileIndex = PathToFileIndexInternal(path, false);
    if (!IsValidFileIndex(fileIndex) || m_Streams[fileIndex].reader == nullptr)
        return;
    CloseStream(fileIndex);
    MutexAutoLock streams(m_LoadedStreamsMutex);
    m_LoadedStreams.erase(path);
}

// Closes the streams that OpenStream can open again from their path, and counts the rest for the
// log line.
void PersistentManager::UnloadUnusedStreams()
{
    int32_t closed = 0;
    int32_t kept = 0;
    {
        MutexAutoLock lock(m_Mutex);
        for (size_t i = 0; i < m_Streams.size(); ++i)
        {
            StreamEntry& stream = m_Streams[i];
            if (stream.reader == nullptr)
                continue;
            // OpenStream works from the registered path, which is not where these readers came
            // from, so closing them here could lose their contents.
            if (stream.reader->IsMemoryBacked() || stream.external)
            {
                ++kept;
                continue;
            }
            CloseStream(static_cast<int32_t>(i));
            ++closed;
        }
    }
    PrintConsole(
        "Unloading %d Unused Serialized files (Serialized files now loaded: %d / Dirty serialized files: %d)\n", closed,
        kept, 0);
}

bool PersistentManager::RemoveObjectsFromPath(const std::string& path)
{
    MutexAutoLock lock(m_Mutex);
    const int32_t fileIndex = PathToFileIndexInternal(path, false);
    if (fileIndex < 0)
        return false;
    // Drops the identities of the file's objects from the remapper; the stream itself stays open
    // if it was.
    m_Remapper.RemoveFile(fileIndex);
    return true;
}

void PersistentManager::SetPathRemap(const std::string& logicalPath, const std::string& realPath)
{
    // The list is kept sorted by logical path without regard to case, so the insert position found
    // here is also where RemapToAbsolutePath will search. An empty real path removes the entry.
    auto found = std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), logicalPath,
                                  [](const std::pair<std::string, std::string>& entry, const std::string& key)
                                  { return LessIgnoringCase(entry.first, key); });
    const bool present = found != m_PathRemaps.end() && EqualsIgnoringCase(found->first, logicalPath);
    if (realPath.empty())
    {
        if (present)
            m_PathRemaps.erase(found);
        return;
    }
    if (!present)
        m_PathRemaps.insert(found, {logicalPath, realPath});
}

std::string PersistentManager::RemapToAbsolutePath(const std::string& path) const
{
    auto found = std::lower_bound(m_PathRemaps.begin(), m_PathRemaps.end(), path,
                                  [](const std::pair<std::string, std::string>& entry, const std::string& key)
                                  { return LessIgnoringCase(entry.first, key); });
    if (found != m_PathRemaps.end() && EqualsIgnoringCase(found->first, path))
        return found->second;
    return MakeAbsolutePath(path);
}

std::string PersistentManager::GetPathName(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return std::string();
    return FileIndexToPath(identifier.serializedFileIndex);
}

// Answers from the file's object table without reading the object, though it may open the file.
// The result is -1 both when the file cannot be opened and when it lacks the path ID.
int32_t PersistentManager::GetSerializedClassID(const std::string& path, int32_t pathID)
{
    MutexAutoLock lock(m_Mutex);
    SerializedFile* file = OpenStream(PathToFileIndexInternal(path, true));
    if (file == nullptr || !file->IsAvailable(pathID))
        return -1;
    return file->GetClassID(pathID);
}

std::vector<std::pair<int32_t, int32_t>> PersistentManager::GetGlobalToLocalTable(int32_t fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    // Returned as a copy, so the caller can go on using it after the lock is released and the
    // stream closed.
    return IsValidFileIndex(fileIndex) ? m_Streams[fileIndex].globalToLocal : FileIDTable();
}

std::vector<std::pair<int32_t, int32_t>> PersistentManager::GetLocalToGlobalTable(int32_t fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    return IsValidFileIndex(fileIndex) ? m_Streams[fileIndex].localToGlobal : FileIDTable();
}

// [SECTION] Identity

int32_t PersistentManager::InstanceIDForFileReference(const std::string& path, int32_t pathID)
{
    MutexAutoLock lock(m_Mutex);
    // Does not open the file or check that the object exists; the ID may name something that later
    // fails to load.
    return m_Remapper.GetOrCreateInstanceID(PathToFileIndexInternal(path, true), pathID);
}

// Resolves a reference relative to the file on top of m_ActiveFiles, the one being read. File ID 0
// is that file; others go through its localToGlobal table. With file 3 active and local ID 2
// mapped to file 8, (2, 40) becomes the instance ID of path ID 40 in file 8.
int32_t PersistentManager::FileReferenceToInstanceID(int32_t fileID, int32_t pathID)
{
    if (pathID == 0 || m_ActiveFiles.empty())
        return 0;
    const int32_t top = m_ActiveFiles.back();
    int32_t fileIndex = top;
    if (fileID != 0 && (!IsValidFileIndex(top) || !FindPair(m_Streams[top].localToGlobal, fileID, fileIndex)))
        return 0;
    return m_Remapper.GetOrCreateInstanceID(fileIndex, pathID);
}

void PersistentManager::InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    // Cleared before the checks, so each early return leaves the null reference.
    fileID = 0;
    pathID = 0;
    MutexAutoLock lock(m_Mutex);
    FileObjectID identifier;
    if (instanceID == 0 || !m_Remapper.InstanceIDToIdentifier(instanceID, identifier) || m_ActiveFiles.empty())
        return;
    const int32_t top = m_ActiveFiles.back();
    if (!IsValidFileIndex(top))
        return;
    StreamEntry& stream = m_Streams[top];
    int32_t localID = 0;
    // First reference from the active file to this other file: it is added to the file's external
    // references and to both tables, which must stay mirror images of each other.
    if (!FindPair(stream.globalToLocal, identifier.serializedFileIndex, localID))
    {
        // A file can only learn new references while it is open.
        if (stream.reader == nullptr)
            return;
        stream.reader->AddExternalReference(FileIndexToExternalReference(identifier.serializedFileIndex));
        // Local IDs count from 1 because 0 is the file itself, so the size after appending is the
        // new ID: the third reference gets 3.
        localID = static_cast<int32_t>(stream.reader->GetExternalReferences().size());
        SetPair(stream.globalToLocal, identifier.serializedFileIndex, localID);
        SetPair(stream.localToGlobal, localID, identifier.serializedFileIndex);
    }
    fileID = localID;
    pathID = identifier.localIdentifierInFile;
}

bool PersistentManager::IsFileBacked(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    return m_Remapper.IsKnown(instanceID);
}

bool PersistentManager::IsObjectAvailable(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    {
        MutexAutoLock integration(m_IntegrationMutex);
        // An object that the loading thread has read or is reading counts as available, without a
        // look at its file.
        if (m_ThreadLoadedIndex.count(instanceID) != 0 || m_LoadingSet.count(instanceID) != 0)
            return true;
    }
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return false;
    SerializedFile* file = OpenStream(identifier.serializedFileIndex);
    if (file == nullptr || !file->IsAvailable(identifier.localIdentifierInFile))
        return false;
    // An object whose class is unknown or abstract cannot be created, so its presence in the file
    // is not enough.
    const RTTI* record = Object::ClassIDToRTTI(file->GetClassID(identifier.localIdentifierInFile));
    return record != nullptr && !record->isAbstract;
}

// Cuts the tie between an object and its file. An object that is not in memory is handled too: its
// ID is still removed from the remapper. A loaded object that is not persistent is left alone.
void PersistentManager::MakeObjectUnpersistent(int32_t instanceID, bool markDestroyed)
{
    Object* object = Object::FindObjectByInstanceIDLocked(instanceID);
    if (object != nullptr && !object->IsPersistent())
        return;

    MutexAutoLock lock(m_Mutex);
    FileObjectID identifier;
    if (markDestroyed && m_Remapper.InstanceIDToIdentifier(instanceID, identifier) &&
        IsValidFileIndex(identifier.serializedFileIndex))
    {
        // Only a reader that is already open is told; the file is not opened for this.
        if (SerializedFile* file = m_Streams[identifier.serializedFileIndex].reader.get())
            file->DestroyObject(identifier.localIdentifierInFile);
    }
    // Must follow the lookup above, which needs the mapping that this removes.
    m_Remapper.Remove(instanceID);
    if (object != nullptr)
        Object::SetPersistent(object, false);
}

void PersistentManager::GetLoadedInstanceIDsAtPath(const std::string& path, std::set<int32_t>& instanceIDs)
{
    MutexAutoLock lock(m_Mutex);
    const int32_t fileIndex = PathToFileIndexInternal(path, true);
    m_Remapper.ForEachInFile(fileIndex,
                             [&](int32_t instanceID, int32_t)
                             {
                                 // Objects that have an ID but are not in memory are left out;
                                 // nothing is loaded here.
                                 if (Object::FindObjectByInstanceIDLocked(instanceID) != nullptr)
                                     instanceIDs.insert(instanceID);
                             });
}

// Puts the two kinds of ID on opposite sides of zero: the remapper's highest ID is raised to 10000
// for file objects, and objects made at run time get a floor of -10000.
void PersistentManager::SetInstanceIDFloor()
{
    {
        MutexAutoLock lock(m_Mutex);
        m_Remapper.RaiseHighestID(kFileInstanceIDFloor);
    }
    Object::SetRuntimeInstanceIDFloor(kRuntimeInstanceIDFloor);
}

// A stack, because reading one object can lead to reading another from a different file. Each push
// needs a matching PopActiveFile, or later references resolve against the wrong file.
void PersistentManager::PushActiveFile(int32_t fileIndex)
{
    MutexAutoLock lock(m_Mutex);
    m_ActiveFiles.push_back(fileIndex);
}

void PersistentManager::PopActiveFile()
{
    MutexAutoLock lock(m_Mutex);
    if (!m_ActiveFiles.empty())
        m_ActiveFiles.pop_back();
}

// [SECTION] Reading

Object* PersistentManager::ReadFromFile(SerializedFile& file, int32_t fileIndex, int32_t pathID, int32_t instanceID,
                                        ObjectCreationMode mode, bool persistent, Object* existing)
{
    Object* object = existing;
    // While the object is read, its references resolve against this file. The stack is touched
    // directly here, so the caller must hold m_Mutex. A null `existing` asks for a new object;
    // ReloadFromDisk passes the one to fill.
    m_ActiveFiles.push_back(fileIndex);
    file.ReadObject(pathID, instanceID, mode, persistent, object);
    m_ActiveFiles.pop_back();
    return object;
}

Object* PersistentManager::LoadObject(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    Object* integrated = nullptr;
    // Takes over the loading thread's copy if there is one, so that the object is not read twice.
    // The result can be null even on success, when the threaded read produced nothing.
    if (ActivateThreadLoadedObject(instanceID, integrated))
        return integrated;

    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    SerializedFile* file = OpenStream(identifier.serializedFileIndex);
    if (file == nullptr)
        return nullptr;
    Object* object = ReadFromFile(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID,
                                  ObjectCreationMode::Normal, true, nullptr);
    // Runs after ReadFromFile has popped its entry, so references that AfterLoad follows do not
    // depend on this file being active.
    if (object != nullptr)
        object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    if (object == nullptr)
        return false;
    MutexAutoLock lock(m_Mutex);
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(object->GetInstanceID(), identifier))
    {
        FENRA_ERROR_OBJECT("Trying to reload asset from disk that is not stored on disk", object->GetInstanceID());
        return false;
    }
    SerializedFile* file = OpenStream(identifier.serializedFileIndex);
    if (file == nullptr)
    {
        FENRA_ERROR_OBJECT("Trying to reload asset but can't find object on disk", object->GetInstanceID());
        return false;
    }
    // Passing the object itself makes the read refill it in place, so its instance ID and pointers
    // to it stay valid.
    ReadFromFile(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, object->GetInstanceID(),
                 ObjectCreationMode::Normal, true, object);
    object->AfterLoad(AfterLoadMode::LoadedOnMainThread);
    return true;
}

// [SECTION] Thread-loaded records

bool PersistentManager::AddThreadedRecord(int32_t instanceID, bool addToLoadingSet)
{
    MutexAutoLock integration(m_IntegrationMutex);
    // The same object listed twice (a damaged preload list) would be read twice and one copy lost.
    if (m_ThreadLoadedIndex.count(instanceID) != 0)
        return false;
    ThreadedObjectRecord record;
    record.instanceID = instanceID;
    // The record enters the list before its object is read, which lets a nested request find it.
    // The index stores the list iterator and relies on it staying valid while other records come
    // and go.
    m_ThreadLoadedIndex.emplace(instanceID, m_ThreadLoaded.insert(m_ThreadLoaded.end(), record));
    if (addToLoadingSet)
        m_LoadingSet.insert(instanceID);
    return true;
}

// Completes a record in two steps around AfterLoadThreaded, which runs without m_IntegrationMutex
// held. Until the second step the record is not marked done, and integration will not hand it out.
void PersistentManager::FinishThreadedRead(int32_t instanceID, Object* object)
{
    auto setRecord = [&](bool done)
    {
        MutexAutoLock integration(m_IntegrationMutex);
        auto found = m_ThreadLoadedIndex.find(instanceID);
        // The record is looked up afresh on each step, and one that is no longer listed is passed
        // over.
        if (found == m_ThreadLoadedIndex.end())
            return;
        found->second->object = object;
        found->second->threadPartDone = done;
    };
    // Stored first, so references followed from AfterLoadThreaded back to the object find it.
    setRecord(false);
    if (object != nullptr)
        object->AfterLoadThreaded();
    setRecord(true);
}

// Takes the oldest record off the list. The caller holds m_IntegrationMutex and has checked that
// the list is not empty. Emptying it wakes WaitForThreadedIntegration.
ThreadedObjectRecord PersistentManager::PopFrontRecord()
{
    ThreadedObjectRecord record = m_ThreadLoaded.front();
    m_ThreadLoadedIndex.erase(record.instanceID);
    m_ThreadLoaded.pop_front();
    if (m_ThreadLoaded.empty())
        m_ListEmptied.Signal();
    return record;
}

Object* PersistentManager::ReadThreaded(int32_t instanceID, const FileObjectID& identifier, bool persistent,
                                        bool addToLoadingSet)
{
    SerializedFile* file = OpenStream(identifier.serializedFileIndex);
    // The file is opened before the record is added, so a failed open leaves no record that would
    // never be completed.
    if (file == nullptr || !AddThreadedRecord(instanceID, addToLoadingSet))
        return nullptr;
    Object* object = ReadFromFile(*file, identifier.serializedFileIndex, identifier.localIdentifierInFile, instanceID,
                                  ObjectCreationMode::FromLoadingThread, persistent, nullptr);
    FinishThreadedRead(instanceID, object);
    return object;
}

// Hands one thread-loaded object to the caller out of list order. True means that a finished
// record was consumed, even if its object is null; false leaves `object` untouched.
bool PersistentManager::ActivateThreadLoadedObject(int32_t instanceID, Object*& object)
{
    ThreadedObjectRecord record;
    {
        MutexAutoLock integration(m_IntegrationMutex);
        auto found = m_ThreadLoadedIndex.find(instanceID);
        if (found == m_ThreadLoadedIndex.end())
            return false;
        if (!found->second->threadPartDone)
        {
            FENRA_ERROR("Internal thread activation error. Activating object that has not been fully thread loaded.");
            return false;
        }
        // Copied before the erase, which destroys the record in the list.
        record = *found->second;
        m_ThreadLoaded.erase(found->second);
        m_ThreadLoadedIndex.erase(found);
        if (m_ThreadLoaded.empty())
            m_ListEmptied.Signal();
        // Registered under the same lock that removed the record, so an observer holding that lock
        // finds the object either in the list or in the instance ID map.
        if (record.object != nullptr)
            Object::RegisterInstanceID(record.object);
    }
    // Runs after the lock is released, so AfterLoad can load other objects through the manager.
    if (record.object != nullptr)
        record.object->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);
    object = record.object;
    return true;
}

// Overwrites with 0 each ID whose object is already read or registered. Objects move from the
// record list to the ID map, so the list is checked first; in the other order, one integrated
// between the two checks would be missed by both.
void PersistentManager::FilterLoadedInstanceIDs(int32_t* instanceIDs, size_t count)
{
    {
        MutexAutoLock integration(m_IntegrationMutex);
        for (size_t i = 0; i < count; ++i)
        {
            if (m_ThreadLoadedIndex.count(instanceIDs[i]) != 0)
                instanceIDs[i] = 0;
        }
    }
    Object::LockInstanceIDMap();
    Object::ClearLoadedInstanceIDs(instanceIDs, count);
    Object::UnlockInstanceIDMap();
}

bool PersistentManager::IsInLoadingSet(int32_t instanceID)
{
    MutexAutoLock integration(m_IntegrationMutex);
    return m_LoadingSet.count(instanceID) != 0;
}

bool PersistentManager::HasThreadedObjects()
{
    MutexAutoLock integration(m_IntegrationMutex);
    return !m_ThreadLoaded.empty();
}

// [SECTION] Loading thread

Object* PersistentManager::LoadObjectThreaded(int32_t instanceID)
{
    MutexAutoLock lock(m_Mutex);
    {
        MutexAutoLock integration(m_IntegrationMutex);
        auto found = m_ThreadLoadedIndex.find(instanceID);
        // Returned even when its read is unfinished, which ends the recursion when two objects
        // refer to each other.
        if (found != m_ThreadLoadedIndex.end())
            return found->second->object;
    }
    FileObjectID identifier;
    if (!m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
        return nullptr;
    // An object with a preallocated ID is read as not persistent. Adding it to the loading set
    // tells the batch that is running to skip it when its own turn comes.
    return ReadThreaded(instanceID, identifier, !m_Remapper.IsPreallocated(instanceID), true);
}

void PersistentManager::LoadObjectsThreaded(const int32_t* instanceIDs, int32_t count)
{
    if (instanceIDs == nullptr || count <= 0)
        return;
    MutexAutoLock lock(m_Mutex);
    // Works on a copy, because the filter writes zeros over IDs that need no read.
    std::vector<int32_t> pending(instanceIDs, instanceIDs + count);
    FilterLoadedInstanceIDs(pending.data(), pending.size());
    for (int32_t instanceID : pending)
    {
        FileObjectID identifier;
        // An earlier object of this batch may have pulled this one in by reference after the
        // filter ran. The loading set remembers that even if the main thread has since integrated
        // the object and its record is gone.
        if (instanceID == 0 || IsInLoadingSet(instanceID) || !m_Remapper.InstanceIDToIdentifier(instanceID, identifier))
            continue;
        ReadThreaded(instanceID, identifier, true, false);
    }
    MutexAutoLock integration(m_IntegrationMutex);
    // The set describes one batch only; a leftover entry would make later batches skip an object
    // that has since been unloaded.
    m_LoadingSet.clear();
}

void PersistentManager::LoadFileCompletelyThreaded(const std::string& path, const int32_t* pathIDs,
                                                   int32_t* instanceIDs, int32_t count, bool preallocate)
{
    MutexAutoLock lock(m_Mutex);
    const int32_t fileIndex = PathToFileIndexInternal(path, true);
    SerializedFile* file = OpenStream(fileIndex);
    if (file == nullptr)
    {
        // The caller sees 0 for each requested object. The max turns a count of -1 into an empty
        // range.
        if (instanceIDs != nullptr)
            std::fill(instanceIDs, instanceIDs + std::max(count, 0), 0);
        return;
    }

    std::vector<int32_t> allPathIDs;
    std::vector<int32_t> allInstanceIDs;
    // A count of -1 means every object in the file. The caller's arrays are then replaced by local
    // ones, so the IDs are not reported back.
    if (count == -1)
    {
        file->GetAllFileIDs(allPathIDs);
        pathIDs = allPathIDs.data();
        count = static_cast<int32_t>(allPathIDs.size());
        allInstanceIDs.resize(allPathIDs.size());
        instanceIDs = allInstanceIDs.data();
    }
    if (count <= 0 || pathIDs == nullptr || instanceIDs == nullptr)
        return;

    // The reserved range has to reach the highest path ID requested, not just the number of
    // objects.
    int32_t highestPathID = 0;
    for (int32_t i = 0; i < count; ++i)
        highestPathID = std::max(highestPathID, pathIDs[i]);
    // A range that would run past the largest instance ID falls back to one ID per object.
    const bool preallocated = preallocate && m_Remapper.PreallocateIDs(fileIndex, highestPathID);
    if (preallocate && !preallocated)
        FENRA_ERROR("The objects of '" + path + "' do not fit one range of instance IDs; they are loaded one by one.");
    for (int32_t i = 0; i < count; ++i)
        instanceIDs[i] = m_Remapper.GetOrCreateInstanceID(fileIndex, pathIDs[i]);
    // Already loaded objects become 0 in the caller's array as well, and the loop below skips
    // them. A preallocated range is not filtered.
    if (!preallocated)
        FilterLoadedInstanceIDs(instanceIDs, static_cast<size_t>(count));

    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t instanceID = instanceIDs[i];
        // Skips objects that are already loaded, those pulled in by reference earlier in this
        // batch, and path IDs listed twice.
        if (instanceID == 0 || IsInLoadingSet(instanceID) || !AddThreadedRecord(instanceID, false))
            continue;
        Object* object = ReadFromFile(*file, fileIndex, pathIDs[i], instanceID, ObjectCreationMode::FromLoadingThread,
                                      !preallocated, nullptr);
        FinishThreadedRead(instanceID, object);
    }

    MutexAutoLock integration(m_IntegrationMutex);
    m_LoadingSet.clear();
    // Cleared only after the last read, because LoadObjectThreaded asks IsPreallocated for
    // references followed during the reads.
    if (preallocated)
        m_Remapper.ClearPreallocatedIDs();
}

// Blocks the calling thread until the record list is empty. It raises the request flag that
// IntegrateThreadedObjects checks and signals the wakeup event if one is set. The integrating
// thread has to keep running meanwhile, or this does not return.
void PersistentManager::WaitForThreadedIntegration()
{
    {
        MutexAutoLock integration(m_IntegrationMutex);
        m_IntegrationRequested.store(true, std::memory_order_release);
    }
    if (WakeupEvent* wakeup = m_IntegrationRequestWakeup.load())
        wakeup->Signal();
    for (;;)
    {
        {
            MutexAutoLock integration(m_IntegrationMutex);
            if (m_ThreadLoaded.empty())
            {
                // Lowered under the mutex in the same step that sees the list empty, so no record
                // can slip in between.
                m_IntegrationRequested.store(false, std::memory_order_release);
                return;
            }
        }
        // Waits without the mutex, which the integrating side needs to remove records. The timeout
        // bounds the delay if a signal is missed, and the loop checks the list again after each
        // wake.
        m_ListEmptied.WaitFor(kIntegrationPollSeconds);
    }
}

// [SECTION] Main-thread integration

void PersistentManager::IntegrateThreadedObjects(float timeLimit)
{
    // TryLock keeps the caller from stalling while the loading thread holds the mutex; the work is
    // left to a later call.
    if (!IsIntegrationRequested() || !m_IntegrationMutex.TryLock())
        return;

    const double start = GetTimeSinceStartup();
    bool locked = true;
    while (!m_ThreadLoaded.empty())
    {
        // Records are integrated strictly in list order, so an unfinished one at the front holds
        // back those behind it.
        if (!m_ThreadLoaded.front().threadPartDone)
        {
            FENRA_ERROR("Stalling Integration because ThreadAwake for object is not completed");
            break;
        }
        const ThreadedObjectRecord record = PopFrontRecord();
        if (record.object != nullptr)
            Object::RegisterInstanceID(record.object);
        // Released for AfterLoad, which may call back into the manager, and so that the loading
        // thread can go on adding records. The object is registered before this point, so lookups
        // already find it.
        m_IntegrationMutex.Unlock();
        locked = false;
        if (record.object != nullptr)
            record.object->AfterLoad(AfterLoadMode::LoadedOnLoadingThread);

        // Returns with the mutex free, so nothing is left to unlock. The flag is read again
        // because the waiting thread may have withdrawn its request.
        if (!IsIntegrationRequested() || !m_IntegrationMutex.TryLock())
            return;
        locked = true;
        // The first record of a call is always integrated; a limit of 0 integrates exactly one.
        if (GetTimeSinceStartup() - start >= timeLimit)
            break;
    }
    // Reached by a break or by an empty list, in both cases with the mutex held.
    if (locked)
        m_IntegrationMutex.Unlock();
}

// Drains the finished records in one go, with no time limit and whether or not integration was
// requested. Unlike IntegrateThreadedObjects it waits for the mutex.
void PersistentManager::IntegrateAllThreadedObjects()
{
    MutexAutoLock integration(m_IntegrationMutex);
    AwakeQueue queue;
    // Held once for the whole batch, which is why the loop uses the unlocked form of registration.
    Object::LockInstanceIDMap();
    queue.Reserve(m_ThreadLoaded.size());
    // A record whose read is still going on (never the case at a hand-over) waits for a later call.
    while (!m_ThreadLoaded.empty() && m_ThreadLoaded.front().threadPartDone)
    {
        const ThreadedObjectRecord record = PopFrontRecord();
        // A failed read leaves a record without an object; it is still removed, so the list can
        // become empty.
        if (record.object == nullptr)
            continue;
        Object::RegisterInstanceIDUnlocked(record.object);
        // Objects are only queued here. Each is registered before the first one is awakened, so
        // they can find one another by instance ID.
        queue.Add(*record.object);
    }
    // Released before the awake calls, which may look up or register objects themselves.
    Object::UnlockInstanceIDMap();
    queue.AwakeAll(AfterLoadMode::LoadedOnLoadingThread);
}

/*
 * Gives each distinct path a file index and turns indices back into paths. The map finds an index
 * by lower-cased path, while the list, indexed by file index, holds the spelling given first.
 */
#include "Runtime/Serialize/PathNamePersistentManager.h"

#include "Runtime/Utilities/StringUtility.h"

int32_t PathNamePersistentManager::PathToFileIndexInternal(const std::string& path, bool create)
{
    MutexAutoLock lock(GetMainMutex());
    std::string key = ToLower(path);
    const auto found = m_PathMap.find(key);
    if (found != m_PathMap.end())
        return found->second;
    if (!create)
        return -1;
    // The next index is the list's size, so the first path gets 0. The list and the stream table
    // must grow together, because the base class uses the same index for both.
    const int32_t fileIndex = static_cast<int32_t>(m_Paths.size());
    m_PathMap.emplace(std::move(key), fileIndex);
    m_Paths.push_back(path);
    AddStream();
    return fileIndex;
}

std::string PathNamePersistentManager::FileIndexToPath(int32_t fileIndex)
{
    MutexAutoLock lock(GetMainMutex());
    if (fileIndex < 0 || static_cast<size_t>(fileIndex) >= m_Paths.size())
        return std::string();
    return m_Paths[static_cast<size_t>(fileIndex)];
}

ExternalReference PathNamePersistentManager::FileIndexToExternalReference(int32_t fileIndex)
{
    ExternalReference reference;
    reference.pathName = FileIndexToPath(fileIndex);
    reference.type = 0;
    return reference;
}

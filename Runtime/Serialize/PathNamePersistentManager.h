#pragma once
// PathNamePersistentManager: the persistent manager that keys files by their path name. Paths that differ only
// in letter case (ASCII) are one file; the path list keeps each path as it was first given.

#include "Runtime/Serialize/PersistentManager.h"

#include <map>
#include <string>
#include <vector>

class PathNamePersistentManager : public PersistentManager
{
public:
    explicit PathNamePersistentManager(uint32_t cacheBlockCount) : PersistentManager(cacheBlockCount) {}

    int32_t PathToFileIndexInternal(const std::string& path, bool create) override;
    std::string FileIndexToPath(int32_t fileIndex) override;
    ExternalReference FileIndexToExternalReference(int32_t fileIndex) override;

private:
    std::map<std::string, int32_t> m_PathMap;
    std::vector<std::string> m_Paths;
};

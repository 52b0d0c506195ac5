#pragma once
// The seam between the byte passes and whoever owns the open object files.
//
// In a file, a reference is the pair (file ID, path ID): file ID 0 is the file itself, n its n-th external
// reference. In memory it is an instance ID. The owner of the open files (the persistent manager) installs
// a resolver that converts between the two for the file being read or written; without one, every file
// reference resolves to 0 and every instance ID writes as (0, 0).

#include <cstdint>

class FileReferenceResolver
{
public:
    virtual ~FileReferenceResolver() = default;
    /// The instance ID of (file ID, path ID) in the file being read; 0 for path ID 0 or an unknown file ID.
    virtual int32_t FileReferenceToInstanceID(int32_t fileID, int32_t pathID) = 0;
    /// The pair that names `instanceID` from the file being written; (0, 0) for 0 or an unknown object.
    virtual void InstanceIDToFileReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) = 0;
    /// Whether the object belongs to some file (has a file path).
    virtual bool IsFileBacked(int32_t instanceID) = 0;
};

/// Installs the process-wide resolver (null removes it). The caller keeps ownership.
void SetFileReferenceResolver(FileReferenceResolver* resolver);
FileReferenceResolver* GetFileReferenceResolver();

int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID);
void InstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int32_t& pathID);
bool IsInstanceIDFileBacked(int32_t instanceID);

/*
 * Keeps one process-wide resolver pointer and passes reference conversions on to it. Null IDs and
 * a missing resolver are answered here, so a resolver is asked only about nonzero path IDs and
 * nonzero instance IDs.
 */
#include "Runtime/Serialize/FileReferenceResolver.h"

namespace
{
    FileReferenceResolver* s_Resolver = nullptr;
}

void SetFileReferenceResolver(FileReferenceResolver* resolver)
{
    s_Resolver = resolver;
}

FileReferenceResolver* GetFileReferenceResolver()
{
    return s_Resolver;
}

int32_t FileAndPathIDToInstanceID(int32_t fileID, int32_t pathID)
{
    if (pathID == 0 || s_Resolver == nullptr)
        return 0;
    return s_Resolver->FileReferenceToInstanceID(fileID, pathID);
}

void InstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    // Cleared first, so the early return leaves the null reference (0, 0).
    fileID = 0;
    pathID = 0;
    if (instanceID == 0 || s_Resolver == nullptr)
        return;
    s_Resolver->InstanceIDToFileReference(instanceID, fileID, pathID);
}

bool IsInstanceIDFileBacked(int32_t instanceID)
{
    return instanceID != 0 && s_Resolver != nullptr && s_Resolver->IsFileBacked(instanceID);
}

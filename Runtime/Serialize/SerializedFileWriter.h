#pragma once
// SerializedFileWriter: writes object files exactly as SerializedFile reads them.
//
// Always the current format: version 9, the 20-byte big-endian header, little-endian metadata with the engine
// version "3.4.0f5", target platform 9, no type trees and 32-bit path IDs, the object table in ascending
// path-ID order, the external references, then the objects' data. The data area starts on a 16-byte boundary
// and every object on an 8-byte one, so alignment inside an object (to the absolute position in the file) is the
// same when it is read as when it was written.

#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <set>
#include <string>
#include <vector>

class SerializedFileWriter
{
public:
    /// Adds an object whose bytes the write pass already produced (with file references). False, with a
    /// message, when the path ID is taken.
    bool AddObjectData(int32_t pathID, int16_t classID, std::vector<uint8_t> data);

    /// Adds an object by running `writeFields` (a callable taking BinaryWriteTransfer&) with file references.
    template <class WriteFields> bool AddObject(int32_t pathID, int16_t classID, WriteFields&& writeFields)
    {
        std::vector<uint8_t> data;
        if (!::WriteToMemory(data, TransferFlag::FileReferences, writeFields))
            return false;
        return AddObjectData(pathID, classID, std::move(data));
    }

    void AddExternalReference(const ExternalReference& reference) { m_ExternalReferences.push_back(reference); }
    const std::vector<ExternalReference>& GetExternalReferences() const { return m_ExternalReferences; }

    /// The whole file. False, with a message, when it cannot be represented (a text holding a NUL byte, a file
    /// beyond 2 GB).
    bool WriteToMemory(std::vector<uint8_t>& file) const;
    /// Writes through a temporary file renamed into place, so a failed write leaves no partial file.
    bool WriteToFile(const std::string& path) const;

private:
    struct PendingObject
    {
        int32_t pathID;
        int16_t classID;
        std::vector<uint8_t> data;
    };

    std::vector<PendingObject> m_Objects;
    std::set<int32_t> m_PathIDs;
    std::vector<ExternalReference> m_ExternalReferences;
};

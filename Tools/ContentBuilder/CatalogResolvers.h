#pragma once
// The file-reference resolvers the catalog's passes run under.

#include "Runtime/Serialize/FileReferenceResolver.h"

namespace CatalogResolvers
{
    /// While a catalog pass runs, references convert through this resolver and through no other.
    class ScopedResolver
    {
    public:
        explicit ScopedResolver(FileReferenceResolver* resolver) : m_Previous(GetFileReferenceResolver())
        {
            SetFileReferenceResolver(resolver);
        }
        ~ScopedResolver() { SetFileReferenceResolver(m_Previous); }
        ScopedResolver(const ScopedResolver&) = delete;
        ScopedResolver& operator=(const ScopedResolver&) = delete;

    private:
        FileReferenceResolver* m_Previous;
    };

    /// Defaults are written as if no file existed: every reference a new object holds writes as (0, 0).
    class NoFilesResolver : public FileReferenceResolver
    {
    public:
        int32_t FileReferenceToInstanceID(int32_t, int32_t) override { return 0; }
        void InstanceIDToFileReference(int32_t, int32_t& fileID, int32_t& pathID) override
        {
            fileID = 0;
            pathID = 0;
        }
        bool IsFileBacked(int32_t) override { return false; }
    };
} // namespace CatalogResolvers

#pragma once
// CurveBindingTable: from what a curve animates (transform path, attribute, class and script) to the index of the
// component's bound curve. The hash is worked out once per key, since a clip's curves are looked up again on every
// rebind; clips keep it in their curve records.

#include "Runtime/Utilities/StringHash.h"

#include <sparsehash/dense_hash_map>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

struct CurveBindingKey
{
    std::string path;
    std::string attribute;
    int32_t classID = 0;
    /// The instance ID of the script a script field belongs to; 0 for engine classes.
    int32_t scriptInstanceID = 0;
    uint32_t hash = 0;

    CurveBindingKey() = default;
    CurveBindingKey(std::string inPath, std::string inAttribute, int32_t inClassID, int32_t inScriptInstanceID)
        : path(std::move(inPath)), attribute(std::move(inAttribute)), classID(inClassID),
          scriptInstanceID(inScriptInstanceID), hash(ComputeHash())
    {
    }

    uint32_t ComputeHash() const { return ComputeBindingHash(path, attribute, classID); }

    /// The script takes no part in the hash, only in equality: a script's curves differ by attribute anyway.
    /// 0 and 1 are never a hash, so 0 can mean "not worked out yet".
    static uint32_t ComputeBindingHash(std::string_view path, std::string_view attribute, int32_t classID)
    {
        const uint32_t h = HashStringELF(path) ^ HashStringELF(attribute) ^ static_cast<uint32_t>(classID);
        return h < 2 ? 2 : h;
    }

    bool operator==(const CurveBindingKey& o) const
    {
        return hash == o.hash && classID == o.classID && scriptInstanceID == o.scriptInstanceID && path == o.path &&
               attribute == o.attribute;
    }
};

struct CurveBindingKeyHash
{
    size_t operator()(const CurveBindingKey& key) const { return key.hash; }
};

/// Class IDs are never negative, which leaves -1 and -2 for the table's empty and deleted markers.
class CurveBindingTable : public google::dense_hash_map<CurveBindingKey, int32_t, CurveBindingKeyHash>
{
public:
    CurveBindingTable()
    {
        CurveBindingKey empty;
        empty.classID = -1;
        empty.hash = empty.ComputeHash();
        set_empty_key(empty);
        CurveBindingKey deleted;
        deleted.classID = -2;
        deleted.hash = deleted.ComputeHash();
        set_deleted_key(deleted);
    }
};

#pragma once
// The flag words of the transfer passes.
//
// Meta flags travel with every field a class describes: the type tree records them (a node inherits its
// parent's flags), and the reference-remap pass hands them to its functor. Transfer flags configure one
// whole read or write pass.

#include <cstdint>

namespace TransferMetaFlag
{
    constexpr uint32_t None = 0;
    /// Passed by classes on fields that are not edited by hand; every reference's "m_FileID" and "m_PathID"
    /// carry it. The passes only record it.
    constexpr uint32_t Hidden = 0x0001;
    /// Remap with a vector-map functor: the reference is never replaced.
    constexpr uint32_t KeepReference = 0x0002;
    /// Remap: the reference is cleared when the functor is asked to clear such references.
    constexpr uint32_t ClearableReference = 0x0004;
    /// A strong reference: the collector of dependencies follows only these.
    constexpr uint32_t StrongReference = 0x0040;
    /// Remap: a reference missing from the table is cleared.
    constexpr uint32_t ClearMissingReference = 0x0080;
    /// A whole-number field that holds a bool (0 or 1), such as an enabled or active byte.
    constexpr uint32_t BoolValue = 0x0100;
    /// With the type-tree option SkipNotIndexed the node takes no index number.
    constexpr uint32_t NotIndexed = 0x1000;
    /// Set on their own node by the small vector and colour value types; not inherited by their fields.
    constexpr uint32_t CompactValue = 0x2000;
    /// The stream is aligned to 4 bytes after this field.
    constexpr uint32_t AlignBytes = 0x4000;
    /// Some descendant carries AlignBytes; never inherited downwards.
    constexpr uint32_t AnyChildUsesAlignBytes = 0x8000;
} // namespace TransferMetaFlag

namespace TransferFlag
{
    constexpr uint32_t None = 0;
    /// References are written and read as ("m_FileID", "m_PathID") of the file being written or read;
    /// without it "m_FileID" holds the instance ID itself and "m_PathID" is 0.
    constexpr uint32_t FileReferences = 0x1;
    /// Set on every read from a serialized file.
    constexpr uint32_t ReadFromSerializedFile = 0x100;
    /// The data is in the other byte order.
    constexpr uint32_t SwapEndianess = 0x200;
    /// The object is read on the background loading thread.
    constexpr uint32_t LoadingThread = 0x800000;
    /// Objects are read as hidden (the built-in resources file).
    constexpr uint32_t ReadAsHidden = 0x1000000;
} // namespace TransferFlag

namespace TypeTreeOption
{
    /// Fields flagged NotIndexed get index -1 and take no number.
    constexpr uint32_t SkipNotIndexed = 0x20;
} // namespace TypeTreeOption

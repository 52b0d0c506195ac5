#pragma once
// FieldValue: the values of one object's fields, shaped by its FieldLayout, and the two byte codecs over it.
//
// Decoding walks a layout over an object's stored bytes exactly as the read pass would; encoding writes them back
// as the write pass does (little-endian values, SInt32 counts, zero padding to the next multiple of 4 where the
// layout aligns, positions counted from the object's first byte, which a file places on a multiple of 8).
// Decoding is for untrusted bytes: every count is checked against what is left before anything is allocated.

#include "Tools/ContentBuilder/FieldLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FieldValue
{
    /// Values: the stored bytes as a little-endian number (zero above the value's size).
    uint64_t bits = 0;
    /// Texts and byte blocks: the bytes. Named references: the file part (empty for the same file).
    std::string text;
    /// Structures: one value per field, in layout order. Lists: the elements.
    std::vector<FieldValue> items;
    /// References as stored: (file ID, path ID). A named reference holds the local ID in pathID until the build
    /// resolves it.
    int32_t fileID = 0;
    int32_t pathID = 0;
    bool isNamedReference = false;
    /// Values given by name (a tag, a layer; a material's shader): the name is in `text` until the build looks
    /// it up.
    bool isName = false;
    /// References given by the path of names to their object (SourceObjectPaths.h): the path is in `text` until
    /// the build looks it up.
    bool isPath = false;
    /// The source line the value came from; 0 for defaults and decoded files.
    int32_t line = 0;
    /// The column of a reference given by its path, for messages; 0 otherwise.
    int32_t column = 0;
};

/// A value of the layout with zeros, empty texts and lists and null references.
FieldValue MakeEmptyValue(const FieldLayout& layout);

/// Decodes `size` bytes into `value`. False, with the reason, when the bytes do not follow the layout (a count
/// beyond the data, data left over after the last field).
bool DecodeFieldValue(const FieldLayout& layout, const uint8_t* data, size_t size, FieldValue& value,
                      std::string& error);

/// Encodes the value; named references must have been resolved. False, with the reason, when a count does not fit
/// the format's SInt32.
bool EncodeFieldValue(const FieldLayout& layout, const FieldValue& value, std::vector<uint8_t>& bytes,
                      std::string& error);

/// The field whose stored bytes cover `offset` in the encoding of `value`: its dotted path below the root
/// ("m_Axes[2].gravity", "tags" for a list's count) and its source line. False when the offset lies in padding
/// or beyond the end.
bool FindFieldAtOffset(const FieldLayout& layout, const FieldValue& value, size_t offset, std::string& path,
                       int32_t& line);

/// Calls `visit` for every reference in the value, with the reference's layout and its dotted path.
void ForEachReference(const FieldLayout& layout, FieldValue& value,
                      const std::function<void(const FieldLayout&, FieldValue&, const std::string&)>& visit);

/// Appends a field name or a list index to a dotted path.
std::string JoinFieldPath(const std::string& path, const std::string& name);
std::string JoinIndexPath(const std::string& path, size_t index);

#pragma once
// Names of tags and layers. The tables are process-wide: the built-ins at engine start, replaced by the project's
// tags and user layers when the TagManager is read. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kUntaggedTag = 0;
constexpr uint32_t kFirstUserTag = 20000;
constexpr uint32_t kLastUserTag = 30000;
constexpr int32_t kNumLayers = 32;
constexpr int32_t kFirstUserLayer = 8;
constexpr int32_t kDefaultLayer = 0;

/// The tag's name, or an empty string.
const std::string& TagToString(uint32_t tag);
/// The tag number, or -1 (exact, case-sensitive).
int32_t StringToTag(const std::string& name);
/// The layer index, or -1.
int32_t NameToLayer(const std::string& name);
/// The name at index 0..31 (empty for unnamed layers); the caller keeps the index in range.
const std::string& LayerToName(int32_t layer);

/// The names of the tags numbered first..last (inclusive), in ascending number order.
std::vector<std::string> TagNamesInRange(uint32_t first, uint32_t last);

/// The first registration of a name and of a number wins; duplicates are logged.
void RegisterTagName(uint32_t tag, const std::string& name);
void RegisterLayerName(int32_t layer, const std::string& name);
/// Empties the tables, then enters the built-in tags and layers.
void RegisterDefaultTagsAndLayers();

#pragma once
// Which components a game object may hold together: the classes a component class requires beside it, and the
// classes of which a game object may hold more than one. Both tables are built on the first query from class
// names, so every engine class must be registered before anything asks.

#include <cstdint>
#include <vector>

/// The classes the class requires, ascending and unique (empty when none). A required class may be abstract;
/// then any component derived from it satisfies the rule.
const std::vector<int32_t>& GetRequiredComponentClasses(int32_t classID);
/// Whether a game object may hold several components of exactly this class.
bool AllowsMultipleInstances(int32_t classID);

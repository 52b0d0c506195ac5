#pragma once
// How many processors this process may run on: what the job scheduler sizes its workers by, and what the
// system information reports.

#include <cstdint>

/// At least 1.
int32_t GetProcessorCount();

#pragma once
// The scripts' own random generator (FenraEngine.Random), seeded from the calendar time unless start-up seeds it.

#include <cstdint>

/// Seeds the scripts' generator, as a script setting Random.seed would. Main thread only.
void SeedScriptingRandom(int32_t seed);

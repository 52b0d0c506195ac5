#pragma once
// The consistency check the audio components share for their float fields.

#include <algorithm>
#include <cmath>

/// The field clamped to its range; a value that is not finite takes the field's default, so no NaN from a file
/// or a script ever reaches the kit (one NaN in a recursive effect would silence the mix).
inline void ClampAudioField(float& field, float minimum, float maximum, float fallback)
{
    field = std::isfinite(field) ? std::clamp(field, minimum, maximum) : fallback;
}

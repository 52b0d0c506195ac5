#pragma once
// The reverb presets: 27 rooms as whole kit reverb records, and a 28th row (a copy of the first, the "off" room)
// that user values are written over. Reverb zones send these records to their reverb; reverb filters take
// their room, decay, reflection, reverb and reference levels from them.

#include "Runtime/Audio/AudioKit/AudioKit.h"

namespace AudioReverbPresets
{
    constexpr int kRowCount = 28;
    /// Presets 0..26 are rooms; this one (and any other number) means the component's own values.
    constexpr int kUserPreset = 27;

    /// True when the preset number selects a room of the table (0..26).
    inline bool IsRoom(int preset)
    {
        return preset >= 0 && preset < kUserPreset;
    }

    /// Row 0..27 of the table; numbers outside it answer the user row.
    const AudioKit::ReverbProperties& Row(int row);
} // namespace AudioReverbPresets

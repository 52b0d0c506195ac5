// The preset table. Each row differs from its neighbours only in the size, diffusion, levels, times, echo and
// modulation words and the flags; the words every row shares are the record's defaults.

#include "Runtime/Audio/AudioReverbPresets.h"

namespace AudioReverbPresets
{
    namespace
    {
        using AudioKit::ReverbProperties;

        // The rows of kRooms fill these fields by position. Most neighbouring fields are floats,
        // so moving or inserting one here without changing the rows still compiles and gives rooms
        // wrong values. A property belongs here when rooms differ in it; one they share is set in
        // Record instead.
        struct Room
        {
            float size, environmentDiffusion;
            int32_t room, roomHF;
            float decay, decayHF;
            int32_t reflections;
            float reflectionsDelay;
            int32_t reverb;
            float reverbDelay, echoTime, echoDepth, modulationTime, modulationDepth, diffusion, density;
            uint32_t flags;
        };

        // The index is the preset number, and 27 rows match kUserPreset, the first number that is
        // no room. If a row were deleted with the size left at 27, the compiler would fill the
        // last row with zeros and give no error.
        constexpr Room kRooms[27] = {
            {7.5f, 1.0f, -10000, -10000, 1.0f, 1.0f, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 0.25f, 0, 0, 0, 0x33f},
            {7.5f, 1.0f, -1000, -100, 1.49f, 0.83f, -2602, 0.007f, 200, 0.011f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {1.4f, 1.0f, -1000, -6000, 0.17f, 0.1f, -1204, 0.001f, 207, 0.002f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {1.9f, 1.0f, -1000, -454, 0.4f, 0.83f, -1646, 0.002f, 53, 0.003f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {1.4f, 1.0f, -1000, -1200, 1.49f, 0.54f, -370, 0.007f, 1030, 0.011f, 0.25f, 0, 0.25f, 0, 100, 60, 0x3f},
            {2.5f, 1.0f, -1000, -6000, 0.5f, 0.1f, -1376, 0.003f, -1104, 0.004f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {11.6f, 1.0f, -1000, -300, 2.31f, 0.64f, -711, 0.012f, 83, 0.017f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {21.6f, 1.0f, -1000, -476, 4.32f, 0.59f, -789, 0.02f, -289, 0.03f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {19.6f, 1.0f, -1000, -500, 3.92f, 0.7f, -1230, 0.02f, -2, 0.029f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {14.6f, 1.0f, -1000, 0, 2.91f, 1.3f, -602, 0.015f, -302, 0.022f, 0.25f, 0, 0.25f, 0, 100, 100, 0x1f},
            {36.2f, 1.0f, -1000, -698, 7.24f, 0.33f, -1166, 0.02f, 16, 0.03f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {50.3f, 1.0f, -1000, -1000, 10.05f, 0.23f, -602, 0.02f, 198, 0.03f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {1.9f, 1.0f, -1000, -4000, 0.3f, 0.1f, -1831, 0.002f, -1630, 0.03f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {1.8f, 1.0f, -1000, -300, 1.49f, 0.59f, -1219, 0.007f, 441, 0.011f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {13.5f, 1.0f, -1000, -237, 2.7f, 0.79f, -1214, 0.013f, 395, 0.02f, 0.25f, 0, 0.25f, 0, 100, 100, 0x3f},
            {7.5f, 0.3f, -1000, -270, 1.49f, 0.86f, -1204, 0.007f, -4, 0.011f, 0.125f, 0.95f, 0.25f, 0, 100, 100, 0x3f},
            {38.0f, 0.3f, -1000, -3300, 1.49f, 0.54f, -2560, 0.162f, -229, 0.088f, 0.125f, 1, 0.25f, 0, 79, 100, 0x3f},
            {7.5f, 0.5f, -1000, -800, 1.49f, 0.67f, -2273, 0.007f, -1691, 0.011f, 0.25f, 0, 0.25f, 0, 50, 100, 0x3f},
            {100.0f, 0.27f, -1000, -2500, 1.49f, 0.21f, -2780, 0.3f, -1434, 0.1f, 0.25f, 1, 0.25f, 0, 27, 100, 0x1f},
            {17.5f, 1.0f, -1000, -1000, 1.49f, 0.83f, -10000, 0.061f, 500, 0.025f, 0.125f, 0.7f, 0.25f, 0, 100, 100,
             0x3f},
            {42.5f, 0.21f, -1000, -2000, 1.49f, 0.5f, -2466, 0.179f, -1926, 0.1f, 0.25f, 1, 0.25f, 0, 21, 100, 0x3f},
            {8.3f, 1.0f, -1000, 0, 1.65f, 1.5f, -1363, 0.008f, -1153, 0.012f, 0.25f, 0, 0.25f, 0, 100, 100, 0x1f},
            {1.7f, 0.8f, -1000, -1000, 2.81f, 0.14f, 429, 0.014f, 1023, 0.021f, 0.25f, 0, 0.25f, 0, 80, 60, 0x3f},
            {1.8f, 1.0f, -1000, -4000, 1.49f, 0.1f, -449, 0.007f, 1700, 0.011f, 0.25f, 0, 1.18f, 0.348f, 100, 100,
             0x3f},
            {1.9f, 0.5f, -1000, 0, 8.39f, 1.39f, -115, 0.002f, 985, 0.03f, 0.25f, 0, 0.25f, 1, 100, 100, 0x1f},
            {1.8f, 0.6f, -1000, -400, 17.23f, 0.56f, -1713, 0.02f, -613, 0.03f, 0.25f, 1, 0.81f, 0.31f, 100, 100, 0x1f},
            {1.0f, 0.5f, -1000, -151, 7.56f, 0.91f, -626, 0.02f, 774, 0.03f, 0.25f, 0, 4, 1, 100, 100, 0x1f},
        };

        // Expands one row of kRooms into a whole kit record. The row must lie in 0..27, which is
        // not checked here: the loop in Table passes just those numbers, and Row keeps stray ones
        // away from the table.
        ReverbProperties Record(int row)
        {
            // Row 27, the base of user values, is row 0 again.
            const int room = row == kUserPreset ? 0 : row;
            // Since row 27 is turned into room 0, it also gets environment 0 - 1 = -1, the same as
            // "off", while row 26 gets environment 25.
            const Room& r = kRooms[room];
            // Words 12 to 14 and 17 to 19 of the record are not assigned below. They keep what the
            // record starts with, and the table test expects 0.0f there.
            ReverbProperties p;
            p.instance = 0;
            // The kit's standard environments are numbered from 0 for the first room after "off" (-1).
            p.environment = room - 1;
            p.environmentSize = r.size;
            p.environmentDiffusion = r.environmentDiffusion;
            p.room = r.room;
            p.roomHF = r.roomHF;
            // The same in each room, like decayLFRatio below, so neither has a column in Room. A
            // room that needs another value needs a new column, and the test's checks on the
            // shared words must change with it.
            p.roomLF = 0;
            p.decayTime = r.decay;
            p.decayHFRatio = r.decayHF;
            p.decayLFRatio = 1.0f;
            p.reflections = r.reflections;
            p.reflectionsDelay = r.reflectionsDelay;
            p.reverb = r.reverb;
            p.reverbDelay = r.reverbDelay;
            p.echoTime = r.echoTime;
            p.echoDepth = r.echoDepth;
            p.modulationTime = r.modulationTime;
            p.modulationDepth = r.modulationDepth;
            // These four values are also common to the whole table. User values can still replace
            // the two references and the rolloff, because the zone writes its fields over a copy
            // of the user row.
            p.airAbsorptionHF = -5.0f;
            p.hfReference = 5000.0f;
            p.lfReference = 250.0f;
            p.roomRolloffFactor = 0.0f;
            p.diffusion = r.diffusion;
            p.density = r.density;
            p.flags = r.flags;
            return p;
        }

        // Holds the finished records so that Row can return a reference instead of building a
        // record on each call.
        struct Table
        {
            ReverbProperties rows[kRowCount];
            Table()
            {
                // Runs to 27 inclusive, so the user row is a record of its own with its own
                // address, although its contents equal row 0.
                for (int i = 0; i < kRowCount; ++i)
                    rows[i] = Record(i);
            }
        };
    } // namespace

    const AudioKit::ReverbProperties& Row(int row)
    {
        // Built on the first call, which C++ guarantees happens once even with several threads. It
        // therefore does not depend on the order in which other global objects are constructed,
        // and the returned references stay valid until static objects are destroyed at exit.
        static const Table s_Table;
        // The argument is signed, so both ends are tested: Row(-4) and Row(28) both give rows[27],
        // while Row(26) gives the last room.
        return s_Table.rows[row >= 0 && row < kRowCount ? row : kUserPreset];
    }
} // namespace AudioReverbPresets

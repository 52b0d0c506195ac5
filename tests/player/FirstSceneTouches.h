#pragma once
// Where the game's first board shows in a 320 x 240 headless window, and the recorded-input lines of a touch on one
// of its cells; shared by the first scene's tests and its frame benchmark.

#include <cmath>
#include <string>

namespace FirstScene
{
    /// Where the centre of a floor cell shows in the 320 x 240 window, in view points from the top left: the main
    /// camera of the scene stands at (2, 6, -3), pitched 50 degrees down, with a 60-degree vertical field of view.
    inline void CellOnScreen(int x, int z, float& px, float& py)
    {
        const double pitch = 50.0 * 3.14159265358979 / 180.0;
        const double dx = x - 2.0, dy = 0.0 - 6.0, dz = z - (-3.0);
        const double right = dx;
        const double up = dy * std::cos(pitch) + dz * std::sin(pitch);
        const double forward = -dy * std::sin(pitch) + dz * std::cos(pitch);
        const double halfHeight = std::tan(30.0 * 3.14159265358979 / 180.0);
        const double aspect = 320.0 / 240.0;
        px = static_cast<float>(160.0 + right / forward / (halfHeight * aspect) * 160.0);
        py = static_cast<float>(120.0 - up / forward / halfHeight * 120.0);
    }

    /// The input-file lines of a touch on the centre of a floor cell: down in that frame, up in the next.
    inline std::string Tap(int frame, int x, int z)
    {
        float px = 0, py = 0;
        CellOnScreen(x, z, px, py);
        const std::string at = " " + std::to_string(px) + " " + std::to_string(py) + "\n";
        return std::to_string(frame) + " began" + at + std::to_string(frame + 1) + " ended" + at;
    }
} // namespace FirstScene

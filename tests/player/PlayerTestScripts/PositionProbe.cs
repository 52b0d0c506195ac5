using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Prints its game object's local position after each frame's animation step, as
    // "position: <frame> <time> <x> <y> <z>" on standard output.
    public class PositionProbe : MonoBehaviour
    {
        private int m_Frame;

        private void LateUpdate()
        {
            m_Frame++;
            Vector3 p = transform.localPosition;
            string line = string.Format(CultureInfo.InvariantCulture, "position: {0} {1:R} {2:R} {3:R} {4:R}", m_Frame,
                                        Time.time, p.x, p.y, p.z);
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}

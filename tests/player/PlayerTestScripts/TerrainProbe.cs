using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // On a ball rolling on a terrain: after each physics step prints
    // "terrain ball: <frame> <x> <y> <z> <height below>", the height being where a ray down from high above the
    // ball meets the terrain; on its first frame casts a ray onto the summit at the terrain's centre and prints
    // "terrain summit: <hit height> <u> <v>" with the hit's texture coordinate.
    public class TerrainProbe : MonoBehaviour
    {
        private const int kTerrainOnly = ~(1 << 8);
        private int m_Frame;

        private static float Below(Vector3 at)
        {
            RaycastHit hit;
            if (!Physics.Raycast(new Vector3(at.x, 200, at.z), Vector3.down, out hit, 400, kTerrainOnly))
                return float.NaN;
            return hit.point.y;
        }

        private void Start()
        {
            RaycastHit hit;
            if (Physics.Raycast(new Vector3(64, 100, 64), Vector3.down, out hit, 200, kTerrainOnly))
                Print(string.Format(CultureInfo.InvariantCulture, "terrain summit: {0:R} {1:R} {2:R}", hit.point.y,
                                    hit.textureCoord.x, hit.textureCoord.y));
            else
                Print("terrain summit: missed");
        }

        private void FixedUpdate()
        {
            m_Frame++;
            Vector3 p = transform.position;
            Print(string.Format(CultureInfo.InvariantCulture, "terrain ball: {0} {1:R} {2:R} {3:R} {4:R}", m_Frame,
                                p.x, p.y, p.z, Below(p)));
        }

        private static void Print(string line)
        {
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}

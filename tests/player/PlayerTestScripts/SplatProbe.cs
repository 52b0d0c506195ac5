using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // On the camera of a scene with a terrain: after each render prints "terrain patches: <frame> <drawn> <near>
    // <made>" (the patches the camera's terrain renderer drew, those drawn with the splat passes, and the patch
    // meshes it has made so far); on its first frame
    // prints where terrain points land on screen (x, y from the bottom left): "terrain point: summit <x> <y>",
    // "terrain point: plain <x> <y>", and "terrain border: <x> <y>" for points on the lines between patches.
    public class SplatProbe : MonoBehaviour
    {
        private int m_Frame;

        private void Start()
        {
            Terrain terrain = Terrain.lastEnabledTerrain;
            Camera camera = GetComponent<Camera>();
            PrintPoint("terrain point: summit", camera, terrain, 64, 64);
            PrintPoint("terrain point: plain", camera, terrain, 64, 24);
            // Patches of the finest level are 16 m wide: the lines x = 16 k and z = 16 k, kept 8 m inside the
            // tile's own edges (beyond those the background shows by right).
            for (int line = 16; line < 128; line += 16)
                for (float along = 8; along <= 120; along += 1.5f)
                {
                    PrintPoint("terrain border:", camera, terrain, line, along);
                    PrintPoint("terrain border:", camera, terrain, along, line);
                }
        }

        private static void PrintPoint(string what, Camera camera, Terrain terrain, float x, float z)
        {
            Vector3 world = new Vector3(x, 0, z);
            world.y = terrain.GetHeightAt(world) + terrain.GetTerrainPosition().y;
            Vector3 screen = camera.WorldToScreenPoint(world);
            if (screen.z <= 0 || screen.x < 1 || screen.y < 1 || screen.x > Screen.width - 2 ||
                screen.y > Screen.height - 2)
                return;
            Print(string.Format(CultureInfo.InvariantCulture, "{0} {1:F1} {2:F1}", what, screen.x, screen.y));
        }

        private void OnPostRender()
        {
            m_Frame++;
            Terrain terrain = Terrain.lastEnabledTerrain;
            TerrainRenderer renderer = terrain != null ? terrain.FindTerrainRenderer() : null;
            if (renderer == null)
                Print("terrain patches: " + m_Frame + " none");
            else
                Print("terrain patches: " + m_Frame + " " + renderer.drawnPatchCount + " " + renderer.nearPatchCount + " " +
                      renderer.meshesCreated);
        }

        private static void Print(string line)
        {
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}

using System.Collections;
using System.Globalization;
using System.Reflection;
using FenraEngine;

namespace FenraPlayerTests
{
    // On the camera of a scene with a terrain's details: on its first frame prints where ground points land on
    // screen (x, y from the bottom left) as "detail point: <name> <x> <y>"; after each render prints
    // "detail renderers: <frame> <queued> <built>", what the camera's detail renderer queued on its last render
    // and the patch meshes it has built so far.
    public class DetailProbe : MonoBehaviour
    {
        private int m_Frame;

        private void Start()
        {
            Terrain terrain = Terrain.lastEnabledTerrain;
            Camera camera = GetComponent<Camera>();
            // Painted with three blades a sample, 18 m from the camera.
            PrintPoint("detail point: painted", camera, terrain, 70, 12);
            // Painted at grey 8, which is no blade.
            PrintPoint("detail point: thin", camera, terrain, 52, 12);
            // Painted, but beyond the detail distance of 30 m.
            PrintPoint("detail point: beyond", camera, terrain, 70, 45);
            // The bare far half.
            PrintPoint("detail point: bare", camera, terrain, 64, 90);
        }

        private static void PrintPoint(string what, Camera camera, Terrain terrain, float x, float z)
        {
            Vector3 world = new Vector3(x, 0, z);
            world.y = terrain.GetHeightAt(world) + terrain.GetTerrainPosition().y;
            Vector3 screen = camera.WorldToScreenPoint(world);
            Print(string.Format(CultureInfo.InvariantCulture, "{0} {1:F1} {2:F1}", what, screen.x, screen.y));
        }

        private void OnPostRender()
        {
            m_Frame++;
            DetailRenderer renderer = DetailsOf(Terrain.lastEnabledTerrain, GetComponent<Camera>());
            if (renderer == null)
                Print("detail renderers: " + m_Frame + " none");
            else
                Print("detail renderers: " + m_Frame + " " + renderer.renderersQueued + " " + renderer.meshesBuilt);
        }

        // The terrain keeps its renderers per camera in a private list.
        private static DetailRenderer DetailsOf(Terrain terrain, Camera camera)
        {
            if (terrain == null)
                return null;
            FieldInfo field = typeof(Terrain).GetField("m_CameraRenderers", BindingFlags.NonPublic | BindingFlags.Instance);
            foreach (object entry in (IList)field.GetValue(terrain))
                if ((Camera)entry.GetType().GetField("camera").GetValue(entry) == camera)
                    return (DetailRenderer)entry.GetType().GetField("detailRenderer").GetValue(entry);
            return null;
        }

        private static void Print(string line)
        {
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}

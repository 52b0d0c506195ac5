using System;
using System.Collections;
using System.Globalization;
using System.Reflection;
using FenraEngine;

namespace FenraPlayerTests
{
    // On the camera of the terrain tree scene. On its first frame: disables every wind zone when the environment
    // sets FENRA_TEST_TREES_CALM, rolls the object "Ball" east at 8 m/s, and prints where the middle of each
    // crown of the x = 64 column and of a gap beside it land on screen (x, y from the bottom left) as
    // "tree crown: <row> <horizontal distance> <x> <y>" and "tree gap: <row> <horizontal distance> <x> <y>".
    // After each physics step prints "tree ball: <step> <x> <y> <z>"; after each render
    // "tree renderer: <frame> <mesh trees> <billboard trees>" of the camera's tree renderer.
    public class TreeProbe : MonoBehaviour
    {
        // The grid of Scenes/Trees.yaml: rows 6.4 m apart from z = 4, columns 8 m apart; crowns from 2.5 to 5.5 m.
        private const int kRows = 20;
        private const float kCrownMiddle = 4.0f;
        private int m_Step;
        private int m_Frame;
        private Rigidbody m_Ball;

        private void Start()
        {
            if (!string.IsNullOrEmpty(Environment.GetEnvironmentVariable("FENRA_TEST_TREES_CALM")))
                foreach (FenraEngine.Object zone in FenraEngine.Object.FindObjectsOfType(typeof(WindZone)))
                    ((WindZone)zone).enabled = false;
            GameObject ball = GameObject.Find("Ball");
            m_Ball = ball != null ? ball.GetComponent<Rigidbody>() : null;
            if (m_Ball != null)
                m_Ball.velocity = new Vector3(8, 0, 0);

            Camera camera = GetComponent<Camera>();
            for (int row = 0; row < kRows; ++row)
            {
                float z = 4.0f + 6.4f * row;
                PrintPoint("tree crown: ", row, camera, new Vector3(64, kCrownMiddle, z));
                PrintPoint("tree gap: ", row, camera, new Vector3(68, kCrownMiddle, z));
            }
        }

        private void PrintPoint(string what, int row, Camera camera, Vector3 world)
        {
            Vector3 screen = camera.WorldToScreenPoint(world);
            Vector3 eye = transform.position;
            float distance = Mathf.Sqrt((world.x - eye.x) * (world.x - eye.x) + (world.z - eye.z) * (world.z - eye.z));
            Print(string.Format(CultureInfo.InvariantCulture, "{0}{1} {2:F2} {3:F1} {4:F1}", what, row, distance,
                                screen.x, screen.y));
        }

        private void FixedUpdate()
        {
            m_Step++;
            if (m_Ball == null)
                return;
            Vector3 p = m_Ball.transform.position;
            Print(string.Format(CultureInfo.InvariantCulture, "tree ball: {0} {1:R} {2:R} {3:R}", m_Step, p.x, p.y,
                                p.z));
        }

        private void OnPostRender()
        {
            m_Frame++;
            TreeRenderer renderer = TreesOf(Terrain.lastEnabledTerrain, GetComponent<Camera>());
            if (renderer == null)
                Print("tree renderer: " + m_Frame + " none");
            else
                Print("tree renderer: " + m_Frame + " " + renderer.meshTreeCount + " " + renderer.billboardTreeCount);
        }

        // The terrain keeps its renderers per camera in a private list.
        private static TreeRenderer TreesOf(Terrain terrain, Camera camera)
        {
            if (terrain == null)
                return null;
            FieldInfo field = typeof(Terrain).GetField("m_CameraRenderers", BindingFlags.NonPublic | BindingFlags.Instance);
            foreach (object entry in (IList)field.GetValue(terrain))
                if ((Camera)entry.GetType().GetField("camera").GetValue(entry) == camera)
                    return (TreeRenderer)entry.GetType().GetField("treeRenderer").GetValue(entry);
            return null;
        }

        private static void Print(string line)
        {
            System.Console.Out.WriteLine(line);
            System.Console.Out.Flush();
        }
    }
}

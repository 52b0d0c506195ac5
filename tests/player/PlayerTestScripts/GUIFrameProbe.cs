using System;
using System.Globalization;
using FenraEngine;

namespace FenraPlayerTests
{
    // Logs every GUI pass it gets as "gui: <label> <frame> <type> <id> <id> <id> <x> <y>": the event's type as the
    // GUI code sees it, three control IDs (hints 5, 7, 5) and the pointer inside a clip pushed at (100, 50).
    public class GUIFrameProbe : MonoBehaviour
    {
        public string label = "";
        public bool layout = true;

        private void Awake()
        {
            useGUILayout = layout;
        }

        private void OnGUI()
        {
            Event e = Event.current;
            EventType type = e.type;
            int a = GUIUtility.NextControlID(5, FocusKind.PointerOnly);
            int b = GUIUtility.NextControlID(7, FocusKind.Keyboard);
            int c = GUIUtility.NextControlID(5, FocusKind.PointerOnly);
            GUIClip.Push(new Rect(100, 50, 200, 200));
            Vector2 p = e.mousePosition;
            GUIClip.Pop();
            Print(string.Format(CultureInfo.InvariantCulture, "gui: {0} {1} {2} {3} {4} {5} {6:R} {7:R}", label,
                                Time.frameCount, (int)type, a, b, c, p.x, p.y));
        }

        internal static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }

    // Leaves its pass through ExitGUI on a press, halfway through its handler.
    public class GUIExitProbe : MonoBehaviour
    {
        private void OnGUI()
        {
            GUIUtility.NextControlID(FocusKind.PointerOnly);
            if (Event.current.type != EventType.MouseDown)
                return;
            GUIFrameProbe.Print("exit: leaving");
            GUIUtility.ExitGUI();
            GUIFrameProbe.Print("exit: still here");
        }
    }

    // Throws on the first press it sees, with a clip still pushed; every other pass runs to its end.
    public class GUIThrowProbe : MonoBehaviour
    {
        private bool m_Thrown;

        private void OnGUI()
        {
            EventType type = Event.current.type;
            // The pointer lies outside this clip, where a press reads as ignored.
            GUIClip.Push(new Rect(0, 0, 10, 10));
            if (!m_Thrown && type == EventType.MouseDown)
            {
                m_Thrown = true;
                throw new InvalidOperationException("the GUI probe throws on its first press");
            }
            GUIClip.Pop();
            GUIFrameProbe.Print("throw: " + (int)type);
        }
    }
}

using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // Draws the basic controls with the game skin and logs what they return: "clicked" for the button, "toggle
    // <value>" when the toggle changes, "toolbar <index>" and "grid <index>" when a selection changes, and once the
    // skin's name and the looks it draws with.
    public class GUIControlsProbe : MonoBehaviour
    {
        public static readonly Rect kBox = new Rect(10, 10, 300, 290);
        public static readonly Rect kButton = new Rect(20, 40, 120, 30);
        public static readonly Rect kToggle = new Rect(20, 80, 120, 20);
        public static readonly Rect kToolbar = new Rect(20, 110, 270, 30);
        public static readonly Rect kGrid = new Rect(20, 150, 270, 90);
        public static readonly Rect kLabel = new Rect(20, 250, 200, 24);

        private static readonly string[] s_Segments = {"One", "Two", "Three"};
        private static readonly string[] s_Cells = {"A", "B", "C", "D", "E"};
        private static readonly GUIItemContent s_Tip = new GUIItemContent("Hover me", "the tip");
        private bool m_Toggle;
        private int m_Segment;
        private int m_Cell;
        private bool m_Told;

        private void OnGUI()
        {
            if (!m_Told)
            {
                m_Told = true;
                GUISkin skin = GUI.skin;
                Print("skin " + skin.name + " " + (skin.button.normal.background != null) + " " +
                      (skin.LookupStyle("buttonleft") != null));
            }
            GUI.Box(kBox, "Controls");
            if (GUI.Button(kButton, "Press"))
                Print("clicked");
            bool toggle = GUI.Toggle(kToggle, m_Toggle, "Toggle");
            if (toggle != m_Toggle)
                Print("toggle " + toggle);
            m_Toggle = toggle;
            int segment = GUI.Toolbar(kToolbar, m_Segment, s_Segments);
            if (segment != m_Segment)
                Print("toolbar " + segment);
            m_Segment = segment;
            int cell = GUI.SelectionGrid(kGrid, m_Cell, s_Cells, 2);
            if (cell != m_Cell)
                Print("grid " + cell);
            m_Cell = cell;
            GUI.Label(kLabel, s_Tip);
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine("controls: " + line);
            Console.Out.Flush();
        }
    }
}

using System;
using System.Collections.Generic;
using FenraEngine;

namespace FenraPlayerTests
{
    // Lays out, without a single rectangle, a region over the left half of the screen holding a column with a label,
    // a row of two buttons pushed apart by a flexible space, a five-cell grid in two columns, a word-wrapped label
    // and a scroll view of twenty labels, and a layout window with one button. Logs "left", "right" and "window
    // button" when those are clicked and, on repaints, "<name> at x y w h" for the rectangles the layout gave
    // whenever they change.
    public class GUIAutoLayoutProbe : MonoBehaviour
    {
        private static readonly string[] kCells = {"1", "2", "3", "4", "5"};
        private const int kScrollLabels = 20;
        private const string kWrapped = "A sentence long enough to wrap onto several lines in the column";

        private readonly Dictionary<string, Rect> m_Logged = new Dictionary<string, Rect>();
        private Vector2 m_Scroll;
        private GUIStyle m_Wrapping;
        private int m_Cell;
        private Rect m_Window = new Rect(320, 60, 200, 100);

        private void OnGUI()
        {
            GUIAutoLayout.BeginRegion(new Rect(0, 0, Screen.width / 2, Screen.height));
            Note("region", GUIAutoLayoutEngine.CurrentGroup().rect);
            GUIAutoLayout.BeginColumn();
            GUIAutoLayout.Label("Laid out", GUIAutoLayout.Height(24));
            Note("label", GUIAutoLayoutEngine.LastRect());

            GUIAutoLayout.BeginRow();
            if (GUIAutoLayout.Button("left", GUIAutoLayout.Height(30)))
                Print("left");
            Note("left", GUIAutoLayoutEngine.LastRect());
            GUIAutoLayout.StretchGap();
            if (GUIAutoLayout.Button("right", GUIAutoLayout.Height(30)))
                Print("right");
            Note("right", GUIAutoLayoutEngine.LastRect());
            GUIAutoLayout.EndRow();

            m_Cell = GUIAutoLayout.SelectionGrid(m_Cell, kCells, 2);
            Note("grid", GUIAutoLayoutEngine.LastRect());

            if (m_Wrapping == null)
            {
                m_Wrapping = new GUIStyle(GUI.skin.label);
                m_Wrapping.wordWrap = true;
            }
            GUIAutoLayout.Label(kWrapped, m_Wrapping);
            Note("wrapped", GUIAutoLayoutEngine.LastRect());

            m_Scroll = GUIAutoLayout.BeginScrollView(m_Scroll);
            for (int i = 0; i < kScrollLabels; ++i)
            {
                GUIAutoLayout.Label("Line " + i);
                if (i == 0)
                    Note("line", GUIAutoLayoutEngine.LastRect());
            }
            GUIAutoLayout.EndScrollView();
            Note("scroll", GUIAutoLayoutEngine.LastRect());
            GUIAutoLayout.EndColumn();
            GUIAutoLayout.EndRegion();

            Rect window = GUIAutoLayout.Window(1, m_Window, DrawWindow, "Window", GUIAutoLayout.Width(200));
            Note("window", window);
            m_Window = window;
        }

        private void DrawWindow(int id)
        {
            if (GUIAutoLayout.Button("Press", GUIAutoLayout.Height(30)))
                Print("window button");
            Note("window button", GUIAutoLayoutEngine.LastRect());
        }

        private void Note(string name, Rect rect)
        {
            if (Event.current.type != EventType.Repaint)
                return;
            Rect logged;
            if (m_Logged.TryGetValue(name, out logged) && logged == rect)
                return;
            m_Logged[name] = rect;
            Print(name + " at " + rect.x.ToString("F0") + " " + rect.y.ToString("F0") + " " +
                  rect.width.ToString("F0") + " " + rect.height.ToString("F0"));
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine("layout: " + line);
            Console.Out.Flush();
        }
    }
}

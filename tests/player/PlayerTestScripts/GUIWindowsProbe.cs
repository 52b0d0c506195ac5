using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // Draws a horizontal slider, a scroll view of thirty buttons and a window with a title drag handle and a button,
    // and logs what they return: "slider <value>" and "scroll <y>" when they change, "window button" when the
    // window's button is clicked and "window at <x> <y>" when the window moves.
    public class GUIWindowsProbe : MonoBehaviour
    {
        public static readonly Rect kSlider = new Rect(20, 20, 200, 20);
        public static readonly Rect kScrollView = new Rect(20, 60, 200, 150);
        public static readonly Rect kScrollContent = new Rect(0, 0, 180, 900);
        private const int kScrollButtons = 30;

        private float m_Slider;
        private Vector2 m_Scroll;
        private Rect m_Window = new Rect(240, 60, 200, 120);

        private void OnGUI()
        {
            float slider = GUI.HorizontalSlider(kSlider, m_Slider, 0, 100);
            if (slider != m_Slider)
                Print("slider " + slider.ToString("F1"));
            m_Slider = slider;

            Vector2 scroll = GUI.BeginScrollView(kScrollView, m_Scroll, kScrollContent);
            for (int i = 0; i < kScrollButtons; ++i)
            {
                if (GUI.Button(new Rect(0, i * 30, 180, 28), "Item " + i))
                    Print("item " + i);
            }
            GUI.EndScrollView();
            if (scroll.y != m_Scroll.y)
                Print("scroll " + scroll.y.ToString("F1"));
            m_Scroll = scroll;

            Rect window = GUI.Window(1, m_Window, DrawWindow, "Window");
            if (window.x != m_Window.x || window.y != m_Window.y)
                Print("window at " + window.x.ToString("F0") + " " + window.y.ToString("F0"));
            m_Window = window;
        }

        private void DrawWindow(int id)
        {
            if (GUI.Button(new Rect(20, 40, 160, 30), "Press"))
                Print("window button");
            GUI.DragWindow(new Rect(0, 0, 200, 20));
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine("windows: " + line);
            Console.Out.Flush();
        }
    }
}

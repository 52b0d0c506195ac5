namespace FenraEngine
{
    // The GUI pass's entry points into automatic layout. Until the layout engine lives here they do nothing, and
    // controls take the rectangles they are given.
    internal static class GUIAutoLayoutEngine
    {
        // Makes the layout cache of this behaviour (or window) the one that requests and replays go to.
        internal static void SelectCache(int instanceID, bool isWindow)
        {
        }

        // On a layout event starts fresh top-level groups; on any other event restores those the layout placed.
        internal static void BeginPass(int instanceID)
        {
        }

        // Measures and places every recorded group when the current event is a layout event.
        internal static void LayoutIfLayoutEvent()
        {
        }

        // What the window handling and the window pass keep around their windows' layout and put back after it.
        internal static object SaveActiveState()
        {
            return null;
        }

        internal static void RestoreActiveState(object state)
        {
        }

        // Starts the top group of a window's layout, sized from its rectangle when asked.
        internal static void BeginWindowPass(int windowID, GUIStyle style, bool sizeFromRect, Rect rect)
        {
        }

        // Measures and places the groups of the window whose function just ran.
        internal static void RunWindowLayout()
        {
        }
    }
}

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
    }
}

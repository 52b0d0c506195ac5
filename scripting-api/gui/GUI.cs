using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The immediate-mode GUI's shared state: tint colours, the enabled and changed flags, depth, matrix and tooltip.
    // Every GUI pass starts from ResetState, so what a script changes lasts until the end of its own pass.
    public partial class GUI
    {
        private static Color s_Color = Color.white;
        private static Color s_BackgroundColor = Color.white;
        private static Color s_ContentColor = Color.white;
        private static bool s_Enabled = true;
        private static bool s_Changed;
        private static string s_Tooltip = "";
        // The tooltip of the last label under the pointer, and the same capture as the pointer's tooltip.
        internal static string s_CapturedTooltip = "";
        internal static string s_MouseTooltip = "";
        private static Rect s_TooltipRect;
        // The window with keyboard focus; -1 none.
        internal static int s_FocusedWindow = -1;

        public static Color color
        {
            get { return s_Color; }
            set
            {
                s_Color = value;
                ApplyColors();
            }
        }

        public static Color backgroundColor
        {
            get { return s_BackgroundColor; }
            set
            {
                s_BackgroundColor = value;
                ApplyColors();
            }
        }

        public static Color contentColor
        {
            get { return s_ContentColor; }
            set
            {
                s_ContentColor = value;
                ApplyColors();
            }
        }

        // While false the current event shows no input to the GUI code and styles draw as disabled.
        public static bool enabled
        {
            get { return s_Enabled; }
            set
            {
                s_Enabled = value;
                Internal_SetEnabled(value);
            }
        }

        // Set by controls whose value changed in this pass.
        public static bool changed
        {
            get { return s_Changed; }
            set { s_Changed = value; }
        }

        public static extern int depth
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static Matrix4x4 matrix
        {
            get { return GUIClip.GetMatrix(); }
            set
            {
                Event e = Event.current;
                GUIClip.SetMatrix(e, e != null ? e.type : EventType.Ignore, value);
            }
        }

        public static string tooltip
        {
            get
            {
                if (s_MouseTooltip.Length != 0)
                    return s_MouseTooltip;
                if (s_Tooltip.Length != 0)
                    return s_Tooltip;
                return s_CapturedTooltip;
            }
            set
            {
                string text = value ?? "";
                s_Tooltip = text;
                s_CapturedTooltip = text;
                s_MouseTooltip = text;
            }
        }

        public static string mouseTooltip
        {
            get { return s_MouseTooltip; }
        }

        public static Rect tooltipRect
        {
            get { return s_TooltipRect; }
            set { s_TooltipRect = value; }
        }

        // White tints, enabled, no tooltip: the state every pass (and every window) starts from.
        internal static void ResetState()
        {
            s_Color = Color.white;
            s_BackgroundColor = Color.white;
            s_ContentColor = Color.white;
            enabled = true;
            s_Tooltip = "";
            s_MouseTooltip = "";
            ApplyColors();
        }

        internal static void ApplyColors()
        {
            INTERNAL_CALL_Internal_UpdateColors(ref s_Color, ref s_BackgroundColor, ref s_ContentColor);
        }

        public static void NameNextControl(string name)
        {
            GUIUtility.NameNextControl(name);
        }

        public static string FocusedControlName()
        {
            return GUIUtility.FocusedControlName();
        }

        public static void FocusNamedControl(string name)
        {
            GUIUtility.FocusNamedControl(name);
        }

        public static void FocusWindow(int windowID)
        {
            GUIUtility.RequireGUIPass();
            s_FocusedWindow = windowID;
        }

        public static void UnfocusWindow()
        {
            GUIUtility.RequireGUIPass();
            s_FocusedWindow = -1;
        }

        public static extern Material blendMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Material blitMaterial
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A press on a slider's track pages.
        internal static extern bool usePageScrollbars
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InitializeGUIClipTexture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalRepaintEditorWindow();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetEnabled(bool enabled);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_UpdateColors(ref Color color, ref Color backgroundColor,
                                                                       ref Color contentColor);
    }
}

using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The record Internal_Draw reads a draw from.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawArguments
    {
        public string text;
        public Texture image;
        public IntPtr styleHandle;
        public Rect position;
    }

    // The record Internal_DrawWithTextSelection reads a text field's draw from.
    [StructLayout(LayoutKind.Sequential)]
    internal struct Internal_DrawWithTextSelectionArguments
    {
        public IntPtr styleHandle;
        public string text;
        public Texture image;
        public Rect position;
        public int selectionStart;
        public int selectionEnd;
        public Color cursorColor;
        public Color selectionColor;
    }

    // How a control looks: eight state looks, four inset sets and the text settings. The engine keeps its own copy
    // of every style, which does the drawing and measuring; each change here ends in Apply, which copies the whole
    // style over, so the engine never reads these fields while it draws.
    [Serializable]
    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
        internal IntPtr m_Ptr;
        [SerializeField]
        private string m_Name = "";
        [SerializeField]
        private GUIStyleLook m_Normal = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_Hover = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_Active = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_Focused = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_OnNormal = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_OnHover = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_OnActive = new GUIStyleLook();
        [SerializeField]
        private GUIStyleLook m_OnFocused = new GUIStyleLook();
        [SerializeField]
        private RectInsets m_Border = new RectInsets();
        [SerializeField]
        private RectInsets m_Padding = new RectInsets();
        [SerializeField]
        private RectInsets m_Margin = new RectInsets();
        [SerializeField]
        private RectInsets m_Overflow = new RectInsets();
        [SerializeField]
        private Font m_Font;
        [SerializeField]
        private ImagePosition m_ImagePosition;
        [SerializeField]
        private TextAnchor m_Alignment;
        [SerializeField]
        private bool m_WordWrap;
        [SerializeField]
        private int m_Clipping = 1;
        [SerializeField]
        private Vector2 m_ContentOffset;
        [SerializeField]
        private Vector2 m_ClipOffset;
        [SerializeField]
        private float m_FixedWidth;
        [SerializeField]
        private float m_FixedHeight;
        [SerializeField]
        private int m_FontSize;
        [SerializeField]
        private FontStyle m_FontStyle;
        [SerializeField]
        private bool m_StretchWidth = true;
        [SerializeField]
        private bool m_StretchHeight;

        private static GUIStyle s_None;
        private static bool s_ShowFocus = true;
        // The state flags of the last draw (hover 1, active 2, on 4, keyboard focus 8), for the controls' tests.
        internal static int s_LastDrawFlags;
        // The text, image and rectangle of the last plain draw, for the tests of what scripts draw.
        internal static Internal_DrawArguments s_LastDrawArguments;
        // The last text selection draw and whether it drew a composition, for the text editing tests.
        internal static Internal_DrawWithTextSelectionArguments s_LastTextSelection;
        internal static bool s_LastDrawnAsComposition;

        public GUIStyle()
        {
            Init();
            SetOwners();
            Apply();
        }

        public GUIStyle(GUIStyle other)
        {
            Init();
            m_Normal.CopyFrom(other.m_Normal);
            m_Hover.CopyFrom(other.m_Hover);
            m_Active.CopyFrom(other.m_Active);
            m_Focused.CopyFrom(other.m_Focused);
            m_OnNormal.CopyFrom(other.m_OnNormal);
            m_OnHover.CopyFrom(other.m_OnHover);
            m_OnActive.CopyFrom(other.m_OnActive);
            m_OnFocused.CopyFrom(other.m_OnFocused);
            m_Border.CopyFrom(other.m_Border);
            m_Padding.CopyFrom(other.m_Padding);
            m_Margin.CopyFrom(other.m_Margin);
            m_Overflow.CopyFrom(other.m_Overflow);
            m_Name = other.m_Name;
            m_Font = other.m_Font;
            m_ImagePosition = other.m_ImagePosition;
            m_Alignment = other.m_Alignment;
            m_WordWrap = other.m_WordWrap;
            m_Clipping = other.m_Clipping;
            m_ContentOffset = other.m_ContentOffset;
            m_ClipOffset = other.m_ClipOffset;
            m_FixedWidth = other.m_FixedWidth;
            m_FixedHeight = other.m_FixedHeight;
            m_FontSize = other.m_FontSize;
            m_FontStyle = other.m_FontStyle;
            m_StretchWidth = other.m_StretchWidth;
            m_StretchHeight = other.m_StretchHeight;
            SetOwners();
            Apply();
        }

        // The engine's copy is given back on the main thread (the finalizer runs on a thread of its own).
        ~GUIStyle()
        {
            Cleanup();
        }

        private void SetOwners()
        {
            m_Normal.m_Owner = this;
            m_Hover.m_Owner = this;
            m_Active.m_Owner = this;
            m_Focused.m_Owner = this;
            m_OnNormal.m_Owner = this;
            m_OnHover.m_Owner = this;
            m_OnActive.m_Owner = this;
            m_OnFocused.m_Owner = this;
            m_Border.m_Owner = this;
            m_Padding.m_Owner = this;
            m_Margin.m_Owner = this;
            m_Overflow.m_Owner = this;
        }

        // Copies the whole style to the engine's copy. Loading calls it too, once all fields are read.
        public void Apply()
        {
            SetOwners();
            Internal_ApplyToCache(this);
        }

        // [SECTION] Properties

        public string name
        {
            get { return m_Name; }
            set { m_Name = value; }
        }

        public GUIStyleLook normal
        {
            get { return m_Normal; }
            set { m_Normal.CopyFrom(value); }
        }

        public GUIStyleLook hover
        {
            get { return m_Hover; }
            set { m_Hover.CopyFrom(value); }
        }

        public GUIStyleLook active
        {
            get { return m_Active; }
            set { m_Active.CopyFrom(value); }
        }

        public GUIStyleLook focused
        {
            get { return m_Focused; }
            set { m_Focused.CopyFrom(value); }
        }

        public GUIStyleLook onNormal
        {
            get { return m_OnNormal; }
            set { m_OnNormal.CopyFrom(value); }
        }

        public GUIStyleLook onHover
        {
            get { return m_OnHover; }
            set { m_OnHover.CopyFrom(value); }
        }

        public GUIStyleLook onActive
        {
            get { return m_OnActive; }
            set { m_OnActive.CopyFrom(value); }
        }

        public GUIStyleLook onFocused
        {
            get { return m_OnFocused; }
            set { m_OnFocused.CopyFrom(value); }
        }

        public RectInsets border
        {
            get { return m_Border; }
            set { m_Border.CopyFrom(value); }
        }

        public RectInsets padding
        {
            get { return m_Padding; }
            set { m_Padding.CopyFrom(value); }
        }

        public RectInsets margin
        {
            get { return m_Margin; }
            set { m_Margin.CopyFrom(value); }
        }

        public RectInsets overflow
        {
            get { return m_Overflow; }
            set { m_Overflow.CopyFrom(value); }
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                Apply();
            }
        }

        public ImagePosition imagePosition
        {
            get { return m_ImagePosition; }
            set
            {
                m_ImagePosition = value;
                Apply();
            }
        }

        public TextAnchor alignment
        {
            get { return m_Alignment; }
            set
            {
                m_Alignment = value;
                Apply();
            }
        }

        public bool wordWrap
        {
            get { return m_WordWrap; }
            set
            {
                m_WordWrap = value;
                Apply();
            }
        }

        public int clipping
        {
            get { return m_Clipping; }
            set
            {
                m_Clipping = value;
                Apply();
            }
        }

        public Vector2 contentOffset
        {
            get { return m_ContentOffset; }
            set
            {
                m_ContentOffset = value;
                Apply();
            }
        }

        public Vector2 clipOffset
        {
            get { return m_ClipOffset; }
            set
            {
                m_ClipOffset = value;
                Apply();
            }
        }

        // The same field as clipOffset.
        internal Vector2 Internal_clipOffset
        {
            get { return m_ClipOffset; }
            set
            {
                m_ClipOffset = value;
                Apply();
            }
        }

        public float fixedWidth
        {
            get { return m_FixedWidth; }
            set
            {
                m_FixedWidth = value;
                Apply();
            }
        }

        public float fixedHeight
        {
            get { return m_FixedHeight; }
            set
            {
                m_FixedHeight = value;
                Apply();
            }
        }

        public int fontSize
        {
            get { return m_FontSize; }
            set
            {
                m_FontSize = value;
                Apply();
            }
        }

        public FontStyle fontStyle
        {
            get { return m_FontStyle; }
            set
            {
                m_FontStyle = value;
                Apply();
            }
        }

        public bool stretchWidth
        {
            get { return m_StretchWidth; }
            set
            {
                m_StretchWidth = value;
                Apply();
            }
        }

        public bool stretchHeight
        {
            get { return m_StretchHeight; }
            set
            {
                m_StretchHeight = value;
                Apply();
            }
        }

        public static GUIStyle none
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        // Whether keyboard focus shows; while a GUI window is drawn only the focused window shows it.
        public static bool showFocus
        {
            get { return s_ShowFocus; }
            set { s_ShowFocus = value; }
        }

        // [SECTION] Drawing

        public void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, null, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, string text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, text, null, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, Texture image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            DrawWith(position, null, image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIItemContent content, bool isHover, bool isActive, bool on,
                         bool hasKeyboardFocus)
        {
            DrawWith(position, content.text, content.image, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIItemContent content, int controlID)
        {
            Draw(position, content, controlID, false);
        }

        // The state flags come from who holds the pointer and the keyboard.
        public void Draw(Rect position, GUIItemContent content, int controlID, bool on)
        {
            Event e = Event.current;
            bool inside = position.Contains(e.mousePosition);
            bool isHover = false;
            if (inside && GUIClip.enabled)
            {
                int mouse = GUIUtility.mouseControl;
                isHover = mouse == controlID || mouse == 0;
                GUIUtility.mouseUsed = true;
            }
            bool isActive = GUIUtility.mouseControl == controlID && GUI.enabled && inside;
            bool focus = GUIUtility.keyboardControl == controlID && GUI.enabled && s_ShowFocus;
            DrawWith(position, content.text, content.image, isHover, isActive, on, focus);
        }

        private void DrawWith(Rect position, string text, Texture image, bool isHover, bool isActive, bool on,
                              bool hasKeyboardFocus)
        {
            s_LastDrawFlags = (isHover ? 1 : 0) | (isActive ? 2 : 0) | (on ? 4 : 0) | (hasKeyboardFocus ? 8 : 0);
            Internal_DrawArguments arguments = new Internal_DrawArguments();
            arguments.text = text;
            arguments.image = image;
            arguments.styleHandle = m_Ptr;
            arguments.position = position;
            s_LastDrawArguments = arguments;
            Internal_Draw(ref arguments, isHover, isActive, on, hasKeyboardFocus);
        }

        public void DrawCursor(Rect position, GUIItemContent content, int controlID, int cursorIndex)
        {
            Event e = Event.current;
            if (e.type != EventType.Repaint)
                return;
            Apply();
            Color color = BlinkingCursorColor();
            INTERNAL_CALL_Internal_DrawCursor(m_Ptr, ref position, content.text, content.image, cursorIndex,
                                              ref color);
        }

        public void DrawWithTextSelection(Rect position, GUIItemContent content, int controlID, int firstSelected,
                                          int lastSelected)
        {
            DrawWithTextSelection(position, content, controlID, firstSelected, lastSelected, false);
        }

        public void DrawWithTextSelection(Rect position, GUIItemContent content, int controlID, int firstSelected,
                                          int lastSelected, bool drawSelectionAsComposition)
        {
            Event e = Event.current;
            Internal_DrawWithTextSelectionArguments arguments = new Internal_DrawWithTextSelectionArguments();
            arguments.styleHandle = m_Ptr;
            arguments.text = content.text;
            arguments.image = content.image;
            arguments.position = position;
            arguments.selectionStart = firstSelected;
            arguments.selectionEnd = lastSelected;
            arguments.cursorColor = BlinkingCursorColor();
            GUISkin skin = GUISkin.current;
            arguments.selectionColor = skin != null ? skin.settings.selectionColor : new Color(0.5f, 0.5f, 1, 1);
            bool isHover = position.Contains(e.mousePosition);
            bool isActive = GUIUtility.mouseControl == controlID;
            bool focus = GUIUtility.keyboardControl == controlID && s_ShowFocus;
            s_LastTextSelection = arguments;
            s_LastDrawnAsComposition = drawSelectionAsComposition;
            Internal_DrawWithTextSelection(ref arguments, isHover, isActive, false, focus, drawSelectionAsComposition);
        }

        // The skin's cursor colour in the first half of each blink period, transparent in the second.
        internal static Color BlinkingCursorColor()
        {
            GUISkin skin = GUISkin.current;
            GUISettings settings = skin != null ? skin.settings : null;
            Color cursor = settings != null ? settings.cursorColor : Color.white;
            float speed = settings != null ? settings.cursorFlashSpeed : GUISettings.Internal_GetCursorFlashSpeed();
            double elapsed = (double)Time.realtimeSinceStartup - GetCursorFlashOffset();
            return CursorColorAt(cursor, speed, elapsed);
        }

        internal static Color CursorColorAt(Color cursor, float speed, double elapsed)
        {
            if (speed == 0 || (elapsed % speed) / speed < 0.5)
                return cursor;
            return new Color(0, 0, 0, 0);
        }

        public Vector2 GetCursorPixelPosition(Rect position, GUIItemContent content, int cursorStringIndex)
        {
            Apply();
            Vector2 result;
            INTERNAL_CALL_Internal_GetCursorPixelPosition(m_Ptr, ref position, content.text, content.image,
                                                          cursorStringIndex, out result);
            return result;
        }

        public int GetCursorStringIndex(Rect position, GUIItemContent content, Vector2 cursorPixelPosition)
        {
            Apply();
            return INTERNAL_CALL_Internal_GetCursorStringIndex(m_Ptr, ref position, content.text, content.image,
                                                               ref cursorPixelPosition);
        }

        // [SECTION] Measuring

        public Vector2 CalcSize(GUIItemContent content)
        {
            Vector2 size;
            Internal_CalcSize(m_Ptr, content.text, content.image, out size);
            return size;
        }

        public Vector2 CalcPaddedSize(Vector2 contentSize)
        {
            float width = m_FixedWidth != 0 ? m_FixedWidth
                                            : Mathf.Ceil(contentSize.x + m_Padding.m_Left + m_Padding.m_Right);
            float height = m_FixedHeight != 0 ? m_FixedHeight
                                              : Mathf.Ceil(contentSize.y + m_Padding.m_Top + m_Padding.m_Bottom);
            return new Vector2(width, height);
        }

        public float CalcHeight(GUIItemContent content, float width)
        {
            return Internal_CalcHeight(m_Ptr, content.text, content.image, width);
        }

        public void CalcMinMaxWidth(GUIItemContent content, out float minWidth, out float maxWidth)
        {
            Internal_CalcMinMaxWidth(m_Ptr, content.text, content.image, out minWidth, out maxWidth);
        }

        public bool heightFollowsWidth
        {
            get { return m_FixedHeight == 0 && m_WordWrap && m_ImagePosition != ImagePosition.ImageOnly; }
        }

        public float lineHeight
        {
            get { return Mathf.Round(Internal_GetLineHeight(m_Ptr)); }
        }

        // [SECTION] Other members

        // The style of that name in the current skin; the skin's error style when there is none.
        public static implicit operator GUIStyle(string styleName)
        {
            GUISkin skin = GUISkin.current;
            if (skin == null)
            {
                Debug.LogError("There is no GUI skin to find the style \"" + styleName + "\" in");
                return GUISkin.errorStyle;
            }
            return skin.RequireStyle(styleName);
        }

        public override string ToString()
        {
            return "GUIStyle '" + m_Name + "'";
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDefaultFont(Font font);

        // When the cursor's blink started.
        public static float GetCursorFlashOffset()
        {
            return Internal_GetCursorFlashOffset();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetCursorFlashOffset();

        // [SECTION] The engine's copy

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Init();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Cleanup();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ApplyToCache(GUIStyle style);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Draw(ref Internal_DrawArguments arguments, bool isHover, bool isActive,
                                                 bool on, bool hasKeyboardFocus);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_DrawWithTextSelection(ref Internal_DrawWithTextSelectionArguments arguments,
                                                                  bool isHover, bool isActive, bool on,
                                                                  bool hasKeyboardFocus,
                                                                  bool drawSelectionAsComposition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_DrawCursor(IntPtr style, ref Rect position, string text,
                                                                     Texture image, int index, ref Color color);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcSize(IntPtr style, string text, Texture image, out Vector2 size);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_CalcHeight(IntPtr style, string text, Texture image, float width);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CalcMinMaxWidth(IntPtr style, string text, Texture image,
                                                            out float minWidth, out float maxWidth);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_GetCursorPixelPosition(IntPtr style, ref Rect position,
                                                                                 string text, Texture image,
                                                                                 int index, out Vector2 result);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int INTERNAL_CALL_Internal_GetCursorStringIndex(IntPtr style, ref Rect position,
                                                                              string text, Texture image,
                                                                              ref Vector2 point);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetLineHeight(IntPtr style);
    }
}

using System;
using System.Collections;
using System.Collections.Generic;

namespace FenraEngine
{
    // A skin: the default style of every kind of control, extra styles found by their names, the font of styles
    // that have none, and the text-editing settings. The GUI draws with the current skin; every pass starts with
    // the built-in game skin.
    [Serializable]
    public sealed class GUISkin : ScriptableObject
    {
        [SerializeField]
        private Font m_Font;
        [SerializeField]
        private GUIStyle m_Box;
        [SerializeField]
        private GUIStyle m_Button;
        [SerializeField]
        private GUIStyle m_Toggle;
        [SerializeField]
        private GUIStyle m_Label;
        [SerializeField]
        private GUIStyle m_TextField;
        [SerializeField]
        private GUIStyle m_TextArea;
        [SerializeField]
        private GUIStyle m_Window;
        [SerializeField]
        private GUIStyle m_HorizontalSlider;
        [SerializeField]
        private GUIStyle m_HorizontalSliderThumb;
        [SerializeField]
        private GUIStyle m_VerticalSlider;
        [SerializeField]
        private GUIStyle m_VerticalSliderThumb;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbar;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbarThumb;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbarLeftButton;
        [SerializeField]
        private GUIStyle m_HorizontalScrollbarRightButton;
        [SerializeField]
        private GUIStyle m_VerticalScrollbar;
        [SerializeField]
        private GUIStyle m_VerticalScrollbarThumb;
        [SerializeField]
        private GUIStyle m_VerticalScrollbarUpButton;
        [SerializeField]
        private GUIStyle m_VerticalScrollbarDownButton;
        [SerializeField]
        private GUIStyle m_ScrollView;
        [SerializeField]
        internal GUIStyle[] m_CustomStyles;
        [SerializeField]
        private GUISettings m_Settings = new GUISettings();

        private Dictionary<string, GUIStyle> m_Styles;
        // Made with new where no script asset can make a skin: it has no engine object, yet it is not destroyed.
        internal bool m_StandIn;

        private static GUISkin s_Current;
        private static GUIStyle s_Error;

        // The fixed names the slot styles are found by, in slot order.
        internal static readonly string[] kSlotNames = {
            "box",
            "button",
            "toggle",
            "label",
            "textfield",
            "textarea",
            "window",
            "horizontalslider",
            "horizontalsliderthumb",
            "verticalslider",
            "verticalsliderthumb",
            "horizontalscrollbar",
            "horizontalscrollbarthumb",
            "horizontalscrollbarleftbutton",
            "horizontalscrollbarrightbutton",
            "verticalscrollbar",
            "verticalscrollbarthumb",
            "verticalscrollbarupbutton",
            "verticalscrollbardownbutton",
            "scrollview",
        };

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        // A loaded skin builds its cache afresh.
        private void OnEnable()
        {
            Apply();
        }

        // [SECTION] Properties

        public Font font
        {
            get { return m_Font; }
            set
            {
                if (s_Current == this)
                    GUIStyle.SetDefaultFont(value);
                m_Font = value;
                Apply();
            }
        }

        public GUIStyle box
        {
            get { return m_Box; }
            set { m_Box = value; Apply(); }
        }

        public GUIStyle button
        {
            get { return m_Button; }
            set { m_Button = value; Apply(); }
        }

        public GUIStyle toggle
        {
            get { return m_Toggle; }
            set { m_Toggle = value; Apply(); }
        }

        public GUIStyle label
        {
            get { return m_Label; }
            set { m_Label = value; Apply(); }
        }

        public GUIStyle textField
        {
            get { return m_TextField; }
            set { m_TextField = value; Apply(); }
        }

        public GUIStyle textArea
        {
            get { return m_TextArea; }
            set { m_TextArea = value; Apply(); }
        }

        public GUIStyle window
        {
            get { return m_Window; }
            set { m_Window = value; Apply(); }
        }

        public GUIStyle horizontalSlider
        {
            get { return m_HorizontalSlider; }
            set { m_HorizontalSlider = value; Apply(); }
        }

        public GUIStyle horizontalSliderThumb
        {
            get { return m_HorizontalSliderThumb; }
            set { m_HorizontalSliderThumb = value; Apply(); }
        }

        public GUIStyle verticalSlider
        {
            get { return m_VerticalSlider; }
            set { m_VerticalSlider = value; Apply(); }
        }

        public GUIStyle verticalSliderThumb
        {
            get { return m_VerticalSliderThumb; }
            set { m_VerticalSliderThumb = value; Apply(); }
        }

        public GUIStyle horizontalScrollbar
        {
            get { return m_HorizontalScrollbar; }
            set { m_HorizontalScrollbar = value; Apply(); }
        }

        public GUIStyle horizontalScrollbarThumb
        {
            get { return m_HorizontalScrollbarThumb; }
            set { m_HorizontalScrollbarThumb = value; Apply(); }
        }

        public GUIStyle horizontalScrollbarLeftButton
        {
            get { return m_HorizontalScrollbarLeftButton; }
            set { m_HorizontalScrollbarLeftButton = value; Apply(); }
        }

        public GUIStyle horizontalScrollbarRightButton
        {
            get { return m_HorizontalScrollbarRightButton; }
            set { m_HorizontalScrollbarRightButton = value; Apply(); }
        }

        public GUIStyle verticalScrollbar
        {
            get { return m_VerticalScrollbar; }
            set { m_VerticalScrollbar = value; Apply(); }
        }

        public GUIStyle verticalScrollbarThumb
        {
            get { return m_VerticalScrollbarThumb; }
            set { m_VerticalScrollbarThumb = value; Apply(); }
        }

        public GUIStyle verticalScrollbarUpButton
        {
            get { return m_VerticalScrollbarUpButton; }
            set { m_VerticalScrollbarUpButton = value; Apply(); }
        }

        public GUIStyle verticalScrollbarDownButton
        {
            get { return m_VerticalScrollbarDownButton; }
            set { m_VerticalScrollbarDownButton = value; Apply(); }
        }

        public GUIStyle scrollView
        {
            get { return m_ScrollView; }
            set { m_ScrollView = value; Apply(); }
        }

        public GUIStyle[] extraStyles
        {
            get { return m_CustomStyles; }
            set { m_CustomStyles = value; Apply(); }
        }

        public GUISettings settings
        {
            get { return m_Settings; }
        }

        public static GUIStyle errorStyle
        {
            get
            {
                if (s_Error == null)
                    s_Error = new GUIStyle();
                return s_Error;
            }
        }

        // The skin most recently made current; null before any.
        internal bool isLive
        {
            get { return m_StandIn || this != null; }
        }

        internal static GUISkin current
        {
            get { return s_Current; }
        }

        // [SECTION] The style cache

        private GUIStyle[] Slots()
        {
            return new GUIStyle[] {
                m_Box,
                m_Button,
                m_Toggle,
                m_Label,
                m_TextField,
                m_TextArea,
                m_Window,
                m_HorizontalSlider,
                m_HorizontalSliderThumb,
                m_VerticalSlider,
                m_VerticalSliderThumb,
                m_HorizontalScrollbar,
                m_HorizontalScrollbarThumb,
                m_HorizontalScrollbarLeftButton,
                m_HorizontalScrollbarRightButton,
                m_VerticalScrollbar,
                m_VerticalScrollbarThumb,
                m_VerticalScrollbarUpButton,
                m_VerticalScrollbarDownButton,
                m_ScrollView,
            };
        }

        private void FillEmptySlots()
        {
            if (m_Box == null) m_Box = new GUIStyle();
            if (m_Button == null) m_Button = new GUIStyle();
            if (m_Toggle == null) m_Toggle = new GUIStyle();
            if (m_Label == null) m_Label = new GUIStyle();
            if (m_TextField == null) m_TextField = new GUIStyle();
            if (m_TextArea == null) m_TextArea = new GUIStyle();
            if (m_Window == null) m_Window = new GUIStyle();
            if (m_HorizontalSlider == null) m_HorizontalSlider = new GUIStyle();
            if (m_HorizontalSliderThumb == null) m_HorizontalSliderThumb = new GUIStyle();
            if (m_VerticalSlider == null) m_VerticalSlider = new GUIStyle();
            if (m_VerticalSliderThumb == null) m_VerticalSliderThumb = new GUIStyle();
            if (m_HorizontalScrollbar == null) m_HorizontalScrollbar = new GUIStyle();
            if (m_HorizontalScrollbarThumb == null) m_HorizontalScrollbarThumb = new GUIStyle();
            if (m_HorizontalScrollbarLeftButton == null) m_HorizontalScrollbarLeftButton = new GUIStyle();
            if (m_HorizontalScrollbarRightButton == null) m_HorizontalScrollbarRightButton = new GUIStyle();
            if (m_VerticalScrollbar == null) m_VerticalScrollbar = new GUIStyle();
            if (m_VerticalScrollbarThumb == null) m_VerticalScrollbarThumb = new GUIStyle();
            if (m_VerticalScrollbarUpButton == null) m_VerticalScrollbarUpButton = new GUIStyle();
            if (m_VerticalScrollbarDownButton == null) m_VerticalScrollbarDownButton = new GUIStyle();
            if (m_ScrollView == null) m_ScrollView = new GUIStyle();
        }

        // Rebuilds the cache: the slots under their fixed names, then the extra styles under theirs (a later one
        // of a name replaces the earlier, and an extra style named like a slot hides the slot from lookups).
        public void Apply()
        {
            FillEmptySlots();
            Dictionary<string, GUIStyle> styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            GUIStyle[] slots = Slots();
            for (int i = 0; i < slots.Length; ++i)
            {
                slots[i].name = kSlotNames[i];
                styles[kSlotNames[i]] = slots[i];
            }
            if (m_CustomStyles != null)
            {
                foreach (GUIStyle style in m_CustomStyles)
                {
                    if (style != null)
                        styles[style.name ?? ""] = style;
                }
            }
            m_Styles = styles;
            GUIStyle error = errorStyle;
            error.stretchHeight = true;
            error.normal.textColor = Color.red;
        }

        public GUIStyle LookupStyle(string styleName)
        {
            if (!m_StandIn && this == null)
            {
                Debug.Log("A style was looked up in a GUI skin that was destroyed");
                return null;
            }
            if (m_Styles == null)
                Apply();
            GUIStyle style;
            return m_Styles.TryGetValue(styleName ?? "", out style) ? style : null;
        }

        // The style of that name; else the error style, with a warning, so that the control still draws.
        public GUIStyle RequireStyle(string styleName)
        {
            GUIStyle style = LookupStyle(styleName);
            if (style != null)
                return style;
            Event e = Event.current;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " +
                             (e != null ? e.type.ToString() : "Ignore"));
            return errorStyle;
        }

        // Makes this the skin the GUI draws with, and its font the engine's default.
        public void SetAsCurrent()
        {
            if (m_Styles == null)
                Apply();
            s_Current = this;
            GUIStyle.SetDefaultFont(m_Font);
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                Apply();
            return m_Styles.Values.GetEnumerator();
        }

        internal int cachedStyleCount
        {
            get { return m_Styles != null ? m_Styles.Count : 0; }
        }
    }
}

using System;

namespace FenraEngine
{
    // Where a style puts its content in its rectangle.
    public enum TextAnchor
    {
        UpperLeft = 0,
        UpperCenter = 1,
        UpperRight = 2,
        MiddleLeft = 3,
        MiddleCenter = 4,
        MiddleRight = 5,
        LowerLeft = 6,
        LowerCenter = 7,
        LowerRight = 8,
    }

    public enum FontStyle
    {
        Normal = 0,
        Bold = 1,
        Italic = 2,
        BoldAndItalic = 3,
    }

    // How a style places its image against its text.
    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3,
    }

    // A style's appearance in one state: the background drawn behind the content and the text colour.
    [Serializable]
    public sealed class GUIStyleLook
    {
        [SerializeField]
        internal Texture2D m_Background;
        [SerializeField]
        internal Color m_TextColor = new Color(0, 0, 0, 1);
        internal GUIStyle m_Owner;

        public Texture2D background
        {
            get { return m_Background; }
            set
            {
                m_Background = value;
                ApplyOwner();
            }
        }

        public Color textColor
        {
            get { return m_TextColor; }
            set
            {
                m_TextColor = value;
                ApplyOwner();
            }
        }

        public void CopyFrom(GUIStyleLook other)
        {
            m_Background = other.m_Background;
            m_TextColor = other.m_TextColor;
            ApplyOwner();
        }

        private void ApplyOwner()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }

    // Four integer insets of a rectangle, left, right, top and bottom.
    [Serializable]
    public sealed class RectInsets
    {
        [SerializeField]
        internal int m_Left;
        [SerializeField]
        internal int m_Right;
        [SerializeField]
        internal int m_Top;
        [SerializeField]
        internal int m_Bottom;
        internal GUIStyle m_Owner;

        public RectInsets()
        {
        }

        public RectInsets(int left, int right, int top, int bottom)
        {
            m_Left = left;
            m_Right = right;
            m_Top = top;
            m_Bottom = bottom;
        }

        public int left
        {
            get { return m_Left; }
            set
            {
                m_Left = value;
                ApplyOwner();
            }
        }

        public int right
        {
            get { return m_Right; }
            set
            {
                m_Right = value;
                ApplyOwner();
            }
        }

        public int top
        {
            get { return m_Top; }
            set
            {
                m_Top = value;
                ApplyOwner();
            }
        }

        public int bottom
        {
            get { return m_Bottom; }
            set
            {
                m_Bottom = value;
                ApplyOwner();
            }
        }

        public int horizontalTotal
        {
            get { return m_Left + m_Right; }
        }

        public int verticalTotal
        {
            get { return m_Top + m_Bottom; }
        }

        public Rect Grow(Rect rect)
        {
            return new Rect(rect.x - m_Left, rect.y - m_Top, rect.width + m_Left + m_Right,
                            rect.height + m_Top + m_Bottom);
        }

        public Rect Shrink(Rect rect)
        {
            return new Rect(rect.x + m_Left, rect.y + m_Top, rect.width - m_Left - m_Right,
                            rect.height - m_Top - m_Bottom);
        }

        public void CopyFrom(RectInsets other)
        {
            m_Left = other.m_Left;
            m_Right = other.m_Right;
            m_Top = other.m_Top;
            m_Bottom = other.m_Bottom;
            ApplyOwner();
        }

        public override string ToString()
        {
            return "RectInsets (l:" + m_Left + " r:" + m_Right + " t:" + m_Top + " b:" + m_Bottom + ")";
        }

        private void ApplyOwner()
        {
            if (m_Owner != null)
                m_Owner.Apply();
        }
    }
}

using System.Runtime.InteropServices;

namespace FenraEngine
{
    // An axis-aligned rectangle as position and size; the engine's Rectf has the same 16 bytes. Width and height may
    // be zero or negative: the far edges are always x + width and y + height. Evaluation follows the rule at the top
    // of Mathf.cs.
    [StructLayout(LayoutKind.Sequential)]
    public struct Rect
    {
        private float m_XMin;
        private float m_YMin;
        private float m_Width;
        private float m_Height;

        public Rect(float left, float top, float width, float height)
        {
            m_XMin = left;
            m_YMin = top;
            m_Width = width;
            m_Height = height;
        }

        public Rect(Rect source)
        {
            m_XMin = source.m_XMin;
            m_YMin = source.m_YMin;
            m_Width = source.m_Width;
            m_Height = source.m_Height;
        }

        public static Rect MinMaxRect(float left, float top, float right, float bottom)
        {
            return new Rect(left, top, right - left, bottom - top);
        }

        public float x
        {
            get { return m_XMin; }
            set { m_XMin = value; }
        }

        public float y
        {
            get { return m_YMin; }
            set { m_YMin = value; }
        }

        public float width
        {
            get { return m_Width; }
            set { m_Width = value; }
        }

        public float height
        {
            get { return m_Height; }
            set { m_Height = value; }
        }

        public float left
        {
            get { return m_XMin; }
        }

        public float right
        {
            get { return m_XMin + m_Width; }
        }

        public float top
        {
            get { return m_YMin; }
        }

        public float bottom
        {
            get { return m_YMin + m_Height; }
        }

        // Moves the left edge and keeps the right one.
        public float xMin
        {
            get { return m_XMin; }
            set
            {
                float oldXMax = xMax;
                m_XMin = value;
                m_Width = oldXMax - m_XMin;
            }
        }

        // Moves the top edge and keeps the bottom one.
        public float yMin
        {
            get { return m_YMin; }
            set
            {
                float oldYMax = yMax;
                m_YMin = value;
                m_Height = oldYMax - m_YMin;
            }
        }

        public float xMax
        {
            get { return m_Width + m_XMin; }
            set { m_Width = value - m_XMin; }
        }

        public float yMax
        {
            get { return m_Height + m_YMin; }
            set { m_Height = value - m_YMin; }
        }

        // The left and top edges are inside, the right and bottom ones outside.
        public bool Contains(Vector2 point)
        {
            return Contains(point.x, point.y);
        }

        public bool Contains(Vector3 point)
        {
            return Contains(point.x, point.y);
        }

        private bool Contains(float px, float py)
        {
            if (!(px >= m_XMin))
                return false;
            float rightEdge = m_XMin + m_Width;
            if (!(px < rightEdge))
                return false;
            if (!(py >= m_YMin))
                return false;
            float bottomEdge = m_YMin + m_Height;
            return py < bottomEdge;
        }

        // Exact, field by field.
        public static bool operator ==(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin == rhs.m_XMin && lhs.m_YMin == rhs.m_YMin && lhs.m_Width == rhs.m_Width &&
                   lhs.m_Height == rhs.m_Height;
        }

        public static bool operator !=(Rect lhs, Rect rhs)
        {
            return lhs.m_XMin != rhs.m_XMin || lhs.m_YMin != rhs.m_YMin || lhs.m_Width != rhs.m_Width ||
                   lhs.m_Height != rhs.m_Height;
        }

        // Values Equals calls equal hash alike: the base library's float hash folds the zeros and the NaNs.
        public override int GetHashCode()
        {
            return m_XMin.GetHashCode() ^ (m_Width.GetHashCode() << 2) ^ (m_YMin.GetHashCode() >> 2) ^
                   (m_Height.GetHashCode() >> 1);
        }

        public override bool Equals(object other)
        {
            if (!(other is Rect))
                return false;
            Rect rhs = (Rect)other;
            return m_XMin.Equals(rhs.m_XMin) && m_YMin.Equals(rhs.m_YMin) && m_Width.Equals(rhs.m_Width) &&
                   m_Height.Equals(rhs.m_Height);
        }

        public override string ToString()
        {
            return string.Format("(x:{0:F2}, y:{1:F2}, width:{2:F2}, height:{3:F2})", m_XMin, m_YMin, m_Width,
                                 m_Height);
        }

        public string ToString(string format)
        {
            return string.Format("(x:{0}, y:{1}, width:{2}, height:{3})", m_XMin.ToString(format),
                                 m_YMin.ToString(format), m_Width.ToString(format), m_Height.ToString(format));
        }
    }
}

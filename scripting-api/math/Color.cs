using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // A colour of float channels, not limited to [0, 1]; the engine's ColorRGBAf has the same 16 bytes. Evaluation
    // follows the rule at the top of Mathf.cs.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color
    {
        public float r;
        public float g;
        public float b;
        public float a;

        public Color(float r, float g, float b, float a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        public Color(float r, float g, float b)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            a = 1f;
        }

        public float this[int index]
        {
            get
            {
                switch (index)
                {
                    case 0:
                        return r;
                    case 1:
                        return g;
                    case 2:
                        return b;
                    case 3:
                        return a;
                    default:
                        throw new IndexOutOfRangeException("Color has channels 0 to 3 only");
                }
            }
            set
            {
                switch (index)
                {
                    case 0:
                        r = value;
                        break;
                    case 1:
                        g = value;
                        break;
                    case 2:
                        b = value;
                        break;
                    case 3:
                        a = value;
                        break;
                    default:
                        throw new IndexOutOfRangeException("Color has channels 0 to 3 only");
                }
            }
        }

        public static Color red
        {
            get { return new Color(1f, 0f, 0f, 1f); }
        }

        public static Color green
        {
            get { return new Color(0f, 1f, 0f, 1f); }
        }

        public static Color blue
        {
            get { return new Color(0f, 0f, 1f, 1f); }
        }

        public static Color white
        {
            get { return new Color(1f, 1f, 1f, 1f); }
        }

        public static Color black
        {
            get { return new Color(0f, 0f, 0f, 1f); }
        }

        // 235/255 and 4/255, not (1, 1, 0).
        public static Color yellow
        {
            get { return new Color(1f, 0.921568632f, 0.0156862754f, 1f); }
        }

        public static Color cyan
        {
            get { return new Color(0f, 1f, 1f, 1f); }
        }

        public static Color magenta
        {
            get { return new Color(1f, 0f, 1f, 1f); }
        }

        public static Color gray
        {
            get { return new Color(0.5f, 0.5f, 0.5f, 1f); }
        }

        public static Color grey
        {
            get { return new Color(0.5f, 0.5f, 0.5f, 1f); }
        }

        public static Color clear
        {
            get { return new Color(0f, 0f, 0f, 0f); }
        }

        // Alpha plays no part.
        public float grayscale
        {
            get { return (float)((double)0.299f * (double)r + (double)0.587f * (double)g + (double)0.114f * (double)b); }
        }

        public static Color Lerp(Color a, Color b, float t)
        {
            t = Mathf.Clamp01(t);
            return new Color((float)((double)a.r + ((double)b.r - (double)a.r) * (double)t),
                             (float)((double)a.g + ((double)b.g - (double)a.g) * (double)t),
                             (float)((double)a.b + ((double)b.b - (double)a.b) * (double)t),
                             (float)((double)a.a + ((double)b.a - (double)a.a) * (double)t));
        }

        public static Color operator +(Color a, Color b)
        {
            return new Color(a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a);
        }

        public static Color operator -(Color a, Color b)
        {
            return new Color(a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a);
        }

        public static Color operator *(Color a, Color b)
        {
            return new Color(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
        }

        public static Color operator *(Color a, float b)
        {
            return new Color(a.r * b, a.g * b, a.b * b, a.a * b);
        }

        public static Color operator *(float b, Color a)
        {
            return new Color(a.r * b, a.g * b, a.b * b, a.a * b);
        }

        public static Color operator /(Color a, float b)
        {
            return new Color(a.r / b, a.g / b, a.b / b, a.a / b);
        }

        public static bool operator ==(Color lhs, Color rhs)
        {
            return (Vector4)lhs == (Vector4)rhs;
        }

        public static bool operator !=(Color lhs, Color rhs)
        {
            return (Vector4)lhs != (Vector4)rhs;
        }

        public static implicit operator Vector4(Color c)
        {
            return new Vector4(c.r, c.g, c.b, c.a);
        }

        public static implicit operator Color(Vector4 v)
        {
            return new Color(v.x, v.y, v.z, v.w);
        }

        public override int GetHashCode()
        {
            return ((Vector4)this).GetHashCode();
        }

        public override bool Equals(object other)
        {
            if (!(other is Color))
                return false;
            Color rhs = (Color)other;
            return r.Equals(rhs.r) && g.Equals(rhs.g) && b.Equals(rhs.b) && a.Equals(rhs.a);
        }

        public override string ToString()
        {
            return string.Format("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", r, g, b, a);
        }

        public string ToString(string format)
        {
            return string.Format("RGBA({0}, {1}, {2}, {3})", r.ToString(format), g.ToString(format), b.ToString(format),
                                 a.ToString(format));
        }
    }

    // A colour of one byte per channel; the engine's ColorRGBA32 has the same 4 bytes. The base library's value-type
    // equality and hash apply.
    [StructLayout(LayoutKind.Sequential)]
    public struct Color32
    {
        public byte r;
        public byte g;
        public byte b;
        public byte a;

        public Color32(byte r, byte g, byte b, byte a)
        {
            this.r = r;
            this.g = g;
            this.b = b;
            this.a = a;
        }

        // Truncates, so halfway between 0 and 255 is 127.
        public static Color32 Lerp(Color32 a, Color32 b, float t)
        {
            double u = Mathf.Clamp01(t);
            return new Color32(LerpChannel(a.r, b.r, u), LerpChannel(a.g, b.g, u), LerpChannel(a.b, b.b, u),
                               LerpChannel(a.a, b.a, u));
        }

        private static byte LerpChannel(byte from, byte to, double t)
        {
            return (byte)(uint)((double)from + (double)(float)(to - from) * t);
        }

        // Clamped to [0, 1], scaled and truncated: 0.5 gives 127, NaN gives 0.
        public static implicit operator Color32(Color c)
        {
            return new Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
        }

        private static byte ToByte(float channel)
        {
            double scaled = (double)Mathf.Clamp01(channel) * 255.0;
            // NaN passes the clamp; the truncating conversion of NaN is left to the platform, so it is made 0 here.
            if (double.IsNaN(scaled))
                return 0;
            return (byte)(uint)scaled;
        }

        public static implicit operator Color(Color32 c)
        {
            return new Color(c.r / 255f, c.g / 255f, c.b / 255f, c.a / 255f);
        }

        public override string ToString()
        {
            return string.Format("RGBA({0}, {1}, {2}, {3})", r, g, b, a);
        }

        public string ToString(string format)
        {
            return string.Format("RGBA({0}, {1}, {2}, {3})", r.ToString(format), g.ToString(format), b.ToString(format),
                                 a.ToString(format));
        }
    }
}

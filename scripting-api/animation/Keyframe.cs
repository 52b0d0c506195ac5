using System.Runtime.InteropServices;

namespace FenraEngine
{
    // One key of a float curve. Crosses to the engine as raw memory: the engine's key has the same four floats.
    [StructLayout(LayoutKind.Sequential)]
    public struct Keyframe
    {
        private float m_Time;
        private float m_Value;
        private float m_InTangent;
        private float m_OutTangent;

        public Keyframe(float time, float value)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = 0.0f;
            m_OutTangent = 0.0f;
        }

        public Keyframe(float time, float value, float inTangent, float outTangent)
        {
            m_Time = time;
            m_Value = value;
            m_InTangent = inTangent;
            m_OutTangent = outTangent;
        }

        public float time
        {
            get { return m_Time; }
            set { m_Time = value; }
        }

        public float value
        {
            get { return m_Value; }
            set { m_Value = value; }
        }

        public float inTangent
        {
            get { return m_InTangent; }
            set { m_InTangent = value; }
        }

        public float outTangent
        {
            get { return m_OutTangent; }
            set { m_OutTangent = value; }
        }

        // Keys have no tangent modes: this reads 0 and what is written is dropped.
        public int tangentMode
        {
            get { return 0; }
            set { }
        }
    }
}

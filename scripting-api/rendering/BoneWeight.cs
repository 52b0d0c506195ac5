using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The skin influences of one vertex: weight i belongs to bone index i. The engine copies the 32 bytes as they
    // are. == tolerates tiny weight differences (as Vector4 does); Equals and the hash are exact.
    [StructLayout(LayoutKind.Sequential)]
    public struct BoneWeight
    {
        private float m_Weight0;
        private float m_Weight1;
        private float m_Weight2;
        private float m_Weight3;
        private int m_BoneIndex0;
        private int m_BoneIndex1;
        private int m_BoneIndex2;
        private int m_BoneIndex3;

        public float weight0
        {
            get { return m_Weight0; }
            set { m_Weight0 = value; }
        }

        public float weight1
        {
            get { return m_Weight1; }
            set { m_Weight1 = value; }
        }

        public float weight2
        {
            get { return m_Weight2; }
            set { m_Weight2 = value; }
        }

        public float weight3
        {
            get { return m_Weight3; }
            set { m_Weight3 = value; }
        }

        public int boneIndex0
        {
            get { return m_BoneIndex0; }
            set { m_BoneIndex0 = value; }
        }

        public int boneIndex1
        {
            get { return m_BoneIndex1; }
            set { m_BoneIndex1 = value; }
        }

        public int boneIndex2
        {
            get { return m_BoneIndex2; }
            set { m_BoneIndex2 = value; }
        }

        public int boneIndex3
        {
            get { return m_BoneIndex3; }
            set { m_BoneIndex3 = value; }
        }

        private static int Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
        }

        private Vector4 Weights()
        {
            return new Vector4(m_Weight0, m_Weight1, m_Weight2, m_Weight3);
        }

        private bool SameBones(BoneWeight other)
        {
            return m_BoneIndex0 == other.m_BoneIndex0 && m_BoneIndex1 == other.m_BoneIndex1 &&
                   m_BoneIndex2 == other.m_BoneIndex2 && m_BoneIndex3 == other.m_BoneIndex3;
        }

        public override int GetHashCode()
        {
            return m_BoneIndex0 ^ (m_BoneIndex1 << 2) ^ (m_BoneIndex2 >> 2) ^ (m_BoneIndex3 >> 1) ^
                   (Bits(m_Weight0) << 5) ^ (Bits(m_Weight1) << 4) ^ (Bits(m_Weight2) >> 4) ^ (Bits(m_Weight3) >> 3);
        }

        public override bool Equals(object other)
        {
            if (!(other is BoneWeight))
                return false;
            BoneWeight weight = (BoneWeight)other;
            return SameBones(weight) && Weights().Equals(weight.Weights());
        }

        public static bool operator ==(BoneWeight lhs, BoneWeight rhs)
        {
            return lhs.SameBones(rhs) && lhs.Weights() == rhs.Weights();
        }

        public static bool operator !=(BoneWeight lhs, BoneWeight rhs)
        {
            return !(lhs == rhs);
        }
    }
}

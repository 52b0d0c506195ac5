using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // Base of engine handles that are no engine objects; m_Ptr is the native record (zero when there is none).
    [StructLayout(LayoutKind.Sequential)]
    public class NativeRefObject
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        public NativeRefObject()
        {
        }

        public override bool Equals(object other)
        {
            return this == (other as NativeRefObject);
        }

        public override int GetHashCode()
        {
            return m_Ptr.GetHashCode();
        }

        public static bool operator ==(NativeRefObject lhs, NativeRefObject rhs)
        {
            object l = lhs;
            object r = rhs;
            if (l == null && r == null)
                return true;
            if (l == null)
                return rhs.m_Ptr == IntPtr.Zero;
            if (r == null)
                return lhs.m_Ptr == IntPtr.Zero;
            return lhs.m_Ptr == rhs.m_Ptr;
        }

        public static bool operator !=(NativeRefObject lhs, NativeRefObject rhs)
        {
            return !(lhs == rhs);
        }

        public static implicit operator bool(NativeRefObject handle)
        {
            return handle != null;
        }
    }
}

using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The engine reads and writes both fields in place (Runtime/Mono/MonoLayouts.h mirrors this layout):
    // keep them first and in this order.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
#pragma warning disable 0649
        private int m_InstanceID;
        private IntPtr m_CachedPtr;
#pragma warning restore 0649

        public Object()
        {
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }
    }
}

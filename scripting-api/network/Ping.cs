using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The ICMP echo time to an address. m_Ptr holds one reference to the engine's ping record and is 0 once the
    // handle was given back; the engine's ping thread keeps its own reference, so a handle may be dropped while the
    // echo runs.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Ping
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        // Starts the echo to a dotted IPv4 address.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Ping(string address);

        // Gives back this handle's reference; a second call does nothing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DestroyPing();

        ~Ping()
        {
            DestroyPing();
        }

        // True once the answer arrived or the wait for it timed out; false for an emptied handle.
        public extern bool isDone
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Milliseconds, -1 until done (and -1 when no answer came).
        public extern int time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern string ip
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The profiler is not part of this player: it stays off, and switching it on only says so.
    public sealed class Profiler
    {
        public Profiler()
        {
        }

        public static extern bool supported
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool enabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string logFile
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginSample(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void EndSample();

        public static extern uint usedHeapSize
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }
    }
}

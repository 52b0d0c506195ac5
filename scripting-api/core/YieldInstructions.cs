using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // The engine recognises these by class when a coroutine yields one.
    [StructLayout(LayoutKind.Sequential)]
    public class YieldRequest
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldRequest
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    public sealed class WaitForFixedUpdate : YieldRequest
    {
    }

    public sealed class WaitForEndOfFrame : YieldRequest
    {
    }

    // Only the engine creates coroutine handles; m_Ptr is its native coroutine record, which lives until the
    // coroutine has ended and this handle has let go of it, whichever comes last.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldRequest
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649

        private Coroutine()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void ReleaseCoroutine();

        ~Coroutine()
        {
            ReleaseCoroutine();
        }
    }
}

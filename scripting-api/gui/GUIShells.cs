using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // GUI classes the engine looks up when the script host starts.

    [StructLayout(LayoutKind.Sequential)]
    public sealed class Event
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649
    }

    // The managed side of a native GUI ID list, made by the engine with the list's address.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class IDList
    {
        internal IntPtr m_Ptr;

        public IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }
    }

    public sealed class GUIUtility
    {
        // The control that has keyboard focus (0: none).
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int Internal_GetKeyboardControl();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void Internal_SetKeyboardControl(int control);
    }
}

using System;
using System.Runtime.InteropServices;

namespace FenraEngine
{
    // GUI classes the engine looks up when the script host starts.

    public class GUIElement : Behaviour
    {
    }

    public class GUIText : GUIElement
    {
    }

    public class GUITexture : GUIElement
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class GUIStyle
    {
#pragma warning disable 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0649
    }
}

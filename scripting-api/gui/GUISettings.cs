using System.Runtime.CompilerServices;

namespace FenraEngine
{
    public partial class GUISettings
    {
        // Blinks of the text cursor a second.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern float Internal_GetCursorFlashSpeed();
    }
}

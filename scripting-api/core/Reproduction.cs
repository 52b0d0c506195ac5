using System.Runtime.CompilerServices;

namespace FenraEngineInternal
{
    // Tools of internal development builds; this player is none.
    public sealed class Reproduction
    {
        public Reproduction()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot();
    }
}

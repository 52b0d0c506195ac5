using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace FenraBenchmarks
{
    // Loops the native benchmark times: an empty internal call against an empty P/Invoke
    // (Runtime/Scripting/InternalCallBenchmark.cpp registers and exports both ends).
    public static class Calls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void EmptyInternalCall();

        [DllImport("__Internal")]
        private static extern void FenraBenchEmptyPInvoke();

        public static void RunInternalCalls(int count)
        {
            for (int i = 0; i < count; i++)
                EmptyInternalCall();
        }

        public static void RunPInvokes(int count)
        {
            for (int i = 0; i < count; i++)
                FenraBenchEmptyPInvoke();
        }
    }
}

using System.Runtime.CompilerServices;
using FenraEngine;

namespace FenraBenchmarks
{
    // Loops the native benchmark times (Runtime/ScriptBindings/ObjectHandleBenchmark.cpp): a transform's position
    // read and written back, the equality of two live handles, and an empty internal call as the baseline.
    public static class ObjectHandleLoops
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void EmptyInternalCall();

        public static void RunEmptyInternalCalls(int count)
        {
            for (int i = 0; i < count; i++)
                EmptyInternalCall();
        }

        public static void RunPositionGetSet(Transform transform, int count)
        {
            for (int i = 0; i < count; i++)
            {
                Vector3 position = transform.position;
                position.x = -position.x;
                transform.position = position;
            }
        }

        // Answers how often the handles were equal, so the comparison cannot be left out.
        public static int RunEquality(Object lhs, Object rhs, int count)
        {
            int equal = 0;
            for (int i = 0; i < count; i++)
            {
                if (lhs == rhs)
                    equal++;
            }
            return equal;
        }
    }
}

using System;
using FenraEngine;

namespace FenraBenchmarks
{
    // Loops the native device benchmark times (Runtime/ScriptBindings/DeviceBindingsBenchmark.cpp): the engine's
    // generator against the base library's System.Random doing the same draws, and the allocations of one read of
    // Input.touches. Each loop returns a value that depends on every step.
    public static class DeviceLoops
    {
        private static readonly System.Random s_System = new System.Random(7);

        public static float EngineValue(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
                sum += FenraEngine.Random.value;
            return sum;
        }

        public static float SystemValue(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
                sum += (float)s_System.NextDouble();
            return sum;
        }

        public static float EngineIntRange(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
                sum += FenraEngine.Random.Range(0, 1000);
            return sum;
        }

        public static float SystemIntRange(int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
                sum += s_System.Next(0, 1000);
            return sum;
        }

        // Bytes allocated per read of Input.touches, over count reads.
        public static float TouchesBytesPerRead(int count)
        {
            int touches = 0;
            long before = GC.GetAllocatedBytesForCurrentThread();
            for (int i = 0; i < count; i++)
                touches += Input.touches.Length;
            long after = GC.GetAllocatedBytesForCurrentThread();
            return touches > 0 ? (float)(after - before) / count : -1.0f;
        }

        // Bytes of one touch array of the given length, made the same way.
        public static float TouchArrayBytes(int length)
        {
            long before = GC.GetAllocatedBytesForCurrentThread();
            Touch[] array = new Touch[length];
            long after = GC.GetAllocatedBytesForCurrentThread();
            return array.Length == length ? (float)(after - before) : -1.0f;
        }
    }
}

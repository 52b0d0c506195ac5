using System;
using FenraEngine;

namespace FenraBenchmarks
{
    // Loops the native physics-script benchmark times (Runtime/ScriptBindings/PhysicsBindingsBenchmark.cpp): the
    // game's touch query, Physics.Raycast(ray, out hit, 1000), over the rays of a 20 x 20 board, and the bytes it
    // allocates. Each loop returns a value that depends on every step.
    public static class PhysicsLoops
    {
        private const int kSide = 20;
        private static readonly Ray[] s_Rays = BoardRays();

        private static Ray[] BoardRays()
        {
            Vector3 camera = new Vector3(9.5f, 25.0f, -12.0f);
            Ray[] rays = new Ray[kSide * kSide];
            for (int x = 0; x < kSide; x++)
                for (int z = 0; z < kSide; z++)
                    rays[x * kSide + z] = new Ray(camera, new Vector3(x, 0.5f, z) - camera);
            return rays;
        }

        public static float TouchRaycasts(int count)
        {
            float sum = 0.0f;
            RaycastHit hit;
            for (int i = 0; i < count; i++)
            {
                if (Physics.Raycast(s_Rays[i % s_Rays.Length], out hit, 1000))
                    sum += hit.distance;
            }
            return sum;
        }

        // Bytes allocated per ray cast, over count casts after one pass over the board (which makes the colliders'
        // handles).
        public static float TouchRaycastBytesPerCall(int count)
        {
            TouchRaycasts(s_Rays.Length);
            long before = GC.GetAllocatedBytesForCurrentThread();
            float sum = TouchRaycasts(count);
            long after = GC.GetAllocatedBytesForCurrentThread();
            return sum >= 0.0f ? (float)(after - before) / count : -1.0f;
        }
    }
}

using FenraEngine;

namespace FenraBenchmarks
{
    // Loops the native camera benchmark times (Runtime/ScriptBindings/CameraBindingsBenchmark.cpp): a script that
    // reads Camera.main every frame against one that keeps it in a field. Both read the field of view, so the
    // difference is the lookup.
    public static class CameraLoops
    {
        private static Camera s_Cached;

        public static float MainEveryFrame(int count)
        {
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
                sum += Camera.main.fieldOfView;
            return sum;
        }

        public static float CachedField(int count)
        {
            if (s_Cached == null)
                s_Cached = Camera.main;
            float sum = 0.0f;
            for (int i = 0; i < count; i++)
                sum += s_Cached.fieldOfView;
            return sum;
        }
    }
}

using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The clocks of the engine's time manager, in seconds. Inside FixedUpdate time and deltaTime are those of the
    // fixed-step clock.
    public sealed class Time
    {
        public static extern float time
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float timeSinceLevelLoad
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float deltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float fixedTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Clamped to [0.0001, 10]; raises maximumDeltaTime to at least the new step.
        public static extern float fixedDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Never below fixedDeltaTime.
        public static extern float maximumDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern float smoothDeltaTime
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 stops the clocks; 100 and more are refused with an error and the old scale stays.
        public static extern float timeScale
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern int frameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int renderedFrameCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern float realtimeSinceStartup
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Above 0, every frame advances the clocks by timeScale / captureFramerate whatever real time passed.
        public static extern int captureFramerate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}

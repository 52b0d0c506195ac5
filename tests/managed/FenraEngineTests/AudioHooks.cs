using System.Runtime.CompilerServices;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/AudioHooks.cpp): an audio manager on the kit's loopback
    // output, which mixes only when a test renders, so its clock stands still in between.
    internal static class AudioHooks
    {
        // A fresh audio manager whose kit runs at outputRate Hz; with 0 the kit never starts. False when it failed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool StartAudio(int outputRate);

        // Stops the kit and removes the manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RemoveAudio();

        // The kit's output clock in samples.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern long Clock();

        // The audio manager's per-frame step alone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UpdateAudio();

        // The next frames of the mix (a multiple of 256), left and right interleaved.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] RenderAudio(int frames);

        // Renders up to maxFrames (a multiple of 256); the clock of the first frame with sound, or -1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern long RenderUntilSound(int maxFrames);

        // The kit's next call of that name fails: shows whether the engine makes it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FailNextKitCall(string call);
    }
}

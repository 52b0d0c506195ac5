using System.Runtime.CompilerServices;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/DeviceHooks.cpp).
    internal static class DeviceHooks
    {
        // The index-th draw (from 0) of a fresh generator seeded with seed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern uint RandDraw(int seed, int index);

        // The first value of a shape ("value", "onUnitSphere", "insideUnitSphere", "insideUnitCircle", "rotation")
        // that a fresh generator seeded with seed gives, from the formulas.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RandomReference(int seed, string shape, float[] output);

        // The time manager's step when a level has been loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LevelWasLoaded();
    }
}

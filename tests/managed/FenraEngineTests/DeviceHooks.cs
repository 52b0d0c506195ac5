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

        // Input fed where the window's events enter; it becomes the touches and keys of the next frame. Window
        // points have their origin at the top left of the 480 x 320 screen.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Mouse(bool down, int x, int y);

        // phase 0 down, 1 moved, 3 up.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Finger(int phase, int finger, float x, float y);

        // A key by its window-system code: the character of a printable key, 27 for escape.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Key(int sdlKey, bool down);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Text(string text);

        // An engine key code pressed or released directly in the input manager.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetKeyState(int code, bool down);

        // An accelerometer sample (g units, seconds).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Accelerate(float x, float y, float z, double timestamp);

        // Two joystick axes of one name held at the two values; null removes them.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetAxisPair(string name, float first, float second);
    }
}

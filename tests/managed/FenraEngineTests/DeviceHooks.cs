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
        // points have their origin at the top left of the upright 320 x 480 screen.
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

        // The console lines printed between the two calls.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void BeginConsoleCapture();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string EndConsoleCapture();

        // The location service's desired accuracy and distance filter.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LocationSettings(float[] output);

        // The orientation the screen manager was asked for, which the shell applies after the frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RequestedOrientation();

        // The gyroscope interval asked for last, kept while the gyroscope is off.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float RequestedGyroInterval();

        // The engine record of a keyboard: type, autocorrection, multiline, secure, alert into output; the
        // placeholder as the result, null once the record is gone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string KeyboardSettings(FenraEngine.iPhoneKeyboard keyboard, int[] output);

        // The last movie request: the location as the result; the background's bytes, control mode, scaling mode
        // and 1 for a web address into output.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastMovie(int[] output);
    }
}

using System.Runtime.CompilerServices;

namespace FenraEngineTests
{
    // Registered by the script test host (tests/managed/ScriptTestHost.cpp).
    internal static class NativeHooks
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseFenraException(string message);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaiseNullReference();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string RoundTripString(string text);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string StringFromNullText();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.GameObject CreateGameObject(string name);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern FenraEngine.Object WrapperOf(int instanceID);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int TagOf(string name);
    }

    // Declared and never registered: the internal-call self-test must name it.
    internal static class Unbound
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void NotRegistered(int value);
    }
}

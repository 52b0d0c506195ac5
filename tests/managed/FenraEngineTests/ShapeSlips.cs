using System.Runtime.CompilerServices;

namespace FenraEngineTests
{
    // Internal calls the registry's self-check is tried on: each member is registered by the unit test with a
    // native function that matches it or differs in one way. Nothing calls them.
    internal struct ThreeFloats
    {
        public float x, y, z;
    }

    internal enum SmallEnum : byte
    {
        None
    }

    internal class ShapeSlips
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesInt(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesFloat(float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesStructByRef(ref ThreeFloats value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesStructByValue(ThreeFloats value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesOutInt(out int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesStringAndBool(string text, bool flag);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TakesSmallEnum(SmallEnum value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern long ReturnsLong();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ThreeFloats ReturnsStruct();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern System.IntPtr ReturnsIntPtr();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int InstanceReturnsInt(double value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int InstanceReturnsInt2(double value);
    }
}

using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // The engine's one random generator for scripts. Every number is drawn on the engine side, so a seed gives the
    // same sequence there and here.
    public sealed class Random
    {
        // Setting reseeds; reading gives the generator's first state word, which is the seed only until the next
        // draw.
        public static extern int seed
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Between min and max, both ends reachable; min may be the larger.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float Range(float min, float max);

        // From min (inclusive) towards max (exclusive), in either direction; equal bounds draw nothing.
        public static int Range(int min, int max)
        {
            return RandomRangeInt(min, max);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int RandomRangeInt(int min, int max);

        // In [0, 1], both ends reachable.
        public static extern float value
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern Vector3 insideUnitSphere
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Writes a point of the unit disc.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void GetRandomUnitCircle(ref Vector2 output);

        public static Vector2 insideUnitCircle
        {
            get
            {
                Vector2 point = new Vector2(0.0f, 0.0f);
                GetRandomUnitCircle(ref point);
                return point;
            }
        }

        public static extern Vector3 onUnitSphere
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // A unit rotation with w never negative.
        public static extern Quaternion rotation
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static float RandomRange(float min, float max)
        {
            return Range(min, max);
        }

        public static int RandomRange(int min, int max)
        {
            return Range(min, max);
        }
    }
}

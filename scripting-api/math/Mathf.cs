using System;
using System.Runtime.CompilerServices;

namespace FenraEngine
{
    // Single-precision math for scripts.
    //
    // How the math value types evaluate (this file and every other one in this folder): operands are floats, each
    // formula is evaluated in double and rounded to float once, where its value is stored. Formulas of more than
    // one operation are therefore written with explicit (double) operands and a (float) store, because the JIT may
    // otherwise round after every float step or not, depending on its float mode. A single operation on two floats
    // rounds the same either way and is written plainly.
    public struct Mathf
    {
        public const float PI = 3.14159274f;
        public const float Infinity = float.PositiveInfinity;
        public const float Deg2Rad = 0.0174532924f;
        public const float Rad2Deg = 57.2957802f;
        public const float Epsilon = 1.401298E-45f;

        // The JIT turns direct calls of the base library's sine and cosine into the x87 instructions, which lose
        // accuracy beyond about 1e9 and hand back the argument itself from 2^63 up (Sin(3.4e38) would be 3.4e38).
        // Called through a delegate the routines run their own code, which reduces every argument correctly.
        private static readonly Func<double, double> s_Sin = Math.Sin;
        private static readonly Func<double, double> s_Cos = Math.Cos;

        public static float Sin(float f)
        {
            return (float)s_Sin(f);
        }

        public static float Cos(float f)
        {
            return (float)s_Cos(f);
        }

        public static float Tan(float f)
        {
            return (float)Math.Tan(f);
        }

        public static float Asin(float f)
        {
            return (float)Math.Asin(f);
        }

        public static float Acos(float f)
        {
            return (float)Math.Acos(f);
        }

        public static float Atan(float f)
        {
            return (float)Math.Atan(f);
        }

        public static float Atan2(float y, float x)
        {
            return (float)Math.Atan2(y, x);
        }

        public static float Sqrt(float f)
        {
            return (float)Math.Sqrt(f);
        }

        public static float Abs(float f)
        {
            return (float)Math.Abs((double)f);
        }

        // The smallest int has no positive counterpart: the base library raises its overflow exception.
        public static int Abs(int value)
        {
            return Math.Abs(value);
        }

        public static float Min(float a, float b)
        {
            return a < b ? a : b;
        }

        public static float Min(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float min = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] < min)
                    min = values[i];
            }
            return min;
        }

        public static int Min(int a, int b)
        {
            return a < b ? a : b;
        }

        public static int Min(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int min = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] < min)
                    min = values[i];
            }
            return min;
        }

        public static float Max(float a, float b)
        {
            return a > b ? a : b;
        }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0f;
            float max = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] > max)
                    max = values[i];
            }
            return max;
        }

        public static int Max(int a, int b)
        {
            return a > b ? a : b;
        }

        public static int Max(params int[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0;
            int max = values[0];
            for (int i = 1; i < count; i++)
            {
                if (values[i] > max)
                    max = values[i];
            }
            return max;
        }

        public static float Pow(float f, float p)
        {
            return (float)Math.Pow(f, p);
        }

        public static float Exp(float power)
        {
            return (float)Math.Exp(power);
        }

        public static float Log(float f, float p)
        {
            return (float)Math.Log(f, p);
        }

        public static float Log(float f)
        {
            return (float)Math.Log(f);
        }

        public static float Log10(float f)
        {
            return (float)Math.Log10(f);
        }

        public static float Ceil(float f)
        {
            return (float)Math.Ceiling(f);
        }

        public static float Floor(float f)
        {
            return (float)Math.Floor(f);
        }

        // Halves go to the even neighbour.
        public static float Round(float f)
        {
            return (float)Math.Round(f);
        }

        public static int CeilToInt(float f)
        {
            return (int)Math.Ceiling(f);
        }

        public static int FloorToInt(float f)
        {
            return (int)Math.Floor(f);
        }

        public static int RoundToInt(float f)
        {
            return (int)Math.Round(f);
        }

        // 1 for zero of either sign, -1 for NaN.
        public static float Sign(float f)
        {
            return f >= 0f ? 1f : -1f;
        }

        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                value = min;
            else if (value > max)
                value = max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                value = min;
            else if (value > max)
                value = max;
            return value;
        }

        public static float Clamp01(float value)
        {
            if (value < 0f)
                return 0f;
            if (value > 1f)
                return 1f;
            return value;
        }

        public static float Lerp(float from, float to, float t)
        {
            return (float)((double)from + ((double)to - (double)from) * (double)Clamp01(t));
        }

        // Interpolates along the shorter way round, in degrees.
        public static float LerpAngle(float a, float b, float t)
        {
            float delta = Repeat(b - a, 360f);
            if (delta > 180f)
                delta -= 360f;
            return (float)((double)a + (double)delta * (double)Clamp01(t));
        }

        public static float MoveTowards(float current, float target, float maxDelta)
        {
            if (Abs(target - current) <= maxDelta)
                return target;
            return (float)((double)current + (double)Sign(target - current) * (double)maxDelta);
        }

        public static float MoveTowardsAngle(float current, float target, float maxDelta)
        {
            target = current + DeltaAngle(current, target);
            return MoveTowards(current, target, maxDelta);
        }

        public static float SmoothStep(float from, float to, float t)
        {
            t = Clamp01(t);
            double u = t;
            t = (float)(-2.0 * u * u * u + 3.0 * u * u);
            return (float)((double)to * (double)t + (double)from * (1.0 - (double)t));
        }

        public static float Gamma(float value, float absmax, float gamma)
        {
            bool negative = value < 0f;
            float absval = Abs(value);
            if (absval > absmax)
                return negative ? -absval : absval;
            float result = Pow(absval / absmax, gamma) * absmax;
            return negative ? -result : result;
        }

        public static bool Approximately(float a, float b)
        {
            return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8f);
        }

        // The short forms step by the frame's Time.deltaTime; without a maximum speed there is no limit.
        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime,
                                       float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = 2f / smoothTime;
            float x = omega * deltaTime;
            double dx = x;
            float exp = (float)(1.0 / (1.0 + dx + (double)0.48f * dx * dx + (double)0.235f * dx * dx * dx));
            float change = current - target;
            float originalTo = target;

            float maxChange = maxSpeed * smoothTime;
            change = Clamp(change, -maxChange, maxChange);
            target = current - change;

            float temp = (float)(((double)currentVelocity + (double)omega * (double)change) * (double)deltaTime);
            currentVelocity = (float)(((double)currentVelocity - (double)omega * (double)temp) * (double)exp);
            float output = (float)((double)target + ((double)change + (double)temp) * (double)exp);

            // Never past the target: it is returned, with the velocity the arrival leaves.
            if ((originalTo - current > 0f) == (output > originalTo))
            {
                output = originalTo;
                currentVelocity = (float)(((double)output - (double)originalTo) / (double)deltaTime);
            }
            return output;
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, Infinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, maxSpeed, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime,
                                            float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        // t wrapped into [0, length).
        public static float Repeat(float t, float length)
        {
            return (float)((double)t - (double)Floor(t / length) * (double)length);
        }

        public static float PingPong(float t, float length)
        {
            t = Repeat(t, length * 2f);
            return length - Abs(t - length);
        }

        public static float InverseLerp(float from, float to, float value)
        {
            if (from < to)
            {
                if (value < from)
                    return 0f;
                if (value > to)
                    return 1f;
                return (float)(((double)value - (double)from) / ((double)to - (double)from));
            }
            if (from > to)
            {
                if (value < to)
                    return 1f;
                if (value > from)
                    return 0f;
                return (float)(1.0 - ((double)value - (double)to) / ((double)from - (double)to));
            }
            return 0f;
        }

        // The signed shortest turn from current to target, in degrees.
        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat(target - current, 360f);
            if (delta > 180f)
                delta -= 360f;
            return delta;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClosestPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NextPowerOfTwo(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float PerlinNoise(float x, float y);
    }
}

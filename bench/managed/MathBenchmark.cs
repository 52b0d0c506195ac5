using FenraEngine;
using Numerics = System.Numerics;

namespace FenraBenchmarks
{
    // Loops the native math benchmark times (Runtime/Math/ManagedMathBenchmark.cpp): the same work with the engine's
    // value types and with the base library's System.Numerics types, so the two can be compared in one run. Each
    // loop returns a value that depends on every step, so none of it can be skipped.
    public static class MathLoops
    {
        public static float Vector3Operators(int count)
        {
            Vector3 a = new Vector3(1f, 2f, 3f);
            Vector3 b = new Vector3(0.5f, -0.25f, 0.125f);
            for (int i = 0; i < count; i++)
                a = (a + b * 0.5f - a * 0.25f) / 0.75f;
            return a.x + a.y + a.z;
        }

        public static float NumericsVector3Operators(int count)
        {
            Numerics.Vector3 a = new Numerics.Vector3(1f, 2f, 3f);
            Numerics.Vector3 b = new Numerics.Vector3(0.5f, -0.25f, 0.125f);
            for (int i = 0; i < count; i++)
                a = (a + b * 0.5f - a * 0.25f) / 0.75f;
            return a.X + a.Y + a.Z;
        }

        public static float Vector3Lerp(int count)
        {
            Vector3 a = new Vector3(1f, 2f, 3f);
            Vector3 b = new Vector3(-4f, 5f, 0.5f);
            for (int i = 0; i < count; i++)
                a = Vector3.Lerp(a, b, 0.375f);
            return a.x + a.y + a.z;
        }

        public static float NumericsVector3Lerp(int count)
        {
            Numerics.Vector3 a = new Numerics.Vector3(1f, 2f, 3f);
            Numerics.Vector3 b = new Numerics.Vector3(-4f, 5f, 0.5f);
            for (int i = 0; i < count; i++)
                a = Numerics.Vector3.Lerp(a, b, 0.375f);
            return a.X + a.Y + a.Z;
        }

        public static float QuaternionProduct(int count)
        {
            Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.927362f);
            Quaternion step = new Quaternion(0.0499792f, 0f, 0f, 0.99875f);
            for (int i = 0; i < count; i++)
                q = q * step;
            return q.x + q.y + q.z + q.w;
        }

        public static float NumericsQuaternionProduct(int count)
        {
            Numerics.Quaternion q = new Numerics.Quaternion(0.1f, 0.2f, 0.3f, 0.927362f);
            Numerics.Quaternion step = new Numerics.Quaternion(0.0499792f, 0f, 0f, 0.99875f);
            for (int i = 0; i < count; i++)
                q = q * step;
            return q.X + q.Y + q.Z + q.W;
        }

        public static float QuaternionRotation(int count)
        {
            Quaternion q = new Quaternion(0.0499792f, 0.0499792f, 0f, 0.997499f);
            Vector3 v = new Vector3(1f, 2f, 3f);
            for (int i = 0; i < count; i++)
                v = q * v;
            return v.x + v.y + v.z;
        }

        public static float NumericsQuaternionRotation(int count)
        {
            Numerics.Quaternion q = new Numerics.Quaternion(0.0499792f, 0.0499792f, 0f, 0.997499f);
            Numerics.Vector3 v = new Numerics.Vector3(1f, 2f, 3f);
            for (int i = 0; i < count; i++)
                v = Numerics.Vector3.Transform(v, q);
            return v.X + v.Y + v.Z;
        }
    }
}

using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using FenraEngine;

namespace FenraEngineTests
{
    // Every managed math member over many seeded inputs, bit for bit against the native reference of its formula
    // (tests/managed/MathReference.cpp). The inputs mix the values that decide branches and roundings: both zeros,
    // NaN, the infinities, denormals, the 1e-5 length and 9.99999944e-11 squared-length boundaries, small and large
    // magnitudes and arbitrary bit patterns. The host runs these once per JIT float mode.
    public static class MathSweepTests
    {
        private const int kRecords = 100000;

        [StructLayout(LayoutKind.Explicit)]
        private struct FloatBits
        {
            [FieldOffset(0)] public float f;
            [FieldOffset(0)] public int i;
        }

        private static int Bits(float value)
        {
            FloatBits bits = new FloatBits();
            bits.f = value;
            return bits.i;
        }

        private static float FromBits(int value)
        {
            FloatBits bits = new FloatBits();
            bits.i = value;
            return bits.f;
        }

        private static float B(bool value)
        {
            return value ? 1f : 0f;
        }

        private static byte Byte(float value)
        {
            return (byte)(Bits(value) & 255);
        }

        private static Vector2 V2(float[] a, int i)
        {
            return new Vector2(a[i], a[i + 1]);
        }

        private static Vector3 V3(float[] a, int i)
        {
            return new Vector3(a[i], a[i + 1], a[i + 2]);
        }

        private static Vector4 V4(float[] a, int i)
        {
            return new Vector4(a[i], a[i + 1], a[i + 2], a[i + 3]);
        }

        private static Quaternion Q(float[] a, int i)
        {
            return new Quaternion(a[i], a[i + 1], a[i + 2], a[i + 3]);
        }

        private static Color C(float[] a, int i)
        {
            return new Color(a[i], a[i + 1], a[i + 2], a[i + 3]);
        }

        private static Color32 C32(float[] a, int i)
        {
            return new Color32(Byte(a[i]), Byte(a[i + 1]), Byte(a[i + 2]), Byte(a[i + 3]));
        }

        private static Rect R(float[] a, int i)
        {
            return new Rect(a[i], a[i + 1], a[i + 2], a[i + 3]);
        }

        private static Matrix4x4 M(float[] a, int i)
        {
            Matrix4x4 m = new Matrix4x4();
            for (int k = 0; k < 16; k++)
                m[k] = a[i + k];
            return m;
        }

        private static Bounds Box(float[] a, int i)
        {
            Bounds box = new Bounds();
            box.center = V3(a, i);
            box.extents = V3(a, i + 3);
            return box;
        }

        private static void Put(float[] r, int o, Vector2 v)
        {
            r[o] = v.x;
            r[o + 1] = v.y;
        }

        private static void Put(float[] r, int o, Vector3 v)
        {
            r[o] = v.x;
            r[o + 1] = v.y;
            r[o + 2] = v.z;
        }

        private static void Put(float[] r, int o, Vector4 v)
        {
            r[o] = v.x;
            r[o + 1] = v.y;
            r[o + 2] = v.z;
            r[o + 3] = v.w;
        }

        private static void Put(float[] r, int o, Quaternion q)
        {
            Put(r, o, new Vector4(q.x, q.y, q.z, q.w));
        }

        private static void Put(float[] r, int o, Color c)
        {
            Put(r, o, new Vector4(c.r, c.g, c.b, c.a));
        }

        private static void Put(float[] r, int o, Color32 c)
        {
            Put(r, o, new Vector4(c.r, c.g, c.b, c.a));
        }

        private static void Put(float[] r, int o, Rect rect)
        {
            Put(r, o, new Vector4(rect.x, rect.y, rect.width, rect.height));
        }

        private static void Put(float[] r, int o, Bounds box)
        {
            Put(r, o, box.center);
            Put(r, o + 3, box.extents);
        }

        // Evaluates the member on the record at a[i..] and writes its results to r[o..].
        private delegate void Evaluate(float[] a, int i, float[] r, int o);

        private struct Member
        {
            public string name;
            public int inputs;
            public int outputs;
            public Evaluate evaluate;

            public Member(string name, int inputs, int outputs, Evaluate evaluate)
            {
                this.name = name;
                this.inputs = inputs;
                this.outputs = outputs;
                this.evaluate = evaluate;
            }
        }

        private static readonly float[] s_Special = {
            0f, -0f, float.NaN, FromBits(-4194304), float.PositiveInfinity, float.NegativeInfinity, float.Epsilon,
            -float.Epsilon, FromBits(0x007FFFFF), 1e-39f, 1e-5f, -1e-5f, FromBits(Bits(1e-5f) + 1),
            FromBits(Bits(1e-5f) - 1), 9.99999944E-11f, 1e-10f, 3e-6f, 1f, -1f, 0.5f, -0.5f, 2f, 2.5f, -2.5f, 180f,
            360f, -360f, 0.999999f, 0.999998987f, 255f, 1e-6f, float.MaxValue, -float.MaxValue, 16777216f
        };

        // A deterministic generator of its own, so each member's inputs depend on its name only.
        private sealed class Inputs
        {
            private uint m_State;

            public Inputs(string name)
            {
                m_State = 2166136261u;
                foreach (char c in name)
                    m_State = (m_State ^ c) * 16777619u;
                if (m_State == 0)
                    m_State = 1;
            }

            private uint Next()
            {
                m_State ^= m_State << 13;
                m_State ^= m_State >> 17;
                m_State ^= m_State << 5;
                return m_State;
            }

            private float Unit()
            {
                return (Next() >> 8) * (1f / 16777216f);
            }

            public float Value()
            {
                uint pick = Next() % 100;
                if (pick < 18)
                    return s_Special[Next() % (uint)s_Special.Length];
                if (pick < 48)
                    return Unit() * 4f - 2f;
                if (pick < 66)
                    return Unit() * 800f - 400f;
                if (pick < 84)
                {
                    float magnitude = (float)Math.Pow(10.0, -12.0 + 9.0 * Unit());
                    return (Next() & 1) == 0 ? magnitude : -magnitude;
                }
                return FromBits((int)Next());
            }
        }

        private static bool SameBits(float expected, float actual)
        {
            return Bits(expected) == Bits(actual) || (float.IsNaN(expected) && float.IsNaN(actual));
        }

        private static string Show(float[] values, int at, int count)
        {
            string[] parts = new string[count];
            for (int k = 0; k < count; k++)
                parts[k] = values[at + k].ToString("R") + " (" + Bits(values[at + k]).ToString("X8") + ")";
            return string.Join(", ", parts);
        }

        private static void Sweep(Member member)
        {
            Inputs inputs = new Inputs(member.name);
            float[] a = new float[kRecords * member.inputs];
            for (int k = 0; k < a.Length; k++)
                a[k] = inputs.Value();
            float[] expected = new float[kRecords * member.outputs];
            NativeHooks.MathReference(member.name, member.inputs, member.outputs, a, expected, kRecords);
            float[] actual = new float[kRecords * member.outputs];
            for (int k = 0; k < kRecords; k++)
                member.evaluate(a, k * member.inputs, actual, k * member.outputs);
            for (int k = 0; k < expected.Length; k++)
            {
                if (SameBits(expected[k], actual[k]))
                    continue;
                int record = k / member.outputs;
                throw new AssertionException(member.name + " of " + Show(a, record * member.inputs, member.inputs) +
                                             ": expected " + Show(expected, record * member.outputs, member.outputs) +
                                             " but was " + Show(actual, record * member.outputs, member.outputs));
            }
        }

        private static void SweepAll(Member[] members)
        {
            List<string> failures = new List<string>();
            foreach (Member member in members)
            {
                try
                {
                    Sweep(member);
                }
                catch (AssertionException e)
                {
                    failures.Add(e.Message);
                }
            }
            if (failures.Count > 0)
                throw new AssertionException(string.Join(" | ", failures.ToArray()));
        }

        [Test]
        public static void MathfMatchesTheReference()
        {
            SweepAll(new Member[] {
                new Member("Mathf.Sin", 1, 1, (a, i, r, o) => r[o] = Mathf.Sin(a[i])),
                new Member("Mathf.Cos", 1, 1, (a, i, r, o) => r[o] = Mathf.Cos(a[i])),
                new Member("Mathf.Tan", 1, 1, (a, i, r, o) => r[o] = Mathf.Tan(a[i])),
                new Member("Mathf.Asin", 1, 1, (a, i, r, o) => r[o] = Mathf.Asin(a[i])),
                new Member("Mathf.Acos", 1, 1, (a, i, r, o) => r[o] = Mathf.Acos(a[i])),
                new Member("Mathf.Atan", 1, 1, (a, i, r, o) => r[o] = Mathf.Atan(a[i])),
                new Member("Mathf.Atan2", 2, 1, (a, i, r, o) => r[o] = Mathf.Atan2(a[i], a[i + 1])),
                new Member("Mathf.Sqrt", 1, 1, (a, i, r, o) => r[o] = Mathf.Sqrt(a[i])),
                new Member("Mathf.Abs", 1, 1, (a, i, r, o) => r[o] = Mathf.Abs(a[i])),
                new Member("Mathf.Min", 2, 1, (a, i, r, o) => r[o] = Mathf.Min(a[i], a[i + 1])),
                new Member("Mathf.Max", 2, 1, (a, i, r, o) => r[o] = Mathf.Max(a[i], a[i + 1])),
                new Member("Mathf.Pow", 2, 1, (a, i, r, o) => r[o] = Mathf.Pow(a[i], a[i + 1])),
                new Member("Mathf.Exp", 1, 1, (a, i, r, o) => r[o] = Mathf.Exp(a[i])),
                new Member("Mathf.Log", 1, 1, (a, i, r, o) => r[o] = Mathf.Log(a[i])),
                new Member("Mathf.LogBase", 2, 1, (a, i, r, o) => r[o] = Mathf.Log(a[i], a[i + 1])),
                new Member("Mathf.Log10", 1, 1, (a, i, r, o) => r[o] = Mathf.Log10(a[i])),
                new Member("Mathf.Ceil", 1, 1, (a, i, r, o) => r[o] = Mathf.Ceil(a[i])),
                new Member("Mathf.Floor", 1, 1, (a, i, r, o) => r[o] = Mathf.Floor(a[i])),
                new Member("Mathf.Round", 1, 1, (a, i, r, o) => r[o] = Mathf.Round(a[i])),
                new Member("Mathf.Sign", 1, 1, (a, i, r, o) => r[o] = Mathf.Sign(a[i])),
                new Member("Mathf.Clamp", 3, 1, (a, i, r, o) => r[o] = Mathf.Clamp(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.Clamp01", 1, 1, (a, i, r, o) => r[o] = Mathf.Clamp01(a[i])),
                new Member("Mathf.Lerp", 3, 1, (a, i, r, o) => r[o] = Mathf.Lerp(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.LerpAngle", 3, 1, (a, i, r, o) => r[o] = Mathf.LerpAngle(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.MoveTowards", 3, 1,
                           (a, i, r, o) => r[o] = Mathf.MoveTowards(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.MoveTowardsAngle", 3, 1,
                           (a, i, r, o) => r[o] = Mathf.MoveTowardsAngle(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.SmoothStep", 3, 1,
                           (a, i, r, o) => r[o] = Mathf.SmoothStep(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.Gamma", 3, 1, (a, i, r, o) => r[o] = Mathf.Gamma(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.Approximately", 2, 1, (a, i, r, o) => r[o] = B(Mathf.Approximately(a[i], a[i + 1]))),
                new Member("Mathf.SmoothDamp", 6, 2,
                           (a, i, r, o) =>
                           {
                               float velocity = a[i + 2];
                               r[o] = Mathf.SmoothDamp(a[i], a[i + 1], ref velocity, a[i + 3], a[i + 4], a[i + 5]);
                               r[o + 1] = velocity;
                           }),
                new Member("Mathf.SmoothDampAngle", 6, 2,
                           (a, i, r, o) =>
                           {
                               float velocity = a[i + 2];
                               r[o] = Mathf.SmoothDampAngle(a[i], a[i + 1], ref velocity, a[i + 3], a[i + 4],
                                                            a[i + 5]);
                               r[o + 1] = velocity;
                           }),
                new Member("Mathf.Repeat", 2, 1, (a, i, r, o) => r[o] = Mathf.Repeat(a[i], a[i + 1])),
                new Member("Mathf.PingPong", 2, 1, (a, i, r, o) => r[o] = Mathf.PingPong(a[i], a[i + 1])),
                new Member("Mathf.InverseLerp", 3, 1,
                           (a, i, r, o) => r[o] = Mathf.InverseLerp(a[i], a[i + 1], a[i + 2])),
                new Member("Mathf.DeltaAngle", 2, 1, (a, i, r, o) => r[o] = Mathf.DeltaAngle(a[i], a[i + 1])),
            });
        }

        [Test]
        public static void VectorsMatchTheReference()
        {
            SweepAll(new Member[] {
                new Member("Vector3.Add", 6, 3, (a, i, r, o) => Put(r, o, V3(a, i) + V3(a, i + 3))),
                new Member("Vector3.Subtract", 6, 3, (a, i, r, o) => Put(r, o, V3(a, i) - V3(a, i + 3))),
                new Member("Vector3.Negate", 3, 3, (a, i, r, o) => Put(r, o, -V3(a, i))),
                new Member("Vector3.MultiplyByFloat", 4, 3, (a, i, r, o) => Put(r, o, V3(a, i) * a[i + 3])),
                new Member("Vector3.FloatTimes", 4, 3, (a, i, r, o) => Put(r, o, a[i] * V3(a, i + 1))),
                new Member("Vector3.Divide", 4, 3, (a, i, r, o) => Put(r, o, V3(a, i) / a[i + 3])),
                new Member("Vector3.Equal", 6, 1, (a, i, r, o) => r[o] = B(V3(a, i) == V3(a, i + 3))),
                new Member("Vector3.NotEqual", 6, 1, (a, i, r, o) => r[o] = B(V3(a, i) != V3(a, i + 3))),
                new Member("Vector3.Dot", 6, 1, (a, i, r, o) => r[o] = Vector3.Dot(V3(a, i), V3(a, i + 3))),
                new Member("Vector3.Cross", 6, 3, (a, i, r, o) => Put(r, o, Vector3.Cross(V3(a, i), V3(a, i + 3)))),
                new Member("Vector3.Scale", 6, 3,
                           (a, i, r, o) =>
                           {
                               Vector3 v = V3(a, i);
                               v.Scale(V3(a, i + 3));
                               Put(r, o, v);
                           }),
                new Member("Vector3.SqrMagnitude", 3, 1, (a, i, r, o) => r[o] = V3(a, i).sqrMagnitude),
                new Member("Vector3.Magnitude", 3, 1, (a, i, r, o) => r[o] = Vector3.Magnitude(V3(a, i))),
                new Member("Vector3.Distance", 6, 1, (a, i, r, o) => r[o] = Vector3.Distance(V3(a, i), V3(a, i + 3))),
                new Member("Vector3.Min", 6, 3, (a, i, r, o) => Put(r, o, Vector3.Min(V3(a, i), V3(a, i + 3)))),
                new Member("Vector3.Max", 6, 3, (a, i, r, o) => Put(r, o, Vector3.Max(V3(a, i), V3(a, i + 3)))),
                new Member("Vector3.Normalize", 3, 3,
                           (a, i, r, o) =>
                           {
                               Vector3 v = V3(a, i);
                               v.Normalize();
                               Put(r, o, v);
                           }),
                new Member("Vector3.Angle", 6, 1, (a, i, r, o) => r[o] = Vector3.Angle(V3(a, i), V3(a, i + 3))),
                new Member("Vector3.AngleRad", 6, 1, (a, i, r, o) => r[o] = Vector3.AngleRad(V3(a, i), V3(a, i + 3))),
                new Member("Vector3.ClampMagnitude", 4, 3,
                           (a, i, r, o) => Put(r, o, Vector3.ClampMagnitude(V3(a, i), a[i + 3]))),
                new Member("Vector3.Project", 6, 3,
                           (a, i, r, o) => Put(r, o, Vector3.Project(V3(a, i), V3(a, i + 3)))),
                new Member("Vector3.Exclude", 6, 3,
                           (a, i, r, o) => Put(r, o, Vector3.Exclude(V3(a, i), V3(a, i + 3)))),
                new Member("Vector3.Reflect", 6, 3,
                           (a, i, r, o) => Put(r, o, Vector3.Reflect(V3(a, i), V3(a, i + 3)))),
                new Member("Vector3.Lerp", 7, 3,
                           (a, i, r, o) => Put(r, o, Vector3.Lerp(V3(a, i), V3(a, i + 3), a[i + 6]))),
                new Member("Vector3.MoveTowards", 7, 3,
                           (a, i, r, o) => Put(r, o, Vector3.MoveTowards(V3(a, i), V3(a, i + 3), a[i + 6]))),
                new Member("Vector3.SmoothDamp", 12, 6,
                           (a, i, r, o) =>
                           {
                               Vector3 velocity = V3(a, i + 6);
                               Put(r, o, Vector3.SmoothDamp(V3(a, i), V3(a, i + 3), ref velocity, a[i + 9],
                                                            a[i + 10], a[i + 11]));
                               Put(r, o + 3, velocity);
                           }),
                new Member("Vector3.GetHashCode", 3, 1, (a, i, r, o) => r[o] = FromBits(V3(a, i).GetHashCode())),
                new Member("Vector3.Equals", 6, 1, (a, i, r, o) => r[o] = B(V3(a, i).Equals(V3(a, i + 3)))),

                new Member("Vector2.Add", 4, 2, (a, i, r, o) => Put(r, o, V2(a, i) + V2(a, i + 2))),
                new Member("Vector2.Subtract", 4, 2, (a, i, r, o) => Put(r, o, V2(a, i) - V2(a, i + 2))),
                new Member("Vector2.MultiplyByFloat", 3, 2, (a, i, r, o) => Put(r, o, V2(a, i) * a[i + 2])),
                new Member("Vector2.Divide", 3, 2, (a, i, r, o) => Put(r, o, V2(a, i) / a[i + 2])),
                new Member("Vector2.Equal", 4, 1, (a, i, r, o) => r[o] = B(V2(a, i) == V2(a, i + 2))),
                new Member("Vector2.Dot", 4, 1, (a, i, r, o) => r[o] = Vector2.Dot(V2(a, i), V2(a, i + 2))),
                new Member("Vector2.Magnitude", 2, 1, (a, i, r, o) => r[o] = V2(a, i).magnitude),
                new Member("Vector2.Distance", 4, 1, (a, i, r, o) => r[o] = Vector2.Distance(V2(a, i), V2(a, i + 2))),
                new Member("Vector2.Normalize", 2, 2, (a, i, r, o) => Put(r, o, V2(a, i).normalized)),
                new Member("Vector2.Angle", 4, 1, (a, i, r, o) => r[o] = Vector2.Angle(V2(a, i), V2(a, i + 2))),
                new Member("Vector2.ClampMagnitude", 3, 2,
                           (a, i, r, o) => Put(r, o, Vector2.ClampMagnitude(V2(a, i), a[i + 2]))),
                new Member("Vector2.Lerp", 5, 2,
                           (a, i, r, o) => Put(r, o, Vector2.Lerp(V2(a, i), V2(a, i + 2), a[i + 4]))),
                new Member("Vector2.MoveTowards", 5, 2,
                           (a, i, r, o) => Put(r, o, Vector2.MoveTowards(V2(a, i), V2(a, i + 2), a[i + 4]))),
                new Member("Vector2.GetHashCode", 2, 1, (a, i, r, o) => r[o] = FromBits(V2(a, i).GetHashCode())),

                new Member("Vector4.Add", 8, 4, (a, i, r, o) => Put(r, o, V4(a, i) + V4(a, i + 4))),
                new Member("Vector4.Subtract", 8, 4, (a, i, r, o) => Put(r, o, V4(a, i) - V4(a, i + 4))),
                new Member("Vector4.MultiplyByFloat", 5, 4, (a, i, r, o) => Put(r, o, V4(a, i) * a[i + 4])),
                new Member("Vector4.Divide", 5, 4, (a, i, r, o) => Put(r, o, V4(a, i) / a[i + 4])),
                new Member("Vector4.Equal", 8, 1, (a, i, r, o) => r[o] = B(V4(a, i) == V4(a, i + 4))),
                new Member("Vector4.Dot", 8, 1, (a, i, r, o) => r[o] = Vector4.Dot(V4(a, i), V4(a, i + 4))),
                new Member("Vector4.Magnitude", 4, 1, (a, i, r, o) => r[o] = V4(a, i).magnitude),
                new Member("Vector4.Distance", 8, 1, (a, i, r, o) => r[o] = Vector4.Distance(V4(a, i), V4(a, i + 4))),
                new Member("Vector4.Normalize", 4, 4, (a, i, r, o) => Put(r, o, Vector4.Normalize(V4(a, i)))),
                new Member("Vector4.Project", 8, 4,
                           (a, i, r, o) => Put(r, o, Vector4.Project(V4(a, i), V4(a, i + 4)))),
                new Member("Vector4.Lerp", 9, 4,
                           (a, i, r, o) => Put(r, o, Vector4.Lerp(V4(a, i), V4(a, i + 4), a[i + 8]))),
                new Member("Vector4.MoveTowards", 9, 4,
                           (a, i, r, o) => Put(r, o, Vector4.MoveTowards(V4(a, i), V4(a, i + 4), a[i + 8]))),
                new Member("Vector4.GetHashCode", 4, 1, (a, i, r, o) => r[o] = FromBits(V4(a, i).GetHashCode())),
            });
        }

        [Test]
        public static void RotationsColoursAndRectanglesMatchTheReference()
        {
            SweepAll(new Member[] {
                new Member("Quaternion.Multiply", 8, 4, (a, i, r, o) => Put(r, o, Q(a, i) * Q(a, i + 4))),
                new Member("Quaternion.RotatePoint", 7, 3, (a, i, r, o) => Put(r, o, Q(a, i) * V3(a, i + 4))),
                new Member("Quaternion.Dot", 8, 1, (a, i, r, o) => r[o] = Quaternion.Dot(Q(a, i), Q(a, i + 4))),
                new Member("Quaternion.Angle", 8, 1, (a, i, r, o) => r[o] = Quaternion.Angle(Q(a, i), Q(a, i + 4))),
                new Member("Quaternion.Equal", 8, 1, (a, i, r, o) => r[o] = B(Q(a, i) == Q(a, i + 4))),
                new Member("Quaternion.NotEqual", 8, 1, (a, i, r, o) => r[o] = B(Q(a, i) != Q(a, i + 4))),
                new Member("Quaternion.RotateTowards", 9, 4,
                           (a, i, r, o) => Put(r, o, Quaternion.RotateTowards(Q(a, i), Q(a, i + 4), a[i + 8]))),
                new Member("Quaternion.GetHashCode", 4, 1, (a, i, r, o) => r[o] = FromBits(Q(a, i).GetHashCode())),

                new Member("Color.Multiply", 8, 4, (a, i, r, o) => Put(r, o, C(a, i) * C(a, i + 4))),
                new Member("Color.Lerp", 9, 4, (a, i, r, o) => Put(r, o, Color.Lerp(C(a, i), C(a, i + 4), a[i + 8]))),
                new Member("Color.Equal", 8, 1, (a, i, r, o) => r[o] = B(C(a, i) == C(a, i + 4))),
                new Member("Color.Grayscale", 4, 1, (a, i, r, o) => r[o] = C(a, i).grayscale),
                new Member("Color.GetHashCode", 4, 1, (a, i, r, o) => r[o] = FromBits(C(a, i).GetHashCode())),
                new Member("Color.ToColor32", 4, 4, (a, i, r, o) => Put(r, o, (Color32)C(a, i))),
                new Member("Color32.ToColor", 4, 4, (a, i, r, o) => Put(r, o, (Color)C32(a, i))),
                new Member("Color32.Lerp", 9, 4,
                           (a, i, r, o) => Put(r, o, Color32.Lerp(C32(a, i), C32(a, i + 4), a[i + 8]))),

                new Member("Rect.MinMaxRect", 4, 4,
                           (a, i, r, o) => Put(r, o, Rect.MinMaxRect(a[i], a[i + 1], a[i + 2], a[i + 3]))),
                new Member("Rect.SetXMin", 5, 4,
                           (a, i, r, o) =>
                           {
                               Rect rect = R(a, i);
                               rect.xMin = a[i + 4];
                               Put(r, o, rect);
                           }),
                new Member("Rect.SetYMax", 5, 4,
                           (a, i, r, o) =>
                           {
                               Rect rect = R(a, i);
                               rect.yMax = a[i + 4];
                               Put(r, o, rect);
                           }),
                new Member("Rect.Contains", 6, 1, (a, i, r, o) => r[o] = B(R(a, i).Contains(V2(a, i + 4)))),
                new Member("Rect.Equal", 8, 1, (a, i, r, o) => r[o] = B(R(a, i) == R(a, i + 4))),
                new Member("Rect.GetHashCode", 4, 1, (a, i, r, o) => r[o] = FromBits(R(a, i).GetHashCode())),
            });
        }

        [Test]
        public static void MatricesBoxesRaysAndPlanesMatchTheReference()
        {
            SweepAll(new Member[] {
                new Member("Matrix4x4.Multiply", 32, 16,
                           (a, i, r, o) =>
                           {
                               Matrix4x4 m = M(a, i) * M(a, i + 16);
                               for (int k = 0; k < 16; k++)
                                   r[o + k] = m[k];
                           }),
                new Member("Matrix4x4.MultiplyVector4", 20, 4, (a, i, r, o) => Put(r, o, M(a, i) * V4(a, i + 16))),
                new Member("Matrix4x4.MultiplyPoint", 19, 3,
                           (a, i, r, o) => Put(r, o, M(a, i).MultiplyPoint(V3(a, i + 16)))),
                new Member("Matrix4x4.MultiplyVector", 19, 3,
                           (a, i, r, o) => Put(r, o, M(a, i).MultiplyVector(V3(a, i + 16)))),
                new Member("Matrix4x4.Equal", 32, 1, (a, i, r, o) => r[o] = B(M(a, i) == M(a, i + 16))),
                new Member("Matrix4x4.GetHashCode", 16, 1, (a, i, r, o) => r[o] = FromBits(M(a, i).GetHashCode())),

                new Member("Bounds.Construct", 6, 6, (a, i, r, o) => Put(r, o, new Bounds(V3(a, i), V3(a, i + 3)))),
                new Member("Bounds.SetMin", 9, 6,
                           (a, i, r, o) =>
                           {
                               Bounds box = Box(a, i);
                               box.min = V3(a, i + 6);
                               Put(r, o, box);
                           }),
                new Member("Bounds.EncapsulatePoint", 9, 6,
                           (a, i, r, o) =>
                           {
                               Bounds box = Box(a, i);
                               box.Encapsulate(V3(a, i + 6));
                               Put(r, o, box);
                           }),
                new Member("Bounds.EncapsulateBounds", 12, 6,
                           (a, i, r, o) =>
                           {
                               Bounds box = Box(a, i);
                               box.Encapsulate(Box(a, i + 6));
                               Put(r, o, box);
                           }),
                new Member("Bounds.Expand", 7, 6,
                           (a, i, r, o) =>
                           {
                               Bounds box = Box(a, i);
                               box.Expand(a[i + 6]);
                               Put(r, o, box);
                           }),
                new Member("Bounds.Intersects", 12, 1, (a, i, r, o) => r[o] = B(Box(a, i).Intersects(Box(a, i + 6)))),
                new Member("Bounds.GetHashCode", 6, 1, (a, i, r, o) => r[o] = FromBits(Box(a, i).GetHashCode())),

                new Member("Ray.GetPoint", 7, 3,
                           (a, i, r, o) => Put(r, o, new Ray(V3(a, i), V3(a, i + 3)).GetPoint(a[i + 6]))),
                new Member("Plane.FromNormalAndPoint", 6, 4,
                           (a, i, r, o) =>
                           {
                               Plane plane = new Plane(V3(a, i), V3(a, i + 3));
                               Put(r, o, plane.normal);
                               r[o + 3] = plane.distance;
                           }),
                new Member("Plane.FromThreePoints", 9, 4,
                           (a, i, r, o) =>
                           {
                               Plane plane = new Plane(V3(a, i), V3(a, i + 3), V3(a, i + 6));
                               Put(r, o, plane.normal);
                               r[o + 3] = plane.distance;
                           }),
                new Member("Plane.GetDistanceToPoint", 7, 1,
                           (a, i, r, o) =>
                           {
                               Plane plane = new Plane();
                               plane.normal = V3(a, i);
                               plane.distance = a[i + 3];
                               r[o] = plane.GetDistanceToPoint(V3(a, i + 4));
                           }),
                new Member("Plane.SameSide", 10, 1,
                           (a, i, r, o) =>
                           {
                               Plane plane = new Plane();
                               plane.normal = V3(a, i);
                               plane.distance = a[i + 3];
                               r[o] = B(plane.SameSide(V3(a, i + 4), V3(a, i + 7)));
                           }),
                new Member("Plane.Raycast", 10, 2,
                           (a, i, r, o) =>
                           {
                               Plane plane = new Plane();
                               plane.normal = V3(a, i);
                               plane.distance = a[i + 3];
                               float enter;
                               r[o] = B(plane.Raycast(new Ray(V3(a, i + 4), V3(a, i + 7)), out enter));
                               r[o + 1] = enter;
                           }),
            });
        }

        // Plain float code rounds after every step in the JIT's default float mode and only at stores in the
        // double mode; the members above must not care, and this shows which mode the run is in.
        [Test]
        public static void TheRunsFloatModeIsTheOneTheHostAskedFor()
        {
            Inputs inputs = new Inputs("float mode");
            int differing = 0;
            for (int k = 0; k < 1000; k++)
            {
                float a = inputs.Value() * 0.001f + 1f;
                float b = a * 1.37f;
                float t = 0.3f + k * 0.0001f;
                float plain = a + (b - a) * t;
                float once = (float)((double)a + ((double)b - (double)a) * (double)t);
                differing += Bits(plain) != Bits(once) ? 1 : 0;
            }
            bool doubleMode = System.IO.File.ReadAllText("/proc/self/cmdline").Contains("--optimize=-float32");
            if (doubleMode)
                Assert.AreEqual(0, differing, "plain float code in the double mode");
            else
                Assert.IsTrue(differing > 0, "plain float code in the default mode rounds every step");
        }
    }
}

using System;
using System.Collections.Generic;
using FenraEngine;

namespace FenraEngineTests
{
    // The math value types at the values that decide their branches, roundings and errors. The sweeps
    // (MathSweepTests) cover the formulas in bulk; these pin the results a script can rely on.
    public static class MathTests
    {
        private static int Bits(float value)
        {
            return BitConverter.ToInt32(BitConverter.GetBytes(value), 0);
        }

        private static void Exactly(float expected, float actual, string what)
        {
            Assert.IsTrue(Bits(expected) == Bits(actual), what + ": expected " + expected.ToString("R") + " but was " +
                                                                actual.ToString("R"));
        }

        private static void Exactly(Vector3 expected, Vector3 actual, string what)
        {
            Exactly(expected.x, actual.x, what + " x");
            Exactly(expected.y, actual.y, what + " y");
            Exactly(expected.z, actual.z, what + " z");
        }

        private static void Near(float expected, float actual, float tolerance, string what)
        {
            Assert.IsTrue(Math.Abs(expected - actual) <= tolerance, what + ": expected " + expected + " but was " + actual);
        }

        private static void Near(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Near(expected.x, actual.x, tolerance, what + " x");
            Near(expected.y, actual.y, tolerance, what + " y");
            Near(expected.z, actual.z, tolerance, what + " z");
        }

        [Test]
        public static void MathfRoundsClampsAndWraps()
        {
            object[][] cases = {
                new object[] {"Round(2.5)", Mathf.Round(2.5f), 2f},
                new object[] {"Round(3.5)", Mathf.Round(3.5f), 4f},
                new object[] {"Round(-2.5)", Mathf.Round(-2.5f), -2f},
                new object[] {"Sign(-0)", Mathf.Sign(-0f), 1f},
                new object[] {"Sign(NaN)", Mathf.Sign(float.NaN), -1f},
                new object[] {"Clamp01(1.5)", Mathf.Clamp01(1.5f), 1f},
                new object[] {"Lerp(0, 10, 2)", Mathf.Lerp(0f, 10f, 2f), 10f},
                new object[] {"LerpAngle(350, 10, 0.5)", Mathf.LerpAngle(350f, 10f, 0.5f), 360f},
                new object[] {"DeltaAngle(10, 350)", Mathf.DeltaAngle(10f, 350f), -20f},
                new object[] {"DeltaAngle(0, 180)", Mathf.DeltaAngle(0f, 180f), 180f},
                new object[] {"Repeat(-1, 360)", Mathf.Repeat(-1f, 360f), 359f},
                new object[] {"PingPong(3, 2)", Mathf.PingPong(3f, 2f), 1f},
                new object[] {"InverseLerp(10, 0, 2.5)", Mathf.InverseLerp(10f, 0f, 2.5f), 0.75f},
                new object[] {"InverseLerp(5, 5, 5)", Mathf.InverseLerp(5f, 5f, 5f), 0f},
                new object[] {"Min()", Mathf.Min(new float[0]), 0f},
                new object[] {"Max()", Mathf.Max(new float[0]), 0f},
                new object[] {"Min(3, 1, 2)", Mathf.Min(3f, 1f, 2f), 1f},
                new object[] {"Deg2Rad", Mathf.Deg2Rad, BitConverter.ToSingle(BitConverter.GetBytes(0x3C8EFA35), 0)},
                new object[] {"Rad2Deg", Mathf.Rad2Deg, BitConverter.ToSingle(BitConverter.GetBytes(0x42652EE1), 0)},
            };
            foreach (object[] c in cases)
                Exactly((float)c[2], (float)c[1], (string)c[0]);

            Assert.AreEqual(0, Mathf.RoundToInt(0.5f), "RoundToInt(0.5)");
            Assert.AreEqual(2, Mathf.RoundToInt(1.5f), "RoundToInt(1.5)");
            Assert.AreEqual(-3, Mathf.FloorToInt(-2.5f), "FloorToInt(-2.5)");
            Assert.AreEqual(-2, Mathf.CeilToInt(-2.5f), "CeilToInt(-2.5)");
            Assert.AreEqual(0, Mathf.Max(new int[0]), "Max of no ints");
            Assert.Throws<OverflowException>(() => Mathf.Abs(int.MinValue), "Abs of the smallest int");
            Assert.Throws<NullReferenceException>(() => Mathf.Min((float[])null), "Min of a null array");
        }

        [Test]
        public static void MathfApproximatelyAndSmoothDampStopAtTheirLimits()
        {
            Assert.IsTrue(Mathf.Approximately(1f, 1.0000001f), "one step apart near 1");
            Assert.IsTrue(Mathf.Approximately(0f, 1e-44f), "within 8 epsilons of 0");
            Assert.IsFalse(Mathf.Approximately(0f, 1e-40f), "far beyond 8 epsilons of 0");

            float velocity = 0f;
            float value = 0f;
            for (int frame = 0; frame < 200; frame++)
            {
                value = Mathf.SmoothDamp(value, 10f, ref velocity, 0.3f, float.PositiveInfinity, 0.02f);
                Assert.IsTrue(value <= 10f, "never past the target, frame " + frame);
            }
            Assert.IsTrue(value > 9.99f, "close after 4 seconds: " + value);

            // A step that would carry past the target stops on it, without velocity.
            float fast = 20f;
            Exactly(10f, Mathf.SmoothDamp(9.9f, 10f, ref fast, 0.3f, float.PositiveInfinity, 0.1f), "stops on it");
            Exactly(0f, fast, "no velocity left");
            Exactly(-0.5218765f, Mathf.Sin(float.MaxValue), "the sine of the largest float is a sine");
        }

        [Test]
        public static void PowersOfTwoAndNoiseComeFromTheEngine()
        {
            int[][] cases = {
                // value, next, closest
                new[] {0, 0, 0}, new[] {1, 1, 1}, new[] {3, 4, 4}, new[] {5, 8, 4}, new[] {6, 8, 8},
                new[] {-3, 0, 0}, new[] {(1 << 30) + 1, int.MinValue, 1 << 30},
            };
            foreach (int[] c in cases)
            {
                Assert.AreEqual(c[1], Mathf.NextPowerOfTwo(c[0]), "NextPowerOfTwo(" + c[0] + ")");
                Assert.AreEqual(c[2], Mathf.ClosestPowerOfTwo(c[0]), "ClosestPowerOfTwo(" + c[0] + ")");
            }
            Assert.IsTrue(Mathf.IsPowerOfTwo(0), "0 counts as a power of two");
            Assert.IsTrue(Mathf.IsPowerOfTwo(64), "64");
            Assert.IsFalse(Mathf.IsPowerOfTwo(65), "65");

            Exactly(0.465273082f, Mathf.PerlinNoise(3f, 7f), "noise at a lattice point");
            Assert.AreEqual(Mathf.PerlinNoise(1.3f, 2.7f), Mathf.PerlinNoise(-1.3f, -2.7f), "mirrored about both axes");
            Assert.IsFalse(Mathf.PerlinNoise(1.3f, 2.7f) == Mathf.PerlinNoise(1.4f, 2.7f), "varies between points");
        }

        [Test]
        public static void Vector3ComparesNormalisesAndRaises()
        {
            Exactly(Vector3.zero, Vector3.Normalize(new Vector3(1e-6f, 0, 0)), "too short to normalise");
            Exactly(new Vector3(1, 0, 0), Vector3.Normalize(new Vector3(2e-5f, 0, 0)), "just long enough");
            Assert.IsTrue(new Vector3(0, 0, 0) == new Vector3(3e-6f, 0, 0), "squared length 9e-12 is equal");
            Assert.IsFalse(new Vector3(0, 0, 0) == new Vector3(1e-5f, 0, 0), "squared length at the tolerance");

            Vector3 nan = new Vector3(float.NaN, 0, 0);
            Vector3 nanCopy = nan;
            Assert.IsFalse(nan == nanCopy, "NaN ==");
            Assert.IsFalse(nan != nanCopy, "NaN !=");
            Assert.IsTrue(nan.Equals((object)nan), "NaN Equals a boxed copy of itself");
            Assert.IsFalse(new Vector3(1, 2, 0).Equals(new Vector2(1, 2)), "a Vector2 is no Vector3");
            Assert.IsFalse(Vector3.zero.Equals(null), "null");

            Vector3 v = new Vector3(3, 4, 0);
            Exactly(v, Vector3.ClampMagnitude(v, 5), "25 is not above 25");
            Exactly(90f, Vector3.Angle(new Vector3(1, 0, 0), Vector3.zero), "angle to nothing");
            Exactly(Vector3.zero, Vector3.Project(v, Vector3.zero), "projection onto nothing");
            Exactly(new Vector3(1, 2, 3), Vector3.Lerp(new Vector3(1, 2, 3), new Vector3(4, 5, 6), -1f), "t -1");
            Exactly(new Vector3(4, 5, 6), Vector3.Lerp(new Vector3(1, 2, 3), new Vector3(4, 5, 6), 2f), "t 2");
            Exactly(v, Vector3.MoveTowards(v, v, 0f), "already there");
            Assert.AreEqual(797966336, new Vector3(1, 2, 3).GetHashCode(), "hash of (1, 2, 3)");

            Vector3 velocityA = new Vector3(1, 0, 0);
            Vector3 velocityB = velocityA;
            Vector3 a = Vector3.SmoothDamp(Vector3.zero, new Vector3(5, 0, 0), ref velocityA, 0f, 100f, 0.02f);
            Vector3 b = Vector3.SmoothDamp(Vector3.zero, new Vector3(5, 0, 0), ref velocityB, 0.0001f, 100f, 0.02f);
            Exactly(b, a, "smoothTime 0 as 0.0001");
            Exactly(velocityB, velocityA, "its velocity");

            Vector3 target = new Vector3(1, 2, 3);
            Vector3 still = Vector3.zero;
            Exactly(target, Vector3.SmoothDamp(target, target, ref still, 0.3f, 10f, 0.02f), "reached");
            Exactly(Vector3.zero, still, "no velocity");

            Vector3 indexed = new Vector3(1, 2, 3);
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = indexed[3]; }, "get [3]");
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = indexed[-1]; }, "get [-1]");
            Assert.Throws<IndexOutOfRangeException>(() => indexed[3] = 9f, "set [3]");
            Exactly(new Vector3(1, 2, 3), indexed, "nothing changed");
            indexed[1] = 7f;
            Exactly(7f, indexed.y, "set [1]");
        }

        // Values Equals calls equal must hash alike, or a dictionary keyed by cell positions loses them.
        [Test]
        public static void EqualValuesHashAlike()
        {
            Dictionary<Vector3, string> cells = new Dictionary<Vector3, string>();
            cells[new Vector3(-0f, 0, 0)] = "origin";
            string found;
            Assert.IsTrue(cells.TryGetValue(new Vector3(0, 0, 0), out found), "(0, 0, 0) finds the (-0, 0, 0) key");
            Assert.AreEqual("origin", found, "its value");

            Assert.AreEqual(new Vector3(0, -0f, 0).GetHashCode(), Vector3.zero.GetHashCode(), "Vector3 zeros");
            Assert.AreEqual(new Vector2(float.NaN, 0).GetHashCode(), new Vector2(-float.NaN, 0).GetHashCode(),
                            "Vector2 NaNs");
            Assert.AreEqual(new Vector4(-0f, 0, 0, 0).GetHashCode(), Vector4.zero.GetHashCode(), "Vector4 zeros");
            Assert.AreEqual(new Quaternion(0, 0, -0f, 1).GetHashCode(), Quaternion.identity.GetHashCode(),
                            "Quaternion zeros");
            Assert.AreEqual(new Color(-0f, 0, 0, 1).GetHashCode(), Color.black.GetHashCode(), "Color zeros");
            Assert.AreEqual(new Rect(-0f, 0, 1, 1).GetHashCode(), new Rect(0, 0, 1, 1).GetHashCode(), "Rect zeros");
            Matrix4x4 negativeZero = Matrix4x4.identity;
            negativeZero.m12 = -0f;
            Assert.AreEqual(Matrix4x4.identity.GetHashCode(), negativeZero.GetHashCode(), "Matrix4x4 zeros");
            Bounds box = new Bounds(new Vector3(-0f, 0, 0), Vector3.one);
            Assert.AreEqual(new Bounds(Vector3.zero, Vector3.one).GetHashCode(), box.GetHashCode(), "Bounds zeros");
        }

        [Test]
        public static void Vector2MovesAndConverts()
        {
            Vector2 moved = Vector2.MoveTowards(Vector2.zero, new Vector2(3, 4), 1f);
            Exactly(0.6f, moved.x, "x");
            Exactly(0.8f, moved.y, "y");
            Assert.AreEqual(new Vector2(3, 4), Vector2.MoveTowards(Vector2.zero, new Vector2(3, 4), 5f), "reaches");
            Assert.IsTrue(new Vector2(0, 0) == new Vector2(3e-6f, 0), "within the tolerance");
            Assert.IsFalse(new Vector2(0, 0) == new Vector2(1e-5f, 0), "at the tolerance");
            Assert.AreEqual(Vector2.zero, new Vector2(1e-6f, 0).normalized, "too short");
            Exactly(90f, Vector2.Angle(new Vector2(1, 0), new Vector2(0, 1)), "right angle");
            Vector3 widened = new Vector2(1, 2);
            Exactly(new Vector3(1, 2, 0), widened, "to Vector3");
            Vector2 narrowed = new Vector3(1, 2, 3);
            Assert.AreEqual(new Vector2(1, 2), narrowed, "from Vector3");
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = narrowed[2]; }, "get [2]");
        }

        [Test]
        public static void QuaternionRotatesAndReadsBack()
        {
            Near(new Vector3(1, 0, 0), Quaternion.Euler(0, 90, 0) * new Vector3(0, 0, 1), 1e-6f, "y turn of z");
            Vector3 identityAngles = Quaternion.identity.eulerAngles;
            Exactly(-0f, identityAngles.x, "identity x is -0");
            Exactly(0f, identityAngles.y, "identity y");
            Near(359f, Quaternion.Euler(-1, 0, 0).eulerAngles.x, 1e-3f, "-1 degree reads back near 359");
            Near(-0.001f, Quaternion.Euler(-0.001f, 0, 0).eulerAngles.x, 1e-5f, "-0.001 degrees stays");

            Assert.AreEqual(Quaternion.identity, Quaternion.AngleAxis(90, Vector3.zero), "no axis");
            Quaternion inverse = Quaternion.Inverse(new Quaternion(0, 0, 0, 2));
            Exactly(-0f, inverse.x, "inverse x");
            Exactly(-0f, inverse.y, "inverse y");
            Exactly(-0f, inverse.z, "inverse z");
            Exactly(2f, inverse.w, "inverse w: the conjugate, not 0.5");

            float angle;
            Vector3 axis;
            Quaternion.identity.ToAngleAxis(out angle, out axis);
            Exactly(0f, angle, "identity angle");
            Exactly(new Vector3(1, 0, 0), axis, "identity axis");

            using (TestScene scene = new TestScene())
            {
                Assert.AreEqual(Quaternion.identity, Quaternion.LookRotation(Vector3.zero), "nothing to look along");
                Assert.AreEqual(1, scene.Count("Look rotation viewing vector is zero"), "logged once");
            }
            Quaternion up = Quaternion.LookRotation(new Vector3(0, 1, 0));
            Quaternion turned = Quaternion.FromToRotation(new Vector3(0, 0, 1), new Vector3(0, 1, 0));
            Assert.IsTrue(up.Equals(turned), "looking up with the default up: " + up + " against " + turned);

            Quaternion q = Quaternion.Euler(10, 20, 30);
            Quaternion minus = new Quaternion(-q.x, -q.y, -q.z, -q.w);
            Assert.IsFalse(q == minus, "q == -q");
            Exactly(0f, Quaternion.Angle(q, minus), "Angle(q, -q)");
            Quaternion to = Quaternion.Euler(0, 80, 0);
            Assert.IsTrue(Quaternion.Slerp(q, to, 2f).Equals(Quaternion.Slerp(q, to, 1f)), "Slerp t 2 as t 1");
            Assert.IsFalse(Quaternion.UnclampedSlerp(q, to, 2f) == Quaternion.Slerp(q, to, 1f), "unclamped goes on");
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = q[4]; }, "get [4]");
        }

        // Turning towards where one already is is no turn: the result is the target, not 0 / 0.
        [Test]
        public static void RotateTowardsItselfKeepsTheRotation()
        {
            Quaternion q = Quaternion.Euler(10, 20, 30);
            Quaternion still = Quaternion.RotateTowards(q, q, 0f);
            Assert.IsTrue(still.Equals(q), "zero step: " + still);
            Assert.IsTrue(Quaternion.RotateTowards(Quaternion.identity, Quaternion.identity, 10f)
                              .Equals(Quaternion.identity),
                          "a step from the identity to itself");
            Quaternion half = Quaternion.RotateTowards(Quaternion.identity, Quaternion.Euler(0, 90, 0), 45f);
            Near(45f, Quaternion.Angle(Quaternion.identity, half), 1e-3f, "a step of 45 degrees");
        }

        [Test]
        public static void BoxesRaysAndPlanes()
        {
            Bounds box = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
            Exactly(new Vector3(-1, -1, -1), box.min, "min");
            Assert.IsTrue(box.Contains(new Vector3(1, 1, 1)), "a corner belongs to the box");
            Assert.IsFalse(box.Contains(new Vector3(1.01f, 0, 0)), "outside");
            Exactly(4f, box.SqrDistance(new Vector3(3, 0, 0)), "squared distance");
            Exactly(0f, box.SqrDistance(new Vector3(0.5f, 0, 0)), "inside");
            Bounds grown = box;
            grown.Encapsulate(new Vector3(0.5f, 0.5f, 0.5f));
            Assert.IsTrue(grown == box, "a point inside changes nothing");
            grown.Expand(2f);
            Exactly(new Vector3(2, 2, 2), grown.extents, "Expand(2) grows each extent by 1");
            box.min = Vector3.zero;
            Exactly(new Vector3(0.5f, 0.5f, 0.5f), box.center, "centre after min");
            Exactly(new Vector3(0.5f, 0.5f, 0.5f), box.extents, "extents after min");

            Bounds cube = new Bounds(Vector3.zero, new Vector3(2, 2, 2));
            float distance;
            Assert.IsTrue(cube.IntersectRay(new Ray(Vector3.zero, new Vector3(1, 0, 0)), out distance), "from inside");
            Assert.IsTrue(distance < 0f, "enters behind the origin: " + distance);
            Assert.IsTrue(cube.IntersectRay(new Ray(new Vector3(-5, 0, 0), new Vector3(1, 0, 0)), out distance), "hit");
            Exactly(4f, distance, "enters at 4");
            Assert.IsFalse(cube.IntersectRay(new Ray(new Vector3(5, 0, 0), new Vector3(1, 0, 0))), "box behind");

            Ray ray = new Ray(new Vector3(1, 2, 3), new Vector3(0, 0, 5));
            Exactly(new Vector3(0, 0, 1), ray.direction, "normalised direction");
            Ray still = new Ray(new Vector3(1, 2, 3), Vector3.zero);
            Exactly(new Vector3(1, 2, 3), still.GetPoint(100f), "no direction stays at the origin");

            Plane plane = new Plane(new Vector3(0, 2, 0), new Vector3(0, 1, 0));
            Exactly(new Vector3(0, 1, 0), plane.normal, "unit normal");
            Exactly(-2f, plane.distance, "distance from the normal as given");
            float enter;
            Assert.IsFalse(plane.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(1, 0, 0)), out enter), "parallel");
            Exactly(0f, enter, "parallel enter");
            Assert.IsTrue(plane.Raycast(new Ray(new Vector3(0, 5, 0), new Vector3(0, -1, 0)), out enter), "down");
            Exactly(3f, enter, "hits 3 below");
            Assert.IsFalse(plane.SameSide(new Vector3(0, 2, 0), new Vector3(0, 5, 0)), "a point on the plane");

            Vector4 v = new Vector4(1, 2, 3, 4);
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = v[4]; }, "Vector4 [4]");
            Assert.AreEqual(Vector4.zero, Vector4.Normalize(new Vector4(0, 0, 0, 1e-6f)), "too short");
        }

        [Test]
        public static void ColoursConvertAndCompare()
        {
            Color doubled = Color.red * 2f;
            Assert.IsTrue(doubled.Equals(new Color(2, 0, 0, 2)), "alpha scales too: " + doubled);
            Color32 bytes = new Color(2, -1, 0.5f, 1);
            Assert.AreEqual(new Color32(255, 0, 127, 255), bytes, "clamped and truncated");
            Color32 nanChannel = new Color(float.NaN, 1, 1, 1);
            Assert.AreEqual((byte)0, nanChannel.r, "a NaN channel");
            Assert.AreEqual(new Color32(127, 127, 127, 127),
                            Color32.Lerp(new Color32(0, 0, 0, 0), new Color32(255, 255, 255, 255), 0.5f), "truncates");
            Color back = new Color32(127, 127, 127, 127);
            Exactly(0.498039216f, back.r, "127 / 255");
            Exactly(0.498039216f, ((Color)(Color32) new Color(0.5f, 0.5f, 0.5f)).r, "0.5 there and back");
            Color yellow = Color.yellow;
            Exactly(0.921568632f, yellow.g, "yellow green");
            Exactly(0.0156862754f, yellow.b, "yellow blue");
            Exactly(1f, Color.white.grayscale, "white grey");
            Near(0.841749f, yellow.grayscale, 1e-6f, "yellow grey");
            Exactly(1f, new Color(1, 0.5f, 0).a, "three channels");
            Color near = new Color(0.000005f, 0, 0, 0);
            Assert.IsTrue(Color.clear == near, "within the tolerance");
            Assert.IsFalse(Color.clear.Equals(near), "but not exactly");
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = yellow[4]; }, "Color [4]");
        }

        [Test]
        public static void RectanglesAreHalfOpenAndExact()
        {
            Rect r = new Rect(0, 0, 10, 10);
            Vector2[] inside = {new Vector2(0, 0), new Vector2(9.99f, 9.99f)};
            Vector2[] outside = {new Vector2(10, 5), new Vector2(5, 10), new Vector2(-0.01f, 5)};
            foreach (Vector2 p in inside)
                Assert.IsTrue(r.Contains(p), "contains " + p);
            foreach (Vector2 p in outside)
                Assert.IsFalse(r.Contains(p), "does not contain " + p);
            Assert.IsFalse(new Rect(0, 0, 0, 10).Contains(new Vector2(0, 5)), "zero width");
            Assert.IsFalse(new Rect(10, 0, -10, 10).Contains(new Vector2(5, 5)), "negative width");

            r.xMin = 2;
            Assert.IsTrue(r == new Rect(2, 0, 8, 10), "xMin keeps the right edge: " + r);
            r.xMax = 4;
            Assert.IsTrue(r == new Rect(2, 0, 2, 10), "xMax moves it: " + r);
            Assert.IsTrue(Rect.MinMaxRect(5, 5, 1, 1) == new Rect(5, 5, -4, -4), "MinMaxRect");
            Rect nan = new Rect(float.NaN, 0, 1, 1);
            Rect nanCopy = nan;
            Assert.IsFalse(nan == nanCopy, "NaN ==");
            Assert.IsTrue(nan != nanCopy, "NaN !=");
            Assert.IsTrue(nan.Equals((object)nan), "NaN Equals itself");
            Assert.IsFalse(new Rect(0, 0, 1, 1) == new Rect(0, 0, 1, 1.0000001f), "no tolerance");
        }

        [Test]
        public static void MatricesIndexInvertAndCompare()
        {
            Matrix4x4 m = new Matrix4x4();
            m[1] = 5f;
            Exactly(5f, m[1, 0], "[1, 0] is linear [1]");
            Exactly(5f, m.GetRow(1).x, "row 1 begins with it");
            Exactly(5f, m.m10, "m10");

            Assert.IsTrue(Matrix4x4.identity.isIdentity, "identity");
            Matrix4x4 off = Matrix4x4.identity;
            off.m03 = 0.00001f;
            Assert.IsFalse(off.isIdentity, "1e-5 off");
            off.m03 = 0.000009f;
            Assert.IsTrue(off.isIdentity, "9e-6 off");

            Matrix4x4 d;
            Assert.IsFalse(Matrix4x4.Invert(Matrix4x4.zero, out d), "zero is singular");
            Assert.IsTrue(d.Equals(Matrix4x4.zero), "and gives zero");
            Assert.IsTrue(Matrix4x4.zero.inverse.Equals(Matrix4x4.zero), "zero inverse");
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, Vector3.one);
            Exactly(new Vector3(2, 2, 3), trs.MultiplyPoint(new Vector3(1, 0, 0)), "point");
            Exactly(new Vector3(1, 0, 0), trs.MultiplyVector(new Vector3(1, 0, 0)), "vector");
            Exactly(new Vector3(2, 3, 4), Matrix4x4.Scale(new Vector3(2, 3, 4)).MultiplyPoint3x4(Vector3.one), "scale");
            Matrix4x4 back;
            Assert.IsTrue(Matrix4x4.Invert(trs, out back), "TRS inverts");
            Near(new Vector3(1, 0, 0), back.MultiplyPoint(new Vector3(2, 2, 3)), 1e-6f, "and back");
            Assert.IsTrue(trs.transpose.GetRow(3) == new Vector4(1, 2, 3, 1), "transposed translation");
            Vector3 projected = Matrix4x4.Perspective(90, 1, 1, 10).MultiplyPoint(new Vector3(0, 0, -1));
            Near(-1f, projected.z, 1e-5f, "near plane maps to -1");
            Near(-1f, Matrix4x4.Ortho(-1, 1, -1, 1, 0, 2).MultiplyPoint(Vector3.zero).z, 1e-6f, "ortho near");

            Matrix4x4 row = Matrix4x4.zero;
            Assert.Throws<IndexOutOfRangeException>(() => row.GetRow(4), "GetRow(4)");
            Assert.Throws<IndexOutOfRangeException>(() => row.SetRow(4, new Vector4(1, 2, 3, 4)), "SetRow(4)");
            Exactly(1f, row.m01, "SetRow(4) wrote m01");
            Exactly(2f, row.m02, "m02");
            Exactly(3f, row.m03, "m03");

            Matrix4x4 close = Matrix4x4.identity;
            close.m21 = 1e-6f;
            Assert.IsTrue(close == Matrix4x4.identity, "columns 1e-6 apart ==");
            Assert.IsFalse(close.Equals(Matrix4x4.identity), "but not Equals");
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = close[16]; }, "[16]");
        }
    }
}

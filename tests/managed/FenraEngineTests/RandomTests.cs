using System;
using FenraEngine;
using Random = FenraEngine.Random;

namespace FenraEngineTests
{
    // FenraEngine.Random against the engine's generator: the draws are checked against a reference generator that
    // the host runs from the formulas, and the state is read back through seed (after four draws the first state
    // word is the first draw).
    public sealed class RandomTests
    {
        // Seeds whose first draw has the low 23 bits all set, and all clear.
        private const int kSeedOfLargestUnitDraw = 7597963;
        private const int kSeedOfSmallestUnitDraw = 3351175;

        private static float[] Reference(int seed, string shape, int length)
        {
            float[] values = new float[length];
            DeviceHooks.RandomReference(seed, shape, values);
            return values;
        }

        [Test]
        public void SeedOneGivesTheKnownFirstValue()
        {
            Assert.AreEqual(3690984874u, DeviceHooks.RandDraw(1, 0), "the reference generator's first draw of seed 1");
            Random.seed = 1;
            float value = Random.value;
            Assert.AreEqual(Reference(1, "value", 1)[0], value, "value is the first unit draw");
            Assert.IsTrue(Math.Abs(value - 0.99968469f) < 1e-7f, "seed 1 starts at 0.99968469, was " + value);
        }

        [Test]
        public void SeedZeroDrawsTheKnownSequence()
        {
            uint[] expected = { 1900725526u, 1900725046u, 559298752u };
            for (int i = 0; i < expected.Length; i++)
                Assert.AreEqual(expected[i], DeviceHooks.RandDraw(0, i), "reference draw " + i);
            Random.seed = 0;
            for (int i = 0; i < 3; i++)
                Assert.IsTrue(Random.value >= 0.0f, "a draw");
            for (int i = 0; i < expected.Length; i++)
            {
                float ignored = Random.value;
                Assert.AreEqual(expected[i], (uint)Random.seed, "after " + (4 + i) + " draws seed shows draw " + i);
                Assert.IsTrue(ignored <= 1.0f, "a unit draw");
            }
        }

        [Test]
        public void SeedReadsBackUntilTheNextDraw()
        {
            Random.seed = 42;
            Assert.AreEqual(42, Random.seed, "seed reads back");
            Assert.AreEqual(42, Random.seed, "reading draws nothing");
            float ignored = Random.value;
            Assert.AreEqual(3107752595u, (uint)Random.seed, "after a draw seed is the former second word");
            Assert.IsTrue(ignored >= 0.0f, "a unit draw");
        }

        [Test]
        public void UnitDrawsReachBothEnds()
        {
            Random.seed = kSeedOfLargestUnitDraw;
            Assert.AreEqual(1.0f, Random.value, "the largest 23-bit draw is exactly 1");
            Random.seed = kSeedOfSmallestUnitDraw;
            Assert.AreEqual(0.0f, Random.value, "the smallest is 0");
            Random.seed = kSeedOfLargestUnitDraw;
            Assert.AreEqual(0.0f, Random.Range(0.0f, 1.0f), "u = 1 gives the first bound");
            Random.seed = kSeedOfSmallestUnitDraw;
            Assert.AreEqual(1.0f, Random.Range(0.0f, 1.0f), "u = 0 gives the second bound");
        }

        [Test]
        public void EqualBoundsGiveTheBoundAndTheIntFormDrawsNothing()
        {
            Random.seed = 7;
            Assert.AreEqual(5.0f, Random.Range(5.0f, 5.0f), "float Range(5, 5)");
            Random.seed = 7;
            Assert.AreEqual(5, Random.Range(5, 5), "int Range(5, 5)");
            Assert.AreEqual(7, Random.seed, "the int form drew nothing");
            Assert.AreEqual(Reference(7, "value", 1)[0], Random.value, "the sequence starts where it was");
        }

        [Test]
        public void IntRangesStayInsideTheirHalfOpenBounds()
        {
            Random.seed = 1234;
            bool reachedTen = false;
            for (int i = 0; i < 2000; i++)
            {
                int up = Random.Range(0, 10);
                Assert.IsTrue(up >= 0 && up < 10, "Range(0, 10) gave " + up);
                int down = Random.Range(10, 0);
                Assert.IsTrue(down > 0 && down <= 10, "Range(10, 0) gave " + down);
                reachedTen |= down == 10;
            }
            Assert.IsTrue(reachedTen, "Range(10, 0) reaches 10");
            int wide = Random.Range(int.MinValue, int.MaxValue);
            Assert.IsTrue(wide < int.MaxValue, "the whole int range stays below its upper bound");
            Random.seed = 5;
            int viaRandomRange = Random.RandomRange(3, 900);
            float floatViaRandomRange = Random.RandomRange(-2.0f, 2.0f);
            Random.seed = 5;
            Assert.AreEqual(viaRandomRange, Random.Range(3, 900), "RandomRange forwards the int form to Range");
            Assert.AreEqual(floatViaRandomRange, Random.Range(-2.0f, 2.0f), "and the float form");
        }

        [Test]
        public void ShapesDrawInTheReferenceOrder()
        {
            string[] shapes = { "onUnitSphere", "insideUnitSphere", "rotation", "insideUnitCircle" };
            foreach (string shape in shapes)
            {
                for (int seed = 1; seed <= 20; seed++)
                {
                    Random.seed = seed;
                    float[] actual;
                    if (shape == "onUnitSphere")
                    {
                        Vector3 v = Random.onUnitSphere;
                        actual = new[] { v.x, v.y, v.z };
                    }
                    else if (shape == "insideUnitSphere")
                    {
                        Vector3 v = Random.insideUnitSphere;
                        actual = new[] { v.x, v.y, v.z };
                    }
                    else if (shape == "rotation")
                    {
                        Quaternion q = Random.rotation;
                        actual = new[] { q.x, q.y, q.z, q.w };
                        Assert.IsTrue(q.w >= 0.0f, "rotation has w >= 0, seed " + seed);
                        double length = Math.Sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
                        Assert.IsTrue(Math.Abs(length - 1.0) < 1e-5, "rotation is a unit quaternion, seed " + seed);
                    }
                    else
                    {
                        Vector2 p = Random.insideUnitCircle;
                        actual = new[] { p.x, p.y };
                    }
                    float[] expected = Reference(seed, shape, actual.Length);
                    for (int i = 0; i < actual.Length; i++)
                        Assert.AreEqual(expected[i], actual[i], shape + " component " + i + ", seed " + seed);
                }
            }
        }

        [Test]
        public void InsideUnitCircleIsWhatGetRandomUnitCircleWrites()
        {
            Random.seed = 99;
            Vector2 property = Random.insideUnitCircle;
            Random.seed = 99;
            Vector2 written = new Vector2(5.0f, 5.0f);
            Random.GetRandomUnitCircle(ref written);
            Assert.AreEqual(property.x, written.x, "x");
            Assert.AreEqual(property.y, written.y, "y");
            Assert.IsTrue(property.x * property.x + property.y * property.y <= 1.00001f, "inside the unit disc");
        }
    }
}

using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using FenraEngine;

namespace FenraEngineTests
{
    // Float curves as scripts see them: keys, evaluation, wrap modes and key editing through the curve handle.
    public static class AnimationCurveTests
    {
        private static void Near(float expected, float actual, float tolerance, string what)
        {
            Assert.IsTrue(Math.Abs(expected - actual) <= tolerance,
                          what + ": expected <" + expected + "> but was <" + actual + ">");
        }

        private static void SameKeys(Keyframe[] expected, Keyframe[] actual, string what)
        {
            Assert.AreEqual(expected.Length, actual.Length, what + ": key count");
            for (int i = 0; i < expected.Length; i++)
                Assert.AreEqual(expected[i], actual[i], what + ": key " + i);
        }

        private static AnimationCurve FourKeys()
        {
            return new AnimationCurve(new Keyframe(-1f, 2f, 0f, 1.5f), new Keyframe(0.5f, -1f, -2f, 0.25f),
                                      new Keyframe(1f, 0f, 3f, 3f), new Keyframe(3f, 4f, -0.5f, 0f));
        }

        [Test]
        public static void KeyframesHaveNoTangentModes()
        {
            Keyframe key = new Keyframe(1f, 2f);
            Assert.AreEqual(0f, key.inTangent, "in tangent of the two-value constructor");
            Assert.AreEqual(0f, key.outTangent, "out tangent of the two-value constructor");
            key.tangentMode = 5;
            Assert.AreEqual(0, key.tangentMode, "tangentMode drops what is written");
            Keyframe full = new Keyframe(1f, 2f, 3f, 4f);
            full.value = 7f;
            Assert.AreEqual(new Keyframe(1f, 7f, 3f, 4f), full, "every field is read and written");
        }

        [Test]
        public static void ANewCurveHasNoKeysAndEvaluatesToZero()
        {
            AnimationCurve curve = new AnimationCurve();
            Assert.AreEqual(0, curve.length, "length");
            Assert.AreEqual(0, curve.keys.Length, "keys is an empty array");
            Assert.AreEqual(WrapMode.ClampForever, curve.preWrapMode, "clamped before the keys");
            Assert.AreEqual(WrapMode.ClampForever, curve.postWrapMode, "and after them");
            foreach (float t in new float[] { -5f, 0f, 1e6f })
                Assert.AreEqual(0f, curve.Evaluate(t), "at " + t);
            Assert.AreEqual(0, new AnimationCurve(null).length, "a null key array gives no keys");
        }

        [Test]
        public static void OneKeyGivesItsValueWhateverTheWrapModes()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0.5f, 7f, 3f, -3f));
            foreach (WrapMode mode in new[] { WrapMode.Once, WrapMode.Loop, WrapMode.PingPong, WrapMode.ClampForever })
            {
                curve.preWrapMode = mode;
                curve.postWrapMode = mode;
                foreach (float t in new float[] { -100f, 0.5f, 2f, 1e6f })
                    Assert.AreEqual(7f, curve.Evaluate(t), mode + " at " + t);
            }
        }

        [Test]
        public static void KeysGivenOutOfOrderAreStoredSortedAndEvaluateSo()
        {
            Keyframe one = new Keyframe(1f, 0f, 0f, 2f);
            Keyframe two = new Keyframe(2f, 1f, -1f, 0f);
            Keyframe three = new Keyframe(3f, 5f, 0f, 0f);
            AnimationCurve sorted = new AnimationCurve(one, two, three);
            AnimationCurve shuffled = new AnimationCurve(three, one, two);
            SameKeys(new[] { one, two, three }, shuffled.keys, "the constructor sorts");
            AnimationCurve set = new AnimationCurve();
            set.keys = new[] { two, three, one };
            SameKeys(new[] { one, two, three }, set.keys, "so does setting keys");
            for (float t = 0f; t <= 4f; t += 0.125f)
                Assert.AreEqual(sorted.Evaluate(t), shuffled.Evaluate(t), "at " + t);
            Assert.AreEqual(two, shuffled[1], "the indexer");
        }

        [Test]
        public static void TwoKeysAtOneTimeMakeAJumpWithoutDividingByZero()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0f, 0f), new Keyframe(1f, 0f), new Keyframe(1f, 1f),
                                                      new Keyframe(2f, 1f));
            for (float t = -0.5f; t <= 2.5f; t += 0.0625f)
            {
                float value = curve.Evaluate(t);
                Assert.IsFalse(float.IsNaN(value) || float.IsInfinity(value), "finite at " + t);
            }
            Near(0f, curve.Evaluate(0.999f), 1e-5f, "just before the shared time");
            Near(1f, curve.Evaluate(1.001f), 1e-5f, "just after it");
        }

        [Test]
        public static void AnInfiniteOutTangentHoldsTheLeftValue()
        {
            AnimationCurve curve = new AnimationCurve(new Keyframe(0f, 0f, 0f, float.PositiveInfinity),
                                                      new Keyframe(1f, 1f), new Keyframe(2f, 3f));
            foreach (float t in new float[] { 0f, 0.5f, 0.99999f })
                Assert.AreEqual(0f, curve.Evaluate(t), "held at " + t);
            Assert.AreEqual(1f, curve.Evaluate(1f), "the next key's value at its time");
        }

        [Test]
        public static void LoopRepeatsAndPingPongMirrorsTheKeyRange()
        {
            AnimationCurve reference = FourKeys();
            AnimationCurve loop = FourKeys();
            loop.preWrapMode = WrapMode.Loop;
            loop.postWrapMode = WrapMode.Loop;
            AnimationCurve pingPong = FourKeys();
            pingPong.preWrapMode = WrapMode.PingPong;
            pingPong.postWrapMode = WrapMode.PingPong;
            foreach (float d in new float[] { 0.25f, 1.5f, 2.125f, 3.75f })
            {
                foreach (int k in new[] { -2, 1, 3 })
                    Near(reference.Evaluate(-1f + d), loop.Evaluate(-1f + k * 4f + d), 1e-4f, "loop, k " + k + ", d " + d);
                Near(reference.Evaluate(3f - d), pingPong.Evaluate(3f + d), 1e-4f, "ping-pong after, d " + d);
                Near(reference.Evaluate(-1f + d), pingPong.Evaluate(-1f - d), 1e-4f, "ping-pong before, d " + d);
            }
            Assert.AreEqual(4f, reference.Evaluate(3f), "clamped at exactly the last key");
            Assert.AreEqual(4f, reference.Evaluate(30f), "and after it");
        }

        [Test]
        public static void WrapModesReadBackAsTheCurveKeepsThem()
        {
            AnimationCurve curve = FourKeys();
            WrapMode[,] cases = { { WrapMode.Default, WrapMode.ClampForever }, { WrapMode.Once, WrapMode.ClampForever },
                                  { WrapMode.Loop, WrapMode.Loop },          { WrapMode.PingPong, WrapMode.PingPong },
                                  { WrapMode.ClampForever, WrapMode.ClampForever } };
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                curve.preWrapMode = cases[i, 0];
                curve.postWrapMode = cases[i, 0];
                Assert.AreEqual(cases[i, 1], curve.preWrapMode, "pre " + cases[i, 0]);
                Assert.AreEqual(cases[i, 1], curve.postWrapMode, "post " + cases[i, 0]);
            }
            curve.postWrapMode = WrapMode.Once;
            Assert.AreEqual(4f, curve.Evaluate(5f), "once clamps");
        }

        [Test]
        public static void LinearAndEaseInOutBuildTwoKeys()
        {
            SameKeys(new[] { new Keyframe(0f, 0f, 0f, 0.5f), new Keyframe(2f, 1f, 0.5f, 0f) },
                     AnimationCurve.Linear(0f, 0f, 2f, 1f).keys, "Linear(0, 0, 2, 1)");
            SameKeys(new[] { new Keyframe(0f, 0f, 0f, 0f), new Keyframe(1f, 1f, 0f, 0f) },
                     AnimationCurve.EaseInOut(0f, 0f, 1f, 1f).keys, "EaseInOut(0, 0, 1, 1)");
            Near(0.5f, AnimationCurve.Linear(0f, 0f, 2f, 1f).Evaluate(1f), 1e-6f, "a straight line");
            SameKeys(new[] { new Keyframe(0f, 0f), new Keyframe(1f, 1f) }, AnimationCurve.EaseInOut(1f, 1f, 0f, 0f).keys,
                     "keys in the wrong order are sorted");
            int infinite = 0;
            foreach (Keyframe key in AnimationCurve.Linear(1f, 0f, 1f, 2f).keys)
                infinite += (float.IsInfinity(key.inTangent) ? 1 : 0) + (float.IsInfinity(key.outTangent) ? 1 : 0);
            Assert.AreEqual(2, infinite, "equal times give infinite tangents, no exception");
        }

        [Test]
        public static void AddKeyAtATakenTimeReturnsMinusOneAndChangesNothing()
        {
            AnimationCurve curve = FourKeys();
            Keyframe[] before = curve.keys;
            Assert.AreEqual(-1, curve.AddKey(0.5f, 9f), "AddKey(time, value)");
            Assert.AreEqual(-1, curve.AddKey(new Keyframe(1f, 9f)), "AddKey(key)");
            SameKeys(before, curve.keys, "unchanged");

            Assert.AreEqual(2, curve.AddKey(new Keyframe(0.75f, 5f, 1f, 2f)), "a key with its own tangents");
            Assert.AreEqual(new Keyframe(0.75f, 5f, 1f, 2f), curve[2], "kept as given");
            AnimationCurve smooth = new AnimationCurve(new Keyframe(0f, 0f), new Keyframe(2f, 2f));
            Assert.AreEqual(1, smooth.AddKey(1f, 3f), "AddKey(time, value) returns the index");
            Near(1f, smooth[1].inTangent, 1e-6f, "and smooths the new key");
            Near(3f, smooth[0].outTangent, 1e-6f, "and its neighbours");
        }

        [Test]
        public static void MovingAKeyOntoAnotherKeysTimeKeepsTheCurve()
        {
            AnimationCurve curve = FourKeys();
            Keyframe[] before = curve.keys;
            Assert.AreEqual(-1, curve.MoveKey(1, new Keyframe(-1f, 8f)), "onto the first remaining key");
            SameKeys(before, curve.keys, "the key is back");
            Assert.AreEqual(-1, curve.MoveKey(2, new Keyframe(3f, 8f)), "onto the last remaining key");
            SameKeys(before, curve.keys, "the key is back again");
            Assert.AreEqual(3, curve.MoveKey(0, new Keyframe(5f, 8f)), "past the end");
            Assert.AreEqual(new Keyframe(5f, 8f), curve[3], "moved");
        }

        [Test]
        public static void AnIndexOutsideTheKeysRaisesIndexOutOfRange()
        {
            AnimationCurve curve = FourKeys();
            Keyframe[] before = curve.keys;
            foreach (int index in new[] { -1, curve.length })
            {
                Action[] calls = { () => curve.RemoveKey(index), () => curve.MoveKey(index, new Keyframe(0f, 0f)),
                                   () => curve.SmoothTangents(index, 0f), () => { Keyframe k = curve[index]; } };
                foreach (Action call in calls)
                {
                    IndexOutOfRangeException e = Assert.Throws<IndexOutOfRangeException>(call, "index " + index);
                    Assert.AreEqual("", e.Message, "with an empty message");
                }
            }
            SameKeys(before, curve.keys, "the curve is unchanged");
            curve.RemoveKey(3);
            Assert.AreEqual(3, curve.length, "a good index removes its key");
            curve.SmoothTangents(1, 0f);
            Near(0f, curve[1].inTangent, 1e-5f, "a good index smooths its key: slopes -2 and 2 meet at 0");
        }

        [Test]
        public static void TheKeysArrayIsACopy()
        {
            AnimationCurve curve = FourKeys();
            Keyframe[] keys = curve.keys;
            keys[0].value = 100f;
            Assert.AreEqual(2f, curve[0].value, "changing the array leaves the curve");
        }

        [Test]
        public static void ACleanedUpCurveRaisesNullReference()
        {
            AnimationCurve curve = FourKeys();
            MethodInfo cleanup = typeof(AnimationCurve).GetMethod("Cleanup", BindingFlags.NonPublic | BindingFlags.Instance);
            cleanup.Invoke(curve, null);
            cleanup.Invoke(curve, null); // a second cleanup finds nothing to free
            Action[] calls = {
                () => curve.Evaluate(0f),       () => { int n = curve.length; },
                () => { Keyframe[] k = curve.keys; }, () => curve.keys = new Keyframe[0],
                () => { Keyframe k = curve[0]; }, () => curve.AddKey(0f, 0f),
                () => curve.AddKey(new Keyframe(0f, 0f)), () => curve.MoveKey(0, new Keyframe(0f, 0f)),
                () => curve.RemoveKey(0),       () => curve.SmoothTangents(0, 0f),
                () => { WrapMode m = curve.preWrapMode; }, () => curve.preWrapMode = WrapMode.Loop,
                () => { WrapMode m = curve.postWrapMode; }, () => curve.postWrapMode = WrapMode.Loop,
            };
            for (int i = 0; i < calls.Length; i++)
            {
                NullReferenceException e = Assert.Throws<NullReferenceException>(calls[i], "member " + i);
                Assert.AreEqual("", e.Message, "member " + i + " with an empty message");
            }
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void MakeAndDropCurves(int count)
        {
            for (int i = 0; i < count; i++)
                FourKeys().Evaluate(i);
        }

        [Test]
        public static void FinalizedCurvesAreFreedOnTheMainThreadAtTheNextFrame()
        {
            using (TestScene scene = new TestScene())
            {
                TestScene.SettledRecordCount();
                Assert.AreEqual(0, NativeHooks.PendingReleaseCount(), "nothing pending to start with");
                MakeAndDropCurves(20);
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Assert.IsTrue(NativeHooks.PendingReleaseCount() > 0, "the finalizers queued their curves");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, NativeHooks.PendingReleaseCount(), "the frame freed them");
            }
        }
    }
}

using System;
using System.Collections;
using System.Runtime.CompilerServices;
using FenraEngine;
using FenraEngineTests.Behaviours;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Coroutines: when each kind of yield resumes, how coroutines end, and how they are stopped.
    public static class CoroutineTests
    {
        [Test]
        public static void ThreeNullYieldsResumeInThreeConsecutiveFrames()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Nulls");
                int frame = NativeHooks.FrameCount();
                Assert.IsTrue(runner.StartCoroutine(runner.ThreeNulls()) != null, "still running after its first part");
                NativeHooks.StepFrames(4);
                Assert.AreEqual(string.Format("Runner:part1@{0} Runner:part2@{1} Runner:part3@{2} Runner:part4@{3}", frame,
                                              frame + 1, frame + 2, frame + 3),
                                Journal.Text(), "one part per frame");
            }
        }

        [Test]
        public static void ACoroutineThatNeverYieldsRunsWhollyAndLeavesNoRecord()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Quick");
                int records = TestScene.SettledRecordCount();
                Coroutine handle = runner.StartCoroutine(runner.NoYield());
                Assert.IsTrue(object.ReferenceEquals(handle, null), "StartCoroutine returns null");
                Assert.AreEqual("Runner:whole body", Journal.Text(), "the whole body ran before the call returned");
                Assert.AreEqual(records, NativeHooks.LiveCoroutineCount(), "the record is gone");
            }
        }

        [Test]
        public static void EachYieldResumesInItsPhase()
        {
            object[][] cases = {
                new object[] { null, "Frame" },
                new object[] { "anything else", "Frame" },
                new object[] { new WaitForSeconds(0), "Frame" },
                new object[] { new WaitForFixedUpdate(), "FixedStep" },
                new object[] { new WaitForEndOfFrame(), "EndOfFrame" },
            };
            foreach (object[] c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    Runner runner = scene.Add<Runner>("Phases");
                    runner.StartCoroutine(runner.Yield(c[0], "resumed"));
                    Assert.AreEqual("", Journal.Text(), "not before the next frame");
                    NativeHooks.StepFrames(1);
                    string what = c[0] == null ? "null" : c[0].GetType().Name;
                    Assert.AreEqual("Runner:resumed@" + c[1], Journal.Text(), what + " resumes in the " + c[1] + " phase");
                }
            }
        }

        [Test]
        public static void WaitForSecondsResumesAfterThatMuchGameTime()
        {
            NativeHooks.SetFrameRate(10);
            try
            {
                using (TestScene scene = new TestScene())
                {
                    Runner runner = scene.Add<Runner>("Seconds");
                    double start = NativeHooks.Time();
                    runner.StartCoroutine(runner.Seconds(0.3f));
                    int frames = 0;
                    while (Journal.Entries.Count < 2 && frames < 20)
                    {
                        NativeHooks.StepFrames(1);
                        frames++;
                    }
                    Assert.AreEqual(2, Journal.Entries.Count, "it resumed");
                    double waited = NativeHooks.Time() - start;
                    Assert.IsTrue(waited >= 0.3 - 1e-4 && waited < 0.4 - 1e-4,
                                  "resumed in the first frame 0.3 s on, after " + waited + " s (" + frames + " frames)");
                }
            }
            finally
            {
                NativeHooks.SetFrameRate(50);
            }
        }

        [Test]
        public static void YieldingACoroutineWaitsUntilItFinishes()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Waiter");
                Coroutine inner = runner.StartCoroutine(runner.Frames(3, "inner"));
                runner.StartCoroutine(runner.Yield(inner, "outer"));
                NativeHooks.StepFrames(5);
                string text = Journal.Text();
                Assert.IsTrue(text.StartsWith("Runner:inner done@"), "the inner one finishes first: " + text);
                Assert.IsTrue(text.EndsWith(" Runner:outer@Frame") && Journal.Entries.Count == 2,
                              "the outer one resumes in the same step: " + text);
            }
        }

        [Test]
        public static void YieldingAFinishedCoroutineContinuesAtOnce()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Done");
                Coroutine finished = runner.StartCoroutine(runner.Frames(1, "first"));
                NativeHooks.StepFrames(2);
                Journal.Entries.Clear();
                Coroutine second = runner.StartCoroutine(runner.Yield(finished, "second"));
                Assert.AreEqual("Runner:second@Idle", Journal.Text(), "resumed within the starting call");
                Assert.IsTrue(object.ReferenceEquals(second, null), "so it finished there");
            }
        }

        [Test]
        public static void OnlyOneCoroutineMayWaitForAnother()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Crowd");
                Coroutine awaited = runner.StartCoroutine(runner.Frames(2, "awaited"));
                runner.StartCoroutine(runner.Yield(awaited, "first waiter"));
                runner.StartCoroutine(runner.Yield(awaited, "second waiter"));
                Assert.AreEqual(1, scene.Log.Count, "one entry: " + scene.LogText());
                Assert.AreEqual("Another coroutine is already waiting for this coroutine!\n" +
                                "Currently only one coroutine can wait for another coroutine!",
                                scene.Log[0].message, "the refusal");
                Assert.AreEqual(LogType.Log, scene.Log[0].type, "a plain log entry");
                NativeHooks.StepFrames(4);
                string text = Journal.Text();
                Assert.IsTrue(text.Contains("first waiter"), "the first waiter resumes: " + text);
                Assert.IsFalse(text.Contains("second waiter"), "the second never does: " + text);
            }
        }

        [Test]
        public static void AnExceptionInAStepIsLoggedOnceAndEndsTheCoroutine()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Thrower");
                int records = TestScene.SettledRecordCount();
                // Started by a message, so no script handle keeps the record.
                runner.SendMessage("ThrowsAfterOneFrame");
                Assert.AreEqual(records + 1, NativeHooks.LiveCoroutineCount(), "running");
                NativeHooks.StepFrames(4);
                Assert.AreEqual(1, scene.Log.Count, "logged once: " + scene.LogText());
                Assert.AreEqual(LogType.Exception, scene.Log[0].type, "as an exception");
                Assert.IsTrue(scene.Log[0].stackTrace.Contains("Thrower"), "with its stack trace");
                Assert.AreEqual("", Journal.Text(), "nothing after the throw ran");
                Assert.AreEqual(records, NativeHooks.LiveCoroutineCount(), "the coroutine ended");
            }
        }

        [Test]
        public static void AnInactiveGameObjectStartsNoCoroutine()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Asleep");
                runner.gameObject.active = false;
                Assert.IsTrue(object.ReferenceEquals(runner.StartCoroutine(runner.NoYield()), null), "null from an enumerator");
                Assert.IsTrue(object.ReferenceEquals(runner.StartCoroutine("ByName", 1), null), "null by name");
                Assert.AreEqual("", Journal.Text(), "nothing ran");
                Assert.AreEqual(2, scene.Log.Count, "two entries: " + scene.LogText());
                Assert.AreEqual("Coroutine couldn't be started because the the game object 'Asleep' is inactive!",
                                scene.Log[0].message, "from an enumerator");
                Assert.AreEqual("Coroutine 'ByName' couldn't be started because the the game object 'Asleep' is inactive!",
                                scene.Log[1].message, "by name");
                Assert.AreEqual(LogType.Error, scene.Log[0].type, "an error");
            }
        }

        [Test]
        public static void StartingByNameCallsTheMethodWithTheValue()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Named");
                Assert.IsTrue(runner.StartCoroutine("ByName", 4) != null, "a handle while it runs");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("Runner:ByName 4 Runner:ByName end", Journal.Text(), "ran with the value");
                Assert.IsTrue(object.ReferenceEquals(runner.StartCoroutine("Nope"), null), "an unknown name gives null");
                Assert.AreEqual("Coroutine 'Nope' couldn't be started!", scene.Log[0].message, "and says so");
                Assert.AreEqual(LogType.Error, scene.Log[0].type, "as an error");
            }
        }

        [Test]
        public static void AnEnumeratorWithoutPlainMethodsCannotBeStarted()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Hidden");
                Assert.IsTrue(object.ReferenceEquals(runner.StartCoroutine(new HiddenEnumerator()), null), "null");
                Assert.AreEqual("Coroutine couldn't be started!", scene.Log[0].message, "the report");
                Assert.AreEqual(LogType.Log, scene.Log[0].type, "a plain log entry");
            }
        }

        [Test]
        public static void StartingANullEnumeratorRaises()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Null");
                NullReferenceException e =
                    Assert.Throws<NullReferenceException>(() => runner.StartCoroutine((IEnumerator)null), "null");
                Assert.AreEqual("", e.Message, "an empty message");
            }
        }

        [Test]
        public static void StopCoroutineByNameStopsOnlyCoroutinesOfThatNameWaitingOnDelayedCalls()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Stopper");
                runner.StartCoroutine("Loop", "by name");
                runner.StartCoroutine(runner.Loop("enumerator"));
                Coroutine awaited = runner.StartCoroutine(runner.Frames(3, "awaited"));
                runner.StartCoroutine("WaitsOn", awaited);
                Journal.Entries.Clear();
                runner.StopCoroutine("Loop");
                runner.StopCoroutine("WaitsOn");
                NativeHooks.StepFrames(4);
                string text = Journal.Text();
                Assert.IsFalse(text.Contains("by name"), "the loop started by that name stopped: " + text);
                Assert.IsTrue(text.Contains("enumerator"), "the one started from an enumerator runs on: " + text);
                Assert.IsTrue(text.Contains("WaitsOn resumed"), "one waiting on a coroutine is not stopped by name: " + text);
            }
        }

        [Test]
        public static void StopAllCoroutinesAndDeactivationStopEveryCoroutine()
        {
            foreach (bool deactivate in new[] { false, true })
            {
                using (TestScene scene = new TestScene())
                {
                    Runner runner = scene.Add<Runner>("All");
                    int records = TestScene.SettledRecordCount();
                    // Only the awaited one is started with a handle; the others leave no record once stopped.
                    runner.SendMessage("Loop", "loop");
                    Coroutine awaited = runner.StartCoroutine(runner.Frames(2, "awaited"));
                    runner.SendMessage("WaitsOn", awaited);
                    runner.SendMessage("EndOfFrame");
                    Journal.Entries.Clear();
                    if (deactivate)
                        runner.gameObject.active = false;
                    else
                        runner.StopAllCoroutines();
                    NativeHooks.StepFrames(3);
                    Assert.AreEqual("", Journal.Text(), (deactivate ? "deactivation" : "StopAllCoroutines") +
                                                            " stops them all: " + Journal.Text());
                    Assert.AreEqual(records + 1, NativeHooks.LiveCoroutineCount(),
                                    "only the record a script handle holds is left");
                }
            }
        }

        [Test]
        public static void ACoroutineEndsWithItsScript()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Owner");
                int records = TestScene.SettledRecordCount();
                runner.SendMessage("Loop", "loop");
                Object.DestroyImmediate(runner);
                Journal.Entries.Clear();
                NativeHooks.StepFrames(2);
                Assert.AreEqual("", Journal.Text(), "nothing resumes on a destroyed script");
                Assert.AreEqual(records, NativeHooks.LiveCoroutineCount(), "and its records are gone");
            }
        }

        // Made in a frame of their own, so that nothing on the test's stack keeps the handles alive.
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static void StartAndDropHandles(Runner runner, int count)
        {
            for (int i = 0; i < count; i++)
                runner.StartCoroutine(runner.Frames(1, "dropped"));
        }

        [Test]
        public static void FinalizedHandlesAreReleasedOnTheMainThreadAtTheNextFrame()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Finalized");
                int records = TestScene.SettledRecordCount();
                StartAndDropHandles(runner, 20);
                NativeHooks.StepFrames(2);
                Assert.AreEqual(records + 20, NativeHooks.LiveCoroutineCount(),
                                "finished coroutines keep their records while their handles live");
                GC.Collect();
                GC.WaitForPendingFinalizers();
                int queued = NativeHooks.PendingReleaseCount();
                Assert.IsTrue(queued > 0, "the finalizers queued their releases");
                Assert.AreEqual(records + 20, NativeHooks.LiveCoroutineCount(),
                                "and released nothing from the finalizer thread");
                NativeHooks.StepFrames(1);
                Assert.AreEqual(0, NativeHooks.PendingReleaseCount(), "the frame drained the queue");
                Assert.AreEqual(records + 20 - queued, NativeHooks.LiveCoroutineCount(), "one record per release");
            }
        }

        [Test]
        public static void AnAsyncOperationResumesItsCoroutineWhenItCompletes()
        {
            using (TestScene scene = new TestScene())
            {
                Runner runner = scene.Add<Runner>("Loader");
                AsyncOperation operation = NativeHooks.CreateOperation();
                runner.StartCoroutine(runner.Yield(operation, "loaded"));
                Assert.AreEqual(2, NativeHooks.OperationReferences(operation), "the waiting coroutine holds it");
                runner.StartCoroutine(runner.Yield(operation, "second"));
                Assert.AreEqual("This asynchronous operation is already being yielded from another coroutine. An " +
                                "asynchronous operation can only be yielded once.",
                                scene.Log[0].message, "a second waiter is refused");
                NativeHooks.StepFrames(3);
                Assert.AreEqual("Runner:second@Frame", Journal.Text(), "and continues in the next frame instead");
                Journal.Entries.Clear();
                NativeHooks.CompleteOperation(operation);
                Assert.AreEqual("Runner:loaded@Idle", Journal.Text(), "completion resumes the waiter at once");
                Assert.AreEqual(1, NativeHooks.OperationReferences(operation), "and lets go of the operation");
                Journal.Entries.Clear();
                runner.StartCoroutine(runner.Yield(operation, "after"));
                NativeHooks.StepFrames(1);
                Assert.AreEqual("Runner:after@Frame", Journal.Text(), "a finished operation resumes in the next frame");
                NativeHooks.ReleaseOperation(operation);
            }
        }
    }
}

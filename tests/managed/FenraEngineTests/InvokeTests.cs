using System;
using FenraEngine;
using FenraEngineTests.Behaviours;

namespace FenraEngineTests
{
    // Invoke and InvokeRepeating: named calls after a delay, once or repeatedly, on the fixed clock.
    public static class InvokeTests
    {
        [Test]
        public static void ARepeatRateTooSmallRaises()
        {
            using (TestScene scene = new TestScene())
            {
                Invoker invoker = scene.Add<Invoker>("Fast");
                foreach (float rate in new[] { 0.000001f, 0.00001f, -1.0f })
                {
                    FenraException e = Assert.Throws<FenraException>(() => invoker.InvokeRepeating("Tick", 0.1f, rate),
                                                                     "rate " + rate);
                    Assert.AreEqual("Invoke repeat rate has to be larger than 0.00001F)", e.Message, "the message");
                }
                Assert.IsFalse(invoker.IsInvoking(), "nothing was scheduled");
            }
        }

        [Test]
        public static void RateZeroBehavesLikeInvoke()
        {
            foreach (bool repeating in new[] { false, true })
            {
                using (TestScene scene = new TestScene())
                {
                    Invoker invoker = scene.Add<Invoker>("Once");
                    if (repeating)
                        invoker.InvokeRepeating("Tick", 0.1f, 0.0f);
                    else
                        invoker.Invoke("Tick", 0.1f);
                    NativeHooks.StepFrames(20);
                    Assert.AreEqual(1, invoker.calls, (repeating ? "InvokeRepeating with rate 0" : "Invoke") + " calls once");
                    Assert.IsFalse(invoker.IsInvoking("Tick"), "and is done");
                }
            }
        }

        [Test]
        public static void InvokeCallsAfterTheDelayAndIsInvokingUntilThen()
        {
            using (TestScene scene = new TestScene())
            {
                Invoker invoker = scene.Add<Invoker>("Later");
                double start = NativeHooks.Time();
                invoker.Invoke("Tick", 0.1f);
                invoker.Invoke("NoSuchMethod", 0.1f);
                Assert.IsTrue(invoker.IsInvoking("Tick") && invoker.IsInvoking("NoSuchMethod"), "both pending");
                Assert.IsFalse(invoker.IsInvoking("Other"), "only the names asked for");
                int frames = 0;
                while (invoker.calls == 0 && frames < 20)
                {
                    NativeHooks.StepFrames(1);
                    frames++;
                }
                double waited = NativeHooks.Time() - start;
                Assert.IsTrue(waited >= 0.1 - 1e-4 && waited < 0.12 - 1e-4, "called 0.1 s on, after " + waited + " s");
                Assert.IsFalse(invoker.IsInvoking("NoSuchMethod"), "a missing method's call came and did nothing");
                Assert.AreEqual(0, scene.Log.Count, "quietly: " + scene.LogText());
            }
        }

        [Test]
        public static void InvokeRepeatingCallsEveryRepeatRate()
        {
            using (TestScene scene = new TestScene())
            {
                Invoker invoker = scene.Add<Invoker>("Repeat");
                invoker.InvokeRepeating("Tick", 0.1f, 0.1f);
                NativeHooks.StepFrames(25);
                Assert.IsTrue(invoker.calls >= 4 && invoker.calls <= 5, "every 0.1 s over 0.5 s: " + Journal.Text());
                Assert.IsTrue(invoker.IsInvoking("Tick"), "until cancelled");
                invoker.CancelInvoke("Tick");
                int calls = invoker.calls;
                NativeHooks.StepFrames(10);
                Assert.AreEqual(calls, invoker.calls, "no more calls once cancelled");
            }
        }

        [Test]
        public static void CancelInvokeWithoutANameCancelsEverything()
        {
            using (TestScene scene = new TestScene())
            {
                Invoker invoker = scene.Add<Invoker>("Cancel");
                invoker.Invoke("Tick", 0.05f);
                invoker.InvokeRepeating("Other", 0.05f, 0.05f);
                invoker.Invoke("FromBase", 0.05f);
                invoker.CancelInvoke("Tick");
                Assert.IsFalse(invoker.IsInvoking("Tick"), "the named one is gone");
                Assert.IsTrue(invoker.IsInvoking(), "the others remain");
                invoker.CancelInvoke();
                Assert.IsFalse(invoker.IsInvoking(), "all gone");
                NativeHooks.StepFrames(10);
                Assert.AreEqual(0, invoker.calls + invoker.otherCalls + invoker.baseCalls, "nothing was called");
            }
        }

        [Test]
        public static void InvokeFindsParameterlessMethodsOfBaseClassesOnly()
        {
            using (TestScene scene = new TestScene())
            {
                Invoker invoker = scene.Add<Invoker>("Bases");
                invoker.Invoke("FromBase", 0.0f);
                invoker.Invoke("WithParameter", 0.0f);
                NativeHooks.StepFrames(1);
                Assert.AreEqual(1, invoker.baseCalls, "a method of a base class is found");
                Assert.AreEqual(0, invoker.calls, "one with parameters is not called");
            }
        }

        [Test]
        public static void InvokedCallsEndWithTheirScript()
        {
            using (TestScene scene = new TestScene())
            {
                Invoker invoker = scene.Add<Invoker>("Doomed");
                invoker.InvokeRepeating("Tick", 0.0f, 0.02f);
                NativeHooks.StepFrames(2);
                FenraEngine.Object.DestroyImmediate(invoker);
                Journal.Entries.Clear();
                NativeHooks.StepFrames(3);
                Assert.AreEqual("", Journal.Text(), "no call reaches a destroyed script");
            }
        }
    }
}

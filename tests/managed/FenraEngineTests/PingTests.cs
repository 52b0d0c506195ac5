using System;
using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.Ping over the engine's ping record and the network manager's ping thread.
    public static class PingTests
    {
        [Test]
        public static void AnEmptiedHandleIsNotDoneAndASecondDestroyDoesNothing()
        {
            Ping ping = new Ping("");
            Assert.AreEqual("", ping.ip, "the target text");
            Assert.IsFalse(ping.isDone, "an empty target never ends");
            Assert.AreEqual(-1, ping.time, "-1 until done");
            ping.DestroyPing();
            ping.DestroyPing();
            Assert.IsFalse(ping.isDone, "isDone on an emptied handle");
            Assert.AreEqual(-1, ping.time, "time on an emptied handle");
            Assert.AreEqual("", ping.ip, "ip on an emptied handle");
            GC.KeepAlive(ping);
        }

        [Test]
        public static void AHandleMayBeDroppedWhileItsEchoRuns()
        {
            Ping ping = new Ping("127.0.0.1");
            Assert.AreEqual("127.0.0.1", ping.ip, "the target text");
            ping.DestroyPing();
            Assert.IsFalse(ping.isDone, "the emptied handle");
            ping = null;
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }

        [Test]
        public static void InstanceMembersOfANullPingRaise()
        {
            Ping ping = null;
            Assert.Throws<NullReferenceException>(() => Assert.IsFalse(ping.isDone, "unreached"), "isDone on null");
        }
    }
}

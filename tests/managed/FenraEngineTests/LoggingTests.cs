using System;
using System.Collections.Generic;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    public sealed class LoggingTests
    {
        private struct Entry
        {
            public string message;
            public string stackTrace;
            public LogType type;
        }

        private readonly List<Entry> m_Entries = new List<Entry>();

        private void Record(string message, string stackTrace, LogType type)
        {
            m_Entries.Add(new Entry { message = message, stackTrace = stackTrace, type = type });
        }

        private List<Entry> Capture(Action action)
        {
            m_Entries.Clear();
            Application.RegisterLogCallback(Record);
            try
            {
                action();
            }
            finally
            {
                Application.RegisterLogCallback(null);
            }
            return new List<Entry>(m_Entries);
        }

        [Test]
        public void LevelsBecomeLogTypes()
        {
            List<Entry> entries = Capture(() => {
                Debug.Log("a log");
                Debug.LogWarning("a warning");
                Debug.LogError("an error");
            });
            Assert.AreEqual(3, entries.Count, "one entry per call");
            Assert.AreEqual(LogType.Log, entries[0].type, "Log is a log entry");
            Assert.AreEqual("a log", entries[0].message, "the message is passed unchanged");
            Assert.AreEqual(LogType.Warning, entries[1].type, "LogWarning is a warning");
            Assert.AreEqual(LogType.Error, entries[2].type, "LogError is an error");
        }

        [Test]
        public void UnknownLevelIsAnError()
        {
            MethodInfo log = typeof(Debug).GetMethod("Internal_Log", BindingFlags.NonPublic | BindingFlags.Static);
            List<Entry> entries = Capture(() => log.Invoke(null, new object[] { 5, "level five", null }));
            Assert.AreEqual(1, entries.Count, "one entry");
            Assert.AreEqual(LogType.Error, entries[0].type, "level 5 logs an error");
        }

        [Test]
        public void NullMessages()
        {
            List<Entry> entries = Capture(() => Debug.Log(null));
            Assert.AreEqual(1, entries.Count, "Log of null logs");
            Assert.AreEqual("Null", entries[0].message, "Log of null writes the null text");
            Assert.AreEqual(LogType.Log, entries[0].type, "as a log entry");
            Assert.Throws<NullReferenceException>(() => Debug.LogWarning(null), "LogWarning of null");
            Assert.Throws<NullReferenceException>(() => Debug.LogError(null), "LogError of null");
        }

        [Test]
        public void ScriptLogCarriesTheCallersStackTrace()
        {
            List<Entry> entries = Capture(() => Debug.Log("traced"));
            Assert.AreEqual(1, entries.Count, "one entry");
            Assert.IsTrue(entries[0].stackTrace.Contains("FenraEngineTests.LoggingTests"),
                          "the trace names the calling test: " + entries[0].stackTrace);
            Assert.IsTrue(entries[0].stackTrace.Contains("(at "), "the trace has locations: " + entries[0].stackTrace);
        }

        [Test]
        public void RemovedHandlerIsNoLongerCalled()
        {
            Capture(() => { });
            m_Entries.Clear();
            Debug.Log("nobody listens");
            Assert.AreEqual(0, m_Entries.Count, "after RegisterLogCallback(null) nothing is forwarded");
        }

        [Test]
        public void DrawLineAndBreaksDoNothing()
        {
            List<Entry> entries = Capture(() => {
                Debug.DrawLine(new Vector3(0, 0, 0), new Vector3(1, 2, 3));
                Debug.DrawRay(new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Color(1, 0, 0, 1), 2.0f);
                Debug.Break();
                Debug.DebugBreak();
            });
            Assert.AreEqual(0, entries.Count, "no entry and no exception");
        }

        [Test]
        public void IsDebugBuildReadsTheBuildSettings()
        {
            try
            {
                NativeHooks.SetBuildSettings(1);
                Assert.IsTrue(Debug.isDebugBuild, "a debug build");
                NativeHooks.SetBuildSettings(2);
                Assert.IsFalse(Debug.isDebugBuild, "a release build");
                NativeHooks.SetBuildSettings(0);
                Assert.IsFalse(Debug.isDebugBuild, "no build settings: not a debug build");
            }
            finally
            {
                NativeHooks.SetBuildSettings(0);
            }
        }
    }
}

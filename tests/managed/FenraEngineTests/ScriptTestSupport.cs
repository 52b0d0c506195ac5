using System;
using System.Collections.Generic;
using System.Threading;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // What the test scripts did, in order, as "<label>:<event>".
    public static class Journal
    {
        public static readonly List<string> Entries = new List<string>();

        public static void Add(string label, string what)
        {
            Entries.Add(label + ":" + what);
        }

        public static string Text()
        {
            return string.Join(" ", Entries.ToArray());
        }
    }

    public static class Frames
    {
        // Frames until the condition holds (transfers and the background loader move on in each frame); the number
        // of frames it took. Most conditions are the game's own and hold after a count of frames, however fast they
        // run; transfers and the loader run on threads of their own, which each frame yields to. The wait gives up
        // after 2000 frames and ten seconds, so a loaded machine's slow thread is not taken for a condition that
        // never holds.
        public static int StepUntil(Func<bool> condition)
        {
            float start = Time.realtimeSinceStartup;
            for (int frames = 0; frames < 2000 || Time.realtimeSinceStartup - start < 10.0f; frames++)
            {
                if (condition())
                    return frames;
                NativeHooks.StepFrames(1);
                Thread.Sleep(0);
            }
            throw new AssertionException("the condition never held");
        }
    }

    public struct LogEntry
    {
        public string message;
        public string stackTrace;
        public LogType type;
    }

    // A scene of its own for one test: clears the journal, records every log entry, and destroys the game objects it
    // made when disposed.
    public sealed class TestScene : IDisposable
    {
        private readonly List<GameObject> m_Made = new List<GameObject>();
        public readonly List<LogEntry> Log = new List<LogEntry>();

        public TestScene()
        {
            Journal.Entries.Clear();
            Application.RegisterLogCallback(Record);
        }

        private void Record(string message, string stackTrace, LogType type)
        {
            Log.Add(new LogEntry { message = message, stackTrace = stackTrace, type = type });
        }

        public GameObject Make(string name)
        {
            GameObject gameObject = new GameObject(name);
            m_Made.Add(gameObject);
            return gameObject;
        }

        public T Add<T>(string name) where T : Component
        {
            return Make(name).AddComponent<T>();
        }

        // Lets earlier tests' dropped handles go now (their releases are drained by a frame), so that a test counting
        // native records is not disturbed by them.
        public static int SettledRecordCount()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            NativeHooks.StepFrames(1);
            return NativeHooks.LiveCoroutineCount();
        }

        public int Count(string message)
        {
            int count = 0;
            foreach (LogEntry entry in Log)
                count += entry.message == message ? 1 : 0;
            return count;
        }

        public int CountOfType(LogType type)
        {
            int count = 0;
            foreach (LogEntry entry in Log)
                count += entry.type == type ? 1 : 0;
            return count;
        }

        public string LogText()
        {
            List<string> lines = new List<string>();
            foreach (LogEntry entry in Log)
                lines.Add(entry.type + ": " + entry.message);
            return string.Join(" | ", lines.ToArray());
        }

        public void Dispose()
        {
            Application.RegisterLogCallback(null);
            foreach (GameObject gameObject in m_Made)
                Object.DestroyImmediate(gameObject);
            Journal.Entries.Clear();
        }
    }
}

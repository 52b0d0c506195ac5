using System;
using System.IO;
using FenraEngine;

// Scripts that the player executable tests place in their scenes. Each one prints what happened to it as
// "probe: ..." lines on standard output, where the tests read them in order with the player's life-cycle lines.
namespace FenraPlayerTests
{
    // Quits, withdraws quits, answers pauses and counts its runs in the preferences, as its authored fields say.
    public class LifeCycleProbe : MonoBehaviour
    {
        // Above 0: the Update of that frame asks the player to quit.
        public int quitInFrame;
        // The same Update withdraws the request right after making it.
        public bool cancelInSameFrame;
        // "OnApplicationQuit" tries to withdraw every quit.
        public bool cancelOnApplicationQuit;
        // When the player pauses, runInBackground is switched on.
        public bool runInBackgroundWhenPaused;
        // Not empty: the preference of this name counts the player's runs.
        public string runCountKey = "";
        // Above 0: the Update of that frame asks for a screenshot "s.png".
        public int screenshotInFrame;

        private int m_Frame;
        private bool m_Resumed;

        private static void Print(string line)
        {
            Console.Out.WriteLine("probe: " + line);
            Console.Out.Flush();
        }

        private void Start()
        {
            if (runCountKey.Length == 0)
                return;
            int runs = PlayerPrefs.GetInt(runCountKey, 0);
            Print("earlier runs " + runs + ", name <" + PlayerPrefs.GetString(runCountKey + " name", "") + ">");
            PlayerPrefs.SetInt(runCountKey, runs + 1);
            PlayerPrefs.SetString(runCountKey + " name", "Zoë ✓ " + (runs + 1));
        }

        private static string ScreenshotState()
        {
            string path = Path.Combine(Application.persistentDataPath, "s.png");
            return File.Exists(path) ? "written, " + new FileInfo(path).Length + " bytes" : "not written";
        }

        private void Update()
        {
            m_Frame++;
            Print("update " + m_Frame);
            if (screenshotInFrame > 0 && m_Frame >= screenshotInFrame)
            {
                if (m_Frame == screenshotInFrame)
                    Application.CaptureScreenshot("s.png");
                Print("screenshot " + ScreenshotState());
            }
            if (m_Frame != quitInFrame)
                return;
            Application.Quit();
            Print("quit");
            if (cancelInSameFrame)
            {
                Application.CancelQuit();
                Print("quit withdrawn");
            }
        }

        private void LateUpdate()
        {
            Print("late update " + m_Frame);
            if (m_Frame == screenshotInFrame)
                Print("screenshot at the end of its frame " + ScreenshotState());
        }

        private void OnApplicationQuit()
        {
            Print("application quit");
            if (cancelOnApplicationQuit)
                Application.CancelQuit();
        }

        private void OnApplicationPause(bool paused)
        {
            Print("pause " + paused);
            if (!paused)
            {
                m_Resumed = true;
                return;
            }
            if (!runInBackgroundWhenPaused)
                return;
            m_Resumed = false;
            Application.runInBackground = true;
            Print("runInBackground on, resumed " + m_Resumed);
        }
    }
}

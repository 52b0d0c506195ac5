using System;
using FenraEngine;

namespace FenraPlayerTests
{
    // What a replayed run gives a scene: the seed and draws of the scripts' generator as the scene wakes, the
    // scene's name and first frame, the touches and keys of each frame, and the quits it hears (and withdraws,
    // when its field says so). Moves the main camera one unit along x in the frame its field names.
    public class ReplayProbe : MonoBehaviour
    {
        // How many Random.value draws Awake prints.
        public int draws;
        // "OnApplicationQuit" withdraws every quit.
        public bool cancelQuit;
        // Above 0: the Update of that frame moves the main camera.
        public int moveCameraInFrame;

        private static void Print(string line)
        {
            Console.Out.WriteLine("probe: " + line);
            Console.Out.Flush();
        }

        private void Awake()
        {
            Print("awake " + Application.loadedLevelName + " seed " + FenraEngine.Random.seed);
            string values = "";
            for (int i = 0; i < draws; i++)
                values += (i > 0 ? " " : "") + FenraEngine.Random.value.ToString("R");
            if (draws > 0)
                Print("draws " + values);
        }

        private void Start()
        {
            Print("start " + Application.loadedLevelName + " frame " + Time.frameCount);
        }

        private void Update()
        {
            int frame = Time.frameCount;
            for (int i = 0; i < Input.touchCount; i++)
            {
                Touch touch = Input.GetTouch(i);
                Print("touch " + touch.phase + " " + touch.position.x.ToString("0.0") + " " +
                      touch.position.y.ToString("0.0") + " frame " + frame);
            }
            if (Input.GetKeyDown(KeyCode.Escape))
                Print("key down 27 frame " + frame);
            if (Input.GetKey(KeyCode.Escape))
                Print("key held 27 frame " + frame);
            if (Input.GetKeyUp(KeyCode.Escape))
                Print("key up 27 frame " + frame);
            if (Input.anyKeyDown)
                Print("any key down frame " + frame);
            if (frame == moveCameraInFrame)
                Camera.main.transform.position += new Vector3(1.0f, 0.0f, 0.0f);
        }

        private void OnApplicationQuit()
        {
            Print("application quit frame " + Time.frameCount);
            if (cancelQuit)
            {
                Application.CancelQuit();
                Print("quit withdrawn");
            }
        }
    }
}

using System;
using System.Collections.Generic;
using Object = FenraEngine.Object;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // A level scene's end for the tests: a main camera, the pause clock, the digit bank, the sound bank, the screen
    // fade, the level clock with its display, the score and the level menu with its buttons and title. The frame rate
    // is fixed and so is the pause clock's real frame time, so paused panels move as repeatably as the game does.
    public sealed class LevelRig
    {
        public TestScene scene;
        public LevelClock clock;
        public ClockDisplay display;
        public LevelMenu menu;
        public Button3D pauseButton;
        public Button3D retryButton;
        public GlyphText title;
        public ScreenFade fade;
        public Camera camera;
        public AudioClip tick;
        public AudioClip star;
        /// The clips the game asked the sound player for, with their intervals, in order.
        public readonly List<string> sounds = new List<string>();
        public float frame;

        public int Count(string sound)
        {
            int count = 0;
            foreach (string asked in sounds)
                count += asked == sound ? 1 : 0;
            return count;
        }

        public void Seconds(float seconds)
        {
            NativeHooks.StepFrames(Mathf.RoundToInt(seconds / frame));
        }

        /// The panel of the type hung under the camera, or null.
        public T Panel<T>() where T : SlidingPanel
        {
            foreach (Transform child in camera.transform)
            {
                T panel = child.GetComponent<T>();
                if (panel != null)
                    return panel;
            }
            return null;
        }

        public int PanelCount()
        {
            int count = 0;
            foreach (Transform child in camera.transform)
                count += child.GetComponent<SlidingPanel>() != null ? 1 : 0;
            return count;
        }

        public static void Run(int framesPerSecond, Action<LevelClock> settings, Action<LevelRig> test)
        {
            Run(framesPerSecond, null, settings, test);
        }

        /// With a scene name given, the scene runs as that loaded scene ("Board-7" is level 7).
        public static void Run(int framesPerSecond, string sceneName, Action<LevelClock> settings, Action<LevelRig> test)
        {
            NativeHooks.SetFrameRate(framesPerSecond);
            PauseClock.fixedRealDelta = 1.0f / framesPerSecond;
            LevelRig rig = new LevelRig();
            rig.frame = 1.0f / framesPerSecond;
            using (TestScene scene = new TestScene())
            {
                try
                {
                    Store.Fresh();
                    SoundPlayerTests.Fresh();
                    SceneFader.ForgetRequests();
                    if (sceneName != null)
                    {
                        NativeHooks.UseLevels(new string[] {"Levels/" + sceneName + ".yaml"});
                        NativeHooks.SetLoadedLevel(0);
                    }
                    rig.scene = scene;
                    // Installed for good: the game's panels are found as the player finds them.
                    NativeHooks.UseBuiltResources(true);
                    SoundPlayer.requested = (clip, interval) => rig.sounds.Add(rig.NameOf(clip) + "/" + interval);
                    rig.Build(settings);
                    NativeHooks.StepFrames(1);
                    test(rig);
                }
                finally
                {
                    SoundPlayer.requested = null;
                    PauseClock.fixedRealDelta = 0.0f;
                    PauseClock.SetPaused(false);
                    SceneFader.ForgetRequests();
                    if (sceneName != null)
                        NativeHooks.UseLevels(null);
                    Object.DestroyImmediate(LevelDirector.Instance.gameObject);
                    Object.DestroyImmediate(MusicPlayer.Instance().gameObject);
                    Object.DestroyImmediate(SoundPlayer.Instance().gameObject);
                    if (rig.camera != null)
                    {
                        foreach (Transform child in rig.camera.transform)
                            Object.DestroyImmediate(child.gameObject);
                    }
                    NativeHooks.SetFrameRate(50);
                }
            }
        }

        private string NameOf(AudioClip clip)
        {
            return clip == tick ? "tick" : clip == star ? "star" : "other";
        }

        private void Build(Action<LevelClock> settings)
        {
            GameObject cameraObject = scene.Make("Main Camera");
            cameraObject.tag = "MainCamera";
            camera = cameraObject.AddComponent<Camera>();
            scene.Add<PauseClock>("Pause Clock");
            Bank.Make(scene, null);
            tick = SoundPlayerTests.Clip();
            star = SoundPlayerTests.Clip();
            GameObject sounds = Bank.Asleep(scene, "Sounds");
            SoundBank bank = sounds.AddComponent<SoundBank>();
            bank.clockTick = tick;
            bank.starReveal = star;
            GameObject fadeObject = Bank.Square(scene, "Fade");
            fade = fadeObject.AddComponent<ScreenFade>();

            GameObject level = Bank.Asleep(scene, "Level");
            clock = level.AddComponent<LevelClock>();
            level.AddComponent<ScoreCounter>();
            if (settings != null)
                settings(clock);

            GameObject clockObject = Bank.Asleep(scene, "Clock Display");
            clockObject.AddComponent<GlyphText>().glyphSlots = Places(clockObject, 4);
            display = clockObject.AddComponent<ClockDisplay>();

            GameObject titleObject = Bank.Asleep(scene, "Title");
            title = titleObject.AddComponent<GlyphText>();
            title.glyphSlots = Places(titleObject, 3);
            pauseButton = Bank.Square(scene, "Pause Button").AddComponent<Button3D>();
            retryButton = Bank.Square(scene, "Retry Button").AddComponent<Button3D>();
            GameObject menuObject = Bank.Asleep(scene, "Menu");
            menu = menuObject.AddComponent<LevelMenu>();
            menu.pauseButton = pauseButton;
            menu.retryButton = retryButton;
            menu.title = title;

            sounds.active = true;
            level.active = true;
            clockObject.active = true;
            titleObject.active = true;
            menuObject.active = true;
        }

        private Transform[] Places(GameObject parent, int count)
        {
            Transform[] places = new Transform[count];
            for (int i = 0; i < count; i++)
                places[i] = Bank.Child(scene, parent, "Place" + i, new Vector3(-0.5f * i, 0, 0)).transform;
            return places;
        }
    }
}

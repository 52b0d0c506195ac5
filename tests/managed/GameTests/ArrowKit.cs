using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The rules harness with what arrows, goals, gates and bonuses make besides their moves: a sound bank of silent
    // clips, the prefab bank's digits, its arrow, effects and models as named objects, and a touch of the frame set
    // by hand.
    // Everything made is gone afterwards, the class-level state of the touch, the pause and the chain reset.
    public sealed class ArrowKit
    {
        public readonly BoardScene board;
        public SoundBank sounds;
        public GameObject arrowPrefab;

        private ArrowKit(BoardScene board)
        {
            this.board = board;
        }

        public static void Run(Action<ArrowKit> test)
        {
            BoardScene.Run(board => {
                SoundPlayerTests.Fresh();
                ArrowKit kit = new ArrowKit(board);
                try
                {
                    kit.Stock();
                    test(kit);
                }
                finally
                {
                    Forget();
                }
            });
        }

        private static void Forget()
        {
            NoTouch();
            PauseClock.SetPaused(false);
            PrefabBank.PlayerArrowPrefab = null;
            PrefabBank.ArrowPlacedEffectPrefab = null;
            PrefabBank.ArrowRemovedEffectPrefab = null;
            PrefabBank.PuffEffectPrefab = null;
            PrefabBank.BonusItemPrefab = null;
            PrefabBank.BonusCollectedEffectPrefab = null;
            BonusChain.current = 0;
            BonusChain.pending = false;
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject made = found as GameObject;
                if (made != null && made.name.EndsWith("(Clone)") && made.transform.parent == null)
                    Object.DestroyImmediate(made);
            }
            SoundPlayerTests.Fresh();
        }

        private void Stock()
        {
            // The bank's digits for the displays; its wake-up set the class-level prefabs, which are ours from here.
            Bank.Make(board.scene, null);
            sounds = Bank.Asleep(board.scene, "Sounds").AddComponent<SoundBank>();
            sounds.arrowPlaced = SoundPlayerTests.Clip();
            sounds.arrowRemoved = SoundPlayerTests.Clip();
            sounds.arrowRefused = SoundPlayerTests.Clip();
            sounds.gate = SoundPlayerTests.Clip();
            sounds.goalOpened = SoundPlayerTests.Clip();
            sounds.goalLanded = SoundPlayerTests.Clip();
            sounds.teleportIn = SoundPlayerTests.Clip();
            sounds.savedVoices = new[] {SoundPlayerTests.Clip()};
            sounds.pickupHold = SoundPlayerTests.Clip();
            sounds.bonusCollect = SoundPlayerTests.Clip();
            sounds.chainComplete = SoundPlayerTests.Clip();
            sounds.plateTrigger = SoundPlayerTests.Clip();
            sounds.trapCatch = SoundPlayerTests.Clip();
            sounds.gameObject.active = true;
            arrowPrefab = Bank.Asleep(board.scene, "Arrow");
            arrowPrefab.AddComponent<PlayerArrow>();
            PrefabBank.PlayerArrowPrefab = arrowPrefab;
            PrefabBank.ArrowPlacedEffectPrefab = Far("Placed");
            PrefabBank.ArrowRemovedEffectPrefab = Far("Removed");
            PrefabBank.PuffEffectPrefab = Far("Puff");
            PrefabBank.BonusItemPrefab = Far("Model");
            PrefabBank.BonusCollectedEffectPrefab = Far("Collected");
        }

        /// An inactive prefab far off the board, whose copies are found by name.
        private GameObject Far(string name)
        {
            GameObject prefab = Bank.Asleep(board.scene, name);
            prefab.transform.position = new Vector3(100, 100, 100);
            return prefab;
        }

        /// Whether the clip started within the last ten seconds of real time; asking plays it, so ask once a clip.
        public static bool PlayedLately(AudioClip clip)
        {
            return !SoundPlayer.Instance().PlayAt(clip, 10.0f, Time.realtimeSinceStartup);
        }

        /// The copies of a prefab lying at the top of the scene.
        public static List<GameObject> Copies(string name)
        {
            List<GameObject> found = new List<GameObject>();
            foreach (Object each in Object.FindObjectsOfType(typeof(GameObject)))
            {
                GameObject made = each as GameObject;
                if (made != null && made.name == name + "(Clone)")
                    found.Add(made);
            }
            return found;
        }

        public LevelClock Clock(Action<LevelClock> setUp)
        {
            LevelClock clock = Bank.Asleep(board.scene, "Clock").AddComponent<LevelClock>();
            clock.musicTrack = 0;
            if (setUp != null)
                setUp(clock);
            clock.gameObject.active = true;
            return clock;
        }

        // [SECTION] The touch of the frame

        public static void NoTouch()
        {
            TouchInput.touchBegan = false;
            TouchInput.touchPressed = false;
            TouchInput.touchMoved = false;
            TouchInput.touchEnded = false;
        }

        /// Sets the touch flags and the hit point as the touch input would for this frame.
        public static void Touch(bool pressed, bool moved, bool ended, float x, float z)
        {
            TouchInput.touchBegan = pressed;
            TouchInput.touchPressed = pressed;
            TouchInput.touchMoved = moved;
            TouchInput.touchEnded = ended;
            TouchInput.hitPoint = new Vector3(x, 0.0f, z);
        }

        /// One touch step with the flags, then a frame without a touch (in which a new arrow starts).
        public static void Step(bool pressed, bool moved, bool ended, float x, float z)
        {
            Touch(pressed, moved, ended, x, z);
            PlayerArrow.HandleTouch();
            NoTouch();
            BoardScene.Steps(1);
        }

        public static void Press(float x, float z)
        {
            Step(true, false, false, x, z);
        }

        public static void Release(float x, float z)
        {
            Step(false, false, true, x, z);
        }

        public static void Drag(float x, float z)
        {
            Step(false, true, false, x, z);
        }

        public static PlayerArrow ArrowAt(int x, int z)
        {
            return Board.Instance.GetUnit(x, z) as PlayerArrow;
        }

        /// An arrow placed with the scene (not laid by a touch) on the cell, started.
        public PlayerArrow SceneArrow(int x, int z, int direction)
        {
            GameObject made = Bank.Asleep(board.scene, "Scene arrow");
            made.transform.position = new Vector3(x, PlayerArrow.kHeight, z);
            PlayerArrow arrow = made.AddComponent<PlayerArrow>();
            arrow.direction = direction;
            made.active = true;
            BoardScene.Steps(1);
            return arrow;
        }
    }
}

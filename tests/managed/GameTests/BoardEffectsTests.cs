using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // What the board's actors make besides their moves: sounds through the sound player, puffs from the prefab
    // bank, walker shadows.
    public static class BoardEffectsTests
    {
        /// Whether the clip started within the last ten seconds of real time: the player then holds it back.
        private static bool PlayedLately(AudioClip clip)
        {
            return !SoundPlayer.Instance().PlayAt(clip, 10.0f, Time.realtimeSinceStartup);
        }

        private static SoundBank Sounds(BoardScene board)
        {
            SoundBank bank = Bank.Asleep(board.scene, "Sounds").AddComponent<SoundBank>();
            bank.walkerFall = SoundPlayerTests.Clip();
            bank.introSwitch = SoundPlayerTests.Clip();
            bank.teleportOut = SoundPlayerTests.Clip();
            bank.stopPad = SoundPlayerTests.Clip();
            bank.gameObject.active = true;
            return bank;
        }

        private static void WithEffects(Action<BoardScene> test)
        {
            BoardScene.Run(board => {
                SoundPlayerTests.Fresh();
                try
                {
                    test(board);
                }
                finally
                {
                    PrefabBank.PuffEffectPrefab = null;
                    foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                    {
                        GameObject made = found as GameObject;
                        if (made != null && made.name.EndsWith("(Clone)") && made.transform.parent == null)
                            Object.DestroyImmediate(made);
                    }
                    SoundPlayerTests.Fresh();
                }
            });
        }

        /// An active puff prefab far off the board, whose copies Find reaches by name.
        private static void Puffs(BoardScene board)
        {
            GameObject puff = board.scene.Make("Puff");
            puff.transform.position = new Vector3(100, 100, 100);
            PrefabBank.PuffEffectPrefab = puff;
        }

        [Test]
        public static void AFallSoundsAtOnceAndEndsInAPuffWhereTheWalkerIs()
        {
            WithEffects(board => {
                SoundBank sounds = Sounds(board);
                Puffs(board);
                board.Floor(0, 0);
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                Frames.StepUntil(() => walker.fallen);
                Assert.IsTrue(PlayedLately(sounds.walkerFall), "the fall sound");
                Assert.IsFalse(PlayedLately(sounds.teleportOut), "and no other");
                BoardScene.Steps(49);
                Assert.IsTrue(GameObject.Find("Puff(Clone)") == null, "no puff while it falls");
                Vector3 last = walker.Position();
                BoardScene.Steps(1);
                GameObject made = GameObject.Find("Puff(Clone)");
                Assert.IsTrue(made != null, "a puff at the end of the fall");
                Assert.IsTrue((made.transform.position - last).magnitude < 0.2f, "where the walker fell to");
                Assert.AreEqual(Quaternion.identity, made.transform.rotation, "unrotated");
            });
        }

        [Test]
        public static void TheIntroSoundsOnlyForAChangeOfState()
        {
            foreach (bool shownAtStart in new[] {true, false})
            {
                WithEffects(board => {
                    SoundBank sounds = Sounds(board);
                    GameObject root = Bank.Asleep(board.scene, "Board");
                    BoardIntro intro = root.AddComponent<BoardIntro>();
                    intro.showBoard = shownAtStart;
                    root.active = true;
                    BoardScene.Steps(2);
                    Assert.IsFalse(PlayedLately(sounds.introSwitch), "shown " + shownAtStart + ": quiet at first");
                    intro.showBoard = !shownAtStart;
                    BoardScene.Steps(1);
                    Assert.IsTrue(PlayedLately(sounds.introSwitch), "shown " + shownAtStart + ": sounds on a change");
                });
            }
        }

        [Test]
        public static void EachReleasePuffsAboveTheSpawnerAndSoundsThrottled()
        {
            WithEffects(board => {
                SoundBank sounds = Sounds(board);
                Puffs(board);
                board.Floor(2, 3);
                GameObject prefab = Bank.Square(board.scene, "Scout");
                prefab.tag = GameConstants.RescueWalkerTag;
                prefab.AddComponent<RescueWalker>();
                prefab.active = false;
                GameObject holder = Bank.Asleep(board.scene, "Spawner");
                holder.transform.position = new Vector3(2, 0, 3);
                WalkerSpawner spawner = holder.AddComponent<WalkerSpawner>();
                spawner.prefab = prefab;
                spawner.count = 1;
                holder.active = true;
                Frames.StepUntil(() => GameObject.Find("Puff(Clone)") != null);
                Assert.AreEqual(new Vector3(2, 0.4f, 3), GameObject.Find("Puff(Clone)").transform.position,
                                "at the spawner, 0.4 up");
                Assert.IsTrue(PlayedLately(sounds.teleportOut), "the release sound");
            });
        }

        [Test]
        public static void AWalkersShadowIsHiddenUntilReleaseAndGoesWithTheFall()
        {
            WithEffects(board => {
                GameObject bankHolder = Bank.Asleep(board.scene, "Bank");
                PrefabBank bank = bankHolder.AddComponent<PrefabBank>();
                GameObject shadowPrefab = Bank.Square(board.scene, "Shadow");
                shadowPrefab.transform.position = new Vector3(0, 0.02f, 0);
                bank.walkerShadow = shadowPrefab;
                bankHolder.active = true;
                board.Floor(3, 4);
                GameObject made = board.At("Walker", 3, 4, 90);
                made.transform.localScale = new Vector3(0.6f, 0.6f, 0.6f);
                PlainStepWalker walker = made.AddComponent<PlainStepWalker>();
                BoardScene.Steps(1);
                Assert.IsTrue(walker.shadow != null && walker.shadow.shadow != null, "made at start");
                Transform shadow = walker.shadow.shadow.transform;
                Assert.IsTrue(shadow.parent == made.transform, "under the walker");
                Near.Equal(new Vector3(3, 0.02f, 4), shadow.position, 1e-4f, "at the prefab's own height");
                // Scaled before it is parented, so the size is its size in the world.
                Near.Equal(0.9f, shadow.lossyScale.x, 1e-4f, "1.5 times the walker's size");
                Assert.IsFalse(shadow.renderer.enabled, "hidden");
                Assert.AreEqual(0, Array.IndexOf(walker.parts, shadow.renderer) + 1, "not among the walker's parts");
                walker.Release();
                Assert.IsTrue(shadow.renderer.enabled, "shown on release");
                Frames.StepUntil(() => walker.fallen);
                Assert.IsTrue(walker.shadow == null, "forgotten with the fall");
            });
        }
    }
}

using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // What every creature shares (calls, hits and recoils, the prey mark) and the wandering creature: waking, poses,
    // indicators, following, breaking and catching.
    public static class CreatureTests
    {
        [Test]
        public static void TheFirstCallComesAfterTenToThirtySecondsAndLaterOnesSevenToFifteenApart()
        {
            CreatureKit.Run(kit => {
                Creature creature = kit.Creature<Creature>(0, 0, 0, null);
                BoardScene.Steps(1);
                float first = creature.callInterval;
                Assert.IsTrue(first >= 10.0f && first <= 30.0f, "the first interval: " + first);
                List<float> calls = new List<float>();
                float elapsed = 0.0f;
                List<float> intervals = new List<float> {first};
                while (calls.Count < 4)
                {
                    Assert.IsTrue(elapsed < 100.0f, "calls keep coming");
                    int before = kit.Count("call");
                    BoardScene.Steps(1);
                    elapsed += 0.02f;
                    if (kit.Count("call") == before)
                        continue;
                    calls.Add(elapsed);
                    intervals.Add(creature.callInterval);
                    Assert.AreEqual(0.0f, creature.callElapsed, "the timer starts over");
                }
                Near.Equal(first, calls[0], 0.05f, "the first call, once the interval is passed");
                for (int i = 1; i < calls.Count; i++)
                {
                    float interval = intervals[i];
                    Assert.IsTrue(interval >= 7.0f && interval <= 15.0f, "interval " + i + ": " + interval);
                    Near.Equal(interval, calls[i] - calls[i - 1], 0.05f, "call " + (i + 1));
                }
                Assert.IsTrue(intervals[1] != intervals[2], "each interval drawn anew");
            });
        }

        [Test]
        public static void AHitRecoilsForJustOverASecondAndAHitDuringItRestartsNothing()
        {
            CreatureKit.Run(kit => {
                // Facing -X, so backing away goes toward +X.
                Creature creature = kit.Creature<Creature>(0, 0, 270, null);
                BoardScene.Steps(1);
                IPrey prey = creature;
                Assert.IsFalse(prey.IsTargeted(), "not chosen yet");
                prey.SetTargeted(true);
                Assert.IsTrue(creature.targeted && prey.IsTargeted(), "chosen");
                prey.Kill();
                Assert.IsTrue(creature.recoiling, "a hit starts the recoil");
                Assert.AreEqual(1, kit.Count("hit"), "the hit sound");
                Assert.AreEqual(0, kit.Count("call"), "silent");
                int frames = 0;
                while (creature.recoiling)
                {
                    BoardScene.Steps(1);
                    frames++;
                    if (frames == 25)
                        creature.Kill();
                    Assert.IsTrue(frames < 100, "the recoil ends");
                }
                Assert.AreEqual(51, frames, "the first frame past one second ends it, the second hit notwithstanding");
                Near.Equal(new Vector3(51 * 0.03f, 0, 0), creature.transform.position, 1e-3f, "1.5 units a second");
                Assert.AreEqual(0.0f, creature.recoilTime, "reset");
                BoardScene.Steps(5);
                Near.Equal(51 * 0.03f, creature.transform.position.x, 1e-3f, "and then it stands");
            });
        }

        // [SECTION] The wandering creature

        private static WanderingCreature Wanderer(CreatureKit kit, float x, float z, Transform home,
                                                  Action<WanderingCreature> setUp)
        {
            return kit.Creature<WanderingCreature>(x, z, 0, c => {
                c.homeMarker = home;
                if (setUp != null)
                    setUp(c);
            });
        }

        [Test]
        public static void AWanderingCreatureWakesWhenItsWalkerComesWithinHalfAUnitOfHome()
        {
            CreatureKit.Run(kit => {
                RescueWalker walker = kit.Scout(5.6f, 5.0f);
                Transform home = kit.Marker(5, 5);
                WanderingCreature creature = Wanderer(kit, 20, 20, home, null);
                BoardScene.Steps(2);
                Assert.IsTrue(home == null, "the home marker is gone");
                Assert.AreEqual(new Vector3(5, 0, 5), creature.homePosition, "its place kept");
                Assert.IsTrue(creature.target == walker.transform, "the tracked walker is its target");
                float interval = creature.callInterval;
                BoardScene.Steps(50);
                Assert.IsFalse(creature.active, "0.6 away: dormant");
                Assert.AreEqual(new Vector3(20, 0, 20), creature.transform.position, "no motion of its own");
                Assert.AreEqual(0.0f, creature.callElapsed, "the call timer stands");
                Assert.AreEqual(0, kit.Count("call"), "no calls");
                walker.transform.position = new Vector3(5.5f, 0, 5);
                BoardScene.Steps(1);
                Assert.IsTrue(creature.active, "0.5 away: awake");
                Assert.AreEqual(1, kit.Count("call"), "it calls once");
                Assert.AreEqual(interval, creature.callInterval, "the interval drawn at start");
                Assert.IsTrue(creature.transform.position != new Vector3(20, 0, 20), "and follows");
                walker.transform.position = new Vector3(50, 0, 50);
                BoardScene.Steps(5);
                Assert.IsTrue(creature.active, "it never goes dormant again");
                Near.Equal(0.1f, creature.callElapsed, 1e-4f, "its call timer runs");
            });
        }

        private struct SquareCase
        {
            public float dx;
            public float dz;
            public bool caught;
        }

        [Test]
        public static void AWanderingCreatureCatchesInsideTheSquareOfHalfWidthTwoPointThree()
        {
            SquareCase[] cases = {
                new SquareCase { dx = 2.29f, dz = 2.29f, caught = true },
                new SquareCase { dx = -2.29f, dz = 2.29f, caught = true },
                new SquareCase { dx = 2.3f, dz = 0.0f, caught = false },
                new SquareCase { dx = 0.0f, dz = -2.3f, caught = false },
            };
            foreach (SquareCase c in cases)
            {
                CreatureKit.Run(kit => {
                    RescueWalker walker = kit.Scout(10 + c.dx, 10 + c.dz);
                    WanderingCreature creature = Wanderer(kit, 10, 10, kit.Marker(10 + c.dx, 10 + c.dz),
                                                          w => w.followRate = 0.0f);
                    string what = "at " + c.dx + ", " + c.dz;
                    BoardScene.Steps(2);
                    Assert.IsTrue(creature.active, what + ": awake");
                    Assert.AreEqual(c.caught, walker == null || walker.IsRemoved(), what);
                    Assert.AreEqual(c.caught ? 1 : 0, LevelDirector.Instance.walkersLost, what + ": counted lost");
                    Assert.AreEqual(c.caught ? 1 : 0, kit.Count("caught"), what + ": the caught sound");
                    Assert.AreEqual(c.caught ? 1 : 0, ArrowKit.Copies("Caught").Count, what + ": the effect");
                    Assert.AreEqual(c.caught ? 1 : 0, HostileWalkerTests.FlashCount(), what + ": the flash");
                });
            }
        }

        [Test]
        public static void AnUntouchableWalkerIsNeverCaught()
        {
            CreatureKit.Run(kit => {
                RescueWalker walker = kit.Scout(11, 10);
                walker.untouchable = true;
                WanderingCreature creature = Wanderer(kit, 10, 10, kit.Marker(11, 10), null);
                BoardScene.Steps(20);
                Assert.IsTrue(creature.active && !walker.IsRemoved(), "held by a piece: safe");
                Assert.IsTrue(creature.targetWalker == walker, "its walker looked up");
                walker.untouchable = false;
                BoardScene.Steps(1);
                Assert.IsTrue(walker.IsRemoved(), "let go: caught");
            });
        }

        [Test]
        public static void ADestroyedTargetIsReplacedByTheTrackedWalker()
        {
            CreatureKit.Run(kit => {
                RescueWalker tracked = kit.Scout(30, 30);
                RescueWalker other = kit.Scout(5, 0);
                WanderingCreature creature = Wanderer(kit, 0, 0, kit.Marker(5, 0), w => {
                    w.target = other.transform;
                    w.followRate = 0.0f;
                });
                BoardScene.Steps(2);
                Assert.IsTrue(creature.active && creature.target == other.transform, "woken by its own target");
                other.Remove();
                BoardScene.Steps(2);
                Assert.IsTrue(creature.target == tracked.transform, "the tracked walker in its place");
                Assert.IsTrue(creature.targetWalker == tracked, "and its walker");
            });
        }

        private struct HeadingCase
        {
            public float angle;
            public int heading;
        }

        [Test]
        public static void HeadingBandsEndAtZeroPointSevenFiveAndTwoPointTwoFive()
        {
            HeadingCase[] cases = {
                new HeadingCase { angle = 0.0f, heading = 1 },
                new HeadingCase { angle = 0.7499f, heading = 1 },
                new HeadingCase { angle = 0.75f, heading = 2 },
                new HeadingCase { angle = -0.75f, heading = 4 },
                new HeadingCase { angle = 2.2499f, heading = 2 },
                new HeadingCase { angle = 2.25f, heading = 3 },
                new HeadingCase { angle = -2.25f, heading = 4 },
                new HeadingCase { angle = -2.2501f, heading = 3 },
                new HeadingCase { angle = 3.1416f, heading = 3 },
                new HeadingCase { angle = -3.1416f, heading = 3 },
            };
            foreach (HeadingCase c in cases)
                Assert.AreEqual(c.heading, WanderingCreature.HeadingOf(c.angle), "angle " + c.angle);
        }

        /// A model whose animation holds the six pose clips (raise 0.4 s, hold 0.6 s, lower 0.4 s), none playing.
        private static GameObject PoseModel(CreatureKit kit)
        {
            GameObject model = kit.board.scene.Make("Model");
            Bank.Child(kit.board.scene, model, "Body", Vector3.zero);
            Animation clips = model.AddComponent<Animation>();
            string[] names = {GameConstants.CreatureRaiseX, GameConstants.CreatureHoldX, GameConstants.CreatureLowerX,
                              GameConstants.CreatureRaiseZ, GameConstants.CreatureHoldZ, GameConstants.CreatureLowerZ};
            float[] lengths = {0.4f, 0.6f, 0.4f, 0.4f, 0.6f, 0.4f};
            for (int i = 0; i < names.Length; i++)
            {
                AnimationClip clip = new AnimationClip();
                clip.name = names[i];
                clip.SetCurve("Body", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0f, 0f, lengths[i], 1f));
                clips.AddClip(clip, names[i]);
            }
            clips.playAutomatically = false;
            return model;
        }

        private static string Playing(Animation clips)
        {
            foreach (string name in new[] {GameConstants.CreatureRaiseX, GameConstants.CreatureHoldX,
                                           GameConstants.CreatureLowerX, GameConstants.CreatureRaiseZ,
                                           GameConstants.CreatureHoldZ, GameConstants.CreatureLowerZ})
            {
                if (clips.IsPlaying(name))
                    return name;
            }
            return "none";
        }

        [Test]
        public static void PosesFollowTheHeadingAndTheirClipsAdvanceOnlyWhenIdle()
        {
            CreatureKit.Run(kit => {
                GameObject model = PoseModel(kit);
                Animation clips = model.animation;
                Behaviour[] indicators = new Behaviour[4];
                for (int i = 0; i < 4; i++)
                    indicators[i] = kit.board.scene.Make("Indicator" + i).AddComponent<Light>();
                RescueWalker walker = kit.Scout(0, 3);
                WanderingCreature creature = Wanderer(kit, 0, 0, kit.Marker(0, 3), w => {
                    w.model = model.transform;
                    w.indicators = indicators;
                    w.followRate = 0.0f;
                });
                Assert.AreEqual(WanderingCreature.kNoPose, creature.pose, "no pose before the first heading");
                Assert.IsTrue(walker != null, "made");
                BoardScene.Steps(1);
                Assert.AreEqual(1, creature.heading, "woken, the walker lies toward +Z");
                Assert.AreEqual(WanderingCreature.kPosePlusZ, creature.pose, "the +Z pose");
                Assert.AreEqual("True False False False",
                                string.Join(" ", Array.ConvertAll(indicators, b => b.enabled.ToString())),
                                "the +Z indicator alone");
                Assert.AreEqual("none", Playing(clips), "the pose's clips begin in the next frames");
                BoardScene.Steps(2);
                Assert.AreEqual(GameConstants.CreatureRaiseZ, Playing(clips), "raised once idle");
                int raising = 0;
                while (Playing(clips) == GameConstants.CreatureRaiseZ)
                {
                    Assert.AreEqual(2, creature.animationStep, "waits while the raise plays");
                    BoardScene.Steps(1);
                    raising++;
                    Assert.IsTrue(raising < 60, "the raise ends");
                }
                BoardScene.Steps(1);
                Assert.AreEqual(GameConstants.CreatureHoldZ, Playing(clips), "then held");
                Assert.IsTrue(raising >= 19 && raising <= 22, "after the raise's 0.4 s: " + raising);
                walker.transform.position = new Vector3(3, 0, 0.5f);
                BoardScene.Steps(1);
                Assert.AreEqual(2, creature.heading, "toward +X");
                Assert.AreEqual("False True False False",
                                string.Join(" ", Array.ConvertAll(indicators, b => b.enabled.ToString())),
                                "the +X indicator alone");
                BoardScene.Steps(1);
                Assert.AreEqual(GameConstants.CreatureLowerZ, Playing(clips), "the +Z pose is lowered first");
                Frames.StepUntil(() => Playing(clips) != GameConstants.CreatureLowerZ);
                BoardScene.Steps(1);
                Assert.AreEqual(GameConstants.CreatureRaiseX, Playing(clips), "then the +X pose is raised");
                walker.transform.position = new Vector3(-3, 0, 0);
                BoardScene.Steps(2);
                Assert.AreEqual(WanderingCreature.kPoseRest, creature.pose, "-X: at rest");
                Assert.AreEqual(GameConstants.CreatureLowerX, Playing(clips), "the +X pose is lowered");
                Frames.StepUntil(() => !clips.isPlaying);
                BoardScene.Steps(10);
                Assert.AreEqual("none", Playing(clips), "and nothing more");
            });
        }

        // [SECTION] Breaking pieces

        private struct BreakCase
        {
            public bool flying;
            public string broken;
        }

        [Test]
        public static void CreaturesBreakThePiecesCloserThanThreePointFive()
        {
            BreakCase[] cases = {
                new BreakCase { flying = false, broken = "fence block" },
                new BreakCase { flying = true, broken = "fence block pad" },
            };
            foreach (BreakCase c in cases)
            {
                CreatureKit.Run(kit => {
                    Fence fence = kit.board.At("Fence", 3.0f, 0, 0).AddComponent<Fence>();
                    BlockTile block = kit.board.At("Block", 0, 3.4f, 0).AddComponent<BlockTile>();
                    BoostPad pad = kit.board.At("Pad", 0, -1, 0).AddComponent<BoostPad>();
                    Fence far = kit.board.At("Far fence", -3.5f, 0, 0).AddComponent<Fence>();
                    BoardScene.Steps(1);
                    List<IBreakable> list = LevelDirector.Instance.breakables;
                    Assert.AreEqual(1, list.IndexOf(block) - list.IndexOf(fence), "neighbours in the list");
                    RescueWalker walker = kit.Scout(0, -40);
                    Creature creature;
                    if (c.flying)
                        creature = kit.Creature<FlyingCreature>(0, 0, 0, null);
                    else
                        creature = Wanderer(kit, 0, 0, kit.Marker(0, -40), w => w.followRate = 0.0f);
                    // The flyer heads for the walker far behind it: facing it, it moves away from the pieces.
                    creature.transform.eulerAngles = new Vector3(0, 180, 0);
                    Assert.IsTrue(walker != null, "made");
                    BoardScene.Steps(2);
                    List<string> broken = new List<string>();
                    if (fence == null)
                        broken.Add("fence");
                    if (block == null)
                        broken.Add("block");
                    if (pad == null)
                        broken.Add("pad");
                    string what = c.flying ? "flying" : "wandering";
                    Assert.AreEqual(c.broken, string.Join(" ", broken.ToArray()), what);
                    Assert.IsTrue(far != null && list.Contains(far), what + ": 3.5 away is out of reach");
                    int count = broken.Count;
                    Assert.AreEqual(count, kit.Count("break"), what + ": a break sound each");
                    Assert.AreEqual(count, ArrowKit.Copies("Puff").Count, what + ": a puff each");
                    Assert.IsFalse(list.Contains(fence) || list.Contains(block), what + ": off the list");
                    Assert.AreEqual(c.flying, !list.Contains(pad), what + ": the pad's entry");
                });
            }
        }
    }
}

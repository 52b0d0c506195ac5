using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Predators, which hunt one prey each, and the alarm pads that call them up.
    public static class PredatorTests
    {
        /// A predator over the point, started.
        private static Predator Spawned(float x, float z)
        {
            Predator predator = Predator.Spawn(new Vector3(x, 3, z));
            BoardScene.Steps(1);
            return predator;
        }

        /// Frames until the predator is gone.
        private static int UntilGone(Predator predator)
        {
            return Frames.StepUntil(() => predator == null);
        }

        [Test]
        public static void APredatorHoversForSevenTenthsOfASecondThenCriesOnceAsItChooses()
        {
            HazardKit.Run(kit => {
                // 0.03125 s a frame, exactly: the timer reaches 0.6875 in 22 frames and passes 0.7 in the 23rd.
                NativeHooks.SetFrameRate(32);
                TestPrey prey = kit.Prey(new Vector3(6, 0.5f, 0), GameConstants.PreyTag, 1);
                Predator predator = Predator.Spawn(new Vector3(2, 3, 1));
                Assert.AreEqual(new Vector3(2, 0.5f, 1), predator.transform.position, "at (x, 0.5, z)");
                Near.Equal(45.0f, predator.transform.eulerAngles.y, 1e-3f, "turned as its prefab is");
                Assert.AreEqual("Predator(Clone)", predator.gameObject.name, "a copy of the bank's predator");
                BoardScene.Steps(1);
                Assert.IsTrue(predator.state == predator.Wait, "waiting");
                float longest = 0;
                while (predator.state == predator.Wait)
                {
                    Assert.AreEqual(new Vector3(2, 0.5f, 1), predator.transform.position, "hovering at " + longest);
                    Assert.AreEqual(0, kit.Heard(kit.sounds.hazardLaunch), "silent while waiting");
                    longest = predator.waitTimer;
                    BoardScene.Steps(1);
                }
                Assert.AreEqual(0.6875f, longest, "it waited until its timer passed 0.7");
                Assert.IsTrue(predator.state == predator.Hunt, "hunting");
                Assert.AreEqual(1, kit.Heard(kit.sounds.hazardLaunch), "one cry");
                Assert.IsTrue(predator.prey == (IPrey)prey && predator.preyTransform == prey.transform, "its prey");
                Assert.IsTrue(prey.targeted, "marked targeted");
                Assert.AreEqual(0.0f, predator.waitTimer, "the wait timer is reset");
                UntilGone(predator);
                Assert.AreEqual(1, kit.Heard(kit.sounds.hazardLaunch), "still one cry");
            });
        }

        // (what each prey-tagged object is: its distance along +X, and whether it is prey, targeted or the priority
        // prey; the index of the one chosen, -1 for none)
        private sealed class Choice
        {
            public string what;
            public float[] distances;
            public string[] kinds;
            public int chosen;
        }

        [Test]
        public static void APredatorChoosesTheNearestUntargetedPreyWithinRangeOrThePriorityPrey()
        {
            Choice[] cases = {
                new Choice {what = "a tie at 3", distances = new[] {3f, 3f}, kinds = new[] {"prey", "prey"}, chosen = 0},
                new Choice {what = "the nearer", distances = new[] {4f, 2f}, kinds = new[] {"prey", "prey"}, chosen = 1},
                new Choice {what = "499.9", distances = new[] {499.9f}, kinds = new[] {"prey"}, chosen = 0},
                new Choice {what = "500", distances = new[] {500f}, kinds = new[] {"prey"}, chosen = -1},
                new Choice {what = "targeted", distances = new[] {1f, 5f}, kinds = new[] {"targeted", "prey"}, chosen = 1},
                new Choice {what = "no prey script", distances = new[] {1f, 5f}, kinds = new[] {"plain", "prey"}, chosen = 1},
                new Choice {what = "priority", distances = new[] {1f, 900f}, kinds = new[] {"prey", "first targeted"},
                            chosen = 1},
                new Choice {what = "nothing", distances = new float[0], kinds = new string[0], chosen = -1},
            };
            foreach (Choice each in cases)
            {
                HazardKit.Run(kit => {
                    List<GameObject> made = new List<GameObject>();
                    for (int i = 0; i < each.distances.Length; i++)
                    {
                        string kind = each.kinds[i];
                        Vector3 at = new Vector3(each.distances[i], 0.5f, 0);
                        string tag = kind.StartsWith("first") ? GameConstants.PreyFirstTag : GameConstants.PreyTag;
                        if (kind == "plain")
                        {
                            GameObject plain = kit.board.scene.Make("Plain");
                            plain.transform.position = at;
                            plain.tag = tag;
                            plain.AddComponent<NotPrey>();
                            made.Add(plain);
                            continue;
                        }
                        TestPrey prey = kit.Prey(at, tag, 1);
                        prey.targeted = kind.EndsWith("targeted");
                        made.Add(prey.gameObject);
                    }
                    Predator predator = Spawned(0, 0);
                    Frames.StepUntil(() => predator == null || predator.state == predator.Hunt);
                    string what = each.what;
                    if (each.chosen < 0)
                    {
                        Assert.IsTrue(predator == null || predator.prey == null, what + ": nothing chosen");
                        BoardScene.Steps(1);
                        Assert.IsTrue(predator == null, what + ": vanished after its cry");
                        Assert.AreEqual(1, kit.Heard(kit.sounds.hazardLaunch), what + ": the cry");
                        Assert.AreEqual(1, kit.Heard(kit.sounds.trapCatch), what + ": the explosion");
                        Assert.AreEqual(1, ArrowKit.Copies("Explosion").Count, what + ": the burst");
                        return;
                    }
                    GameObject expected = made[each.chosen];
                    if (what == "a tie at 3")
                        expected = GameObject.FindGameObjectsWithTag(GameConstants.PreyTag)[0];
                    Assert.IsTrue(predator.preyTransform == expected.transform, what + ": the prey chosen");
                    Vector3 look = (expected.transform.position - predator.transform.position).normalized;
                    Assert.IsTrue(Vector3.Distance(look, predator.transform.forward) < 1e-3f, what + ": looks at it");
                });
            }
        }

        [Test]
        public static void APredatorFliesAtFiveAndHitsOncePreyIsWithinItsScale()
        {
            HazardKit.Run(kit => {
                TestPrey prey = kit.Prey(new Vector3(6, 0.5f, 0), GameConstants.PreyTag, 0.8f);
                Predator predator = Spawned(0, 0);
                Frames.StepUntil(() => predator.state == predator.Hunt);
                Vector3 before = predator.transform.position;
                float distance = 0;
                while (predator != null)
                {
                    distance = Vector3.Distance(predator.transform.position, prey.transform.position);
                    before = predator.transform.position;
                    BoardScene.Steps(1);
                    if (predator != null)
                    {
                        Near.Equal(0.1f, Vector3.Distance(before, predator.transform.position), 1e-4f, "5 units a second");
                        Assert.AreEqual(0, prey.kills, "no hit yet");
                    }
                }
                Assert.IsTrue(distance >= 0.8f && distance < 0.9f, "the last frame started out of reach: " + distance);
                Assert.AreEqual(1, prey.kills, "one hit");
                Assert.AreEqual(1, kit.Heard(kit.sounds.trapCatch), "the explosion");
                List<GameObject> bursts = ArrowKit.Copies("Explosion");
                Assert.AreEqual(1, bursts.Count, "one burst");
                Assert.IsTrue(Vector3.Distance(bursts[0].transform.position, prey.transform.position) < 0.8f, "at the prey");
            });
        }

        [Test]
        public static void PreyBelowItsReachIsHitWhenTheDistanceGrowsAndThePredatorNeverFliesBelowPointFour()
        {
            HazardKit.Run(kit => {
                TestPrey prey = kit.Prey(new Vector3(5, 0, 0), GameConstants.PreyTag, 0.3f);
                Predator predator = Spawned(0, 0);
                Frames.StepUntil(() => predator.state == predator.Hunt);
                float lowest = 10;
                float nearest = 100;
                float previous = 100;
                bool grew = false;
                while (predator != null)
                {
                    lowest = Math.Min(lowest, predator.transform.position.y);
                    float d = Vector3.Distance(predator.transform.position, prey.transform.position);
                    nearest = Math.Min(nearest, d);
                    grew = grew || d > previous;
                    previous = d;
                    BoardScene.Steps(1);
                }
                Assert.IsTrue(Math.Abs(lowest - 0.4f) < 1e-5f, "held at 0.4 above the board: " + lowest);
                Assert.IsTrue(nearest >= 0.4f, "never within the prey's 0.3: " + nearest);
                Assert.IsFalse(grew, "the distance never grew from one frame to the next before the hit");
                Assert.AreEqual(1, prey.kills, "hit as it passed");
            });
        }

        [Test]
        public static void APredatorKillsAWalkerItHits()
        {
            HazardKit.Run(kit => {
                PlainStepWalker walker = kit.board.Walker<PlainStepWalker>(3, 0, 90, GameConstants.PreyTag);
                Predator predator = Spawned(0, 0);
                UntilGone(predator);
                Assert.IsTrue(walker == null, "removed");
                Assert.IsFalse(WalkerRegistry.walkers.Contains(walker), "and out of the registry");
            });
        }

        [Test]
        public static void APredatorWhosePreyIsDestroyedVanishesInItsNextFrameWithoutAHit()
        {
            HazardKit.Run(kit => {
                TestPrey prey = kit.Prey(new Vector3(20, 0.5f, 0), GameConstants.PreyTag, 1);
                Predator predator = Spawned(0, 0);
                Frames.StepUntil(() => predator.state == predator.Hunt);
                BoardScene.Steps(3);
                Assert.IsTrue(predator != null, "hunting");
                Object.DestroyImmediate(prey.gameObject);
                Assert.IsTrue(predator != null && predator.preyTransform == null, "the prey is gone");
                BoardScene.Steps(1);
                Assert.IsTrue(predator == null, "the predator vanished in its next frame");
                Assert.AreEqual(0, prey.kills, "without a hit");
                Assert.AreEqual(1, kit.Heard(kit.sounds.trapCatch), "with the explosion sound");
                Assert.AreEqual(1, ArrowKit.Copies("Explosion").Count, "in a burst");
            });
        }

        [Test]
        public static void APredatorSkipsPreyAnEarlierOneTargets()
        {
            HazardKit.Run(kit => {
                TestPrey near = kit.Prey(new Vector3(2, 0.5f, 0), GameConstants.PreyTag, 1);
                TestPrey far = kit.Prey(new Vector3(-8, 0.5f, 0), GameConstants.PreyTag, 1);
                Predator first = Spawned(0, 0);
                Predator second = Spawned(0, 0);
                Frames.StepUntil(() => second.state == second.Hunt);
                Assert.IsTrue(first.preyTransform == near.transform, "the first takes the nearer");
                Assert.IsTrue(second.preyTransform == far.transform, "the second the other");
                Frames.StepUntil(() => first == null && second == null);
                Assert.AreEqual("1 1", near.kills + " " + far.kills, "each hit its own");
            });
        }

        [Test]
        public static void WithoutAPredatorInTheBankNoneIsSpawned()
        {
            HazardKit.Run(kit => {
                PrefabBank.PredatorPrefab = null;
                Assert.IsTrue(Predator.Spawn(Vector3.zero) == null, "none");
                Assert.AreEqual(0, HazardKit.Predators().Count, "nothing made");
            });
        }

        // [SECTION] Alarm pads

        private static AlarmPad Pad(HazardKit kit, float x, float z)
        {
            GameObject holder = kit.board.At("Alarm", x, z, 0);
            holder.transform.position = new Vector3(x, 0.05f, z);
            holder.transform.localScale = new Vector3(0.9f, 1, 0.9f);
            GameObject lamp = Bank.Square(kit.board.scene, "Lamp");
            lamp.transform.parent = holder.transform;
            lamp.transform.localPosition = Vector3.up;
            Animation clips = holder.AddComponent<Animation>();
            AnimationClip alarm = new AnimationClip();
            alarm.name = GameConstants.AlarmClip;
            alarm.SetCurve("Lamp", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0f, 1f, 1f, 1.2f));
            clips.AddClip(alarm, GameConstants.AlarmClip);
            clips.playAutomatically = false;
            AlarmPad pad = holder.AddComponent<AlarmPad>();
            BoardScene.Steps(1);
            return pad;
        }

        [Test]
        public static void AnAlarmPadIsFloorFromItsStartAndWhileSolid()
        {
            HazardKit.Run(kit => {
                AlarmPad pad = Pad(kit, 2.4f, 1.0f);
                Assert.AreEqual(new Vector3(2, 0.05f, 1), pad.transform.position, "on its cell, its height kept");
                Assert.IsTrue(Board.Instance.GetUnit(2, 1) == (IUnit)pad, "registered");
                Assert.AreEqual(21, pad.GetKind(), "kind");
                Assert.IsTrue(LevelDirector.Instance.breakables.Contains(pad), "breakable");
                Assert.IsTrue(pad.GetTransform() == pad.transform, "its transform");
                Assert.AreEqual("1 1 True", pad.GetPopStyle() + " " + pad.GetPopGroup() + " " + pad.GetPopFlag(),
                                "pops uniformly in group 1 and stays");
                Assert.AreEqual(new Vector3(0.9f, 1, 0.9f), pad.GetBaseScale(), "its scale at start");
                Assert.IsTrue(FloorTile.IsFloor(2, 1) && !pad.IsSolid(), "floor from the start, not yet solid");
                pad.SetSolid(true);
                Assert.IsTrue(FloorTile.IsFloor(2, 1), "floor while solid");
                pad.SetSolid(false);
                Assert.IsFalse(FloorTile.IsFloor(2, 1), "made not solid: no floor");
                Renderer lamp = pad.transform.Find("Lamp").renderer;
                pad.SetVisible(false);
                Assert.IsTrue(!pad.IsVisible() && !lamp.enabled, "hidden with its parts");
                pad.SetVisible(true);
                Assert.IsTrue(pad.IsVisible() && lamp.enabled, "shown");
            });
        }

        [Test]
        public static void TheFirstWalkerOnASolidPadSpawnsOnePredatorOnce()
        {
            HazardKit.Run(kit => {
                AlarmPad pad = Pad(kit, 2, 0);
                RescueWalker scout = kit.board.Walker<RescueWalker>(2, 0, 90, GameConstants.RescueWalkerTag);
                pad.OnEnter(scout);
                Assert.IsFalse(pad.triggered, "before it is solid nothing happens");
                Assert.AreEqual(0, HazardKit.Predators().Count, "no predator");
                pad.SetSolid(true);
                GridMover mover = kit.board.At("Mover", 2, 0, 0).AddComponent<GridMover>();
                pad.OnEnter(mover);
                Assert.IsFalse(pad.triggered, "a mover that is no walker counts for nothing");
                pad.OnEnter(scout);
                Assert.IsTrue(pad.triggered, "raised");
                List<Predator> predators = HazardKit.Predators();
                Assert.AreEqual(1, predators.Count, "one predator");
                Assert.AreEqual(new Vector3(2, 0.5f, 0), predators[0].transform.position, "above the pad");
                Assert.AreEqual(1, kit.Heard(kit.sounds.gate), "the alarm sound");
                Assert.IsTrue(pad.animation.IsPlaying(GameConstants.AlarmClip), "the alarm clip");
                pad.OnEnter(kit.board.Walker<RescueWalker>(2, 0, 90, GameConstants.RescueWalkerTag));
                Assert.AreEqual(1, HazardKit.Predators().Count, "a later walker calls none");
                Assert.AreEqual(1, kit.Heard(kit.sounds.gate), "nor sounds it");
                Assert.IsTrue(FloorTile.IsFloor(2, 0), "a raised pad stays floor");
            });
        }

        [Test]
        public static void OnlyWalkersThatReactToAlarmPadsRaiseTheAlarm()
        {
            Assert.IsTrue(Array.IndexOf(RescueWalker.kReactsTo, UnitKind.AlarmPad) >= 0, "rescue walkers do");
            HazardKit.Run(kit => {
                kit.board.Row(0, 4, 0);
                AlarmPad pad = Pad(kit, 2, 0);
                pad.SetSolid(true);
                PlainStepWalker plain = kit.board.Released(0, 0, 90, 1.0f);
                Frames.StepUntil(() => plain.PosX() > 3.0f);
                Assert.IsFalse(pad.triggered, "a walker without kind 21 in its list walks over it");
                RescueWalker scout = kit.board.Walker<RescueWalker>(0, 0, 90, GameConstants.RescueWalkerTag);
                scout.Release();
                Frames.StepUntil(() => scout.PosX() > 2.5f);
                Assert.IsTrue(pad.triggered, "a rescue walker raises it");
                Assert.AreEqual(1, HazardKit.Predators().Count, "one predator");
            });
        }

        [Test]
        public static void ABreakRemovesThePadsFloorInAnyStateAndLeavesAFlyingPredatorAlone()
        {
            // (state before the break)
            foreach (string state in new[] {"started", "solid", "triggered"})
            {
                HazardKit.Run(kit => {
                    TestPrey prey = kit.Prey(new Vector3(30, 0.5f, 0), GameConstants.PreyTag, 1);
                    AlarmPad pad = Pad(kit, 0, 0);
                    if (state != "started")
                        pad.SetSolid(true);
                    if (state == "triggered")
                        pad.OnEnter(kit.board.Walker<RescueWalker>(0, 0, 90, GameConstants.RescueWalkerTag));
                    Predator predator = state == "triggered" ? HazardKit.Predators()[0] : null;
                    if (predator != null)
                        Frames.StepUntil(() => predator.state == predator.Hunt);
                    Creature.Break(pad);
                    Assert.IsFalse(FloorTile.IsFloor(0, 0), state + ": no floor");
                    Assert.IsFalse(LevelDirector.Instance.breakables.Contains(pad), state + ": off the list");
                    BoardScene.Steps(1);
                    Assert.IsTrue(pad == null, state + ": destroyed");
                    if (predator == null)
                        return;
                    Assert.IsTrue(predator != null && predator.state == predator.Hunt, "the predator flies on");
                    UntilGone(predator);
                    Assert.AreEqual(1, prey.kills, "and hits its prey");
                });
            }
        }
    }
}

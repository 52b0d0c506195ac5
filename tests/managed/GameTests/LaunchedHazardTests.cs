using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Hazard launchers and the rolling hazards they fire.
    public static class LaunchedHazardTests
    {
        private static HazardLauncher Launcher(HazardKit kit, float x, float z, float yaw, Action<HazardLauncher> setUp)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Launcher");
            holder.transform.position = new Vector3(x, 0.4f, z);
            holder.transform.eulerAngles = new Vector3(0, yaw, 0);
            HazardLauncher launcher = holder.AddComponent<HazardLauncher>();
            if (setUp != null)
                setUp(launcher);
            holder.active = true;
            BoardScene.Steps(1);
            return launcher;
        }

        /// Frames until the first hazard is live, at most `limit`; -1 when none came.
        private static int FramesToShot(int limit)
        {
            for (int frames = 1; frames <= limit; frames++)
            {
                BoardScene.Steps(1);
                if (HazardKit.Hazards().Count > 0)
                    return frames;
            }
            return -1;
        }

        [Test]
        public static void ALauncherClosesItsCellAndFiresOnlyOnceMoreThanItsDelayAndIntervalHavePassedLive()
        {
            // At 32 frames a second the frame time is exact, so the timer meets its limit exactly before it passes.
            // (start delay, interval, frames to the first shot)
            object[][] cases = {
                new object[] {0.0f, 1.5f, 49},
                new object[] {0.5f, 1.5f, 65},
                new object[] {1.0f, 0.25f, 41},
            };
            foreach (object[] each in cases)
            {
                float delay = (float)each[0];
                float interval = (float)each[1];
                string what = "delay " + delay + ", interval " + interval;
                HazardKit.Run(kit => {
                    NativeHooks.SetFrameRate(32);
                    HazardLauncher launcher = Launcher(kit, 2.4f, 1.0f, 0, l => {
                        l.startDelay = delay;
                        l.interval = interval;
                    });
                    Assert.AreEqual(new Vector3(2, 0, 1), launcher.transform.position, "on its cell at y 0");
                    Assert.IsTrue(Board.Instance.GetUnit(2, 1) == (IUnit)launcher, "registered");
                    Assert.AreEqual(13, launcher.GetKind(), "kind");
                    Assert.AreEqual("1 2 True", launcher.GetPopStyle() + " " + launcher.GetPopGroup() + " " +
                                                    launcher.GetPopFlag(), "pops uniformly in group 2 and stays");
                    Assert.IsTrue(Fence.IsExitBlocked(1, 1, Direction.PlusX) && Fence.IsExitBlocked(3, 1, Direction.MinusX) &&
                                      Fence.IsExitBlocked(2, 0, Direction.PlusZ) && Fence.IsExitBlocked(2, 2, Direction.MinusZ),
                                  "its cell is closed from the start");
                    Assert.AreEqual(-1, FramesToShot(200), "not live: no shot");
                    launcher.SetSolid(true);
                    Assert.AreEqual((int)each[2], FramesToShot(400), what + ": the first shot");
                    Assert.AreEqual(1, kit.Heard(kit.sounds.hazardLaunch), "with the launch sound");
                    Assert.IsTrue(Fence.IsExitBlocked(1, 1, Direction.PlusX), "the cell stays closed");
                });
            }
        }

        /// The grid directions of the first `count` hazards the launcher fires, and the world axes they roll along.
        private static string Shots(HazardLauncher launcher, int count)
        {
            List<string> shots = new List<string>();
            HashSet<RollingHazard> seen = new HashSet<RollingHazard>();
            Frames.StepUntil(() => {
                foreach (RollingHazard hazard in HazardKit.Hazards())
                {
                    if (!seen.Add(hazard))
                        continue;
                    Vector3 along = -hazard.transform.right;
                    shots.Add(hazard.direction + Axis(along));
                }
                return shots.Count >= count;
            });
            return string.Join(" ", shots.ToArray());
        }

        private static string Axis(Vector3 v)
        {
            if (Math.Abs(v.x) > 0.99f)
                return v.x > 0 ? "+X" : "-X";
            if (Math.Abs(v.z) > 0.99f)
                return v.z > 0 ? "+Z" : "-Z";
            return "?";
        }

        [Test]
        public static void FromYawZeroALauncherFiresTheFourWaysInTurnAndStartsOverOnZero()
        {
            HazardKit.Run(kit => {
                HazardLauncher launcher = Launcher(kit, 0, 0, 0, null);
                launcher.SetSolid(true);
                Assert.AreEqual("1-X 2+Z 3+X 0-Z 1-X", Shots(launcher, 5), "the shots' directions and axes");
                Assert.AreEqual(0.0f, launcher.heading, "heading 0 again");
                Near.Equal(0.0f, Mathf.DeltaAngle(launcher.transform.eulerAngles.y, 0), 1e-3f, "back at yaw 0");
            });
        }

        [Test]
        public static void AFixedLauncherAlwaysFiresTheSameWay()
        {
            HazardKit.Run(kit => {
                HazardLauncher launcher = Launcher(kit, 0, 0, 90, l => {
                    l.fixedHeading = true;
                    l.heading = 90;
                });
                launcher.SetSolid(true);
                Assert.AreEqual("2+Z 2+Z 2+Z", Shots(launcher, 3), "every shot toward +Z");
                Assert.AreEqual(90.0f, launcher.heading, "the heading is kept");
                Assert.IsFalse(launcher.turning, "it never turns");
            });
        }

        [Test]
        public static void TheShotTimerStandsStillWhileTheLauncherTurns()
        {
            HazardKit.Run(kit => {
                HazardLauncher launcher = Launcher(kit, 0, 0, 0, null);
                launcher.SetSolid(true);
                Frames.StepUntil(() => launcher.turning);
                float held = launcher.launchTimer;
                Assert.IsTrue(held > 0.45f, "it counted through the half second before the turn: " + held);
                int frames = 0;
                while (launcher.turning)
                {
                    Assert.AreEqual(held, launcher.launchTimer, "turning, frame " + frames);
                    BoardScene.Steps(1);
                    frames++;
                }
                Assert.IsTrue(frames > 10, "the turn took a while: " + frames);
                Near.Equal(90.0f, launcher.transform.eulerAngles.y, 1e-3f, "and ended on the heading");
                BoardScene.Steps(1);
                Assert.IsTrue(launcher.launchTimer > held, "the timer runs again");
            });
        }

        [Test]
        public static void ATurnThatLandsExactlyOnYawZeroEndsAndTheLauncherFiresAgain()
        {
            HazardKit.Run(kit => {
                // Straight onto 0: the yaw reads back as 0 there, not 360.
                HazardLauncher launcher = Launcher(kit, 0, 0, 0, l => l.heading = 0);
                launcher.turning = true;
                launcher.Turn();
                Assert.IsFalse(launcher.turning, "on the heading: the turn is over");
                // From 270 in one long frame, whose easing reaches the heading in one go.
                HazardLauncher late = Launcher(kit, 4, 4, 270, l => {
                    l.heading = 270;
                    l.interval = 0.1f;
                });
                late.SetSolid(true);
                NativeHooks.SetFrameRate(5);
                // The whole turn falls in the frame in which it begins.
                Frames.StepUntil(() => late.heading == 0.0f);
                Assert.IsFalse(late.turning, "the turn onto 0 is over");
                Assert.AreEqual("0 0", late.heading + " " + late.transform.eulerAngles.y, "on heading 0");
                NativeHooks.SetFrameRate(50);
                int shots = late.launchCount;
                BoardScene.Steps(10);
                Assert.IsTrue(late.launchCount > shots, "it fires again");
            });
        }

        [Test]
        public static void TheMuzzleEffectStandsHalfACellOutAndALittleDownAndTheRecoilPlays()
        {
            // (yaw, where the effect stands from the launcher on (3, 3))
            object[][] cases = {
                new object[] {0.0f, new Vector3(-0.5f, -0.15f, 0)},
                new object[] {90.0f, new Vector3(0, -0.15f, 0.5f)},
                new object[] {180.0f, new Vector3(0.5f, -0.15f, 0)},
            };
            foreach (object[] each in cases)
            {
                HazardKit.Run(kit => {
                    float yaw = (float)each[0];
                    HazardLauncher launcher = Launcher(kit, 3, 3, yaw, l => {
                        l.fixedHeading = true;
                        Animation clips = l.gameObject.AddComponent<Animation>();
                        AnimationClip recoil = new AnimationClip();
                        recoil.name = "recoil";
                        recoil.SetCurve("", typeof(Transform), "localScale.x", AnimationCurve.Linear(0f, 0.8f, 0.3f, 1f));
                        clips.AddClip(recoil, "recoil");
                        clips.clip = clips.GetClip("recoil");
                        clips.playAutomatically = false;
                    });
                    launcher.SetSolid(true);
                    Assert.IsFalse(launcher.animation.isPlaying, "still");
                    Frames.StepUntil(() => ArrowKit.Copies("Muzzle").Count > 0);
                    Vector3 offset = ArrowKit.Copies("Muzzle")[0].transform.position - new Vector3(3, 0, 3);
                    Vector3 expected = (Vector3)each[1];
                    Assert.IsTrue(Vector3.Distance(expected, offset) < 1e-4f, "yaw " + yaw + ": the effect at " + offset);
                    Assert.IsTrue(launcher.animation.IsPlaying("recoil"), "the launcher's own clip plays");
                });
            }
        }

        // [SECTION] The hazard

        [Test]
        public static void AHazardRollsAlongItsOwnMinusXAtFiveUnitsASecondJustAboveTheBoard()
        {
            // (yaw, grid direction, travel in 0.2 s)
            object[][] cases = {
                new object[] {0.0f, Direction.MinusX, new Vector3(-1, 0, 0)},
                new object[] {90.0f, Direction.PlusZ, new Vector3(0, 0, 1)},
                new object[] {180.0f, Direction.PlusX, new Vector3(1, 0, 0)},
                new object[] {270.0f, Direction.MinusZ, new Vector3(0, 0, -1)},
                new object[] {359.99f, Direction.MinusX, new Vector3(-1, 0, 0)},
                // No quarter turn: the direction stays as the prefab has it.
                new object[] {45.0f, Direction.PlusZ, new Vector3(-0.7071f, 0, 0.7071f)},
            };
            foreach (object[] each in cases)
            {
                HazardKit.Run(kit => {
                    kit.hazardPrefab.GetComponent<RollingHazard>().direction = Direction.PlusZ;
                    float yaw = (float)each[0];
                    RollingHazard hazard = RollingHazard.Launch(new Vector3(2, 0.7f, 3), Quaternion.Euler(0, yaw, 0));
                    Assert.AreEqual(new Vector3(2, 0.2f, 3), hazard.transform.position, "yaw " + yaw + ": placed");
                    Assert.AreEqual((int)each[1], hazard.direction, "yaw " + yaw + ": grid direction");
                    Assert.AreEqual(1, kit.Heard(kit.sounds.hazardLaunch), "the launch sound");
                    BoardScene.Steps(10);
                    Vector3 travelled = hazard.transform.position - new Vector3(2, 0.2f, 3);
                    Assert.IsTrue(Vector3.Distance((Vector3)each[2], travelled) < 1e-3f,
                                  "yaw " + yaw + ": travelled " + travelled);
                });
            }
        }

        [Test]
        public static void AHazardOnOpenCellsExplodesAfterTwoSecondsAboutTenUnitsOut()
        {
            HazardKit.Run(kit => {
                // At 32 frames a second each frame is exactly 0.03125 s and 0.15625 units: the age meets 2 s in frame
                // 64 and passes it in frame 65.
                NativeHooks.SetFrameRate(32);
                RollingHazard hazard = RollingHazard.Launch(new Vector3(0, 0, 0), Quaternion.identity);
                int frames = Frames.StepUntil(() => hazard == null);
                Assert.AreEqual(65, frames, "destroyed in the frame its age passed 2 s");
                List<GameObject> bursts = ArrowKit.Copies("Explosion");
                Assert.AreEqual(1, bursts.Count, "one explosion");
                Assert.AreEqual(-10.15625f, bursts[0].transform.position.x, "about ten units out");
                Assert.IsFalse(hazard.blockedSeen, "nothing blocked it; holes do not either");
            });
        }

        [Test]
        public static void AHazardExplodesWithinAFifthOfABlockedEdge()
        {
            // (yaw, what blocks, cell of the block test, the coordinate along the travel at which it must be gone)
            object[][] cases = {
                new object[] {0.0f, "wall", -2, 0, -2.3f},
                new object[] {0.0f, "closed", -2, 0, -2.3f},
                new object[] {90.0f, "closed", 0, 2, 2.3f},
                new object[] {270.0f, "wall", 0, -1, -1.3f},
            };
            foreach (object[] each in cases)
            {
                HazardKit.Run(kit => {
                    // 0.15625 units a frame, exactly.
                    NativeHooks.SetFrameRate(32);
                    float yaw = (float)each[0];
                    int cx = (int)each[2];
                    int cz = (int)each[3];
                    float limit = (float)each[4];
                    int d = RollingHazard.DirectionOfYaw((int)yaw);
                    if ((string)each[1] == "wall")
                        Fence.SetWall(d == Direction.MinusX ? 90 : 0, cx, cz, true);
                    else
                        Fence.CloseCell(cx + Direction.StepX(d), cz + Direction.StepZ(d));
                    Assert.IsTrue(Fence.IsExitBlocked(cx, cz, d), "the set-up blocks the exit");
                    RollingHazard hazard = RollingHazard.Launch(Vector3.zero, Quaternion.Euler(0, yaw, 0));
                    float last = 0;
                    Frames.StepUntil(() => {
                        if (hazard == null || hazard.IsExploded())
                            return true;
                        last = d == Direction.MinusX ? hazard.transform.position.x : hazard.transform.position.z;
                        return false;
                    });
                    Vector3 burst = ArrowKit.Copies("Explosion")[0].transform.position;
                    float at = d == Direction.MinusX ? burst.x : burst.z;
                    string what = "yaw " + yaw + " " + each[1] + ": exploded at " + at + " after " + last;
                    Assert.IsTrue(Math.Abs(at) > Math.Abs(limit) && Math.Abs(at) <= Math.Abs(limit) + 0.15625f, what);
                    Assert.IsTrue(Math.Abs(last) <= Math.Abs(limit), what + ": not before");
                    Assert.IsTrue(hazard == null, "destroyed");
                });
            }
        }

        [Test]
        public static void OnlyTheFirstRegisteredWalkerInReachIsHitAndOnlyWhenItIsARemovableRescueWalker()
        {
            // (what stands on (-1, 0), in registration order; whether the rescue walker is lost)
            object[][] cases = {
                new object[] {new[] {"rescue"}, true},
                new object[] {new[] {"untouchable"}, false},
                new object[] {new[] {"other"}, false},
                new object[] {new[] {"other", "rescue"}, false},
                new object[] {new[] {"rescue", "other"}, true},
            };
            foreach (object[] each in cases)
            {
                HazardKit.Run(kit => {
                    string[] standing = (string[])each[0];
                    string what = string.Join(" then ", standing);
                    RescueWalker scout = null;
                    PlainStepWalker other = null;
                    foreach (string kind in standing)
                    {
                        if (kind == "other")
                            other = kit.board.Walker<PlainStepWalker>(-1, 0, 90, null);
                        else
                        {
                            scout = kit.board.Walker<RescueWalker>(-1, 0, 90, GameConstants.RescueWalkerTag);
                            scout.untouchable = kind == "untouchable";
                        }
                    }
                    RollingHazard hazard = RollingHazard.Launch(Vector3.zero, Quaternion.identity);
                    BoardScene.Steps(20);
                    bool lost = (bool)each[1];
                    if (scout != null)
                        Assert.AreEqual(lost, scout == null, what + ": the rescue walker removed");
                    if (Array.IndexOf(standing, "other") >= 0)
                        Assert.IsTrue(other != null, what + ": the other walker is passed unharmed");
                    Assert.AreEqual(lost ? 1 : 0, LevelDirector.Instance.walkersLost, what + ": counted lost");
                    Assert.AreEqual(lost ? 1 : 0, kit.Heard(kit.sounds.hazardHits[0]) + kit.Heard(kit.sounds.hazardHits[1]),
                                    what + ": one of the hit sounds");
                    Assert.AreEqual(lost ? 1 : 0, ArrowKit.Copies("Caught").Count, what + ": the caught effect");
                    if (!lost)
                    {
                        Assert.IsTrue(hazard != null && hazard.transform.position.x < -1.5f, what + ": rolled on");
                        return;
                    }
                    Assert.IsTrue(hazard == null, what + ": the hazard exploded");
                    Assert.AreEqual(1, ArrowKit.Copies("Explosion").Count, "one explosion");
                    Vector3 caught = ArrowKit.Copies("Caught")[0].transform.position;
                    Assert.AreEqual(new Vector3(-1, 0, 0), caught, "the caught effect at the walker");
                });
            }
        }

        [Test]
        public static void AHitFlashesBlueAtTheWalker()
        {
            HazardKit.Run(kit => {
                kit.board.Walker<RescueWalker>(-1, 2, 90, GameConstants.RescueWalkerTag);
                RollingHazard.Launch(new Vector3(0, 0, 2), Quaternion.identity);
                Light flash = null;
                Frames.StepUntil(() => {
                    GameObject found = GameObject.Find(GameConstants.FlashObjectName);
                    flash = found != null ? found.GetComponent<Light>() : null;
                    return flash != null;
                });
                Assert.AreEqual(new Color(0, 0, 1, 1), flash.color, "blue");
                Assert.AreEqual(15.0f, flash.range, "range 15");
                Assert.AreEqual(new Vector3(-1, 0.3f, 2), flash.transform.position, "above the walker");
            });
        }
    }
}

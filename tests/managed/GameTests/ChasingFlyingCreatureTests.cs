using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The chasing creature that steers after the tracked walker and eats arrows, and the flying creature whose dive
    // opens the goal in slow motion.
    public static class ChasingFlyingCreatureTests
    {
        [Test]
        public static void AChasingCreatureCallsAtStartAndSteersInTheGroundPlane()
        {
            CreatureKit.Run(kit => {
                RescueWalker walker = kit.Scout(10, 0);
                walker.transform.position = new Vector3(10, 3, 0);
                ChasingCreature creature = kit.Creature<ChasingCreature>(0, 0, 0, null);
                BoardScene.Steps(1);
                Assert.AreEqual(1, kit.Count("call"), "a call at start");
                Quaternion expected = Quaternion.Slerp(Quaternion.identity, Quaternion.LookRotation(new Vector3(1, 0, 0)),
                                                       2.0f * 0.02f);
                Quaternion turned = creature.transform.rotation;
                Near.Equal(0.0f, Quaternion.Angle(expected, turned), 0.01f, "Slerp by 2 × Δt toward the walker");
                Vector3 forward = creature.transform.forward;
                Near.Equal(0.0f, forward.y, 1e-5f, "level although the walker stands higher");
                Near.Equal(forward * (1.2f * 0.02f), creature.transform.position, 1e-5f, "1.2 units a second");
                for (int i = 0; i < 50; i++)
                {
                    Vector3 before = creature.transform.position;
                    BoardScene.Steps(1);
                    Near.Equal(0.024f, (creature.transform.position - before).magnitude, 1e-5f, "frame " + i);
                }
                Assert.IsTrue(creature.transform.forward.x > forward.x, "turning on toward the walker");
            });
        }

        [Test]
        public static void WithoutAWalkerAChasingCreatureGoesStraightOn()
        {
            CreatureKit.Run(kit => {
                ChasingCreature creature = kit.Creature<ChasingCreature>(0, 0, 90, null);
                BoardScene.Steps(51);
                Near.Equal(new Vector3(51 * 0.024f, 0, 0), creature.transform.position, 1e-3f, "along +X");
                Near.Equal(90.0f, creature.transform.eulerAngles.y, 1e-3f, "unturned");
            });
        }

        [Test]
        public static void AChasingCreatureCatchesItsWalkerInsideTheSquare()
        {
            CreatureKit.Run(kit => {
                RescueWalker walker = kit.Scout(2.2f, 2.2f);
                walker.untouchable = true;
                ChasingCreature creature = kit.Creature<ChasingCreature>(0, 0, 0, null);
                BoardScene.Steps(2);
                Assert.IsTrue(!walker.IsRemoved() && creature.target == walker.transform, "untouchable: safe");
                walker.untouchable = false;
                int calls = kit.Count("call");
                BoardScene.Steps(1);
                Assert.IsTrue(walker.IsRemoved(), "caught");
                Assert.AreEqual(calls + 1, kit.Count("call"), "with a call");
                Assert.AreEqual(1, kit.Count("caught"), "and the caught sound");
                Assert.AreEqual(1, LevelDirector.Instance.walkersLost, "counted lost");
            });
        }

        [Test]
        public static void NearMeansInsideASquareOfHalfWidthTwoPointThree()
        {
            CreatureKit.Run(kit => {
                // Not yet started, so it stands where it was put.
                ChasingCreature creature = Bank.Asleep(kit.board.scene, "Chaser").AddComponent<ChasingCreature>();
                creature.transform.position = new Vector3(1, 0, -1);
                float[,] cases = {{2.29f, 2.29f, 1}, {-2.29f, -2.29f, 1}, {2.3f, 0, 0}, {0, -2.3f, 0}, {-2.31f, 0, 0}};
                for (int i = 0; i < cases.GetLength(0); i++)
                {
                    bool near = creature.IsNear(1 + cases[i, 0], -1 + cases[i, 1]);
                    Assert.AreEqual(cases[i, 2] == 1, near, "at " + cases[i, 0] + ", " + cases[i, 1]);
                }
            });
        }

        [Test]
        public static void AChasingCreatureEatsOneArrowAFrameTheFirstInTheBoardMapsOrder()
        {
            CreatureKit.Run(kit => {
                kit.board.Floor(2, 0, 0, 1, 1, 0, 3, 0);
                // Laid in this order: the map walks them so, whatever their distance.
                kit.kit.SceneArrow(2, 0, Direction.PlusX);
                kit.kit.SceneArrow(0, 1, Direction.PlusX);
                kit.kit.SceneArrow(1, 0, Direction.PlusX);
                kit.kit.SceneArrow(3, 0, Direction.PlusX);
                // Facing -X it moves away from them all.
                ChasingCreature creature = kit.Creature<ChasingCreature>(0.5f, 0, 270, null);
                List<string> left = new List<string>();
                for (int frame = 0; frame < 4; frame++)
                {
                    BoardScene.Steps(1);
                    string cells = "";
                    foreach (int[] cell in new[] {new[] {2, 0}, new[] {0, 1}, new[] {1, 0}, new[] {3, 0}})
                    {
                        if (ArrowKit.ArrowAt(cell[0], cell[1]) != null)
                            cells += (cells.Length > 0 ? " " : "") + cell[0] + "," + cell[1];
                    }
                    left.Add(cells);
                }
                Assert.AreEqual("0,1 1,0 3,0|1,0 3,0|3,0|3,0", string.Join("|", left.ToArray()),
                                "one a frame in map order; (3, 0) is 2.5 away along x");
                Assert.IsTrue(creature != null, "made");
            });
        }

        // [SECTION] The flying creature

        private static float Roll(Camera camera)
        {
            float z = camera.transform.eulerAngles.z;
            return z > 180.0f ? z - 360.0f : z;
        }

        private static FlyingCreature Flyer(CreatureKit kit)
        {
            return kit.Creature<FlyingCreature>(0, 0, 0, null);
        }

        [Test]
        public static void TheFifthHitStartsTheDiveAtHalfSpeedAndLaterHitsLeaveTheClock()
        {
            CreatureKit.Run(kit => {
                FlyingCreature creature = Flyer(kit);
                BoardScene.Steps(1);
                for (int hit = 1; hit <= 4; hit++)
                {
                    ((IPrey)creature).Kill();
                    Assert.IsFalse(creature.diving, "hit " + hit);
                    Assert.AreEqual(1.0f, Time.timeScale, "hit " + hit + ": the clock");
                }
                creature.Kill();
                Assert.IsTrue(creature.diving && creature.callSuspended, "the fifth starts the dive");
                Assert.AreEqual(0.5f, Time.timeScale, "in slow motion");
                Assert.AreEqual(5, kit.Count("hit"), "a hit sound each");
                Time.timeScale = 0.75f;
                creature.Kill();
                Assert.AreEqual(0.75f, Time.timeScale, "a sixth hit changes nothing");
                Assert.AreEqual(6, creature.hits, "though it counts");
            });
        }

        [Test]
        public static void TheDiveBurstsAtOnceThenEveryPointFourSecondsOpensTheGoalAndEnds()
        {
            CreatureKit.Run(kit => {
                Goal goal = kit.board.At("Goal", 5, 5, 0).AddComponent<Goal>();
                FlyingCreature creature = Flyer(kit);
                BoardScene.Steps(1);
                for (int hit = 0; hit < 5; hit++)
                    creature.Kill();
                List<float> bursts = new List<float>();
                float time = 0.0f;
                float openedAt = float.NaN;
                float lowestOpenHeight = float.NaN;
                float lastY = creature.transform.position.y;
                int frames = 0;
                while (creature != null)
                {
                    int before = ArrowKit.Copies("Burst").Count;
                    float scale = Time.timeScale;
                    float cameraRoll = Roll(kit.camera);
                    BoardScene.Steps(1);
                    time += 0.02f * scale;
                    frames++;
                    Assert.IsTrue(frames < 5000, "the dive ends");
                    if (ArrowKit.Copies("Burst").Count > before)
                    {
                        bursts.Add(time);
                        float roll = Roll(kit.camera);
                        Assert.IsTrue(roll != cameraRoll && Math.Abs(roll) <= 55.0f * 0.02f * scale + 1e-4f,
                                      "burst " + bursts.Count + " shakes the camera: " + roll);
                    }
                    if (creature == null)
                        break;
                    float y = creature.transform.position.y;
                    if (goal.opened && float.IsNaN(openedAt))
                    {
                        openedAt = y;
                        lowestOpenHeight = lastY;
                        Assert.AreEqual(1.0f, Time.timeScale, "the normal pace back as the goal opens");
                    }
                    else if (float.IsNaN(openedAt))
                        Assert.AreEqual(0.5f, Time.timeScale, "slow while above -5");
                    Assert.IsTrue(y >= -20.0f, "gone in the first frame below -20");
                    lastY = y;
                }
                Assert.IsTrue(openedAt < -5.0f && lowestOpenHeight >= -5.0f, "the goal opens in the first frame below -5");
                Near.Equal(0.01f, bursts[0], 1e-4f, "the first burst in the first frame");
                for (int i = 1; i < bursts.Count; i++)
                {
                    float gap = bursts[i] - bursts[i - 1];
                    Assert.IsTrue(gap >= 0.4f - 1e-4f && gap <= 0.44f + 1e-4f, "burst " + i + " after " + gap);
                }
                Assert.IsTrue(bursts.Count > 10, "bursts all the way down: " + bursts.Count);
                Assert.AreEqual(bursts.Count, kit.Count("explosion"), "an explosion sound each");
                Assert.AreEqual(1.0f, Time.timeScale, "the clock at its normal pace");
            });
        }

        [Test]
        public static void AFlyingCreatureGoneMidDiveGivesTheClockBack()
        {
            CreatureKit.Run(kit => {
                FlyingCreature creature = Flyer(kit);
                BoardScene.Steps(1);
                for (int hit = 0; hit < 5; hit++)
                    creature.Kill();
                BoardScene.Steps(3);
                Assert.AreEqual(0.5f, Time.timeScale, "slow");
                Object.Destroy(creature.gameObject);
                BoardScene.Steps(1);
                Assert.AreEqual(1.0f, Time.timeScale, "the slow motion goes with it");
            });
        }

        [Test]
        public static void WhileDivingItNeitherSteersNorBreaks()
        {
            CreatureKit.Run(kit => {
                RescueWalker walker = kit.Scout(10, 0);
                FlyingCreature creature = Flyer(kit);
                BoardScene.Steps(1);
                for (int hit = 0; hit < 5; hit++)
                    creature.Kill();
                Vector3 start = creature.transform.position;
                Fence fence = kit.board.At("Fence", start.x, start.z + 1, 0).AddComponent<Fence>();
                BoardScene.Steps(3);
                Assert.IsTrue(fence != null, "left alone");
                Assert.IsTrue(creature.transform.position.y < start.y, "it sinks");
                Assert.IsTrue(walker != null && !walker.IsRemoved(), "made");
            });
        }
    }
}

using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The slow walker and the arrow breaker: their speeds and reactions, the rescue walkers they destroy, the points
    // their falls score and the breaker's arrows and floor-keeping.
    public static class HostileWalkerTests
    {
        private static RescueWalker Scout(BoardScene board, float x, float z)
        {
            return board.Walker<RescueWalker>(x, z, 90, GameConstants.RescueWalkerTag);
        }

        private static string List(int[] kinds)
        {
            return string.Join(" ", Array.ConvertAll(kinds, k => k.ToString()));
        }

        [Test]
        public static void HostileWalkersStartWithTheirSpeedsAndReactions()
        {
            BoardScene.Run(board => {
                SlowWalker slow = board.Walker<SlowWalker>(0, 0, 90, null);
                ArrowBreaker breaker = board.Walker<ArrowBreaker>(1, 0, 90, null);
                Assert.AreEqual(0.7f, slow.speed, "slow walker");
                Assert.AreEqual(1.0f, breaker.speed, "arrow breaker");
                Assert.AreEqual("1 3 4 5 2 8", List(slow.reactsTo), "the slow walker's list");
                Assert.AreEqual("1", List(breaker.reactsTo), "the breaker's list");
                Assert.IsTrue(WalkerRegistry.walkers.Contains(slow) && WalkerRegistry.walkers.Contains(breaker),
                              "both registered");
                Assert.IsTrue(LevelDirector.Instance.walkerTotal == 0, "neither counts among the walkers to save");
            });
        }

        private struct ReachCase
        {
            public float offset;
            public bool destroyed;
        }

        [Test]
        public static void ARescueWalkerWithinReachIsDestroyedInTheNextStep()
        {
            ReachCase[] cases = {
                new ReachCase { offset = 0.44f, destroyed = true },
                new ReachCase { offset = 0.46f, destroyed = false },
            };
            foreach (ReachCase c in cases)
            {
                foreach (bool breakerKind in new[] {false, true})
                {
                    ArrowKit.Run(kit => {
                        kit.board.Row(0, 4, 0);
                        RescueWalker scout = Scout(kit.board, 0, c.offset);
                        Walker hostile = breakerKind ? (Walker)kit.board.Walker<ArrowBreaker>(0, 0, 90, null)
                                                     : kit.board.Walker<SlowWalker>(0, 0, 90, null);
                        hostile.Release();
                        string what = (breakerKind ? "breaker" : "slow walker") + " at " + c.offset;
                        ClearFlashes();
                        BoardScene.Steps(1);
                        Assert.AreEqual(c.destroyed, scout == null || scout.IsRemoved(), what);
                        Assert.AreEqual(c.destroyed ? 1 : 0, LevelDirector.Instance.walkersLost, what + ": lost");
                        Walker contact = breakerKind ? ((ArrowBreaker)hostile).contact : ((SlowWalker)hostile).contact;
                        Assert.AreEqual(c.destroyed, !ReferenceEquals(contact, null), what + ": the contact kept");
                        Assert.AreEqual(c.destroyed ? 1 : 0, FlashCount(), what + ": a flash where it stood");
                    });
                }
            }
        }

        /// Flashes left by an earlier test go, so that a count sees this test's own.
        public static void ClearFlashes()
        {
            foreach (Object found in Object.FindObjectsOfType(typeof(LightFlash)))
            {
                LightFlash flash = found as LightFlash;
                if (flash != null)
                    Object.DestroyImmediate(flash.gameObject);
            }
        }

        public static int FlashCount()
        {
            int count = 0;
            foreach (Object found in Object.FindObjectsOfType(typeof(LightFlash)))
                count += found != null ? 1 : 0;
            return count;
        }

        [Test]
        public static void OfTwoInReachOnlyTheFirstRegisteredGoesInAStep()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 4, 0);
                RescueWalker first = Scout(kit.board, 0, 0.3f);
                RescueWalker second = Scout(kit.board, 0, -0.3f);
                SlowWalker slow = kit.board.Walker<SlowWalker>(0, 0, 90, null);
                slow.Release();
                BoardScene.Steps(1);
                Assert.IsTrue(first.IsRemoved(), "the first registered");
                Assert.IsFalse(second.IsRemoved(), "the second waits for the next step");
                BoardScene.Steps(1);
                Assert.IsTrue(second.IsRemoved(), "and goes then");
            });
        }

        [Test]
        public static void AnUntouchableWalkerIsSkippedAndShieldsTheNext()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 4, 0);
                RescueWalker held = Scout(kit.board, 0, 0.3f);
                RescueWalker other = Scout(kit.board, 0, -0.3f);
                held.untouchable = true;
                ArrowBreaker breaker = kit.board.Walker<ArrowBreaker>(0, 0, 90, null);
                breaker.Release();
                BoardScene.Steps(1);
                Assert.IsTrue(breaker.contact == held, "the first in reach is the contact");
                Assert.IsFalse(held.IsRemoved(), "untouchable: left alone");
                Assert.IsFalse(other.IsRemoved(), "the check stops at the first match");
                held.untouchable = false;
                BoardScene.Steps(1);
                Assert.IsTrue(held.IsRemoved(), "touchable again: destroyed");
            });
        }

        [Test]
        public static void AFallScoresAsItStartsAndAgainWhenTheWalkerIsGone()
        {
            foreach (bool breakerKind in new[] {false, true})
            {
                ArrowKit.Run(kit => {
                    kit.board.Row(0, 1, 0);
                    Walker hostile = breakerKind ? (Walker)kit.board.Walker<ArrowBreaker>(0, 0, 90, null)
                                                 : kit.board.Walker<SlowWalker>(0, 0, 90, null);
                    string what = breakerKind ? "breaker" : "slow walker";
                    int before = ScoreCounter.Total();
                    hostile.Release();
                    BoardScene.Steps(1);
                    Assert.AreEqual(before, ScoreCounter.Total(), what + ": nothing while on the floor");
                    // The floor goes from under it.
                    FloorTile.SetFloor(Board.Key(0, 0), false);
                    Frames.StepUntil(() => hostile.fallen);
                    Assert.AreEqual(breakerKind ? 300 : 150, ScoreCounter.Total() - before, what + ": the fall");
                    Assert.IsTrue(hostile.rigidbody != null, what + ": falls under physics");
                    Frames.StepUntil(() => hostile == null);
                    Assert.AreEqual(breakerKind ? 800 : 400, ScoreCounter.Total() - before, what + ": and its end");
                    Assert.AreEqual(0, LevelDirector.Instance.walkersLost, what + ": no loss of the player's");
                });
            }
        }

        [Test]
        public static void TheBreakerRemovesTheArrowItEntersWaitsAndTakesThePlainRuleOnce()
        {
            ArrowKit.Run(kit => {
                // Floor goes on east of the arrow, none north of it: only the plain rule leaves northward.
                kit.board.Row(0, 4, 0);
                PlayerArrow arrow = kit.SceneArrow(2, 0, Direction.PlusZ);
                ArrowBreaker breaker = kit.board.Walker<ArrowBreaker>(0, 0, 90, null);
                breaker.Release();
                Frames.StepUntil(() => breaker.justBroke);
                Assert.IsTrue(ArrowKit.ArrowAt(2, 0) == null, "the arrow is off the board");
                BoardScene.Steps(1);
                Assert.IsTrue(arrow == null, "and destroyed");
                Assert.AreEqual(Direction.PlusZ, breaker.direction, "it turned the breaker first");
                Assert.AreEqual("2,0", breaker.CellX() + "," + breaker.CellZ(), "on the arrow's cell");
                int standing = 1;
                while (!breaker.moving)
                {
                    BoardScene.Steps(1);
                    standing++;
                    Assert.IsTrue(standing < 40, "it walks on");
                }
                Assert.IsTrue(standing == 15 || standing == 16, "0.3 s of standing, then the decision: " + standing);
                Assert.IsFalse(breaker.justBroke, "once");
                Assert.AreEqual("2,1", breaker.targetX + "," + breaker.targetZ, "straight on by the plain rule");
                Frames.StepUntil(() => breaker.fallen);
            });
        }

        [Test]
        public static void AtAFloorEdgeTheBreakerTurnsWhereTheFloorGoesOnAndASlowWalkerWalksOff()
        {
            int right = Direction.Right(Direction.PlusX);
            foreach (bool breakerKind in new[] {false, true})
            {
                ArrowKit.Run(kit => {
                    kit.board.Floor(0, 0, 1, 0, 1 + Direction.StepX(right), Direction.StepZ(right));
                    Walker hostile = breakerKind ? (Walker)kit.board.Walker<ArrowBreaker>(0, 0, 90, null)
                                                 : kit.board.Walker<SlowWalker>(0, 0, 90, null);
                    hostile.Release();
                    Frames.StepUntil(() => hostile.fallen || hostile.direction != Direction.PlusX);
                    if (breakerKind)
                    {
                        Assert.IsFalse(hostile.fallen, "the breaker keeps to the floor");
                        Assert.AreEqual(right, hostile.direction, "turning right at (1, 0)");
                        Assert.AreEqual((1 + Direction.StepX(right)) + "," + Direction.StepZ(right),
                                        hostile.targetX + "," + hostile.targetZ, "toward the floor");
                    }
                    else
                        Assert.IsTrue(hostile.fallen && hostile.CellX() == 2, "the slow walker walks off eastward");
                });
            }
        }
    }
}

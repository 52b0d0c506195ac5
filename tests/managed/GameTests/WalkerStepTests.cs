using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // Counts its fixed steps.
    public class FixedStepCounter : MonoBehaviour
    {
        public int steps;

        private void FixedUpdate()
        {
            steps++;
        }
    }

    // Walkers stepping in the fixed step: moving, arriving and deciding, waiting, keeping their distance, falling.
    public static class WalkerStepTests
    {
        [Test]
        public static void FiftyFixedStepsStayBelowOneSecondAndFiftyOneReachIt()
        {
            float sum = 0.0f;
            for (int i = 0; i < 50; i++)
                sum += 0.02f;
            Assert.IsTrue(sum < 1.0f, "50 sums: " + sum.ToString("R"));
            sum += 0.02f;
            Assert.IsTrue(sum >= 1.0f, "51 sums: " + sum.ToString("R"));
        }

        [Test]
        public static void EveryFrameAtFiftyIsOneFixedStep()
        {
            BoardScene.Run(board => {
                FixedStepCounter counter = board.scene.Add<FixedStepCounter>("Counter");
                BoardScene.Steps(1);
                int before = counter.steps;
                for (int frame = 1; frame <= 300; frame++)
                {
                    BoardScene.Steps(1);
                    Assert.AreEqual(before + frame, counter.steps, "frame " + frame);
                }
                Near.Equal(0.02f, Time.fixedDeltaTime, 0.0f, "the fixed step");
            });
        }

        [Test]
        public static void AWalkerAdvancesEachStepAndSnapsToTheCentreInItsFiftyFirstMove()
        {
            BoardScene.Run(board => {
                board.Row(0, 3, 0);
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                Assert.AreEqual(3, walker.direction, "yaw 90 faces +X");
                BoardScene.Steps(1);
                Assert.IsTrue(walker.moving, "the first step decides");
                Assert.AreEqual("1,0", walker.targetX + "," + walker.targetZ, "straight on");
                Assert.AreEqual(Vector3.zero, walker.Position(), "without moving");
                float expected = 0.0f;
                for (int move = 1; move <= 50; move++)
                {
                    BoardScene.Steps(1);
                    expected += 0.02f;
                    Assert.IsTrue(walker.moving, "still moving in move " + move);
                    Assert.AreEqual(expected, walker.progress, "progress after move " + move);
                    Near.Equal(expected, walker.PosX(), 1e-5f, "x after move " + move);
                }
                BoardScene.Steps(1);
                Assert.AreEqual(new Vector3(1, 0, 0), walker.Position(), "snapped exactly in move 51");
                Assert.IsTrue(walker.arrived, "arrived");
                Assert.IsTrue(walker.moving && walker.targetX == 2, "and decided for (2, 0) in the same step");
                Assert.AreEqual(0.0f, walker.progress, "the overshoot is dropped");
            });
        }

        [Test]
        public static void AWalkerWithoutADirectionStillArrivesAfterOneOverItsSpeed()
        {
            BoardScene.Run(board => {
                board.Row(0, 3, 0);
                PlainStepWalker walker = board.Released(0, 0, 90, 2.0f);
                BoardScene.Steps(1);
                walker.direction = Direction.None;
                int steps = 0;
                while (!walker.arrived && steps < 100)
                {
                    BoardScene.Steps(1);
                    steps++;
                    if (!walker.arrived)
                        Assert.AreEqual(Vector3.zero, walker.Position(), "in place, step " + steps);
                }
                Assert.AreEqual(25, steps, "0.04 a step: 1 / speed = 0.5 s");
                Assert.AreEqual(new Vector3(1, 0, 0), walker.Position(), "snapped to its target");
                Assert.IsFalse(walker.moving, "and no exit for direction 4");
            });
        }

        [Test]
        public static void AWaitingWalkerEntersItsCellsPieceEveryStepOfTheWait()
        {
            BoardScene.Run(board => {
                board.Row(0, 3, 0);
                CountingPiece piece = board.scene.Add<CountingPiece>("Piece");
                Board.Instance.RegisterUnit(0, 0, piece);
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                walker.reactsTo = new[] {UnitKind.DirectionPad};
                walker.wait = 0.3f;
                int steps = 0;
                while (!walker.moving && steps < 100)
                {
                    BoardScene.Steps(1);
                    steps++;
                }
                Assert.AreEqual(steps, piece.entries, "entered on every decision");
                // 0.3f less fifteen times 0.02f is still a hair above 0, so the wait takes a sixteenth step.
                Assert.AreEqual(17, steps, "16 steps of waiting, then it goes");
                Assert.IsTrue(walker.wait <= 0.0f, "the wait is spent");
            });
        }

        [Test]
        public static void AWalkerDoesNotEnterAPieceItDoesNotReactTo()
        {
            BoardScene.Run(board => {
                board.Row(0, 3, 0);
                CountingPiece piece = board.scene.Add<CountingPiece>("Piece");
                piece.turnTo = Direction.MinusZ;
                Board.Instance.RegisterUnit(1, 0, piece);
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                walker.reactsTo = new[] {UnitKind.Reverser};
                BoardScene.Steps(60);
                Assert.AreEqual(0, piece.entries, "not entered");
                Assert.AreEqual(Direction.PlusX, walker.direction, "and not turned");
                walker.reactsTo = new[] {UnitKind.DirectionPad};
                walker.transform.position = new Vector3(1, 0, 0);
                walker.moving = false;
                BoardScene.Steps(1);
                Assert.AreEqual(1, piece.entries, "entered once it reacts");
            });
        }

        [Test]
        public static void AFollowerCreepsAtAboutFourTenthsAndAStoppedLeaderDoesNotHoldItBack()
        {
            BoardScene.Run(board => {
                board.Row(0, 9, 0);
                PlainStepWalker leader = board.Released(0.6f, 0, 90, 1.0f);
                PlainStepWalker follower = board.Released(0, 0, 90, 1.0f);
                leader.transform.position = new Vector3(0.6f, 0, 0);
                follower.scale = 1.0f;
                leader.moving = true;
                leader.targetX = 9;
                follower.moving = true;
                follower.targetX = 9;
                float start = follower.PosX();
                BoardScene.Steps(10);
                float crept = follower.PosX() - start;
                Near.Equal(10 * 0.02f * (1.0f - 1.0f / 1.7f), crept, 1e-4f, "about 0.41 of its speed");
                leader.SetStopped(true);
                start = follower.PosX();
                BoardScene.Steps(10);
                Near.Equal(10 * 0.02f, follower.PosX() - start, 1e-4f, "full speed into a stopped leader");
            });
        }

        [Test]
        public static void AWalkerOffTheFloorFallsIsPushedAndIsRemovedAfterMoreThanASecond()
        {
            BoardScene.Run(board => {
                board.Row(0, 1, 0);
                PlainStepWalker walker = board.Released(1, 0, 90, 1.0f);
                int steps = 0;
                while (!walker.fallen && steps < 200)
                {
                    BoardScene.Steps(1);
                    steps++;
                }
                Assert.IsTrue(walker.fallen, "it fell");
                // The first step past half a cell, and the physics step that followed it with the push.
                Assert.IsTrue(walker.PosX() >= 1.5f && walker.PosX() < 1.56f, "fell past 1.5: " + walker.PosX());
                Assert.IsTrue(Mathf.RoundToInt(walker.PosX()) == 2, "that cell is (2, 0)");
                Assert.IsTrue(walker.rigidbody != null, "physics took over");
                Assert.IsTrue(walker.untouchable && walker.stopped, "untouchable and stopped");
                Assert.IsFalse(walker.Remove(), "no removal during the fall");
                Assert.AreEqual(1, WalkerRegistry.walkers.Count, "still registered");
                BoardScene.Steps(49);
                Assert.AreEqual(1, WalkerRegistry.walkers.Count, "50 steps are not more than a second");
                BoardScene.Steps(1);
                Assert.AreEqual(0, WalkerRegistry.walkers.Count, "removed in step 51 of the fall");
                Assert.IsTrue(walker.IsRemoved(), "by its own timer");
                BoardScene.Steps(1);
                Assert.IsTrue(walker == null, "and destroyed");
            });
        }

        [Test]
        public static void TheFallPushesAlongTheDirection()
        {
            BoardScene.Run(board => {
                board.Floor(0, 0);
                PlainStepWalker walker = board.Released(0, 0, 0, 1.0f);
                BoardScene.Steps(40);
                Assert.IsTrue(walker.fallen, "off toward +Z");
                BoardScene.Steps(5);
                Assert.IsTrue(walker.rigidbody.velocity.z > 0.5f, "pushed along +Z: " + walker.rigidbody.velocity);
                Near.Equal(0.0f, walker.rigidbody.velocity.x, 1e-3f, "and only along it");
            });
        }

        [Test]
        public static void AHeldWalkerFallsWhenItsTileBreaks()
        {
            BoardScene.Run(board => {
                List<FloorTile> tiles = board.Row(0, 1, 0);
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                walker.SetStopped(true);
                BoardScene.Steps(5);
                Assert.IsFalse(walker.fallen, "standing held on the floor");
                tiles[0].Break();
                BoardScene.Steps(1);
                Assert.IsTrue(walker.fallen, "falls in the next step");
            });
        }
    }
}

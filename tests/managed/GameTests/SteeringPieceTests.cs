using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The level's direction pieces: pads, bouncers, reversers, turning arrows and boost pads, on the rules harness.
    public static class SteeringPieceTests
    {
        public static T Piece<T>(BoardScene board, int x, int z, float yaw) where T : Component
        {
            T piece = board.At(typeof(T).Name, x, z, yaw).AddComponent<T>();
            BoardScene.Steps(1);
            return piece;
        }

        public static T Solid<T>(BoardScene board, int x, int z, float yaw) where T : PoppablePiece
        {
            T piece = Piece<T>(board, x, z, yaw);
            piece.SetSolid(true);
            return piece;
        }

        /// A plain walker standing on the cell, heading d, not released.
        private static PlainStepWalker Standing(BoardScene board, int x, int z, int d)
        {
            PlainStepWalker walker = board.Walker<PlainStepWalker>(x, z, 0, null);
            walker.direction = d;
            return walker;
        }

        private static RescueWalker Scout(BoardScene board, float x, float z, float yaw)
        {
            return board.Walker<RescueWalker>(x, z, yaw, GameConstants.RescueWalkerTag);
        }

        private struct TurnCase
        {
            public float yaw;
            /// The direction the piece gives a walker heading 0, 1, 2 and 3; "-" keeps the walker's own.
            public string given;
        }

        /// What the piece does to a walker on its cell heading each of the four directions, as "d0 d1 d2 d3".
        private static string Answers<T>(BoardScene board, float yaw) where T : PoppablePiece
        {
            T piece = Solid<T>(board, 2, 2, yaw);
            List<string> answers = new List<string>();
            for (int w = 0; w < 4; w++)
            {
                PlainStepWalker walker = Standing(board, 2, 2, w);
                ((IEnterable)piece).OnEnter(walker);
                answers.Add(walker.direction == w ? "-" : walker.direction.ToString());
                WalkerRegistry.walkers.Remove(walker);
                Object.DestroyImmediate(walker.gameObject);
            }
            return string.Join(" ", answers.ToArray());
        }

        private static void RunTable<T>(TurnCase[] cases) where T : PoppablePiece
        {
            foreach (TurnCase c in cases)
            {
                BoardScene.Run(board => {
                    Assert.AreEqual(c.given, Answers<T>(board, c.yaw), typeof(T).Name + " at yaw " + c.yaw);
                });
            }
        }

        [Test]
        public static void ADirectionPadSendsEveryWalkerTheWayOfItsQuarterTurnYaw()
        {
            RunTable<DirectionPad>(new[] {
                new TurnCase { yaw = 0, given = "- 0 0 0" },
                new TurnCase { yaw = 90, given = "1 - 1 1" },
                new TurnCase { yaw = 180, given = "2 2 - 2" },
                new TurnCase { yaw = 270, given = "3 3 3 -" },
                new TurnCase { yaw = -90, given = "3 3 3 -" },
                new TurnCase { yaw = 45, given = "- - - -" },
                new TurnCase { yaw = 91, given = "- - - -" },
            });
        }

        [Test]
        public static void AnAxisBouncerSendsBackAlongItsAxisAndLetsWalkersAcrossPass()
        {
            RunTable<AxisBouncer>(new[] {
                new TurnCase { yaw = 0, given = "2 - 0 -" },
                new TurnCase { yaw = 180, given = "2 - 0 -" },
                new TurnCase { yaw = 90, given = "- 3 - 1" },
                new TurnCase { yaw = 270, given = "- 3 - 1" },
                new TurnCase { yaw = 30, given = "- - - -" },
            });
        }

        [Test]
        public static void AReverserSendsEveryWalkerBack()
        {
            RunTable<Reverser>(new[] {
                new TurnCase { yaw = 0, given = "2 3 0 1" },
                new TurnCase { yaw = 45, given = "2 3 0 1" },
            });
        }

        private struct BlockCase
        {
            public string what;
            public Action block;
            public int direction;
        }

        [Test]
        public static void ATurnIntoAWallOrAClosedCellIsRefusedAndTheWalkersOwnRuleDecides()
        {
            // A walker from (2, 0) heading +Z reaches the pad on (2, 1), which points -X; the way on north is walled,
            // so when the turn is refused the walker's own rule takes it right, to +X.
            BlockCase[] cases = {
                new BlockCase { what = "open", block = () => {}, direction = Direction.MinusX },
                new BlockCase { what = "a fence between (1, 1) and (2, 1)",
                                block = () => Fence.SetWall(90, 2, 1, true), direction = Direction.PlusX },
                new BlockCase { what = "(1, 1) closed", block = () => Fence.CloseCell(1, 1),
                                direction = Direction.PlusX },
            };
            foreach (BlockCase c in cases)
            {
                BoardScene.Run(board => {
                    board.Row(0, 4, 1);
                    board.Floor(2, 0);
                    Fence.SetWall(0, 2, 2, true);
                    c.block();
                    Solid<DirectionPad>(board, 2, 1, 90);
                    PlainStepWalker walker = board.Released(2, 0, 0, 1.0f);
                    walker.reactsTo = new[] {UnitKind.DirectionPad};
                    Frames.StepUntil(() => Math.Abs(walker.PosX() - 2.0f) > 0.5f);
                    Assert.AreEqual(c.direction, walker.direction, c.what);
                    Near.Equal(1.0f, walker.PosZ(), 1e-4f, c.what + ": along the row");
                });
            }
        }

        [Test]
        public static void AWalkerAlreadyHeadingThePadsWayGoesOnAndAnOpenTurnIsTaken()
        {
            BoardScene.Run(board => {
                board.Row(0, 6, 0);
                board.Floor(3, 1, 3, 2, 3, 3);
                Solid<DirectionPad>(board, 1, 0, 270);
                Solid<DirectionPad>(board, 3, 0, 180);
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                walker.reactsTo = new[] {UnitKind.DirectionPad};
                Frames.StepUntil(() => walker.PosZ() > 1.5f);
                Assert.AreEqual(Direction.PlusZ, walker.direction, "turned onto +Z at (3, 0)");
                Near.Equal(3.0f, walker.PosX(), 1e-4f, "along x = 3");
            });
        }

        [Test]
        public static void DirectionPiecesActOnlyWhileSolidAndOnlyOnWalkers()
        {
            BoardScene.Run(board => {
                DirectionPad pad = Piece<DirectionPad>(board, 2, 2, 90);
                PlainStepWalker plain = Standing(board, 2, 2, Direction.PlusX);
                pad.OnEnter(plain);
                Assert.AreEqual(Direction.PlusX, plain.direction, "not solid: nothing");
                pad.SetSolid(true);
                pad.OnEnter(plain);
                Assert.AreEqual(Direction.MinusX, plain.direction, "solid: a plain walker turns");
                RescueWalker scout = Scout(board, 2, 2, 90);
                pad.OnEnter(scout);
                Assert.AreEqual(Direction.MinusX, scout.direction, "and so does a rescue walker");
                GridMover mover = board.At("Mover", 2, 2, 0).AddComponent<GridMover>();
                mover.direction = Direction.PlusX;
                pad.OnEnter(mover);
                Assert.AreEqual(Direction.PlusX, mover.direction, "a mover that is no walker is left alone");
                Assert.IsTrue(Board.Instance.GetUnit(2, 2) == (IUnit)pad, "registered on its cell");
                Assert.AreEqual("1 1", pad.GetPopStyle() + " " + pad.GetPopGroup(), "pops with style 1 in group 1");
            });
        }

        [Test]
        public static void APieceOnATakenCellStaysOffTheBoard()
        {
            BoardScene.Run(board => {
                Reverser first = Piece<Reverser>(board, 1, 1, 0);
                DirectionPad second = Piece<DirectionPad>(board, 1, 1, 0);
                Assert.IsTrue(Board.Instance.GetUnit(1, 1) == (IUnit)first, "the first keeps the cell");
                Assert.IsTrue(second != null, "the second is made but unregistered");
            });
        }

        // [SECTION] The turning arrow

        [Test]
        public static void ATurningArrowTurnsClockwiseEveryThreeSolidSecondsFirstInFrame151()
        {
            BoardScene.Run(board => {
                TurningArrow arrow = Solid<TurningArrow>(board, 2, 2, 0);
                List<string> turns = new List<string>();
                int last = arrow.direction;
                for (int frame = 1; frame <= 4 * 151 + 5; frame++)
                {
                    BoardScene.Steps(1);
                    if (arrow.direction != last)
                    {
                        turns.Add(frame + ":" + arrow.direction);
                        last = arrow.direction;
                    }
                }
                Assert.AreEqual("151:1 302:2 453:3 604:0", string.Join(" ", turns.ToArray()), "turns by frame");
            });
        }

        [Test]
        public static void ATurningArrowsYawEasesToNinetyTimesItsDirection()
        {
            BoardScene.Run(board => {
                TurningArrow arrow = Solid<TurningArrow>(board, 2, 2, 0);
                arrow.direction = Direction.MinusX;
                float expected = 0.0f;
                for (int frame = 0; frame < 5; frame++)
                {
                    BoardScene.Steps(1);
                    // Ten times the 0.02 s frame of the way that is left.
                    expected += (90.0f - expected) * 0.2f;
                    Near.Equal(expected, arrow.currentYaw, 1e-3f, "frame " + frame);
                    Near.Equal(expected, arrow.transform.eulerAngles.y, 1e-2f, "the model in frame " + frame);
                }
                arrow.direction = Direction.MinusZ;
                arrow.currentYaw = 350.0f;
                BoardScene.Steps(1);
                Near.Equal(352.0f, arrow.currentYaw, 1e-3f, "the short way round to 0");
            });
        }

        [Test]
        public static void ATurningArrowThatIsNotSolidNeitherTurnsNorMoves()
        {
            BoardScene.Run(board => {
                TurningArrow arrow = Piece<TurningArrow>(board, 2, 2, 90);
                arrow.direction = Direction.PlusZ;
                BoardScene.Steps(200);
                Assert.AreEqual(Direction.PlusZ, arrow.direction, "no turn");
                Assert.AreEqual(0.0f, arrow.turnTimer, "no time counted");
                Near.Equal(90.0f, arrow.transform.eulerAngles.y, 1e-3f, "the yaw stays as placed");
            });
        }

        [Test]
        public static void AWalkerTakesTheDirectionTheTurningArrowHasWhenItEnters()
        {
            BoardScene.Run(board => {
                TurningArrow arrow = Solid<TurningArrow>(board, 2, 2, 0);
                PlainStepWalker walker = Standing(board, 2, 2, Direction.PlusX);
                arrow.OnEnter(walker);
                Assert.AreEqual(Direction.MinusZ, walker.direction, "direction 0 at first");
                BoardScene.Steps(151);
                arrow.OnEnter(walker);
                Assert.AreEqual(Direction.MinusX, walker.direction, "direction 1 after the first turn");
            });
        }

        // [SECTION] The boost pad

        [Test]
        public static void ABoostPadBoostsRescueWalkersOnlyAndTurnsThemByItsYaw()
        {
            BoardScene.Run(board => {
                BoostPad pad = Solid<BoostPad>(board, 2, 2, 180);
                RescueWalker scout = Scout(board, 2, 2, 90);
                pad.OnEnter(scout);
                Assert.AreEqual(Direction.PlusZ, scout.direction, "turned by its yaw");
                Assert.AreEqual(3.0f, scout.speed, "3 cells a second");
                Assert.AreEqual(1.0f, scout.boostTime, "for a second");
                PlainStepWalker plain = Standing(board, 2, 2, Direction.PlusX);
                pad.OnEnter(plain);
                Assert.AreEqual(Direction.PlusX, plain.direction, "a plain walker is not turned");
                Assert.AreEqual(1.0f, plain.speed, "nor boosted");
            });
            BoardScene.Run(board => {
                BoostPad odd = Solid<BoostPad>(board, 2, 2, 45);
                RescueWalker scout = Scout(board, 2, 2, 90);
                odd.OnEnter(scout);
                Assert.AreEqual(Direction.PlusX, scout.direction, "an odd yaw turns nobody");
                Assert.AreEqual(3.0f, scout.speed, "but still boosts");
                odd.SetSolid(false);
                RescueWalker later = Scout(board, 2, 2, 90);
                odd.OnEnter(later);
                Assert.AreEqual(RescueWalker.kSpeed, later.speed, "not solid: no boost");
            });
        }

        [Test]
        public static void TwoBoostPadsInARowRestoreTheSpeedFromBeforeTheFirst()
        {
            BoardScene.Run(board => {
                board.Row(0, 1, 0);
                board.Row(4, 12, 0);
                BoostPad first = Solid<BoostPad>(board, 2, 0, 270);
                BoostPad second = Solid<BoostPad>(board, 3, 0, 270);
                Assert.IsTrue(FloorTile.IsFloor(2, 0) && FloorTile.IsFloor(3, 0), "each pad is its cell's floor");
                RescueWalker scout = Scout(board, 0, 0, 90);
                scout.Release();
                Frames.StepUntil(() => scout.PosX() >= 3.0f);
                Assert.AreEqual(3.0f, scout.speed, "boosted over both");
                Assert.AreEqual(RescueWalker.kSpeed, scout.speedBeforeBoost, "keeping the speed from before");
                Frames.StepUntil(() => scout.boostTime <= 0.0f);
                Assert.AreEqual(RescueWalker.kSpeed, scout.speed, "back to its own speed");
                Assert.IsFalse(scout.fallen, "walked on");
                Assert.IsTrue(first != null && second != null, "pads stand");
            });
        }

        [Test]
        public static void ABrokenBoostPadLeavesTheBoardAndAWalkerOnItFalls()
        {
            BoardScene.Run(board => {
                BoostPad pad = Solid<BoostPad>(board, 2, 0, 0);
                Assert.IsTrue(LevelDirector.Instance.breakables.Contains(pad), "breakable");
                PlainStepWalker walker = board.Released(2, 0, 90, 1.0f);
                walker.stopped = true;
                BoardScene.Steps(1);
                Assert.IsFalse(walker.fallen, "standing on the pad");
                Creature.Break(pad);
                Assert.IsFalse(FloorTile.IsFloor(2, 0), "the cell is a hole");
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == null, "off the board");
                Assert.IsFalse(LevelDirector.Instance.breakables.Contains(pad), "off the list");
                BoardScene.Steps(1);
                Assert.IsTrue(walker.fallen, "the walker falls");
                Assert.IsTrue(pad == null, "the pad's object is gone");
            });
        }
    }
}

using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The board's registry: walls on cell edges, closed cells, the two exit rules and the ordered maps.
    public static class BoardRulesTests
    {
        /// The exits of the cells around (cx, cz) that are blocked, as "x,z,d" sorted, within two cells.
        private static string BlockedExits(int cx, int cz)
        {
            List<string> blocked = new List<string>();
            for (int x = cx - 2; x <= cx + 2; x++)
            {
                for (int z = cz - 2; z <= cz + 2; z++)
                {
                    for (int d = 0; d < 4; d++)
                    {
                        if (Fence.IsExitBlocked(x, z, d))
                            blocked.Add(x + "," + z + "," + d);
                    }
                }
            }
            blocked.Sort(string.CompareOrdinal);
            return string.Join(" ", blocked.ToArray());
        }

        private struct WallCase
        {
            public int yaw;
            public string blocked;
        }

        [Test]
        public static void AFenceBlocksExactlyTheTwoSidesOfItsEdge()
        {
            WallCase[] cases = {
                new WallCase { yaw = 0, blocked = "2,4,2 2,5,0" },
                new WallCase { yaw = 90, blocked = "1,5,3 2,5,1" },
                new WallCase { yaw = 180, blocked = "" },
                new WallCase { yaw = 270, blocked = "" },
                new WallCase { yaw = 45, blocked = "" },
            };
            foreach (WallCase c in cases)
            {
                BoardScene.Run(board => {
                    Fence fence = board.At("Fence", 2, 5, c.yaw).AddComponent<Fence>();
                    BoardScene.Steps(1);
                    Assert.AreEqual(c.yaw, fence.yaw, "the rounded yaw");
                    Assert.AreEqual("", BlockedExits(2, 5), "yaw " + c.yaw + ": nothing before it is solid");
                    fence.SetSolid(true);
                    Assert.AreEqual(c.blocked, BlockedExits(2, 5), "yaw " + c.yaw + " once solid");
                    fence.Break();
                    Assert.AreEqual("", BlockedExits(2, 5), "yaw " + c.yaw + ": breaking removes both sides");
                    Assert.AreEqual(1, LevelDirector.Instance.breakables.Count, "it registered as breakable");
                });
            }
        }

        [Test]
        public static void TwoFencesOnOneEdgeEachKeepItWalled()
        {
            BoardScene.Run(board => {
                Fence first = board.At("Fence", 2, 5, 0).AddComponent<Fence>();
                Fence second = board.At("Fence", 2, 5, 0).AddComponent<Fence>();
                BoardScene.Steps(1);
                first.SetSolid(true);
                second.SetSolid(true);
                first.SetSolid(true);
                first.Break();
                Assert.AreEqual("2,4,2 2,5,0", BlockedExits(2, 5), "the other fence still stands there");
                second.Break();
                Assert.AreEqual("", BlockedExits(2, 5), "both gone");
                second.Break();
                Assert.AreEqual(0, Board.Instance.walls[0].Count, "a second break takes nothing more");
            });
        }

        [Test]
        public static void AClosedCellCannotBeEnteredButCanBeLeftAndEachClosureCounts()
        {
            BoardScene.Run(board => {
                Fence.CloseCell(3, 3);
                Assert.AreEqual("2,3,3 3,2,2 3,4,0 4,3,1", BlockedExits(3, 3), "entering from all four sides");
                Fence.CloseCell(3, 3);
                Fence.OpenCell(3, 3);
                Assert.AreEqual("2,3,3 3,2,2 3,4,0 4,3,1", BlockedExits(3, 3), "two closures, one opened");
                Fence.OpenCell(3, 3);
                Assert.AreEqual("", BlockedExits(3, 3), "open");
                Fence.OpenCell(3, 3);
                Assert.AreEqual("", BlockedExits(3, 3), "opening an open cell marks nothing");
            });
        }

        [Test]
        public static void AnExitOutsideTheFourDirectionsIsAnIndexError()
        {
            BoardScene.Run(board => {
                Assert.Throws<IndexOutOfRangeException>(() => Fence.IsExitBlocked(0, 0, 4), "direction 4");
                Assert.Throws<IndexOutOfRangeException>(() => Fence.IsExitBlocked(0, 0, -1), "direction -1");
            });
        }

        private static GridMover Mover(BoardScene board, int x, int z, int direction)
        {
            GridMover mover = board.At("Mover", x, z, 0).AddComponent<GridMover>();
            mover.direction = direction;
            return mover;
        }

        private static void WallAround(int x, int z, int d)
        {
            BoardMap<int>.Mark(Board.Instance.walls[d], Board.Key(x, z));
        }

        [Test]
        public static void TheExitRuleTriesStraightRightLeftBack()
        {
            int[][] orders = {new[] {0, 1, 3, 2}, new[] {1, 2, 0, 3}, new[] {2, 3, 1, 0}, new[] {3, 0, 2, 1}};
            for (int from = 0; from < 4; from++)
            {
                BoardScene.Run(board => {
                    GridMover mover = Mover(board, 4, 4, from);
                    List<string> taken = new List<string>();
                    for (int tries = 0; tries < 4; tries++)
                    {
                        mover.direction = from;
                        Assert.IsTrue(Fence.ChooseExit(mover), "from " + from + ": an exit is left");
                        taken.Add(mover.direction.ToString());
                        Assert.AreEqual(4 + Direction.StepX(mover.direction), mover.targetX, "target x");
                        Assert.AreEqual(4 + Direction.StepZ(mover.direction), mover.targetZ, "target z");
                        WallAround(4, 4, mover.direction);
                    }
                    Assert.AreEqual(string.Join(" ", Array.ConvertAll(orders[from], d => d.ToString())),
                                    string.Join(" ", taken.ToArray()), "the order from " + from);
                    mover.direction = from;
                    mover.targetX = 9;
                    Assert.IsFalse(Fence.ChooseExit(mover), "from " + from + ": all four blocked");
                    Assert.AreEqual(from, mover.direction, "the direction is kept");
                    Assert.AreEqual(9, mover.targetX, "and the target");
                });
            }
        }

        [Test]
        public static void AWalkerFacingPlusZWithTwoWallsTurnsLeft()
        {
            BoardScene.Run(board => {
                GridMover mover = Mover(board, 4, 4, 2);
                WallAround(4, 4, 2);
                WallAround(4, 4, 3);
                Assert.IsTrue(Fence.ChooseExit(mover), "one way is open");
                Assert.AreEqual(1, mover.direction, "left");
                Assert.AreEqual("3,4", mover.targetX + "," + mover.targetZ, "the target cell");
                mover.direction = 4;
                Assert.IsFalse(Fence.ChooseExit(mover), "no direction: no exit");
                Assert.IsFalse(FloorTile.ChooseFloorExit(mover), "neither by the floor rule");
                Assert.AreEqual(4, mover.direction, "unchanged");
            });
        }

        [Test]
        public static void TheFloorRuleFollowsTheFloorThroughWalls()
        {
            BoardScene.Run(board => {
                board.Floor(4, 4, 4, 5, 3, 4);
                GridMover mover = Mover(board, 4, 4, 3);
                WallAround(4, 4, 2);
                Assert.IsTrue(FloorTile.ChooseFloorExit(mover), "floor to the left of +X is +Z");
                Assert.AreEqual(2, mover.direction, "through the wall, which the floor rule does not read");
                Assert.AreEqual("4,5", mover.targetX + "," + mover.targetZ, "target");
            });
        }

        [Test]
        public static void TheFirstUnitOnACellKeepsIt()
        {
            BoardScene.Run(board => {
                CountingPiece first = board.scene.Add<CountingPiece>("First");
                CountingPiece second = board.scene.Add<CountingPiece>("Second");
                Board.Instance.RegisterUnit(1, 2, first);
                Board.Instance.RegisterUnit(1, 2, second);
                Assert.IsTrue(Board.Instance.GetUnit(1, 2) == (IUnit)first, "the first registration wins");
                Board.Instance.UnregisterUnit(1, 2);
                Board.Instance.UnregisterUnit(1, 2);
                Assert.IsTrue(Board.Instance.GetUnit(1, 2) == null, "gone, and a second unregister is harmless");
            });
        }

        [Test]
        public static void ATileIsFloorOnlyWhileSolidAndRemoveLeavesTheFloor()
        {
            BoardScene.Run(board => {
                FloorTile tile = board.At("Tile", 1.4f, 2.5f, 0).AddComponent<FloorTile>();
                tile.transform.position = new Vector3(1.4f, 0.3f, 2.5f);
                BoardScene.Steps(1);
                Assert.AreEqual(new Vector3(1, 0, 2), tile.transform.position, "moved to its cell, halves to even");
                Assert.IsFalse(FloorTile.IsFloor(1, 2), "not floor before it is solid");
                tile.SetSolid(true);
                Assert.IsTrue(FloorTile.IsFloor(1, 2), "floor");
                FloorTile.Remove(1, 2);
                Assert.IsTrue(FloorTile.IsFloor(1, 2), "removing the tile keeps the floor");
                Assert.AreEqual(0, Board.Instance.occupants.Count, "and the occupant is gone");
                FloorTile.SetFloor(Board.Key(1, 2), false);
                FloorTile.SetFloor(Board.Key(1, 2), false);
                Assert.IsFalse(FloorTile.IsFloor(1, 2), "membership only");
            });
        }

        [Test]
        public static void TheBoardMapEnumeratesInInsertionOrderAndReusesSlots()
        {
            BoardMap<int> map = new BoardMap<int>();
            foreach (int x in new[] {5, 1, 3, 2})
                map.Set(Board.Key(x, 0), x);
            map.Remove(Board.Key(1, 0));
            map.Set(Board.Key(9, 0), 9);
            map.Set(Board.Key(3, 0), 30);
            Assert.AreEqual("5 9 30 2", string.Join(" ", Array.ConvertAll(map.Values().ToArray(), v => v.ToString())),
                            "the freed slot goes to the next key; a replaced value keeps its place");
            Assert.AreEqual(4, map.Count, "count");
            Assert.IsFalse(map.ContainsKey(new Vector3(5, 0.5f, 0)), "a key with a y is another key");
        }

        [Test]
        public static void TheBoardIsMadeAfreshOnceItsObjectIsGone()
        {
            BoardScene.Run(board => {
                Board first = Board.Instance;
                FloorTile.SetFloor(Board.Key(0, 0), true);
                Assert.IsTrue(Board.Instance == first, "the same board while it lives");
                Object.DestroyImmediate(first.gameObject);
                Assert.IsFalse(FloorTile.IsFloor(0, 0), "a fresh, empty board");
                Assert.AreEqual(GameConstants.BoardObjectName, Board.Instance.gameObject.name, "on its own object");
            });
        }
    }
}

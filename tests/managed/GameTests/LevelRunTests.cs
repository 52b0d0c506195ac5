using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // A level of the tests' Assets/Levels built by the content builder and loaded into the host: its pieces start
    // in file order and its walkers step as the rules say.
    public static class LevelRunTests
    {
        /// Loads the built level of the name, at 50 frames a second with a fixed seed, and runs the test in it.
        private static void InLevel(string name, int index, Action test)
        {
            Time.captureFramerate = 50;
            Store.Fresh();
            NativeHooks.UseBuiltTags();
            NativeHooks.UseBuiltLevels();
            HashSet<int> before = new HashSet<int>();
            foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                before.Add(found.GetInstanceID());
            try
            {
                BoardScene.ForgetLevel();
                NativeHooks.SetLoadedLevel(0);
                FenraEngine.Random.seed = 7;
                Application.LoadLevel(index);
                Frames.StepUntil(() => Application.loadedLevel == index);
                test();
            }
            finally
            {
                BoardScene.ForgetLevel();
                // The level's objects go, so the tests after this one find the host's scene as they left it.
                foreach (Object found in Object.FindObjectsOfType(typeof(GameObject)))
                {
                    GameObject made = found as GameObject;
                    if (made != null && !before.Contains(made.GetInstanceID()) && made.transform.parent == null)
                        Object.DestroyImmediate(made);
                }
                NativeHooks.SetLoadedLevel(0);
                NativeHooks.UseLevels(null);
            }
        }

        private static string Cells(IEnumerable<Vector3> keys)
        {
            List<string> cells = new List<string>();
            foreach (Vector3 key in keys)
                cells.Add(key.x + "," + key.z);
            return string.Join(" ", cells.ToArray());
        }

        [Test]
        public static void ThePieceTableTagsTheBoardsWithTheGamesBoardTag()
        {
            // The data folder's sources, laid out beside it by the build of the tests' data.
            string table = System.IO.Path.Combine(NativeHooks.DataFolder(), "../Sources/Levels/Pieces.yaml");
            string tag = null;
            foreach (string line in System.IO.File.ReadAllLines(table))
            {
                if (line.StartsWith("boardTag:"))
                    tag = line.Substring("boardTag:".Length).Trim();
            }
            Assert.AreEqual(GameConstants.BoardTag, tag, "the table's board tag");
            Assert.AreEqual(5, GameConstants.RescueWalkerTag.Length, "the rescue walkers' tag");
        }

        [Test]
        public static void TheLevelsPiecesStartInFileOrderAndItsWalkersFollowTheWallsOffTheBoard()
        {
            InLevel("Board-1", 1, () => {
                Board board = Board.Instance;
                Assert.AreEqual("2,1 0,0 1,0 2,0", Cells(board.occupants.Keys()), "tiles in the grid's text order");
                Assert.AreEqual("2,1 0,0 1,0 2,0", Cells(board.floor.Keys()), "shown in the first frame, in order");
                Assert.IsTrue(Fence.IsExitBlocked(2, 0, Direction.PlusX) && Fence.IsExitBlocked(2, 0, Direction.MinusZ),
                              "the walls at the bend");
                Assert.AreEqual(3, LevelDirector.Instance.walkerTotal, "three copies counted");
                // By instance ID: a removed walker compares equal to null.
                Dictionary<int, List<string>> paths = new Dictionary<int, List<string>>();
                List<int> order = new List<int>();
                List<int> falls = new List<int>();
                for (int frame = 0; frame < 400 && (order.Count < 3 || WalkerRegistry.walkers.Count > 0); frame++)
                {
                    foreach (Walker walker in WalkerRegistry.walkers)
                    {
                        if (!walker.released)
                            continue;
                        int id = walker.GetInstanceID();
                        List<string> path;
                        if (!paths.TryGetValue(id, out path))
                        {
                            path = new List<string>();
                            paths.Add(id, path);
                            order.Add(id);
                        }
                        // Up to the cell it fell from the board at; physics moves it on from there.
                        if (falls.Contains(id))
                            continue;
                        string cell = walker.CellX() + "," + walker.CellZ();
                        if (path.Count == 0 || path[path.Count - 1] != cell)
                            path.Add(cell);
                        if (walker.fallen && !falls.Contains(id))
                            falls.Add(id);
                    }
                    BoardScene.Steps(1);
                }
                Assert.AreEqual(3, order.Count, "all three were released");
                foreach (int id in order)
                    Assert.AreEqual("0,0 1,0 2,0 2,1 2,2", string.Join(" ", paths[id].ToArray()), "its cells");
                Assert.AreEqual(3, falls.Count, "three falls");
                Assert.AreEqual(0, WalkerRegistry.walkers.Count, "all removed");
                Assert.AreEqual(3, LevelDirector.Instance.walkersLost, "all lost");
            });
        }
    
        [Test]
        public static void AWatchedStopPadHoldsTheWalkerUntilItsGroupPopsInAndThenLetsItGo()
        {
            InLevel("Board-2", 2, () => {
                GameObject late = GameObject.Find("late");
                Assert.IsTrue(late != null && late.tag == GameConstants.BoardTag, "the group's intro");
                BoardIntro intro = late.GetComponent<BoardIntro>();
                StopPad pad = (StopPad)Board.Instance.GetUnit(2, 0);
                Assert.IsTrue(pad != null && intro.watchedPads.Length == 1 && intro.watchedPads[0] == pad,
                              "the group watches the pad");
                Assert.IsTrue(pad.solid && FloorTile.IsFloor(2, 0), "the pad is live with the shown board");
                Assert.IsTrue(pad.effect != null && pad.effect.renderer.enabled, "and glows");
                Assert.IsFalse(FloorTile.IsFloor(4, 0), "the group's tile is not yet");
                Frames.StepUntil(() => pad.holding);
                Walker walker = WalkerRegistry.walkers[0];
                Assert.AreEqual("2,0", walker.CellX() + "," + walker.CellZ(), "held on the pad");
                Frames.StepUntil(() => pad.released);
                Assert.IsTrue(intro.showBoard, "all watched pads hold: the group is shown");
                Assert.IsTrue(pad.effect == null, "and the glow goes with the release");
                List<string> path = new List<string>();
                for (int frame = 0; frame < 300 && !walker.fallen; frame++)
                {
                    string cell = walker.CellX() + "," + walker.CellZ();
                    if (path.Count == 0 || path[path.Count - 1] != cell)
                        path.Add(cell);
                    BoardScene.Steps(1);
                }
                path.Add(walker.CellX() + "," + walker.CellZ());
                Assert.IsTrue(FloorTile.IsFloor(4, 0), "the group's tile popped in");
                Assert.AreEqual("2,0 3,0 4,0 4,-1", string.Join(" ", path.ToArray()),
                                "on over the new tile, then right at the fence and off");
            });
        }
    }
}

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
    
        /// The cells of an item's pieces still to collect, or "hidden" before it is out.
        private static string BonusRemaining(BonusItem item)
        {
            if (!item.active)
                return "hidden";
            List<string> cells = new List<string>();
            foreach (Transform piece in item.pieces)
                cells.Add(Mathf.RoundToInt(piece.position.x) + "," + Mathf.RoundToInt(piece.position.z));
            return string.Join(" ", cells.ToArray());
        }

        /// The cells of the walkers out on the board, in the order they came out: "(x,z x,z)".
        private static string BonusWalkers()
        {
            List<string> cells = new List<string>();
            foreach (Walker walker in WalkerRegistry.walkers)
            {
                if (walker.released && !walker.fallen)
                    cells.Add(walker.CellX() + "," + walker.CellZ());
            }
            return "(" + string.Join(" ", cells.ToArray()) + ")";
        }

        [Test]
        public static void ABuiltChainBringsOutItsItemsInOrderAsTheWalkersCollectThem()
        {
            InLevel("Board-3", 3, () => {
                BonusChain chain = GameObject.Find("Bonus Chain").GetComponent<BonusChain>();
                Assert.AreEqual(2, chain.items.Count, "two items");
                Assert.AreEqual(1, chain.lastIndex, "numbered 0 and 1");
                BonusItem first = chain.transform.Find("0").GetComponent<BonusItem>();
                BonusItem second = chain.transform.Find("1").GetComponent<BonusItem>();
                Gate gate = (Gate)Board.Instance.GetUnit(1, 1);
                Goal goal = chain.goal;
                Assert.IsTrue(gate != null && first.gatesToOpen.Count == 1 && first.gatesToOpen[0] == gate,
                              "item 0 opens the gate of the level");
                Assert.IsTrue(goal != null && goal.transform.position == new Vector3(3, 0, 1) && second.opensChainGoal,
                              "item 1 opens the chain's goal");
                Assert.IsTrue(first.chain == chain && second.chain == chain, "each item finds its chain");
                Assert.AreEqual(3, LevelDirector.Instance.bonusTotal, "three pieces in the level");
                Frames.StepUntil(() => first.active && gate.shut);
                Assert.AreEqual("3,0", BonusRemaining(first), "item 0 is out");
                Assert.AreEqual("hidden", BonusRemaining(second), "item 1 waits");
                Assert.IsFalse(goal.opened, "the goal waits for the chain");

                List<string> events = new List<string>();
                string lastFirst = BonusRemaining(first);
                string lastSecond = BonusRemaining(second);
                bool passedHidden = false;
                for (int frame = 0; frame < 1500 && lastSecond != ""; frame++)
                {
                    foreach (Walker walker in WalkerRegistry.walkers)
                    {
                        if (!second.active && (walker.transform.position - new Vector3(1, 0, 0)).magnitude < 0.3f)
                            passedHidden = true;
                    }
                    BoardScene.Steps(1);
                    string nowFirst = BonusRemaining(first);
                    string nowSecond = BonusRemaining(second);
                    if (nowFirst != lastFirst)
                        events.Add("0: " + nowFirst + " " + BonusWalkers());
                    if (nowSecond != lastSecond)
                        events.Add("1: " + nowSecond + " " + BonusWalkers());
                    lastFirst = nowFirst;
                    lastSecond = nowSecond;
                }
                Assert.IsTrue(passedHidden, "the first walker passed (1, 0) while item 1 was hidden");
                // Each with the walkers then on the board: the first alone until it has fallen off past (5, 0), then
                // the second alone. Item 1 comes out in the frame after item 0 is complete.
                Assert.AreEqual("0:  (3,0)|1: 1,0 4,0 (3,0)|1: 1,0 (4,0)|1:  (1,0)", string.Join("|", events.ToArray()),
                                "item 0, then item 1: (4, 0) by the first walker, (1, 0) by the second");
                Assert.IsFalse(gate.shut, "the gate opened once item 0 was complete");
                Assert.IsTrue(goal.opened, "the goal opens with item 1");
                Assert.AreEqual(3, LevelDirector.Instance.bonusCollected, "every piece collected");
                Assert.AreEqual(2, BonusChain.current, "past the last item");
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

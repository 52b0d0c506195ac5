using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The board intro: shown at once, popped in by its request or its watched pads, groups in turn, pieces live only
    // at full size.
    public static class BoardIntroTests
    {
        private sealed class IntroBoard
        {
            public BoardIntro intro;
            public List<FloorTile> tiles = new List<FloorTile>();
            public List<Fence> fences = new List<Fence>();
            public List<StopPad> pads = new List<StopPad>();
        }

        /// An intro object with the board tag over the pieces below it, made asleep so the level's fields are set
        /// before it wakes; `tileScale` is every tile's local scale.
        private static IntroBoard Make(BoardScene board, bool showBoard, float zoom, Vector3 tileScale,
                                       int[] tileCells, int[] padCells)
        {
            IntroBoard made = new IntroBoard();
            GameObject root = Bank.Asleep(board.scene, "Board");
            root.tag = GameConstants.BoardTag;
            made.intro = root.AddComponent<BoardIntro>();
            made.intro.showBoard = showBoard;
            made.intro.zoomAmount = zoom;
            for (int i = 0; i + 1 < tileCells.Length; i += 2)
            {
                GameObject tile = Bank.Square(board.scene, "Tile");
                tile.transform.parent = root.transform;
                tile.transform.position = new Vector3(tileCells[i], 0, tileCells[i + 1]);
                tile.transform.localScale = tileScale;
                made.tiles.Add(tile.AddComponent<FloorTile>());
            }
            GameObject fence = Bank.Square(board.scene, "Fence");
            fence.transform.parent = root.transform;
            made.fences.Add(fence.AddComponent<Fence>());
            for (int i = 0; i + 1 < padCells.Length; i += 2)
            {
                GameObject pad = Bank.Square(board.scene, "Pad");
                pad.transform.parent = root.transform;
                pad.transform.position = new Vector3(padCells[i], 0, padCells[i + 1]);
                made.pads.Add(pad.AddComponent<StopPad>());
            }
            GameObject spinner = Bank.Child(board.scene, root, "Spinner", Vector3.zero);
            spinner.AddComponent<Spinner>();
            root.active = true;
            return made;
        }

        private static IntroBoard Plain(BoardScene board, bool showBoard, float zoom)
        {
            return Make(board, showBoard, zoom, Vector3.one, new[] {0, 0, 1, 0}, new[] {2, 0});
        }

        private static Spinner SpinnerOf(IntroBoard made)
        {
            return made.intro.GetComponentInChildren<Spinner>();
        }

        [Test]
        public static void AShownBoardIsFullSizeAndLiveInTheFirstFrameWithoutSoundOrZoom()
        {
            BoardScene.Run(board => {
                CameraRig rig = board.scene.Add<CameraRig>("Rig");
                IntroBoard made = Plain(board, true, 3.0f);
                BoardScene.Steps(1);
                foreach (IPoppable piece in made.intro.pieces)
                {
                    Assert.IsTrue(piece.IsSolid() && piece.IsVisible(), piece.GetGameObject().name + " live, shown");
                    Assert.AreEqual(piece.GetBaseScale(), piece.GetGameObject().transform.localScale, "full size");
                }
                Assert.AreEqual(4, made.intro.pieces.Count, "two tiles, the fence and the pad, in hierarchy order");
                Assert.IsTrue(made.intro.pieces[0] == (IPoppable)made.tiles[0], "the first tile first");
                Assert.IsTrue(FloorTile.IsFloor(0, 0) && FloorTile.IsFloor(2, 0), "tiles and the pad are floor");
                Assert.IsTrue(made.intro.shown && !made.intro.busy && made.intro.popGroup == 3, "the shown state");
                Assert.IsFalse(made.intro.zoomed, "no zoom");
                Assert.IsFalse(rig.zooming, "the rig was not asked");
                Assert.IsTrue(SpinnerOf(made).enabled, "the toggled behaviours run");
            });
        }

        [Test]
        public static void WithoutARequestOrWatchedPadsTheBoardStaysHidden()
        {
            BoardScene.Run(board => {
                IntroBoard made = Plain(board, false, 0.0f);
                BoardScene.Steps(60);
                foreach (IPoppable piece in made.intro.pieces)
                {
                    Assert.IsFalse(piece.IsSolid() || piece.IsVisible(), "hidden and not live");
                    Assert.AreEqual(Vector3.zero, piece.GetGameObject().transform.localScale, "scaled to nothing");
                }
                Assert.IsFalse(FloorTile.IsFloor(0, 0), "no floor");
                Assert.IsFalse(SpinnerOf(made).enabled, "the toggled behaviours are off");
                Assert.IsFalse(made.intro.busy, "idle");
            });
        }

        [Test]
        public static void ARequestPopsGroupOneThenGroupTwoInFourTenthsEach()
        {
            BoardScene.Run(board => {
                CameraRig rig = board.scene.Add<CameraRig>("Rig");
                IntroBoard made = Plain(board, false, 2.0f);
                BoardScene.Steps(2);
                made.intro.showBoard = true;
                List<string> events = new List<string>();
                bool tileLive = false;
                bool padLive = false;
                int frame = 0;
                while (made.intro.busy || frame == 0)
                {
                    BoardScene.Steps(1);
                    frame++;
                    if (!tileLive && made.tiles[0].solid)
                    {
                        tileLive = true;
                        events.Add("tile " + frame);
                    }
                    if (!padLive && made.pads[0].solid)
                    {
                        padLive = true;
                        events.Add("pad " + frame);
                    }
                    Assert.IsTrue(frame < 100, "the intro ends");
                    if (frame == 1)
                        Assert.IsTrue(rig.zooming && rig.zoomSpeed > 1.9f, "the zoom starts with the change");
                }
                events.Add("end " + frame);
                // Frame 1 passes the empty group 0; group 1 grows 5 a second and a unit tile is full at 0.2 s; the
                // group ends at size 2, after 0.4 s; the pad of group 2 the same, 20 frames later.
                Assert.AreEqual("tile 11 pad 31 end 41", string.Join(" ", events.ToArray()), "the timeline");
                Assert.AreEqual(12.0f, made.intro.popSize, "left at 12");
                Assert.IsTrue(SpinnerOf(made).enabled, "the toggled behaviours run");
                made.intro.showBoard = false;
                BoardScene.Steps(1);
                Assert.IsTrue(made.intro.busy && !made.intro.shown, "popping out");
                Assert.IsTrue(rig.zoomSpeed < 1.5f, "no second zoom: " + rig.zoomSpeed);
            });
        }

        [Test]
        public static void ATileIsFloorOnlyOnceItsXScaleReachesItsBaseX()
        {
            BoardScene.Run(board => {
                IntroBoard made = Plain(board, false, 0.0f);
                BoardScene.Steps(1);
                made.intro.showBoard = true;
                BoardScene.Steps(1);
                for (int frame = 2; frame <= 10; frame++)
                {
                    BoardScene.Steps(1);
                    Transform t = made.tiles[0].transform;
                    Assert.IsTrue(t.localScale.x < 1.0f, "frame " + frame + " still growing: " + t.localScale.x);
                    Assert.IsFalse(FloorTile.IsFloor(0, 0), "frame " + frame + ": not yet floor");
                }
                BoardScene.Steps(1);
                Assert.AreEqual(Vector3.one, made.tiles[0].transform.localScale, "full size");
                Assert.IsTrue(FloorTile.IsFloor(0, 0), "floor now");
            });
        }

        [Test]
        public static void AWalkerSteppingOnAStillGrowingTileFalls()
        {
            BoardScene.Run(board => {
                board.Floor(-1, 0);
                IntroBoard made = Plain(board, false, 0.0f);
                PlainStepWalker walker = board.Released(-1, 0, 90, 5.0f);
                made.intro.showBoard = true;
                BoardScene.Steps(8);
                Assert.IsTrue(walker.fallen, "the tile at (0, 0) was not floor yet when it got there");
            });
        }

        [Test]
        public static void APieceLargerThanTheGroupsEndIsMadeFullSizeAndLive()
        {
            BoardScene.Run(board => {
                IntroBoard made = Make(board, false, 0.0f, new Vector3(3, 1, 1), new[] {0, 0}, new int[0]);
                BoardScene.Steps(1);
                made.intro.showBoard = true;
                BoardScene.Steps(1);
                Assert.IsTrue(made.intro.busy, "popping in");
                Frames.StepUntil(() => made.intro.popGroup == 2);
                Assert.AreEqual(new Vector3(3, 1, 1), made.tiles[0].transform.localScale, "full size with its group");
                Frames.StepUntil(() => !made.intro.busy);
                Assert.AreEqual(new Vector3(3, 1, 1), made.tiles[0].transform.localScale, "full size");
                Assert.IsTrue(made.tiles[0].solid && FloorTile.IsFloor(0, 0), "and live");
            });
        }

        [Test]
        public static void APieceDestroyedWhileItPopsIsPassedOver()
        {
            BoardScene.Run(board => {
                IntroBoard made = Plain(board, false, 0.0f);
                BoardScene.Steps(1);
                made.intro.showBoard = true;
                BoardScene.Steps(4);
                FloorTile.Remove(0, 0);
                Frames.StepUntil(() => !made.intro.busy);
                Assert.IsTrue(made.tiles[1].solid && made.pads[0].solid, "the others popped in");
                Assert.IsFalse(FloorTile.IsFloor(0, 0), "the removed tile's cell was never floor");
                Assert.AreEqual(0, board.scene.CountOfType(LogType.Exception), "without an error: " + board.scene.LogText());
            });
        }

        [Test]
        public static void AChangeWhileBusyWaitsForTheAnimationToEnd()
        {
            BoardScene.Run(board => {
                IntroBoard made = Plain(board, false, 0.0f);
                BoardScene.Steps(1);
                made.intro.showBoard = true;
                BoardScene.Steps(5);
                made.intro.showBoard = false;
                BoardScene.Steps(10);
                Assert.IsTrue(made.intro.shown && made.intro.busy, "still popping in");
                Frames.StepUntil(() => !made.intro.busy);
                Assert.IsTrue(made.tiles[0].solid, "popped in fully");
                BoardScene.Steps(1);
                Assert.IsTrue(!made.intro.shown && made.intro.busy, "then it pops out");
                while (made.intro.busy)
                {
                    BoardScene.Steps(1);
                    StopPad pad = made.pads[0];
                    bool shrinking = pad.transform.localScale.z < pad.baseScale.z;
                    Assert.AreEqual(!shrinking, pad.solid, "the pad leaves play in its first shrinking frame");
                }
                Assert.IsFalse(made.tiles[0].solid || FloorTile.IsFloor(0, 0), "all out of play");
                Assert.IsFalse(made.tiles[0].visible, "and hidden");
                Assert.AreEqual(0, made.intro.popGroup, "the hidden state");
            });
        }

        [Test]
        public static void WatchedPadsPopTheBoardInOnceAllHoldAndAreReleased()
        {
            BoardScene.Run(board => {
                board.Row(0, 4, 2);
                StopPad[] pads = new StopPad[2];
                for (int i = 0; i < 2; i++)
                {
                    pads[i] = board.At("Pad", 2 * i, 2, 0).AddComponent<StopPad>();
                }
                BoardScene.Steps(1);
                foreach (StopPad pad in pads)
                    pad.SetSolid(true);
                IntroBoard made = Make(board, false, 0.0f, Vector3.one, new[] {0, 0}, new int[0]);
                made.intro.watchedPads = pads;
                RescueWalker first = board.Walker<RescueWalker>(0, 2, 90, GameConstants.RescueWalkerTag);
                first.Release();
                BoardScene.Steps(3);
                Assert.IsTrue(pads[0].holding && first.held, "the first pad holds");
                BoardScene.Steps(20);
                Assert.IsFalse(made.intro.showBoard, "one of two is not enough");
                RescueWalker second = board.Walker<RescueWalker>(2, 2, 90, GameConstants.RescueWalkerTag);
                second.Release();
                BoardScene.Steps(2);
                Assert.IsTrue(pads[1].holding, "both hold");
                BoardScene.Steps(1);
                Assert.IsTrue(made.intro.showBoard && made.intro.watchDone, "the board is asked to show");
                Assert.IsTrue(pads[0].releaseRequested && pads[1].releaseRequested, "the pads are told to release");
                BoardScene.Steps(1);
                Assert.IsTrue(pads[0].released && !first.held && !first.stopped, "the first walks on");
                Assert.IsTrue(pads[1].released && !second.held, "and the second");
                Frames.StepUntil(() => !made.intro.busy);
                Assert.IsTrue(made.tiles[0].solid, "the board popped in");
            });
        }
    }
}

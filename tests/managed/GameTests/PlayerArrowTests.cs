using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The player's arrows: laying, taking away and turning them by touch, their stock and its counter, and what they
    // do to walkers.
    public static class PlayerArrowTests
    {
        [Test]
        public static void PressesOnFreeFloorLayUpToFiveAndTheSixthIsRefused()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 6, 2);
                for (int x = 0; x < 5; x++)
                    ArrowKit.Press(x, 2.3f);
                Assert.AreEqual(5, PlayerArrow.Count(), "five laid");
                List<GameObject> laid = ArrowKit.Copies("Arrow");
                Assert.AreEqual(5, laid.Count, "five arrows in the scene");
                for (int x = 0; x < 5; x++)
                {
                    PlayerArrow arrow = ArrowKit.ArrowAt(x, 2);
                    Assert.IsTrue(arrow != null && arrow.laid, "an arrow registered on " + x);
                    Assert.AreEqual(new Vector3(x, 0.02f, 2), arrow.transform.position, "on the floor of " + x);
                }
                Assert.AreEqual(5, ArrowKit.Copies("Placed").Count, "a place effect each");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.arrowPlaced), "the arrows sound as they start");
                Assert.IsFalse(ArrowKit.PlayedLately(kit.sounds.arrowRefused), "nothing refused yet");
                SoundPlayerTests.Fresh();
                ArrowKit.Press(5, 2);
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.arrowRefused), "the sixth is refused");
                Assert.IsTrue(ArrowKit.ArrowAt(5, 2) == null, "and not laid");
                Assert.AreEqual(5, PlayerArrow.Count(), "the count stays");
            });
        }

        [Test]
        public static void APressOnAHoleOrAnArrowLaysNothingAndIsQuiet()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(0, 0);
                ArrowKit.Press(1, 0);
                Assert.AreEqual(0, PlayerArrow.Count(), "a hole takes no arrow");
                Assert.IsTrue(LevelDirector.Instance.placedThisTouch, "but the touch counts as placing");
                Assert.AreEqual("1,0", LevelDirector.Instance.touchCellX + "," + LevelDirector.Instance.touchCellZ,
                                "the touch cell");
                Assert.IsFalse(ArrowKit.PlayedLately(kit.sounds.arrowRefused), "no refusal");
                Assert.IsFalse(ArrowKit.PlayedLately(kit.sounds.arrowPlaced), "no placing");
                ArrowKit.Release(1, 0);
                ArrowKit.Press(0, 0);
                ArrowKit.Release(0, 0);
                Assert.AreEqual(1, PlayerArrow.Count(), "the press that laid it never removes it");
                ArrowKit.Press(0, 0);
                Assert.AreEqual(1, ArrowKit.Copies("Arrow").Count, "a press on an arrow lays no second");
                Assert.IsFalse(LevelDirector.Instance.placedThisTouch, "and is no placing touch");
            });
        }

        [Test]
        public static void ATapReleasedOnItsCellRemovesTheArrowUnlessLocked()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 2, 0);
                ArrowKit.Press(0, 0);
                ArrowKit.Release(0, 0);
                PlayerArrow arrow = ArrowKit.ArrowAt(0, 0);
                ArrowKit.Press(0, 0);
                ArrowKit.Release(1, 0);
                Assert.IsTrue(ArrowKit.ArrowAt(0, 0) == arrow, "released elsewhere: kept");
                arrow.SetLocked(true);
                ArrowKit.Press(0, 0);
                ArrowKit.Release(0, 0);
                Assert.IsTrue(ArrowKit.ArrowAt(0, 0) == arrow, "locked: kept");
                Assert.IsFalse(ArrowKit.PlayedLately(kit.sounds.arrowRemoved), "quiet so far");
                arrow.SetLocked(false);
                ArrowKit.Press(0, 0);
                ArrowKit.Release(0, 0);
                Assert.IsTrue(ArrowKit.ArrowAt(0, 0) == null, "a tap removes it");
                Assert.IsTrue(arrow == null, "its object is gone");
                Assert.AreEqual(0, PlayerArrow.Count(), "uncounted");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.arrowRemoved), "with the removal sound");
                Assert.AreEqual(1, ArrowKit.Copies("Removed").Count, "and the remove effect");
                Assert.AreEqual(new Vector3(0, 0.02f, 0), ArrowKit.Copies("Removed")[0].transform.position, "on it");
            });
        }

        [Test]
        public static void SwipeBandsGiveTheDirections()
        {
            // (angle, direction), the band edges included.
            float[,] cases = {{0.0f, 2}, {0.75f, 3}, {-0.75f, 1}, {2.25f, 0}, {-2.25f, 1}, {1.5f, 3}, {-1.5f, 1},
                              {3.1f, 0}, {-3.1f, 0}, {-2.26f, 0}, {0.74f, 2}};
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual((int)cases[i, 1], PlayerArrow.DirectionOfAngle(cases[i, 0]), "angle " + cases[i, 0]);
        }

        [Test]
        public static void ADragOutOfTheCellTurnsTheArrowAndTheShownYawFollows()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(1, 1, 2, 1, 1, 2);
                ArrowKit.Press(1, 1);
                PlayerArrow arrow = ArrowKit.ArrowAt(1, 1);
                ArrowKit.Drag(1.4f, 1.3f);
                Assert.AreEqual(0, arrow.direction, "inside its cell nothing changes");
                ArrowKit.Drag(2.1f, 1.2f);
                Assert.AreEqual(Direction.PlusX, arrow.direction, "toward +X");
                float before = arrow.currentYaw;
                BoardScene.Steps(1);
                Near.Equal(Mathf.LerpAngle(before, 270.0f, 10.0f * 0.02f), arrow.currentYaw, 1e-4f, "one lerp step");
                Assert.AreEqual(270.0f, arrow.targetYaw, "90 times the direction");
                BoardScene.Steps(100);
                Near.Equal(270.0f, arrow.transform.eulerAngles.y, 0.01f, "swung round");
                arrow.SetLocked(true);
                ArrowKit.Drag(1.0f, 2.2f);
                Assert.AreEqual(Direction.PlusZ, arrow.direction, "a locked arrow's direction still turns");
                BoardScene.Steps(5);
                Near.Equal(270.0f, arrow.transform.eulerAngles.y, 0.01f, "while its yaw stays");
                ArrowKit.Release(1, 2);
                Assert.IsTrue(ArrowKit.ArrowAt(1, 1) == arrow, "the release of the laying touch keeps it");
            });
        }

        [Test]
        public static void InFollowModeAnArrowFartherThanFifteenFromTheTrackedWalkerGoes()
        {
            foreach (float distance in new[] {15.0f, 15.01f})
            {
                ArrowKit.Run(kit => {
                    kit.Clock(c => c.followTrackedWalker = true);
                    kit.board.Floor(0, 0);
                    ArrowKit.Press(0, 0);
                    GameObject walker = kit.board.scene.Make("Tracked");
                    walker.transform.position = new Vector3(0, 0.02f, distance);
                    LevelDirector.Instance.trackedWalker = walker.transform;
                    BoardScene.Steps(1);
                    Assert.AreEqual(distance == 15.0f, ArrowKit.ArrowAt(0, 0) != null, "at " + distance);
                });
            }
        }

        [Test]
        public static void AnArrowWhoseCellStopsBeingFloorGoesTheNextFrame()
        {
            ArrowKit.Run(kit => {
                List<FloorTile> tiles = kit.board.Floor(0, 0);
                ArrowKit.Press(0, 0);
                tiles[0].SetSolid(false);
                Assert.IsTrue(ArrowKit.ArrowAt(0, 0) != null, "still there");
                BoardScene.Steps(1);
                Assert.IsTrue(ArrowKit.ArrowAt(0, 0) == null, "gone the next frame");
                Assert.AreEqual(0, PlayerArrow.Count(), "and uncounted");
            });
        }

        [Test]
        public static void AnArrowTurnsAWalkerOnlyThroughAnOpenExit()
        {
            // (blocked by: 0 nothing, 1 a wall, 2 a closed cell) -> the walker's direction after entering.
            int[,] cases = {{0, Direction.PlusZ}, {1, Direction.PlusX}, {2, Direction.PlusX}};
            for (int i = 0; i < cases.GetLength(0); i++)
            {
                int blockedBy = cases[i, 0];
                ArrowKit.Run(kit => {
                    kit.board.Floor(0, 0, 0, 1);
                    PlayerArrow arrow = kit.SceneArrow(0, 0, Direction.PlusZ);
                    if (blockedBy == 1)
                        Fence.SetWall(0, 0, 1, true);
                    if (blockedBy == 2)
                        Fence.CloseCell(0, 1);
                    PlainStepWalker walker = kit.board.Walker<PlainStepWalker>(0, 0, 90, null);
                    arrow.OnEnter(walker);
                    Assert.AreEqual(cases[i, 1], walker.direction, "blocked by " + blockedBy);
                });
            }
        }

        [Test]
        public static void RemovingSceneArrowsNeverTakesTheCountBelowZeroNorAllowsMoreThanFive()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 9, 0);
                kit.SceneArrow(8, 0, 0);
                kit.SceneArrow(9, 0, 0);
                PlayerArrow.RemoveAt(8, 0);
                Assert.AreEqual(0, PlayerArrow.Count(), "a scene arrow was never counted");
                for (int x = 0; x < 6; x++)
                    ArrowKit.Press(x, 0);
                Assert.AreEqual(5, PlayerArrow.Count(), "five at the most");
                Assert.IsTrue(ArrowKit.ArrowAt(5, 0) == null, "the sixth refused");
                PlayerArrow.SetCount(-3);
                Assert.AreEqual(0, PlayerArrow.Count(), "kept at 0");
                PlayerArrow.SetCount(9);
                Assert.AreEqual(5, PlayerArrow.Count(), "kept at 5");
            });
        }

        [Test]
        public static void AClearRequestRemovesEveryArrowAndEndsOnceNoneIsLeft()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 3, 0);
                kit.SceneArrow(3, 0, 0);
                ArrowKit.Press(0, 0);
                ArrowKit.Press(1, 0);
                LevelDirector director = LevelDirector.Instance;
                Assert.AreEqual(3, director.arrowsOnBoard, "three on the board");
                director.clearArrows = true;
                BoardScene.Steps(1);
                Assert.AreEqual(0, director.arrowsOnBoard, "all gone in a frame");
                Assert.IsTrue(ArrowKit.ArrowAt(3, 0) == null, "the scene's arrow too");
                Assert.IsFalse(director.clearArrows, "the request is over");
                Assert.AreEqual(0, PlayerArrow.Count(), "nothing counted");
            });
        }

        private static ArrowStock Stock(ArrowKit kit)
        {
            GameObject counter = Bank.Square(kit.board.scene, "Counter");
            counter.active = false;
            counter.transform.localScale = new Vector3(2, 2, 2);
            ArrowStock stock = counter.AddComponent<ArrowStock>();
            GameObject holder = Bank.Asleep(kit.board.scene, "Label");
            GlyphText label = holder.AddComponent<GlyphText>();
            label.glyphSlots = new[] {Bank.Child(kit.board.scene, holder, "Slot", Vector3.zero).transform};
            holder.active = true;
            stock.label = label;
            counter.active = true;
            BoardScene.Steps(1);
            return stock;
        }

        [Test]
        public static void TheLabelShowsWhatIsLeftAndTheCounterPulsesOnlyWithNoneLeft()
        {
            ArrowKit.Run(kit => {
                kit.board.Row(0, 4, 0);
                ArrowStock stock = Stock(kit);
                Assert.AreEqual("5@0", Bank.Shown(stock.label.gameObject), "five left at start");
                Assert.AreEqual(2.0f, stock.baseScale, "the base scale");
                for (int x = 0; x < 4; x++)
                    ArrowKit.Step(true, false, false, x, 0);
                Assert.AreEqual("1@0", Bank.Shown(stock.label.gameObject), "one left");
                stock.Animate();
                Assert.AreEqual(0.5f, stock.pulse, "at 4 the pulse rests");
                Assert.AreEqual(new Vector3(2, 2, 2), stock.transform.localScale, "at the base scale");
                ArrowKit.Press(4, 0);
                ArrowKit.Release(4, 0);
                Assert.AreEqual("0@0", Bank.Shown(stock.label.gameObject), "none left");
                float lowest = 1.0f;
                float highest = 0.0f;
                for (int frame = 0; frame < 100; frame++)
                {
                    BoardScene.Steps(1);
                    lowest = Math.Min(lowest, stock.pulse);
                    highest = Math.Max(highest, stock.pulse);
                    float scale = 2.0f + stock.pulse / 3.0f;
                    Near.Equal(new Vector3(scale, scale, scale), stock.transform.localScale, 1e-5f, "frame " + frame);
                    Color tint = stock.material.GetColor(GameConstants.TintProperty);
                    Near.Equal(stock.pulse, tint.a, 1e-5f, "the alpha is the pulse");
                    Assert.AreEqual(0.5f, tint.r, "grey");
                }
                Assert.IsTrue(lowest < 0.2f && lowest > 0.17f, "down to just below 0.2: " + lowest);
                Assert.IsTrue(highest > 0.5f && highest < 0.53f, "up to just above 0.5: " + highest);
                ArrowKit.Press(0, 0);
                ArrowKit.Release(0, 0);
                Assert.AreEqual(4, PlayerArrow.Count(), "one taken back");
                Assert.AreEqual(0.5f, stock.pulse, "the pulse rests again");
                Assert.AreEqual(new Vector3(2, 2, 2), stock.transform.localScale, "at the base scale");
                Assert.AreEqual(0.5f, stock.material.GetColor(GameConstants.TintProperty).a, "and alpha 0.5");
            });
        }

        [Test]
        public static void TheStockDrivesTheTouchOnlyUntilTheGateOpensAndNeverWhilePaused()
        {
            ArrowKit.Run(kit => {
                LevelClock clock = kit.Clock(null);
                kit.board.Row(0, 2, 0);
                Stock(kit);
                ArrowKit.Touch(true, false, false, 0, 0);
                BoardScene.Steps(1);
                ArrowKit.NoTouch();
                BoardScene.Steps(1);
                Assert.AreEqual(1, PlayerArrow.Count(), "the stock's frame lays");
                PauseClock.SetPaused(true);
                ArrowKit.Touch(true, false, false, 1, 0);
                BoardScene.Steps(1);
                ArrowKit.NoTouch();
                PauseClock.SetPaused(false);
                BoardScene.Steps(1);
                Assert.AreEqual(1, PlayerArrow.Count(), "not while paused");
                clock.gateOpened = true;
                ArrowKit.Touch(true, false, false, 2, 0);
                BoardScene.Steps(1);
                ArrowKit.Touch(false, false, true, 0, 0);
                BoardScene.Steps(1);
                ArrowKit.NoTouch();
                BoardScene.Steps(1);
                Assert.AreEqual(1, PlayerArrow.Count(), "after the gate opened neither laying nor taking away");
            });
        }

        [Test]
        public static void UnlimitedArrowsAreAnyNumberWithTheCounterHidden()
        {
            ArrowKit.Run(kit => {
                kit.Clock(c => c.unlimitedArrows = true);
                kit.board.Row(0, 7, 0);
                ArrowStock stock = Stock(kit);
                for (int x = 0; x < 8; x++)
                    ArrowKit.Press(x, 0);
                Assert.AreEqual(8, PlayerArrow.Count(), "eight laid");
                foreach (Component part in stock.label.GetComponentsInChildren(typeof(Renderer)))
                    Assert.IsFalse(((Renderer)part).enabled, "the counter is hidden");
                BoardScene.Steps(10);
                Assert.AreEqual(0.5f, stock.pulse, "and never pulses");
            });
        }
    }
}

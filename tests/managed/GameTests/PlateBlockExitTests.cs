using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Pressure plates, blocks and the scene exit that leads out of a level.
    public static class PlateBlockExitTests
    {
        private static RescueWalker Scout(ArrowKit kit, float x, float z)
        {
            return kit.board.Walker<RescueWalker>(x, z, 90, GameConstants.RescueWalkerTag);
        }

        private static PressurePlate Plate(ArrowKit kit, float x, float z)
        {
            GameObject holder = kit.board.At("Plate", x, z, 0);
            holder.transform.position = new Vector3(x, 0.4f, z);
            Animation clips = holder.AddComponent<Animation>();
            AnimationClip press = new AnimationClip();
            press.name = "press";
            Bank.Child(kit.board.scene, holder, "Slab", Vector3.zero);
            press.SetCurve("Slab", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0f, 0f, 0.3f, -0.05f));
            clips.AddClip(press, "press");
            clips.clip = clips.GetClip("press");
            clips.playAutomatically = false;
            PressurePlate plate = holder.AddComponent<PressurePlate>();
            BoardScene.Steps(1);
            return plate;
        }

        [Test]
        public static void APlateTriggersOnceOnTheFirstMoverWhileSolid()
        {
            ArrowKit.Run(kit => {
                PressurePlate plate = Plate(kit, 2.4f, 1.0f);
                Assert.AreEqual(new Vector3(2, 0, 1), plate.transform.position, "moved onto its cell at y 0");
                Assert.IsTrue(Board.Instance.GetUnit(2, 1) == (IUnit)plate, "registered");
                Assert.IsFalse(FloorTile.IsFloor(2, 1), "no floor until solid");
                RescueWalker first = Scout(kit, 2, 1);
                plate.OnEnter(first);
                Assert.IsFalse(plate.IsTriggered(), "not solid: not pressed");
                plate.SetSolid(true);
                Assert.IsTrue(FloorTile.IsFloor(2, 1), "floor while solid");
                plate.OnEnter(first);
                Assert.IsTrue(plate.IsTriggered() && plate.triggered, "pressed");
                Assert.IsTrue(plate.animation.IsPlaying("press"), "its press plays");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.plateTrigger), "the plate's sound");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.trapCatch), "and the catch sound");
                Frames.StepUntil(() => !plate.animation.isPlaying);
                plate.OnEnter(Scout(kit, 2, 1));
                Assert.IsFalse(plate.animation.isPlaying, "a second mover presses nothing");
                plate.SetSolid(false);
                Assert.IsFalse(FloorTile.IsFloor(2, 1), "popped out: no floor");
            });
        }

        [Test]
        public static void OnlyRescueWalkersReactToPlates()
        {
            Assert.IsTrue(Array.IndexOf(RescueWalker.kReactsTo, UnitKind.PressurePlate) >= 0, "rescue walkers do");
            ArrowKit.Run(kit => {
                kit.board.Row(0, 4, 0);
                PressurePlate plate = Plate(kit, 2, 0);
                plate.SetSolid(true);
                PlainStepWalker plain = kit.board.Released(0, 0, 90, 1.0f);
                Frames.StepUntil(() => plain.PosX() > 3.0f);
                Assert.IsFalse(plate.IsTriggered(), "a walker without kind 11 in its list passes");
                RescueWalker scout = Scout(kit, 0, 0);
                scout.Release();
                Frames.StepUntil(() => scout.PosX() > 2.5f);
                Assert.IsTrue(plate.IsTriggered(), "a rescue walker presses it");
            });
        }

        [Test]
        public static void ABlockClosesItsCellWhileSolidAndABreakOpensAndDestroysIt()
        {
            BoardScene.Run(board => {
                board.Row(0, 4, 0);
                BlockTile block = SteeringPieceTests.Piece<BlockTile>(board, 2, 0, 0);
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == (IUnit)block, "registered");
                Assert.IsTrue(LevelDirector.Instance.breakables.Contains(block), "breakable");
                Assert.IsFalse(Fence.IsExitBlocked(1, 0, Direction.PlusX), "open until solid");
                Assert.AreEqual("2 1", block.GetPopStyle() + " " + block.GetPopGroup(), "pops with style 2 in group 1");
                block.SetSolid(true);
                block.SetSolid(true);
                Assert.IsTrue(Fence.IsExitBlocked(1, 0, Direction.PlusX) && Fence.IsExitBlocked(3, 0, Direction.MinusX),
                              "closed while solid");
                PlainStepWalker walker = board.Released(0, 0, 90, 1.0f);
                Frames.StepUntil(() => walker.direction != Direction.PlusX);
                Near.Equal(1.0f, walker.PosX(), 1e-4f, "turned away in front of the block");
                Creature.Break(block);
                Assert.IsFalse(Fence.IsExitBlocked(1, 0, Direction.PlusX), "a break opens the cell, however often set");
                Assert.IsTrue(Board.Instance.GetUnit(2, 0) == null, "and takes the block off the board");
                Assert.IsFalse(LevelDirector.Instance.breakables.Contains(block), "and off the list");
                BoardScene.Steps(1);
                Assert.IsTrue(block == null, "destroyed");
            });
        }

        // [SECTION] The scene exit

        private static SceneExit Exit(ArrowKit kit, params int[] cells)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Exit");
            SceneExit exit = holder.AddComponent<SceneExit>();
            for (int i = 0; i + 1 < cells.Length; i += 2)
            {
                GameObject marker = Bank.Child(kit.board.scene, holder, i / 2 + "", Vector3.zero);
                marker.transform.position = new Vector3(cells[i], 0, cells[i + 1]);
                exit.markers.Add(marker.transform);
            }
            holder.active = true;
            BoardScene.Steps(1);
            return exit;
        }

        private static void WithFader(Action test)
        {
            SceneFader.ForgetRequests();
            try
            {
                test();
            }
            finally
            {
                SceneFader.ForgetRequests();
                SceneExit.current = null;
            }
        }

        [Test]
        public static void AnExitMakesItsMarkersFloorAndTakesWalkersOnItsSecondMarker()
        {
            WithFader(() => ArrowKit.Run(kit => {
                SceneExit exit = Exit(kit, 4, 0, 5, 0, 5, 1);
                Assert.AreEqual("4,0 5,0 5,1", Cells(), "every marker's cell is floor");
                Assert.IsTrue(Board.Instance.GetUnit(5, 0) == (IUnit)exit, "registered on the second marker's cell");
                Assert.IsTrue(Board.Instance.GetUnit(4, 0) == null, "and only there");
                RescueWalker scout = Scout(kit, 0, 0);
                Scout(kit, 1, 0);
                scout.stopped = false;
                exit.OnEnter(scout);
                Assert.IsTrue(scout.stopped, "an arrival stands");
                Assert.AreEqual(1, exit.arrived, "counted");
                Light flash = GameObject.Find(GameConstants.FlashObjectName).GetComponent<Light>();
                Assert.AreEqual(new Color(0, 0, 1, 1), flash.color, "a blue flash");
                Assert.AreEqual(15.0f, flash.range, "of range 15");
                Assert.AreEqual(new Vector3(0, 0, 0), flash.transform.position, "at the walker");
                GridMover mover = kit.board.At("Mover", 5, 0, 0).AddComponent<GridMover>();
                exit.OnEnter(mover);
                Assert.AreEqual(1, exit.arrived, "a mover that is no walker does not arrive");
                Assert.AreEqual("", SceneFader.PendingState(), "one of two: nothing loads");
            }));
        }

        private static string Cells()
        {
            List<string> cells = new List<string>();
            foreach (Vector3 key in Board.Instance.floor.Keys())
                cells.Add(key.x + "," + key.z);
            return string.Join(" ", cells.ToArray());
        }

        [Test]
        public static void WithFourWalkersTheExitTargetLoadsAtTheFourthArrivalWithoutAResult()
        {
            WithFader(() => ArrowKit.Run(kit => {
                LevelMenu menu = kit.board.scene.Add<LevelMenu>("Menu");
                SceneExit exit = Exit(kit, 4, 0, 5, 0);
                RescueWalker[] walkers = {Scout(kit, 0, 0), Scout(kit, 1, 0), Scout(kit, 2, 0), Scout(kit, 3, 0)};
                for (int i = 0; i < 3; i++)
                {
                    exit.OnEnter(walkers[i]);
                    Assert.AreEqual("", SceneFader.PendingState(), "arrival " + (i + 1) + " of 4");
                }
                MusicPlayer.Instance().fadingUp = true;
                exit.OnEnter(walkers[3]);
                Assert.AreEqual("load Intro", SceneFader.PendingState(), "the fourth: to the exit target, no loading scene");
                Assert.AreEqual(SceneNames.ExitTargetScene, "Intro", "the exit target");
                Assert.IsTrue(MusicPlayer.Instance().fadingUp, "the music does not fade");
                Assert.AreEqual(LevelMenu.kNoResult, menu.result, "no result");
                Assert.AreEqual(0, LevelDirector.Instance.walkersSaved, "nobody saved");
                SceneFader.ForgetRequests();
                exit.OnEnter(walkers[3]);
                Assert.AreEqual("", SceneFader.PendingState(), "asked for once");
            }));
        }

        [Test]
        public static void TheLastWalkerOutFallingAfterTheOthersArrivedLeadsOutToo()
        {
            WithFader(() => ArrowKit.Run(kit => {
                LevelMenu menu = kit.board.scene.Add<LevelMenu>("Menu");
                SceneExit exit = Exit(kit, 4, 0, 5, 0);
                RescueWalker[] walkers = {Scout(kit, 0, 0), Scout(kit, 1, 0), Scout(kit, 2, 0)};
                walkers[0].Remove();
                Assert.AreEqual("", SceneFader.PendingState(), "a loss before any arrival leads nowhere");
                exit.OnEnter(walkers[1]);
                Assert.AreEqual("", SceneFader.PendingState(), "one of the two left");
                walkers[2].Remove();
                Assert.AreEqual("load Intro", SceneFader.PendingState(), "the last one out is lost: out");
                Assert.AreEqual(LevelMenu.kNoResult, menu.result, "still no result");
            }));
        }

        [Test]
        public static void WithEveryWalkerLostBeforeAnyArrivalTheLevelIsLostAndNothingLoads()
        {
            WithFader(() => ArrowKit.Run(kit => {
                LevelMenu menu = kit.board.scene.Add<LevelMenu>("Menu");
                Exit(kit, 4, 0, 5, 0);
                RescueWalker[] walkers = {Scout(kit, 0, 0), Scout(kit, 1, 0)};
                walkers[0].Remove();
                walkers[1].Remove();
                Assert.AreEqual("", SceneFader.PendingState(), "nobody arrived");
                Assert.AreEqual(LevelMenu.kFailed, menu.result, "lost");
            }));
        }

        [Test]
        public static void AnExitWithOneMarkerSaysSoAndTakesNoWalkers()
        {
            WithFader(() => ArrowKit.Run(kit => {
                Exit(kit, 4, 0);
                Assert.IsTrue(Board.Instance.GetUnit(4, 0) == null, "not registered");
                Assert.IsTrue(FloorTile.IsFloor(4, 0), "its marker is still floor");
                Assert.AreEqual(1, kit.board.scene.CountOfType(LogType.Error), "one error: " + kit.board.scene.LogText());
            }));
        }
    }
}

using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // The goal that saves walkers and drops in when opened, the start gate and its countdown, the gates bonus items
    // open and close.
    public static class GoalGateTests
    {
        private static Goal MakeGoal(ArrowKit kit, int x, int z, bool register)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Goal");
            holder.transform.position = new Vector3(x, 0, z);
            Goal goal = holder.AddComponent<Goal>();
            goal.dropPrefab = Bank.Asleep(kit.board.scene, "Drop");
            goal.landingEffectPrefab = Bank.Asleep(kit.board.scene, "Landing");
            holder.active = true;
            BoardScene.Steps(1);
            if (register)
                Goal.SetActive(goal, true);
            return goal;
        }

        private static RescueWalker Scout(ArrowKit kit, float x)
        {
            return kit.board.Walker<RescueWalker>(x, 0, 90, GameConstants.RescueWalkerTag);
        }

        [Test]
        public static void TheDropFallsSevenASecondShakesUntilItLandsAndGoesBelowTen()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(2, 3);
                ArrowKit.Press(2, 3);
                Goal goal = MakeGoal(kit, 2, 3, false);
                CameraRig rig = Bank.Asleep(kit.board.scene, "Rig").AddComponent<CameraRig>();
                CameraRig.instance = rig;
                try
                {
                    goal.Open();
                    Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.goalOpened), "the opening sound");
                    BoardScene.Steps(1);
                    Transform drop = goal.dropObject.transform;
                    Near.Equal(new Vector3(2.5f, 15.0f - 7.0f * 0.02f, 3.5f), drop.position, 1e-4f, "from above");
                    int frame = 1;
                    while (drop.position.y >= -1.3f)
                    {
                        Assert.IsTrue(Board.Instance.GetUnit(2, 3) is PlayerArrow, "not yet registered " + frame);
                        rig.rolling = false;
                        BoardScene.Steps(1);
                        frame++;
                        if (drop.position.y > -1.3f)
                            Assert.IsTrue(rig.rolling, "the camera shakes in frame " + frame);
                    }
                    Assert.AreEqual(117, frame, "16.3 down at 0.14 a frame");
                    Assert.IsTrue(Board.Instance.GetUnit(2, 3) == (IUnit)goal, "registered as it lands");
                    Assert.IsTrue(goal.landed, "landed");
                    Assert.AreEqual(0, PlayerArrow.Count(), "the arrow on its cell went");
                    Assert.AreEqual(1, ArrowKit.Copies("Landing").Count, "the landing effect");
                    rig.rolling = false;
                    BoardScene.Steps(1);
                    Assert.IsFalse(rig.rolling, "no shake once landed");
                    Frames.StepUntil(() => goal.done);
                    Assert.IsTrue(goal.dropObject == null && ArrowKit.Copies("Drop").Count == 0, "gone below -10");
                    goal.Open();
                    BoardScene.Steps(1);
                    Assert.IsTrue(goal.done && goal.dropObject == null, "a second open does nothing");
                }
                finally
                {
                    CameraRig.instance = null;
                }
            });
        }

        [Test]
        public static void ASaveCountsScoresAndWinsOnceEveryWalkerIsAccountedFor()
        {
            ArrowKit.Run(kit => {
                LevelMenu menu = kit.board.scene.Add<LevelMenu>("Menu");
                int scoreBefore = ScoreCounter.Total();
                Goal goal = MakeGoal(kit, 4, 0, true);
                RescueWalker[] walkers = {Scout(kit, 0), Scout(kit, 1), Scout(kit, 2)};
                walkers[0].Remove();
                walkers[1].Remove();
                goal.OnEnter(walkers[2]);
                LevelDirector director = LevelDirector.Instance;
                Assert.AreEqual("1 2", director.walkersSaved + " " + director.walkersLost, "one saved, not also lost");
                Assert.AreEqual(LevelMenu.kComplete, menu.result, "lost, lost, saved: won");
                Assert.AreEqual(5000, ScoreCounter.Total() - scoreBefore, "5000 for the save");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.teleportIn), "the saving sound");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.savedVoices[0]), "a saved voice");
                Assert.AreEqual(new Vector3(4, 0.3f, 0), ArrowKit.Copies("Puff")[0].transform.position, "the puff");
                Light flash = GameObject.Find(GameConstants.FlashObjectName).GetComponent<Light>();
                Assert.AreEqual(new Color(0, 0, 1, 1), flash.color, "a blue flash");
                Assert.AreEqual(15.0f, flash.range, "of range 15");
            });
        }

        [Test]
        public static void ThreeWalkersSavedLostLostEndLost()
        {
            ArrowKit.Run(kit => {
                LevelMenu menu = kit.board.scene.Add<LevelMenu>("Menu");
                Goal goal = MakeGoal(kit, 4, 0, true);
                RescueWalker[] walkers = {Scout(kit, 0), Scout(kit, 1), Scout(kit, 2)};
                goal.OnEnter(walkers[0]);
                Assert.IsFalse(LevelDirector.Instance.justSaved, "the mark is consumed");
                walkers[1].Remove();
                Assert.AreEqual(LevelMenu.kNoResult, menu.result, "one is still out");
                walkers[2].Remove();
                Assert.AreEqual(LevelMenu.kFailed, menu.result, "the last one lost loses the level");
            });
        }

        [Test]
        public static void AWalkerWhoseRemovalIsRefusedIsNotSavedAndHidesNoLaterLoss()
        {
            ArrowKit.Run(kit => {
                LevelMenu menu = kit.board.scene.Add<LevelMenu>("Menu");
                Goal goal = MakeGoal(kit, 4, 0, true);
                RescueWalker[] walkers = {Scout(kit, 0), Scout(kit, 1)};
                walkers[0].untouchable = true;
                goal.OnEnter(walkers[0]);
                LevelDirector director = LevelDirector.Instance;
                Assert.AreEqual(0, director.walkersSaved, "not saved");
                Assert.IsFalse(director.justSaved, "no mark left behind");
                walkers[0].untouchable = false;
                walkers[0].Remove();
                walkers[1].Remove();
                Assert.AreEqual(2, director.walkersLost, "both losses count");
                Assert.AreEqual(LevelMenu.kFailed, menu.result, "and lose the level");
            });
        }

        private static StartGate MakeStartGate(ArrowKit kit, DigitDisplay display)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Start gate");
            holder.transform.position = new Vector3(3, 0, 0);
            Animation clips = holder.AddComponent<Animation>();
            clips.AddClip(GateClip("Sink"), "Sink");
            clips.clip = clips.GetClip("Sink");
            clips.playAutomatically = false;
            StartGate gate = holder.AddComponent<StartGate>();
            gate.display = display;
            holder.active = true;
            return gate;
        }

        /// A clip of half a second that lowers the object.
        private static AnimationClip GateClip(string name)
        {
            AnimationClip clip = new AnimationClip();
            clip.name = name;
            clip.SetCurve("", typeof(Transform), "localPosition.y", AnimationCurve.Linear(0f, 0f, 0.5f, -1f));
            return clip;
        }

        private static DigitDisplay Display(ArrowKit kit)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Display");
            DigitDisplay display = holder.AddComponent<DigitDisplay>();
            display.template = Bank.Child(kit.board.scene, holder, "Template", Vector3.zero).transform;
            holder.active = true;
            return display;
        }

        [Test]
        public static void TheStartGateCountsDownFromFiveAndOpensWhenTheRoundedCountdownIsZero()
        {
            ArrowKit.Run(kit => {
                Time.captureFramerate = 30;
                LevelClock clock = kit.Clock(null);
                StartGate gate = MakeStartGate(kit, Display(kit));
                BoardScene.Steps(1);
                Assert.AreEqual(5, gate.shown, "5 at start");
                int frame = 1;
                while (!gate.opened && frame < 300)
                {
                    Assert.IsTrue(FloorTile.IsFloor(3, 0), "floor in frame " + frame);
                    Assert.IsTrue(Fence.IsExitBlocked(2, 0, Direction.PlusX), "closed in frame " + frame);
                    Assert.IsFalse(clock.gateOpened, "not open in frame " + frame);
                    BoardScene.Steps(1);
                    frame++;
                }
                Assert.IsTrue(frame >= 135 && frame <= 137, "opens in frame 136, one either way: " + frame);
                Assert.IsTrue(clock.startCountdown <= 0.5f + 1e-4f, "once the countdown rounds to 0");
                Assert.IsTrue(clock.gateOpened, "arrow editing ends");
                Assert.IsFalse(Fence.IsExitBlocked(2, 0, Direction.PlusX), "its cell opens");
                Assert.IsTrue(FloorTile.IsFloor(3, 0), "and stays floor");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.gate), "the gate sounds");
                Assert.IsTrue(gate.animation.IsPlaying("Sink"), "and plays its opening clip");
                Assert.AreEqual("", Bank.Shown(gate.display.gameObject), "the display is cleared");
            });
        }

        [Test]
        public static void AStartGateWhoseCountdownStartsAtHalfASecondOrLessOpensInItsFirstFrame()
        {
            foreach (float countdown in new[] {0.5f, 0.2f, 0.0f})
            {
                ArrowKit.Run(kit => {
                    LevelClock clock = kit.Clock(c => c.startCountdown = countdown);
                    StartGate gate = MakeStartGate(kit, null);
                    BoardScene.Steps(1);
                    Assert.IsTrue(gate.opened && clock.gateOpened, "open after one frame from " + countdown);
                    Assert.AreEqual(0, gate.shown, "showing 0");
                });
            }
        }

        private static Gate MakeGate(ArrowKit kit)
        {
            GameObject holder = kit.board.At("Gate", 1, 0, 0);
            Animation clips = holder.AddComponent<Animation>();
            clips.AddClip(GateClip("open"), "open");
            clips.AddClip(GateClip("close"), "close");
            clips.playAutomatically = false;
            Gate gate = holder.AddComponent<Gate>();
            BoardScene.Steps(1);
            return gate;
        }

        private static bool Closed()
        {
            return Fence.IsExitBlocked(0, 0, Direction.PlusX);
        }

        [Test]
        public static void AGatePoppedInIsShutAndRequestsWaitUntilThen()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(0, 0);
                Gate gate = MakeGate(kit);
                Assert.IsTrue(Board.Instance.GetUnit(1, 0) == (IUnit)gate, "registered");
                Assert.IsFalse(Closed() || FloorTile.IsFloor(1, 0), "inert until solid");
                gate.RequestOpen();
                BoardScene.Steps(2);
                Assert.IsTrue(gate.openRequested, "the request waits");
                gate.SetSolid(true);
                Assert.IsTrue(Closed() && FloorTile.IsFloor(1, 0), "shut and floor once popped in");
                BoardScene.Steps(1);
                Assert.IsFalse(Closed() || gate.openRequested, "the waiting request opens it");
                Assert.IsTrue(ArrowKit.PlayedLately(kit.sounds.gate), "with the gate's sound");
                Assert.IsTrue(gate.animation.IsPlaying("open"), "and its open clip");
                gate.RequestOpen();
                BoardScene.Steps(1);
                gate.RequestClose();
                BoardScene.Steps(1);
                Assert.IsTrue(Closed(), "closed again");
                Assert.IsTrue(gate.animation.IsPlaying("close"), "with its close clip");
                gate.RequestClose();
                BoardScene.Steps(1);
                gate.RequestOpen();
                BoardScene.Steps(1);
                Assert.IsFalse(Closed(), "a second close added no second closure");
                gate.RequestClose();
                BoardScene.Steps(1);
                gate.RequestOpen();
                gate.RequestClose();
                BoardScene.Steps(1);
                Assert.IsTrue(Closed(), "open and close in one frame end shut");
                gate.SetSolid(false);
                Assert.IsFalse(Closed() || FloorTile.IsFloor(1, 0), "popped out: open and no floor");
            });
        }
    }
}

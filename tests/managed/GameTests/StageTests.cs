using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Multi-stage levels: stages laid out one after another with their pads and time limits, the goal after the last.
    public static class StageTests
    {
        private sealed class StageKit
        {
            public ArrowKit kit;
            public LevelClock clock;
            public Goal goal;
            public Renderer goalLook;
            public GameObject root;
            public StageSequencer sequencer;
            public GameObject padPrefab;
        }

        private static void Run(Action<StageKit> test)
        {
            ArrowKit.Run(kit => {
                StageKit stages = new StageKit();
                stages.kit = kit;
                stages.clock = kit.Clock(null);
                GameObject goalHolder = Bank.Asleep(kit.board.scene, "Goal");
                goalHolder.transform.position = new Vector3(6, 0, 6);
                stages.goal = goalHolder.AddComponent<Goal>();
                stages.goalLook = Bank.Square(kit.board.scene, "Goal look").renderer;
                stages.goalLook.transform.parent = goalHolder.transform;
                goalHolder.active = true;
                stages.padPrefab = Bank.Asleep(kit.board.scene, "Pad");
                stages.padPrefab.AddComponent<BonusPickup>();
                stages.root = Bank.Asleep(kit.board.scene, "Stages");
                stages.sequencer = stages.root.AddComponent<StageSequencer>();
                stages.sequencer.goal = stages.goal;
                test(stages);
            });
        }

        /// A stage below the sequencer, named as given, with a drawn marker on each cell.
        private static Stage AddStage(StageKit stages, string name, int minutes, int seconds, params int[] cells)
        {
            GameObject holder = Bank.Child(stages.kit.board.scene, stages.root, name, Vector3.zero);
            Stage stage = holder.AddComponent<Stage>();
            stage.padPrefab = stages.padPrefab;
            stage.minutes = minutes;
            stage.seconds = seconds;
            for (int i = 0; i + 1 < cells.Length; i += 2)
            {
                GameObject marker = Bank.Square(stages.kit.board.scene, "Marker");
                marker.transform.parent = holder.transform;
                marker.transform.position = new Vector3(cells[i], 0.5f, cells[i + 1]);
            }
            return stage;
        }

        private static void Begin(StageKit stages)
        {
            stages.root.active = true;
            BoardScene.Steps(1);
        }

        private static RescueWalker Scout(StageKit stages, float x)
        {
            return stages.kit.board.Walker<RescueWalker>(x, 9, 90, GameConstants.RescueWalkerTag);
        }

        /// The walker stands on the pad and is held there.
        private static void Hold(BonusPickup pad, RescueWalker walker)
        {
            walker.transform.position = pad.transform.position;
            pad.OnEnter(walker);
            Assert.IsTrue(pad.holding, "the pad holds");
        }

        private static string Pads()
        {
            List<string> at = new List<string>();
            foreach (GameObject pad in ArrowKit.Copies("Pad"))
                at.Add(pad.transform.position.x + "," + pad.transform.position.y + "," + pad.transform.position.z);
            at.Sort(string.CompareOrdinal);
            return string.Join(" ", at.ToArray());
        }

        [Test]
        public static void StagesRunOneAfterAnotherAndTheGoalOpensAfterTheLast()
        {
            Run(stages => {
                Stage first = AddStage(stages, "0", 1, 20, 1, 0, 2, 0);
                Stage second = AddStage(stages, "1", 0, 40, 3, 0);
                Begin(stages);
                Assert.IsFalse(stages.goalLook.enabled, "the goal is hidden");
                Assert.IsTrue(Board.Instance.GetUnit(6, 6) == null, "and takes no walkers");
                Assert.IsTrue(first.active && !second.active, "stage 0 is laid out in the first frame");
                Assert.AreEqual("1,0,0 2,0,0", Pads(), "pads on its markers at y 0");
                foreach (Component marker in first.GetComponentsInChildren(typeof(Renderer)))
                    Assert.IsFalse(((Renderer)marker).enabled, "its markers are not seen");
                Assert.AreEqual("1:20", stages.clock.minutes + ":" + stages.clock.seconds, "its time limit");
                RescueWalker[] scouts = {Scout(stages, 0), Scout(stages, 1), Scout(stages, 2)};
                Hold(first.pads[0], scouts[0]);
                BoardScene.Steps(1);
                Assert.IsTrue(first.active, "one of two pads held, three walkers in play: not done");
                Hold(first.pads[1], scouts[1]);
                BoardScene.Steps(1);
                Assert.AreEqual(1, StageSequencer.currentStage, "stage 0 is done");
                Assert.IsTrue(stages.clock.clockStopped, "the clock stops");
                Assert.IsTrue(first.pads[0].releaseRequested && first.pads[1].releaseRequested, "the pads let go");
                Assert.IsFalse(LevelDirector.Instance.clearArrows, "no arrow laid: none to clear");
                Assert.IsFalse(second.active, "stage 1 waits for the next frame");
                BoardScene.Steps(1);
                Assert.IsTrue(first == null, "the done stage is gone");
                Assert.IsTrue(second.active, "stage 1 is laid out");
                Assert.AreEqual("0:40", stages.clock.minutes + ":" + stages.clock.seconds, "with its time limit");
                int frames = Frames.StepUntil(() => !stages.clock.clockStopped);
                Assert.IsTrue(frames >= 146 && frames <= 150, "the clock runs again as the pads let go: " + frames);
                stages.kit.board.Floor(5, 5);
                stages.kit.SceneArrow(5, 5, 0);
                Hold(second.pads[0], scouts[2]);
                BoardScene.Steps(1);
                Assert.AreEqual(2, StageSequencer.currentStage, "stage 1 is done");
                BoardScene.Steps(2);
                Assert.AreEqual(0, PlayerArrow.Count(), "a laid arrow is cleared");
                Assert.AreEqual("0:15", stages.clock.minutes + ":" + stages.clock.seconds, "the final limit");
                Assert.IsTrue(stages.sequencer.finished && stages.goal.opened, "the goal opens");
            });
        }

        [Test]
        public static void TwoStagesNamedOneBothRunAndEachCompletionCounts()
        {
            Run(stages => {
                Stage first = AddStage(stages, "0", 0, 15, 1, 0);
                Stage one = AddStage(stages, "1", 0, 15, 2, 0);
                Stage again = AddStage(stages, "1", 0, 15, 3, 0);
                Begin(stages);
                RescueWalker[] scouts = {Scout(stages, 0), Scout(stages, 1), Scout(stages, 2)};
                Hold(first.pads[0], scouts[0]);
                BoardScene.Steps(2);
                Assert.IsTrue(one.active && again.active, "both stages 1 are laid out together");
                Hold(one.pads[0], scouts[1]);
                BoardScene.Steps(1);
                Assert.AreEqual(2, StageSequencer.currentStage, "the first completion");
                Assert.IsTrue(again.active, "the other still watches its pad");
                Hold(again.pads[0], scouts[2]);
                BoardScene.Steps(1);
                Assert.AreEqual(3, StageSequencer.currentStage, "the second advances the count once more");
                BoardScene.Steps(1);
                Assert.IsTrue(stages.goal.opened, "and the goal opens once");
            });
        }

        [Test]
        public static void AStageCompletesWhenEveryWalkerInPlayIsHeldAndNeverWithNone()
        {
            Run(stages => {
                Stage first = AddStage(stages, "0", 0, 15, 1, 0, 2, 0, 3, 0);
                Begin(stages);
                RescueWalker[] scouts = {Scout(stages, 0), Scout(stages, 1), Scout(stages, 2)};
                scouts[2].Remove();
                Hold(first.pads[0], scouts[0]);
                BoardScene.Steps(1);
                Assert.IsTrue(first.active, "one of the two left held");
                Hold(first.pads[2], scouts[1]);
                BoardScene.Steps(1);
                Assert.AreEqual(1, StageSequencer.currentStage, "three pads, both walkers left held: done");
            });
            Run(stages => {
                Stage first = AddStage(stages, "0", 0, 15, 1, 0, 2, 0);
                Begin(stages);
                Scout(stages, 0).Remove();
                BoardScene.Steps(5);
                Assert.IsTrue(first.active && StageSequencer.currentStage == 0, "every walker lost: not done");
            });
            Run(stages => {
                Stage bare = AddStage(stages, "0", 0, 15);
                Begin(stages);
                Scout(stages, 0);
                BoardScene.Steps(5);
                Assert.IsTrue(bare.active && bare.pads.Count == 0, "laid out without pads");
                Assert.AreEqual(0, StageSequencer.currentStage, "a stage without markers is never done");
            });
        }

        [Test]
        public static void AStageNamedByNoDecimalNumberIsReportedOnceAndSkipped()
        {
            string[] names = {"x", "1a", "-1", " 1"};
            foreach (string name in names)
            {
                Run(stages => {
                    Stage first = AddStage(stages, "0", 0, 15, 1, 0);
                    Stage odd = AddStage(stages, name, 0, 15, 2, 0);
                    Begin(stages);
                    Assert.AreEqual(1, stages.kit.board.scene.CountOfType(LogType.Error),
                                    "'" + name + "': one error: " + stages.kit.board.scene.LogText());
                    Assert.IsTrue(stages.kit.board.scene.LogText().Contains("Stages/" + name),
                                  "naming the object by its path");
                    Assert.IsFalse(odd.active, "'" + name + "' is never laid out");
                    Assert.AreEqual(0, stages.sequencer.lastStage, "nor counted");
                    Hold(first.pads[0], Scout(stages, 0));
                    BoardScene.Steps(2);
                    Assert.IsTrue(stages.goal.opened, "the sequence goes on without it");
                    Assert.AreEqual(1, stages.kit.board.scene.CountOfType(LogType.Error), "still one error");
                });
            }
        }

        [Test]
        public static void AGapInTheNumbersStallsTheSequence()
        {
            Run(stages => {
                Stage first = AddStage(stages, "0", 0, 15, 1, 0);
                AddStage(stages, "2", 0, 15, 2, 0);
                Begin(stages);
                Hold(first.pads[0], Scout(stages, 0));
                BoardScene.Steps(10);
                Assert.IsTrue(StageSequencer.stagePending && StageSequencer.currentStage == 1, "waiting for a 1");
                Assert.IsFalse(stages.goal.opened, "the goal stays shut");
            });
        }
    }
}

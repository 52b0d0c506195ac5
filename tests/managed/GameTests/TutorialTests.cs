using System;
using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;
using Object = FenraEngine.Object;

namespace GameTests
{
    // Tutorial levels: steps shown one at a time with their highlights fading in and out, and the hints they start
    // and stop.
    public static class TutorialTests
    {
        /// A step on the cell with a tinted highlight and one more drawn part below it, not started until the level
        /// runs.
        private static TutorialStep Step(ArrowKit kit, int x, int z, Action<TutorialStep> setUp)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Step");
            holder.transform.position = new Vector3(x, 0, z);
            GameObject look = Bank.Square(kit.board.scene, "Highlight");
            look.transform.parent = holder.transform;
            GameObject part = Bank.Square(kit.board.scene, "Part");
            part.transform.parent = holder.transform;
            TutorialStep step = holder.AddComponent<TutorialStep>();
            step.highlight = look.transform;
            if (setUp != null)
                setUp(step);
            holder.active = true;
            return step;
        }

        private static HintBlinker Hint(ArrowKit kit, bool atStart)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Hint");
            Bank.Square(kit.board.scene, "Hint look").transform.parent = holder.transform;
            HintBlinker hint = holder.AddComponent<HintBlinker>();
            hint.activeAtStart = atStart;
            holder.active = true;
            return hint;
        }

        /// The sequence over the steps, made after them so that it looks at them after they have looked at the board.
        private static TutorialSequence Sequence(ArrowKit kit, params TutorialStep[] steps)
        {
            GameObject holder = Bank.Asleep(kit.board.scene, "Tutorial");
            TutorialSequence sequence = holder.AddComponent<TutorialSequence>();
            sequence.steps = steps;
            holder.active = true;
            return sequence;
        }

        private static Renderer Look(TutorialStep step)
        {
            return step.highlight.renderer;
        }

        private static Renderer Part(TutorialStep step)
        {
            return step.transform.Find("Part").renderer;
        }

        private static Color Tint(Renderer renderer)
        {
            return renderer.material.GetColor(GameConstants.TintProperty);
        }

        [Test]
        public static void AHighlightFadesToHalfInASecondAndOutInASecondThenGoes()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(1, 1);
                TutorialStep step = Step(kit, 1, 1, s => s.arrowToComplete = Direction.MinusZ);
                Sequence(kit, step, Step(kit, 4, 4, null));
                BoardScene.Steps(1);
                Assert.IsTrue(step.IsShown() && Look(step).enabled && Part(step).enabled, "shown with its parts");
                int frames = Frames.StepUntil(() => step.alpha >= 0.5f);
                Assert.IsTrue(frames >= 49 && frames <= 51, "half opacity in a second: " + frames);
                Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.5f), Tint(Look(step)), "written as (0.5, 0.5, 0.5, a)");
                kit.SceneArrow(1, 1, Direction.PlusX);
                Assert.IsTrue(step.IsCompleted() && !step.IsShown(), "done and fading out");
                frames = Frames.StepUntil(() => step.alpha <= 0.0f);
                Assert.IsTrue(frames >= 49 && frames <= 51, "gone in a second: " + frames);
                Assert.IsFalse(Look(step).enabled || Part(step).enabled, "its renderers are off");
                Assert.AreEqual(0.0f, Tint(Look(step)).a, "at alpha 0");
            });
        }

        [Test]
        public static void AnArrowOfAnyDirectionCompletesAStepAndTheNextShowsInTheSameFrame()
        {
            for (int d = 0; d < 4; d++)
            {
                ArrowKit.Run(kit => {
                    kit.board.Floor(1, 1);
                    TutorialStep first = Step(kit, 1, 1, s => s.arrowToComplete = Direction.MinusZ);
                    TutorialStep next = Step(kit, 3, 1, s => s.arrowToComplete = Direction.MinusZ);
                    TutorialSequence sequence = Sequence(kit, first, next);
                    BoardScene.Steps(3);
                    Assert.IsTrue(first.IsShown() && !next.IsShown(), "the first step shows");
                    kit.SceneArrow(1, 1, d);
                    Assert.IsTrue(first.IsCompleted(), "direction " + d + " completes it");
                    Assert.IsTrue(next.IsShown() && sequence.stepIndex == 1, "the next shows in the same frame");
                });
            }
        }

        [Test]
        public static void AStepThatOnlyHidesFadesOutAndNeverCompletes()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(1, 1);
                TutorialStep step = Step(kit, 1, 1, s => s.arrowToHide = Direction.PlusZ);
                TutorialSequence sequence = Sequence(kit, step, Step(kit, 3, 3, null));
                BoardScene.Steps(30);
                float shownAlpha = step.alpha;
                kit.SceneArrow(1, 1, Direction.MinusX);
                Assert.IsFalse(step.IsShown() || step.IsCompleted(), "hidden, not done");
                BoardScene.Steps(1);
                Assert.IsTrue(step.alpha < shownAlpha, "fading out");
                BoardScene.Steps(100);
                Assert.IsFalse(Look(step).enabled, "gone");
                Assert.AreEqual(0, sequence.stepIndex, "the sequence stays on it");
            });
        }

        private struct PointCase
        {
            public float offset;
            public bool completes;
        }

        [Test]
        public static void AWalkerWithinHalfACellOfThePointCompletesTheStep()
        {
            PointCase[] cases = {
                new PointCase { offset = 0.5f, completes = true },
                new PointCase { offset = 0.51f, completes = false },
            };
            foreach (PointCase c in cases)
            {
                ArrowKit.Run(kit => {
                    TutorialStep step = Step(kit, 1, 1, s => s.walkerPoint = new Vector3(2, 0, 2));
                    Sequence(kit, step);
                    BoardScene.Steps(2);
                    kit.board.Walker<PlainStepWalker>(2 + c.offset, 2, 0, null);
                    BoardScene.Steps(1);
                    Assert.AreEqual(c.completes, step.IsCompleted(), "a walker " + c.offset + " from the point");
                });
            }
            ArrowKit.Run(kit => {
                TutorialStep step = Step(kit, 1, 1, null);
                Sequence(kit, step);
                BoardScene.Steps(2);
                kit.board.Walker<PlainStepWalker>(0, 0, 0, null);
                BoardScene.Steps(1);
                Assert.IsFalse(step.IsCompleted(), "a point of (0, 0, 0) is no condition");
            });
        }

        [Test]
        public static void AStepWaitingForAnEmptyCellCompletesInTheFirstFrameItIsEmpty()
        {
            ArrowKit.Run(kit => {
                Reverser piece = SteeringPieceTests.Piece<Reverser>(kit.board, 2, 2, 0);
                TutorialStep step = Step(kit, 2, 2, s => s.emptyToComplete = true);
                Sequence(kit, step);
                BoardScene.Steps(5);
                Assert.IsFalse(step.IsCompleted(), "the piece is there");
                Board.Instance.UnregisterUnit(2, 2);
                BoardScene.Steps(1);
                Assert.IsTrue(step.IsCompleted(), "done in the first frame the cell is empty");
                Assert.IsTrue(piece != null, "the piece itself may stay");
            });
        }

        [Test]
        public static void KeepHighlightOffLeavesTheHighlightsOwnRendererOff()
        {
            ArrowKit.Run(kit => {
                TutorialStep step = Step(kit, 1, 1, s => s.keepHighlightOff = true);
                Sequence(kit, step);
                BoardScene.Steps(3);
                Assert.IsTrue(step.IsShown() && Part(step).enabled, "shown: its other parts draw");
                Assert.IsFalse(Look(step).enabled, "the highlight does not");
            });
        }

        [Test]
        public static void HintsStartAndStopWithTheirStepsAndSpanStepsWhenShowAndHideDiffer()
        {
            ArrowKit.Run(kit => {
                kit.board.Floor(1, 1, 2, 1);
                HintBlinker hint = Hint(kit, false);
                TutorialStep first = Step(kit, 1, 1, s => s.arrowToComplete = Direction.MinusZ);
                TutorialStep second = Step(kit, 2, 1, s => s.arrowToComplete = Direction.MinusZ);
                first.hintOnShow = hint;
                second.hintOnHide = hint;
                Sequence(kit, first, second);
                BoardScene.Steps(1);
                Renderer look = hint.GetComponentsInChildren(typeof(Renderer))[0] as Renderer;
                Assert.IsTrue(hint.active && look.enabled, "started with the first step");
                Frames.StepUntil(() => hint.alpha >= 0.5f);
                Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f, 0.5f), Tint(look), "faded in like a highlight");
                kit.SceneArrow(1, 1, 0);
                Assert.IsTrue(second.IsShown() && hint.active, "the first step's end does not stop it");
                kit.SceneArrow(2, 1, 0);
                Assert.IsTrue(second.IsCompleted() && !hint.active, "the second's does");
                Frames.StepUntil(() => hint.alpha <= 0.0f);
                Assert.IsFalse(look.enabled, "faded out and gone");
            });
            ArrowKit.Run(kit => {
                HintBlinker idle = Hint(kit, false);
                HintBlinker eager = Hint(kit, true);
                BoardScene.Steps(2);
                Assert.IsFalse(idle.GetComponentsInChildren(typeof(Renderer))[0].renderer.enabled,
                               "a hint is hidden at start");
                Assert.IsTrue(eager.active && eager.alpha > 0.0f, "one active at start fades in by itself");
            });
        }
    }
}

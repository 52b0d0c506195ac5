using System;
using System.Collections;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // Receives animation events: each handler journals what it got.
        public class AnimationEventReceiver : MonoBehaviour
        {
            public static AnimationEvent Kept;
            public static string WriteError;

            public void Step()
            {
                Journal.Add("event", "Step");
            }

            public void WithInt(int value)
            {
                Journal.Add("event", "int " + value);
            }

            public void WithFloat(float value)
            {
                Journal.Add("event", "float " + value);
            }

            public void WithString(string value)
            {
                Journal.Add("event", "string " + value);
            }

            public void WithEnum(WrapMode value)
            {
                Journal.Add("event", "enum " + value);
            }

            public void WithObject(Object value)
            {
                Journal.Add("event", "object " + (value != null ? value.name : "null"));
            }

            public void WithEvent(AnimationEvent value)
            {
                Kept = value;
                Journal.Add("event", "event " + value.functionName + " " + value.animationState.name);
                try
                {
                    value.intParameter = 3;
                }
                catch (FenraException e)
                {
                    WriteError = e.Message;
                }
            }

            // Frees its event handle while the handler runs, as a finalizer would.
            public void DestroysItsEvent(AnimationEvent value)
            {
                Journal.Add("event", "destroy " + value.intParameter);
                typeof(AnimationEvent).GetMethod("Destroy", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(value, null);
                try
                {
                    int unused = value.intParameter;
                    Journal.Add("event", "still readable");
                }
                catch (NullReferenceException e)
                {
                    Journal.Add("event", e.Message);
                }
            }

            public void TwoParameters(int a, int b)
            {
                Journal.Add("event", "two");
            }

            public void WithVector(Vector3 value)
            {
                Journal.Add("event", "vector");
            }

            public IEnumerator Routine()
            {
                Journal.Add("event", "routine begins");
                yield return null;
                Journal.Add("event", "routine resumes");
            }

            public void Throws()
            {
                throw new InvalidOperationException("handler failed");
            }
        }

        public class AnimatedSpeed : MonoBehaviour
        {
            public float speed;
            public Vector3 offset;
            public bool lit;
            public int count;
            public AnimatedPart part = new AnimatedPart();
            private float hidden;
            public float Hidden { get { return hidden; } }
        }

        [Serializable]
        public class AnimatedPart
        {
            public float weight;
        }
    }

    namespace Unscripted
    {
        // Outside the namespace whose classes the host gives script assets, so no script stands for it.
        public class WithoutScript : MonoBehaviour
        {
            public float speed;
        }
    }

    // The animation component, its states, clips and events as scripts see them.
    public static class AnimationTests
    {
        private static AnimationClip Line(string name, float from, float to, float length)
        {
            AnimationClip clip = new AnimationClip();
            clip.name = name;
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0f, from, length, to));
            return clip;
        }

        private static Animation Walker(TestScene scene, string name)
        {
            Animation animation = scene.Add<Animation>(name);
            animation.AddClip(Line("walk", 0f, 1f, 1f), "walk");
            animation.AddClip(Line("run", 0f, 2f, 1f), "run");
            return animation;
        }

        private static string Pose(Animation animation)
        {
            string text = "";
            foreach (AnimationState state in animation)
                text += state.name + " " + state.enabled + " " + state.weight + " " + state.time + "; ";
            return text;
        }

        [Test]
        public static void ShortOverloadsFillInTheirDefaults()
        {
            using (TestScene scene = new TestScene())
            {
                Action<Animation>[][] pairs = {
                    new Action<Animation>[] { a => a.CrossFade("walk"), a => a.CrossFade("walk", 0.3f, PlayMode.StopSameLayer),
                                              a => a.CrossFade("walk", 0.1f, PlayMode.StopSameLayer) },
                    new Action<Animation>[] { a => a.Blend("walk"), a => a.Blend("walk", 1.0f, 0.3f), a => a.Blend("walk", 0.5f, 0.3f) },
                    new Action<Animation>[] { a => a.PlayQueued("walk"),
                                              a => a.PlayQueued("walk", QueueMode.CompleteOthers, PlayMode.StopSameLayer),
                                              a => a.PlayQueued("walk", QueueMode.PlayNow, PlayMode.StopSameLayer) },
                };
                foreach (Action<Animation>[] pair in pairs)
                {
                    Animation[] animations = { Walker(scene, "short"), Walker(scene, "full"), Walker(scene, "other") };
                    for (int i = 0; i < 3; i++)
                    {
                        animations[i].Play("run");
                        pair[i](animations[i]);
                    }
                    NativeHooks.StepFrames(3);
                    Assert.AreEqual(Pose(animations[1]), Pose(animations[0]), "the short form is the full one");
                    Assert.IsTrue(Pose(animations[2]) != Pose(animations[0]), "other arguments differ: " + Pose(animations[2]));
                }
            }
        }

        [Test]
        public static void PlayWithoutDefaultClipIsFalseAndSilent()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = Walker(scene, "walker");
                Assert.IsFalse(animation.Play(), "no default clip");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
                Assert.IsFalse(animation.Play("ghost"), "no state of that name");
                Assert.AreEqual(null, animation.PlayQueued("ghost"), "nothing queued");
                Assert.AreEqual(2, scene.CountOfType(LogType.Error), scene.LogText());
            }
        }

        [Test]
        public static void StateIndicesOutsideTheListRaise()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = Walker(scene, "walker");
                IEnumerator states = animation.GetEnumerator();
                FenraException before = Assert.Throws<FenraException>(() => { object x = states.Current; }, "index -1");
                Assert.AreEqual("Animation State out of bounds!", before.Message, "message");
                int count = 0;
                while (states.MoveNext())
                    count += states.Current != null ? 1 : 0;
                Assert.AreEqual(2, count, "both states");
                Assert.IsFalse(states.MoveNext(), "nothing past the end");
                FenraException after = Assert.Throws<FenraException>(() => { object x = states.Current; }, "past the count");
                Assert.AreEqual("Animation State out of bounds!", after.Message, "message past the end");
            }
        }

        [Test]
        public static void EnumerationGoesByIndexAndSeesStatesChangedDuringTheLoop()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = Walker(scene, "walker");
                Assert.IsTrue(animation.GetEnumerator() is AnimationStateIterator, "foreach walks an AnimationStateIterator");
                int index = 0;
                foreach (AnimationState state in animation)
                {
                    Assert.AreEqual(animation.GetStateAtIndex(index), state, "state " + index + " by index");
                    Assert.AreEqual(animation.GetState(state.name), state, "state " + index + " by name");
                    index++;
                }
                Assert.AreEqual(animation.GetStateCount(), index, "the count is what the loop visits");
                Assert.AreEqual(null, animation.GetState("Walk"), "names are case-sensitive");

                // The count is read at every step: a state added in the loop is reached...
                string seen = "";
                foreach (AnimationState state in animation)
                {
                    seen += state.name + " ";
                    if (state.name == "walk")
                        animation.AddClip(Line("jump", 0f, 3f, 1f), "jump");
                }
                Assert.AreEqual("walk run jump ", seen, "an added state is seen");

                // ...and removing the current one moves the next into its index, so the loop skips it.
                seen = "";
                foreach (AnimationState state in animation)
                {
                    seen += state.name + " ";
                    if (state.name == "walk")
                        animation.RemoveClip("walk");
                }
                Assert.AreEqual("walk jump ", seen, "removing the current state skips the next");
                Assert.AreEqual(2, animation.GetStateCount(), "two states left");
                Assert.AreEqual(null, animation.GetState("walk"), "the removed state is gone by name");
                Assert.AreEqual("jump", animation.GetStateAtIndex(1).name, "and the rest moved up");
            }
        }

        [Test]
        public static void PlayDefaultAnimationPlaysTheDefaultClipsState()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = Walker(scene, "walker");
                Assert.IsFalse(animation.PlayDefaultAnimation(PlayMode.StopSameLayer), "no default clip");
                animation.clip = animation.GetState("run").clip;
                Assert.IsTrue(animation.PlayDefaultAnimation(PlayMode.StopSameLayer), "the default clip plays");
                Assert.IsTrue(animation.IsPlaying("run") && !animation.IsPlaying("walk"), "its state plays");
                Assert.AreEqual(1f, animation["run"].weight, "with no fade");
            }
        }

        [Test]
        public static void ADeletedStatesHandleRaisesNullReference()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = Walker(scene, "walker");
                AnimationState walk = animation["walk"];
                Assert.AreEqual(walk, animation["walk"], "one handle per state");
                animation.RemoveClip("walk");
                Assert.Throws<NullReferenceException>(() => { float w = walk.weight; }, "after removal");
                Assert.IsFalse(walk, "and it tests false");
            }
        }

        [Test]
        public static void NormalizedSpeedScalesByLength()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = scene.Add<Animation>("walker");
                animation.AddClip(Line("long", 0f, 1f, 2f), "long");
                AnimationState state = animation["long"];
                state.normalizedSpeed = 1f;
                Assert.AreEqual(2f, state.speed, "speed");
                Assert.AreEqual(2f, state.length, "length");
                state.time = 1.1f;
                Assert.AreEqual(1.1f, state.time, "time reads back as set");
            }
        }

        [Test]
        public static void SampleAnimationPosesTheGameObject()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("posed");
                gameObject.SampleAnimation(Line("lift", 0f, 2f, 2f), 1f);
                Assert.AreEqual(1f, gameObject.transform.localPosition.x, "half way");
            }
        }

        private static Animation WithEvents(TestScene scene, params AnimationEvent[] events)
        {
            Animation animation = scene.Add<Animation>("dancer");
            animation.gameObject.AddComponent<Behaviours.AnimationEventReceiver>();
            AnimationClip clip = Line("dance", 0f, 1f, 1f);
            foreach (AnimationEvent e in events)
                clip.AddEvent(e);
            animation.AddClip(clip, "dance");
            animation.Play("dance");
            return animation;
        }

        private static AnimationEvent Event(string function, float time)
        {
            AnimationEvent e = new AnimationEvent();
            e.functionName = function;
            e.time = time;
            return e;
        }

        [Test]
        public static void HandlersGetTheArgumentTheirParameterAsksFor()
        {
            using (TestScene scene = new TestScene())
            {
                AnimationEvent withInt = Event("WithInt", 0.01f);
                withInt.intParameter = 7;
                AnimationEvent withFloat = Event("WithFloat", 0.02f);
                withFloat.floatParameter = 1.5f;
                AnimationEvent withString = Event("WithString", 0.03f);
                withString.stringParameter = "hi";
                AnimationEvent withEnum = Event("WithEnum", 0.04f);
                withEnum.intParameter = 2;
                AnimationEvent withObject = Event("WithObject", 0.05f);
                GameObject target = scene.Make("target");
                withObject.objectReferenceParameter = target;
                WithEvents(scene, Event("Step", 0f), withInt, withFloat, withString, withEnum, withObject);
                NativeHooks.StepFrames(5);
                Assert.AreEqual("event:Step event:int 7 event:float 1.5 event:string hi event:enum Loop event:object target",
                                Journal.Text(), "journal");
                Assert.AreEqual("hi", withString.data, "stringParameter is data");
                withString.data = "ho";
                Assert.AreEqual("ho", withString.stringParameter, "and back");
            }
        }

        [Test]
        public static void OtherShapesAreLoggedAndSkipped()
        {
            using (TestScene scene = new TestScene())
            {
                WithEvents(scene, Event("TwoParameters", 0f), Event("WithVector", 0f));
                NativeHooks.StepFrames(2);
                Assert.AreEqual("", Journal.Text(), "neither is called");
                foreach (string name in new[] { "TwoParameters", "WithVector" })
                    Assert.AreEqual(1, scene.Count("Failed to call AnimationEvent " + name + " of class AnimationEventReceiver.\nThe function must have either 0 or 1 parameters and the parameter can only be: string, float, int, enum, Object and AnimationEvent."),
                                    name + ": " + scene.LogText());
            }
        }

        [Test]
        public static void AnEngineMadeEventIsReadOnlyAndGoesOutOfScope()
        {
            using (TestScene scene = new TestScene())
            {
                Behaviours.AnimationEventReceiver.Kept = null;
                Behaviours.AnimationEventReceiver.WriteError = null;
                WithEvents(scene, Event("WithEvent", 0f));
                NativeHooks.StepFrames(2);
                Assert.AreEqual("event:event WithEvent dance", Journal.Text(), "the handler saw its event and state");
                Assert.AreEqual("AnimationEvents sent by an Animation Event callback may not modify the AnimationEvent data",
                                Behaviours.AnimationEventReceiver.WriteError, "writing inside the handler");
                NullReferenceException e = Assert.Throws<NullReferenceException>(
                    () => { float t = Behaviours.AnimationEventReceiver.Kept.time; }, "after the handler");
                Assert.AreEqual("Animation Event is out of scope", e.Message, "message");
            }
        }

        [Test]
        public static void EnumeratorsRunOnAndThrowsAreLogged()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = WithEvents(scene, Event("Throws", 0f), Event("Routine", 0f));
                NativeHooks.StepFrames(3);
                Assert.AreEqual("event:routine begins event:routine resumes", Journal.Text(), "a coroutine");
                Assert.AreEqual(1, scene.CountOfType(LogType.Exception), scene.LogText());
                Assert.IsTrue(animation.isPlaying, "play goes on");
            }
        }

        [Test]
        public static void TwoEventsAtOneTimeFireTheLaterAddedFirst()
        {
            using (TestScene scene = new TestScene())
            {
                WithEvents(scene, Event("WithInt", 0.5f), Event("Step", 0.5f));
                Frames.StepUntil(() => Journal.Entries.Count >= 2);
                Assert.AreEqual("event:Step event:int 0", Journal.Text(), "journal");
            }
        }

        [Test]
        public static void DestroyingAnEngineMadeEventClearsItsHandleAndLeavesTheClipsEvent()
        {
            using (TestScene scene = new TestScene())
            {
                AnimationEvent destroys = Event("DestroysItsEvent", 0.5f);
                destroys.intParameter = 7;
                Animation animation = WithEvents(scene, destroys);
                animation["dance"].wrapMode = WrapMode.Loop;
                Frames.StepUntil(() => Journal.Entries.Count >= 4);
                // A second round of the loop delivers the clip's own record again, whole.
                Assert.AreEqual("event:destroy 7 event:Animation Event is out of scope " +
                                "event:destroy 7 event:Animation Event is out of scope",
                                Journal.Text(), "journal");
                NativeHooks.StepFrames(2);
                Assert.AreEqual(0, scene.CountOfType(LogType.Error) + scene.CountOfType(LogType.Exception), scene.LogText());
                Assert.AreEqual(7, destroys.intParameter, "the script's own event keeps its record");
            }
        }

        [Test]
        public static void ClipsMoveTheFloatAndBoolFieldsOfAScriptAndBindNothingElse()
        {
            using (TestScene scene = new TestScene())
            {
                Animation animation = scene.Add<Animation>("driven");
                Behaviours.AnimatedSpeed driven = animation.gameObject.AddComponent<Behaviours.AnimatedSpeed>();
                AnimationClip clip = new AnimationClip();
                System.Type type = typeof(Behaviours.AnimatedSpeed);
                clip.SetCurve("", type, "speed", AnimationCurve.Linear(0f, 0f, 1f, 1f));
                clip.SetCurve("", type, "offset.y", AnimationCurve.Linear(0f, 0f, 1f, 4f));
                clip.SetCurve("", type, "lit", AnimationCurve.Linear(0f, 0f, 1f, 1f));
                // None of these is a float or bool inside the instance: each stays as it was.
                clip.SetCurve("", type, "count", AnimationCurve.Linear(0f, 5f, 1f, 5f));
                clip.SetCurve("", type, "part.weight", AnimationCurve.Linear(0f, 5f, 1f, 5f));
                clip.SetCurve("", type, "hidden", AnimationCurve.Linear(0f, 5f, 1f, 5f));
                clip.SetCurve("", type, "missing", AnimationCurve.Linear(0f, 5f, 1f, 5f));
                clip.SetCurve("", type, "offset.q", AnimationCurve.Linear(0f, 5f, 1f, 5f));
                animation.AddClip(clip, "drive");
                animation.Play("drive");

                float[] times = { 0f, 0.25f, 0.5f, 1f };
                foreach (float time in times)
                {
                    animation["drive"].time = time;
                    animation.Sample();
                    Assert.IsTrue(Mathf.Abs(driven.speed - time) < 1e-4f, "speed " + driven.speed + " at " + time);
                    Assert.IsTrue(Mathf.Abs(driven.offset.y - 4f * time) < 1e-4f, "offset.y " + driven.offset.y + " at " + time);
                    Assert.AreEqual(0f, driven.offset.x, "the other members stay");
                    Assert.AreEqual(time > 0.001f, driven.lit, "lit at " + time);
                }
                Assert.AreEqual(0, driven.count, "an int field");
                Assert.AreEqual(0f, driven.part.weight, "a field of a nested class");
                Assert.AreEqual(0f, driven.Hidden, "a field that is not stored");
                Assert.AreEqual(0, scene.CountOfType(LogType.Error) + scene.CountOfType(LogType.Exception), scene.LogText());

                // The behaviour goes while the clip plays: its bindings go with it.
                Object.DestroyImmediate(driven);
                animation["drive"].time = 0.75f;
                animation.Sample();
                NativeHooks.StepFrames(2);
                Assert.AreEqual(0, scene.CountOfType(LogType.Error) + scene.CountOfType(LogType.Exception), scene.LogText());
            }
        }

        [Test]
        public static void ACurveOfAScriptClassWithoutItsScriptIsLoggedAndStillSet()
        {
            using (TestScene scene = new TestScene())
            {
                AnimationClip scripted = new AnimationClip();
                scripted.SetCurve("", typeof(Behaviours.AnimatedSpeed), "speed", AnimationCurve.Linear(0f, 0f, 2f, 1f));
                Assert.AreEqual(0, scene.Log.Count, "a script class with its script: " + scene.LogText());
                Assert.AreEqual(2f, scripted.length, "the curve went in");

                AnimationClip unscripted = new AnimationClip();
                unscripted.SetCurve("", typeof(Unscripted.WithoutScript), "speed", AnimationCurve.Linear(0f, 0f, 3f, 1f));
                Assert.AreEqual(1, scene.Count("The script class couldn't be found"), scene.LogText());
                Assert.AreEqual(1, scene.CountOfType(LogType.Error), scene.LogText());
                Assert.AreEqual(3f, unscripted.length, "the curve went in without a script");
            }
        }
    }
}

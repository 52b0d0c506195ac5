using System;
using FenraEngine;
using FenraEngineTests.Behaviours;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // Messages by name (SendMessage and its family) and the engine's own messages to scripts.
    public static class MessageTests
    {
        [Test]
        public static void AnInactiveGameObjectReceivesNothing()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject parent = scene.Make("Parent");
                GameObject child = scene.Make("Child");
                NativeHooks.SetParent(child, parent);
                parent.AddComponent<MessageReceiver>().label = "parent";
                child.AddComponent<MessageReceiver>().label = "child";
                child.active = false;
                child.SendMessage("Receive");
                child.SendMessageUpwards("Receive");
                Assert.AreEqual("parent:Receive", Journal.Text(), "only the active parent, through the upward send");
                Journal.Entries.Clear();
                parent.BroadcastMessage("Receive");
                Assert.AreEqual("parent:Receive", Journal.Text(), "the broadcast passes the inactive child by");
            }
        }

        [Test]
        public static void ANameNoScriptHasReachesNobodyWhateverTheOptions()
        {
            using (TestScene scene = new TestScene())
            {
                MessageReceiver receiver = scene.Add<MessageReceiver>("Plain");
                receiver.SendMessage("NoSuchMethod");
                receiver.SendMessage("NoSuchMethod", 5, SendMessageOptions.RequireReceiver);
                receiver.gameObject.SendMessage("NoSuchMethod", SendMessageOptions.DontRequireReceiver);
                receiver.BroadcastMessage("NoSuchMethod", SendMessageOptions.RequireReceiver);
                Assert.AreEqual("", Journal.Text(), "nobody called");
                Assert.AreEqual(0, scene.Log.Count, "and nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void ValuesConvertToTheParameter()
        {
            object[][] cases = {
                new object[] { "TakeFloat", 3, 3.0f },
                new object[] { "TakeFloat", 2.5, 2.5f },
                new object[] { "TakeInt", 2.9f, 2 },
                new object[] { "TakeInt", -2.9, -2 },
                new object[] { "TakeInt", 1e20, int.MaxValue },
                new object[] { "TakeDouble", 7, 7.0 },
                new object[] { "TakeDouble", 0.5f, 0.5 },
                new object[] { "TakeInt", 4, 4 },
                new object[] { "TakeObject", "text", "text" },
                new object[] { "TakeString", "words", "words" },
            };
            foreach (object[] c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    MessageReceiver receiver = scene.Add<MessageReceiver>("Converter");
                    receiver.SendMessage((string)c[0], c[1]);
                    Assert.AreEqual(c[2], receiver.lastValue, c[0] + " with " + c[1].GetType().Name + " " + c[1]);
                    Assert.AreEqual(0, scene.Log.Count, "no complaint: " + scene.LogText());
                }
            }
        }

        [Test]
        public static void AWrongParameterCountIsLoggedAndNothingIsCalled()
        {
            string[][] cases = {
                new[] { "TwoParameters", "1",
                        "Failed to call function TwoParameters of class MessageReceiver\n" +
                        "Calling function TwoParameters with 1 parameter but the function requires 2." },
                new[] { "TakeInt", null,
                        "Failed to call function TakeInt of class MessageReceiver\n" +
                        "Calling function TakeInt with no parameters but the function requires 1." },
            };
            foreach (string[] c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    MessageReceiver receiver = scene.Add<MessageReceiver>("Counter");
                    receiver.SendMessage(c[0], c[1] != null ? (object)1 : null);
                    Assert.AreEqual("", Journal.Text(), c[0] + " is not called");
                    Assert.AreEqual(1, scene.Log.Count, "one entry: " + scene.LogText());
                    Assert.AreEqual(c[2], scene.Log[0].message, "the text");
                    Assert.AreEqual(LogType.Error, scene.Log[0].type, "an error");
                }
            }
        }

        [Test]
        public static void AnExceptionInOneReceiverIsLoggedAndTheNextStillRuns()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("Pair");
                gameObject.AddComponent<MessageReceiver>();
                gameObject.AddComponent<SecondReceiver>();
                gameObject.SendMessage("Throw");
                Assert.AreEqual("MessageReceiver:Throw SecondReceiver:Throw", Journal.Text(), "both receivers ran");
                Assert.AreEqual(1, scene.Log.Count, "one entry: " + scene.LogText());
                Assert.AreEqual(LogType.Exception, scene.Log[0].type, "logged as an exception");
                Assert.IsTrue(scene.Log[0].message.Contains("thrown on purpose"), "with its message");
                Assert.IsTrue(scene.Log[0].stackTrace.Contains("Thrower") &&
                                  scene.Log[0].stackTrace.Contains("MessageReceiver"),
                              "and its stack trace: " + scene.Log[0].stackTrace);
            }
        }

        [Test]
        public static void AMessageMethodReturningAnEnumeratorRunsAsACoroutine()
        {
            using (TestScene scene = new TestScene())
            {
                MessageReceiver receiver = scene.Add<MessageReceiver>("Routine");
                receiver.SendMessage("Routine");
                Assert.AreEqual("MessageReceiver:Routine-begin", Journal.Text(), "up to the first yield at once");
                NativeHooks.StepFrames(1);
                Assert.AreEqual("MessageReceiver:Routine-begin MessageReceiver:Routine-end", Journal.Text(),
                                "the rest in the next frame");
            }
        }

        [Test]
        public static void UpwardsAndBroadcastVisitTheHierarchyInOrder()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject root = scene.Make("Root");
                GameObject first = scene.Make("First");
                GameObject grandChild = scene.Make("GrandChild");
                GameObject second = scene.Make("Second");
                NativeHooks.SetParent(first, root);
                NativeHooks.SetParent(grandChild, first);
                NativeHooks.SetParent(second, root);
                foreach (GameObject gameObject in new[] { root, first, grandChild, second })
                    gameObject.AddComponent<MessageReceiver>().label = gameObject.name;

                root.BroadcastMessage("Receive");
                Assert.AreEqual("Root:Receive First:Receive GrandChild:Receive Second:Receive", Journal.Text(),
                                "depth first, in child order");
                Journal.Entries.Clear();
                grandChild.GetComponent<MessageReceiver>().SendMessageUpwards("Receive");
                Assert.AreEqual("GrandChild:Receive First:Receive Root:Receive", Journal.Text(), "up to the root");
            }
        }

        [Test]
        public static void ObjectParametersOfEngineMessagesReceiveBoxedValues()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject gameObject = scene.Make("Boxes");
                ObjectMessages boxes = gameObject.AddComponent<ObjectMessages>();
                TypedMessages typed = gameObject.AddComponent<TypedMessages>();
                NativeHooks.SendEngineMessage(gameObject, "OnLevelWasLoaded", 1, 7);
                NativeHooks.SendEngineMessage(gameObject, "OnApplicationPause", 2, 1);
                NativeHooks.SendEngineMessage(gameObject, "OnJointBreak", 3, 2.5);
                Assert.AreEqual(7, boxes.level, "an int message arrives as a boxed int");
                Assert.AreEqual(true, boxes.pause, "a bool message as a boxed bool");
                Assert.AreEqual(2.5f, boxes.jointBreak, "a float message as a boxed float");
                Assert.AreEqual(7, typed.level, "typed int parameter");
                Assert.AreEqual(true, typed.pause, "typed bool parameter");
                Assert.AreEqual(2.5f, typed.jointBreak, "typed float parameter");
                NativeHooks.SendEngineMessage(gameObject, "OnApplicationPause", 2, 0);
                Assert.AreEqual(false, boxes.pause, "false arrives as false");
                Assert.AreEqual(0, scene.Log.Count, "nothing logged: " + scene.LogText());
            }
        }

        [Test]
        public static void DisabledScriptsMissOnlyTheMessagesMeantForEnabledOnes()
        {
            using (TestScene scene = new TestScene())
            {
                TypedMessages typed = scene.Add<TypedMessages>("Disabled");
                typed.enabled = false;
                NativeHooks.SendEngineMessage(typed.gameObject, "OnWillRenderObject", 0, 0);
                NativeHooks.SendEngineMessage(typed.gameObject, "OnBecameVisible", 0, 0);
                Assert.AreEqual(0, typed.willRender, "not delivered to a disabled behaviour");
                Assert.AreEqual(1, typed.visible, "delivered whatever the behaviour's state");
                typed.enabled = true;
                NativeHooks.SendEngineMessage(typed.gameObject, "OnWillRenderObject", 0, 0);
                Assert.AreEqual(1, typed.willRender, "delivered once enabled");
            }
        }

        [Test]
        public static void AnEngineMessageReturningAnEnumeratorRunsAsACoroutine()
        {
            using (TestScene scene = new TestScene())
            {
                TypedMessages typed = scene.Add<TypedMessages>("Quitter");
                NativeHooks.SendEngineMessage(typed.gameObject, "OnApplicationQuit", 0, 0);
                NativeHooks.StepFrames(1);
                Assert.AreEqual("TypedMessages:Quit-begin TypedMessages:Quit-end", Journal.Text(), "both halves");
            }
        }

        [Test]
        public static void AnObjectOfTheWrongClassIsRefused()
        {
            using (TestScene scene = new TestScene())
            {
                TypedMessages typed = scene.Add<TypedMessages>("Hitter");
                NativeHooks.SendObjectMessage(typed.gameObject, "OnControllerColliderHit", typed.gameObject);
                Assert.AreEqual("TypedMessages:Hit Hitter", Journal.Text(), "an object of the parameter's class");
                NativeHooks.SendObjectMessage(typed.gameObject, "OnControllerColliderHit", "not a game object");
                Assert.AreEqual(1, scene.Log.Count, "one entry: " + scene.LogText());
                Assert.AreEqual("OnControllerColliderHit couldn't be called because the expected parameter String " +
                                "doesn't match GameObject.",
                                scene.Log[0].message, "the refusal");
                Assert.AreEqual("TypedMessages:Hit Hitter", Journal.Text(), "and no call");
            }
        }
    }
}

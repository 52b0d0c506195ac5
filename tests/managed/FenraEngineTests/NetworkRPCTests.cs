using System;
using System.Collections;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // The RPC methods of the tests: each writes what it received into the journal.
        public class RPCScoreScript : MonoBehaviour
        {
            public int stage;

            [RPC]
            void Score(int points, string who, NetworkMessageInfo info)
            {
                string from = info.sender.ToString();
                Journal.Add(GetType().Name, "Score " + points + " " + who + " from " + from + " view " +
                                                (info.networkView == networkView));
            }

            [RPC]
            void Everything(bool flag, int number, float real, string text, NetworkPlayer player, NetworkViewID id,
                            Vector3 vector, Quaternion rotation, byte[] bytes)
            {
                string values = flag + " " + number + " " + real + " " + text + " " + player.ToString() + " " +
                                id.ToString();
                string rest = vector.x + "," + vector.y + "," + vector.z + " " + rotation.w + " " + bytes.Length + ":" +
                              bytes[0] + "," + bytes[2];
                Journal.Add("Everything", values + " " + rest);
            }

            [RPC]
            IEnumerator Later(int number)
            {
                stage = 1;
                yield return null;
                stage = 2 + number;
            }

            [RPC]
            void Throws(int number)
            {
                throw new InvalidOperationException("the call failed on purpose");
            }

            [RPC]
            void Ints(int[] values)
            {
                Journal.Add("Ints", values.Length.ToString());
            }

            // Does nothing: what a call costs the engine.
            [RPC]
            void Nothing(float value)
            {
            }

            [RPC]
            void Floats(float value)
            {
                Journal.Add("Floats", value.ToString());
            }

            [RPC]
            void Bytes(byte[] data)
            {
                Journal.Add("Bytes", data.Length + " " + string.Join(",", data));
            }
        }

        // A second script with the same method: invoked after the first, reading the same arguments.
        public class RPCSecondScoreScript : MonoBehaviour
        {
            [RPC]
            void Score(int points, string who, NetworkMessageInfo info)
            {
                Journal.Add(GetType().Name, "Score " + points + " " + who);
            }

            [RPC]
            void Throws(int number)
            {
                Journal.Add(GetType().Name, "Throws");
            }
        }

        // A method returning an enumerator that sends a call of its own before it returns.
        public class RPCRelayScript : MonoBehaviour
        {
            public int stage;
            public int relayed;

            [RPC]
            IEnumerator Relays()
            {
                networkView.RPC("Relayed", RPCMode.All);
                return Steps();
            }

            [RPC]
            void Relayed()
            {
                relayed++;
            }

            IEnumerator Steps()
            {
                stage = 1;
                yield return null;
                stage = 2;
            }
        }

        // The same name without the attribute.
        public class RPCWithoutAttributeScript : MonoBehaviour
        {
            void Score(int points, string who)
            {
                Journal.Add(GetType().Name, "Score");
            }
        }

        // The same name declared with other parameters.
        public class RPCOtherDeclarationScript : MonoBehaviour
        {
            [RPC]
            void Score(int points, float who)
            {
                Journal.Add(GetType().Name, "Score");
            }
        }
    }

    // NetworkView.RPC through the script host on a server of this process: the arguments as the scripts declare
    // them, the refusals and how the methods run. Mode All runs the call here at once.
    public static class NetworkRPCTests
    {
        private static NetworkViewID SceneID(uint number)
        {
            object boxed = new NetworkViewID();
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(NetworkViewID).GetField("b", flags).SetValue(boxed, number);
            typeof(NetworkViewID).GetField("c", flags).SetValue(boxed, 1u);
            return (NetworkViewID)boxed;
        }

        private static NetworkView Board(TestScene scene, params Type[] scripts)
        {
            GameObject board = scene.Make("Board");
            NetworkView view = board.AddComponent<NetworkView>();
            view.stateSynchronization = NetworkStateSynchronization.Off;
            view.viewID = SceneID(40);
            foreach (Type script in scripts)
                board.AddComponent(script);
            return view;
        }

        private static void WithServer(Action action)
        {
            Assert.AreEqual(NetworkConnectionError.Succeeded, Network.InitializeServer(1, 0, false), "a server");
            try
            {
                action();
            }
            finally
            {
                Network.Disconnect(0);
            }
        }

        [Test]
        public static void EveryArgumentTypeArrivesAsItWasSent()
        {
            using (TestScene scene = new TestScene())
            {
                NetworkView view = Board(scene, typeof(Behaviours.RPCScoreScript));
                WithServer(() => {
                    view.RPC("Everything", RPCMode.All, true, -3, 2.5f, "h\u00e9llo", Network.player, SceneID(9),
                             new Vector3(1, -2, 3), new Quaternion(0, 0, 0, 1), new byte[] { 7, 8, 9 });
                    view.RPC("Score", RPCMode.All, 7, "seven");
                });
                Assert.AreEqual("Everything:True -3 2.5 h\u00e9llo 0 SceneID: 9 Level Prefix: 0 1,-2,3 1 3:7,9 " +
                                    "RPCScoreScript:Score 7 seven from 0 view True",
                                Journal.Text(), scene.LogText());
            }
        }

        [Test]
        public static void ArgumentsThatDoNotFitTheDeclarationAreRefused()
        {
            string[] expected = {
                "Sending RPC failed because 'Score' parameter 2 (NetworkMessageInfo) is not supported.",
                "Sending RPC failed because 'Score' parameter 1 was null",
                "Sending RPC failed because 'Floats' parameter 0 didn't match the RPC declaration. Expected 'Single' " +
                    "but got 'Int32'",
                "Sending RPC 'Score' failed because the number of supplied parameters doesn't match the rpc " +
                    "declaration. Expected 3 but got 1 parameters.",
                "RPC call failed because the function 'Nope' does not exist in the any script attached to'Board'",
                "Sending RPC failed because 'Ints' parameter 0 (Int32[]) is not supported.",
            };
            using (TestScene scene = new TestScene())
            {
                NetworkView view = Board(scene, typeof(Behaviours.RPCScoreScript));
                WithServer(() => {
                    view.RPC("Score", RPCMode.All, 7, "seven", new NetworkMessageInfo());
                    view.RPC("Score", RPCMode.All, 7, null);
                    view.RPC("Floats", RPCMode.All, 4);
                    view.RPC("Score", RPCMode.All, 7);
                    view.RPC("Nope", RPCMode.All, 7);
                    view.RPC("Ints", RPCMode.All, new int[] { 1, 2 });
                });
                Assert.AreEqual("", Journal.Text(), "nothing was invoked");
                foreach (string message in expected)
                    Assert.AreEqual(1, scene.Count(message), message + " in " + scene.LogText());
            }
        }

        [Test]
        public static void TwoScriptsWithTheMethodAreBothInvokedInComponentOrder()
        {
            using (TestScene scene = new TestScene())
            {
                NetworkView view =
                    Board(scene, typeof(Behaviours.RPCScoreScript), typeof(Behaviours.RPCSecondScoreScript));
                WithServer(() => view.RPC("Score", RPCMode.All, 5, "five"));
                Assert.AreEqual("RPCScoreScript:Score 5 five from 0 view True RPCSecondScoreScript:Score 5 five",
                                Journal.Text(), scene.LogText());
            }
        }

        private struct DeclarationCase
        {
            public Type[] scripts;
            public string message;
        }

        [Test]
        public static void TheArgumentsAreCheckedAgainstEveryScriptThatHasTheMethod()
        {
            DeclarationCase[] cases = {
                // A method without the attribute stops the call even when a later script has a proper one.
                new DeclarationCase {
                    scripts = new[] { typeof(Behaviours.RPCWithoutAttributeScript), typeof(Behaviours.RPCScoreScript) },
                    message = "RPC call failed because the function 'Score' in 'RPCWithoutAttributeScript' does not " +
                              "have the RPC attribute. You need to add the RPC attribute in front of the function " +
                              "declaration",
                },
                // Packed by the first, checked against the second.
                new DeclarationCase {
                    scripts = new[] { typeof(Behaviours.RPCScoreScript), typeof(Behaviours.RPCOtherDeclarationScript) },
                    message = "Sending RPC failed because 'Score' parameter 1 didn't match the RPC declaration. " +
                              "Expected 'Single' but got 'String'",
                },
            };
            foreach (DeclarationCase c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    NetworkView view = Board(scene, c.scripts);
                    WithServer(() => view.RPC("Score", RPCMode.All, 5, "five"));
                    Assert.AreEqual("", Journal.Text(), c.message);
                    Assert.AreEqual(1, scene.Count(c.message), scene.LogText());
                }
            }
        }

        private struct ArrivalCase
        {
            public Type[] scripts;
            public string journal;
            public string message;
        }

        // A call arriving from a client for a method that none of the receiving object's scripts has is logged
        // with the receiving side's own text, and nothing runs.
        [Test]
        public static void AnArrivingCallForAMethodNoScriptHasIsLoggedOnTheReceivingSide()
        {
            const string missing = "RPC call failed because the function 'Floats' does not exist in any script " +
                                   "attached to'Board'";
            ArrivalCase[] cases = {
                new ArrivalCase { scripts = new[] { typeof(Behaviours.RPCScoreScript) }, journal = "Floats:2.5",
                                  message = null },
                new ArrivalCase { scripts = new[] { typeof(Behaviours.RPCSecondScoreScript) }, journal = "",
                                  message = missing },
                new ArrivalCase { scripts = new Type[0], journal = "", message = missing },
            };
            foreach (ArrivalCase c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    NetworkView view = Board(scene, c.scripts);
                    WithServer(() => NetworkHooks.ReceiveRPC(view, "Floats", 2.5f));
                    Assert.AreEqual(c.journal, Journal.Text(), scene.LogText());
                    Assert.AreEqual(c.message == null ? 0 : 1, scene.Count(missing), scene.LogText());
                    Assert.IsFalse(scene.LogText().Contains("in the any script"), "not the sender's text");
                }
            }
        }

        private struct ByteArrayCase
        {
            public string name;
            public byte[] wire;
            public string journal;
        }

        // The length of an arriving byte array comes from the remote system: a negative one, or one beyond the
        // bytes that came, refuses the call before anything is made for it.
        [Test]
        public static void AnArrivingByteArrayWithAHostileLengthIsRefused()
        {
            const string refused = "Failed to invoke arriving RPC method because the parameters didn't match the " +
                                   "function declaration. 'Bytes' of 'RPCScoreScript'.";
            ByteArrayCase[] cases = {
                new ByteArrayCase { name = "two bytes", wire = new byte[] { 0, 0, 0, 2, 7, 9 }, journal = "Bytes:2 7,9" },
                new ByteArrayCase { name = "length -1", wire = new byte[] { 0xFF, 0xFF, 0xFF, 0xFF, 7, 9 },
                                    journal = "" },
                new ByteArrayCase { name = "length -2^31", wire = new byte[] { 0x80, 0, 0, 0, 7, 9 }, journal = "" },
                new ByteArrayCase { name = "3 bytes of 2", wire = new byte[] { 0, 0, 0, 3, 7, 9 }, journal = "" },
            };
            foreach (ByteArrayCase c in cases)
            {
                using (TestScene scene = new TestScene())
                {
                    NetworkView view = Board(scene, typeof(Behaviours.RPCScoreScript));
                    WithServer(() => NetworkHooks.ReceiveRPCBytes(view, "Bytes", c.wire));
                    Assert.AreEqual(c.journal, Journal.Text(), c.name + ": " + scene.LogText());
                    Assert.AreEqual(c.journal == "" ? 1 : 0, scene.Count(refused), c.name + ": " + scene.LogText());
                }
            }
        }

        [Test]
        public static void AReturnedEnumeratorRunsAsACoroutineAndAnExceptionFailsTheCall()
        {
            using (TestScene scene = new TestScene())
            {
                NetworkView view =
                    Board(scene, typeof(Behaviours.RPCScoreScript), typeof(Behaviours.RPCSecondScoreScript));
                Behaviours.RPCScoreScript script = view.GetComponent<Behaviours.RPCScoreScript>();
                WithServer(() => {
                    view.RPC("Later", RPCMode.All, 4);
                    Assert.AreEqual(1, script.stage, "the coroutine's first step ran");
                    view.RPC("Throws", RPCMode.All, 1);
                });
                NativeHooks.StepFrames(1);
                Assert.AreEqual(6, script.stage, "the coroutine went on in the next frame");
                Assert.IsTrue(scene.LogText().Contains("the call failed on purpose"), scene.LogText());
                Assert.AreEqual("", Journal.Text(), "the exception ended the call before the second script");
            }
        }

        // Without the cache each call works its method out again; the call sent from inside must not change what
        // the outer call does with its method's result.
        [Test]
        public static void ACallSentFromInsideAnRPCLeavesTheOuterCallsCoroutineWithOrWithoutTheCache()
        {
            foreach (bool cached in new[] { true, false })
            {
                using (TestScene scene = new TestScene())
                {
                    NetworkView view = Board(scene, typeof(Behaviours.RPCRelayScript));
                    Behaviours.RPCRelayScript script = view.GetComponent<Behaviours.RPCRelayScript>();
                    NetworkHooks.SetRPCMethodCache(cached);
                    try
                    {
                        WithServer(() => view.RPC("Relays", RPCMode.All));
                    }
                    finally
                    {
                        NetworkHooks.SetRPCMethodCache(true);
                    }
                    Assert.AreEqual(1, script.relayed, "cached " + cached + ": the inner call ran");
                    Assert.AreEqual(1, script.stage, "cached " + cached + ": the outer call's coroutine started");
                    NativeHooks.StepFrames(1);
                    Assert.AreEqual(2, script.stage, "cached " + cached + ": the coroutine went on in the next frame");
                }
            }
        }

        [Test]
        public static void WithoutAConnectionNothingRunsAndBufferedCallsAreRemovedByGroup()
        {
            using (TestScene scene = new TestScene())
            {
                NetworkView view = Board(scene, typeof(Behaviours.RPCScoreScript));
                view.RPC("Score", RPCMode.All, 1, "one");
                Assert.AreEqual(1, scene.Count("Can't send RPC function since no connection was started."),
                                scene.LogText());
                WithServer(() => {
                    Network.logLevel = NetworkLogLevel.Info;
                    try
                    {
                        view.RPC("Score", RPCMode.AllBuffered, 2, "two");
                        Network.RemoveRPCs(Network.player, 33);
                        Network.RemoveRPCs(Network.player, 32);
                    }
                    finally
                    {
                        Network.logLevel = NetworkLogLevel.Errors;
                    }
                });
                Assert.AreEqual(1, scene.Count("0 RPC function were removed with RemoveRPC"), "group 33 is group 1");
                Assert.AreEqual(1, scene.Count("1 RPC function were removed with RemoveRPC"), "group 32 is group 0");
            }
        }

        [Test]
        public static void TheNetworkCallsReachTheManager()
        {
            using (TestScene scene = new TestScene())
            {
                NetworkView view = Board(scene, typeof(Behaviours.RPCScoreScript));
                Assert.IsTrue(Network.Instantiate(view.gameObject, Vector3.zero, Quaternion.identity, 0) == null,
                              "no clone while disconnected");
                WithServer(() => {
                    Assert.IsTrue(Network.Instantiate(view.gameObject, Vector3.zero, Quaternion.identity, 0) == null,
                                  "no clone of an object outside the prefab map");
                    NetworkPlayer[] nobody = Network.connections;
                    Assert.AreEqual(0, nobody.Length, "no players");
                    view.RPC("Score", NetworkPlayer.unassigned, 1, "one");
                    // Scene views are the server's: its objects go with them.
                    Network.DestroyPlayerObjects(Network.player);
                    Assert.IsTrue(view == null, "the board was destroyed");
                    Network.DestroyPlayerObjects(Network.player);
                });
                string[] expected = {
                    "Failed Network.Instantiate because we are not connected.",
                    "The object Board must be a prefab in the project view.",
                    "Can't send RPC function because the target is not connected to the server.",
                    "No objects for the given player ID were deleted 0",
                };
                foreach (string message in expected)
                    Assert.AreEqual(1, scene.Count(message), message + " in " + scene.LogText());
                Assert.AreEqual("", Journal.Text(), "nothing was invoked");
            }
        }

        [Test]
        public static void DestroyingAGameObjectWithoutAViewOnlyLogs()
        {
            using (TestScene scene = new TestScene())
            {
                GameObject plain = scene.Make("Plain");
                Network.Destroy(plain);
                Network.Destroy((GameObject)null);
                Assert.IsTrue(plain != null, "nothing was destroyed");
                Assert.AreEqual(1, scene.Count("Network.Destroy needs a network view on the game object; nothing was " +
                                               "destroyed."),
                                scene.LogText());
            }
        }
    }
}

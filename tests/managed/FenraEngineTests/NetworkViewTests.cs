using System;
using System.Reflection;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    namespace Behaviours
    {
        // A script a network view observes: it serializes the fields in a fixed order and keeps what it got.
        public class NetworkStateScript : MonoBehaviour
        {
            public char letter;
            public string text = "";
            public bool writeNothing;
            public int serializebResult = -1;
            public BitStream kept;
            public NetworkView infoView;
            public bool wasReading;
            public bool floatOnly;
            public float amount;

            void OnSerializeNetworkView(BitStream stream, NetworkMessageInfo info)
            {
                kept = stream;
                infoView = info.networkView;
                wasReading = stream.isReading;
                if (writeNothing)
                    return;
                if (floatOnly)
                {
                    stream.Serialize(ref amount);
                    return;
                }
                stream.Serialize(ref letter);
                stream.Serialize(ref text);
                if (stream.isWriting)
                {
                    // The flag's private entry point: any nonzero integer is true and comes back as 1.
                    object[] arguments = { 5 };
                    typeof(BitStream).GetMethod("Serializeb", BindingFlags.NonPublic | BindingFlags.Instance)
                        .Invoke(stream, arguments);
                    serializebResult = (int)arguments[0];
                }
                else
                {
                    bool flag = false;
                    stream.Serialize(ref flag);
                    serializebResult = flag ? 1 : 0;
                }
            }
        }
    }

    // FenraEngine.NetworkView, NetworkMessageInfo and the scripts' BitStream, through a view's state message
    // written and read back in this process.
    public static class NetworkViewTests
    {
        private static NetworkViewID SceneID(uint number)
        {
            object boxed = new NetworkViewID();
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(NetworkViewID).GetField("b", flags).SetValue(boxed, number);
            typeof(NetworkViewID).GetField("c", flags).SetValue(boxed, 1u);
            return (NetworkViewID)boxed;
        }

        private static Behaviours.NetworkStateScript ObservedScript(string name, uint sceneID, out NetworkView view)
        {
            GameObject gameObject = new GameObject(name);
            view = gameObject.AddComponent<NetworkView>();
            Behaviours.NetworkStateScript script = gameObject.AddComponent<Behaviours.NetworkStateScript>();
            view.observed = script;
            view.stateSynchronization = NetworkStateSynchronization.Unreliable;
            view.viewID = SceneID(sceneID);
            return script;
        }

        // The payload starts after byte 27, the 64-bit time, the id and a 16-bit view ID.
        private const int PayloadStart = 12;

        [Test]
        public static void ACharacterTravelsAsItsLowByteAndAFlagAsOneBit()
        {
            NetworkView writerView, readerView;
            Behaviours.NetworkStateScript writer = ObservedScript("Writer", 21, out writerView);
            Behaviours.NetworkStateScript reader = ObservedScript("Reader", 22, out readerView);
            try
            {
                writer.letter = '\u263A';
                writer.text = "hi";
                byte[] message = NetworkHooks.WriteState(writerView);
                Assert.IsTrue(message != null, "a written state");
                Assert.AreEqual(27, (int)message[0], "the timestamp marker");
                Assert.AreEqual(127, (int)message[9], "the update id");
                Assert.AreEqual(0x3A, (int)message[PayloadStart], "only the low byte of 0x263A");
                Assert.AreEqual(1, writer.serializebResult, "Serializeb of 5 leaves 1");
                Assert.IsFalse(writer.wasReading, "the writer's stream writes");
                Assert.IsTrue(writer.infoView == writerView, "the message info finds the view");

                message[PayloadStart] = 0x41;
                reader.letter = '\u2600';
                reader.text = "old";
                NetworkHooks.ReceiveState(readerView, message);
                Assert.IsTrue(reader.wasReading, "the reader's stream reads");
                Assert.AreEqual(0x2641, (int)reader.letter, "the low byte replaced, the high byte kept");
                Assert.AreEqual("hi", reader.text, "the text");
                Assert.AreEqual(1, reader.serializebResult, "the flag arrives true");
            }
            finally
            {
                Object.DestroyImmediate(writerView.gameObject);
                Object.DestroyImmediate(readerView.gameObject);
            }
        }

        [Test]
        public static void ANullStringGoesAsEmptyAndAStreamIsDeadAfterItsCall()
        {
            NetworkView writerView, readerView;
            Behaviours.NetworkStateScript writer = ObservedScript("Writer", 23, out writerView);
            Behaviours.NetworkStateScript reader = ObservedScript("Reader", 24, out readerView);
            try
            {
                writer.text = null;
                byte[] message = NetworkHooks.WriteState(writerView);
                reader.text = "old";
                NetworkHooks.ReceiveState(readerView, message);
                Assert.AreEqual("", reader.text, "the null string arrives empty");
                BitStream kept = writer.kept;
                Assert.IsTrue(kept != null, "the script kept its stream");
                NullReferenceException e = Assert.Throws<NullReferenceException>(() => { bool r = kept.isReading; },
                                                                                 "isReading after the call");
                Assert.AreEqual("", e.Message, "with an empty message");
                Assert.Throws<NullReferenceException>(() => { int i = 0; kept.Serialize(ref i); }, "Serialize after the call");
            }
            finally
            {
                Object.DestroyImmediate(writerView.gameObject);
                Object.DestroyImmediate(readerView.gameObject);
            }
        }

        [Test]
        public static void AFloatWithoutADeltaCountsAsChangedFromOneHundredThousandth()
        {
            NetworkView view;
            Behaviours.NetworkStateScript script = ObservedScript("Delta", 26, out view);
            try
            {
                script.floatOnly = true;
                script.amount = 0f;
                byte[] record;
                NetworkHooks.WriteDeltaState(view, new byte[0], out record);
                Assert.AreEqual(4, record.Length, "one float entry");
                script.amount = 0.0000099f;
                byte[] next;
                Assert.IsTrue(NetworkHooks.WriteDeltaState(view, record, out next) == null, "below 1e-05: unchanged");
                script.amount = 9.99999975e-06f;
                Assert.IsTrue(NetworkHooks.WriteDeltaState(view, record, out next) != null, "at 1e-05: changed");
            }
            finally
            {
                Object.DestroyImmediate(view.gameObject);
            }
        }

        [Test]
        public static void AScriptThatWritesNothingGivesNoUpdate()
        {
            NetworkView view;
            Behaviours.NetworkStateScript script = ObservedScript("Quiet", 25, out view);
            try
            {
                script.writeNothing = true;
                Assert.IsTrue(NetworkHooks.WriteState(view) == null, "no message");
                Assert.IsTrue(script.kept != null, "the script was called");
            }
            finally
            {
                Object.DestroyImmediate(view.gameObject);
            }
        }

        [Test]
        public static void AViewAnswersItsIDOwnerGroupAndObserved()
        {
            GameObject gameObject = new GameObject("Viewed");
            NetworkView view = gameObject.AddComponent<NetworkView>();
            try
            {
                Assert.IsTrue(view.observed == gameObject.transform, "a new view observes its transform");
                Assert.AreEqual(NetworkStateSynchronization.ReliableDeltaCompressed, view.stateSynchronization,
                                "reliable delta by default");
                view.viewID = SceneID(31);
                Assert.IsTrue(view.viewID == SceneID(31), "the view ID");
                Assert.IsTrue(NetworkView.Find(SceneID(31)) == view, "found by its ID");
                Assert.IsFalse(view.isMine, "a scene view is the server's");
                Assert.AreEqual("0", view.owner.ToString(), "owned by the server");
                view.group = 7;
                view.group = 32;
                Assert.AreEqual(7, view.group, "a group beyond 31 is refused");

                BoxCollider box = gameObject.AddComponent<BoxCollider>();
                Object.DestroyImmediate(box);
                view.observed = box;
                Assert.IsTrue(view.observed == null, "a destroyed component observes nothing");
            }
            finally
            {
                Object.DestroyImmediate(gameObject);
            }
        }
    }
}

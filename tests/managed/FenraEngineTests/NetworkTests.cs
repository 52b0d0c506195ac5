using System;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.Network, NetworkPlayer and NetworkViewID over the engine's network manager.
    public static class NetworkTests
    {
        private static NetworkViewID ViewID(uint prefix, uint number, uint kind)
        {
            object boxed = new NetworkViewID();
            BindingFlags flags = BindingFlags.NonPublic | BindingFlags.Instance;
            typeof(NetworkViewID).GetField("a", flags).SetValue(boxed, prefix);
            typeof(NetworkViewID).GetField("b", flags).SetValue(boxed, number);
            typeof(NetworkViewID).GetField("c", flags).SetValue(boxed, kind);
            return (NetworkViewID)boxed;
        }

        [Test]
        public static void TheUnassignedPlayerIsMinusOne()
        {
            NetworkPlayer nobody = NetworkPlayer.unassigned;
            Assert.AreEqual("-1", nobody.ToString(), "'-1' nobody.ToString()");
            Assert.AreEqual(-1, nobody.GetHashCode(), "-1 nobody.GetHashCode()");
            Assert.IsTrue(nobody == NetworkPlayer.unassigned, "nobody == NetworkPlayer.unassigned");
            Assert.IsTrue(nobody.Equals((object)NetworkPlayer.unassigned), "a boxed equal player");
            Assert.IsFalse(nobody != NetworkPlayer.unassigned, "nobody != NetworkPlayer.unassigned");
        }

        [Test]
        public static void ViewIDsCompareHashAndPrintByTheirWords()
        {
            NetworkViewID scene = ViewID(0, 5, 1);
            Assert.AreEqual(4, scene.GetHashCode(), "4 scene.GetHashCode()");
            Assert.AreEqual("SceneID: 5 Level Prefix: 0", scene.ToString(), "scene text");
            Assert.AreEqual("AllocatedID: 7", ViewID(0, 7, 0).ToString(), "allocated text");
            Assert.IsTrue(scene == ViewID(0, 5, 1), "scene == ViewID(0, 5, 1)");
            Assert.IsTrue(scene != ViewID(1, 5, 1), "scene != ViewID(1, 5, 1)");
            Assert.IsTrue(NetworkViewID.unassigned == ViewID(0, 0, 0), "NetworkViewID.unassigned == ViewID(0, 0, 0)");
            Assert.IsFalse(NetworkViewID.unassigned == scene, "NetworkViewID.unassigned == scene");
            Assert.IsFalse(scene.Equals((object)NetworkPlayer.unassigned), "a boxed player is no view ID");
            Assert.IsTrue(scene.Equals((object)ViewID(0, 5, 1)), "scene.Equals((object)ViewID(0, 5, 1))");
        }

        [Test]
        public static void TheServersPlayerZeroAnswersItsOwnAddressAndGUID()
        {
            try
            {
                Network.logLevel = NetworkLogLevel.Errors;
                Assert.AreEqual(0, (int)Network.InitializeServer(2, 0, false), "the server starts");
                Assert.IsTrue(Network.isServer, "Network.isServer");
                Assert.AreEqual(NetworkPeerType.Server, Network.peerType, "NetworkPeerType.Server Network.peerType");
                NetworkPlayer server = Network.player;
                Assert.AreEqual("0", server.ToString(), "'0' server.ToString()");
                Assert.AreEqual("127.0.0.1", server.ipAddress, "'127.0.0.1' server.ipAddress");
                Assert.IsTrue(server.port > 0, "the listen port");
                Assert.IsTrue(server.guid.Length > 0, "the own GUID");
                Assert.IsTrue(ulong.Parse(server.guid) != ulong.MaxValue, "decimal, not unassigned");
                Assert.AreEqual(0, Network.connections.Length, "0 Network.connections.Length");
                NetworkViewID first = Network.AllocateViewID();
                Assert.AreEqual("AllocatedID: 1", first.ToString(), "'AllocatedID: 1' first.ToString()");
                Assert.IsTrue(first.isMine, "first.isMine");
                Assert.AreEqual(0, first.owner.GetHashCode(), "0 first.owner.GetHashCode()");
                // A player the server does not know answers empty texts.
                NetworkPlayer stranger = NetworkPlayer.unassigned;
                Assert.AreEqual("", stranger.ipAddress, "'' stranger.ipAddress");
                Assert.AreEqual(0, stranger.port, "0 stranger.port");
            }
            finally
            {
                Network.Disconnect();
            }
            Assert.IsFalse(Network.isServer, "Network.isServer");
        }

        [Test]
        public static void ServiceAddressesKeepTheirPorts()
        {
            Network.natFacilitatorPort = 50005;
            Assert.IsTrue(Network.natFacilitatorIP.EndsWith(":50005"), Network.natFacilitatorIP);
            Network.proxyIP = "10.1.2.3";
            Assert.AreEqual("10.1.2.3", Network.proxyIP, "'10.1.2.3' Network.proxyIP");
            Network.proxyPort = 10746;
            Network.connectionTesterPort = 70000;
            Assert.AreEqual(4464, Network.connectionTesterPort, "4464 Network.connectionTesterPort");
            Network.connectionTesterPort = 10737;
            Network.incomingPassword = "hidden";
            Assert.AreEqual("hidden", Network.incomingPassword, "'hidden' Network.incomingPassword");
            Network.incomingPassword = "";
        }
    
        [Test]
        public static void AGUIDTextConnectsThroughTheFacilitator()
        {
            // Not a number: GUID 0, which no facilitator knows; the connect itself starts and turns NAT use on.
            Network.useNat = false;
            try
            {
                Assert.AreEqual(NetworkConnectionError.Succeeded, Network.Connect("abc"), "Connect(\"abc\")");
                Assert.IsTrue(Network.useNat, "Network.useNat");
                Assert.AreEqual(NetworkPeerType.Disconnected, Network.peerType, "not connected yet");
            }
            finally
            {
                Network.Disconnect();
                Network.useNat = false;
            }
        }
    }
}

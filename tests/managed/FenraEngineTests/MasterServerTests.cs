using System;
using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.MasterServer: its defaults, the host records PollHostList makes, and connecting to one.
    public static class MasterServerTests
    {
        [Test]
        public static void TheDefaultsAreThePortAndTheUpdateRate()
        {
            Assert.AreEqual(23466, MasterServer.port, "port");
            Assert.AreEqual(10, MasterServer.updateRate, "updateRate");
            Assert.IsFalse(MasterServer.dedicatedServer, "dedicatedServer");
            MasterServer.updateRate = 0;
            Assert.AreEqual(0, MasterServer.updateRate, "updateRate set");
            MasterServer.updateRate = 10;
            MasterServer.ipAddress = "10.1.2.3:4000";
            Assert.AreEqual("10.1.2.3", MasterServer.ipAddress, "the address without its port");
            Assert.AreEqual(4000, MasterServer.port, "the port the text named");
            MasterServer.port = 23466;
        }

        [Test]
        public static void BeforeAnyListThePollIsAnEmptyArray()
        {
            MasterServer.ClearHostList();
            HostData[] hosts = MasterServer.PollHostList();
            Assert.IsTrue(hosts != null, "never null");
            Assert.AreEqual(0, hosts.Length, "empty");
        }

        [Test]
        public static void APolledHostIsANewCopyOfEveryField()
        {
            NetworkHooks.ListHost("Room 1", 25000, "10.0.0.2", "12345", true);
            HostData[] hosts = MasterServer.PollHostList();
            Assert.AreEqual(1, hosts.Length, "one host");
            HostData host = hosts[0];
            Assert.IsTrue(host.useNat, "useNat");
            Assert.AreEqual("Room 1", host.gameName, "gameName");
            Assert.AreEqual(2, host.connectedPlayers, "connectedPlayers");
            Assert.AreEqual(8, host.playerLimit, "playerLimit");
            Assert.AreEqual(1, host.ip.Length, "one address");
            Assert.AreEqual("10.0.0.2", host.ip[0], "address");
            Assert.AreEqual(25000, host.port, "port");
            Assert.IsTrue(host.passwordProtected, "passwordProtected");
            Assert.AreEqual("", host.comment, "an absent comment");
            Assert.AreEqual("12345", host.guid, "guid");

            host.gameName = "changed";
            Assert.AreEqual("Room 1", MasterServer.PollHostList()[0].gameName, "records are copies");
            Assert.IsTrue(!object.ReferenceEquals(host, MasterServer.PollHostList()[0]), "a new record each poll");
            MasterServer.ClearHostList();
            Assert.AreEqual(0, MasterServer.PollHostList().Length, "cleared");
        }

        [Test]
        public static void AHostWithAGUIDButNoNATIsReachedByItsAddressList()
        {
            HostData host = new HostData();
            host.guid = "12345";
            host.useNat = false;
            host.ip = new string[0];
            host.port = 25000;
            Assert.AreEqual(NetworkConnectionError.EmptyAddressList, Network.Connect(host),
                            "the address list, empty here, not the GUID");
        }
    }
}

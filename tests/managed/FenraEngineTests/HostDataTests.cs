using System;
using System.Reflection;
using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.HostData: the record the engine fills by position, and what a script's own record holds.
    public static class HostDataTests
    {
        [Test]
        public static void ANewRecordHoldsFalseZeroAndNulls()
        {
            HostData host = new HostData();
            Assert.IsFalse(host.useNat, "useNat");
            Assert.IsFalse(host.passwordProtected, "passwordProtected");
            Assert.AreEqual(0, host.port, "port");
            Assert.AreEqual(0, host.connectedPlayers, "connectedPlayers");
            Assert.AreEqual(0, host.playerLimit, "playerLimit");
            Assert.IsTrue(host.gameType == null && host.gameName == null && host.comment == null, "null texts");
            Assert.IsTrue(host.guid == null && host.ip == null, "null guid and address list");
        }

        [Test]
        public static void ItsTenFieldsKeepTheirOrderAndTheFlagsTakeWholeSlots()
        {
            Type[] expected = {typeof(int), typeof(string), typeof(string), typeof(int), typeof(int),
                               typeof(string[]), typeof(int), typeof(int), typeof(string), typeof(string)};
            FieldInfo[] fields = typeof(HostData).GetFields(BindingFlags.Instance | BindingFlags.NonPublic);
            Assert.AreEqual(expected.Length, fields.Length, "field count");
            for (int i = 0; i < expected.Length; ++i)
                Assert.AreEqual(expected[i], fields[i].FieldType, "field " + i + " " + fields[i].Name);

            HostData host = new HostData();
            host.useNat = true;
            host.passwordProtected = true;
            Assert.AreEqual(1, fields[0].GetValue(host), "useNat's slot");
            Assert.AreEqual(1, fields[7].GetValue(host), "passwordProtected's slot");
            host.port = 25000;
            host.ip = new string[] {"10.0.0.2"};
            Assert.AreEqual(25000, host.port, "port");
            Assert.AreEqual("10.0.0.2", host.ip[0], "ip");
        }
    }
}

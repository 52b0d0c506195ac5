using System;
using System.Threading;
using FenraEngine;

namespace FenraPlayerTests
{
    // Starts a server for 4 players on the port in FENRA_TEST_NETWORK_PORT with the password in
    // FENRA_TEST_NETWORK_PASSWORD, prints each network message it hears ("OnServerInitialized 0",
    // "OnPlayerConnected 1", "OnPlayerDisconnected 1") and quits once its first player has left. It sleeps a few
    // milliseconds a frame while it waits, so its frames last long enough for the clients to come. With
    // FENRA_TEST_NETWORK_PROXY_PORT set it serves through the relay proxy on 127.0.0.1 at that port and, once the
    // proxy has granted it a relay port, prints "relay IP PORT", where its clients reach it.
    public class NetworkServerProbe : MonoBehaviour
    {
        private void Start()
        {
            int port = int.Parse(Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PORT"));
            NetworkProbeProxy.UseWhenAsked();
            Network.incomingPassword = Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PASSWORD");
            NetworkConnectionError result = Network.InitializeServer(4, port, false);
            Print("InitializeServer " + (int)result);
            Print("server player " + Network.player + " guid " + Network.player.guid);
        }

        private void Update()
        {
            Thread.Sleep(20);
        }

        private void OnServerInitialized(NetworkPlayer player)
        {
            Print("OnServerInitialized " + player);
            if (Network.useProxy)
                Print("relay " + player.ipAddress + " " + player.port);
        }

        private void OnPlayerConnected(NetworkPlayer player)
        {
            Print("OnPlayerConnected " + player);
            Print("connections " + Network.connections.Length + " player guid " + player.guid);
        }

        private void OnPlayerDisconnected(NetworkPlayer player)
        {
            Print("OnPlayerDisconnected " + player);
            enabled = false;
            Application.Quit();
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }

    // The relay proxy the probes go through when the test names its port.
    public static class NetworkProbeProxy
    {
        public static void UseWhenAsked()
        {
            string proxyPort = Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PROXY_PORT");
            if (string.IsNullOrEmpty(proxyPort))
                return;
            Network.useProxy = true;
            Network.proxyIP = "127.0.0.1";
            Network.proxyPort = int.Parse(proxyPort);
        }
    }
}

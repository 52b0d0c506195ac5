using System;
using System.Threading;
using FenraEngine;

namespace FenraPlayerTests
{
    // Starts a server on the port in FENRA_TEST_NETWORK_PORT and, once it runs, registers it as "fenra-test" /
    // "Room 1" with the master server at 127.0.0.1 on the port in FENRA_TEST_MASTER_SERVER_PORT. It prints the
    // master-server events and its player's arrival and departure, and quits once its player has gone.
    public class MasterServerHostProbe : MonoBehaviour
    {
        private void Start()
        {
            MasterServer.ipAddress = "127.0.0.1";
            MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("FENRA_TEST_MASTER_SERVER_PORT"));
            int port = int.Parse(Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PORT"));
            Print("InitializeServer " + (int)Network.InitializeServer(4, port, false));
        }

        private void Update()
        {
            Thread.Sleep(10);
        }

        private void OnServerInitialized(NetworkPlayer player)
        {
            Print("OnServerInitialized " + player);
            MasterServer.RegisterHost("fenra-test", "Room 1");
        }

        private void OnMasterServerEvent(MasterServerEvent e)
        {
            Print("OnMasterServerEvent " + (int)e);
        }

        private void OnFailedToConnectToMasterServer(NetworkConnectionError error)
        {
            Print("OnFailedToConnectToMasterServer " + (int)error);
            Application.Quit();
        }

        private void OnPlayerConnected(NetworkPlayer player)
        {
            Print("OnPlayerConnected " + player);
        }

        private void OnPlayerDisconnected(NetworkPlayer player)
        {
            Print("OnPlayerDisconnected " + player);
            Application.Quit();
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }
}

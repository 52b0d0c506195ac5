using System;
using System.Threading;
using FenraEngine;

namespace FenraPlayerTests
{
    // Asks the master server at 127.0.0.1 on the port in FENRA_TEST_MASTER_SERVER_PORT for the hosts of
    // "fenra-test"; on the first host it prints "host NAME port P addresses N comment 'C'" and connects to it
    // with Network.Connect(host). Once connected it prints "OnConnectedToServer" and pings 127.0.0.1, printing
    // "ping 127.0.0.1 done D time T" once the echo is done or 50 frames have passed; then it disconnects and
    // quits. A failure prints its event and quits.
    public class MasterServerClientProbe : MonoBehaviour
    {
        private bool m_Listed;
        private Ping m_Ping;
        private int m_PingFrames;

        private void Start()
        {
            MasterServer.ipAddress = "127.0.0.1";
            MasterServer.port = int.Parse(Environment.GetEnvironmentVariable("FENRA_TEST_MASTER_SERVER_PORT"));
            MasterServer.RequestHostList("fenra-test");
        }

        private void Update()
        {
            Thread.Sleep(10);
            if (m_Ping == null)
                return;
            if (!m_Ping.isDone && ++m_PingFrames < 50)
                return;
            Print("ping " + m_Ping.ip + " done " + m_Ping.isDone + " time " + m_Ping.time);
            m_Ping.DestroyPing();
            m_Ping = null;
            Network.Disconnect();
            Application.Quit();
        }

        private void OnMasterServerEvent(MasterServerEvent e)
        {
            Print("OnMasterServerEvent " + (int)e);
            if (e != MasterServerEvent.HostListReceived || m_Listed)
                return;
            m_Listed = true;
            HostData host = MasterServer.PollHostList()[0];
            Print("host " + host.gameName + " port " + host.port + " addresses " + host.ip.Length + " comment '" +
                  host.comment + "'");
            Print("Connect " + (int)Network.Connect(host));
        }

        private void OnConnectedToServer()
        {
            Print("OnConnectedToServer");
            m_Ping = new Ping("127.0.0.1");
        }

        private void OnFailedToConnect(NetworkConnectionError error)
        {
            Print("OnFailedToConnect " + (int)error);
            Application.Quit();
        }

        private void OnFailedToConnectToMasterServer(NetworkConnectionError error)
        {
            Print("OnFailedToConnectToMasterServer " + (int)error);
            Application.Quit();
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }
}

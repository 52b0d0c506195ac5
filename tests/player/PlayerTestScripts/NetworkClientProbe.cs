using System;
using System.Threading;
using FenraEngine;

namespace FenraPlayerTests
{
    // Connects to 127.0.0.1 on the port in FENRA_TEST_NETWORK_PORT with the password in
    // FENRA_TEST_NETWORK_PASSWORD and prints what it hears: "OnConnectedToServer" and "player N"; 60 frames
    // later the synchronised "cube x N" and "counter N", then, after Network.Disconnect(),
    // "OnDisconnectedFromServer 19"; or "OnFailedToConnect N". It quits after either ending and sleeps a few
    // milliseconds a frame while it waits. Beside that it pings 127.0.0.1 and prints "ping 127.0.0.1 done D time T"
    // once the echo is done or 50 frames have passed. With FENRA_TEST_NETWORK_PROXY_PORT set it connects through
    // the relay proxy, to the relay port the port variable then holds.
    public class NetworkClientProbe : MonoBehaviour
    {
        private bool m_Connected;
        private int m_FramesConnected;
        private Ping m_Ping;
        private int m_PingFrames;

        private void Start()
        {
            int port = int.Parse(Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PORT"));
            string password = Environment.GetEnvironmentVariable("FENRA_TEST_NETWORK_PASSWORD");
            NetworkProbeProxy.UseWhenAsked();
            NetworkConnectionError result = Network.Connect("127.0.0.1", port, password);
            Print("Connect " + (int)result);
            m_Ping = new Ping("127.0.0.1");
        }

        private void Update()
        {
            Thread.Sleep(20);
            if (m_Ping != null && (m_Ping.isDone || ++m_PingFrames >= 50))
            {
                Print("ping " + m_Ping.ip + " done " + m_Ping.isDone + " time " + m_Ping.time);
                m_Ping.DestroyPing();
                m_Ping = null;
            }
            if (!m_Connected || ++m_FramesConnected < 60)
                return;
            m_Connected = false;
            Print("cube x " + GameObject.Find("Cube").transform.position.x.ToString("F4"));
            Print("counter " + GameObject.Find("Counter").GetComponent<NetworkCounterState>().count);
            Network.Disconnect();
        }

        private void OnConnectedToServer()
        {
            Print("OnConnectedToServer");
            Print("player " + Network.player + " server " + Network.connections[0] + " isClient " + Network.isClient);
            m_Connected = true;
        }

        private void OnDisconnectedFromServer(NetworkDisconnection reason)
        {
            Print("OnDisconnectedFromServer " + (int)reason);
            Quit();
        }

        private void OnFailedToConnect(NetworkConnectionError error)
        {
            Print("OnFailedToConnect " + (int)error);
            Quit();
        }

        private void Quit()
        {
            enabled = false;
            Application.Quit();
        }

        private static void Print(string line)
        {
            Console.Out.WriteLine(line);
            Console.Out.Flush();
        }
    }
}
